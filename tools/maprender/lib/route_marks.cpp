// A saved route over a kit's map with numbered points: the whole route,
// then a closer frame for each group of points the whole frame crowds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/render/view/view_convert.h"
#include "platform/platform.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_frames.h"
#include "tools/maprender/lib/route_host.h"

namespace {

constexpr int16_t k_slot = 2;
// Scales tried, smallest first: the first that holds the points wins.
constexpr int32_t k_scales[] = {1000,   1500,   2000,   3000,   5000,    7000,    10000,   15000,   20000,
                                30000,  50000,  70000,  100000, 150000,  200000,  300000,  500000,  700000,
                                1000000, 1500000, 2000000, 3000000, 5000000, 7000000, 10000000};
// Pixels kept free round the points a frame must hold, and the distance
// under which two marks cannot be told apart.
constexpr int32_t k_margin = 40;
constexpr int32_t k_crowded = 30;
constexpr int k_radius = 11;
constexpr int k_number_font = 3;  // 16 px
constexpr int k_caption_font = 2;  // 14 px
// The frames of one sheet at most (the whole route and closer ones).
constexpr size_t k_max_frames = 10;
constexpr uint32_t k_ring = 0x0000C0;  // 0x00BBGGRR: dark red
constexpr uint32_t k_fill = 0xFFFFFF;
constexpr uint32_t k_ink = 0x000000;
constexpr uint32_t k_caption_back = 0x20FFFFFF;  // white, blended
constexpr int k_columns = 2;

struct frame_plan {
    gvm_point centre{};
    int32_t scale = 0;
    std::vector<size_t> group;  // the points it was made for (empty: the whole route)
};

bool on_screen(const gvm_view_record& v, const gvm_point& p, int32_t w, int32_t h, int32_t margin, int16_t* sx,
               int16_t* sy) {
    if (gvm_md_view_world_to_screen(&v, p.x, p.y, sx, sy) != 0) return false;
    return *sx >= margin && *sy >= margin && *sx < w - margin && *sy < h - margin;
}

// The smallest scale at which the points lie inside the screen, centred on
// their box; the largest tried when none holds them.
frame_plan fit(const maprender_host& host, const std::vector<gvm_point>& pts, int32_t w, int32_t h) {
    frame_plan f;
    gvm_point lo = pts.front(), hi = pts.front();
    for (const gvm_point& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    f.centre = {static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2), static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2)};
    for (const int32_t scale : k_scales) {
        f.scale = scale;
        const gvm_view_record v = host.view(f.centre.x, f.centre.y, scale, 0, 0, 0);
        int16_t sx = 0, sy = 0;
        if (std::all_of(pts.begin(), pts.end(), [&](const gvm_point& p) { return on_screen(v, p, w, h, k_margin, &sx, &sy); }))
            break;
    }
    return f;
}

// Groups of points closer than k_crowded pixels to another of the group in
// the view (only groups of two or more).
std::vector<std::vector<size_t>> crowded(const gvm_view_record& v, const std::vector<gvm_point>& pts) {
    std::vector<size_t> parent(pts.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<std::pair<int32_t, int32_t>> at(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        int16_t sx = 0, sy = 0;
        gvm_md_view_world_to_screen(&v, pts[i].x, pts[i].y, &sx, &sy);
        at[i] = {sx, sy};
    }
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j) {
            const int32_t dx = at[i].first - at[j].first, dy = at[i].second - at[j].second;
            if (dx * dx + dy * dy < k_crowded * k_crowded) parent[root(j)] = root(i);
        }
    std::vector<std::vector<size_t>> groups;
    std::vector<int> index(pts.size(), -1);
    for (size_t i = 0; i < pts.size(); ++i) {
        const size_t r = root(i);
        if (index[r] < 0) {
            index[r] = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        groups[static_cast<size_t>(index[r])].push_back(i);
    }
    std::erase_if(groups, [](const std::vector<size_t>& g) { return g.size() < 2; });
    return groups;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void caption(const std::string& s) {
    const std::u16string t = wide(s);
    int w = 0, h = 0;
    gvm_gdi_text_extent(k_caption_font, t.c_str(), &w, &h);
    gvm_gdi_draw_box(4, 4, 12 + w, 10 + h, 1, k_ink, k_fill, k_slot);
    gvm_gdi_draw_text(8, 7, t.c_str(), k_ink, k_caption_back, k_caption_font, k_slot);
}

// The numbered marks of every point inside the view, the later ones on top.
void draw_marks(const gvm_view_record& v, const std::vector<gvm_point>& pts, int32_t w, int32_t h) {
    for (size_t i = 0; i < pts.size(); ++i) {
        int16_t sx = 0, sy = 0;
        if (!on_screen(v, pts[i], w, h, 0, &sx, &sy)) continue;
        gvm_gdi_draw_circle(sx, sy, k_radius, k_ring, k_fill, 2, k_slot);
        const std::u16string n = wide(std::to_string(i + 1));
        int tw = 0, th = 0;
        gvm_gdi_text_extent(k_number_font, n.c_str(), &tw, &th);
        gvm_gdi_draw_text(sx - tw / 2, sy - th / 2, n.c_str(), k_ink, 0xFFFFFFFFu, k_number_font, k_slot);
    }
}

// Captions keep to letters the kit's bitmap fonts draw whole at every
// size (its "m" and "w" come out cut).
std::string group_words(const std::vector<size_t>& g) {
    std::string s = "points";
    for (size_t i = 0; i < g.size(); ++i) s += (i ? ", " : " ") + std::to_string(g[i] + 1);
    return s;
}

int32_t marks_frame(maprender_host& host, const std::vector<gvm_point>& points, const std::string& png,
                    std::string* log, std::string* error) {
    gvm_app_context* ctx = host.context();
    const gvm_gdi_surface_slot* slot = gvm_gdi_drawable_slot(k_slot);
    if (!slot) {
        *error = "no drawing surface";
        return -1;
    }
    const int32_t w = slot->width, h = slot->height;
    std::vector<gvm_point> whole = maprender_route_nodes(ctx);
    if (whole.empty()) {
        *error = "the route has no items";
        return -1;
    }
    whole.insert(whole.end(), points.begin(), points.end());
    // The whole route, then a closer frame for every group the frames
    // before crowd, until none is crowded or the sheet is full (points on
    // one spot stay one group).
    std::vector<frame_plan> frames{fit(host, whole, w, h)};
    std::vector<size_t> all(points.size());
    std::iota(all.begin(), all.end(), 0);
    frames.front().group = all;
    for (size_t k = 0; k < frames.size() && frames.size() < k_max_frames; ++k) {
        const frame_plan f = frames[k];
        std::vector<gvm_point> in;
        for (size_t i : f.group) in.push_back(points[i]);
        for (const std::vector<size_t>& g : crowded(host.view(f.centre.x, f.centre.y, f.scale, 0, 0, 0), in)) {
            if (g.size() == in.size() && k > 0) continue;
            std::vector<gvm_point> pts;
            frame_plan next;
            for (size_t i : g) {
                pts.push_back(points[f.group[i]]);
                next.group.push_back(f.group[i]);
            }
            const frame_plan fitted = fit(host, pts, w, h);
            next.centre = fitted.centre;
            next.scale = fitted.scale;
            if (next.scale < f.scale && frames.size() < k_max_frames) frames.push_back(std::move(next));
        }
    }
    const int columns = frames.size() > 1 ? k_columns : 1;
    const int rows = static_cast<int>((frames.size() + k_columns - 1) / k_columns);
    std::vector<uint16_t> sheet(static_cast<size_t>(w) * columns * h * rows, 0xFFFF);
    maprender_set_route_display(ctx, 0, 1);
    for (size_t k = 0; k < frames.size(); ++k) {
        const frame_plan& f = frames[k];
        const maprender_frame_result r = maprender_frame(ctx, f.centre.x, f.centre.y, f.scale, 0, 0, k_slot);
        const gvm_view_record v = host.view(f.centre.x, f.centre.y, f.scale, 0, 0, 0);
        draw_marks(v, points, w, h);
        caption(k == 0 ? "the route, " + std::to_string(points.size()) + " points, scale " +
                                      std::to_string(f.scale)
                                : group_words(f.group) + ", scale " + std::to_string(f.scale));
        const uint16_t* px = gvm_gdi_get_surface_pixels(k_slot);
        const size_t x0 = (k % k_columns) * static_cast<size_t>(w), y0 = (k / k_columns) * static_cast<size_t>(h);
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(px + static_cast<size_t>(y) * w, w,
                        sheet.data() + (y0 + y) * static_cast<size_t>(w) * columns + x0);
        char line[160];
        std::snprintf(line, sizeof line, "%s: frame %zu at %d,%d scale %d, %.1f ms\n", png.c_str(), k + 1, f.centre.x,
                      f.centre.y, f.scale, r.total_ms);
        *log += line;
    }
    if (!plat_write_png_rgb565(png.c_str(), sheet.data(), w * columns, h * rows,
                               static_cast<size_t>(w) * columns * 2)) {
        *error = "cannot write " + png;
        return -1;
    }
    return 0;
}

}  // namespace

int32_t maprender_route_marks_run(const std::string& kit, const std::string& route_file,
                                  const std::vector<gvm_point>& points, const std::string& png, std::string* log,
                                  std::string* error) {
    const std::filesystem::path folder = std::filesystem::path(png).parent_path();
    return maprender_with_kit(
        kit, folder.empty() ? "." : folder.string(),
        [&](maprender_host& host) {
            maprender_route_host route(host.context());
            if (!route.load(route_file, error)) return -1;
            return marks_frame(host, points, png, log, error);
        },
        log, error);
}
