#pragma once
// A small RGB565 frame with its canvas for the rasteriser tests; a test
// that fails leaves its frame as a PNG in $GVM_TEST_OUT.
#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/line_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

bool write_rgb565_png(const std::string& path, const uint16_t* pixels, int width, int height);

struct Frame {
    int w, h;
    std::unique_ptr<gvm_canvas> canvas;
    std::vector<uint16_t> px;

    Frame(int width, int height, uint16_t background = 0xFFFF);
    uint16_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    int count(uint16_t colour) const;
    void save(const std::string& name) const;
};

// Saves the frame when the running test has failed.
class FrameTest : public ::testing::Test {
  protected:
    Frame f{64, 64};
    void TearDown() override;
};
