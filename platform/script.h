#pragma once
// Script of timed input for headless runs.  One command per line:
//
//   <time> <command> [arguments]        # comment
//
// time: milliseconds since start, or +N for N after the previous line.
// commands: down X Y | move X Y | up X Y | tap X Y (down and up) |
//           keydown K | keyup K | key K (down and up) |
//           frame NAME (writes NAME.png into the frame folder) |
//           card out | card in (the storage card taken out, put back) | quit
// K is a virtual-key number or a name: RETURN ESCAPE BACK SPACE UP DOWN LEFT
// RIGHT F1..F24, a digit or a letter.
#include <cstdint>
#include <string>
#include <vector>

namespace gvm_plat {

enum class script_op { down, move, up, keydown, keyup, frame, card_out, card_in, quit };

struct script_event {
    uint64_t time;
    script_op op;
    int x = 0, y = 0;
    uint32_t key = 0;
    std::string name;
};

// Parses script text.  On a bad line returns false with the line number and
// reason in *error.  Events come out in time order (same time: file order).
bool parse_script(const std::string& text, std::vector<script_event>* out, std::string* error);
bool parse_key_name(const std::string& word, uint32_t* vk);

}  // namespace gvm_plat
