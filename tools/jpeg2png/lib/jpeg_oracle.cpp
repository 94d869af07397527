/*
 * Writes JPEG files from RGB pictures in many variants and decodes JPEG files to RGB565, both
 * through libjpeg. The two entry points work alike: they install an error trap, call setjmp and
 * only then create the codec object and run the helper that does the work. Any libjpeg error jumps
 * back to that setjmp, where the message is handed over and the object destroyed. Two small
 * functions help to judge the results, one measuring how far two RGB565 pixels differ and one
 * naming a chroma sampling.
 */
#include "tools/jpeg2png/lib/jpeg_oracle.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

// libjpeg reports errors through a callback that must not return: jump back
// to the caller with the message.
struct error_trap {
    // Must stay the first member: on_error gets only a pointer to it and casts that to the whole
    // trap.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<error_trap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Drops warnings and trace output. Damage that libjpeg only warns about therefore does not make a
// decode fail.
void on_message(j_common_ptr, int) {}

// The codec object keeps the returned pointer, so the trap must live as long as the object does.
jpeg_error_mgr* install(error_trap& trap) {
    jpeg_error_mgr* e = jpeg_std_error(&trap.mgr);
    e->error_exit = on_error;
    e->emit_message = on_message;
    trap.message[0] = 0;
    return e;
}

// Has to run after jpeg_set_defaults, which fills in comp_info and would overwrite these factors.
// A greyscale picture has a single component and keeps its default.
void set_sampling(jpeg_compress_struct& c, const gvm_jpeg_encode_options& o) {
    if (o.greyscale) return;
    c.comp_info[0].h_samp_factor = o.y_h;
    c.comp_info[0].v_samp_factor = o.y_v;
    c.comp_info[1].h_samp_factor = o.cb_h;
    c.comp_info[1].v_samp_factor = o.cb_v;
    c.comp_info[2].h_samp_factor = o.cr_h;
    c.comp_info[2].v_samp_factor = o.cr_v;
}

// Kept outside the function that calls setjmp, so no local is clobbered.
void compress(jpeg_compress_struct& c, const gvm_rgb_picture& p, const gvm_jpeg_encode_options& o,
              std::vector<uint8_t>& grey) {
    c.image_width = static_cast<JDIMENSION>(p.width);
    c.image_height = static_cast<JDIMENSION>(p.height);
    c.input_components = o.greyscale ? 1 : 3;
    c.in_color_space = o.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // Chooses its defaults by in_color_space, so that is set before, and all the other settings
    // come after.
    jpeg_set_defaults(&c);
    // Quality 1 multiplies the standard table entries by 50, so a 16 becomes 800. Without the
    // baseline limit such values are not cut to 255, and the file needs 16-bit tables.
    jpeg_set_quality(&c, o.wide_tables ? 1 : o.quality, o.wide_tables ? FALSE : TRUE);
    set_sampling(c, o);
    c.restart_interval = static_cast<unsigned>(o.restart_interval);
    c.arith_code = o.arithmetic ? TRUE : FALSE;
    if (o.progressive) jpeg_simple_progression(&c);
    if (o.progressive_by_component && c.num_components == 3) {
        // DC of Y, Cb and Cr in scans of their own, then each one's AC.
        static jpeg_scan_info scans[6];
        for (int k = 0; k < 3; ++k) {
            scans[k] = {1, {k, 0, 0, 0}, 0, 0, 0, 0};
            scans[3 + k] = {1, {k, 0, 0, 0}, 1, 63, 0, 0};
        }
        // Replaces any script made by jpeg_simple_progression. libjpeg keeps the pointer while it
        // compresses, which is why the array is static.
        c.scan_info = scans;
        c.num_scans = 6;
    }
    // The JFIF header would be written by jpeg_start_compress, ahead of the Exif marker. That
    // marker in turn has to come after the start and before the first scanline.
    if (o.exif_first) c.write_JFIF_header = FALSE;
    jpeg_start_compress(&c, TRUE);
    if (o.exif_first) {
        static const uint8_t k_exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, k_exif, sizeof k_exif);
    }
    if (o.greyscale) {
        // The buffer belongs to the caller, so an error jump out of this function skips no
        // destructor for it.
        grey.resize(static_cast<size_t>(p.width));
    }
    while (c.next_scanline < c.image_height) {
        const uint8_t* row = &p.rgb[static_cast<size_t>(c.next_scanline) * p.width * 3];
        JSAMPROW r = const_cast<JSAMPROW>(row);
        if (o.greyscale) {
            for (int x = 0; x < p.width; ++x)
                grey[static_cast<size_t>(x)] =
                    static_cast<uint8_t>((row[3 * x] * 3 + row[3 * x + 1] * 5 + row[3 * x + 2] * 2) / 10);
            r = grey.data();
        }
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
}

void decompress(jpeg_decompress_struct& d, gvm_jpeg_reference& out, bool direct_565) {
    jpeg_read_header(&d, TRUE);
    out.width = static_cast<int>(d.image_width);
    out.height = static_cast<int>(d.image_height);
    out.components = d.num_components;
    out.y_h = d.comp_info[0].h_samp_factor;
    out.y_v = d.comp_info[0].v_samp_factor;
    // These choices affect the exact pixels: floating-point DCT, chroma samples repeated instead
    // of smoothed, and no dithering in the direct RGB565 output.
    d.dct_method = JDCT_FLOAT;
    d.do_fancy_upsampling = FALSE;
    d.dither_mode = JDITHER_NONE;
    d.out_color_space = direct_565 ? JCS_RGB565 : JCS_RGB;
    jpeg_start_decompress(&d);
    out.rgb565.resize(static_cast<size_t>(out.width) * out.height);
    std::vector<uint8_t> row(static_cast<size_t>(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
        uint16_t* o = &out.rgb565[static_cast<size_t>(d.output_scanline) * out.width];
        // For direct output libjpeg writes straight into the result row; otherwise a row of RGB
        // bytes is packed below.
        JSAMPROW r = direct_565 ? reinterpret_cast<JSAMPROW>(o) : row.data();
        jpeg_read_scanlines(&d, &r, 1);
        if (direct_565) continue;
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = &row[static_cast<size_t>(x) * 3];
            // Keeps the top 5, 6 and 5 bits without rounding: (255, 128, 8) becomes 0xF800 |
            // 0x0400 | 1 = 0xFC01.
            o[x] = static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
        }
    }
    jpeg_finish_decompress(&d);
}

}  // namespace

std::vector<uint8_t> gvm_jpeg_encode(const gvm_rgb_picture& picture, const gvm_jpeg_encode_options& opt,
                                     std::string* error) {
    // Zeroed so that destroying it also works when creating it has failed.
    jpeg_compress_struct c{};
    error_trap trap;
    c.err = install(trap);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> grey, file;
    if (setjmp(trap.jump)) {
        if (error) *error = trap.message;
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    compress(c, picture, opt, grey);
    // Buffer and size are final only after jpeg_finish_compress, the last step of compress().
    // libjpeg allocated the buffer with malloc, so it is copied and then freed here.
    file.assign(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return file;
}

bool gvm_jpeg_reference_decode(std::span<const uint8_t> file, gvm_jpeg_reference& out, bool direct_565) {
    jpeg_decompress_struct d{};
    error_trap trap;
    d.err = install(trap);
    if (setjmp(trap.jump)) {
        out.error = trap.message;
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    // libjpeg reads directly from the caller's bytes, which must stay in place until the decode
    // ends.
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    decompress(d, out, direct_565);
    jpeg_destroy_decompress(&d);
    return true;
}

// The largest difference of the three fields, each in its own steps: up to 31 for red and blue but
// 63 for green, so black against white gives 63.
int gvm_rgb565_field_difference(uint16_t a, uint16_t b) {
    auto diff = [](int x, int y) { return x > y ? x - y : y - x; };
    int r = diff(a >> 11, b >> 11), g = diff((a >> 5) & 63, (b >> 5) & 63), bl = diff(a & 31, b & 31);
    return r > g ? (r > bl ? r : bl) : (g > bl ? g : bl);
}

// Looks only at the luma factors, so the names hold when both chroma components use 1x1. Other
// pairs are spelled out, such as "4x1".
std::string gvm_jpeg_sampling_name(int y_h, int y_v) {
    if (y_h == 2 && y_v == 2) return "4:2:0";
    if (y_h == 2 && y_v == 1) return "4:2:2";
    if (y_h == 1 && y_v == 1) return "4:4:4";
    if (y_h == 1 && y_v == 2) return "4:4:0";
    return std::to_string(y_h) + "x" + std::to_string(y_v);
}
