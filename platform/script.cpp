/*
 * Turns script text into a list of timed input events, and holds the key-name and UTF-8 converters
 * that the parsing needs. parse_script splits each line into words, turns the first into an
 * absolute time, picks a branch by the second and appends one or two events; a stable sort by time
 * comes last. The small helpers check one word each and report failure as false, which
 * parse_script turns into a message with the line number. No state outlives a call, but within a
 * script each line's time is the base for a following relative one.
 */
#include "platform/script.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace gvm_plat {
namespace {

struct named_key {
    const char* name;
    uint32_t vk;
};
constexpr named_key k_keys[] = {
    {"RETURN", PLAT_VK_RETURN}, {"ENTER", PLAT_VK_RETURN}, {"ESCAPE", PLAT_VK_ESCAPE},
    {"BACK", PLAT_VK_BACK},     {"SPACE", PLAT_VK_SPACE},  {"UP", PLAT_VK_UP},
    {"DOWN", PLAT_VK_DOWN},     {"LEFT", PLAT_VK_LEFT},    {"RIGHT", PLAT_VK_RIGHT},
};

// The whole word must be digits: from_chars takes no sign or leading blank here, stops at the
// first other character (so "12x" fails the end check) and reports a number too large for 64 bits.
bool to_u64(const std::string& s, uint64_t* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Accepts a leading '-' but no '+', and only values that fit a signed 16-bit number.
bool to_coord(const std::string& s, int* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && *v >= -32768 && *v <= 32767;
}

// The text of a type line: what follows the command word and one blank,
// up to a comment, without trailing blanks.
std::string typed_text(const std::string& line, const std::string& command) {
    // The first match is the command itself, because the time word before it has already been
    // parsed and holds only digits and perhaps a '+'.
    size_t at = line.find(command);
    at = line.find_first_not_of(" \t", at + command.size());
    if (at == std::string::npos) return {};
    std::string t = line.substr(at);
    // Blanks inside the text stay: "5 type  a  b " gives "a  b". The '\r' is dropped too, for
    // files with CRLF line ends.
    const size_t end = t.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}

bool safe_frame_name(const std::string& n) {
    // With no dot or slash allowed, a name cannot lead out of the folder it is joined to.
    if (n.empty() || n.size() > 64) return false;
    return std::all_of(n.begin(), n.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

}  // namespace

bool utf8_to_utf16(const std::string& utf8, std::u16string* out) {
    // On failure *out keeps the units decoded before the bad sequence, so callers must look at the
    // result first.
    out->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the string; a text
        // ending after E2 82 stops here instead of being read past its end.
        if (extra > 0 && i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned b = p[i + static_cast<size_t>(k)];
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point that needs each length, indexed by the number of continuation bytes.
        // C0 80 decodes to 0, below 0x80, and is refused as overlong.
        static constexpr uint32_t k_least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < k_least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            // The 20 bits left are split in halves: U+1F600 becomes 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += 1 + static_cast<size_t>(extra);
    }
    return true;
}

// Tries names, single characters, F keys and plain numbers in that order, ignoring case. The order
// matters: "5" is the digit key, while "05" is virtual-key number 5, and "F" alone is the letter.
// *vk is written only on success.
bool parse_key_name(const std::string& word, uint32_t* vk) {
    std::string w = word;
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const named_key& k : k_keys)
        if (w == k.name) {
            *vk = k.vk;
            return true;
        }
    if (w.size() == 1 &&
        (std::isdigit(static_cast<unsigned char>(w[0])) || std::isupper(static_cast<unsigned char>(w[0])))) {
        *vk = static_cast<uint32_t>(w[0]);
        return true;
    }
    uint64_t n = 0;
    // F12 gives PLAT_VK_F1 + 11; F25 fails here and then as a number too.
    if (w.size() >= 2 && w[0] == 'F' && to_u64(w.substr(1), &n) && n >= 1 && n <= 24) {
        *vk = PLAT_VK_F1 + static_cast<uint32_t>(n - 1);
        return true;
    }
    if (to_u64(w, &n) && n > 0 && n < 256) {
        *vk = static_cast<uint32_t>(n);
        return true;
    }
    return false;
}

// When a line fails, *out still holds the events of the lines before it, not yet sorted.
bool parse_script(const std::string& text, std::vector<script_event>* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    uint64_t prev = 0;
    int lineno = 0;
    auto fail = [&](const char* why) {
        *error = "line " + std::to_string(lineno) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineno;
        // Cut before the words are split, so a '#' ends the text of a type line as well.
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        if (w.size() < 2) return fail("expected a time and a command");
        uint64_t t = 0;
        bool rel = w[0][0] == '+';
        // Bounding the number before adding prev keeps the sum within 2^41, so it cannot wrap
        // before the second check.
        if (!to_u64(rel ? w[0].substr(1) : w[0], &t) || t > (1ull << 40)) return fail("bad time");
        if (rel) t += prev;
        if (t > (1ull << 40)) return fail("time too large");
        // After 100, "+50" means 150. An absolute time may go back, and the next relative one
        // counts from it.
        prev = t;
        script_event e{};
        e.time = t;
        // The quit branch appends the event with this value; the other branches overwrite it.
        e.op = script_op::quit;
        const std::string& c = w[1];
        size_t args = w.size() - 2;
        if (c == "down" || c == "move" || c == "up" || c == "tap") {
            if (args != 2 || !to_coord(w[2], &e.x) || !to_coord(w[3], &e.y)) return fail("expected X Y");
            e.op = c == "move" ? script_op::move : c == "up" ? script_op::up : script_op::down;
            out->push_back(e);
            // Both halves carry the same time, so only their order in the list puts the press
            // before the release.
            if (c == "tap") {
                e.op = script_op::up;
                out->push_back(e);
            }
        } else if (c == "keydown" || c == "keyup" || c == "key") {
            if (args != 1 || !parse_key_name(w[2], &e.key)) return fail("expected a key");
            e.op = c == "keyup" ? script_op::keyup : script_op::keydown;
            out->push_back(e);
            if (c == "key") {
                e.op = script_op::keyup;
                out->push_back(e);
            }
        } else if (c == "frame") {
            if (args != 1 || !safe_frame_name(w[2]))
                return fail("expected a frame name of letters, digits, '-' and '_'");
            e.op = script_op::frame;
            e.name = w[2];
            out->push_back(e);
        } else if (c == "card") {
            if (args != 1 || (w[2] != "out" && w[2] != "in")) return fail("expected card out or card in");
            e.op = w[2] == "out" ? script_op::card_out : script_op::card_in;
            out->push_back(e);
        } else if (c == "rotate") {
            if (args != 1 || (w[2] != "0" && w[2] != "90" && w[2] != "180" && w[2] != "270"))
                return fail("expected rotate 0, 90, 180 or 270");
            e.op = script_op::rotate;
            // Cannot throw, since the word is one of the four strings compared above.
            e.x = std::stoi(w[2]);
            out->push_back(e);
        } else if (c == "type") {
            e.op = script_op::type;
            // Taken from the line rather than from the words, which would lose the blanks between
            // them.
            e.text = typed_text(line, c);
            std::u16string units;
            if (e.text.empty()) return fail("expected a text to type");
            // The conversion serves only as a check; the event keeps the UTF-8 text.
            if (!utf8_to_utf16(e.text, &units)) return fail("the text to type is not UTF-8");
            out->push_back(e);
        } else if (c == "quit") {
            if (args != 0) return fail("quit takes no arguments");
            out->push_back(e);
        } else {
            return fail("unknown command");
        }
    }
    // Must be stable: the two events of a tap or key share one time and would otherwise be free to
    // swap.
    std::stable_sort(out->begin(), out->end(),
                     [](const script_event& a, const script_event& b) { return a.time < b.time; });
    return true;
}

}  // namespace gvm_plat
