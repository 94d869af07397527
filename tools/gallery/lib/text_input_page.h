#pragma once
// The gallery's `text-input` page: a fixture text screen with text input's
// two field kinds (the edit window and the self-drawn field) and buttons of
// its own that insert, delete and clear, driven by a headless script of
// typed text, taps, keys and a rotation at each display size.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct text_input_page_options {
    std::string kit;                         // the data kit folder (resource packs; fonts at its root)
    std::string out;                         // frames go to <out>/<W>x<H>/; none written when empty
    std::vector<std::pair<int, int>> sizes;  // none: 800x480 and 480x272
};

struct text_input_page_result {
    // Per step: "<W>x<H> <nn>_<step>: field "<text>" screen "<text>"" (the
    // field's text and the last text handed to the screen, UTF-8).
    std::vector<std::string> lines;
    std::vector<std::string> frames;  // PNG files written
};

bool run_text_input_page(const text_input_page_options& o, text_input_page_result* result, std::string* error);

}  // namespace gallery
