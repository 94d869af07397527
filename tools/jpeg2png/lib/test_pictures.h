#pragma once
// Synthetic pictures for the JPEG fixtures: smooth gradients, hard edges,
// noise and fine strokes, each made from a seed so a fixture is the same on
// every run.
#include <cstdint>
#include <vector>

struct gvm_rgb_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows of width x 3 bytes
};

enum class gvm_picture_kind { gradient, edges, noise, strokes, mixed, scene };

// `mixed` puts the four kinds in the four quarters; `scene` is closer to a
// photograph: a gradient with mild noise, crossed by edges and strokes.
gvm_rgb_picture gvm_make_test_picture(gvm_picture_kind kind, int width, int height, uint32_t seed = 1);
