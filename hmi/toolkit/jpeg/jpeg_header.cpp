// JPEG header: the JFIF check, the marker search up to the first SOS and the
// tables it defines (quantization with the AAN factors folded in, canonical
// Huffman codes), then the checks of what the scan decoder can draw.
#include <cstring>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"

namespace {

constexpr float k_aan_scale[8] = {1.0f, 1.387039845f, 1.306562965f, 1.175875602f,
                                  1.0f, 0.785694958f, 0.541196100f, 0.275899379f};

constexpr uint8_t k_jfif[5] = {'J', 'F', 'I', 'F', 0};

// Reads the header bytes; a read past the file fails the cursor instead.
struct cursor {
    std::span<const uint8_t> file;
    size_t pos;
    bool past_end = false;

    bool has(size_t n) {
        if (pos <= file.size() && file.size() - pos >= n) return true;
        past_end = true;
        return false;
    }
    uint8_t u8() { return has(1) ? file[pos++] : 0; }
    uint16_t u16() {
        if (!has(2)) return 0;
        uint16_t v = static_cast<uint16_t>(file[pos] << 8 | file[pos + 1]);
        pos += 2;
        return v;
    }
};

int fail(gvm_jpeg_decoder& d, const char* text) {
    std::strncpy(d.error, text, GVM_JPEG_ERROR_SIZE - 1);
    d.error[GVM_JPEG_ERROR_SIZE - 1] = 0;
    return 0;
}

void clear_huffman(gvm_jpeg_huffman& h) {
    std::memset(&h, 0, sizeof h);
    for (int l = 1; l <= 16; ++l) h.smallest[l] = 0xFFFF;
}

// What the code search finds among the short codes, answered by one look-up:
// the shortest length up to GVM_JPEG_LOOKUP_BITS whose code range holds the
// leading bits.
void build_lookup(gvm_jpeg_huffman& h) {
    constexpr int bits = GVM_JPEG_LOOKUP_BITS;
    for (unsigned p = 0; p < (1u << bits); ++p) {
        h.lookup[p] = 0;
        for (int l = 1; l <= bits; ++l) {
            unsigned code = p >> (bits - l);
            if (code >= h.smallest[l] && code <= h.largest[l]) {
                h.lookup[p] = static_cast<uint16_t>(l << 8 | h.symbols[h.first_symbol[l] + code - h.smallest[l]]);
                break;
            }
        }
    }
}

// Canonical codes of T.81 Annex C.  The all-1 code of every length stays
// free, so the 1-bits that the reader feeds at a marker never decode.
bool build_huffman(gvm_jpeg_huffman& h) {
    unsigned code = 0, next = 0;
    for (int l = 1; l <= 16; ++l) {
        h.first_symbol[l] = static_cast<uint16_t>(next);
        next += h.count[l];
        if (h.count[l] == 0) {
            h.smallest[l] = 0xFFFF;
            h.largest[l] = 0;
        } else {
            h.smallest[l] = static_cast<uint16_t>(code);
            h.largest[l] = static_cast<uint16_t>(code + h.count[l] - 1);
        }
        code += h.count[l];
        if (code >= (1u << l)) return false;
        code <<= 1;
    }
    build_lookup(h);
    return true;
}

// A segment's length counts its own two bytes and whatever fixed part the
// segment must hold.
bool short_segment(cursor& c, int length, int least) { return !c.past_end && length < least; }

int read_dqt(gvm_jpeg_decoder& d, cursor& c) {
    int length = c.u16();
    if (short_segment(c, length, 2 + 65)) return fail(d, gvm_jpeg_text::k_short_segment);
    for (int done = 0; done < length - 2; done += 65) {
        uint8_t pq_tq = c.u8();
        if (c.past_end) break;
        if (pq_tq >> 4) return fail(d, gvm_jpeg_text::k_dqt_16bit);
        if ((pq_tq & 15) >= GVM_JPEG_TABLES) return fail(d, gvm_jpeg_text::k_table_id);
        if (!c.has(64)) break;
        d.quant_defined[pq_tq & 15] = true;
        float* q = d.quant[pq_tq & 15];
        for (int n = 0; n < 64; ++n) {
            int natural = GVM_JPEG_ZIGZAG[n];
            q[natural] = static_cast<float>(c.file[c.pos + n]) * k_aan_scale[natural / 8] * k_aan_scale[natural % 8];
        }
        c.pos += 64;
    }
    return c.past_end ? fail(d, gvm_jpeg_text::k_truncated) : 1;
}

int read_dht(gvm_jpeg_decoder& d, cursor& c) {
    int length = c.u16();
    if (short_segment(c, length, 2 + 17)) return fail(d, gvm_jpeg_text::k_short_segment);
    for (int done = 0; done < length - 2;) {
        uint8_t tc_th = c.u8();
        if (!c.has(16)) break;
        if ((tc_th & 15) >= GVM_JPEG_TABLES) return fail(d, gvm_jpeg_text::k_table_id);
        bool ac = tc_th & 0x10;
        gvm_jpeg_huffman& h = ac ? d.ac[tc_th & 15] : d.dc[tc_th & 15];
        clear_huffman(h);
        int total = 0;
        for (int l = 1; l <= 16; ++l) total += h.count[l] = c.file[c.pos++];
        if (total > 256) return fail(d, gvm_jpeg_text::k_huffman);
        if (!c.has(static_cast<size_t>(total))) break;
        std::memcpy(h.symbols, &c.file[c.pos], static_cast<size_t>(total));
        c.pos += static_cast<size_t>(total);
        // A DC symbol is a bit count; more than 15 would read past the view
        // of the bit reader.
        for (int i = 0; !ac && i < total; ++i)
            if (h.symbols[i] > 15) return fail(d, gvm_jpeg_text::k_huffman);
        if (!build_huffman(h)) return fail(d, gvm_jpeg_text::k_huffman);
        (ac ? d.ac_defined : d.dc_defined)[tc_th & 15] = true;
        done += 17 + total;
    }
    return c.past_end ? fail(d, gvm_jpeg_text::k_truncated) : 1;
}

int read_sof0(gvm_jpeg_decoder& d, cursor& c) {
    const int length = c.u16();
    if (short_segment(c, length, 8)) return fail(d, gvm_jpeg_text::k_short_segment);
    if (c.u8() != 8 && !c.past_end) return fail(d, gvm_jpeg_text::k_precision);
    d.image.height = c.u16();
    d.image.width = c.u16();
    if (c.u8() != 3 && !c.past_end) return fail(d, gvm_jpeg_text::k_truecolour);
    if (short_segment(c, length, 8 + 3 * 3)) return fail(d, gvm_jpeg_text::k_short_segment);
    for (int i = 0; i < 3 && !c.past_end; ++i) {
        uint8_t id = c.u8(), sampling = c.u8(), table = c.u8();
        if (c.past_end) break;
        if (id == 0 || id > 3) return fail(d, gvm_jpeg_text::k_ycbcr);
        if (table >= GVM_JPEG_TABLES) return fail(d, gvm_jpeg_text::k_table_id);
        gvm_jpeg_component& comp = d.comp[id - 1];
        comp.h = sampling >> 4;
        comp.v = sampling & 15;
        comp.quant = table;
    }
    return c.past_end ? fail(d, gvm_jpeg_text::k_truncated) : 1;
}

int read_sos(gvm_jpeg_decoder& d, cursor& c) {
    const int length = c.u16();
    if (short_segment(c, length, 3)) return fail(d, gvm_jpeg_text::k_short_segment);
    if (c.u8() != 3 && !c.past_end) return fail(d, gvm_jpeg_text::k_sos);
    if (short_segment(c, length, 6 + 3 * 2)) return fail(d, gvm_jpeg_text::k_short_segment);
    for (int i = 0; i < 3 && !c.past_end; ++i) {
        uint8_t id = c.u8(), tables = c.u8();
        if (c.past_end) break;
        if (id == 0 || id > 3) return fail(d, gvm_jpeg_text::k_ycbcr);
        if ((tables >> 4) >= GVM_JPEG_TABLES || (tables & 15) >= GVM_JPEG_TABLES)
            return fail(d, gvm_jpeg_text::k_table_id);
        d.comp[id - 1].dc = tables >> 4;
        d.comp[id - 1].ac = tables & 15;
    }
    c.has(3);
    c.pos += 3;
    d.scan_start = c.pos;
    return c.past_end ? fail(d, gvm_jpeg_text::k_truncated) : 1;
}

int read_dri(gvm_jpeg_decoder& d, cursor& c) {
    if (short_segment(c, c.u16(), 4)) return fail(d, gvm_jpeg_text::k_short_segment);
    d.image.restart_interval = c.u16();
    return c.past_end ? fail(d, gvm_jpeg_text::k_truncated) : 1;
}

// Any other segment: its length counts itself.
int skip_segment(gvm_jpeg_decoder& d, cursor& c) {
    size_t start = c.pos;
    uint16_t length = c.u16();
    if (c.past_end) return fail(d, gvm_jpeg_text::k_truncated);
    if (length < 2) return fail(d, gvm_jpeg_text::k_short_segment);
    c.pos = start;
    if (!c.has(length)) return fail(d, gvm_jpeg_text::k_truncated);
    c.pos += length;
    return 1;
}

int check_jfif(gvm_jpeg_decoder& d, std::span<const uint8_t> f) {
    if (f.size() < 2 || f[0] != 0xFF || f[1] != 0xD8) return fail(d, gvm_jpeg_text::k_not_jpeg);
    if (f.size() < 11 || f[2] != 0xFF || f[3] != 0xE0 || std::memcmp(&f[6], k_jfif, sizeof k_jfif) != 0)
        return fail(d, gvm_jpeg_text::k_invalid);
    if (f[11] != 1) return fail(d, gvm_jpeg_text::k_jfif_version);
    if (f.size() < 20) return fail(d, gvm_jpeg_text::k_truncated);
    if (f[18] != 0 || f[19] != 0) return fail(d, gvm_jpeg_text::k_thumbnail);
    return 1;
}

// The scan decoder draws Y sampled 1 or 2 each way and one chroma sample
// block per MCU.
int check_sampling(gvm_jpeg_decoder& d) {
    const gvm_jpeg_component &y = d.comp[GVM_JPEG_Y], &cb = d.comp[GVM_JPEG_CB], &cr = d.comp[GVM_JPEG_CR];
    if (cb.h > y.h || cr.h > y.h) return fail(d, gvm_jpeg_text::k_horizontal);
    if (cb.v > y.v || cr.v > y.v) return fail(d, gvm_jpeg_text::k_vertical);
    if (cb.h >= 2 || cb.v >= 2) return fail(d, gvm_jpeg_text::k_cb_factor);
    if (cr.h >= 2 || cr.v >= 2) return fail(d, gvm_jpeg_text::k_cr_factor);
    if (y.h < 1 || y.h > 2 || y.v < 1 || y.v > 2) return fail(d, gvm_jpeg_text::k_y_factor);
    if (d.image.width == 0 || d.image.height == 0) return fail(d, gvm_jpeg_text::k_size);
    return 1;
}

// Every table the frame and the scan name was defined before the scan:
// an undefined one would decode to grey or garbage.
int check_tables(gvm_jpeg_decoder& d) {
    for (const gvm_jpeg_component& comp : d.comp)
        if (!d.quant_defined[comp.quant] || !d.dc_defined[comp.dc] || !d.ac_defined[comp.ac])
            return fail(d, gvm_jpeg_text::k_undefined_table);
    return 1;
}

// The scan has data: not the file's end, nor an end-of-image marker at once.
int check_scan_data(gvm_jpeg_decoder& d) {
    const std::span<const uint8_t> f = d.file;
    if (d.scan_start >= f.size() ||
        (f[d.scan_start] == 0xFF && d.scan_start + 1 < f.size() && f[d.scan_start + 1] == 0xD9))
        return fail(d, gvm_jpeg_text::k_no_scan_data);
    return 1;
}

// The reason for a frame the decoder does not draw (T.81 Table B.1).
const char* frame_refusal(uint8_t marker) {
    switch (marker) {
        case 0xC2:
        case 0xC6:
            return gvm_jpeg_text::k_no_sof0;  // progressive
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return gvm_jpeg_text::k_lossless;
        case 0xC9:
        case 0xCA:
        case 0xCD:
        case 0xCE:
            return gvm_jpeg_text::k_arithmetic;
        default:
            return gvm_jpeg_text::k_extended;  // C1, C5
    }
}

void reset_file_state(gvm_jpeg_decoder& d, std::span<const uint8_t> file) {
    d.file = file;
    d.scan_start = 0;
    d.image = {};
    d.restarts_done = 0;
    std::memset(d.comp, 0, sizeof d.comp);
    std::memset(d.quant, 0, sizeof d.quant);
    std::memset(d.quant_defined, 0, sizeof d.quant_defined);
    std::memset(d.dc_defined, 0, sizeof d.dc_defined);
    std::memset(d.ac_defined, 0, sizeof d.ac_defined);
    for (gvm_jpeg_huffman& h : d.dc) clear_huffman(h);
    for (gvm_jpeg_huffman& h : d.ac) clear_huffman(h);
}

}  // namespace

void gvm_jpeg_init(gvm_jpeg_decoder& d) {
    // The range-limit table as the IJG decoder lays it out.
    uint8_t* t = d.range_limit;
    std::memset(t, 0, 256);
    for (int i = 0; i < 256; ++i) t[256 + i] = static_cast<uint8_t>(i);
    std::memset(t + 512, 255, 384);
    std::memset(t + 896, 0, 384);
    for (int i = 0; i < 128; ++i) t[1280 + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; ++i) {
        d.cr_to_red[i] = static_cast<int16_t>((i - 128) * 1.402);
        d.cb_to_blue[i] = static_cast<int16_t>((i - 128) * 1.772);
    }
    for (int cr = 0; cr < 256; ++cr)
        for (int cb = 0; cb < 256; ++cb)
            d.to_green[cr * 256 + cb] = static_cast<int16_t>((cb - 128) * -0.34414 - (cr - 128) * 0.71414);
    d.error[0] = 0;
}

int gvm_jpeg_parse(gvm_jpeg_decoder& d, std::span<const uint8_t> file, size_t scan_bound) {
    reset_file_state(d, file);
    if (!check_jfif(d, file)) return 0;
    size_t bound = scan_bound < file.size() ? scan_bound : file.size();
    cursor c{file, 20};
    bool have_sof0 = false, have_sos = false;
    while (!have_sos && c.pos < bound) {
        if (file[c.pos++] != 0xFF || c.pos >= bound) continue;
        uint8_t marker = file[c.pos++];
        int ok = 1;
        switch (marker) {
            case 0xDD:
                ok = read_dri(d, c);
                break;
            case 0xDB:
                ok = read_dqt(d, c);
                break;
            case 0xC0:
                ok = read_sof0(d, c);
                have_sof0 = true;
                break;
            case 0xC4:
                ok = read_dht(d, c);
                break;
            // Any other frame kind (progressive, lossless, arithmetic coded)
            // is refused at its frame header, before a scan of it is read.
            case 0xC1:
            case 0xC2:
            case 0xC3:
            case 0xC5:
            case 0xC6:
            case 0xC7:
            case 0xC9:
            case 0xCA:
            case 0xCB:
            case 0xCD:
            case 0xCE:
            case 0xCF:
                return fail(d, frame_refusal(marker));
            case 0xDA:
                ok = read_sos(d, c);
                have_sos = true;
                break;
            case 0xFF:
                --c.pos;
                break;  // a fill byte: the marker follows
            default:
                ok = skip_segment(d, c);
                break;
        }
        if (!ok) return 0;
    }
    if (!have_sos) return fail(d, gvm_jpeg_text::k_no_sos);
    if (!have_sof0) return fail(d, gvm_jpeg_text::k_no_frame);
    if (!check_sampling(d) || !check_tables(d) || !check_scan_data(d)) return 0;
    gvm_jpeg_image& im = d.image;
    im.mcu_width = 8 * d.comp[GVM_JPEG_Y].h;
    im.mcu_height = 8 * d.comp[GVM_JPEG_Y].v;
    im.mcus_across = (im.width + im.mcu_width - 1) / im.mcu_width;
    im.mcus_down = (im.height + im.mcu_height - 1) / im.mcu_height;
    im.rounded_width = im.mcus_across * im.mcu_width;
    im.rounded_height = im.mcus_down * im.mcu_height;
    return 1;
}
