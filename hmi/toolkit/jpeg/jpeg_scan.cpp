// JPEG scan: the entropy-coded data read bit by bit, blocks decoded with the
// canonical Huffman tables, the AAN float inverse DCT, and each MCU turned
// into RGB565 through the colour and range-limit tables.
#include <algorithm>
#include <cstring>

#include "hmi/toolkit/jpeg/jpeg_decoder.h"

namespace {

// The scan's bits with the stuffed 0x00 after every 0xFF taken out.  At a
// marker, and past the end of the file, the reader stays where it is and
// feeds 1-bits.  `acc` holds `bits` valid bits from its top.
struct bit_reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    uint64_t acc;
    int bits;

    uint8_t next_byte() {
        if (pos >= size) return 0xFF;
        uint8_t b = data[pos];
        if (b != 0xFF)
            ++pos;
        else if (pos + 1 < size && data[pos + 1] == 0)
            pos += 2;
        return b;
    }
    void fill() {
        // Eight bytes at once while none of them is 0xFF (no stuffing, no
        // marker): as many whole bytes as fit go in.
        if (pos + 8 <= size) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) w = w << 8 | data[pos + i];
            uint64_t inv = ~w;
            if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
                int take = (64 - bits) >> 3;
                int filled = bits + take * 8;
                uint64_t mask = filled == 64 ? ~0ull : ~(~0ull >> filled);
                acc |= (w >> bits) & mask;
                bits = filled;
                pos += static_cast<size_t>(take);
                return;
            }
        }
        while (bits <= 56) {
            acc |= uint64_t(next_byte()) << (56 - bits);
            bits += 8;
        }
    }
    void start(size_t at) {
        pos = at;
        acc = 0;
        bits = 0;
        fill();
    }
    uint32_t peek(int n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
    void consume(int n) {
        acc <<= n;
        bits -= n;
    }
    // After a restart interval: on past the RSTn marker that ends it (the
    // reader never passed a marker, so the first one ahead is it).  Another
    // marker, or none, leaves the reader feeding 1-bits there.
    void restart() {
        for (size_t p = pos; p + 1 < size; ++p) {
            uint8_t m = data[p + 1];
            if (data[p] != 0xFF || m == 0 || m == 0xFF) continue;
            start(m >= 0xD0 && m <= 0xD7 ? p + 2 : p);
            return;
        }
        start(size);
    }
};

// The symbol of the code at the reader, or -1 when no code matches (nothing
// consumed then).
inline int decode_symbol(bit_reader& br, const gvm_jpeg_huffman& h) {
    if (br.bits < 32) br.fill();
    uint16_t hit = h.lookup[br.peek(GVM_JPEG_LOOKUP_BITS)];
    if (hit) {
        br.consume(hit >> 8);
        return hit & 0xFF;
    }
    uint32_t view = br.peek(16);
    for (int l = GVM_JPEG_LOOKUP_BITS + 1; l <= 16; ++l) {
        uint32_t code = view >> (16 - l);
        if (code >= h.smallest[l] && code <= h.largest[l]) {
            br.consume(l);
            return h.symbols[h.first_symbol[l] + code - h.smallest[l]];
        }
    }
    return -1;
}

// T.81 EXTEND of the next s bits (1..15).
inline int receive_extend(bit_reader& br, int s) {
    int v = static_cast<int>(br.peek(s));
    br.consume(s);
    return v < (1 << (s - 1)) ? v - ((1 << s) - 1) : v;
}

// What decode_block saw: any AC coefficient, and any coefficient beyond the
// 12-bit range that 8-bit samples give (only damaged data has those).
enum block_summary : int { k_block_has_ac = 1, k_block_large = 2 };
constexpr int k_largest_plain = 2047;

// One block's coefficients, in natural order.  An unmatched code consumes
// nothing: the DC stays 0, the AC position moves on by one.
int decode_block(bit_reader& reader, const gvm_jpeg_huffman& dc, const gvm_jpeg_huffman& ac, int16_t& predictor,
                 int16_t coef[64]) {
    // A copy the compiler can keep in registers while coefficients are stored.
    bit_reader br = reader;
    std::memset(coef, 0, 64 * sizeof(int16_t));
    int summary = 0;
    int s = decode_symbol(br, dc);
    if (s > 0) predictor = static_cast<int16_t>(predictor + receive_extend(br, s));
    if (s >= 0) coef[0] = predictor;
    if (coef[0] > k_largest_plain || coef[0] < -k_largest_plain) summary |= k_block_large;
    for (int k = 1; k <= 63;) {
        int rs = decode_symbol(br, ac);
        if (rs < 0) {
            ++k;
            continue;
        }
        int r = rs >> 4;
        s = rs & 15;
        if (s) {
            k += r;
            int v = receive_extend(br, s);
            if (k > 63) break;
            coef[GVM_JPEG_ZIGZAG[k]] = static_cast<int16_t>(v);
            summary |= s > 11 ? k_block_has_ac | k_block_large : k_block_has_ac;
            ++k;
        } else if (r == 15) {
            k += 16;
        } else if (r == 0) {
            break;
        }
    }
    reader = br;
    return summary;
}

// x/8 rounded, moved by +128 and limited through the range-limit table.
// Sums of damaged data can lie far outside the samples' range: with `large`
// they are held where the conversion to int is defined before the index
// wraps.  Coefficients within 12 bits keep every sum far inside it.
template <bool large>
inline uint8_t idct_sample(const uint8_t* range_idct, float x) {
    if constexpr (large) x = std::clamp(x, -1073741824.0f, 1073741824.0f);
    return range_idct[((static_cast<int>(x) + 4) >> 3) & 1023];
}

// One pass of the floating-point AAN inverse DCT of the IJG library over
// eight inputs (already multiplied by their dequantization factors, which
// carry the AAN scale).  T is a float, or four of them side by side.
template <typename T>
inline void aan_pass(const T in[8], T out[8]) {
    T tmp10 = in[0] + in[4], tmp11 = in[0] - in[4];
    T tmp13 = in[2] + in[6], tmp12 = (in[2] - in[6]) * 1.414213562f - tmp13;
    T tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13, tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
    T z13 = in[5] + in[3], z10 = in[5] - in[3], z11 = in[1] + in[7], z12 = in[1] - in[7];
    T tmp7 = z11 + z13;
    tmp11 = (z11 - z13) * 1.414213562f;
    T z5 = (z10 + z12) * 1.847759065f;
    tmp10 = 1.082392200f * z12 - z5;
    tmp12 = -2.613125930f * z10 + z5;
    T tmp6 = tmp12 - tmp7, tmp5 = tmp11 - tmp6, tmp4 = tmp10 + tmp5;
    out[0] = tmp0 + tmp7;
    out[7] = tmp0 - tmp7;
    out[1] = tmp1 + tmp6;
    out[6] = tmp1 - tmp6;
    out[2] = tmp2 + tmp5;
    out[5] = tmp2 - tmp5;
    out[4] = tmp3 + tmp4;
    out[3] = tmp3 - tmp4;
}

// Columns (a column without AC coefficients is its DC product throughout),
// then rows.
template <bool large>
void idct_block(const int16_t coef[64], const float* q, const uint8_t* range_idct, uint8_t out[64]) {
    float ws[64];
    for (int c = 0; c < 8; ++c) {
        const int16_t* in = coef + c;
        if (!(in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56])) {
            float dc = in[0] * q[c];
            for (int r = 0; r < 8; ++r) ws[8 * r + c] = dc;
            continue;
        }
        float col[8], res[8];
        for (int r = 0; r < 8; ++r) col[r] = in[8 * r] * q[8 * r + c];
        aan_pass(col, res);
        for (int r = 0; r < 8; ++r) ws[8 * r + c] = res[r];
    }
    for (int r = 0; r < 8; ++r) {
        float res[8];
        aan_pass(ws + 8 * r, res);
        for (int i = 0; i < 8; ++i) out[8 * r + i] = idct_sample<large>(range_idct, res[i]);
    }
}

// The same arithmetic four lanes at a time (the same operations in the same
// order on each lane give the same floats): four columns, then four rows.
// Only for blocks within 12 bits, whose sums convert to int as they are.
using v4f = float __attribute__((vector_size(16)));
using v4i = int32_t __attribute__((vector_size(16)));
using v4s = int16_t __attribute__((vector_size(8)));

void idct_block_4wide(const int16_t coef[64], const float* q, const uint8_t* range_idct, uint8_t out[64]) {
    alignas(16) float ws[64];
    for (int h = 0; h < 8; h += 4) {
        v4f col[8], res[8];
        for (int r = 0; r < 8; ++r) {
            v4s c;
            v4f qv;
            std::memcpy(&c, coef + 8 * r + h, sizeof c);
            std::memcpy(&qv, q + 8 * r + h, sizeof qv);
            col[r] = __builtin_convertvector(c, v4f) * qv;
        }
        aan_pass(col, res);
        for (int r = 0; r < 8; ++r) std::memcpy(ws + 8 * r + h, &res[r], sizeof res[r]);
    }
    for (int g = 0; g < 8; g += 4) {
        v4f row[8], res[8];
        for (int k = 0; k < 8; ++k)
            row[k] = v4f{ws[8 * g + k], ws[8 * (g + 1) + k], ws[8 * (g + 2) + k], ws[8 * (g + 3) + k]};
        aan_pass(row, res);
        for (int i = 0; i < 8; ++i) {
            v4i index = ((__builtin_convertvector(res[i], v4i) + 4) >> 3) & 1023;
            for (int j = 0; j < 4; ++j) out[8 * (g + j) + i] = range_idct[index[j]];
        }
    }
}

// A block without AC coefficients comes out of both passes as its DC
// product in every place (adding and subtracting zeros changes no float),
// so it is filled at once.
void transform_block(int summary, const int16_t coef[64], const float* q, const uint8_t* range_idct, uint8_t out[64]) {
    if (!(summary & k_block_has_ac))
        std::memset(out, idct_sample<true>(range_idct, coef[0] * q[0]), 64);
    else if (summary & k_block_large)
        idct_block<true>(coef, q, range_idct, out);
    else
        idct_block_4wide(coef, q, range_idct, out);
}

// The luma blocks of one MCU: where each starts in it and which quarter of
// the 16x16 chroma index map it reads.
struct mcu_form {
    int blocks;
    int x[4], y[4], quarter[4];
};

constexpr mcu_form k_form_1x1{1, {0}, {0}, {0}};
constexpr mcu_form k_form_2x2{4, {0, 8, 0, 8}, {0, 0, 8, 8}, {0, 1, 2, 3}};
constexpr mcu_form k_form_2x1{2, {0, 8}, {0, 0}, {0, 1}};
constexpr mcu_form k_form_1x2{2, {0, 0}, {0, 8}, {0, 2}};

const mcu_form& form_for(int hy, int vy) {
    if (hy == 1 && vy == 1) return k_form_1x1;
    if (hy == 2 && vy == 2) return k_form_2x2;
    if (hy == 2) return k_form_2x1;
    return k_form_1x2;
}

// Luma pixel (x, y) of a 16x16 MCU takes chroma sample (y / Vy) x 8 + x / Hy;
// with Y 1x1 that is the pixel's own index in quarter 0.
void build_chroma_maps(gvm_jpeg_decoder& d) {
    int hy = d.comp[GVM_JPEG_Y].h, vy = d.comp[GVM_JPEG_Y].v;
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 64; ++i) {
            int x = (q & 1) * 8 + i % 8, y = (q >> 1) * 8 + i / 8;
            d.chroma_map[q][i] = static_cast<uint8_t>((y / vy) * 8 + x / hy);
        }
}

// The window of the output that pixels may go to, in bytes of the picture
// (before the drop class moves it up).
struct output_window {
    uint16_t* pixels;
    size_t from, to;
};

output_window window_for(const gvm_jpeg_output& out) {
    size_t drop = out.resolution_class == GVM_JPEG_DROP_CLASS ? GVM_JPEG_DROP_BYTES : 0;
    return {out.pixels, drop, drop + out.limit_bytes};
}

// One row of 8 pixels at byte `at` of the picture: whole when it lies inside
// the window, else pixel by pixel.
inline void store_row(const output_window& w, size_t at, const uint16_t px[8]) {
    if (at >= w.from && at + 16 <= w.to) {
        std::memcpy(w.pixels + (at - w.from) / 2, px, 16);
        return;
    }
    for (int i = 0; i < 8; ++i, at += 2)
        if (at >= w.from && at < w.to) w.pixels[(at - w.from) / 2] = px[i];
}

struct mcu_pixels {
    alignas(16) uint8_t y[4][64];
    alignas(16) uint8_t cb[64];
    alignas(16) uint8_t cr[64];
};

// Each chroma sample's three table entries are looked up once per MCU, not
// once for every luma pixel that shares it.
void write_mcu(const gvm_jpeg_decoder& d, const mcu_form& f, const mcu_pixels& m, const output_window& w, size_t mcu_at,
               size_t row_bytes) {
    const uint8_t* lim = d.range_limit + GVM_JPEG_RANGE_SAMPLE;
    int16_t to_r[64], to_g[64], to_b[64];
    for (int c = 0; c < 64; ++c) {
        int cb = m.cb[c], cr = m.cr[c];
        to_r[c] = d.cr_to_red[cr];
        to_g[c] = d.to_green[cr * 256 + cb];
        to_b[c] = d.cb_to_blue[cb];
    }
    for (int b = 0; b < f.blocks; ++b) {
        const uint8_t* map = d.chroma_map[f.quarter[b]];
        const uint8_t* luma = m.y[b];
        size_t at = mcu_at + f.y[b] * row_bytes + f.x[b] * 2;
        for (int r = 0; r < 8; ++r, at += row_bytes) {
            uint16_t px[8];
            for (int i = 0; i < 8; ++i) {
                int y = luma[r * 8 + i], c = map[r * 8 + i];
                unsigned red = lim[y + to_r[c]], green = lim[y + to_g[c]], blue = lim[y + to_b[c]];
                px[i] = static_cast<uint16_t>((red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3);
            }
            store_row(w, at, px);
        }
    }
}

}  // namespace

void gvm_jpeg_decode_scan(gvm_jpeg_decoder& d, const gvm_jpeg_output& out) {
    const gvm_jpeg_image& im = d.image;
    const mcu_form& form = form_for(d.comp[GVM_JPEG_Y].h, d.comp[GVM_JPEG_Y].v);
    build_chroma_maps(d);
    for (gvm_jpeg_component& c : d.comp) c.predictor = 0;
    d.restarts_done = 0;
    bit_reader br{d.file.data(), d.file.size(), 0, 0, 0};
    br.start(d.scan_start);
    const output_window w = window_for(out);
    const uint8_t* range_idct = d.range_limit + GVM_JPEG_RANGE_IDCT;
    const size_t row_bytes = static_cast<size_t>(im.rounded_width) * 2;
    const size_t mcu_row_bytes = row_bytes * im.mcu_height;
    gvm_jpeg_component &y = d.comp[GVM_JPEG_Y], &cb = d.comp[GVM_JPEG_CB], &cr = d.comp[GVM_JPEG_CR];
    alignas(16) int16_t coef[64];
    mcu_pixels m;
    long decoded = 0;
    for (int my = 0; my < im.mcus_down; ++my) {
        // Rows that start past the window can show nothing more.
        if (static_cast<size_t>(my) * mcu_row_bytes >= w.to) break;
        for (int mx = 0; mx < im.mcus_across; ++mx) {
            for (int b = 0; b < form.blocks; ++b) {
                int sy = decode_block(br, d.dc[y.dc], d.ac[y.ac], y.predictor, coef);
                transform_block(sy, coef, d.quant[y.quant], range_idct, m.y[b]);
            }
            int sb = decode_block(br, d.dc[cb.dc], d.ac[cb.ac], cb.predictor, coef);
            transform_block(sb, coef, d.quant[cb.quant], range_idct, m.cb);
            int sr = decode_block(br, d.dc[cr.dc], d.ac[cr.ac], cr.predictor, coef);
            transform_block(sr, coef, d.quant[cr.quant], range_idct, m.cr);
            write_mcu(d, form, m, w, my * mcu_row_bytes + static_cast<size_t>(mx) * im.mcu_width * 2, row_bytes);
            ++decoded;
            if (im.restart_interval && decoded % im.restart_interval == 0) {
                br.restart();
                for (gvm_jpeg_component& c : d.comp) c.predictor = 0;
                ++d.restarts_done;
            }
        }
    }
}
