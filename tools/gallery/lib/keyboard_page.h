#pragma once
// The gallery's `keyboard` and `name-input` pages, at each size asked for
// (800x480 and 480x272 unless given).  `keyboard`: a fixture text screen
// with the on-screen keyboard for input variants 0, 1, 5 and 8, a frame of
// every method the method key reaches, then the keyboard hidden and shown
// again.  `name-input`: the name input 800008 opened by fixture openers:
// as the saved trips 770401 over two trips the page seeds, "ROUTE" typed
// on the letter keys and "12" on the digit keys, the methods cycled, the
// keyboard hidden and shown, another trip's name refused with the message
// and a new name accepted; then as the address groups 680500 adding a new
// group.  The stored name and the next screen are printed after each OK.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct keyboard_page_options {
    std::string kit;
    std::string out;  // frames go to <out>/<page>/<WxH>/; none when empty
    std::vector<std::pair<int, int>> sizes;
};

struct keyboard_page_result {
    std::vector<std::string> lines;
    std::vector<std::string> frames;
};

bool run_keyboard_page(const keyboard_page_options& o, keyboard_page_result* result, std::string* error);
bool run_name_input_page(const keyboard_page_options& o, keyboard_page_result* result, std::string* error);

}  // namespace gallery
