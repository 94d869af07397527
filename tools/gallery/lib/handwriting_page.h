#pragma once
// The gallery's `handwriting` page: a fixture text screen at 800x480 over
// the kit, with the handwriting area of the layout split into two writing
// panels and the layout's candidate keys.  北 is written into the first
// panel and 京 into the second from the handwritten test ink (the pen
// passing every 5 pixels, on the headless clock), the field then shows
// "北京"; 北 written again and picked shows its associations; then in
// five-stroke input "hh" is typed and its stroke candidates paged through.
// The recogniser and the association library are the stand-ins of the
// program folder; the five-stroke table is the kit's keypad dictionary.
#include <string>
#include <vector>

namespace gallery {

struct handwriting_page_options {
    std::string kit;  // the data kit folder (fonts, packs, "tatotblx.pak", "Phrase2.dat")
    std::string out;  // frames go to <out>/; none written when empty
};

struct handwriting_page_result {
    // Per step: "<nn> <step>: field <text> candidates <list>".
    std::vector<std::string> lines;
    std::vector<std::string> frames;  // PNG files written
};

bool run_handwriting_page(const handwriting_page_options& o, handwriting_page_result* result, std::string* error);

}  // namespace gallery
