#pragma once
// Handwritten test ink: strokes of a few characters written by hand, two to
// four points a stroke in a 200-unit box, in writing order.  Scaled into a
// writing panel they become the recogniser's ink or the pen paths of a
// script (tests, the gallery, the benchmark).
#include <cstdint>
#include <vector>

#include "device/customer/input_libraries_abi.h"

constexpr int TEST_INK_BOX = 200;

struct test_ink_point {
    int16_t x, y;
};
struct test_ink_character {
    char16_t character;
    // Also accepted as the first candidate: the same shape (口 and 囗), or 0.
    char16_t alike;
    std::vector<std::vector<test_ink_point>> strokes;
};

// 一 二 三 十 人 大 中 王 日 北 京 口.
const std::vector<test_ink_character>& test_ink_table();
const test_ink_character* test_ink_find(char16_t character);

// The character scaled into a square of `size` pixels at (left, top).
std::vector<std::vector<test_ink_point>> test_ink_scaled(const test_ink_character& c, int left, int top, int size);
// As the recogniser reads it: strokes ended by (-1, -1), the ink by (-2, -2).
std::vector<gvm_hwr_point> test_ink_raw(const test_ink_character& c, int left, int top, int size);
// Each stroke as the pen passes along it: a point every `step` pixels or
// less along each segment, first and last points included.
std::vector<std::vector<test_ink_point>> test_ink_pen_paths(const test_ink_character& c, int left, int top, int size,
                                                            int step);
