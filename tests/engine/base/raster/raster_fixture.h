#pragma once
// Shared set-up of the raster tests: a small display with the default
// surface layout, pixel readers, an ASCII view of a region for pixel-exact
// comparisons, and PNG output of the drawing when a test fails.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "platform/platform.h"

namespace raster_test {

inline bool write_png(const std::string& path, const uint16_t* pixels, int width, int height) {
    return plat_write_png_rgb565(path.c_str(), pixels, width, height, size_t(width) * sizeof(uint16_t));
}

// The folder for test output, created on first use; empty when unset.
inline std::string out_dir() {
    const char* d = std::getenv("GVM_TEST_OUT");
    if (!d || !*d) return {};
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return ec ? std::string() : std::string(d);
}

// A headless platform with a main window of the given size, so presented
// frames can be read back; folders of its own below the system's temporary
// folder, one per test.
class HeadlessDisplay {
  public:
    HeadlessDisplay(int width, int height) {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() / ("gvm-raster-test-" + std::to_string(::getpid())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.width = width;
        c.height = height;
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        c.frame_dir = root_.string();
        if (plat_init(&c) != 0) return;
        window_ = plat_create_window("RASTER_TEST", "Raster test", &plat_def_window_proc);
    }
    ~HeadlessDisplay() {
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    plat_window* window() const { return window_; }

  private:
    std::filesystem::path root_;
    plat_window* window_ = nullptr;
};

inline bool write_slot_png(const std::string& name, int slot) {
    std::string dir = out_dir();
    const uint16_t* p = gvm_gdi_get_surface_pixels(slot);
    gvm_rect16 r{};
    gvm_gdi_get_surface_rect(&r, slot);
    if (dir.empty() || !p) return false;
    return write_png(dir + "/" + name + ".png", p, r.right + 1, r.bottom + 1);
}

constexpr int k_slot = 2;
constexpr uint16_t k_white = 0xFFFF;

class RasterTest : public testing::Test {
  protected:
    int W = 64, H = 64;

    void SetUp() override {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(uint16_t(W), uint16_t(H), nullptr);
        gvm_gdi_startup();
        gvm_gdi_reset_draw_styles();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
    }

    void TearDown() override {
        if (HasFailure()) {
            const auto* info = testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "_" + info->name();
            for (char& c : name)
                if (c == '/') c = '_';
            write_slot_png(name, k_slot);
        }
        gvm_gdi_shutdown();
        gvm_gdi_reset_draw_styles();
    }

    uint16_t px(int x, int y, int slot = k_slot) const {
        return gvm_gdi_get_surface_pixels(slot)[size_t(y) * slot_width(slot) + x];
    }

    void set_px(int x, int y, uint16_t v, int slot = k_slot) {
        gvm_gdi_get_surface_pixels(slot)[size_t(y) * slot_width(slot) + x] = v;
    }

    static int slot_width(int slot) { return gvm_gdi_surface_table_get()->slots[slot].width; }

    // The region [x0, x1] x [y0, y1] as rows of '.' (pixel 0) and '#' (any
    // other value), for comparison with a drawing made by hand.
    std::string ascii(int x0, int y0, int x1, int y1, int slot = k_slot) const {
        std::string s;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) s += px(x, y, slot) ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    // Number of visible pixels that are not 0.
    int painted(int slot = k_slot) const {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += px(x, y, slot) != 0;
        return n;
    }

    // Visible pixels equal to v, as (x, y) pairs in row order.
    std::vector<std::pair<int, int>> pixels_equal(uint16_t v, int slot = k_slot) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px(x, y, slot) == v) out.emplace_back(x, y);
        return out;
    }
};

// Joins rows of a hand drawing into the form `ascii` returns.
inline std::string picture(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}

}  // namespace raster_test
