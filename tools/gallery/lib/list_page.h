#pragma once
// The gallery's `list` page: the list control on a fixture screen of 40
// names (every third one marked) paged by its arrows, held on its track,
// dragged by its thumb and scrolled by keys, and a fixture track list with
// its focused row, at each display size, over the kit's pack.
#include <string>

#include "tools/gallery/lib/sized_page.h"

namespace gallery {

// Sizes: none asked for, 800x480 and 480x272.  Lines: per step
// "<W>x<H> <nn>_<step>: first <item> focus <button>".
using list_page_options = sized_page_options;
using list_page_result = sized_page_result;

bool run_list_page(const list_page_options& o, list_page_result* result, std::string* error);

}  // namespace gallery
