// libFuzzer target over the raster primitives and polygon fillers: any
// display size, orientation, shape, size and position must stay inside the
// slot buffers, leave the guard rows that no primitive may reach untouched,
// and free the polygon work area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/raster/gdi.h"

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes; libFuzzer reports the abort as a
// crash and keeps the input.
void check(bool ok) {
    if (!ok) std::abort();
}

// Hands out the input byte by byte and gives zeros once it is used up, so the last operation can
// always complete its argument list.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool empty() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    int32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
    // Mostly near a surface of size n, sometimes any i32.
    int coord(int n) {
        // One mode value in sixteen gives any 32-bit number. Otherwise a signed byte is scaled to
        // overshoot both edges: for n = 96 the results run from -160 to 254.
        uint8_t mode = byte();
        if (mode < 16) return word();
        return int(int8_t(byte())) * (n + 8) / 64 + n / 2;
    }
    uint32_t colour() { return uint32_t(word()); }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Rows 0 and 1 and everything from row h + 3 on must still be zero; rows 2 to h + 2 may be drawn
// on. With w = 64 and h = 48, the first 128 pixels and those from index 3264 are checked. A slot
// without pixels passes.
bool guards_untouched(int slot) {
    const gvm_gdi_surface_slot& s = gvm_gdi_surface_table_get()->slots[slot];
    if (!s.pixels) return true;
    size_t n = gvm_gdi_slot_buffer_pixels(slot);
    size_t w = s.width, h = s.height;
    for (size_t i = 0; i < 2 * w; ++i)
        if (s.pixels[i]) return false;
    for (size_t i = (h + 3) * w; i < n; ++i)
        if (s.pixels[i]) return false;
    return true;
}

void one_operation(Input& in, int slot, int W, int H) {
    // Functions that take a record need a valid index, so slots -1 and 5 fall back to slot 0 here.
    // Functions that take a slot number get it unchanged and have to cope with those values.
    const gvm_gdi_surface_slot& rec = gvm_gdi_surface_table_get()->slots[slot < 0 || slot > 4 ? 0 : slot];
    // Returns x, y pairs, hence the size() / 2 passed as vertex count. n may be 0, which tests the
    // fillers with an empty polygon.
    auto points = [&](int n) {
        std::vector<int32_t> p;
        for (int i = 0; i < n; ++i) {
            p.push_back(in.coord(W));
            p.push_back(in.coord(H));
        }
        return p;
    };
    switch (in.byte() % 14) {
        case 0:
            gvm_gdi_fill_surface(in.byte(), in.byte(), 1, slot);
            break;
        case 1: {
            int w = in.byte() % 40, h = in.byte() % 40, scale = in.byte() * 2;
            // The extra element keeps the vector non-empty, and its pointer non-null, when w or h
            // is 0.
            std::vector<uint16_t> img(size_t(w) * size_t(h) + 1, 0x1234);
            gvm_gdi_blit_scaled_keyed(in.coord(W), in.coord(H), w, h, img.data(), int32_t(in.colour()), scale, slot);
            break;
        }
        case 2:
            gvm_gdi_copy_rect(in.byte() % 6, in.coord(W), in.coord(H), in.coord(W), in.coord(H), in.coord(W),
                              in.coord(H), slot);
            break;
        case 3: {
            int w = in.byte() % 40, h = in.byte() % 20;
            std::vector<uint8_t> bits(size_t(gvm_gdi_mono_row_bytes(w)) * size_t(h) + 1, 0x5A);
            gvm_gdi_draw_mono_bitmap(in.coord(W), in.coord(H), w, h, bits.data(), in.colour(), in.colour(), slot);
            break;
        }
        case 4:
            gvm_gdi_blend_span(in.coord(W), in.coord(W), in.coord(H), in.colour(), rec);
            break;
        case 5:
            gvm_gdi_draw_horizontal_band(in.coord(W), in.coord(W), in.coord(H), in.colour(), in.word(), rec);
            break;
        case 6:
            gvm_gdi_draw_vertical_band(in.coord(H), in.coord(H), in.coord(W), in.colour(), in.word(), rec);
            break;
        case 7:
            // The thickness runs from -2 to 21, so zero and negative values are tested as well.
            gvm_gdi_draw_thick_line(in.coord(W), in.coord(H), in.coord(W), in.coord(H), in.colour(), in.byte() % 24 - 2,
                                    slot);
            break;
        case 8: {
            auto p = points(in.byte() % 64);
            gvm_gdi_polygon_seam seam{in.coord(W), in.coord(W), in.coord(H), in.coord(H)};
            gvm_gdi_fill_polygon(p.data(), int(p.size() / 2), in.colour(), in.byte() % 20, in.colour(), 0, 0, nullptr,
                                 slot, in.byte() & 1 ? &seam : nullptr);
            break;
        }
        case 9: {
            // The vertices are arbitrary and often not convex; the filler has to stay within the
            // buffer even then.
            auto p = points(in.byte() % 16);
            gvm_gdi_fill_convex_polygon(p.data(), int(p.size() / 2), in.colour(), in.byte() % 6, in.colour(),
                                        in.byte() & 1, slot);
            break;
        }
        case 10:
            gvm_gdi_draw_wide_line(in.coord(W), in.coord(H), in.coord(W), in.coord(H), in.colour(), in.colour(),
                                   in.byte() % 5, in.word(), slot);
            break;
        case 11:
            gvm_gdi_draw_circle(in.coord(W), in.coord(H), in.word(), in.colour(), in.colour(), in.byte() % 5, slot);
            break;
        case 12: {
            const uint16_t pat[6] = {1, 2, 3, 4, 5, 6};
            auto p = points(in.byte() % 32);
            // The style belongs to the slot and outlasts this call, which is why the harness
            // resets the styles after each input.
            gvm_gdi_set_draw_style(in.colour(), in.colour(), in.byte(), slot);
            gvm_gdi_fill_polygon_pattern(p.data(), int(p.size() / 2), 3, 2, pat, slot);
            gvm_gdi_draw_polyline(p.data(), int(p.size() / 2), slot);
            break;
        }
        default:
            gvm_gdi_stamp_square(in.coord(W), in.coord(H), in.byte() % 24, in.colour(), rec);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    int W = 1 + in.byte() % 96, H = 1 + in.byte() % 96;
    uint8_t flags = in.byte();
    // Bits 0 and 1 of flags choose the first and third characters: flags = 2 gives "0111". The
    // final 0 ends the string.
    char layout[5] = {char('0' + (flags & 1)), '1', char('0' + ((flags >> 1) & 1)), '1', 0};
    gvm_gdi_set_surface_layout(layout);
    gvm_gdi_set_display(uint16_t(W), uint16_t(H), nullptr);
    gvm_gdi_startup();
    // Bit 2 decides whether the orientation is set at all and bit 3 gives its value, so flags = 12
    // sets 1 and flags = 4 sets 0.
    if (flags & 4) gvm_gdi_set_orientation((flags >> 3) & 1);
    // The cap of 64 operations bounds the time a long input can take.
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        int slot = int(in.byte() % 7) - 1;
        // Slots run from -1 to 5. Those outside the table borrow slot 2's size for picking
        // coordinates, and a size of 0 falls back to the display's.
        const gvm_gdi_surface_slot& s = gvm_gdi_surface_table_get()->slots[slot < 0 || slot > 4 ? 2 : slot];
        one_operation(in, slot, s.width ? s.width : W, s.height ? s.height : H);
    }
    // The guard rows have to be read before gvm_gdi_shutdown, while the surfaces still exist. A
    // non-zero work_busy means a polygon fill returned without giving back the work area.
    for (int slot = 1; slot <= 4; ++slot) check(guards_untouched(slot));
    check(gvm_gdi_surface_table_get()->work_busy == 0);
    // Surfaces and draw styles are dropped after each input, so that a failure can be reproduced
    // from its own input alone.
    gvm_gdi_shutdown();
    gvm_gdi_reset_draw_styles();
    return 0;
}
