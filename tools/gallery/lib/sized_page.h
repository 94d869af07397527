#pragma once
// What the pages that step a fixture screen through a script at several
// display sizes (`list`, `text-input`) take and give, and their loop over
// the sizes.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct sized_page_options {
    std::string kit;                         // the data kit folder (resource packs; fonts at its root)
    std::string out;                         // frames go to <out>/<W>x<H>/; none written when empty
    std::vector<std::pair<int, int>> sizes;  // none: the page's own
};

struct sized_page_result {
    std::vector<std::string> lines;   // one per step and size, as printed
    std::vector<std::string> frames;  // PNG files written
};

using size_run_fn = bool (*)(const sized_page_options& o, int width, int height, sized_page_result* result,
                             std::string* error);

// Checks the kit, makes the output folder and runs each size (the
// page's `fallback` sizes when none is asked for); false at the first
// size that fails.
bool run_sized_page(const sized_page_options& o, const std::vector<std::pair<int, int>>& fallback, size_run_fn run,
                    sized_page_result* result, std::string* error);

// <out>/<W>x<H>, made; empty when no frames are written.
std::string size_folder(const sized_page_options& o, int width, int height);

}  // namespace gallery
