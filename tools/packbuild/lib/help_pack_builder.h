#pragma once
// The help pack "NaviHelp_<skin>.dll" (hmi/screens/help/help_pack_format.h):
// its contents, the bytes, the refused and damaged variants the tests
// need, a small text description it is built from, and the demo kit's
// packs (our own pages, texts and art).
#include <cstdint>
#include <string>
#include <vector>

namespace packbuild {

constexpr uint32_t HELP_NONE = 0xFFFFFFFF;  // no picture, no text

// A picture: width x height pixels of 3 bytes {alpha 0..31, RGB565 low
// byte first}, packed with zlib when written.
struct help_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

struct help_element {
    int16_t rect[4] = {};  // left, top, right, bottom (inclusive)
    uint8_t id = 255;
    uint8_t type = 0;  // 1 picture button, 2 text button, 3 pop-up box, other: a hot area
    uint16_t action = 0;
    uint32_t argument = 0;
    uint32_t images[4] = {HELP_NONE, HELP_NONE, HELP_NONE, HELP_NONE};
    uint8_t state = 0;    // stored: 0 normal, 1 focused, 2 disabled, 3 pressed
    uint8_t popup = 255;  // type 1
    uint32_t text = HELP_NONE;
    uint32_t colour = 0;  // 0x00BBGGRR
    uint8_t version_text = 0;
    uint8_t size = 0;  // 7 medium, 8 large, else small
    uint32_t box_image = HELP_NONE;
    uint16_t text_box[4] = {};  // type 3: left, top offsets, width, height
};

struct help_page {
    uint16_t id = 0;
    uint32_t background = HELP_NONE;
    std::vector<help_element> elements;
};

struct help_pack {
    std::vector<help_page> pages;
    std::vector<std::u16string> texts;  // at most 511 units each are stored
    std::vector<help_picture> pictures;
};

// The variants the reader's tests walk: the first seven are refused (3),
// the others open and lose only what is damaged.
enum class help_damage {
    none,
    size_off_by_one,          // file_size one more than the file
    wrong_tag,                // "NAVX"
    no_pages,                 // page count 0
    page_table_past_end,      // each table starts inside the file and runs past its end
    element_table_past_end,   //
    text_table_past_end,      //
    image_table_past_end,     //
    elements_past_table,      // the last page claims 5 elements more than the table holds
    image_past_end,           // picture 0's data runs past the end of the file
    oversized_image,          // picture 0 claims 4000 x 4000 pixels
    text_without_terminator,  // text 0 is 512 units without a terminator
};
struct help_damage_name {
    const char* name;
    help_damage damage;
    bool refused;
};
const std::vector<help_damage_name>& help_damages();

// The file; false with the reason when a picture does not pack.
bool help_pack_bytes(const help_pack& p, std::vector<uint8_t>* out, std::string* error,
                     help_damage d = help_damage::none);

// The description: one command a line, '#' comments, paths of pictures
// taken against `folder`:
//   picture NAME FILE.png
//   text NAME the text to the end of the line
//   page ID [background=NAME]
//   element KIND key=value...     (KIND picture, text, popup or area; keys
//     rect=L,T,R,B id=N action=close|map|page:N|demo:N images=N,P,F,D
//     state=normal|focused|disabled|pressed popup=N text=NAME version=1
//     colour=0xBBGGRR size=N box=NAME text-box=L,T,W,H)
// Elements belong to the page above them.
bool parse_help_description(const std::string& text, const std::string& folder, help_pack* out, std::string* error);

// The demo kit's pack for a display area of width x height and a skin: a
// contents page (0), three topic pages (1-3) with back links, pop-ups and
// a hot area, and a demonstration page (4) whose five buttons are labelled
// by `demo_labels` and carry the version line.  The pages' picture covers
// ground_width x ground_height when they are larger (the landscape screen
// when the pages keep to a square both orientations show).
help_pack demo_help_pack(int width, int height, int skin, const std::vector<std::u16string>& demo_labels,
                         int ground_width = 0, int ground_height = 0);

// Writes "NaviHelp_<skin>.dll" for skins 0 to 3 into every resolution folder
// under `out` (the folders the portrait displays share with a landscape
// one laid out in the square both orientations show); one line per file.
bool write_demo_help_packs(const std::string& out, const std::vector<std::u16string>& demo_labels,
                           std::vector<std::string>* written, std::string* error);

}  // namespace packbuild
