#pragma once
// The gallery's `text-input` page: a fixture text screen with text input's
// two field kinds (the edit window and the self-drawn field) and buttons of
// its own that insert, delete and clear, driven by a headless script of
// typed text, taps, keys and a rotation at each display size.
#include <string>

#include "tools/gallery/lib/sized_page.h"

namespace gallery {

// Sizes: none asked for, 800x480, 480x272 and 640x480.  Lines: per step
// "<W>x<H> <nn>_<step>: field "<text>" screen "<text>"" (the field's text
// and the last text handed to the screen, UTF-8).
using text_input_page_options = sized_page_options;
using text_input_page_result = sized_page_result;

bool run_text_input_page(const text_input_page_options& o, text_input_page_result* result, std::string* error);

}  // namespace gallery
