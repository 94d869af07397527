// The generators of the demo packs' art.  Angles are degrees counterclockwise
// from east with y up, as the images' names give them.
#include "tools/packbuild/lib/art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "hmi/toolkit/widgets/dpad.h"
#include "tools/packbuild/lib/art_canvas.h"

namespace packbuild {
namespace {

// The tint of a skin: skins differ in the hue of their main colour.
struct palette {
    colour main, dark, light, accent, white, ink;
};

// Every image is drawn in the hue of skin 0 and turned to a skin's hue
// afterwards, so one drawing serves all skins.
float hue_of(int skin) {
    static constexpr float k_hues[] = {212, 140, 28, 285};
    return skin >= 0 && skin < 4 ? k_hues[skin] : 212.0f + 67.0f * static_cast<float>(skin);
}

palette base_palette() {
    const float hue = hue_of(0);
    return {
        hsv(hue, 0.70f, 0.78f), hsv(hue, 0.80f, 0.38f), hsv(hue, 0.25f, 0.97f), hsv(hue + 150, 0.75f, 0.95f), {1, 1, 1},
        {0.08f, 0.08f, 0.10f}};
}

// Button faces by state: 0 normal, 1 focused, 2 pressed, 3 disabled.
colour face_of(const palette& p, int state) {
    switch (state) {
        case 1:
            return mix(p.main, p.white, 0.25f);
        case 2:
            return p.dark;
        case 3:
            return mix(p.main, {0.6f, 0.6f, 0.6f}, 0.8f);
        default:
            return p.main;
    }
}

struct context {
    const art_request& r;
    canvas& c;
    palette p;
    float w, h, cx, cy, half;  // size, centre, half the smaller side
};

using generator = bool (*)(context& x, std::string* error);

bool number(const std::string& s, int* out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    *out = v;
    return true;
}

std::string param(const art_request& r, const char* key, const char* fallback = "") {
    auto it = r.params.find(key);
    return it == r.params.end() ? fallback : it->second;
}

bool angle_of_name(const context& x, int* angle, std::string* error) {
    if (number(x.r.name, angle)) return true;
    *error = "the image name '" + x.r.name + "' is not an angle";
    return false;
}

// An arrow head pointing east, about the origin, of radius 1.
const std::vector<point> k_arrow = {{1.0f, 0}, {-0.72f, 0.62f}, {-0.38f, 0}, {-0.72f, -0.62f}};

std::vector<point> scaled(const std::vector<point>& pts, float s) {
    std::vector<point> out = pts;
    for (point& q : out) q = {q.x * s, q.y * s};
    return out;
}

bool car_arrow(context& x, std::string* error) {
    int angle = 0;
    if (!angle_of_name(x, &angle, error)) return false;
    const float r = x.half - 1;
    x.c.circle(x.cx, x.cy, r * 0.55f, x.p.light, 0.35f);
    x.c.polygon(turned(scaled(k_arrow, r), static_cast<float>(angle), x.cx, x.cy), x.p.white);
    x.c.polygon(turned(scaled(k_arrow, r * 0.78f), static_cast<float>(angle), x.cx, x.cy), x.p.main);
    return true;
}

bool direction_marker(context& x, std::string* error) {
    int n = 0;
    if (!angle_of_name(x, &n, error)) return false;
    const float r = x.half - 1;
    x.c.circle(x.cx, x.cy, r, x.p.white, 0.85f);
    x.c.ring(x.cx, x.cy, r, r * 0.85f, x.p.dark);
    // Marker n points at the bearing 5 (n - 1) degrees clockwise from north.
    x.c.polygon(turned(scaled(k_arrow, r * 0.7f), 90.0f - 5.0f * static_cast<float>(n - 1), x.cx, x.cy), x.p.accent);
    return true;
}

bool compass(context& x, std::string*) {
    const int step = x.r.index / 3, state = x.r.index % 3;
    const float r = x.half - 1;
    x.c.circle(x.cx, x.cy, r, face_of(x.p, state == 1 ? 1 : state == 2 ? 2 : 0));
    x.c.ring(x.cx, x.cy, r, r * 0.88f, x.p.white, 0.9f);
    const float turn = 90.0f + 10.0f * static_cast<float>(step);
    const std::vector<point> half_needle = {{0.78f, 0}, {0, 0.2f}, {0, -0.2f}};
    x.c.polygon(turned(scaled(half_needle, r), turn, x.cx, x.cy), {0.92f, 0.16f, 0.12f});
    x.c.polygon(turned(scaled(half_needle, r), turn + 180, x.cx, x.cy), x.p.white);
    x.c.circle(x.cx, x.cy, r * 0.1f, x.p.ink);
    return true;
}

bool scale_button(context& x, std::string* error) {
    static const char* const k_labels[] = {"20M", "50M",  "100M", "200M", "500M",  "1KM",  "2KM",
                                           "5KM", "10KM", "20KM", "50KM", "100KM", "200KM"};
    int level = 0;
    if (!number(param(x.r, "level"), &level) || level > 12) {
        *error = "scale: level=0..12 expected";
        return false;
    }
    const int state = x.r.index;
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.3f, x.p.white, 0.9f);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.half * 0.25f, face_of(x.p, state));
    x.c.text_centred(k_labels[level], x.w * 0.12f, x.h * 0.15f, x.w * 0.88f, x.h * 0.62f, x.p.white);
    const float y = x.h * 0.76f;
    x.c.segment({x.w * 0.2f, y}, {x.w * 0.8f, y}, std::max(0.6f, x.h * 0.04f), x.p.white);
    for (float t : {0.2f, 0.8f}) x.c.segment({x.w * t, y - x.h * 0.08f}, {x.w * t, y}, x.h * 0.04f, x.p.white);
    return true;
}

bool shield_digit(context& x, std::string* error) {
    const std::string style = param(x.r, "style", "national");
    int digit = 0;
    const bool part = x.r.name == "left" || x.r.name == "right" ||
                      (x.r.name.size() == 1 && std::string("GSWEN").find(x.r.name) != std::string::npos);
    if (!part && (!number(x.r.name, &digit) || digit > 9)) {
        *error = "shield: the image name must be a digit, a letter G S W E N, left or right";
        return false;
    }
    const bool provincial = style == "provincial";
    if (!provincial && style != "national" && style != "small") {
        *error = "shield: style=provincial|national|small expected";
        return false;
    }
    const colour ground = provincial ? colour{0.98f, 0.82f, 0.10f} : colour{0.80f, 0.10f, 0.10f};
    const colour ink = provincial ? x.p.ink : x.p.white;
    if (x.r.name == "left" || x.r.name == "right") {  // a cap: the ground rounded on its own side
        const bool left = x.r.name == "left";
        x.c.rounded_rect(left ? 0.5f : -x.w, 0.5f, left ? 2 * x.w : x.w - 0.5f, x.h - 0.5f, x.w * 0.8f, ground);
        return true;
    }
    if (!x.r.name.empty() && !std::isdigit(static_cast<unsigned char>(x.r.name[0]))) {  // a letter
        x.c.rounded_rect(0, 0.5f, x.w, x.h - 0.5f, 0, ground);
        x.c.text_centred(x.r.name, x.w * 0.1f, x.h * 0.15f, x.w * 0.9f, x.h * 0.9f, ink);
        return true;
    }
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.w * 0.2f, ground);
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h * 0.18f, x.w * 0.15f, x.p.main, 0.8f);
    const float inset = style == "small" ? 0.22f : 0.12f;
    x.c.text_centred(x.r.name, x.w * inset, x.h * 0.22f, x.w * (1 - inset), x.h * 0.95f, ink);
    return true;
}

bool list_row(context& x, std::string*) {
    int first = 0;
    number(param(x.r, "first", "0"), &first);
    const int state = (first + x.r.index) % 4;
    x.c.rounded_rect(0, 0, x.w, x.h, x.h * 0.2f, face_of(x.p, state), state == 0 ? 0.75f : 0.95f);
    x.c.rounded_rect(0, 0, x.w, x.h * 0.45f, x.h * 0.2f, x.p.white, 0.12f);
    x.c.segment({x.h * 0.3f, x.h - 1.0f}, {x.w - x.h * 0.3f, x.h - 1.0f}, 0.6f, x.p.light, 0.8f);
    return true;
}

// The arrows of a list: up normal, pressed, focused, disabled, then the
// same four pointing down.
bool list_arrow(context& x, std::string*) {
    static constexpr int k_face[4] = {0, 2, 1, 3};  // by image: normal, pressed, focused, disabled
    const bool up = x.r.index < 4;
    const int state = k_face[x.r.index % 4];
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.25f, x.p.dark);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.half * 0.2f, face_of(x.p, state));
    const float r = x.half * 0.55f, dy = up ? -r : r;
    const colour ink = state == 3 ? mix(x.p.white, {0.6f, 0.6f, 0.6f}, 0.7f) : x.p.white;
    x.c.polygon({{x.cx, x.cy + dy * 0.8f}, {x.cx - r, x.cy - dy * 0.5f}, {x.cx + r, x.cy - dy * 0.5f}}, ink);
    return true;
}

// The six rows of a list: normal, pressed, marked, (unused), focused,
// marked pressed.  Light faces under the dark row texts; a marked row
// carries a bar at its left end.
bool list_rows(context& x, std::string*) {
    const int i = x.r.index % 6;
    const bool pressed = i == 1 || i == 5, focused = i == 4, marked = i == 2 || i == 5;
    colour face = x.p.light;
    if (pressed) face = mix(x.p.main, x.p.white, 0.55f);
    if (focused) face = mix(x.p.accent, x.p.white, 0.6f);
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.15f, face);
    x.c.segment({x.h * 0.2f, x.h - 1.0f}, {x.w - x.h * 0.2f, x.h - 1.0f}, 0.6f, x.p.main, 0.8f);
    if (marked) x.c.rounded_rect(2, 3, 2 + std::max(3.0f, x.h * 0.15f), x.h - 3, 1, x.p.accent);
    return true;
}

bool user_point(context& x, std::string*) {
    int first = 0;
    number(param(x.r, "first", "0"), &first);
    const int i = first + x.r.index;
    const colour c = hsv(static_cast<float>(i) * 15.0f, 0.75f, 0.9f);
    const float r = x.half * 0.62f, top = x.cy - x.half * 0.25f;
    x.c.polygon({{x.cx - r * 0.75f, top + r * 0.5f}, {x.cx + r * 0.75f, top + r * 0.5f}, {x.cx, x.h - 1.0f}}, x.p.dark);
    x.c.circle(x.cx, top, r, x.p.dark);
    x.c.circle(x.cx, top, r * 0.82f, c);
    x.c.text_centred(std::to_string(i + 1), x.cx - r * 0.6f, top - r * 0.5f, x.cx + r * 0.6f, top + r * 0.5f,
                     x.p.white);
    return true;
}

// The direction pad over the program's own zone mask: each zone's face with
// soft edges (the share of the 3 x 3 neighbourhood inside the pad), the
// pressed and focused images lit.
bool dpad(context& x, std::string* error) {
    const std::string state = param(x.r, "state", "normal");
    const int s = state == "normal" ? 0 : state == "focused" ? 1 : state == "pressed" ? 2 : -1;
    if (s < 0) {
        *error = "dpad: state=normal|focused|pressed expected";
        return false;
    }
    const int W = x.c.width(), H = x.c.height();
    auto zone = [&](int px, int py) {
        return gvm_hmi_dpad_hit_at(px * 240 / std::max(W, 1), py * 120 / std::max(H, 1));
    };
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            const int z = zone(px, py);
            int inside = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) inside += zone(px + dx, py + dy) != 0;
            if (z == 0 && inside == 0) continue;
            const int shown = z != 0 ? z : 3;
            const colour face = shown <= 2 ? mix(x.p.accent, face_of(x.p, s), 0.3f) : face_of(x.p, s);
            x.c.paint(px, py, face, static_cast<float>(inside) / 9.0f);
        }
    const float sx = static_cast<float>(W) / 240, sy = static_cast<float>(H) / 120;
    struct mark {
        float x, y, angle;
    };
    for (const mark& m : {mark{120, 24, 90}, mark{120, 96, 270}, mark{72, 60, 180}, mark{168, 60, 0}})
        x.c.polygon(turned(scaled(k_arrow, 13 * std::min(sx, sy)), m.angle, m.x * sx, m.y * sy), x.p.white);
    x.c.text_centred("+", 13 * sx, 53 * sy, 37 * sx, 77 * sy, x.p.white);
    x.c.text_centred("-", 203 * sx, 53 * sy, 227 * sx, 77 * sy, x.p.white);
    return true;
}

// The icons of the strips: a disc in a hue of its own with one of four marks.
bool poi_icon(context& x, std::string*) {
    const int i = x.r.index;
    const float r = x.half - 0.5f;
    x.c.circle(x.cx, x.cy, r, x.p.white);
    x.c.circle(x.cx, x.cy, r * 0.82f, hsv(static_cast<float>(i) * 37.0f, 0.8f, 0.85f));
    const float m = r * 0.38f;
    switch (i % 4) {
        case 0:
            x.c.circle(x.cx, x.cy, m, x.p.white);
            break;
        case 1:
            x.c.rounded_rect(x.cx - m, x.cy - m, x.cx + m, x.cy + m, 0, x.p.white);
            break;
        case 2:
            x.c.polygon({{x.cx, x.cy - m * 1.2f}, {x.cx + m * 1.1f, x.cy + m}, {x.cx - m * 1.1f, x.cy + m}}, x.p.white);
            break;
        default:
            x.c.ring(x.cx, x.cy, m * 1.2f, m * 0.6f, x.p.white);
            break;
    }
    return true;
}

// Map symbol icons, named by their symbol code: a hue per code group and a
// shape per style (0 disc, 1 rounded square, 2 diamond), the code's last
// two digits inside.
bool map_icon(context& x, std::string* error) {
    int code = 0, style = 0;
    if (!number(x.r.name, &code) || !number(param(x.r, "style", "0"), &style) || style < 0 || style > 2) {
        *error = "map_icon: a symbol code name and style=0|1|2 expected";
        return false;
    }
    const float r = x.half - 0.5f;
    const colour fill = hsv(static_cast<float>((code / 100) % 16) * 23.0f, 0.75f, 0.85f);
    switch (style) {
        case 0:
            x.c.circle(x.cx, x.cy, r, x.p.white);
            x.c.circle(x.cx, x.cy, r * 0.84f, fill);
            break;
        case 1:
            x.c.rounded_rect(x.cx - r, x.cy - r, x.cx + r, x.cy + r, r * 0.3f, x.p.white);
            x.c.rounded_rect(x.cx - r * 0.82f, x.cy - r * 0.82f, x.cx + r * 0.82f, x.cy + r * 0.82f, r * 0.22f, fill);
            break;
        default:
            x.c.polygon({{x.cx, x.cy - r}, {x.cx + r, x.cy}, {x.cx, x.cy + r}, {x.cx - r, x.cy}}, x.p.white);
            x.c.polygon({{x.cx, x.cy - r * 0.78f},
                         {x.cx + r * 0.78f, x.cy},
                         {x.cx, x.cy + r * 0.78f},
                         {x.cx - r * 0.78f, x.cy}},
                        fill);
            break;
    }
    const std::string digits = std::to_string(code % 100 + 100).substr(1);
    x.c.text_centred(digits, x.cx - r * 0.5f, x.cy - r * 0.4f, x.cx + r * 0.5f, x.cy + r * 0.4f, x.p.white);
    return true;
}

// Camera and facility icons: a warning triangle with the code's kind.
bool camera(context& x, std::string*) {
    const float r = x.half - 0.5f;
    x.c.polygon({{x.cx, x.cy - r}, {x.cx + r, x.cy + r * 0.8f}, {x.cx - r, x.cy + r * 0.8f}}, {0.85f, 0.1f, 0.1f});
    x.c.polygon({{x.cx, x.cy - r * 0.6f}, {x.cx + r * 0.66f, x.cy + r * 0.6f}, {x.cx - r * 0.66f, x.cy + r * 0.6f}},
                x.p.white);
    const std::string kind = x.r.name.size() >= 2 ? x.r.name.substr(x.r.name.size() - 2, 1) : "C";
    x.c.text_centred(kind, x.cx - r * 0.3f, x.cy - r * 0.05f, x.cx + r * 0.3f, x.cy + r * 0.5f, x.p.ink);
    return true;
}

// Route point markers: a flag on a pole whose foot is 4 pixels in from the
// left edge at the bottom, with the point's letter.
bool route_marker(context& x, std::string* error) {
    const std::string kind = param(x.r, "kind");
    static const std::map<std::string, std::pair<std::string, float>> k_kinds = {
        {"start", {"S", 120}}, {"dest", {"D", 0}}, {"avoid", {"X", 40}}, {"via1", {"1", 210}}, {"via2", {"2", 270}}};
    auto it = k_kinds.find(kind);
    if (it == k_kinds.end()) {
        *error = "route_marker: kind=start|dest|avoid|via1|via2 expected";
        return false;
    }
    x.c.segment({4.5f, x.h - 0.5f}, {4.5f, 1.0f}, 1.2f, x.p.ink);
    x.c.rounded_rect(5.5f, 1.0f, x.w - 1.0f, x.h * 0.62f, 2, hsv(it->second.second, 0.8f, 0.9f));
    x.c.text_centred(it->second.first, 7, 2.5f, x.w - 2.5f, x.h * 0.6f - 1.5f, x.p.white);
    return true;
}

// Road-number plates: green for the first set, blue for the second.
bool plate(context& x, std::string*) {
    const bool first = param(x.r, "set", "1") == "1";
    const colour fill = first ? hsv(130, 0.8f, 0.5f) : hsv(215, 0.8f, 0.6f);
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, 4, x.p.white);
    x.c.rounded_rect(2.5f, 2.5f, x.w - 2.5f, x.h - 2.5f, 3, fill);
    return true;
}

bool logo(context& x, std::string*) {
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.25f, x.p.dark);
    x.c.rounded_rect(2, 2, x.w - 2, x.h * 0.5f, x.half * 0.2f, x.p.main, 0.6f);
    x.c.text_centred("BRENVORA", x.w * 0.08f, x.h * 0.12f, x.w * 0.92f, x.h * 0.58f, x.p.white);
    x.c.text_centred("NAVI", x.w * 0.3f, x.h * 0.62f, x.w * 0.7f, x.h * 0.9f, x.p.accent);
    return true;
}

// A slot whose art is not drawn yet: a frame showing its record offset.
bool placeholder(context& x, std::string*) {
    x.c.rounded_rect(0, 0, x.w, x.h, 2, x.p.dark, 0.9f);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, 1, x.p.light, 0.85f);
    x.c.text_centred(x.r.name, 3, 3, x.w - 3, x.h - 3, x.p.dark, std::max(1.0f, x.h / 10));
    return true;
}

// Turns the hue of every visible pixel to the skin's, through a table of
// the RGB565 colours met so far.
void tint(std::vector<uint8_t>& bitmap, int skin) {
    static std::map<int, std::vector<int32_t>> tables;
    std::vector<int32_t>& t = tables[skin];
    if (t.empty()) t.assign(65536, -1);
    for (size_t i = 0; i + 2 < bitmap.size(); i += 3) {
        if (bitmap[i] == 0) continue;
        const uint16_t v = static_cast<uint16_t>(bitmap[i + 1] | bitmap[i + 2] << 8);
        if (t[v] < 0) t[v] = turn_hue(v, hue_of(skin) - hue_of(0));
        bitmap[i + 1] = static_cast<uint8_t>(t[v]);
        bitmap[i + 2] = static_cast<uint8_t>(t[v] >> 8);
    }
}

// The dialogs' background: a dark frame, a light face and a title band.
// Opaque to its edges: the dialogs draw it again over itself without the
// screen below, where soft corners would darken at every draw.
bool dialog_panel(context& x, std::string*) {
    const float band = std::min(x.h * 0.2f, 40.0f);
    x.c.rounded_rect(0, 0, x.w, x.h, 0, x.p.dark);
    x.c.rounded_rect(2.5f, 2.5f, x.w - 2.5f, x.h - 2.5f, 6, x.p.light);
    x.c.rounded_rect(2.5f, 2.5f, x.w - 2.5f, band, 6, x.p.main);
    x.c.rounded_rect(2.5f, band - 6, x.w - 2.5f, band, 0, x.p.main);
    return true;
}

// A labelled answer of a dialog; its run is normal, pressed, focused,
// disabled (a button image group).  The focused face carries an accent
// ring a driver sees at a glance.
bool dialog_button(context& x, std::string*) {
    static constexpr int k_face_state[4] = {0, 2, 1, 3};
    // face=N draws one image of the run (0 normal, 1 pressed, 2 focused, 3
    // disabled) alone.
    int i = x.r.index % 4;
    int face = 0;
    if (number(param(x.r, "face"), &face) && face < 4) i = face;
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.25f, i == 2 ? x.p.accent : x.p.dark);
    const float in = i == 2 ? 3.5f : 1.5f;
    x.c.rounded_rect(in, in, x.w - in, x.h - in, x.h * 0.2f, face_of(x.p, k_face_state[i]));
    const colour ink = i == 3 ? mix(x.p.white, {0.6f, 0.6f, 0.6f}, 0.7f) : x.p.white;
    x.c.text_centred(param(x.r, "label", "OK"), x.w * 0.15f, x.h * 0.22f, x.w * 0.85f, x.h * 0.78f, ink);
    return true;
}

// The dialogs' icons: information, warning and error.
bool dialog_icon(context& x, std::string*) {
    const float r = x.half * 0.9f;
    switch (x.r.index % 3) {
        case 0:
            x.c.circle(x.cx, x.cy, r, x.p.main);
            x.c.circle(x.cx, x.cy - r * 0.5f, r * 0.14f, x.p.white);
            x.c.segment({x.cx, x.cy - r * 0.2f}, {x.cx, x.cy + r * 0.55f}, r * 0.12f, x.p.white);
            break;
        case 1:
            x.c.polygon({{x.cx, x.cy - r}, {x.cx + r, x.cy + r * 0.8f}, {x.cx - r, x.cy + r * 0.8f}},
                        hsv(45, 0.85f, 0.95f));
            x.c.segment({x.cx, x.cy - r * 0.35f}, {x.cx, x.cy + r * 0.25f}, r * 0.1f, x.p.ink);
            x.c.circle(x.cx, x.cy + r * 0.52f, r * 0.11f, x.p.ink);
            break;
        default:
            x.c.circle(x.cx, x.cy, r, hsv(0, 0.8f, 0.85f));
            x.c.segment({x.cx - r * 0.4f, x.cy - r * 0.4f}, {x.cx + r * 0.4f, x.cy + r * 0.4f}, r * 0.12f, x.p.white);
            x.c.segment({x.cx - r * 0.4f, x.cy + r * 0.4f}, {x.cx + r * 0.4f, x.cy - r * 0.4f}, r * 0.12f, x.p.white);
            break;
    }
    return true;
}

// A check box (ticked, then empty) or a mark (on, then off): a box with a
// tick, or a filled dot against a hollow ring.
bool check_mark(context& x, std::string*) {
    const bool on = x.r.index % 2 == 0;
    if (param(x.r, "shape", "box") == "dot") {
        x.c.ring(x.cx, x.cy, x.half * 0.85f, x.half * 0.65f, x.p.dark);
        if (on) x.c.circle(x.cx, x.cy, x.half * 0.45f, x.p.accent);
        return true;
    }
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, 3, x.p.dark);
    x.c.rounded_rect(2.5f, 2.5f, x.w - 2.5f, x.h - 2.5f, 2, x.p.white);
    if (on) {
        const float t = std::max(1.2f, x.half * 0.14f);
        x.c.segment({x.w * 0.22f, x.h * 0.52f}, {x.w * 0.42f, x.h * 0.74f}, t, x.p.main);
        x.c.segment({x.w * 0.42f, x.h * 0.74f}, {x.w * 0.8f, x.h * 0.26f}, t, x.p.main);
    }
    return true;
}

// The keys of the on-screen keyboard.  A run of triples (normal, focused,
// pressed) or, with faces=4, of groups (normal, pressed, focused,
// disabled); the label of a triple comes from its set (letters A..Z; the
// digits, then the 16 symbols) or is `label`.
std::string key_label(const art_request& r, int group) {
    static const char k_digits[] = "0123456789.,:-\"+_;()/@#*%&";
    const std::string set = param(r, "set");
    if (set == "letters" && group < 26) return std::string(1, static_cast<char>('A' + group));
    if (set == "digits" && group < 26) return std::string(1, k_digits[group]);
    return param(r, "label");
}

bool key(context& x, std::string*) {
    static constexpr int k_triple_state[3] = {0, 1, 2};
    static constexpr int k_group_state[4] = {0, 2, 1, 3};
    const bool groups = param(x.r, "faces", "3") == "4";
    const int faces = groups ? 4 : 3;
    const int state = groups ? k_group_state[x.r.index % 4] : k_triple_state[x.r.index % 3];
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.25f, state == 1 ? x.p.accent : x.p.dark);
    const float in = state == 1 ? 3.0f : 1.5f;
    x.c.rounded_rect(in, in, x.w - in, x.h - in, x.half * 0.2f, face_of(x.p, state));
    const std::string label = key_label(x.r, x.r.index / faces);
    const colour ink = state == 3 ? mix(x.p.white, {0.6f, 0.6f, 0.6f}, 0.7f) : x.p.white;
    // label_at=left keeps the face from its middle on free for what the
    // screen draws there (the satellite count on the GPS button, from 5
    // pixels left of the middle): the label's first letter, left of that.
    if (param(x.r, "label_at") == "left") {
        if (!label.empty())
            x.c.text_centred(label.substr(0, 1), x.w * 0.08f, x.h * 0.2f, x.w / 2 - 6, x.h * 0.8f, ink,
                             std::max(1.0f, x.h / 12));
        return true;
    }
    if (!label.empty())
        x.c.text_centred(label, x.w * 0.12f, x.h * 0.2f, x.w * 0.88f, x.h * 0.8f, ink, std::max(1.0f, x.h / 12));
    return true;
}

// The five strokes (horizontal, vertical, left-falling, dot, turning): a
// stroke key's triple (faces=3), or the typed stroke alone on a clear ground
// (it is drawn over the box of the typed strokes).
bool stroke(context& x, std::string*) {
    const bool keys = param(x.r, "faces", "1") == "3";
    const int shape = keys ? x.r.index / 3 : x.r.index;
    const int state = keys ? x.r.index % 3 : 0;
    colour ink = x.p.ink;
    if (keys) {
        x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.25f, state == 1 ? x.p.accent : x.p.dark);
        const float in = state == 1 ? 3.0f : 1.5f;
        x.c.rounded_rect(in, in, x.w - in, x.h - in, x.half * 0.2f, face_of(x.p, state));
        ink = x.p.white;
    }
    const float s = x.half * 0.6f, t = std::max(1.0f, x.half * 0.09f);
    const point c{x.cx, x.cy};
    switch (shape % 5) {
        case 0:
            x.c.segment({c.x - s, c.y}, {c.x + s, c.y}, t, ink);
            break;
        case 1:
            x.c.segment({c.x, c.y - s}, {c.x, c.y + s}, t, ink);
            break;
        case 2:
            x.c.segment({c.x + s * 0.5f, c.y - s}, {c.x - s * 0.6f, c.y + s}, t, ink);
            break;
        case 3:
            x.c.segment({c.x - s * 0.25f, c.y - s * 0.35f}, {c.x + s * 0.25f, c.y + s * 0.35f}, t * 1.4f, ink);
            break;
        default:
            x.c.segment({c.x - s, c.y - s * 0.7f}, {c.x + s * 0.6f, c.y - s * 0.7f}, t, ink);
            x.c.segment({c.x + s * 0.6f, c.y - s * 0.7f}, {c.x + s * 0.2f, c.y + s}, t, ink);
            break;
    }
    return true;
}

// The keyboard's background and the strokes' box: a plain panel.
bool key_panel(context& x, std::string*) {
    const bool light = param(x.r, "tone") == "light";
    x.c.rounded_rect(0, 0, x.w, x.h, 0, x.p.dark);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, 2, light ? x.p.white : mix(x.p.dark, x.p.main, 0.35f));
    return true;
}

// The pictograms of the skin buttons: a route to a pin, an address book,
// a dotted track, a gear, a question mark, a power sign, a bell.
void pictogram(context& x, const std::string& kind, float cx, float cy, float r, colour ink) {
    const float t = std::max(1.0f, r * 0.1f);
    if (kind == "route") {
        x.c.segment({cx - r, cy + r * 0.8f}, {cx - r * 0.2f, cy + r * 0.1f}, t, ink);
        x.c.segment({cx - r * 0.2f, cy + r * 0.1f}, {cx + r * 0.5f, cy + r * 0.2f}, t, ink);
        x.c.circle(cx + r * 0.5f, cy - r * 0.35f, r * 0.38f, ink);
        x.c.circle(cx + r * 0.5f, cy - r * 0.35f, r * 0.15f, x.p.dark);
    } else if (kind == "book") {
        x.c.rounded_rect(cx - r * 0.75f, cy - r, cx + r * 0.75f, cy + r, r * 0.1f, ink);
        for (int i = 0; i < 3; ++i) {
            const float y = cy - r * 0.45f + static_cast<float>(i) * r * 0.45f;
            x.c.segment({cx - r * 0.4f, y}, {cx + r * 0.45f, y}, t * 0.8f, x.p.dark);
        }
    } else if (kind == "track") {
        for (int i = 0; i < 7; ++i) {
            const float a = static_cast<float>(i) / 6.0f;
            x.c.circle(cx - r + 2 * r * a, cy + r * 0.6f * std::sin(a * 6.28f), t * 1.3f, ink);
        }
    } else if (kind == "gear") {
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 0.785f;
            x.c.segment({cx, cy}, {cx + r * std::cos(a), cy + r * std::sin(a)}, r * 0.16f, ink);
        }
        x.c.circle(cx, cy, r * 0.72f, ink);
        x.c.circle(cx, cy, r * 0.3f, x.p.dark);
    } else if (kind == "help") {
        x.c.ring(cx, cy, r, r * 0.84f, ink);
        x.c.circle(cx, cy - r * 0.45f, r * 0.13f, ink);
        x.c.segment({cx, cy - r * 0.15f}, {cx, cy + r * 0.55f}, r * 0.11f, ink);
    } else if (kind == "power") {
        x.c.ring(cx, cy + r * 0.1f, r * 0.85f, r * 0.85f - t * 1.6f, ink);
        x.c.segment({cx, cy - r}, {cx, cy}, t * 1.4f, ink);
    } else if (kind == "up" || kind == "down") {
        const float dy = kind == "up" ? -r : r;
        x.c.polygon({{cx, cy + dy}, {cx - r * 1.2f, cy - dy * 0.6f}, {cx + r * 1.2f, cy - dy * 0.6f}}, ink);
    } else if (kind == "bell") {
        x.c.polygon({{cx - r * 0.7f, cy + r * 0.5f},
                     {cx - r * 0.5f, cy - r * 0.5f},
                     {cx + r * 0.5f, cy - r * 0.5f},
                     {cx + r * 0.7f, cy + r * 0.5f}},
                    ink);
        x.c.circle(cx, cy - r * 0.5f, r * 0.5f, ink);
        x.c.circle(cx, cy + r * 0.72f, r * 0.18f, ink);
    }
}

// The label of a request: `label` with '_' standing for a space.
std::string spaced_label(const art_request& r) {
    std::string label = param(r, "label");
    std::replace(label.begin(), label.end(), '_', ' ');
    return label;
}

// A button of the settings, help and start-up screens: its four images in
// the order normal, focused, pressed, disabled, a label and, with `icon`, a
// pictogram above it.  Opaque to its edges, so that a state drawn over
// another leaves no trace of it.  The focused face carries an accent ring;
// with marked=yes (a chosen entry) the faces are tinted with the accent;
// with mark=left the label keeps clear of a mark laid over the button's
// top-left corner (at most two thirds of its height square); with
// mark=option (an option whose tick or radio mark the screen lays over the
// button's left end) it keeps clear of a square at that end; `first` names
// the state of the run's first image and state=N draws face N alone.
bool skin_button(context& x, std::string*) {
    int first = 0;
    number(param(x.r, "first", "0"), &first);
    const std::string one = param(x.r, "state");
    const int state = one.empty() ? (first + x.r.index) % 4 : std::clamp(std::atoi(one.c_str()), 0, 3);
    x.c.rounded_rect(0, 0, x.w, x.h, 0, state == 1 ? x.p.accent : x.p.dark);
    const float in = state == 1 ? std::max(3.0f, x.half * 0.06f) : 1.5f;
    const colour face =
        param(x.r, "marked") == "yes" ? mix(face_of(x.p, state), x.p.accent, 0.45f) : face_of(x.p, state);
    x.c.rounded_rect(in, in, x.w - in, x.h - in, std::min(8.0f, x.half * 0.2f), face);
    const colour ink = state == 3 ? mix(x.p.white, {0.6f, 0.6f, 0.6f}, 0.7f) : x.p.white;
    const std::string icon = param(x.r, "icon");
    const float label_top = icon.empty() ? x.h * 0.2f : x.h * 0.66f;
    // A pictogram without a label takes the middle of the face.
    if (!icon.empty() && spaced_label(x.r).empty())
        pictogram(x, icon, x.cx, x.cy, std::min(x.w, x.h) * 0.3f, ink);
    else if (!icon.empty())
        pictogram(x, icon, x.cx, x.h * 0.36f, std::min(x.w, x.h) * 0.2f, ink);
    const std::string mark = param(x.r, "mark");
    float label_left = x.w * 0.1f, label_right = x.w * 0.9f;
    if (mark == "left") {
        label_left = x.h * 0.85f;
        label_right = x.w * 0.95f;
    } else if (mark == "option") {
        label_left = std::min(x.h * 1.15f, x.w * 0.3f);
        label_right = x.w * 0.96f;
    }
    x.c.text_centred(spaced_label(x.r), label_left, label_top, label_right, x.h * 0.84f, ink,
                     std::max(1.0f, x.h / 12));
    return true;
}

// A title bar (dark, a light line at its foot) or, with tone=light, a
// bottom strip (light, a dark line at its head), with `label` centred; with
// clear=F the label keeps F times the bar's height clear at both ends, for
// the title bar's corner buttons on a narrow display.
bool title_band(context& x, std::string*) {
    const bool light = param(x.r, "tone") == "light";
    x.c.rounded_rect(0, 0, x.w, x.h, 0, light ? x.p.light : x.p.dark);
    x.c.rounded_rect(0, light ? 0 : x.h - 2, x.w, light ? 2 : x.h, 0, x.p.main);
    const std::string label = spaced_label(x.r);
    const float clear = std::max(x.w * 0.2f, x.h * std::strtof(param(x.r, "clear", "0").c_str(), nullptr));
    if (!label.empty()) x.c.text_centred(label, clear, x.h * 0.22f, x.w - clear, x.h * 0.78f, x.p.white);
    return true;
}

// A notice panel (the start-up reminder's picture): the dialogs' panel, a
// pictogram and a label; opaque.
// With high=yes both stand in the upper half, clear of buttons laid over
// the lower part.
bool notice(context& x, std::string* error) {
    dialog_panel(x, error);
    const float band = std::min(x.h * 0.2f, 40.0f);
    const bool high = param(x.r, "high") == "yes";
    pictogram(x, param(x.r, "icon", "bell"), x.cx, band + (x.h - band) * (high ? 0.18f : 0.35f), x.half * 0.22f,
              x.p.main);
    const float text_top = band + (x.h - band) * (high ? 0.36f : 0.62f);
    x.c.text_centred(spaced_label(x.r), x.w * 0.08f, text_top, x.w * 0.92f, high ? x.h * 0.6f : x.h * 0.9f, x.p.ink,
                     std::max(1.0f, x.h / 40));
    return true;
}

// A help picture (the button guide's explanations, the illustrated help
// pages, their caption strips): a light page under a band with `label`,
// a framed area standing for what the picture explains, and the picture's
// skin entry number large in the middle, so that a frame shows which
// picture is up.  Opaque.
bool help_picture(context& x, std::string*) {
    x.c.rounded_rect(0, 0, x.w, x.h, 0, x.p.dark);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, 0, x.p.light);
    const float band = std::min(x.h * 0.3f, std::max(8.0f, x.h * 0.12f));
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, band, 0, x.p.main);
    const std::string label = spaced_label(x.r);
    // Clear of the title-bar buttons a page picture lies under.
    if (!label.empty()) x.c.text_centred(label, x.w * 0.27f, 2, x.w * 0.73f, band - 1, x.p.white);
    const float in = std::max(3.0f, x.half * 0.12f);
    if (x.h - band > 3 * in) {
        x.c.rounded_rect(in, band + in, x.w - in, x.h - in, std::min(8.0f, in), x.p.white, 0.9f);
        x.c.text_centred("NO. " + x.r.name, x.w * 0.2f, band + in * 1.5f, x.w * 0.8f, x.h - in * 1.5f, x.p.accent);
    }
    return true;
}

// The mark at the centre of a map that does not follow the car: a ring
// with a cross through it, light on dark so it shows on every map colour.
bool centre_mark(context& x, std::string*) {
    const float r = x.half - 1, t = std::max(0.8f, x.half * 0.08f);
    x.c.ring(x.cx, x.cy, r, r * 0.7f, x.p.ink, 0.8f);
    x.c.ring(x.cx, x.cy, r * 0.9f, r * 0.78f, x.p.white);
    x.c.segment({x.cx - r, x.cy}, {x.cx + r, x.cy}, t * 1.8f, x.p.ink, 0.8f);
    x.c.segment({x.cx, x.cy - r}, {x.cx, x.cy + r}, t * 1.8f, x.p.ink, 0.8f);
    x.c.segment({x.cx - r, x.cy}, {x.cx + r, x.cy}, t, x.p.accent);
    x.c.segment({x.cx, x.cy - r}, {x.cx, x.cy + r}, t, x.p.accent);
    return true;
}

// A digit of the distance and scale read-outs, named by its value, dark on
// a clear ground.
bool digit(context& x, std::string*) {
    x.c.text_centred(x.r.name, 0, 0, x.w, x.h, x.p.ink);
    return true;
}

// The read-out's other images: the decimal point, the "k" and "m" of the
// unit, the colon, and the blank digit of a dashed time (a dash).
bool readout(context& x, std::string* error) {
    static const std::pair<const char*, const char*> k_faces[] = {
        {"point", "."}, {"k", "k"}, {"m", "m"}, {"colon", ":"}, {"blank", "-"}};
    for (const auto& [name, face] : k_faces)
        if (x.r.name == name) {
            x.c.text_centred(face, 0, 0, x.w, x.h, x.p.ink);
            return true;
        }
    *error = "readout: names point, k, m, colon or blank expected";
    return false;
}

// The tool bar's toggle of the map screens that hide their tool bar: a
// face with a chevron pointing where the tool bar goes (dir=up brings it
// up, dir=down puts it away) and `label` beside it.
bool bar_toggle(context& x, std::string*) {
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.3f, x.p.dark, 0.9f);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.h * 0.25f, x.p.main);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h * 0.45f, x.h * 0.25f, x.p.white, 0.12f);
    const bool up = param(x.r, "dir") != "down";
    const float r = x.h * 0.22f, cx = x.h * 0.6f, dy = up ? -r : r;
    x.c.polygon({{cx, x.cy + dy * 0.8f}, {cx - r, x.cy - dy * 0.5f}, {cx + r, x.cy - dy * 0.5f}}, x.p.white);
    x.c.text_centred(spaced_label(x.r), x.h * 1.05f, x.h * 0.2f, x.w - x.h * 0.25f, x.h * 0.8f, x.p.white);
    return true;
}

// A numbered pin: a round head over a point at the bottom middle, the head
// left light for the number.
bool pin(context& x, std::string*) {
    const float r = std::min(x.w * 0.5f - 1, x.h * 0.36f);
    x.c.polygon({{x.cx - r * 0.6f, r * 1.6f}, {x.cx + r * 0.6f, r * 1.6f}, {x.cx, x.h - 0.5f}}, x.p.accent);
    x.c.circle(x.cx, r + 0.5f, r, x.p.accent);
    x.c.circle(x.cx, r + 0.5f, r * 0.78f, x.p.white);
    return true;
}

// The road-name box and the map's bottom bar: a dark translucent band.
// tone=light: a light band framed dark, for the dark digits of the status
// strip; tone=grey: the same greyed (a box whose setting is off).
bool name_band(context& x, std::string*) {
    if (param(x.r, "tone") == "grey") {
        x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.3f, x.p.dark, 0.85f);
        x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.h * 0.25f, mix(x.p.white, {0.55f, 0.55f, 0.55f}, 0.6f));
        return true;
    }
    if (param(x.r, "tone") == "light") {
        x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.3f, x.p.dark, 0.85f);
        x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.h * 0.25f, x.p.white, 0.85f);
        return true;
    }
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.3f, x.p.dark, 0.8f);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h * 0.45f, x.h * 0.25f, x.p.white, 0.12f);
    return true;
}

// The navigation badge of a map with a route: a small tag with its label.
bool badge(context& x, std::string*) {
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.3f, x.p.dark, 0.9f);
    x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.half * 0.25f, x.p.main);
    x.c.text_centred(param(x.r, "label", "NAV"), x.w * 0.12f, x.h * 0.2f, x.w * 0.88f, x.h * 0.8f, x.p.white);
    return true;
}

// A gesture picture of the gesture screen, named by its stroke (ccw, cw,
// check, right, down, left, up, or unknown for the not-recognised one):
// the stroke in white with an arrow head at its end on a round panel, the
// panel darker with night=yes.
bool gesture(context& x, std::string*) {
    const float r = x.half - 1, t = std::max(1.5f, r * 0.07f);
    const bool night = param(x.r, "night") == "yes";
    x.c.circle(x.cx, x.cy, r, night ? x.p.dark : x.p.main, 0.85f);
    x.c.ring(x.cx, x.cy, r, r * 0.92f, x.p.white, 0.8f);
    const colour ink = x.p.white;
    const auto head = [&](point at, float degrees) {
        x.c.polygon(turned(scaled(k_arrow, r * 0.22f), degrees, at.x, at.y), ink);
    };
    const auto line = [&](point a, point b, float degrees) {
        x.c.segment(a, b, t, ink);
        head(b, degrees);
    };
    const std::string& n = x.r.name;
    const float s = r * 0.55f;
    if (n == "right") line({x.cx - s, x.cy}, {x.cx + s, x.cy}, 0);
    else if (n == "left") line({x.cx + s, x.cy}, {x.cx - s, x.cy}, 180);
    else if (n == "up") line({x.cx, x.cy + s}, {x.cx, x.cy - s}, 90);
    else if (n == "down") line({x.cx, x.cy - s}, {x.cx, x.cy + s}, 270);
    else if (n == "check") {
        const point a{x.cx - s, x.cy - s * 0.1f}, b{x.cx - s * 0.3f, x.cy + s * 0.6f}, c{x.cx + s, x.cy - s * 0.8f};
        x.c.segment(a, b, t, ink);
        line(b, c, 47);
    } else if (n == "ccw" || n == "cw") {
        // An arc of 300 degrees from the top, turning the named way.
        const float sign = n == "ccw" ? 1.0f : -1.0f;
        constexpr float k_rad = 3.14159265f / 180.0f;
        point last{x.cx, x.cy - s};
        for (int i = 1; i <= 30; ++i) {
            const float a = (90.0f + sign * 10.0f * static_cast<float>(i)) * k_rad;
            const point next{x.cx + s * std::cos(a), x.cy - s * std::sin(a)};
            x.c.segment(last, next, t, ink);
            last = next;
        }
        head(last, 90.0f + sign * 300.0f + sign * 90.0f);
    } else {
        x.c.text_centred("?", 0, 0, x.w, x.h, ink);
    }
    return true;
}

// The no-signal mark: the GPS tag struck through in red.
bool no_signal(context& x, std::string*) {
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.half * 0.3f, x.p.dark, 0.9f);
    x.c.text_centred("GPS", x.w * 0.12f, x.h * 0.2f, x.w * 0.88f, x.h * 0.8f, x.p.white);
    x.c.segment({x.w * 0.12f, x.h * 0.85f}, {x.w * 0.88f, x.h * 0.15f}, std::max(1.0f, x.h * 0.07f),
                {0.9f, 0.1f, 0.1f});
    return true;
}

// A panel of the speed-camera approach bar: the camera sign ("cam") or a
// speed-limit disc with its number ("lt50" for the limits below 50) in the
// upper part, the trough of the bar along the lower part.
bool camera_panel(context& x, std::string*) {
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.15f, x.p.dark, 0.8f);
    x.c.rounded_rect(1.5f, x.h * 0.58f, x.w - 1.5f, x.h - 2.5f, 1, {0.1f, 0.1f, 0.1f}, 0.7f);
    const float r = x.h * 0.26f, cy = x.h * 0.3f, cx = x.w * 0.5f;
    if (x.r.name == "cam") {
        x.c.polygon({{cx, cy - r}, {cx + r * 1.1f, cy + r * 0.9f}, {cx - r * 1.1f, cy + r * 0.9f}},
                    {0.85f, 0.1f, 0.1f});
        x.c.polygon({{cx, cy - r * 0.55f}, {cx + r * 0.7f, cy + r * 0.65f}, {cx - r * 0.7f, cy + r * 0.65f}},
                    x.p.white);
        x.c.circle(cx, cy + r * 0.25f, r * 0.22f, x.p.ink);
        return true;
    }
    x.c.circle(cx, cy, r, {0.85f, 0.1f, 0.1f});
    x.c.circle(cx, cy, r * 0.78f, x.p.white);
    x.c.text_centred(x.r.name == "lt50" ? "<50" : x.r.name, cx - r * 0.7f, cy - r * 0.55f, cx + r * 0.7f,
                     cy + r * 0.55f, x.p.ink);
    return true;
}

// The map's volume bar: "bar" a dark translucent column with the knob's
// trough and a wedge growing towards the top (loud), "knob" the slab the
// pen moves, "speaker" and "muted" the speaker drawn at the bar's bottom
// (muted: struck through in red).
bool volume(context& x, std::string* error) {
    const colour red{0.9f, 0.1f, 0.1f};
    if (x.r.name == "bar") {
        x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.w * 0.25f, x.p.dark, 0.75f);
        const float top = x.w * 0.3f, bottom = x.h - x.w * 0.6f;
        x.c.polygon({{x.cx, bottom}, {x.w * 0.78f, top}, {x.w * 0.22f, top}}, x.p.light, 0.5f);
        x.c.rounded_rect(x.cx - 1.5f, top, x.cx + 1.5f, bottom, 1, x.p.white, 0.9f);
        return true;
    }
    if (x.r.name == "knob") {
        x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.4f, x.p.ink, 0.9f);
        x.c.rounded_rect(1.5f, 1.5f, x.w - 1.5f, x.h - 1.5f, x.h * 0.35f, x.p.accent);
        x.c.segment({x.w * 0.2f, x.cy}, {x.w * 0.8f, x.cy}, std::max(0.6f, x.h * 0.08f), x.p.white);
        return true;
    }
    if (x.r.name != "speaker" && x.r.name != "muted") {
        *error = "volume: names bar, knob, speaker or muted expected";
        return false;
    }
    const float r = x.half * 0.8f, left = x.cx - r;
    x.c.rounded_rect(left, x.cy - r * 0.35f, left + r * 0.5f, x.cy + r * 0.35f, 0, x.p.white);
    x.c.polygon({{left + r * 0.45f, x.cy - r * 0.35f},
                 {left + r * 1.1f, x.cy - r},
                 {left + r * 1.1f, x.cy + r},
                 {left + r * 0.45f, x.cy + r * 0.35f}},
                x.p.white);
    if (x.r.name == "muted") {
        const float t = std::max(0.8f, x.half * 0.1f);
        x.c.segment({left + r * 1.3f, x.cy - r * 0.5f}, {left + r * 2.0f, x.cy + r * 0.5f}, t, red);
        x.c.segment({left + r * 1.3f, x.cy + r * 0.5f}, {left + r * 2.0f, x.cy - r * 0.5f}, t, red);
        return true;
    }
    // Two sound arcs to the right of the cone.
    const float t = std::max(0.8f, x.half * 0.1f), ax = left + r * 1.15f;
    for (const float arc : {r * 0.5f, r * 0.85f})
        x.c.fill(ax, x.cy - arc, ax + arc, x.cy + arc, x.p.white, 1, [&](float px, float py) {
            const float d = std::hypot(px - ax, py - x.cy);
            return px > ax + t && d <= arc && d >= arc - t;
        });
    return true;
}

// One segment of the approach bar.
bool bar_segment(context& x, std::string*) {
    x.c.rounded_rect(0, 0, x.w, x.h, 0, {0.98f, 0.6f, 0.1f});
    return true;
}

// The POI balloon: a bubble whose tail points at the bottom-left corner
// (the point the balloon stands over); "many" stacks a second bubble behind.
bool balloon(context& x, std::string*) {
    const bool many = x.r.name == "many";
    const float top = many ? x.h * 0.12f : 0.5f, right = many ? x.w * 0.88f : x.w - 0.5f;
    if (many) x.c.rounded_rect(x.w * 0.12f, 0.5f, x.w - 0.5f, x.h * 0.56f, x.half * 0.3f, x.p.dark, 0.85f);
    x.c.polygon({{0.5f, x.h - 0.5f}, {x.w * 0.2f, x.h * 0.6f}, {x.w * 0.45f, x.h * 0.6f}}, x.p.accent);
    x.c.rounded_rect(0.5f, top, right, x.h * 0.68f, x.half * 0.3f, x.p.accent);
    x.c.rounded_rect(2.0f, top + 1.5f, right - 1.5f, x.h * 0.68f - 1.5f, x.half * 0.25f, x.p.white);
    x.c.circle(right * 0.5f, (top + x.h * 0.68f) * 0.5f, x.half * 0.18f, x.p.accent);
    return true;
}

// The sky over the perspective map, by day or by night: a gradient to the
// horizon with clouds or stars placed so that the right edge continues the
// left one (the strip scrolls and is drawn twice side by side).
bool sky(context& x, std::string*) {
    const bool night = x.r.name == "night";
    const colour top = night ? colour{0.02f, 0.03f, 0.12f} : colour{0.25f, 0.5f, 0.9f};
    const colour low = night ? colour{0.1f, 0.12f, 0.3f} : colour{0.75f, 0.87f, 0.98f};
    for (int row = 0; row < static_cast<int>(x.h); ++row) {
        const float t = x.h > 1 ? static_cast<float>(row) / (x.h - 1) : 1;
        x.c.rounded_rect(0, static_cast<float>(row), x.w, static_cast<float>(row + 1), 0, mix(top, low, t));
    }
    const int marks = night ? 24 : 5;
    for (int i = 0; i < marks; ++i) {
        const float at = x.w * (static_cast<float>(i) + 0.37f * static_cast<float>(i % 3)) / static_cast<float>(marks);
        const float y = x.h * (night ? 0.15f + 0.6f * static_cast<float>((i * 7) % 10) / 10 : 0.45f);
        for (float shift : {-x.w, 0.0f, x.w}) {
            if (night) {
                x.c.circle(at + shift, y, std::max(0.6f, x.h * 0.03f), {1, 1, 0.9f});
                continue;
            }
            const float r = x.h * 0.18f;
            for (float dx : {-1.2f, 0.0f, 1.2f})
                x.c.circle(at + shift + dx * r, y + (dx == 0 ? -r * 0.4f : 0), r, x.p.white, 0.85f);
        }
    }
    return true;
}

// The turn image of the next-maneuver panel: a road coming up from the
// bottom that bends into the direction of the turn, an arrow head at its
// end, white on a dark plate so it reads on any map.  Named by the turn.
bool turn(context& x, std::string* error) {
    static const std::pair<const char*, float> k_turns[] = {{"straight", 90},     {"slight_right", 45}, {"right", 0},
                                                            {"sharp_right", -45}, {"sharp_left", 225},  {"left", 180},
                                                            {"slight_left", 135}};
    float angle = -1;
    for (const auto& [name, a] : k_turns)
        if (x.r.name == name) angle = a;
    if (angle < -90) {
        *error = "turn: unknown name " + x.r.name;
        return false;
    }
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.15f, x.p.dark);
    const float r = x.h * 0.36f, stem = std::max(1.5f, x.h * 0.09f);
    const point base{x.cx, x.h - 3}, bend{x.cx, x.cy + r * 0.15f};
    const float rad = angle * 3.14159265f / 180;
    const point tip{bend.x + std::cos(rad) * r * 0.75f, bend.y - std::sin(rad) * r * 0.75f};
    for (const auto& [w, c] : {std::pair{stem * 1.5f, x.p.ink}, std::pair{stem, x.p.white}}) {
        x.c.segment(base, bend, w, c);
        x.c.segment(bend, tip, w, c);
        x.c.circle(bend.x, bend.y, w, c);
    }
    x.c.polygon(turned(scaled(k_arrow, r * 0.55f), angle, tip.x, tip.y), x.p.white);
    return true;
}

// A row of the facility list: a dark plate with the facility's mark at its
// left (kind=exit, service, fork or toll); the sign text and the distance
// go to its right on the map screen.
bool facility_row(context& x, std::string* error) {
    const std::string kind = param(x.r, "kind");
    x.c.rounded_rect(0.5f, 0.5f, x.w - 0.5f, x.h - 0.5f, x.h * 0.15f, x.p.dark, 0.85f);
    const float side = std::min(x.h - 6, x.w * 0.22f), left = 3, top = (x.h - side) / 2;
    const float mx = left + side / 2, my = top + side / 2, r = side * 0.4f;
    const colour green{0.1f, 0.55f, 0.25f}, blue{0.15f, 0.35f, 0.8f}, orange{0.9f, 0.5f, 0.1f};
    if (kind == "exit") {
        x.c.rounded_rect(left, top, left + side, top + side, side * 0.12f, green);
        x.c.segment({mx - r * 0.6f, my + r * 0.6f}, {mx + r * 0.2f, my - r * 0.2f}, side * 0.07f, x.p.white);
        x.c.polygon(turned(scaled(k_arrow, r * 0.6f), 45, mx + r * 0.25f, my - r * 0.25f), x.p.white);
    } else if (kind == "service") {
        x.c.rounded_rect(left, top, left + side, top + side, side * 0.12f, blue);
        x.c.text_centred("P", left, top, left + side, top + side, x.p.white);
    } else if (kind == "fork") {
        x.c.rounded_rect(left, top, left + side, top + side, side * 0.12f, green);
        const point root{mx, my + r * 0.8f}, split{mx, my + r * 0.1f};
        x.c.segment(root, split, side * 0.06f, x.p.white);
        for (float a : {60.0f, 120.0f}) {
            const float rad = a * 3.14159265f / 180;
            const point end{split.x + std::cos(rad) * r * 0.6f, split.y - std::sin(rad) * r * 0.6f};
            x.c.segment(split, end, side * 0.06f, x.p.white);
            x.c.polygon(turned(scaled(k_arrow, r * 0.35f), a, end.x, end.y), x.p.white);
        }
    } else if (kind == "toll") {
        x.c.rounded_rect(left, top, left + side, top + side, side * 0.12f, orange);
        x.c.rounded_rect(mx - r * 0.8f, my - r * 0.7f, mx + r * 0.8f, my - r * 0.45f, 0, x.p.white);
        for (float dx : {-0.6f, 0.0f, 0.6f})
            x.c.rounded_rect(mx + r * dx - r * 0.12f, my - r * 0.45f, mx + r * dx + r * 0.12f, my + r * 0.8f, 0,
                             x.p.white);
    } else {
        *error = "facility_row: unknown kind " + kind;
        return false;
    }
    return true;
}

// The GPS status screen's sky plot picture, as large as the display: the
// plot's disc with its horizon, the 30 and 60 degree elevation rings, the
// two axes and the four bearings, centred where the display's layout puts
// the plot.  plots=WxH:CX:CY:R,... gives centre and radius by display size;
// the rest of the picture is transparent.
bool sky_plot(context& x, std::string* error) {
    const std::string sizes = param(x.r, "plots");
    const std::string key = std::to_string(static_cast<int>(x.w)) + "x" + std::to_string(static_cast<int>(x.h)) + ":";
    const size_t at = sizes.find(key);
    int v[3] = {0, 0, 0};
    if (at == std::string::npos || (at != 0 && sizes[at - 1] != ',')) {
        *error = "sky_plot: no plot for " + key;
        return false;
    }
    size_t pos = at + key.size();
    for (int& n : v) {
        const size_t end = sizes.find_first_of(":,", pos);
        if (!number(sizes.substr(pos, end - pos), &n)) {
            *error = "sky_plot: a bad plot for " + key;
            return false;
        }
        pos = end == std::string::npos ? sizes.size() : end + 1;
    }
    const float cx = static_cast<float>(v[0]), cy = static_cast<float>(v[1]), r = static_cast<float>(v[2]);
    const float line = std::max(0.8f, r / 80.0f);
    x.c.circle(cx, cy, r + 2, x.p.dark, 0.9f);
    x.c.circle(cx, cy, r, mix(x.p.dark, x.p.main, 0.35f));
    for (float e : {0.0f, 30.0f, 60.0f}) {
        const float ring = r * std::cos(e * 3.14159265f / 180.0f);
        x.c.ring(cx, cy, ring, ring - line * 1.5f, x.p.light, 0.8f);
    }
    x.c.segment({cx - r, cy}, {cx + r, cy}, line * 0.6f, x.p.light, 0.6f);
    x.c.segment({cx, cy - r}, {cx, cy + r}, line * 0.6f, x.p.light, 0.6f);
    // The bearings inside the horizon, between it and the 30-degree ring.
    const float cell = std::max(4.0f, r * 0.1f), edge = r * 0.93f;
    x.c.text_centred("N", cx - cell, cy - edge, cx + cell, cy - edge + cell * 1.6f, x.p.white, cell);
    x.c.text_centred("S", cx - cell, cy + edge - cell * 1.6f, cx + cell, cy + edge, x.p.white, cell);
    x.c.text_centred("E", cx + edge - cell * 1.6f, cy - cell, cx + edge, cy + cell, x.p.white, cell);
    x.c.text_centred("W", cx - edge, cy - cell, cx - edge + cell * 1.6f, cy + cell, x.p.white, cell);
    return true;
}

// The junction panel's art (what=...): a junction scene for a facility
// kind or a picture code (what=scene, mark=exit, entrance, toll, service,
// fuel, tunnel or fork; its name day or night), the panel's header and the
// header across the display, the frame over the panel, the column's edge,
// the approach bar's background and its segments.
bool junction_art(context& x, std::string* error) {
    const std::string what = param(x.r, "what");
    const colour road{0.42f, 0.42f, 0.45f}, paint{1, 1, 1}, yellow{1.0f, 0.85f, 0.1f};
    if (what == "scene") {
        const std::string mark = param(x.r, "mark");
        const bool night = x.r.name == "night";
        const float horizon = x.h * 0.42f, mid = x.w / 2;
        x.c.rounded_rect(0, 0, x.w, horizon, 0, night ? colour{0.05f, 0.08f, 0.2f} : colour{0.58f, 0.78f, 0.94f});
        x.c.rounded_rect(0, horizon, x.w, x.h, 0, night ? colour{0.08f, 0.15f, 0.08f} : colour{0.45f, 0.66f, 0.38f});
        const auto band = [&](float top_x, float top_w, float bottom_x, float bottom_w, colour c) {
            x.c.polygon({{top_x - top_w, horizon}, {top_x + top_w, horizon}, {bottom_x + bottom_w, x.h},
                         {bottom_x - bottom_w, x.h}},
                        c);
        };
        const bool right = mark == "exit" || mark == "fork" || mark == "service" || mark == "fuel";
        const bool left = mark == "entrance" || mark == "fork";
        if (right) band(mid + x.w * 0.3f, x.w * 0.03f, mid + x.w * 0.3f, x.w * 0.16f, road);
        if (left) band(mid - x.w * 0.3f, x.w * 0.03f, mid - x.w * 0.3f, x.w * 0.16f, road);
        band(mid, x.w * 0.04f, mid, x.w * 0.32f, road);
        for (int i = 0; i < 4; ++i) {
            const float t0 = (i * 2 + 0.5f) / 8, t1 = (i * 2 + 1.5f) / 8;
            const float y0 = horizon + (x.h - horizon) * t0, y1 = horizon + (x.h - horizon) * t1;
            x.c.segment({mid, y0}, {mid, y1}, std::max(1.0f, x.w * 0.006f * (1 + 3 * t1)), paint);
        }
        // Two sign boards on posts above the road.
        const colour board = mark == "service" || mark == "fuel" ? colour{0.12f, 0.3f, 0.7f} : colour{0.08f, 0.48f, 0.24f};
        for (int which = 0; which < 2; ++which) {
            const float bx0 = which == 0 ? x.w * 0.04f : x.w * 0.54f, bx1 = bx0 + x.w * 0.42f;
            const float by0 = x.h * 0.03f, by1 = x.h * 0.2f;
            x.c.rounded_rect((bx0 + bx1) / 2 - 1.5f, by1, (bx0 + bx1) / 2 + 1.5f, horizon, 0, {0.3f, 0.3f, 0.3f});
            x.c.rounded_rect(bx0, by0, bx1, by1, 2, board);
            x.c.rounded_rect(bx0 + 2, by0 + 2, bx1 - 2, by0 + 3, 0, paint);
        }
        const float s = x.h * 0.16f, sy = horizon + (x.h - horizon) * 0.2f;
        if (mark == "toll") {
            x.c.rounded_rect(mid - x.w * 0.32f, sy, mid + x.w * 0.32f, sy + x.h * 0.05f, 0, {0.92f, 0.5f, 0.12f});
            for (float dx : {-0.2f, 0.0f, 0.2f})
                x.c.rounded_rect(mid + x.w * dx - x.w * 0.025f, sy + x.h * 0.05f, mid + x.w * dx + x.w * 0.025f,
                                 sy + x.h * 0.16f, 0, paint);
        } else if (mark == "service" || mark == "fuel") {
            const float x0 = mid + x.w * 0.33f;
            x.c.rounded_rect(x0, sy - s, x0 + s, sy, s * 0.12f, {0.12f, 0.3f, 0.7f});
            x.c.text_centred(mark == "service" ? "P" : "F", x0, sy - s, x0 + s, sy, paint);
        } else if (mark == "tunnel") {
            x.c.circle(mid, horizon + x.h * 0.02f, x.w * 0.12f, {0.1f, 0.1f, 0.1f});
            x.c.ring(mid, horizon + x.h * 0.02f, x.w * 0.16f, x.w * 0.12f, {0.55f, 0.5f, 0.45f});
            x.c.rounded_rect(0, horizon + x.h * 0.02f, x.w, horizon + x.h * 0.05f, 0,
                             night ? colour{0.08f, 0.15f, 0.08f} : colour{0.45f, 0.66f, 0.38f});
        }
        // The arrow the route takes.
        const float dir = mark == "exit" || mark == "service" || mark == "fuel" ? 60.0f : mark == "entrance" ? 120.0f : 90.0f;
        const point base{mid, x.h * 0.95f}, turn{mid, x.h * 0.72f};
        const float rad = dir * 3.14159265f / 180, len = x.h * 0.2f;
        const point tip{turn.x + std::cos(rad) * len, turn.y - std::sin(rad) * len};
        x.c.segment(base, turn, x.w * 0.03f, yellow, 0.9f);
        x.c.segment(turn, tip, x.w * 0.03f, yellow, 0.9f);
        x.c.polygon(turned(scaled(k_arrow, x.w * 0.07f), dir, tip.x, tip.y), yellow, 0.9f);
        return true;
    }
    if (what == "header") {
        x.c.rounded_rect(0, 0, x.w, x.h, 0, x.p.dark, 0.88f);
        x.c.rounded_rect(0, x.h - 2, x.w, x.h, 0, x.p.main);
        return true;
    }
    if (what == "frame") {
        const float t = std::max(2.0f, x.w / 100);
        x.c.rounded_rect(0, 0, x.w, t, 0, x.p.main);
        x.c.rounded_rect(0, x.h - t, x.w, x.h, 0, x.p.main);
        x.c.rounded_rect(0, 0, t, x.h, 0, x.p.main);
        x.c.rounded_rect(x.w - t, 0, x.w, x.h, 0, x.p.main);
        return true;
    }
    if (what == "edge") {
        x.c.rounded_rect(0, 0, x.w, x.h, 0, x.p.main);
        return true;
    }
    if (what == "bar") {
        x.c.rounded_rect(0, 0, x.w, x.h, x.h * 0.3f, {0.15f, 0.15f, 0.15f}, 0.8f);
        return true;
    }
    if (what == "segment") {
        x.c.rounded_rect(0.5f, 0, x.w - 0.5f, x.h, 0, yellow);
        return true;
    }
    *error = "junction_art: unknown what " + what;
    return false;
}

struct named_generator {
    const char* name;
    generator fn;
};
constexpr named_generator k_generators[] = {{"car_arrow", car_arrow},
                                            {"direction", direction_marker},
                                            {"compass", compass},
                                            {"scale", scale_button},
                                            {"shield", shield_digit},
                                            {"list_row", list_row},
                                            {"list_arrow", list_arrow},
                                            {"list_rows", list_rows},
                                            {"user_point", user_point},
                                            {"dpad", dpad},
                                            {"poi_icon", poi_icon},
                                            {"logo", logo},
                                            {"placeholder", placeholder},
                                            {"dialog_panel", dialog_panel},
                                            {"dialog_button", dialog_button},
                                            {"dialog_icon", dialog_icon},
                                            {"check_mark", check_mark},
                                            {"map_icon", map_icon},
                                            {"camera", camera},
                                            {"route_marker", route_marker},
                                            {"plate", plate},
                                            {"key", key},
                                            {"stroke", stroke},
                                            {"key_panel", key_panel},
                                            {"skin_button", skin_button},
                                            {"notice", notice},
                                            {"help_picture", help_picture},
                                            {"title_band", title_band},
                                            {"centre_mark", centre_mark},
                                            {"digit", digit},
                                            {"readout", readout},
                                            {"pin", pin},
                                            {"name_band", name_band},
                                            {"bar_toggle", bar_toggle},
                                            {"badge", badge},
                                            {"no_signal", no_signal},
                                            {"camera_panel", camera_panel},
                                            {"bar_segment", bar_segment},
                                            {"volume", volume},
                                            {"balloon", balloon},
                                            {"turn", turn},
                                            {"facility_row", facility_row},
                                            {"sky", sky},
                                            {"sky_plot", sky_plot},
                                            {"junction_art", junction_art},
                                            {"gesture", gesture}};

}  // namespace

bool is_generator(const std::string& name) {
    return std::any_of(std::begin(k_generators), std::end(k_generators),
                       [&](const named_generator& g) { return name == g.name; });
}

bool render_art(const art_request& r, std::vector<uint8_t>* bitmap, std::string* error) {
    if (r.width < 1 || r.height < 1) {
        *error = "empty image size";
        return false;
    }
    // Drawing is the builder's cost: a drawing serves every skin, kind and
    // resolution folder that asks for it at the same size.
    using key = std::tuple<std::string, std::map<std::string, std::string>, std::string, int, int, int>;
    static std::map<key, std::vector<uint8_t>> drawn;
    const key k{r.generator, r.params, r.name, r.index, r.width, r.height};
    auto it = drawn.find(k);
    if (it == drawn.end()) {
        const named_generator* g = nullptr;
        for (const named_generator& n : k_generators)
            if (r.generator == n.name) g = &n;
        if (!g) {
            *error = "unknown generator '" + r.generator + "'";
            return false;
        }
        canvas c(r.width, r.height);
        const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
        context x{r, c, base_palette(), w, h, w / 2, h / 2, std::min(w, h) / 2};
        if (!g->fn(x, error)) return false;
        if (drawn.size() > 20000) drawn.clear();
        it = drawn.emplace(k, c.layout_bitmap()).first;
    }
    *bitmap = it->second;
    // tint=no: colours that say something (a sky, a red sign) on every skin.
    if (r.skin != 0 && param(r, "tint", "yes") != "no") tint(*bitmap, r.skin);
    return true;
}

void write_stamp(std::vector<uint8_t>& bitmap, const stamp& s) {
    const std::string name = s.name.substr(0, STAMP_NAME_MAX);
    std::vector<uint16_t> words = {STAMP_MAGIC, s.offset, static_cast<uint16_t>(s.skin | s.kind << 8),
                                   static_cast<uint16_t>(name.size())};
    for (size_t i = 0; i < name.size(); i += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(name[i]) |
                                              (i + 1 < name.size() ? static_cast<uint8_t>(name[i + 1]) << 8 : 0)));
    if (bitmap.size() < 3 * words.size()) return;
    for (size_t i = 0; i < words.size(); ++i) {
        bitmap[3 * i] = 0;
        bitmap[3 * i + 1] = static_cast<uint8_t>(words[i]);
        bitmap[3 * i + 2] = static_cast<uint8_t>(words[i] >> 8);
    }
}

bool read_stamp(const uint8_t* bitmap, size_t bytes, stamp* out) {
    auto word = [&](size_t i) { return static_cast<uint16_t>(bitmap[3 * i + 1] | bitmap[3 * i + 2] << 8); };
    if (!bitmap || bytes < 12 || bitmap[0] != 0 || word(0) != STAMP_MAGIC) return false;
    const size_t length = word(3);
    if (length > STAMP_NAME_MAX || bytes < 3 * (4 + (length + 1) / 2)) return false;
    out->offset = word(1);
    out->skin = static_cast<uint8_t>(word(2));
    out->kind = static_cast<uint8_t>(word(2) >> 8);
    out->name.clear();
    for (size_t i = 0; i < length; ++i) out->name += static_cast<char>(word(4 + i / 2) >> (8 * (i % 2)));
    return true;
}

}  // namespace packbuild
