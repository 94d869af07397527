// The handwritten test ink (see test_ink.h).
#include "tools/inkdata/lib/test_ink.h"

#include <algorithm>
#include <cmath>

namespace {

using stroke = std::vector<test_ink_point>;

// Each entry holds the character, its accepted look-alike or 0, and its strokes as x, y points
// with y growing downwards. In 十 the first stroke runs from left to right and the second from top
// to bottom. Each stroke needs at least one point, since test_ink_pen_paths starts from its first.
const std::vector<test_ink_character> k_table = {
    {u'一', 0, {{{15, 100}, {185, 96}}}},
    {u'二', 0, {{{50, 62}, {150, 60}}, {{20, 150}, {180, 146}}}},
    {u'三', 0, {{{45, 35}, {155, 33}}, {{60, 100}, {140, 98}}, {{20, 168}, {180, 164}}}},
    {u'十', 0, {{{20, 95}, {180, 92}}, {{100, 15}, {100, 190}}}},
    {u'人', 0, {{{100, 15}, {80, 90}, {20, 185}}, {{85, 120}, {185, 185}}}},
    {u'大',
     0,
     {{{25, 70}, {175, 70}}, {{100, 15}, {100, 70}, {80, 140}, {20, 185}}, {{100, 70}, {130, 140}, {182, 185}}}},
    {u'中',
     0,
     {{{40, 55}, {40, 135}}, {{40, 55}, {160, 55}, {160, 135}}, {{42, 135}, {158, 135}}, {{100, 10}, {100, 192}}}},
    {u'王', 0, {{{40, 30}, {160, 28}}, {{50, 100}, {150, 98}}, {{100, 30}, {100, 170}}, {{20, 172}, {180, 168}}}},
    {u'日',
     0,
     {{{55, 15}, {55, 185}}, {{55, 15}, {145, 15}, {145, 185}}, {{57, 100}, {143, 100}}, {{57, 183}, {143, 183}}}},
    {u'北',
     0,
     {{{72, 20}, {72, 180}},
      {{25, 85}, {70, 85}},
      {{20, 160}, {72, 132}},
      {{125, 18}, {125, 170}, {180, 172}, {182, 145}},
      {{172, 50}, {125, 80}}}},
    {u'京',
     0,
     {{{100, 8}, {108, 28}},
      {{25, 42}, {175, 40}},
      {{55, 62}, {55, 118}},
      {{55, 62}, {145, 62}, {145, 118}},
      {{57, 116}, {143, 116}},
      {{100, 118}, {100, 190}, {86, 180}},
      {{66, 142}, {40, 176}},
      {{134, 142}, {164, 176}}}},
    {u'口', u'囗', {{{45, 45}, {45, 160}}, {{45, 45}, {155, 45}, {155, 160}}, {{47, 158}, {153, 158}}}},
};

}  // namespace

const std::vector<test_ink_character>& test_ink_table() { return k_table; }

// The pointer leads into the constant table, so the caller does not free it. A character outside
// the table gives null.
const test_ink_character* test_ink_find(char16_t character) {
    for (const test_ink_character& c : k_table)
        if (c.character == character) return &c;
    return nullptr;
}

// Multiplies before dividing, as the integer division would otherwise turn every coordinate below
// 200 into 0. Fractions are cut off: x = 15 at left 10 and size 100 becomes 10 + 7 = 17.
std::vector<std::vector<test_ink_point>> test_ink_scaled(const test_ink_character& c, int left, int top, int size) {
    std::vector<stroke> out;
    for (const stroke& s : c.strokes) {
        stroke scaled;
        for (test_ink_point p : s)
            scaled.push_back({static_cast<int16_t>(left + p.x * size / TEST_INK_BOX),
                              static_cast<int16_t>(top + p.y * size / TEST_INK_BOX)});
        out.push_back(scaled);
    }
    return out;
}

// The end marks travel in the same list as the points, so the square should lie where no scaled
// point can equal a mark. 一 at (0, 0) with size 200 becomes its two points, then the stroke mark,
// then the ink mark.
std::vector<gvm_hwr_point> test_ink_raw(const test_ink_character& c, int left, int top, int size) {
    std::vector<gvm_hwr_point> ink;
    for (const stroke& s : test_ink_scaled(c, left, top, size)) {
        for (test_ink_point p : s) ink.push_back({p.x, p.y});
        ink.push_back({GVM_HWR_STROKE_END, GVM_HWR_STROKE_END});
    }
    ink.push_back({GVM_HWR_INK_END, GVM_HWR_INK_END});
    return ink;
}

std::vector<std::vector<test_ink_point>> test_ink_pen_paths(const test_ink_character& c, int left, int top, int size,
                                                            int step) {
    std::vector<stroke> out;
    // Keeps a zero or negative step from reaching the division below.
    step = std::max(step, 1);
    for (const stroke& s : test_ink_scaled(c, left, top, size)) {
        stroke path{s.front()};
        for (size_t i = 1; i < s.size(); ++i) {
            const int dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
            // Rounds up so that the pieces are not longer than step. From (15, 100) to (185, 96)
            // with step 50 the length is about 170, giving 4 pieces and the points (57, 99), (100,
            // 98), (142, 97) and (185, 96). Two equal points still make one piece, which avoids
            // dividing by zero.
            const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / step)));
            for (int k = 1; k <= pieces; ++k)
                path.push_back({static_cast<int16_t>(s[i - 1].x + dx * k / pieces),
                                static_cast<int16_t>(s[i - 1].y + dy * k / pieces)});
        }
        out.push_back(path);
    }
    return out;
}
