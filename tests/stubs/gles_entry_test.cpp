// The OpenGL ES entry library on Mesa's headless EGL: the header it fills
// for each API, which slots each API gets, a clear colour read back exactly
// from both frame formats, the 5/6/5 read on an RGBA frame refused, and the
// frames that present hands to the program's window record.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/base/records/gl_device.h"
#include "tests/engine/render/3d/gl_context.h"

namespace {

// The tests call OpenGL ES through the function slots in a device's header, mostly once for each
// pairing of API and frame depth. Before drawing, init must return 0, and release ends the use of
// the context. Colours are checked by two routes: pixels read back with gl_read_pixels, and rows
// that present passes to a callback in the window record. The last test instead looks up plain
// exported functions and checks what they recorded.
constexpr uint32_t k_color_buffer_bit = 0x4000;
constexpr uint32_t k_rgba = 0x1908;
constexpr uint32_t k_rgb = 0x1907;
constexpr uint32_t k_unsigned_byte = 0x1401;
constexpr uint32_t k_unsigned_short_565 = 0x8363;
constexpr uint32_t k_invalid_operation = 0x0502;

// Bit masks that match the API numbers: 1 for ES 1, 2 for ES 2, and 3 has both bits, so an entry
// can be tested directly against api_case::es.
constexpr int k_es1 = 1, k_es2 = 2, k_both = 3;
// The slots the library fills, by the handheld's byte position, and the
// APIs that have them; every other slot stays empty.
const std::map<int, int> k_filled = {
    {320, k_es1},  {324, k_es1},  {348, k_es1},  {352, k_es1},  {360, k_es1},  {364, k_es1},  {368, k_both},
    {372, k_both}, {376, k_both}, {380, k_es2},  {384, k_both}, {388, k_both}, {392, k_both}, {396, k_both},
    {400, k_both}, {404, k_both}, {408, k_both}, {412, k_both}, {416, k_both}, {428, k_both}, {432, k_both},
    {436, k_both}, {444, k_both}, {452, k_es1},  {456, k_es1},  {480, k_es1},  {484, k_es1},  {492, k_es1},
    {496, k_es1},  {504, k_es1},  {508, k_es1},  {512, k_es1},  {516, k_es1},  {520, k_es2},  {524, k_both},
    {528, k_both}, {532, k_both}, {536, k_both}, {540, k_both}, {552, k_es2},  {556, k_es2},  {560, k_es2},
    {564, k_es2},  {568, k_es2},  {572, k_es2},  {576, k_es2},  {580, k_es2},  {584, k_es2},  {588, k_es2},
    {592, k_es2},  {596, k_es2},  {600, k_es2},  {604, k_es2},  {608, k_es2},  {612, k_es2},  {616, k_es2},
    {620, k_es2},  {624, k_es2},  {628, k_es2},  {632, k_es2},  {636, k_es2}};

// es is 1 or 2 and doubles as a mask into k_filled; bits is the colour depth of the frame, 16 or
// 32.
struct api_case {
    int es;
    int bits;
};
const api_case k_apis[] = {{1, 16}, {1, 32}, {2, 16}, {2, 32}};

// ES 2 takes floats, while the ES 1 path takes 16.16 fixed point, where 65536 is 1.0. A channel of
// 1 is therefore passed as 1.0f or as 65536.
void clear_to(gvm_gl_device* d, int r, int g, int b) {  // 0 or 1 each
    gvm_gl_device_header& h = d->header;
    if (h.gl_level >= GVM_GL_LEVEL_ES2) {
        h.gl_clear_color(d, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
    } else {
        h.gl_clear_colorx(d, r * 65536, g * 65536, b * 65536, 65536);
    }
    h.gl_clear(d, k_color_buffer_bit);
}

TEST(GlesEntry, HeaderAndSlotsPerApi) {
    for (const api_case& c : k_apis) {
        gvm_gl_device* d = gl_test::device(c.es, c.bits);
        GVM_NEED_GL(d);
        const gvm_gl_device_header& h = d->header;
        EXPECT_EQ(h.kind, GVM_GL_KIND_FINISH_PRESENT);
        EXPECT_EQ(h.gl_level, c.es == 1 ? 5 : 6);
        EXPECT_EQ(h.precompiled, 0);
        EXPECT_EQ(h.translate_enum, nullptr);
        EXPECT_NE(h.finish, nullptr);
        EXPECT_NE(h.present, nullptr);
        EXPECT_NE(h.release, nullptr);
        EXPECT_NE(h.library_state, nullptr);
        // Walks every slot rather than just the listed ones, so a slot filled by mistake fails as
        // well as one left empty.
        for (size_t i = 0; i < GVM_GL_SLOT_COUNT; ++i) {
            const int at = gvm_gl_slot_position(i);
            const auto it = k_filled.find(at);
            // Slot 380 is marked k_es2: for ES 1, 2 & 1 is 0 and it must be null; for ES 2, 2 & 2
            // is nonzero and it must be set. A position absent from the map must be null for both.
            const bool want = it != k_filled.end() && (it->second & c.es) != 0;
            EXPECT_EQ(*gvm_gl_slot_at(h, at) != nullptr, want) << "ES " << c.es << " slot " << at;
        }
    }
}

TEST(GlesEntry, AClearColourReadsBackExactly) {
    for (const api_case& c : k_apis) {
        gvm_gl_device* d = gl_test::device(c.es, c.bits);
        GVM_NEED_GL(d);
        ASSERT_EQ(d->header.init(d), 0);
        gvm_gl_device_header& h = d->header;
        // Channels fully on or off survive 5/6/5 storage without rounding, so one expectation
        // serves both depths.
        clear_to(d, 1, 0, 1);
        h.finish(d);
        std::vector<uint8_t> rgba(160 * 96 * 4);
        h.gl_read_pixels(d, 0, 0, 160, 96, k_rgba, k_unsigned_byte, rgba.data());
        ASSERT_EQ(h.gl_get_error(d), 0u) << c.es << "/" << c.bits;
        // Samples the first, middle and last pixels. The buffer is 61,440 bytes, so the offsets
        // are 0, 30,720 and 61,436, each a multiple of four and so on a red byte.
        for (size_t i : {size_t{0}, rgba.size() / 2, rgba.size() - 4}) {
            EXPECT_EQ(rgba[i], 255) << c.es << "/" << c.bits;
            EXPECT_EQ(rgba[i + 1], 0);
            EXPECT_EQ(rgba[i + 2], 255);
        }
        // In-between values such as 64 and 128 need eight bits per channel to come back exactly,
        // so the 16-bit frames are left out. The float clear call belongs to the ES 2 path.
        if (c.es == 2 && c.bits == 32) {
            h.gl_clear_color(d, 64 / 255.0f, 128 / 255.0f, 32 / 255.0f, 1.0f);
            h.gl_clear(d, k_color_buffer_bit);
            h.gl_read_pixels(d, 0, 0, 160, 96, k_rgba, k_unsigned_byte, rgba.data());
            // Byte 400 is the red of pixel 100 in the first row returned, with green and blue next
            // to it.
            EXPECT_EQ(rgba[400], 64);
            EXPECT_EQ(rgba[401], 128);
            EXPECT_EQ(rgba[402], 32);
        }
        h.release(d);
    }
}

TEST(GlesEntry, Es2ReadsRgb565OnlyFromAnExact565Frame) {
    for (int bits : {16, 32}) {
        gvm_gl_device* d = gl_test::device(2, bits);
        GVM_NEED_GL(d);
        ASSERT_EQ(d->header.init(d), 0);
        gvm_gl_device_header& h = d->header;
        clear_to(d, 1, 0, 1);
        // The filler differs from the expected colour, so a read that writes nothing can't pass.
        std::vector<uint16_t> px(160 * 96, 0x1234);
        // Drains errors left from earlier calls, so the next one reported belongs to the read
        // below.
        while (h.gl_get_error(d) != 0) {}
        h.gl_read_pixels(d, 0, 0, 160, 96, k_rgb, k_unsigned_short_565, px.data());
        if (bits == 16) {
            EXPECT_EQ(h.gl_get_error(d), 0u);
            // Red 31 shifted left by 11 is 0xF800, and blue 31 is 0x001F; together they make
            // 0xF81F.
            EXPECT_EQ(px[0], 0xF81F);
            EXPECT_EQ(px.back(), 0xF81F);
        } else {
            EXPECT_EQ(h.gl_get_error(d), k_invalid_operation);
        }
        h.release(d);
    }
}

// Holds what the last present delivered, plus a count that shows whether the callback ran at all.
struct window_capture {
    int calls = 0;
    int width = 0;
    int height = 0;
    size_t stride = 0;
    std::vector<uint16_t> pixels;
};

// Copies the pixels, so the checks don't depend on the caller's buffer after the call returns. The
// copy takes width * height values in one run, which fits rows without padding; the test confirms
// that through the stride.
void capture(void* window, int x, int y, int width, int height, const uint16_t* pixels, size_t stride) {
    auto* w = static_cast<window_capture*>(window);
    ++w->calls;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    w->width = width;
    w->height = height;
    w->stride = stride;
    w->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

TEST(GlesEntry, PresentHandsRgb565RowsToTheWindowRecord) {
    for (const api_case& c : k_apis) {
        gvm_gl_device* d = gl_test::device(c.es, c.bits);
        GVM_NEED_GL(d);
        window_capture seen;
        // The first field comes back as the callback's window argument, which is how capture finds
        // this record.
        gvm_gl_window window{&seen, capture};
        d->header.window = &window;
        ASSERT_EQ(d->header.init(d), 0);
        clear_to(d, 0, 1, 0);
        d->header.present(d, 0, 0);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.width, 160);
        EXPECT_EQ(seen.height, 96);
        // The stride is in bytes: 160 pixels of two bytes each.
        EXPECT_EQ(seen.stride, 320u);
        ASSERT_EQ(seen.pixels.size(), 160u * 96);
        // Full green in 5/6/5 is 63 shifted left by 5, or 0x07E0, whatever the frame's own depth.
        EXPECT_EQ(seen.pixels.front(), 0x07E0) << c.es << "/" << c.bits;
        EXPECT_EQ(seen.pixels.back(), 0x07E0);
        d->header.release(d);
        d->header.present(d, 0, 0);  // not current: nothing shown
        EXPECT_EQ(seen.calls, 1);
        // The window record is local to this pass, so the device must not keep its address.
        d->header.window = nullptr;
    }
}

TEST(GlesEntry, OffSurfaceEntriesAreRecorded) {
    const auto off = gl_test::entry<gvm_pxl_enable_off_surface_fn>("pxl_EnableOffSurface");
    const auto set = gl_test::entry<gvm_pxl_set_surface_fn>("pxl_SetSurface");
    const auto recorded = gl_test::entry<void (*)(int32_t*, int32_t*, int32_t*)>("gvmgles_recorded");
    ASSERT_NE(off, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(recorded, nullptr);
    int32_t flag = 0, surface = 0, calls = 0;
    recorded(&flag, &surface, &calls);
    // Other calls in the same process may already have been counted, so only the growth from here
    // is checked.
    const int32_t before = calls;
    off(1);
    set(nullptr, 0);
    set(nullptr, 1);
    recorded(&flag, &surface, &calls);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(surface, 1);
    // Three calls were made but the count rises by two: the two pxl_SetSurface calls add to it and
    // pxl_EnableOffSurface doesn't.
    EXPECT_EQ(calls, before + 2);
}

}  // namespace
