// The configuration builder: description text to scrambled file.
#include "tools/configbuild/lib/config_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/text/text_encoding.h"

namespace {

// Taking "\r" off as well lets files with CRLF line ends parse; a string of blanks gives an empty
// one.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Gives -1 for anything else, so callers must test before calculating with the result.
int hex_digit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// A quoted value with its escapes; raw bytes from \xNN pass unconverted
// (marked so that the UTF-8 to GBK step leaves them alone).
bool unquote(const std::string& v, std::string* utf8, std::string* error) {
    // Runs between the two quotes, which the caller has already checked to be there.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != '\\') {
            utf8->push_back(v[i]);
            continue;
        }
        // The character after the backslash must lie before the closing quote. In "a\" the
        // backslash is the last character inside, so e becomes 0 and the escape is refused.
        char e = i + 2 < v.size() ? v[++i] : 0;
        if (e == '"' || e == '\\') {
            utf8->push_back(e);
        } else if (e == 'x' && i + 2 < v.size() - 1 && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
            int b = hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]);
            // to_gbk stops at the first zero unit, so the rest of the value would be lost.
            if (b == 0) {
                *error = "\\x00 would end the field";
                return false;
            }
            // Bytes below 0x80 are the same in UTF-8; others are kept in a
            // private-use character and turned back into the byte later.
            if (b < 0x80) {
                utf8->push_back(static_cast<char>(b));
            } else {
                // \xB0 becomes U+F7B0, written as the three bytes EF 9E B0. The range used,
                // U+F780..U+F7FF, is the one to_gbk looks for, so the two must change together.
                char32_t cp = 0xF700 + static_cast<char32_t>(b);
                utf8->push_back(static_cast<char>(0xE0 | (cp >> 12)));
                utf8->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                utf8->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
            // i stands on the x; this passes the two digits, and the loop's own step moves on.
            i += 2;
        } else {
            *error = "unknown escape";
            return false;
        }
    }
    return true;
}

// UTF-8 to GBK, with the escaped raw bytes put back.
std::string to_gbk(const std::string& utf8) {
    // UTF-8 never needs more UTF-16 units than it has bytes, so its size plus one for the ending
    // zero is enough.
    std::vector<char16_t> wide(utf8.size() + 1);
    gvm_sys_utf8_to_utf16(utf8.c_str(), wide.size(), wide.data());
    std::string out;
    for (size_t i = 0; wide[i]; ++i) {
        char16_t c = wide[i];
        // The same characters typed directly in a description become single bytes as well, so they
        // cannot serve as text.
        if (c >= 0xF780 && c <= 0xF7FF) {
            out.push_back(static_cast<char>(c - 0xF700));
            continue;
        }
        // Converted one unit at a time so that raw bytes can be put in between; gbk has room for
        // two bytes and the ending zero.
        char16_t one[2] = {c, 0};
        char gbk[3] = {};
        gvm_sys_utf16_to_gbk(one, gbk);
        out += gbk;
    }
    return out;
}

bool set_gbk(configbuild_description* d, int field, const std::string& gbk) {
    // The limit counts GBK bytes, not characters or UTF-8 bytes: 39 Chinese characters take 78 and
    // fit, 40 take 80 and do not. Refusing a length equal to the field size leaves room for a zero
    // byte.
    if (field < 0 || field >= GVM_CONFIG_MAX_FIELDS || gbk.size() >= GVM_CONFIG_FIELD_SIZE) return false;
    d->fields[static_cast<size_t>(field)] = gbk;
    return true;
}

}  // namespace

bool configbuild_set(configbuild_description* d, int field, const std::string& utf8_value) {
    return set_gbk(d, field, to_gbk(utf8_value));
}

// Lines are applied to *out as they are read: fields not named keep what the caller put there, a
// repeated field takes the last value, and after a failure the lines before the bad one remain
// applied. error must not be null.
bool configbuild_parse(const std::string& text, configbuild_description* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t gap = t.find_first_of(" \t");
        std::string head = t.substr(0, gap);
        // A field number on its own sets the field to an empty value.
        std::string value = gap == std::string::npos ? "" : trim(t.substr(gap));
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        char* end = nullptr;
        // The word has to be a number to its last character, so "6a" fails. Emptiness is tested
        // apart, since strtol on an empty string also leaves end at the final zero.
        long n = std::strtol(head == "count" ? value.c_str() : head.c_str(), &end, 10);
        if (end == nullptr || *end != 0 || (head == "count" ? value.empty() : head.empty()))
            return fail("expected a field number or \"count\"");
        if (head == "count") {
            out->count = static_cast<int>(n);
            continue;
        }
        std::string utf8;
        // A value with only one of the quotes is taken as plain text; the size test stops a single
        // character from serving as both.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            std::string why;
            if (!unquote(value, &utf8, &why)) return fail(why);
        } else {
            utf8 = value;
        }
        // Tested before the cast to int and before configbuild_set, so that length is the only
        // reason left for that call to return false.
        if (n < 0 || n >= GVM_CONFIG_MAX_FIELDS)
            return fail("field number out of range 0.." + std::to_string(GVM_CONFIG_MAX_FIELDS - 1));
        if (!configbuild_set(out, static_cast<int>(n), utf8)) return fail("value longer than 79 bytes");
    }
    return true;
}

// The image is a four-byte tag, the count, and then the field text as hexadecimal digits, two per
// byte, behind an opening pair.
std::vector<uint8_t> configbuild_image(const configbuild_description& d) {
    std::vector<uint8_t> image(GVM_CONFIG_HEADER_SIZE + GVM_CONFIG_STORED_SIZE, 0);
    std::memcpy(image.data(), "GVMC", 4);
    uint32_t count = static_cast<uint32_t>(d.count);
    // Low byte first whatever the host's order: 191 goes out as BF 00 00 00.
    for (int i = 0; i < 4; ++i) image[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    // Field f has a slot of fixed size at f * GVM_CONFIG_FIELD_SIZE. Starting from zeros supplies
    // the padding and the ending zero, which the copy does not bring.
    std::vector<uint8_t> text(GVM_CONFIG_TEXT_SIZE, 0);
    for (size_t f = 0; f < d.fields.size(); ++f)
        std::memcpy(text.data() + f * GVM_CONFIG_FIELD_SIZE, d.fields[f].data(), d.fields[f].size());
    uint8_t key[GVM_CONFIG_KEY_SIZE];
    gvm_config_key_bytes(key);
    // The key is used up to its first zero byte, and needs at least one byte before it for the
    // remainder in the loop.
    size_t key_len = std::strlen(reinterpret_cast<const char*>(key));
    char* stored = reinterpret_cast<char*>(image.data() + GVM_CONFIG_HEADER_SIZE);
    // Each pair is made with the one before it, so the bytes have to be scrambled in order from
    // this opening value.
    uint8_t previous = GVM_CONFIG_OPENING_PAIR;
    std::snprintf(stored, 3, "%02X", previous);
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t pair = gvm_config_scramble(text[i], key[i % key_len], previous);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", pair);
        // The opening pair takes the first two characters, so text byte i lands at 2 * (i + 1).
        // Going through hex keeps snprintf's ending zero out of the image.
        std::memcpy(stored + 2 * (i + 1), hex, 2);
        previous = pair;
    }
    return image;
}

bool configbuild_write(const configbuild_description& d, const std::string& path, std::string* error) {
    std::vector<uint8_t> image = configbuild_image(d);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // A file that did not open makes the write fail as well, so one test covers both.
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

configbuild_description configbuild_default(int resolution_id) {
    // The desktop's keys in the device's key order (Enter, Escape, the
    // arrows, the volume and zoom keys, digits, letters).
    static constexpr int k_keys[GVM_CONFIG_KEY_COUNT] = {
        13, 27, 38, 40, 37, 39, 197, 193, 196, 123, 122, -1, -1, -1, 121, -1, -1, -1, -1, 124, 125,
        8,  48, 49, 50, 51, 52, 53,  54,  55,  56,  57,  65, 66, 67, 68,  69, 70, 71, 72, 73,  74,
        75, 76, 77, 78, 79, 80, 81,  82,  83,  84,  85,  86, 87, 88, 89,  90, -1, -1, -1, 117, 118};
    configbuild_description d;
    static const std::pair<int, const char*> k_fields[] = {{1, "0"},
                                                           {2, "3"},
                                                           {4, "COM1:"},
                                                           {5, "4800"},
                                                           {25, "1"},
                                                           {29, "1"},
                                                           {30, "1"},
                                                           {31, "4"},
                                                           {32, "1"},
                                                           {33, "1"},
                                                           {34, "100"},
                                                           {49, "7"},
                                                           {56, "1"},
                                                           {60, "200"},
                                                           {72, "1"},
                                                           {75, "0"},
                                                           {84, "60"},
                                                           {64, "1111111111111111100000000000000000000000"},
                                                           {65, "1111011011111111100000000000000000000000"},
                                                           {66, "0000000000000000000000000000000000000000"}};
    // Plain ASCII is the same in GBK, so these go in without configbuild_set. Fields set nowhere
    // in this function stay empty.
    for (const auto& [f, v] : k_fields) d.fields[static_cast<size_t>(f)] = v;
    d.fields[6] = std::to_string(resolution_id);
    // Key k goes to field GVM_CONFIG_KEY_FIELD + k, so moving an entry of k_keys moves it to
    // another field; the -1 entries are written as text too.
    for (int k = 0; k < GVM_CONFIG_KEY_COUNT; ++k)
        d.fields[static_cast<size_t>(GVM_CONFIG_KEY_FIELD + k)] = std::to_string(k_keys[k]);
    return d;
}

bool configbuild_write_resolution_set(const configbuild_description& base, const std::string& dir,
                                      std::vector<std::string>* written, std::string* error) {
    std::vector<std::string> done;
    // Landscape ids first: a portrait id whose folder a landscape id
    // already took is left out.
    for (bool landscape : {true, false})
        for (const gvm_config_resolution& r : GVM_CONFIG_RESOLUTIONS) {
            const int w = r.width, h = r.height;
            // A square size does not count as landscape and is taken in the second pass.
            if ((w > h) != landscape) continue;
            char folder[32];
            // With the larger side first, 480 x 800 and 800 x 480 give the same folder name, and
            // the check on done keeps whichever came first.
            std::snprintf(folder, sizeof folder, GVM_CONFIG_RES_FOLDER_FORMAT, w > h ? w : h, w > h ? h : w);
            if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
            configbuild_description d = base;
            d.fields[6] = std::to_string(r.id);
            // Other sizes keep the base's field 72.
            if (w < h) d.fields[72] = "0";
            // A folder that could not be made shows up as a failed write just below.
            std::error_code ec;
            std::filesystem::create_directories(dir + "/" + folder, ec);
            // Stops at the first failure: files already written stay on disk and *written is not
            // set.
            if (!configbuild_write(d, dir + "/" + folder + "/" + GVM_CONFIG_RES_FILE_NAME, error)) return false;
            done.push_back(folder);
        }
    if (written) *written = done;
    return true;
}
