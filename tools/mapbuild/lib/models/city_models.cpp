#include "tools/mapbuild/lib/models/city_models.h"

#include <algorithm>
#include <cmath>

#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_half_km = 1.25;      // blocks whose centre lies this near the centre
constexpr double k_margin_m = 9.0;      // from a block's edge to its building
constexpr double k_floor_m = 3.5;       // one row of windows
constexpr double k_tile_w_m = 16.0;     // a facade texture across
constexpr double k_tile_h_m = 4 * 3.5;  // and up (four floors)
constexpr double k_crown_m = 8.0;       // the glass crown of a glass tower
constexpr double k_alley_half_km = 0.6;
constexpr double k_avenue_half_km = 0.008;  // from the avenue's line to the lots beside it

// Deterministic noise in [0, 1).
double noise(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return (h & 0xFFFFFF) / double(0x1000000);
}

struct style {
    uint16_t wall;        // RGB565 day
    uint16_t window;      // RGB565 day
    uint16_t night_wall;  // RGB565 night
    uint16_t night_window;
    bool roof_texture;  // a 24-bit roof part (slot 1), else an untextured roof
    bool glass;         // an RGBA crown (slot 2)
};

uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

style style_of(int32_t s) {
    static const int walls[12][3] = {{214, 200, 170}, {190, 190, 196}, {168, 120, 96},  {222, 214, 196},
                                     {150, 160, 170}, {200, 176, 140}, {120, 136, 150}, {230, 220, 200},
                                     {176, 150, 130}, {210, 210, 214}, {140, 110, 100}, {196, 204, 190}};
    static const int windows[4][3] = {{60, 84, 110}, {84, 110, 130}, {50, 70, 90}, {96, 120, 150}};
    const int* w = walls[s % 12];
    const int* g = windows[s % 4];
    style st{};
    st.wall = rgb565(w[0], w[1], w[2]);
    st.window = rgb565(g[0], g[1], g[2]);
    st.night_wall = rgb565(w[0] / 4 + 8, w[1] / 4 + 8, w[2] / 4 + 12);
    st.night_window = rgb565(240, 210, 120);
    st.roof_texture = s % 2 == 0;
    st.glass = s % 3 == 0;
    return st;
}

// A facade: a grid of 4 x 4 windows on the wall colour, 64 x 64 RGB565;
// no texel pure white or pure black (the composite treats those apart).
mapbuild_texture3d facade(const style& st, bool night, uint32_t seed) {
    mapbuild_texture3d t;
    t.format = 2;
    t.width = t.height = 64;
    t.pixels.resize(64 * 64 * 2);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool pane = x % 16 >= 3 && x % 16 <= 12 && y % 16 >= 4 && y % 16 <= 12;
            bool lit = pane;
            if (night && pane) lit = noise(seed, static_cast<uint32_t>(x / 16 + 4 * (y / 16))) < 0.45;
            uint16_t c = night ? (lit ? st.night_window : st.night_wall) : (pane ? st.window : st.wall);
            if (!night && pane && (x % 16 == 3 || y % 16 == 4)) c = static_cast<uint16_t>(c + 0x0841);  // frame
            if (c == 0xFFFF || c == 0) c = 0x4208;
            const size_t at = 2 * static_cast<size_t>(y * 64 + x);
            t.pixels[at] = static_cast<uint8_t>(c);
            t.pixels[at + 1] = static_cast<uint8_t>(c >> 8);
        }
    return t;
}

// A gravel roof, 32 x 32 RGB.
mapbuild_texture3d roof(uint32_t seed) {
    mapbuild_texture3d t;
    t.format = 0;
    t.width = t.height = 32;
    for (int i = 0; i < 32 * 32; ++i) {
        const int v = 96 + static_cast<int>(noise(seed, static_cast<uint32_t>(i)) * 48);
        t.pixels.insert(t.pixels.end(),
                        {static_cast<uint8_t>(v), static_cast<uint8_t>(v - 4), static_cast<uint8_t>(v - 10)});
    }
    return t;
}

// Blue glass with mullions, 32 x 64 RGBA, partly transparent.
mapbuild_texture3d glass() {
    mapbuild_texture3d t;
    t.format = 1;
    t.width = 32;
    t.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool mullion = x % 8 == 0 || y % 16 == 0;
            t.pixels.insert(t.pixels.end(),
                            {static_cast<uint8_t>(mullion ? 70 : 90), static_cast<uint8_t>(mullion ? 80 : 150),
                             static_cast<uint8_t>(mullion ? 90 : 200), static_cast<uint8_t>(mullion ? 230 : 150)});
        }
    return t;
}

mapbuild_vertex3d v(double x, double y, double z, double s, double t) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(s),
            static_cast<float>(t)};
}

// The walls of a prism over a counter-clockwise footprint, one group per
// wall (all in slot `slot`), from z0 to z1, and optionally its roof.
void prism(mapbuild_mesh3d& m, const std::vector<std::pair<double, double>>& ring, double z0, double z1, int16_t slot,
           int16_t roof_slot, bool with_roof) {
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto [ax, ay] = ring[i];
        const auto [bx, by] = ring[(i + 1) % ring.size()];
        const double len = std::hypot(bx - ax, by - ay);
        m.groups.push_back({slot, {}});
        const double s1 = len / k_tile_w_m, t0 = z0 / k_tile_h_m, t1 = z1 / k_tile_h_m;
        m.quad(m.groups.size() - 1, v(ax, ay, z0, 0, t0), v(bx, by, z0, s1, t0), v(bx, by, z1, s1, t1),
               v(ax, ay, z1, 0, t1));
    }
    if (!with_roof) return;
    m.groups.push_back({roof_slot, {}});
    const auto base = static_cast<uint16_t>(m.vertices.size());
    for (const auto& [x, y] : ring) m.vertices.push_back(v(x, y, z1, x / 20.0, y / 20.0));
    auto& ix = m.groups.back().indices;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        ix.insert(ix.end(), {base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1)});
}

std::vector<std::pair<double, double>> box_ring(double w, double d) {
    return {{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, d / 2}, {-w / 2, d / 2}};
}

// The landmark: a twisted, tapering tower of 40 faces round and 125
// storeys, each face a quad of its own (20,000 vertices), a flat roof.
mapbuild_mesh3d landmark(double height) {
    mapbuild_mesh3d m;
    m.groups.push_back({0, {}});
    constexpr int k_faces = 40, k_storeys = 125;
    const auto at = [&](int face, int storey) {
        const double f = storey / double(k_storeys);
        const double r = 26.0 - 10.0 * f;
        const double a = 2 * k_pi * face / k_faces + f * k_pi / 3;
        return std::pair{r * std::cos(a), r * std::sin(a)};
    };
    for (int s = 0; s < k_storeys; ++s)
        for (int f = 0; f < k_faces; ++f) {
            const double z0 = height * s / k_storeys, z1 = height * (s + 1) / k_storeys;
            const auto [ax, ay] = at(f, s);
            const auto [bx, by] = at(f + 1, s);
            const auto [cx, cy] = at(f + 1, s + 1);
            const auto [dx, dy] = at(f, s + 1);
            const double s0 = f / 4.0, s1 = (f + 1) / 4.0;
            m.quad(0, v(ax, ay, z0, s0, z0 / k_tile_h_m), v(bx, by, z0, s1, z0 / k_tile_h_m),
                   v(cx, cy, z1, s1, z1 / k_tile_h_m), v(dx, dy, z1, s0, z1 / k_tile_h_m));
        }
    std::vector<std::pair<double, double>> top;
    for (int f = 0; f < k_faces; ++f) top.push_back(at(f, k_storeys));
    m.groups.push_back({-1, {}});
    const auto base = static_cast<uint16_t>(m.vertices.size());
    for (const auto& [x, y] : top) m.vertices.push_back(v(x, y, height, 0, 0));
    for (int i = 1; i + 1 < k_faces; ++i)
        m.groups.back().indices.insert(m.groups.back().indices.end(),
                                       {base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1)});
    return m;
}

struct lot {
    double x0, y0, x1, y1;  // km from the centre
    uint32_t seed;
};

// The downtown lots: the background's built-up blocks (100 x 90 m every
// 120 x 110 m from 2.7 km south-west of the centre) near the centre, apart
// from those the avenues (x = 0, y = 0) and the diagonal street (y = x / 2,
// east of the centre) cross; a block with an alley through its middle
// holds two lots.  The blocks the north-south avenue runs through hold a
// lot on either side of it (listed last, so the other lots keep their
// numbers), so the avenue is lined with buildings as the streets are.
std::vector<lot> lots() {
    std::vector<lot> out, beside_avenue;
    for (int i = 0; i < 45; ++i)
        for (int j = 0; j < 50; ++j) {
            const double x0 = -2.7 + 0.12 * i, x1 = x0 + 0.10;
            const double y0 = -2.7 + 0.11 * j, y1 = y0 + 0.09;
            const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            if (std::abs(cx) > k_half_km || std::abs(cy) > k_half_km) continue;
            if (y0 < 0.02 && y1 > -0.02) continue;
            if (x0 < 0.02 && x1 > -0.02) {
                const auto seed = static_cast<uint32_t>(i * 131 + j) + 104729;
                if (x0 < -k_avenue_half_km - 0.02) beside_avenue.push_back({x0, y0, -k_avenue_half_km, y1, seed});
                if (x1 > k_avenue_half_km + 0.02) beside_avenue.push_back({k_avenue_half_km, y0, x1, y1, seed + 7919});
                continue;
            }
            if (x1 > 0 && std::abs(cy - cx / 2) < 0.12) continue;
            const auto seed = static_cast<uint32_t>(i * 131 + j);
            // Alleys run north-south through the middle of every other block
            // of the central 1.2 x 1.2 km, not north-east of the centre.
            const bool alley = (i % 2 == 1) && cx >= -k_alley_half_km && cx <= k_alley_half_km + 0.06 &&
                               cy >= -k_alley_half_km && cy <= k_alley_half_km + 0.11 && !(cx > 0 && cy >= 0);
            if (alley) {
                out.push_back({x0, y0, cx - 0.006, y1, seed});
                out.push_back({cx + 0.006, y0, x1, y1, seed + 7919});
            } else {
                out.push_back({x0, y0, x1, y1, seed});
            }
        }
    out.insert(out.end(), beside_avenue.begin(), beside_avenue.end());
    return out;
}

int16_t detail_of(double height) { return static_cast<int16_t>(std::clamp(6 - static_cast<int>(height / 30), 1, 6)); }

}  // namespace

mapbuild_model_files mapbuild_city_models() {
    mapbuild_model_files files;
    // Texture sets: per style the day parts (selector A 0) and the night
    // parts (selector A 2): 1 facade, 2 roof (24-bit) where the style has
    // one, 3 glass where it has one.
    for (int32_t s = 0; s < MAPBUILD_CITY_FACADE_STYLES; ++s) {
        const style st = style_of(s);
        const uint32_t id = MAPBUILD_CITY_TEXTURE_SET + static_cast<uint32_t>(s);
        const uint32_t parts = st.glass ? 3 : st.roof_texture ? 2 : 1;
        for (uint8_t sel : {uint8_t{0}, uint8_t{2}}) {
            const auto add = [&](uint8_t part, const mapbuild_texture3d& t) {
                mapbuild_model_record r;
                r.set_id = id;
                r.kind = 3;
                r.part = part;
                r.selector_a = sel;
                r.part_count = parts;
                r.data = mapbuild_texture_bytes(t);
                files.records.push_back(std::move(r));
            };
            add(1, facade(st, sel == 2, static_cast<uint32_t>(s)));
            if (st.roof_texture) add(2, roof(static_cast<uint32_t>(s)));
            if (st.glass) add(3, glass());
        }
    }
    const std::vector<lot> all = lots();
    // The landmark takes the lot nearest 300 m south-east of the centre.
    size_t landmark_lot = 0;
    double best = 1e9;
    for (size_t k = 0; k < all.size(); ++k) {
        const double d = std::hypot((all[k].x0 + all[k].x1) / 2 - 0.3, (all[k].y0 + all[k].y1) / 2 + 0.3);
        if (d < best) {
            best = d;
            landmark_lot = k;
        }
    }
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    const mapbuild_xy per_km = mapbuild_city_km(1, 1);
    const double units_x = (per_km.x - centre.x) / 1000.0, units_y = (per_km.y - centre.y) / 1000.0;  // per metre
    for (size_t k = 0; k < all.size(); ++k) {
        const lot& l = all[k];
        const double w = (l.x1 - l.x0) * 1000 - 2 * k_margin_m, d = (l.y1 - l.y0) * 1000 - 2 * k_margin_m;
        const double cx = (l.x0 + l.x1) / 2, cy = (l.y0 + l.y1) / 2;
        const double dist = std::hypot(cx, cy);
        const double r1 = noise(l.seed, 1), r2 = noise(l.seed, 2), r3 = noise(l.seed, 3);
        const auto styl = static_cast<int32_t>(noise(l.seed, 4) * MAPBUILD_CITY_FACADE_STYLES);
        const style st = style_of(styl);
        double height = std::clamp(12.0 + 170.0 * std::exp(-dist / 0.45) * (0.4 + r1), 10.0, 210.0);
        height = std::round(height / k_floor_m) * k_floor_m;
        const int16_t roof_slot = st.roof_texture ? 1 : -1;
        mapbuild_mesh3d m;
        double half_x = w / 2, half_y = d / 2;
        if (k == landmark_lot) {
            height = 320;
            m = landmark(height);
            half_x = half_y = 26;
        } else if (r2 < 0.15) {
            // An L: a wing along the south side and one up the west side.
            const double a = w * (0.35 + 0.2 * r3), b = d * (0.35 + 0.2 * r1);
            prism(m,
                  {{-w / 2, -d / 2},
                   {w / 2, -d / 2},
                   {w / 2, -d / 2 + b},
                   {-w / 2 + a, -d / 2 + b},
                   {-w / 2 + a, d / 2},
                   {-w / 2, d / 2}},
                  0, height, 0, roof_slot, false);
            // Roof as two rectangles (the footprint is not convex).
            m.groups.push_back({roof_slot, {}});
            const auto add_rect = [&](double x0, double y0, double x1, double y1) {
                m.quad(m.groups.size() - 1, v(x0, y0, height, x0 / 20, y0 / 20), v(x1, y0, height, x1 / 20, y0 / 20),
                       v(x1, y1, height, x1 / 20, y1 / 20), v(x0, y1, height, x0 / 20, y1 / 20));
            };
            add_rect(-w / 2, -d / 2, w / 2, -d / 2 + b);
            add_rect(-w / 2, -d / 2 + b, -w / 2 + a, d / 2);
        } else if (r2 < 0.40) {
            // A slab: long and low, along the longer side of the lot.
            height = std::min(height, 45.0);
            const double sw = w > d ? w : w * 0.45, sd = w > d ? d * 0.45 : d;
            prism(m, box_ring(sw, sd), 0, height, 0, roof_slot, true);
            half_x = sw / 2;
            half_y = sd / 2;
        } else {
            const double tw = w * (0.55 + 0.4 * r3), td = d * (0.55 + 0.4 * r1);
            const bool crown = st.glass && height > 40;
            prism(m, box_ring(tw, td), 0, height, 0, roof_slot, !crown);
            if (crown) prism(m, box_ring(tw - 4, td - 4), height, height + k_crown_m, 2, roof_slot, true);
            half_x = tw / 2;
            half_y = td / 2;
        }
        const mapbuild_xy at = mapbuild_city_km(cx, cy);
        mapbuild_model_entry e;
        e.geometry_id = MAPBUILD_CITY_GEOMETRY_SET + static_cast<uint32_t>(k);
        e.texture_id = MAPBUILD_CITY_TEXTURE_SET + static_cast<uint32_t>(styl);
        e.x = at.x;
        e.y = at.y;
        e.detail = detail_of(height);
        e.x0 = at.x - static_cast<int32_t>(std::ceil(half_x * units_x));
        e.x1 = at.x + static_cast<int32_t>(std::ceil(half_x * units_x));
        e.y0 = at.y - static_cast<int32_t>(std::ceil(half_y * units_y));
        e.y1 = at.y + static_cast<int32_t>(std::ceil(half_y * units_y));
        mapbuild_model_record g;
        g.set_id = e.geometry_id;
        g.kind = 1;
        g.part_count = st.glass ? 3 : st.roof_texture ? 2 : 1;
        g.data = mapbuild_geometry_bytes(m);
        files.records.push_back(std::move(g));
        if (k % 5 == 0) {
            // A second set: the building's storeys and lot, opaque to the program.
            e.second_id = MAPBUILD_CITY_SECOND_SET + static_cast<uint32_t>(k);
            mapbuild_model_record s;
            s.set_id = e.second_id;
            s.kind = 2;
            for (int b = 0; b < 48; ++b) s.data.push_back(static_cast<uint8_t>(noise(l.seed, 100 + b) * 256));
            s.data[0] = static_cast<uint8_t>(height / k_floor_m);
            files.records.push_back(std::move(s));
        }
        files.entries.push_back(e);
    }
    // Tallest first (lowest detail level), then nearest the centre: a view
    // whose list fills up keeps the skyline.
    const auto key = [&](const mapbuild_model_entry& e) {
        const double dx = e.x - centre.x, dy = e.y - centre.y;
        return std::pair{e.detail, dx * dx + dy * dy};
    };
    std::stable_sort(files.entries.begin(), files.entries.end(),
                     [&](const mapbuild_model_entry& a, const mapbuild_model_entry& b) { return key(a) < key(b); });
    return files;
}

int32_t mapbuild_write_city_models(const std::string& folder, int8_t scramble_mode, std::string* error) {
    return mapbuild_write_model_files(mapbuild_city_models(), folder, scramble_mode, error);
}
