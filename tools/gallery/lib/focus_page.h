#pragma once
// The gallery's `focus` and `dialogs` pages.  `focus`: a fixture screen of
// a 3 x 4 grid (one button disabled, one without area) beside a group of 5
// rows over 9 items, the keys moving the focus through the grid with its
// wrap-around and scrolling the group.  `dialogs`: the five dialogs opened
// from a fixture screen, focused by the keys and closed.  At each display
// size over the kit's pack; after each step a line with the focus index
// and the current screen id, and a frame.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct focus_page_options {
    std::string kit;                         // the data kit folder (resource packs; fonts at its root)
    std::string out;                         // frames go to <out>/<page>/<W>x<H>/; none written when empty
    std::vector<std::pair<int, int>> sizes;  // none: 800x480 and 480x272
};

struct focus_page_result {
    // Per step: "<W>x<H> <nn>_<step>: focus <index> screen <id>".
    std::vector<std::string> lines;
    std::vector<std::string> frames;  // PNG files written
};

bool run_focus_page(const focus_page_options& o, focus_page_result* result, std::string* error);
bool run_dialogs_page(const focus_page_options& o, focus_page_result* result, std::string* error);

}  // namespace gallery
