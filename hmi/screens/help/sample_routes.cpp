// The sample routes of the demonstrations and the kit's file that replaces
// them (sample_routes.h).
#include "hmi/screens/help/sample_routes.h"

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// Keeps two constant tables, one of demonstration routes and one of landmarks, and lays the lines
// of an optional text file over copies of them. Text is split into lines and then comma-separated
// fields; a line is tried as a route first and as a landmark second, and a valid one overwrites
// the slot with the same screen and button. The tables therefore never grow, and a pair without a
// slot has no effect on them. Each request for the tables in use copies the constants and reads
// the file again, so no parsed state is shared between calls.
constexpr gvm_sample_route route(int32_t screen, int16_t button, const char16_t* start, int32_t sx, int32_t sy,
                                 const char16_t* dest, int32_t dx, int32_t dy) {
    gvm_sample_route r{screen, button, {}, sx, sy, {}, dx, dy};
    for (int i = 0; start[i] && i + 1 < GVM_SAMPLE_NAME_UNITS; ++i) r.start_name[i] = start[i];
    for (int i = 0; dest[i] && i + 1 < GVM_SAMPLE_NAME_UNITS; ++i) r.dest_name[i] = dest[i];
    return r;
}

// Screen and button together are the key that both the lookup and the file's lines match on, so
// each pair must stay unique and within the button ranges parse_line accepts.
constexpr gvm_sample_routes k_builtin = {{
    route(GVM_SCREEN_ROUTE_DEMO, 2, u"北四环中路", 419247694, 144190896, u"北辰桥", 419347718, 144192454),
    route(GVM_SCREEN_ROUTE_DEMO, 3, u"延安路高架", 437578127, 112643734, u"富民路", 437552556, 112635396),
    route(GVM_SCREEN_ROUTE_DEMO, 4, u"龙腾大道", 383732011, 106520248, u"袁茄路", 383765369, 106517300),
    route(GVM_SCREEN_ROUTE_DEMO, 5, u"广园快速路", 408263895, 83591399, u"建新五金厂", 408294555, 83598813),
    route(GVM_SCREEN_ROUTE_DEMO, 6, u"深南大道", 410458071, 81382380, u"月亮湾大道", 410407405, 81383654),
    route(GVM_SCREEN_3D_DEMO, 2, u"东三环北路", 419594578, 143953118, u"建国门外大街", 419548561, 143908269),
    route(GVM_SCREEN_3D_DEMO, 3, u"上海新天哈瓦那大酒店", 437751980, 112707305, u"陆家嘴东路", 437737412, 112695425),
    route(GVM_SCREEN_3D_DEMO, 4, u"体育西路", 408291690, 83520489, u"天河北路", 408312370, 83546061),
    route(GVM_SCREEN_3D_DEMO, 5, u"深南中路", 411102126, 81383993, u"和平路", 411149874, 81371405),
}};

// The columns are screen, button, scale level, x, y, while a line of the file carries the scale
// level last.
constexpr gvm_landmarks k_builtin_landmarks = {{
    {771830, 2, 0, 419364809, 143908314},
    {771830, 3, 0, 419419880, 143818299},
    {771830, 4, 3, 419598124, 143920650},
    {771830, 5, 2, 419360913, 144211396},
    {771930, 2, 3, 437732471, 112701319},
    {771930, 3, 3, 437754921, 112684397},
    {771930, 4, 3, 437624655, 112667409},
    {771930, 5, 2, 437508997, 112537552},
    {772030, 2, 3, 408302836, 83547809},
    {772030, 3, 3, 408297535, 83460955},
    {772030, 4, 2, 408606227, 83525393},
    {772130, 2, 3, 411131880, 81390906},
    {772130, 3, 3, 411048953, 81386526},
    {772130, 4, 2, 410948543, 81395077},
    {772130, 5, 3, 410815033, 81369841},
}};
// Levels index the 13 scales of a view mode, hence 0 to 12.
constexpr int k_max_scale_level = 12;

// Strict UTF-8 into at most 19 UTF-16 units (and the terminator); false for
// a malformed sequence, an empty name or a longer one.
bool name_from_utf8(std::string_view s, char16_t* out) {
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; a stray continuation
        // byte or 0xF8 and above gives -1.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the end of the name is refused here, before its missing bytes
        // could be read.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
        // The mask shrinks with the length: 0x1F, 0x0F, 0x07. For E5 8C 97 the lead leaves 5, then
        // 5 << 6 | 0x0C is 0x14C, and 0x14C << 6 | 0x17 is U+5317.
        uint32_t c = extra == 0 ? b : b & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3Fu);
        }
        constexpr uint32_t k_least[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 a two-byte form needs),
        // values past Unicode's end, lone surrogates, and control characters such as a tab inside
        // a name.
        if (c < k_least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0x20) return false;
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            // A pair needs two units plus the terminator, so it fits only while n is at most 17.
            if (n + 2 >= GVM_SAMPLE_NAME_UNITS) return false;
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            if (n + 1 >= GVM_SAMPLE_NAME_UNITS) return false;
            out[n++] = static_cast<char16_t>(c);
        }
    }
    // Clearing the whole tail also terminates the name. On a false return the buffer may be left
    // partly written.
    for (int k = n; k < GVM_SAMPLE_NAME_UNITS; ++k) out[k] = 0;
    return n > 0;
}

// Dropping '\r' as well lets files with CRLF line ends parse, since lines are split at '\n' alone.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A whole decimal number in [lo, hi].
bool number(std::string_view s, int64_t lo, int64_t hi, int64_t* out) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Eleven digits cannot overflow the 64-bit sum, and the range check below then decides.
    // Leading zeros count towards the eleven, and a sign alone is refused.
    if (s.empty() || s.size() > 11) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    v = negative ? -v : v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Empty fields are kept, so "a,,b" gives three and a trailing comma adds an empty one; the
// callers' exact counts rely on this. There is no quoting, so a name cannot contain a comma. The
// views point into the caller's text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> f;
    for (size_t from = 0;;) {
        const size_t comma = line.find(',', from);
        f.push_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return f;
}

bool parse_landmark(const std::vector<std::string_view>& f, gvm_landmark* l) {
    int64_t screen = 0, button = 0, x = 0, y = 0, level = 0;
    if (f.size() != 5 || !number(f[0], 0, INT32_MAX, &screen)) return false;
    // The page must be known before the button can be checked: 3 buttons allow 2 to 4, 4 buttons
    // allow 2 to 5.
    const int buttons = gvm_hmi_landmark_buttons(static_cast<int32_t>(screen));
    if (buttons == 0 || !number(f[1], 2, 1 + buttons, &button) || !number(f[2], INT32_MIN, INT32_MAX, &x) ||
        !number(f[3], INT32_MIN, INT32_MAX, &y) || !number(f[4], 0, k_max_scale_level, &level))
        return false;
    *l = {static_cast<int32_t>(screen), static_cast<int16_t>(button), static_cast<int16_t>(level),
          static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

bool parse_line(const std::vector<std::string_view>& f, gvm_sample_route* r) {
    if (f.size() != 8) return false;
    int64_t screen = 0, button = 0, v[4] = {};
    // The range only bounds the number; the two comparisons after it refuse the screens in
    // between.
    if (!number(f[0], GVM_SCREEN_3D_DEMO, GVM_SCREEN_ROUTE_DEMO, &screen) ||
        (screen != GVM_SCREEN_3D_DEMO && screen != GVM_SCREEN_ROUTE_DEMO))
        return false;
    const int last = screen == GVM_SCREEN_ROUTE_DEMO ? 6 : 5;
    if (!number(f[1], 2, last, &button)) return false;
    // Fields 2 and 5 are the names, so the coordinates sit around them, in the order start x,
    // start y, destination x, destination y.
    const size_t coords[4] = {3, 4, 6, 7};
    for (int k = 0; k < 4; ++k)
        if (!number(f[coords[k]], INT32_MIN, INT32_MAX, &v[k])) return false;
    // Built in a local so that a line refused halfway leaves *r untouched.
    gvm_sample_route out{};
    if (!name_from_utf8(trimmed(f[2]), out.start_name) || !name_from_utf8(trimmed(f[5]), out.dest_name)) return false;
    out.screen = static_cast<int32_t>(screen);
    out.button = static_cast<int16_t>(button);
    out.start_x = static_cast<int32_t>(v[0]);
    out.start_y = static_cast<int32_t>(v[1]);
    out.dest_x = static_cast<int32_t>(v[2]);
    out.dest_y = static_cast<int32_t>(v[3]);
    *r = out;
    return true;
}

}  // namespace

const gvm_sample_routes& gvm_hmi_builtin_sample_routes() { return k_builtin; }

// The result points into the table passed in, so a table returned by value must be kept in a
// variable for as long as the pointer is used.
const gvm_sample_route* gvm_hmi_find_sample_route(const gvm_sample_routes& routes, int32_t screen, int button) {
    for (const gvm_sample_route& r : routes.route)
        if (r.screen == screen && r.button == button) return &r;
    return nullptr;
}

const gvm_landmarks& gvm_hmi_builtin_landmarks() { return k_builtin_landmarks; }

int gvm_hmi_landmark_buttons(int32_t screen) {
    for (int32_t page : GVM_SCREEN_LANDMARK_PAGES)
        if (page == screen) return screen == 772030 ? 3 : 4;
    return 0;
}

const gvm_landmark* gvm_hmi_find_landmark(const gvm_landmarks& landmarks, int32_t screen, int button) {
    for (const gvm_landmark& l : landmarks.landmark)
        if (l.screen == screen && l.button == button) return &l;
    return nullptr;
}

// Landmark lines are still recognised here, so they count neither as replaced nor as skipped.
int gvm_hmi_parse_sample_routes(const char* text, size_t size, gvm_sample_routes* routes, int* skipped) {
    return gvm_hmi_parse_demo_places(text, size, routes, nullptr, skipped);
}

int gvm_hmi_parse_demo_places(const char* text, size_t size, gvm_sample_routes* routes, gvm_landmarks* landmarks,
                              int* skipped) {
    int replaced = 0, bad = 0;
    std::string_view all(text ? text : "", text ? size : 0);
    // A UTF-8 byte order mark would otherwise become part of the first field and spoil that line.
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
    while (!all.empty()) {
        const size_t nl = all.find('\n');
        const std::string_view line = trimmed(all.substr(0, nl));
        // The last line may lack a newline; everything left is then consumed, which ends the loop.
        all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> f = fields(line);
        gvm_sample_route r{};
        gvm_landmark l{};
        // The kinds cannot be confused, as a route needs exactly 8 fields and a landmark exactly
        // 5.
        if (parse_line(f, &r)) {
            if (!routes) continue;
            for (gvm_sample_route& slot : routes->route)
                if (slot.screen == r.screen && slot.button == r.button) slot = r;
        } else if (parse_landmark(f, &l)) {
            if (!landmarks) continue;
            for (gvm_landmark& slot : landmarks->landmark)
                if (slot.screen == l.screen && slot.button == l.button) slot = l;
        } else {
            ++bad;
            continue;
        }
        // Counts accepted lines rather than distinct places: two lines for the same button add 2,
        // and the later one wins.
        ++replaced;
    }
    if (skipped) *skipped = bad;
    return replaced;
}

namespace {

// The kit's file laid over the built-in places (a missing file changes
// nothing).
void read_kit_places(gvm_sample_routes* routes, gvm_landmarks* landmarks, int* skipped) {
    // Set before the early returns, so a missing file reports 0 skipped lines.
    if (skipped) *skipped = 0;
    char path[600];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", gvm_hmi_install_folder_path(), GVM_SAMPLE_ROUTES_FILE);
    // snprintf returns the full length it needed, so a path that did not fit is treated like a
    // missing file instead of opening a truncated name.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return;
    FILE* f = gvm_hmi_fopen(path, "rb");
    if (!f) return;
    // A line is short: a file past 64 KiB is not read further.
    std::string text(64 * 1024, '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), f);
    gvm_hmi_fclose(f);
    gvm_hmi_parse_demo_places(text.data(), got, routes, landmarks, skipped);
}

}  // namespace

// The caller gets its own copy, and the constants stay unchanged. Malformed lines of either kind
// count in skipped.
gvm_sample_routes gvm_hmi_sample_routes(int* skipped) {
    gvm_sample_routes routes = k_builtin;
    read_kit_places(&routes, nullptr, skipped);
    return routes;
}

gvm_landmarks gvm_hmi_landmarks(int* skipped) {
    gvm_landmarks landmarks = k_builtin_landmarks;
    read_kit_places(nullptr, &landmarks, skipped);
    return landmarks;
}
