// Random shapes, sizes and positions, far outside the surface too: nothing
// may write outside a slot's buffer (the sanitizers watch the heap) and the
// guard rows that no primitive may reach stay untouched.
#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

// Throws random drawing calls at surfaces of random size and checks afterwards that the guard rows
// still hold 0. Dice supplies sizes, coordinates and colours from one seeded generator,
// random_operation picks a primitive and builds its arguments and buffers, and the test runs 250
// of them on a fresh table before it asks untouched about slots 1 to 4. Layout and display have to
// be set before startup, and the checks have to come before shutdown, which drops the table they
// read.
class Dice {
  public:
    explicit Dice(uint32_t seed) : rng_(seed) {}

    int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return in(0, 99) < percent; }

    // A coordinate: mostly around a surface of size n, sometimes anywhere.
    int coord(int n) {
        // 3 in 100 draws cover the whole int range, a tenth of the others reach up to 100000
        // either way, and the rest stay near the surface. For n = 64 those lie in -64 to 128, so
        // about a third land on it.
        if (chance(3)) return in(INT_MIN, INT_MAX);
        if (chance(10)) return in(-100000, 100000);
        return in(-n, 2 * n);
    }

    uint32_t colour() {
        if (chance(10)) return GVM_GDI_NO_COLOUR;
        // Starts at 1, so the colour value is not 0, though a dark one such as 0x070307 still
        // packs to pixel 0.
        uint32_t c = uint32_t(in(1, 0xFFFFFF));
        if (chance(20)) c |= uint32_t(in(1, 255)) << 24;
        return c;
    }

  private:
    std::mt19937 rng_;
};

// Words of a slot's buffer that no primitive may write: the two rows above
// the visible ones, the last guard row below, and any slack behind it.
std::vector<std::pair<size_t, size_t>> untouchable(int slot) {
    const auto& s = gvm_gdi_surface_table_get()->slots[slot];
    size_t n = gvm_gdi_slot_buffer_pixels(slot);
    size_t w = s.width, h = s.height;
    // For w = 10 and h = 5 these are words 0 to 19 and 80 up to n. The first row below the visible
    // ones, words 70 to 79, is left out because a stamped square may reach it.
    return {{0, 2 * w}, {(h + 3) * w, n}};
}

bool untouched(int slot) {
    const uint16_t* p = gvm_gdi_surface_table_get()->slots[slot].pixels;
    // A word counts as untouched while it is 0, as in a fresh buffer. The images and patterns
    // drawn here hold other values, so a copy that strays into these ranges shows.
    for (auto [from, to] : untouchable(slot))
        for (size_t i = from; i < to; ++i)
            if (p[i] != 0) return false;
    return true;
}

void random_operation(Dice& d, int slot, int W, int H) {
    // Some primitives take the slot's record instead of its number. The clamp keeps this lookup
    // inside slots 0 to 4 when slot is -1 or 5; functions that take a number get it unclamped and
    // must reject it themselves.
    const gvm_gdi_surface_slot& rec = gvm_gdi_surface_table_get()->slots[std::clamp(slot, 0, 4)];
    auto points = [&](int n) {
        std::vector<int32_t> p;
        for (int i = 0; i < n; ++i) {
            p.push_back(d.coord(W));
            p.push_back(d.coord(H));
        }
        return p;
    };
    switch (d.in(0, 17)) {
        case 0:
            gvm_gdi_fill_surface(uint8_t(d.in(0, 255)), 7, 9, slot);
            break;
        case 1: {
            int w = d.in(-1, 40), h = d.in(-1, 40);
            // max turns a size of -1 into 0 before the cast, which would otherwise wrap to a huge
            // count. The extra pixel keeps data() pointing at real storage when the image is
            // empty.
            std::vector<uint16_t> img(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) + 1, 0x1234);
            if (d.chance(50))
                gvm_gdi_blit_keyed(d.coord(W), d.coord(H), w, h, img.data(), d.chance(50) ? -1 : 0x123456, slot);
            else
                gvm_gdi_blit_scaled_keyed(d.coord(W), d.coord(H), w, h, img.data(), -1, d.in(-10, 400), slot);
            break;
        }
        case 2:
            gvm_gdi_copy_rect(d.in(0, 4), d.coord(W), d.coord(H), d.in(-2, 3 * W), d.in(-2, 3 * H), d.coord(W),
                              d.coord(H), slot);
            break;
        case 3: {
            int w = d.in(-1, 40), h = d.in(-1, 20);
            // Sized by the padded row length: 17 pixels take 4 bytes, not 3.
            std::vector<uint8_t> bits(size_t(gvm_gdi_mono_row_bytes(std::max(w, 0))) * size_t(std::max(h, 0)) + 1,
                                      0xA5);
            gvm_gdi_draw_mono_bitmap(d.coord(W), d.coord(H), w, h, bits.data(), d.colour(), d.colour(), slot);
            break;
        }
        case 4:
            gvm_gdi_blend_span(d.coord(W), d.coord(W), d.coord(H), d.colour(), rec);
            break;
        case 5:
            gvm_gdi_draw_horizontal_band(d.coord(W), d.coord(W), d.coord(H), d.colour(),
                                         d.chance(5) ? INT_MAX : d.in(-3, 40), rec);
            break;
        case 6: {
            const uint16_t pat[6] = {1, 2, 3, 4, 5, 6};
            gvm_gdi_pattern_span(d.coord(W), d.coord(W), d.coord(H), 3, 2, pat, rec);
            break;
        }
        case 7:
            gvm_gdi_draw_thick_line(d.coord(W), d.coord(H), d.coord(W), d.coord(H), d.colour(), d.in(-2, 40), slot);
            break;
        case 8: {
            auto p = points(d.in(0, 8));
            gvm_gdi_draw_thick_polyline(p.data(), int(p.size() / 2), d.colour(), d.in(1, 20), slot);
            break;
        }
        case 9: {
            auto p = points(d.in(3, 40));
            gvm_gdi_polygon_seam seam{d.coord(W), -1, d.coord(H), H};
            gvm_gdi_fill_polygon(p.data(), int(p.size() / 2), d.colour(), d.in(1, 20), d.colour(), 0, 0, nullptr, slot,
                                 d.chance(30) ? &seam : nullptr);
            break;
        }
        case 10: {
            auto p = points(d.in(3, 12));  // convex or not
            gvm_gdi_fill_convex_polygon(p.data(), int(p.size() / 2), d.colour(), d.in(1, 5), d.colour(), d.in(0, 1),
                                        slot);
            break;
        }
        case 11:
            gvm_gdi_draw_box(d.coord(W), d.coord(H), d.coord(W), d.coord(H), d.in(1, 5), d.colour(), d.colour(), slot);
            break;
        case 12:
            gvm_gdi_draw_wide_line(d.coord(W), d.coord(H), d.coord(W), d.coord(H), d.colour(), d.colour(), d.in(1, 4),
                                   d.in(0, 60), slot);
            break;
        case 13:
            gvm_gdi_draw_circle(d.coord(W), d.coord(H), d.chance(5) ? d.in(INT_MIN, INT_MAX) : d.in(-5, 3 * W),
                                d.colour(), d.colour(), d.in(1, 4), slot);
            break;
        case 14: {
            const uint16_t pat[4] = {1, 2, 3, 4};
            auto p = points(d.in(3, 20));
            gvm_gdi_set_draw_style(d.colour(), d.colour(), uint16_t(d.in(0, 30)), slot);
            gvm_gdi_fill_polygon_pattern(p.data(), int(p.size() / 2), 2, 2, pat, slot);
            gvm_gdi_draw_polygon(p.data(), int(p.size() / 2), slot);
            break;
        }
        case 15: {
            int w = d.in(1, 100), h = d.in(1, 100);
            // Exactly w * h pixels with none to spare, so a write past the end leaves the heap
            // block and the sanitizer sees it.
            std::vector<uint16_t> dst(size_t(w) * size_t(h));
            gvm_gdi_scale_surface(slot, w, h, dst.data());
            break;
        }
        case 16: {
            std::vector<uint16_t> dst(64);
            std::vector<uint16_t> src(size_t(W) * size_t(H), 5);
            gvm_gdi_scale_blit(d.coord(8), d.coord(8), W, H, src.data(), -1, d.in(0, 300), d.in(0, 300), 8, 8,
                               dst.data());
            break;
        }
        default:
            gvm_gdi_stamp_square(d.coord(W), d.coord(H), d.in(0, 20), d.colour(), rec);
            break;
    }
}

TEST(RandomShapes, NothingWritesOutsideASurface) {
    Dice d(20261214);
    for (int round = 0; round < 150; ++round) {
        int W = d.in(1, 90), H = d.in(1, 90);
        gvm_gdi_set_surface_layout("2111");
        gvm_gdi_set_display(uint16_t(W), uint16_t(H), nullptr);
        gvm_gdi_startup();
        if (d.chance(50)) gvm_gdi_set_orientation(d.in(0, 1));
        for (int op = 0; op < 250; ++op) {
            // Four in five go to slot 2; the rest also try slot 0, which has no pixels, and the
            // numbers -1 and 5 outside the table.
            int slot = d.chance(80) ? 2 : d.in(-1, 5);
            const auto& s = gvm_gdi_surface_table_get()->slots[std::clamp(slot, 0, 4)];
            // Coordinates follow the slot's present size, which a swap may have turned. The
            // display size steps in for a width of 0, which would make most coordinates 0.
            random_operation(d, slot, s.width ? s.width : W, s.height ? s.height : H);
        }
        // Starts at 1 because slot 0 has a size but a null pixel pointer, which untouched would
        // read through.
        for (int slot = 1; slot <= 4; ++slot) EXPECT_TRUE(untouched(slot)) << "round " << round << " slot " << slot;
        EXPECT_EQ(gvm_gdi_surface_table_get()->work_busy, 0u);
        gvm_gdi_shutdown();
        gvm_gdi_reset_draw_styles();
    }
    // The layout outlasts shutdown, so the default goes back for tests that follow in this
    // process.
    gvm_gdi_set_surface_layout("2110");
}

}  // namespace
