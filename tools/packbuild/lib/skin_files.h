#pragma once
// The colour scheme file "NaviColoh.dll" and the start-up picture file
// "StartUpRes.dll" (layouts: hmi/toolkit/skins/skin_files_format.h): their
// contents, the demo kit's versions, the bytes, and damaged variants.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace packbuild {

struct colour_file {
    struct skin_name {
        int16_t id;
        std::u16string name;  // at most 32 units are stored
    };
    struct style_name {
        std::vector<int16_t> skin_ids;  // at most 20
        std::u16string key;             // at most 64 units
        std::u16string display;         // at most 32 units
    };
    struct scheme {
        int16_t id;
        std::array<uint32_t, 76> colours{};
    };
    std::vector<skin_name> skin_names;
    std::vector<style_name> style_names;
    std::vector<scheme> schemes;
};

// Skin names "皮肤1".."皮肤10", style names of the three demo style keys
// (cambridgeblue: skins 1 and 5, babyblue: 2, peagreen: 3) and ten colour
// blocks, one per skin id 1..10, each word in the colour its role wants
// (texts dark on the skin's light boxes, outlines and scroll parts between).
colour_file demo_colour_file();
// The colour block of a demo skin id (1..10).
std::array<uint32_t, 76> demo_colour_block(int skin_id);

enum class colour_damage {
    none,
    huge_counts,      // every count 0x7FFFFFFF
    negative_counts,  // every count -1
    offsets_outside,  // every table offset past the end
    cut_last_record,  // the file ends inside its last colour scheme entry
    short_header,     // 40 bytes only
};
std::vector<uint8_t> colour_file_bytes(const colour_file& c, colour_damage d = colour_damage::none);

struct splash_entry {
    uint32_t width = 0, height = 0;
    uint32_t kind = 1;             // 1 a picture
    std::vector<uint16_t> pixels;  // RGB565, rows top-down
    int64_t data_size = -1;        // stored size; -1: the pixels' bytes
};
// The eight pictures of a resolution folder whose display is width x height
// (either order): entries 0-3 portrait, 4-7 landscape; start-up and
// disclaimer; skin 1 and other skins.  Our own art; the first two pixels
// hold 0x5354 and the entry number.
std::vector<splash_entry> demo_splash(int width, int height);
// The stamp of a drawn picture: its entry number, -1 without the mark.
int splash_stamp(const uint16_t* first_two_pixels);
std::vector<uint8_t> splash_file_bytes(const std::vector<splash_entry>& entries, int64_t stored_count = -1);

// Writes NaviColoh.dll into `out` and StartUpRes.dll into every resolution
// folder of the kit (or those `only` names); one line per file in `written`.
bool write_demo_skin_files(const std::string& out, std::vector<std::string>* written, std::string* error,
                           const std::vector<std::string>& only = {});

}  // namespace packbuild
