// libFuzzer target over the map renderer's line rasterisers: any pen,
// outline, clip, perspective table and coordinates must keep every write
// inside the pixel buffer, which sits between two guard zones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/line_raster.h"

namespace {

// Turns the fuzz input into a stream of values. Reads past the end give 0 instead of failing, so
// an operation started on the last few bytes still gets all its arguments.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    // Assembles the value low byte first, so the bytes 01 02 00 00 give 513, whatever the host's
    // byte order.
    int32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
    // Mostly near a surface of size n, sometimes any i32.
    int32_t coord(int n) {
        // 24 of the 256 mode values take a raw 32-bit number. The others spread one signed byte
        // around the middle: for n = 96 that is 48 - 224 = -176 up to 48 + 222 = 270, so lines
        // often cross an edge.
        const uint8_t mode = byte();
        if (mode < 24) return word();
        return int32_t(int8_t(byte())) * (n + 16) / 64 + n / 2;
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

constexpr size_t k_guard = 2048;
constexpr uint16_t k_sentinel = 0x5A5A;

gvm_canvas* canvas() {
    static std::unique_ptr<gvm_canvas> c = [] {
        auto p = std::make_unique<gvm_canvas>();
        gvm_gdi_canvas_init(p.get());
        return p;
    }();
    return c.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int w = 1 + in.byte() % 96, h = 1 + in.byte() % 96;
    std::vector<uint16_t> memory(k_guard + size_t(w) * h + k_guard, k_sentinel);
    uint16_t* px = memory.data() + k_guard;
    std::fill(px, px + size_t(w) * h, 0x8410);
    gvm_canvas* c = canvas();
    gvm_gdi_canvas_set_size(c, w, h);
    // The first branch stores raw clip fields, so the rasterisers also meet inverted clips and
    // ones far outside the surface; the other branch goes through gvm_gdi_canvas_set_clip.
    if (in.byte() < 40) {
        c->clip_left = in.word();
        c->clip_top = in.word();
        c->clip_right = in.word();
        c->clip_bottom = in.word();
    } else {
        gvm_gdi_canvas_set_clip(c, in.coord(w), in.coord(h), in.coord(w), in.coord(h));
    }
    auto spans = std::make_unique<gvm_span_table>();
    while (!in.empty()) {
        c->pen_colour = uint16_t(in.word());
        c->outline_colour = uint16_t(in.word());
        c->pen_width = uint16_t(in.byte() < 32 ? in.word() : in.byte() % 70);
        c->outline_width = int16_t(in.byte() % 70);
        c->perspective = in.byte() & 1;
        c->display_line_style = in.byte() % 4;
        for (int i = 0; i < 8; ++i) {
            const uint8_t v = in.byte();
            // Eight input bytes cover all 1024 rows in bands of 128: i = 2 fills rows 256 to 383.
            // Both tables get the same value.
            for (int r = i * 128; r < (i + 1) * 128; ++r) c->row_widths[r] = c->perspective_width_factors[r] = v;
        }
        gvm_screen_point pts[5];
        const int n = 1 + in.byte() % 5;
        for (int i = 0; i < n; ++i) pts[i] = {in.coord(w), in.coord(h)};
        // The cases that draw a single segment use pts[0] and pts[n - 1]; with n = 1 these are the
        // same point, which tests the zero-length line.
        switch (in.byte() % 5) {
            case 0:
                gvm_gdi_canvas_draw_polyline_pixels(c, px, pts, n, 0);
                break;
            case 1:
                gvm_gdi_draw_wide_polyline_pixels(c, px, pts, n, 0, spans.get());
                break;
            case 2: {
                gvm_dash_pattern p{};
                p.kind = in.byte() % 4;
                for (auto& e : p.entries) e = {uint16_t(in.word()), uint16_t(in.word()), uint16_t(in.byte() % 40)};
                uint32_t phase = in.byte() % 6;
                gvm_gdi_canvas_draw_patterned_segment(c, px, pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y,
                                                      in.byte() & 1, &p, int8_t(in.byte()), &phase);
                break;
            }
            case 3:
                gvm_gdi_aa_line_guarded(c, pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y, c->pen_colour, 1, px);
                gvm_gdi_aa_line(c, pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y, c->pen_colour, px);
                break;
            default: {
                int32_t half = 0;
                // The remainder keeps the sign of the word, so this argument runs from -299 to 299
                // and negative values are tested too.
                gvm_gdi_canvas_stamp_pen(c, px, pts[0].x, pts[0].y, in.word() % 300, in.byte() & 1, in.byte() % 4,
                                         &half, 1, c->pen_colour, 2);
                gvm_gdi_brush_stamp(c, px, 3, c->pen_colour, pts[0].x, pts[0].y, in.byte() % 48);
                gvm_gdi_canvas_run_shaded(c, px, 1 + in.byte() % 3, pts[0].x, pts[0].y, in.byte() & 1, in.word() % 400,
                                          in.byte() % 129);
                break;
            }
        }
    }
    // One index walks both guard zones. For a 10 by 5 surface the rear zone starts at 2048 + 50 =
    // 2098, directly after the last pixel. The check runs once, after all drawing, so a failure
    // does not tell which operation caused it.
    for (size_t i = 0; i < k_guard; ++i)
        if (memory[i] != k_sentinel || memory[k_guard + size_t(w) * h + i] != k_sentinel) std::abort();
    return 0;
}
