#pragma once
// The gallery's `list` page: the list control on a fixture screen of 40
// names (every third one marked) paged by its arrows, held on its track,
// dragged by its thumb and scrolled by keys, and a fixture track list with
// its focused row, at each display size, over the kit's pack.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct list_page_options {
    std::string kit;                         // the data kit folder (resource packs; fonts at its root)
    std::string out;                         // frames go to <out>/<W>x<H>/; none written when empty
    std::vector<std::pair<int, int>> sizes;  // none: 800x480 and 480x272
};

struct list_page_result {
    // Per step: "<W>x<H> <nn> <step>: first <item> focus <button>".
    std::vector<std::string> lines;
    std::vector<std::string> frames;  // PNG files written
};

bool run_list_page(const list_page_options& o, list_page_result* result, std::string* error);

}  // namespace gallery
