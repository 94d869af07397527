/*
 * Turns the launcher's arguments into a launcher_options record and packs text into the byte
 * payload handed to a running navigator. The parser makes one pass from left to right and writes
 * straight into the caller's record, so values stored before a bad argument stay there when it
 * returns false, with the reason in the error string. The helpers check a value's form after it
 * has been stored. The payload encoder is independent of the parser and shares no state with it.
 */
#include "host/launcher/options.h"

#include "hmi/toolkit/display_sizes.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace {

// Splits at the first x and requires each half to be a whole number from 16 to 8192. "800x480"
// gives 800 and 480; "800x480x2" fails because the second number stops at the next x. The width is
// already written when the height turns out bad.
bool parse_size(const std::string& s, int* w, int* h) {
    auto x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    auto num = [](const char* b, const char* e, int* v) {
        auto r = std::from_chars(b, e, *v);
        return r.ec == std::errc() && r.ptr == e && *v >= 16 && *v <= 8192;
    };
    return num(s.data(), s.data() + x, w) && num(s.data() + x + 1, s.data() + s.size(), h);
}

// Both numbers must match within one table entry, so a size with width and height swapped counts
// as a different display.
bool has_layout(int w, int h) {
    for (const gvm_hmi_display_size& d : GVM_HMI_DISPLAY_SIZES)
        if (d.width == w && d.height == h) return true;
    return false;
}

// HOST:PORT with a host of letters, digits, '.' and '-' and a port of
// 1..65535 (the program reads it again when it starts).
bool traffic_server_ok(const std::string& s) {
    // Searching from the right leaves earlier colons in the host part, where the character loop
    // rejects them: "a:b:80" splits at index 3 and fails on the colon at index 1.
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon > 255) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        // isalnum is undefined for negative values, which a plain char above 0x7F can be, hence
        // the cast.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    }
    int port = 0;
    const char* b = s.data() + colon + 1;
    const char* e = s.data() + s.size();
    auto r = std::from_chars(b, e, port);
    // The end-pointer test refuses trailing text such as "80a", and from_chars itself reports a
    // number too large for int.
    return r.ec == std::errc() && r.ptr == e && b != e && port >= 1 && port <= 65535;
}

// Low byte first: 0x20AC is stored as AC 20. Callers pass one UTF-16 unit, since bits above the
// sixteenth are dropped.
void put_u16(std::vector<uint8_t>* out, uint32_t u) {
    out->push_back(static_cast<uint8_t>(u));
    out->push_back(static_cast<uint8_t>(u >> 8));
}

}  // namespace

const char* launcher_usage() {
    return "usage: navi [options]\n"
           "  --data DIR        data folder (the storage card; default: the current folder)\n"
           "  --program DIR     folder of libgvmnavi.so and the device libraries (default: navi's own)\n"
           "  --size WxH        display size (default 800x480)\n"
           "  --backend NAME    sdl (a window) or headless (default: sdl when a display is there)\n"
           "  --script FILE     headless: timed pen and key events (see platform/README.md)\n"
           "  --frames DIR      headless: folder for frames (default: a folder per run in ~/.cache/gvmnavi/frames)\n"
           "  --sounds DIR      headless: folder for the sounds played\n"
           "  --traffic HOST:PORT  fetch traffic from this server (without it no server is contacted)\n"
           "  --traffic-no-fix  the traffic service works without a position fix (zones chosen by hand)\n"
           "  --set-clock       let the program set the clock from GPS time (configuration field 9)\n"
           "  --send TEXT       hand a navigation command to the running navigator and exit\n"
           "  --send-nmea TEXT  hand NMEA text to the running navigator and exit\n"
           "  --help            this text\n";
}

// Flags are handled at once and skip the rest of the loop; other options pick a target string that
// receives the next argument. A repeated option overwrites its earlier value. --help does not end
// the pass, so a bad argument after it still makes the call fail.
bool parse_launcher_options(int argc, const char* const* argv, launcher_options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o->help = true;
            continue;
        }
        if (a == "--set-clock") {
            o->set_clock = true;
            continue;
        }
        if (a == "--traffic-no-fix") {
            o->traffic_without_fix = true;
            continue;
        }
        std::string* target = nullptr;
        // Width and height are integers, so their text lands here first and is converted once the
        // value has been read.
        std::string size;
        if (a == "--data")
            target = &o->data_dir;
        else if (a == "--program")
            target = &o->program_dir;
        else if (a == "--backend")
            target = &o->backend;
        else if (a == "--script")
            target = &o->script;
        else if (a == "--frames")
            target = &o->frame_dir;
        else if (a == "--sounds")
            target = &o->sound_dir;
        else if (a == "--send")
            target = &o->send_text;
        else if (a == "--send-nmea")
            target = &o->send_nmea;
        else if (a == "--size")
            target = &size;
        else if (a == "--traffic")
            target = &o->traffic;
        else {
            *error = a + ": unknown option (--help lists them)";
            return false;
        }
        if (i + 1 >= argc) {
            *error = a + ": needs a value";
            return false;
        }
        *target = argv[++i];
        // A separate flag records the request, so sending an empty text still differs from not
        // sending.
        if (a == "--send" || a == "--send-nmea") o->sending = true;
        if (a == "--size" && !parse_size(size, &o->width, &o->height)) {
            *error = "--size " + size + ": wants WIDTHxHEIGHT, e.g. 800x480";
            return false;
        }
        if (a == "--size" && !has_layout(o->width, o->height)) {
            *error = "--size " + size + ": the program has no layout for this display; the sizes there are:";
            for (const gvm_hmi_display_size& d : GVM_HMI_DISPLAY_SIZES)
                *error += " " + std::to_string(d.width) + "x" + std::to_string(d.height);
            return false;
        }
        if (a == "--traffic" && !traffic_server_ok(o->traffic)) {
            *error = "--traffic " + o->traffic + ": wants HOST:PORT, e.g. 127.0.0.1:18080";
            return false;
        }
        // An explicit empty name is refused here; only leaving the option out keeps the empty
        // default.
        if (a == "--backend" && o->backend != "sdl" && o->backend != "headless") {
            *error = "--backend " + o->backend + ": is sdl or headless";
            return false;
        }
    }
    return true;
}

// Decodes UTF-8 strictly, one character per turn, and appends one or two UTF-16 units. No
// terminator is added, so an empty text gives just the four bytes of the data word.
std::vector<uint8_t> copydata_payload(uint32_t data_word, const std::string& s) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(data_word >> (8 * i)));
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<uint8_t>(s[i]);
        // The lead byte tells how many continuation bytes follow: 0x41 none, 0xC3 one, 0xE2 two,
        // 0xF0 three. A stray continuation byte or 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t u = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        // Each continuation byte adds six bits. For E2 82 AC, u goes from 2 to 0x82 to 0x20AC.
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                u = (u << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t k_min[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
        // past the Unicode range and surrogates written as UTF-8.
        if (!ok || u < k_min[extra < 0 ? 0 : extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            put_u16(&out, 0xFFFD);
            // Moves on by one byte only, so decoding can pick up again at the next valid lead
            // byte. A text ending in the cut sequence E2 82 yields two U+FFFD.
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (u >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            u -= 0x10000;
            put_u16(&out, 0xD800 + (u >> 10));
            put_u16(&out, 0xDC00 + (u & 0x3FF));
        } else {
            put_u16(&out, u);
        }
    }
    return out;
}
