#pragma once
// Script of timed input for headless runs.  One command per line:
//
//   <time> <command> [arguments]        # comment
//
// time: milliseconds since start, or +N for N after the previous line.
// commands: down X Y | move X Y | up X Y | tap X Y (down and up) |
//           keydown K | keyup K | key K (down and up) |
//           frame NAME (writes NAME.png into the frame folder) |
//           card out | card in (the storage card taken out, put back) |
//           rotate 0|90|180|270 (the display turned to that angle) |
//           type TEXT (each UTF-16 unit of the UTF-8 TEXT as a WM_CHAR to the
//           focused window; TEXT runs to the end of the line or a '#', its
//           trailing blanks dropped) | quit
// K is a virtual-key number or a name: RETURN ESCAPE BACK SPACE UP DOWN LEFT
// RIGHT F1..F24, a digit or a letter.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gvm_plat {

// mark: no input, only a moment the clock runs to (never read from a file).
// rotate: the display turned to the angle in `x` (0, 90, 180 or 270 degrees).
// type: the characters of `text` typed.
enum class script_op { down, move, up, keydown, keyup, frame, card_out, card_in, quit, mark, rotate, type };

struct script_event {
    uint64_t time;
    script_op op;
    int x = 0, y = 0;
    uint32_t key = 0;
    std::string name;
    std::string text;  // type: UTF-8, not empty
};

// Parses script text.  On a bad line returns false with the line number and
// reason in *error.  Events come out in time order (same time: file order).
bool parse_script(const std::string& text, std::vector<script_event>* out, std::string* error);
bool parse_key_name(const std::string& word, uint32_t* vk);
// UTF-8 to UTF-16 (characters past U+FFFF as surrogate pairs).  False for
// bytes that are not UTF-8 (overlong forms, surrogates, past U+10FFFF).
bool utf8_to_utf16(const std::string& utf8, std::u16string* out);

// A headless run driven step by step (the screen test runner) instead of, or
// after, a script file.  `feed` runs on the UI thread while the program waits
// in its main loop and every event so far has been applied; `idle` tells
// that nothing is queued for the program either.  It may call into the
// program and appends the next events (times not before `now`).
// `message_box` hears every message box the program shows.  Set before
// plat_init; an empty driver ends it.
struct script_driver {
    std::function<void(uint64_t now, bool idle, std::vector<script_event>* more)> feed;
    std::function<void(const char* caption, const char* text)> message_box;
};
void set_script_driver(script_driver driver);

}  // namespace gvm_plat
