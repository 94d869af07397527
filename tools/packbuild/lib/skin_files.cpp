/*
 * Makes the colour scheme file and the start-up picture files as byte vectors and writes them into
 * a kit folder. A skin id gives a tone, and the tone with each word's role gives a colour block,
 * which colour_file_bytes lays out beside the names and styles. demo_splash paints the pictures
 * for one display size and splash_file_bytes joins them. Both byte writers start from zeroed
 * buffers, so places no field fills stay 0. Content and layout are separate steps, so wrong
 * counts, sizes or offsets can be stored around correct content.
 */
#include "tools/packbuild/lib/skin_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/byte_order.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "tools/packbuild/lib/art_canvas.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"

namespace packbuild {

namespace {

// The role of each colour word in the wide layouts: text, second text,
// box fill, bubble outline, scroll track, scroll thumb; the rest neutral.
enum class role { neutral, text, second, fill, outline, track, thumb };

// Takes a word index 0..75 of a colour block. A word without a case, such as 1 or 3, gets the
// neutral mid tone with no error, so a newly used word needs its own case here.
role role_of(int word) {
    switch (word) {
        case 6:
        case 21:
        case 28:
        case 61:
        case 65:
            return role::second;
        case 33:
        case 68:
        case 72:
            return role::fill;
        case 69:
        case 71:
            return role::outline;
        case 34:
            return role::track;
        case 35:
            return role::thumb;
        case 0:
        case 2:
        case 5:
        case 8:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 17:
        case 20:
        case 22:
        case 23:
        case 25:
        case 27:
        case 30:
        case 31:
        case 32:
        case 37:
        case 39:
        case 40:
        case 41:
        case 44:
        case 45:
        case 47:
        case 54:
        case 55:
        case 56:
        case 58:
        case 59:
        case 60:
        case 66:
        case 70:
        case 73:
            return role::text;
        default:
            return role::neutral;
    }
}

// Hue, saturation and whether the skin is dark (light texts) per skin id.
struct skin_tone {
    float hue, saturation;
    bool dark;
};
// Ids without a case, 9 and 10 of the demo file among them, get saturation 0 and the light scheme,
// which makes their colours plain greys; the hue has no effect there.
skin_tone tone_of(int skin_id) {
    switch (skin_id) {
        case 1:
        case 5:
            return {200, 0.35f, false};  // cambridge blue
        case 2:
            return {190, 0.25f, false};  // baby blue
        case 3:
            return {100, 0.35f, false};  // pea green
        case 4:
            return {40, 0.35f, false};  // buff
        case 6:
            return {55, 0.45f, false};  // canary
        case 7:
            return {0, 0.0f, true};  // deep grey
        case 8:
            return {225, 0.6f, true};  // navy blue
        default:
            return {0, 0.0f, false};
    }
}

// Packs red into the lowest byte, the reverse of the usual 0xRRGGBB. Channels are clamped and
// rounded: r 1, g 0.5, b 0 gives 0x000080FF.
uint32_t bgr(colour c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ch(c.b) << 16 | ch(c.g) << 8 | ch(c.r);
}

void put_u16_at(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u16(b.data() + at, v); }

// Text longer than the field is cut at `units`, and then no terminating zero is stored; shorter
// text leaves the rest of the field as it was, zero in a fresh buffer.
void put_utf16(std::vector<uint8_t>& b, size_t at, const std::u16string& s, size_t units) {
    for (size_t i = 0; i < units && i < s.size(); ++i) put_u16_at(b, at + 2 * i, s[i]);
}

}  // namespace

std::array<uint32_t, 76> demo_colour_block(int skin_id) {
    const skin_tone t = tone_of(skin_id);
    // Brightness of the texts and of the boxes behind them: 0.95 on 0.30 for dark skins, 0.18 on
    // 0.93 for light ones. The two have to move in opposite directions to keep texts readable.
    const float ink = t.dark ? 0.95f : 0.18f, box = t.dark ? 0.30f : 0.93f;
    std::array<uint32_t, 76> out{};
    for (int w = 0; w < 76; ++w) {
        colour c;
        switch (role_of(w)) {
            case role::text:
                // Role factors scale the skin's own saturation. The highest result is skin 8's 0.6
                // * 1.5 = 0.9; a tone above about 0.66 would push this product past 1.
                c = hsv(t.hue, t.saturation * 1.5f, ink);
                break;
            case role::second:
                c = hsv(t.hue, t.saturation * 1.2f, t.dark ? 0.75f : 0.38f);
                break;
            case role::fill:
                c = hsv(t.hue, t.saturation * 0.6f, box);
                break;
            case role::outline:
                c = hsv(t.hue, t.saturation * 1.5f, t.dark ? 0.8f : 0.35f);
                break;
            case role::track:
                c = hsv(t.hue, t.saturation * 0.5f, t.dark ? 0.4f : 0.82f);
                break;
            case role::thumb:
                c = hsv(t.hue, t.saturation * 1.4f, t.dark ? 0.7f : 0.5f);
                break;
            case role::neutral:
                c = hsv(t.hue, t.saturation * 0.3f, 0.5f);
                break;
        }
        out[static_cast<size_t>(w)] = bgr(c);
    }
    return out;
}

colour_file demo_colour_file() {
    colour_file c;
    for (int16_t id = 1; id <= 10; ++id) {
        std::u16string name = u"皮肤";
        // Decimal digits are ASCII, so each char widens to one UTF-16 unit; id 10 adds two of
        // them.
        for (char d : std::to_string(id)) name += static_cast<char16_t>(d);
        c.skin_names.push_back({id, name});
        c.schemes.push_back({id, demo_colour_block(id)});
    }
    c.style_names.push_back({{1, 5}, u"cambridgeblue", u"浅蓝"});
    c.style_names.push_back({{2}, u"babyblue", u"淡蓝"});
    c.style_names.push_back({{3}, u"peagreen", u"淡绿"});
    return c;
}

std::vector<uint8_t> colour_file_bytes(const colour_file& c, colour_damage d) {
    // The parts lie back to back: header, names, styles, a 128-byte block left zero, schemes. Each
    // start is the one before plus count times entry size, so the header offsets follow by
    // themselves when a table grows. The schemes have to stay last, because cut_last_record
    // shortens the file from its end.
    const size_t names_at = GVM_COLOUR_HEADER_SIZE;
    const size_t styles_at = names_at + c.skin_names.size() * GVM_SKIN_NAME_ENTRY_SIZE;
    const size_t block_at = styles_at + c.style_names.size() * GVM_STYLE_NAME_RECORD_SIZE;
    const size_t schemes_at = block_at + 128;
    std::vector<uint8_t> b(schemes_at + c.schemes.size() * GVM_COLOUR_SCHEME_ENTRY_SIZE, 0);
    put_u32(b, GVM_COLOUR_STYLE_COUNT_AT, static_cast<uint32_t>(c.style_names.size()));
    put_u32(b, GVM_COLOUR_STYLE_TABLE_AT, static_cast<uint32_t>(styles_at));
    put_u32(b, GVM_COLOUR_SCHEME_COUNT_AT, static_cast<uint32_t>(c.schemes.size()));
    put_u32(b, 72, static_cast<uint32_t>(block_at));
    put_u32(b, GVM_COLOUR_SCHEME_TABLE_AT, static_cast<uint32_t>(schemes_at));
    put_u32(b, GVM_COLOUR_NAME_COUNT_AT, static_cast<uint32_t>(c.skin_names.size()));
    put_u32(b, GVM_COLOUR_NAME_TABLE_AT, static_cast<uint32_t>(names_at));
    for (size_t i = 0; i < c.skin_names.size(); ++i) {
        const size_t at = names_at + i * GVM_SKIN_NAME_ENTRY_SIZE;
        put_u16_at(b, at + GVM_SKIN_NAME_ID_AT, static_cast<uint16_t>(c.skin_names[i].id));
        put_utf16(b, at + GVM_SKIN_NAME_TEXT_AT, c.skin_names[i].name, GVM_SKIN_NAME_UNITS);
    }
    for (size_t i = 0; i < c.style_names.size(); ++i) {
        const size_t at = styles_at + i * GVM_STYLE_NAME_RECORD_SIZE;
        const colour_file::style_name& s = c.style_names[i];
        // Ids past the record's slots are dropped, and slots without an id stay 0.
        for (size_t k = 0; k < s.skin_ids.size() && k < GVM_STYLE_NAME_ID_COUNT; ++k)
            put_u16_at(b, at + GVM_STYLE_NAME_IDS_AT + 2 * k, static_cast<uint16_t>(s.skin_ids[k]));
        put_utf16(b, at + GVM_STYLE_NAME_KEY_AT, s.key, GVM_STYLE_NAME_KEY_UNITS);
        put_utf16(b, at + GVM_STYLE_NAME_DISPLAY_AT, s.display, GVM_STYLE_NAME_DISPLAY_UNITS);
    }
    for (size_t i = 0; i < c.schemes.size(); ++i) {
        const size_t at = schemes_at + i * GVM_COLOUR_SCHEME_ENTRY_SIZE;
        put_u16_at(b, at + GVM_COLOUR_SCHEME_ID_AT, static_cast<uint16_t>(c.schemes[i].id));
        for (size_t w = 0; w < GVM_COLOUR_BLOCK_WORDS; ++w)
            put_u32(b, at + GVM_COLOUR_SCHEME_BLOCK_AT + 4 * w, c.schemes[i].colours[w]);
    }
    // Faults go onto the finished, valid file, so each variant differs from a good one only in the
    // fields or the length changed here.
    switch (d) {
        case colour_damage::none:
            break;
        case colour_damage::huge_counts:
        case colour_damage::negative_counts: {
            // The largest positive signed 32-bit count, or all bits set, which reads as -1 when
            // signed. The offsets stay valid, so the counts alone are wrong.
            const uint32_t v = d == colour_damage::huge_counts ? 0x7FFFFFFFu : 0xFFFFFFFFu;
            put_u32(b, GVM_COLOUR_STYLE_COUNT_AT, v);
            put_u32(b, GVM_COLOUR_SCHEME_COUNT_AT, v);
            put_u32(b, GVM_COLOUR_NAME_COUNT_AT, v);
            break;
        }
        case colour_damage::offsets_outside: {
            // One byte past the end is the nearest clearly outside offset. The scheme table gets
            // 0xFFFFFFF0 instead: adding 16 or more to it in 32 bits wraps round to a small number
            // that would look inside the file.
            const uint32_t past = static_cast<uint32_t>(b.size()) + 1;
            put_u32(b, GVM_COLOUR_STYLE_TABLE_AT, past);
            put_u32(b, GVM_COLOUR_SCHEME_TABLE_AT, 0xFFFFFFF0u);
            put_u32(b, GVM_COLOUR_NAME_TABLE_AT, past);
            break;
        }
        case colour_damage::cut_last_record:
            // Half an entry goes while the count stays, so the last entry starts inside the file
            // and ends outside it. Without schemes there is no entry to cut and the bytes stay
            // whole.
            if (!c.schemes.empty()) b.resize(b.size() - GVM_COLOUR_SCHEME_ENTRY_SIZE / 2);
            break;
        case colour_damage::short_header:
            b.resize(40);
            break;
    }
    return b;
}

std::vector<splash_entry> demo_splash(int width, int height) {
    const int large = std::max(width, height), small = std::min(width, height);
    std::vector<splash_entry> out;
    for (int p = 0; p < GVM_SPLASH_ENTRY_COUNT; ++p) {
        // The entry number is a set of bits: 4 landscape, 2 disclaimer, 1 other skins. Entry 6 is
        // thus the landscape disclaimer for skin 1, and for a 480 x 800 display it measures 800 x
        // 480.
        const bool landscape = p >= 4, disclaimer = (p & 2) != 0, first_skin = (p & 1) == 0;
        const int w = landscape ? large : small, h = landscape ? small : large;
        canvas cv(w, h);
        const float hue = first_skin ? 200.0f : 190.0f;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // A calm ground, darker towards the foot (painted row by row), a
        // road sweeping up to a pin, the name and the stage (drawn soft).
        cv.polygon({{fw * 0.35f, fh}, {fw * 0.65f, fh}, {fw * 0.52f, fh * 0.45f}, {fw * 0.48f, fh * 0.45f}},
                   hsv(hue, 0.1f, 0.35f));
        cv.segment({fw * 0.5f, fh * 0.98f}, {fw * 0.5f, fh * 0.5f}, std::max(1.0f, fw / 200), hsv(50, 0.8f, 1.0f));
        const float r = std::min(fw, fh) / 10;
        cv.circle(fw * 0.5f, fh * 0.32f, r, hsv(5, 0.8f, 0.9f));
        cv.circle(fw * 0.5f, fh * 0.32f, r * 0.4f, hsv(0, 0, 1));
        cv.text_centred("BRENVORA NAVI", fw * 0.1f, fh * 0.05f, fw * 0.9f, fh * 0.17f, hsv(hue, 0.6f, 0.25f));
        const std::string stage = disclaimer ? "DRIVE SAFELY" : "STARTING";
        cv.text_centred(stage + " " + std::to_string(p), fw * 0.2f, fh * 0.60f, fw * 0.8f, fh * 0.68f, hsv(0, 0, 1));
        const std::vector<uint8_t> lb = cv.layout_bitmap();
        splash_entry e;
        e.width = static_cast<uint32_t>(w);
        e.height = static_cast<uint32_t>(h);
        e.pixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            // Brightness falls row by row from 0.95 at the top to just above 0.55 in the last row.
            const colour ground = hsv(hue, first_skin ? 0.45f : 0.25f, 0.95f - 0.4f * float(y) / fh);
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const int a = lb[3 * i];
                const int v = lb[3 * i + 1] | lb[3 * i + 2] << 8;
                const colour top{float(v >> 11) / 31.0f, float((v >> 5) & 63) / 63.0f, float(v & 31) / 31.0f};
                // The drawing's alpha 0..31 is the weight of its colour over the ground; at 0 the
                // ground is taken as it is and the colour bytes under it do not count.
                const colour c = a == 0 ? ground : mix(ground, top, float(a) / 31.0f);
                // Rounds each channel to its own width, green 0.5 giving int(31.5 + 0.5) = 32.
                // Components have to lie within 0..1, or a channel would spill into its
                // neighbour's bits.
                e.pixels[i] = static_cast<uint16_t>(int(c.r * 31 + 0.5f) << 11 | int(c.g * 63 + 0.5f) << 5 |
                                                    int(c.b * 31 + 0.5f));
            }
        }
        // Written after the painting, which would otherwise overwrite the mark; it replaces the
        // first two pixels of the top row.
        e.pixels[0] = 0x5354;
        e.pixels[1] = static_cast<uint16_t>(p);
        out.push_back(std::move(e));
    }
    return out;
}

// Reads two pixels, so a non-null pointer must have both behind it. The limit on the second keeps
// most pictures that merely begin with the marker colour from passing as stamped.
int splash_stamp(const uint16_t* px) { return px && px[0] == 0x5354 && px[1] < 0x100 ? px[1] : -1; }

std::vector<uint8_t> splash_file_bytes(const std::vector<splash_entry>& entries, int64_t stored_count) {
    std::vector<uint8_t> b(GVM_SPLASH_ENTRIES_AT, 0);
    // A stored_count of 0 or more replaces the real count in the header only; all entries are
    // still written.
    put_u32(b, 0, static_cast<uint32_t>(stored_count >= 0 ? stored_count : int64_t(entries.size())));
    for (const splash_entry& e : entries) {
        const size_t at = b.size();
        b.resize(at + GVM_SPLASH_HEADER_SIZE, 0);
        const uint32_t bytes = static_cast<uint32_t>(e.pixels.size() * 2);
        put_u32(b, at + GVM_SPLASH_WIDTH_AT, e.width);
        put_u32(b, at + GVM_SPLASH_HEIGHT_AT, e.height);
        // A given data_size changes just this field. The pixels below are appended at their real
        // length, so the next entry then starts elsewhere than the stored size says.
        put_u32(b, at + GVM_SPLASH_SIZE_AT, e.data_size >= 0 ? static_cast<uint32_t>(e.data_size) : bytes);
        put_u32(b, at + GVM_SPLASH_KIND_AT, e.kind);
        // Other kinds are a header alone, even with pixels set, and the next entry follows
        // directly.
        if (e.kind != GVM_SPLASH_KIND_PICTURE) continue;
        const size_t px = b.size();
        b.resize(px + bytes);
        for (size_t i = 0; i < e.pixels.size(); ++i) put_u16_at(b, px + 2 * i, e.pixels[i]);
    }
    return b;
}

bool write_demo_skin_files(const std::string& out, std::vector<std::string>* written, std::string* error,
                           const std::vector<std::string>& only) {
    const std::filesystem::path root(out);
    const std::string colours = (root / GVM_COLOUR_FILE_NAME).string();
    // Written once at the root whatever `only` names, since the filter applies to the resolution
    // folders.
    if (!write_file(colours, colour_file_bytes(demo_colour_file()), error)) return false;
    written->push_back(colours);
    for (const resolution_folder& f : resolution_folders()) {
        if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
        int w = 0, h = 0;
        // The display size comes from the folder name: RES_800x480_H gives 800 and 480. Names
        // without both numbers are passed over without an error.
        if (std::sscanf(f.name.c_str(), "RES_%dx%d_H", &w, &h) != 2) continue;
        std::error_code ec;
        // The error code is not looked at here; a folder that could not be made shows up as the
        // failure of write_file.
        std::filesystem::create_directories(root / f.name, ec);
        const std::string path = (root / f.name / GVM_SPLASH_FILE_NAME).string();
        if (!write_file(path, splash_file_bytes(demo_splash(w, h)), error)) return false;
        written->push_back(path);
    }
    return true;
}

}  // namespace packbuild
