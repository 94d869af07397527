#pragma once
// Frames of a kit whose skin is the fixture skin (`navi-packbuild --fixture`:
// every skin image one opaque colour naming its record offset): which image
// stands at each button's rectangle.  A button's states are images of their
// own, so the offset also names the state drawn.
#include <cstdint>
#include <string>
#include <vector>

namespace screens {

struct button_image {
    int button = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // bounds included
    int offset = -1;                               // the skin record offset shown there, -1 none
};

// The record offset a frame pixel names, -1 when no image of the current
// skin has that fixture colour.
int fixture_image_offset(uint16_t pixel);

// For every present button (the toolkit's button array) of the frame
// (width x height RGB565 pixels): the offset named by the most frequent
// fixture colour inside its rectangle, so that a label or icon drawn over
// the image does not hide it.
std::vector<button_image> fixture_button_images(const std::vector<uint16_t>& frame, int width, int height);

std::string format_button_image(const button_image& b);

}  // namespace screens
