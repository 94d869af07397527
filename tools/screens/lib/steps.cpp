/*
 * Turns the text of a steps file into checked step records, and turns a record back into one
 * normalised line. read_steps_file loads the text and notes the folder, then hands over to
 * read_steps, which strips each line, looks its first word up in k_words and fills the record's
 * numbers, text or words in a switch on that word. step_text reads the same fields back, so the
 * two switches must agree on which field a word uses. Reading stops at the first bad line, with
 * the file's name and the line number in *error, and the steps before it stay in the output.
 */
#include "tools/screens/lib/steps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/script.h"
#include "tools/cli_file.h"
#include "tools/screens/lib/presets.h"

namespace screens {
namespace {

constexpr size_t k_max_file = 1 << 20;
// Counted in bytes, not characters. The error for type and send spells the number out, so change
// both together.
constexpr size_t k_max_text = 1024;
constexpr int64_t k_max_ms = 3600000;  // an hour of virtual time
// At two numbers a point and one for the time, a drag line holds at most 2 * 64 + 1 = 129 numbers.
constexpr size_t k_drag_points = 64;   // the points of one stroke

struct word_info {
    const char* name;
    step_word word;
};
// Serves both directions: read_steps finds the step_word by name, step_word_name the name by
// step_word. A new step_word without an entry here is refused as unknown when read and written as
// "?".
constexpr word_info k_words[] = {
    {"tap", step_word::tap},
    {"press", step_word::press},
    {"pen", step_word::pen},
    {"hold", step_word::hold},
    {"drag", step_word::drag},
    {"tap-map", step_word::tap_map},
    {"key", step_word::key},
    {"type", step_word::type},
    {"wait", step_word::wait},
    {"frame", step_word::frame},
    {"expect-screen", step_word::expect_screen},
    {"open", step_word::open},
    {"car", step_word::car},
    {"gps", step_word::gps},
    {"traffic", step_word::traffic},
    {"receiver", step_word::receiver},
    {"send", step_word::send},
    {"config", step_word::config},
    {"preset", step_word::preset},
    {"restart", step_word::restart},
    {"rotate", step_word::rotate},
};

// Takes s only when the whole of it is a decimal number within lo..hi. "12x" fails because the
// conversion stops before the end, "+5" because from_chars takes no plus sign, and a number too
// big for 64 bits through r.ec. On failure *v is left as it was.
bool to_int(const std::string& s, int64_t lo, int64_t hi, int64_t* v) {
    int64_t x = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty() || x < lo || x > hi) return false;
    *v = x;
    return true;
}

// The line up to its comment: '#' at the start or after a blank.
std::string without_comment(const std::string& line) {
    // A '#' inside a word is kept: "type a#b" stays whole, while "type a #b" is cut to "type a ".
    // The cast is needed because isspace is undefined for negative char values.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
            return line.substr(0, i);
    return line;
}

// Dropping '\r' lets files with CRLF line ends read like those with LF. A string of blanks alone
// comes back empty, which read_steps skips.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

bool safe_frame_name(const std::string& n) {
    // Without dots and slashes the name stays a single path component, with no extension of its
    // own.
    return !n.empty() && n.size() <= 64 && std::all_of(n.begin(), n.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// A gps log named relative to the steps file: no absolute path, no "..".
bool safe_relative_path(const std::string& p) {
    if (p.empty() || p.size() > 255 || p[0] == '/') return false;
    std::istringstream in(p);
    // Whole parts are compared, so "a/../b" and "a//b" are refused while "a..b/c" passes.
    for (std::string part; std::getline(in, part, '/');)
        if (part == ".." || part.empty()) return false;
    return std::none_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Refuses control bytes, tabs among them. Bytes from 0x80 up pass, so UTF-8 text is accepted.
bool printable_text(const std::string& t) {
    return !t.empty() && t.size() <= k_max_text &&
           std::none_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

const char* step_word_name(step_word w) {
    for (const word_info& i : k_words)
        if (i.word == w) return i.name;
    return "?";
}

bool is_setup_word(step_word w) {
    return w == step_word::config || w == step_word::preset || w == step_word::gps || w == step_word::traffic ||
           w == step_word::receiver;
}

// Relies on the fields as read_steps fills them: receiver and config index s.n without looking at
// its size, so a step built by hand needs those numbers too. k_any goes back to "-", and blanks
// between numbers shrink to one.
std::string step_text(const step& s) {
    std::string out = step_word_name(s.word);
    auto number = [](int64_t v) { return v == k_any ? std::string("-") : std::to_string(v); };
    switch (s.word) {
        case step_word::key:
        case step_word::type:
        case step_word::frame:
        case step_word::gps:
        case step_word::send:
            return out + " " + s.text;
        case step_word::traffic:
            // The mere presence of a number means no-fix; its value is not looked at.
            return out + " " + s.text + (s.n.empty() ? "" : " no-fix");
        case step_word::receiver:
            return out + " " + s.text + " " + number(s.n[0]) + " " + number(s.n[1]);
        case step_word::config:
            return out + " " + number(s.n[0]) + " " + s.text;
        case step_word::preset:
            for (const std::string& w : s.words) out += " " + w;
            return out;
        default:
            for (int64_t v : s.n) out += " " + number(v);
            return out;
    }
}

// Replaces out->name and out->steps but leaves out->dir alone, which read_steps_file has set
// before the call.
bool read_steps(const std::string& text, const std::string& name, steps_file* out, std::string* error) {
    out->name = name;
    out->steps.clear();
    std::istringstream in(text);
    std::string raw;
    int lineno = 0;
    // Returns false so that a caller can write "return fail(...)". lineno is captured by
    // reference, so the message names the line being read.
    auto fail = [&](const std::string& why) {
        *error = name + ":" + std::to_string(lineno) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineno;
        if (raw.find('\0') != std::string::npos) return fail("a NUL byte");
        const std::string line = trimmed(without_comment(raw));
        if (line.empty()) continue;
        const size_t cut = line.find_first_of(" \t");
        const std::string word = line.substr(0, cut);
        // rest keeps the blanks between words for the steps that take free text, while w below is
        // split at them: "type a  b" gives rest "a  b" but w {"a", "b"}.
        const std::string rest = cut == std::string::npos ? std::string() : trimmed(line.substr(cut));
        std::vector<std::string> w;
        {
            std::istringstream ls(rest);
            for (std::string t; ls >> t;) w.push_back(t);
        }
        step s;
        s.line = lineno;
        const auto it =
            std::find_if(std::begin(k_words), std::end(k_words), [&](const word_info& i) { return word == i.name; });
        if (it == std::end(k_words)) return fail("unknown word '" + word + "'");
        s.word = it->word;
        // Numbers of the given bounds, exactly `count` of them (or one of
        // `alt` counts).
        auto numbers = [&](std::initializer_list<std::pair<int64_t, int64_t>> bounds, const char* form,
                           bool any_allowed = false) {
            // The bounds also set how many words are wanted, so a missing or surplus word fails
            // before w is indexed.
            if (w.size() != bounds.size()) return fail(std::string("expected ") + form);
            size_t i = 0;
            for (const auto& b : bounds) {
                int64_t v = 0;
                // "-" is taken from the second number on, so expect-screen always needs a real ID:
                // "12 - 5" is read, "- 1 5" is not.
                if (any_allowed && i > 0 && w[i] == "-")
                    v = k_any;
                else if (!to_int(w[i], b.first, b.second, &v))
                    return fail(std::string("expected ") + form + ": '" + w[i] + "' is not a number from " +
                                std::to_string(b.first) + " to " + std::to_string(b.second));
                s.n.push_back(v);
                ++i;
            }
            return true;
        };
        constexpr std::pair<int64_t, int64_t> button{0, 199}, ms{0, k_max_ms}, coord{-32768, 32767},
            map{-648000000, 648000000}, id{-1, 999999999}, param{INT32_MIN, INT32_MAX};
        // Only the result of numbers() passes through ok. The other cases return fail() themselves
        // and leave it true.
        bool ok = true;
        switch (s.word) {
            case step_word::tap:
                ok = numbers({button}, "tap B");
                break;
            case step_word::press:
                ok = numbers({button, ms}, "press B MS");
                break;
            case step_word::pen:
                ok = numbers({coord, coord}, "pen X Y");
                break;
            case step_word::hold:
                ok = numbers({coord, coord, ms}, "hold X Y MS");
                break;
            case step_word::drag: {
                // A stroke through two or more points: X Y pairs, then MS.
                constexpr const char* form = "drag X Y X Y [X Y]... MS";
                // Pairs plus one time make an odd count: two points need 5 numbers, three need 7.
                // An even count means that half a point or the time is missing.
                if (w.size() < 5 || w.size() % 2 == 0 || w.size() > 2 * k_drag_points + 1)
                    return fail(std::string("expected ") + form);
                for (size_t i = 0; i < w.size(); ++i) {
                    // The last number is held to the time's range and those before it to the
                    // coordinates', so -5 is valid as X or Y but not as MS.
                    const auto& b = i + 1 == w.size() ? ms : coord;
                    int64_t v = 0;
                    if (!to_int(w[i], b.first, b.second, &v))
                        return fail(std::string("expected ") + form + ": '" + w[i] + "' is not a number from " +
                                    std::to_string(b.first) + " to " + std::to_string(b.second));
                    s.n.push_back(v);
                }
                break;
            }
            case step_word::tap_map:
                ok = numbers({map, map}, "tap-map X Y (map units)");
                break;
            case step_word::wait:
                ok = numbers({ms}, "wait MS");
                break;
            case step_word::expect_screen:
                // One word is the short form. Any other count goes to the three-number form, which
                // refuses all but three, so a CALLER without its PARAM is an error.
                if (w.size() == 1)
                    ok = numbers({id}, "expect-screen ID [CALLER PARAM]");
                else
                    ok = numbers({id, id, param}, "expect-screen ID [CALLER PARAM]", true);
                break;
            case step_word::open:
                ok = numbers({id, id, param}, "open ID CALLER PARAM");
                break;
            case step_word::car:
                ok = numbers({map, map, {0, 359}, {0, 400}}, "car X Y HEADING KMH");
                break;
            case step_word::restart:
                ok = numbers({}, "restart alone");
                break;
            case step_word::rotate:
                ok = numbers({{0, 270}}, "rotate 0, 90, 180 or 270");
                // The range alone would let 45 through; the remainder leaves just the four quarter
                // turns. ok is tested first because s.n may be empty after a failure.
                if (ok && s.n[0] % 90 != 0) return fail("expected rotate 0, 90, 180 or 270");
                break;
            case step_word::key:
                // parse_key_name fills s.key, and the name is kept beside it because step_text
                // writes the name, not the code.
                if (w.size() != 1 || !gvm_plat::parse_key_name(w[0], &s.key)) return fail("expected key K");
                s.text = w[0];
                break;
            case step_word::frame:
                if (w.size() != 1 || !safe_frame_name(w[0]))
                    return fail("expected frame NAME of letters, digits, '-' and '_'");
                s.text = w[0];
                break;
            case step_word::type:
            case step_word::send:
                if (!printable_text(rest))
                    return fail(std::string("expected ") + it->name + " TEXT (one line, at most 1024 bytes)");
                s.text = rest;
                break;
            case step_word::gps:
                // A leading "kit:" is taken off for the path check only and stays in s.text, where
                // it tells the two kinds of log apart. "kit:" alone leaves an empty path and is
                // refused.
                if (w.size() != 1 || !safe_relative_path(w[0].rfind("kit:", 0) == 0 ? w[0].substr(4) : w[0]))
                    return fail(
                        "expected gps LOG, a path below the steps file's folder, or gps kit:FILE, a file "
                        "of the kit copy");
                s.text = w[0];
                break;
            case step_word::receiver: {
                int64_t port = 0, rate = 0;
                // The count is tested first, since the tests after it index w[0] to w[2].
                if (w.size() != 3 || !safe_relative_path(w[0].rfind("kit:", 0) == 0 ? w[0].substr(4) : w[0]) ||
                    !to_int(w[1], 1, 9, &port) || !to_int(w[2], 1, 4000000, &rate))
                    return fail(
                        "expected receiver LOG PORT RATE: a log below the steps file's folder (or kit:FILE), a "
                        "port from 1 to 9 and a rate");
                s.text = w[0];
                // Port first, then rate: step_text writes them back by these places.
                s.n = {port, rate};
                break;
            }
            case step_word::traffic: {
                // HOST:PORT, the host of letters, digits, '.' and '-'.
                const size_t colon = w.empty() ? std::string::npos : w[0].rfind(':');
                int64_t port = 0;
                // The split is at the last colon, so in "a:b:80" the host is "a:b" and its own
                // colon fails the character test.
                const bool host_ok =
                    colon != std::string::npos && colon > 0 &&
                    std::all_of(w[0].begin(), w[0].begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
                    });
                // host_ok is false without a colon, which keeps substr from being reached with
                // colon at npos.
                if (w.empty() || w.size() > 2 || !host_ok || !to_int(w[0].substr(colon + 1), 1, 65535, &port) ||
                    (w.size() == 2 && w[1] != "no-fix"))
                    return fail("expected traffic HOST:PORT [no-fix]");
                s.text = w[0];
                if (w.size() == 2) s.n.push_back(1);
                break;
            }
            case step_word::config: {
                int64_t field = 0;
                if (w.size() < 2 || !to_int(w[0], 0, 249, &field)) return fail("expected config FIELD VALUE");
                s.n.push_back(field);
                // Cut from rest rather than joined from w, so blanks inside the value survive. The
                // length limit applies after trimming.
                s.text = trimmed(rest.substr(w[0].size()));
                if (s.text.size() > 79) return fail("a configuration value holds at most 79 bytes");
                break;
            }
            case step_word::preset: {
                std::string why;
                // The kind is still the first entry of w here. The reason comes back without a
                // position, and fail() adds the file and line.
                if (!check_preset(w, &why)) return fail(why);
                s.words = w;
                break;
            }
        }
        // numbers() has already written *error.
        if (!ok) return false;
        out->steps.push_back(std::move(s));
    }
    return true;
}

bool read_steps_file(const std::string& path, steps_file* out, std::string* error) {
    std::string text;
    // An empty string means that the file was read into text.
    const std::string problem = gvm_cli_file_problem(path, &text, k_max_file);
    if (!problem.empty()) {
        *error = path + ": " + problem;
        return false;
    }
    // "a/b.steps" gives "a", and a bare "b.steps" gives "." for the current folder.
    const size_t slash = path.find_last_of('/');
    out->dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // The path doubles as the name, so step errors begin "PATH:LINE: ", where a read problem above
    // begins "PATH: ". main tells them apart by this.
    return read_steps(text, path, out, error);
}

}  // namespace screens
