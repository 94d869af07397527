#pragma once
// The gallery's `skins` page: the kit's style packs and skin descriptions,
// the start-up and disclaimer pictures of both orientations for skins 1 and
// 2, icon sheets per style (with cameras, markers and plates) at 800x480
// and 320x240, and a colour sheet per skin.
#include <string>
#include <utility>
#include <vector>

namespace gallery {

struct skins_page_options {
    std::string kit;  // the data kit folder
    std::string out;  // folder of the frames; none written when empty
    // Also run the program on a copy of the kit (a whole data kit, with the
    // stand-in libraries beside this program): frames of skins 1 and 2 and
    // of a rotation to 480x800 and back, under <out>/program/.
    bool program = true;
    // The display sizes of the program's runs (none: 800x480), and the
    // configuration fields set for them ("FIELD=VALUE", the field's number),
    // after the page's own.
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> settings;
};

struct skins_page_result {
    std::vector<std::string> lines;   // the style packs and skin descriptions, as printed
    std::vector<std::string> frames;  // PNG files written
};

// The steps the program's runs follow, the settings' fields included.
std::string skins_program_steps(const skins_page_options& o);

bool run_skins_page(const skins_page_options& o, skins_page_result* result, std::string* error);

}  // namespace gallery
