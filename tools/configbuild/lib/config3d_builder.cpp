/*
 * Turns a readable description of the 3D configuration into its binary file, and supplies a
 * ready-made kit configuration with edge-case variants of it. Text goes through
 * configbuild_3d_parse, which starts from the defaults and hands each line to parse_line; the
 * finished configbuild_3d goes to configbuild_3d_bytes, which lays out magic, block, value tables
 * and keyframe text, and configbuild_3d_write stores that image. The struct holds the tables but
 * not their counts: those are worked out when the bytes are made, so code that fills a
 * configbuild_3d by hand need not set them.
 */
#include "tools/configbuild/lib/config3d_builder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/base/byte_order.h"
#include "engine/render/3d/config_3d.h"

namespace {

struct byte_field {
    const char* name;
    uint8_t offset;
};

// Offsets count from the start of the block, not of the file. The table counts have no entry here,
// since configbuild_3d_bytes sets them from the tables.
constexpr byte_field k_byte_fields[] = {
    {"version", GVM_3D_CFG_VERSION},
    {"param_a", GVM_3D_CFG_PARAM_A},
    {"param_b", GVM_3D_CFG_PARAM_B},
    {"param_c", GVM_3D_CFG_PARAM_C},
    {"reset_after_cube", GVM_3D_CFG_RESET_AFTER_CUBE},
    {"readback_rgba", GVM_3D_CFG_READBACK_RGBA},
    {"frame_rate", GVM_3D_CFG_FRAME_RATE},
    {"tilt", GVM_3D_CFG_TILT},
    {"field_of_view", GVM_3D_CFG_FIELD_OF_VIEW},
    {"rotation_step", GVM_3D_CFG_ROTATION_STEP},
    {"sky_repeat", GVM_3D_CFG_SKY_REPEAT},
    {"blocked", GVM_3D_CFG_BLOCKED},
    {"nearest_filter", GVM_3D_CFG_NEAREST_FILTER},
    {"blocked2", GVM_3D_CFG_BLOCKED2},
    {"off_surface", GVM_3D_CFG_OFF_SURFACE},
};

// Decimal, or hexadecimal after 0x, and the whole word must be used up: "12a" fails because
// from_chars stops before its end. A bare "0x" is too short to lose its prefix, so it is read as
// decimal, stops at the x and fails too.
bool whole(const std::string& word, long long lo, long long hi, long long* v) {
    const char* b = word.data();
    const char* e = b + word.size();
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) b += 2, base = 16;
    const auto [p, ec] = std::from_chars(b, e, *v, base);
    return ec == std::errc() && p == e && *v >= lo && *v <= hi;
}

// from_chars takes no leading plus sign, so one is stepped over here. It does accept "inf" and
// "nan", which the finite check turns away.
bool number(const std::string& word, float* v) {
    const char* b = word.data();
    if (!word.empty() && word[0] == '+') ++b;
    const char* e = word.data() + word.size();
    const auto [p, ec] = std::from_chars(b, e, *v, std::chars_format::general);
    return ec == std::errc() && p == e && b != e && std::isfinite(*v) && std::fabs(*v) <= GVM_3D_KEYFRAME_LIMIT;
}

// Returns an empty string on success, otherwise the reason without a line number. Single values
// replace what was there, while table and keyframe lines append. A line that fails half way may
// already have added entries to *c, so the caller must drop *c then.
std::string parse_line(configbuild_3d* c, const std::string& key, const std::vector<std::string>& words) {
    for (const byte_field& f : k_byte_fields) {
        if (key != f.name) continue;
        long long v = 0;
        if (words.size() != 1 || !whole(words[0], 0, 255, &v)) return std::string(f.name) + " wants one value 0..255";
        c->block[f.offset] = static_cast<uint8_t>(v);
        return "";
    }
    // The magic stands outside the block, so it has its own member; the block size is stored in
    // the block itself.
    if (key == "block_size" || key == "magic") {
        long long v = 0;
        if (words.size() != 1 || !whole(words[0], 0, 0xFFFFFFFFll, &v)) return key + " wants one u32 value";
        if (key == "magic") {
            c->magic = static_cast<uint32_t>(v);
        } else {
            gvm_put_u32(c->block.data() + GVM_3D_CFG_SIZE, static_cast<uint32_t>(v));
        }
        return "";
    }
    if (key == "library") {
        if (words.size() != 1) return "library wants one file name";
        const std::string& n = words[0];
        // One unit stays free for the zero that ends the name.
        if (n.size() >= GVM_3D_LIBRARY_NAME_UNITS) return "library name longer than 19 characters";
        for (char ch : n) {
            // Staying within ASCII lets configbuild_3d_bytes widen each char to one 16-bit unit
            // without a conversion.
            if (static_cast<unsigned char>(ch) < 0x21 || static_cast<unsigned char>(ch) > 0x7e)
                return "library name is not plain ASCII";
        }
        c->library = n;
        return "";
    }
    std::vector<uint16_t>* table = nullptr;
    if (key == "detail") table = &c->detail;
    // "steps3" gives '3' - '1' = 2, the index of kind 3; a digit outside 1..5 falls through to the
    // unknown field error.
    if (key.size() == 6 && key.compare(0, 5, "steps") == 0 && key[5] >= '1' && key[5] <= '5')
        table = &c->steps[key[5] - '1'];
    if (table != nullptr) {
        for (const std::string& w : words) {
            long long v = 0;
            if (!whole(w, 0, 65535, &v)) return key + ": '" + w + "' is not a value 0..65535";
            table->push_back(static_cast<uint16_t>(v));
        }
        // Checked on the total, since several lines may fill one table: 200 values and then 56
        // more fail. The count is stored in one byte.
        if (table->size() > 255) return key + " has more than 255 entries";
        return "";
    }
    if (key.size() == 9 && key.compare(0, 8, "keyframe") == 0 && key[8] >= '1' && key[8] <= '4') {
        auto& set = c->keyframes[key[8] - '1'];
        if (words.size() != 6) return key + " wants six numbers: tx ty tz rx ry rz";
        std::array<float, 6> k{};
        for (size_t i = 0; i < 6; ++i) {
            if (!number(words[i], &k[i])) return key + ": '" + words[i] + "' is not a number within +-32767";
        }
        set.push_back(k);
        if (set.size() > 255) return key + " has more than 255 keyframes";
        return "";
    }
    return "unknown field '" + key + "'";
}

// to_chars writes the shortest text that reads back as the same float, whatever the locale, and
// adds no ending zero, hence the append up to r.ptr. {0, 0, -240, 45, 0, 0} becomes "0 0 -240 45 0
// 0" and a newline.
void put_keyframe(std::string* out, const std::array<float, 6>& k) {
    for (size_t i = 0; i < 6; ++i) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, k[i]);
        out->append(buf, r.ptr);
        out->push_back(i == 5 ? '\n' : ' ');
    }
}

}  // namespace

configbuild_3d configbuild_3d_defaults() {
    configbuild_3d c{};
    c.magic = GVM_3D_CONFIG_MAGIC;
    gvm_put_u32(c.block.data() + GVM_3D_CFG_SIZE, GVM_3D_CONFIG_BLOCK);
    c.block[GVM_3D_CFG_VERSION] = GVM_3D_CONFIG_VERSION;
    c.block[GVM_3D_CFG_FRAME_RATE] = 20;
    c.block[GVM_3D_CFG_TILT] = 67;
    c.block[GVM_3D_CFG_FIELD_OF_VIEW] = 35;
    c.block[GVM_3D_CFG_ROTATION_STEP] = 2;
    c.block[GVM_3D_CFG_SKY_REPEAT] = 4;
    return c;
}

bool configbuild_3d_parse(const std::string& text, configbuild_3d* out, std::string* error) {
    // Works on a local copy so that *out keeps its old contents when a line fails.
    configbuild_3d c = configbuild_3d_defaults();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words_in(line);
        std::string key;
        if (!(words_in >> key) || key[0] == '#') continue;
        std::vector<std::string> words;
        for (std::string w; words_in >> w;) {
            // Only a # at the start of a word opens a comment: "20 # slow" leaves one value, while
            // "20#" stays one word and is refused as a number.
            if (w[0] == '#') break;
            words.push_back(w);
        }
        const std::string why = parse_line(&c, key, words);
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    *out = c;
    return true;
}

std::vector<uint8_t> configbuild_3d_bytes(const configbuild_3d& c) {
    std::array<uint8_t, 104> block = c.block;
    // Must cut at the same 255 as the loops below, or a reader going by the counts would lose its
    // place in the tables.
    auto count = [](size_t n) { return static_cast<uint8_t>(n > 255 ? 255 : n); };
    for (int kind = 1; kind <= 5; ++kind) block[gvm_3d_config_steps_offset(kind)] = count(c.steps[kind - 1].size());
    block[GVM_3D_CFG_DETAIL_COUNT] = count(c.detail.size());
    for (int set = 0; set < 4; ++set) block[GVM_3D_CFG_KEYFRAMES1 + set] = count(c.keyframes[set].size());
    // Stops one unit short of the field even when code has set a longer name without going through
    // the parser.
    for (size_t i = 0; i < c.library.size() && i + 1 < GVM_3D_LIBRARY_NAME_UNITS; ++i) {
        gvm_put_u16(block.data() + GVM_3D_LIBRARY_NAME_OFFSET + 2 * i, static_cast<unsigned char>(c.library[i]));
    }

    std::vector<uint8_t> out(GVM_3D_CONFIG_TABLES, 0);
    gvm_put_u32(out.data(), c.magic);
    std::copy(block.begin(), block.end(), out.begin() + GVM_3D_CONFIG_HEADER);
    auto put_table = [&out](const std::vector<uint16_t>& t) {
        for (size_t i = 0; i < t.size() && i < 255; ++i) {
            // Low byte first: 800 is 0x0320 and goes out as 20 03.
            out.push_back(static_cast<uint8_t>(t[i]));
            out.push_back(static_cast<uint8_t>(t[i] >> 8));
        }
    };
    for (const auto& t : c.steps) put_table(t);
    put_table(c.detail);
    // The sets follow each other with nothing between them, so only the counts in the block tell
    // where one ends.
    std::string text;
    for (const auto& set : c.keyframes) {
        for (size_t i = 0; i < set.size() && i < 255; ++i) put_keyframe(&text, set[i]);
    }
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

bool configbuild_3d_write(const configbuild_3d& c, const std::string& path, std::string* error) {
    const std::vector<uint8_t> bytes = configbuild_3d_bytes(c);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

configbuild_3d configbuild_3d_kit() {
    configbuild_3d c = configbuild_3d_defaults();
    c.library = "gvmgles.dll";
    c.block[GVM_3D_CFG_PARAM_A] = 2;   // OpenGL ES 2
    c.block[GVM_3D_CFG_PARAM_B] = 32;  // RGBA frame
    c.block[GVM_3D_CFG_READBACK_RGBA] = 1;
    c.block[GVM_3D_CFG_OFF_SURFACE] = 1;
    c.block[GVM_3D_CFG_FRAME_RATE] = 20;
    constexpr int k_steps = 20;
    // Counting from 1 leaves out the zero position and makes the last step the full value: columns
    // run 40, 80 and so on to 800. Multiplying before dividing keeps the integer rounding small:
    // the weights start 1, 3, 4, 6, 8 and end at 32.
    for (int i = 1; i <= k_steps; ++i) {
        c.steps[0].push_back(static_cast<uint16_t>(800 * i / k_steps));  // columns
        c.steps[1].push_back(static_cast<uint16_t>(800 * i / k_steps));
        c.steps[2].push_back(static_cast<uint16_t>(32 * i / k_steps));   // blend weight
        c.steps[3].push_back(static_cast<uint16_t>(480 * i / k_steps));  // rows
        c.steps[4].push_back(static_cast<uint16_t>(480 * i / k_steps));
    }
    c.detail = {6, 5, 4, 3};
    // The camera stands half the frame width (400) before the box's centre:
    // the front face fills the screen when the box sits its half depth back.
    // Each set turns the box a quarter about one axis, backing off a little
    // half way: set 1 shows the bottom face, 2 the top (depth 480), 3 the
    // right and 4 the left face (depth 800).
    const struct {
        float half_depth;
        int axis;  // 0 about x, 1 about y
        float end_angle;
    } sets[4] = {{240, 0, -90}, {240, 0, 90}, {400, 1, -90}, {400, 1, 90}};
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < k_steps; ++i) {
            // Dividing by k_steps - 1 makes t reach exactly 1 in the last frame, so the turn ends
            // at the full end_angle.
            const float t = static_cast<float>(i) / (k_steps - 1);
            // Zero at both ends and largest half way. At i = 9, t is about 0.474 and back about
            // 159.45, rounded to 159, so set 1 stands at z = -399. The rounding also clears the
            // tiny remainder of the sine at the end, giving -240 again.
            const float back = 160.0f * static_cast<float>(std::sin(t * 3.14159265358979));
            std::array<float, 6> k{0, 0, -sets[s].half_depth - std::round(back), 0, 0, 0};
            // Elements 3 and 4 are the rotations about x and y.
            k[3 + sets[s].axis] = sets[s].end_angle * t;
            c.keyframes[s].push_back(k);
        }
    }
    return c;
}

const std::vector<std::string>& configbuild_3d_variant_names() {
    // Must be kept in step with the names configbuild_3d_variant tests for.
    static const std::vector<std::string> names = {"empty-tables", "past-limits", "frame-rate-0", "one-keyframe",
                                                   "turn-about-y"};
    return names;
}

bool configbuild_3d_variant(const std::string& name, configbuild_3d* out) {
    // A variant changes only what its branch sets; the rest stays the kit's. An unknown name
    // leaves *out untouched.
    configbuild_3d c = configbuild_3d_kit();
    if (name == "empty-tables") {
        // The detail table keeps its four values.
        for (auto& t : c.steps) t.clear();
    } else if (name == "past-limits") {
        // One value within the 800 columns, one just past them and the largest a table can hold.
        c.steps[0] = {400, 801, 65535};
        c.steps[1] = {801, 2000};
        c.steps[2] = {16, 33, 255};
        c.steps[3] = {240, 481, 65535};
        c.steps[4] = {481, 1000};
    } else if (name == "frame-rate-0") {
        c.block[GVM_3D_CFG_FRAME_RATE] = 0;
    } else if (name == "one-keyframe") {
        // Keeps the frame of i = 0, the box unturned at its half depth.
        for (auto& set : c.keyframes) set.resize(1);
    } else if (name == "turn-about-y") {
        constexpr int k_frames = 20;
        for (int s = 0; s < 4; ++s) {
            c.keyframes[s].clear();
            // The same end angles as the kit's sets, but put in element 4 for all of them, so that
            // sets 1 and 2 turn about y too.
            const float end = s % 2 == 0 ? -90.0f : 90.0f;
            const float half_depth = s < 2 ? 240.0f : 400.0f;
            for (int i = 0; i < k_frames; ++i)
                c.keyframes[s].push_back({0, 0, -half_depth, 0, end * static_cast<float>(i) / (k_frames - 1), 0});
        }
    } else {
        return false;
    }
    *out = c;
    return true;
}
