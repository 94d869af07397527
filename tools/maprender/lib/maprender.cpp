/*
 * Renders map roads and a kilometre grid into off-screen surfaces and saves them as PNG files. A
 * host object builds an application context, installs it as the global one and creates the
 * surfaces; its destructor undoes both. Roads are read from the open map data set into plain
 * coloured polylines, which the draw call then projects through a view record, flat or in
 * perspective, into a surface slot. Reading needs an open data set, and drawing, clearing and
 * saving need a live host. The last two functions serve the 3D side: one words its failure, the
 * other loads its configuration from the kit.
 */
#include "tools/maprender/lib/maprender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/render/3d/config_3d.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {

// Pens by road kind: the lower the kind, the wider and warmer the road.
struct road_pen {
    uint32_t colour;
    int16_t width;
};
constexpr std::array<road_pen, 8> k_road_pens{{{0x0050A0F0, 6},
                                               {0x0060C0F8, 5},
                                               {0x0080E0F8, 4},
                                               {0x00B0B0B0, 3},
                                               {0x00909090, 2},
                                               {0x00808080, 2},
                                               {0x00707070, 1},
                                               {0x00606060, 1}}};
constexpr uint32_t k_grid_colour = 0x00E0C080;
// Counted in points; the buffer made from it holds twice as many integers, an x and a y for each.
constexpr int32_t k_points_per_road = 4096;

// Map units per kilometre north and east at a map latitude (the map unit is
// 1/3600000 degree).
constexpr double k_units_per_km_y = 3600000.0 / 111.31949;
// A degree of longitude shrinks with the cosine of latitude, so a kilometre east spans more units
// away from the equator: about 32339 at latitude 0 and about 64679 at 60 degrees (y = 216000000).
double units_per_km_x(int32_t y) { return k_units_per_km_y / std::cos(y / 3600000.0 * 3.14159265358979 / 180.0); }

// Appends one line per road element of the parcel to *out and returns 0, also for a parcel that
// has no road block; other open failures go back as their code.
int32_t read_parcel_roads(uint32_t parcel, std::vector<maprender_line>* out) {
    gvm_mdb_block b{};
    const int32_t r = gvm_mdb_open_block(parcel, GVM_BLOCK_ROADS, &b);
    if (r == GVM_MDB_ABSENT) return 0;  // a parcel without roads
    if (r != GVM_MDB_OK) return r;
    int32_t layers = 0;
    gvm_mdb_layer_count(&b, &layers);
    std::vector<int32_t> pts(2 * k_points_per_road);
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, &b) != 0 || b.layer_kind != GVM_ELEM_ROAD) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&b)) {
            // Goes in as the buffer's capacity and comes back as the number of points read, so it
            // has to be reset for each element.
            int32_t n = k_points_per_road;
            gvm_mdb_element_points(&b, &n, pts.data());
            if (n < 2) continue;
            // The remainder keeps the index inside the table: a kind of 9 would take pen 1.
            const road_pen pen = k_road_pens[gvm_road_kind(gvm_read_road_record(e).attr) % k_road_pens.size()];
            out->push_back({pen.colour, pen.width, std::vector<int32_t>(pts.begin(), pts.begin() + 2 * n)});
        }
    }
    gvm_mdb_close_block(&b);
    return 0;
}

// Projects the whole line, then draws it only if some segment meets the window. Returns 1 or 0 so
// that the caller can sum the lines drawn.
int32_t draw_flat(const gvm_view_record& view, const maprender_line& line, int16_t slot) {
    const size_t n = line.points.size() / 2;
    std::vector<int32_t> screen(2 * n);
    for (size_t i = 0; i < n; ++i)
        gvm_md_project_point(&view, line.points[2 * i], line.points[2 * i + 1], &screen[2 * i], &screen[2 * i + 1]);
    // Only lines with a segment that meets the window count as drawn.
    bool seen = false;
    for (size_t i = 1; i < n && !seen; ++i) {
        // The clip test works on copies, so the line is later drawn from its unclipped screen
        // points.
        double x0 = screen[2 * i - 2], y0 = screen[2 * i - 1], x1 = screen[2 * i], y1 = screen[2 * i + 1];
        seen = gvm_md_clip_segment(&x0, &y0, &x1, &y1, view.left, view.top, view.right, view.bottom) != 0;
    }
    if (!seen) return 0;
    gvm_md_draw_screen_polyline(line.colour, -1, line.width, 0, screen.data(), static_cast<int32_t>(n), slot);
    return 1;
}

int32_t draw_perspective(const gvm_view_record& view, const maprender_line& line, int16_t slot) {
    // The projection takes its point count as a 16-bit signed number, so a longer line is cut at
    // 32767 points.
    const size_t n = std::min<size_t>(line.points.size() / 2, INT16_MAX);
    // Two integers per point leave room for 2n + 2 output points, more than went in: a line of 3
    // points gets 16 integers, or 8 points.
    std::vector<int32_t> screen(4 * n + 4);
    std::vector<uint16_t> runs(n);
    // Capacity of the run list on the way in, number of runs on the way out.
    uint16_t run_count = static_cast<uint16_t>(runs.size());
    gvm_md_project_polyline_perspective(&view, nullptr, line.points.data(), static_cast<int16_t>(n), 0, screen.data(),
                                        static_cast<int32_t>(screen.size() / 2), runs.data(), &run_count);
    // The projection may split a line into several runs stored back to back. This is the index of
    // the current run's first point: after a run of 3 points the next starts at point 3, integer
    // 6.
    int32_t at = 0;
    for (uint16_t r = 0; r < run_count; ++r) {
        gvm_md_draw_screen_polyline(line.colour, -1, line.width, 0, screen.data() + 2 * at, runs[r], slot);
        at += runs[r];
    }
    // A line counts once however many runs it was split into.
    return run_count > 0 ? 1 : 0;
}

}  // namespace

// Asks for the parcel list twice, first without a buffer to learn its length, then to fill it. A
// rectangle with no parcels is a success that adds nothing. When a parcel fails, the lines of the
// parcels before it stay in *out.
int32_t maprender_read_roads(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                             std::vector<maprender_line>* out, std::string* error) {
    const int32_t listed = gvm_mdb_parcels_in_rect(1, 1, min_x, min_y, max_x, max_y, nullptr, nullptr);
    if (listed < 0) {
        *error = "no map data set is open, or the rectangle is off the grid";
        return -1;
    }
    if (listed == 0) return 0;
    std::vector<uint32_t> ids(static_cast<size_t>(listed));
    int32_t count = listed;
    if (gvm_mdb_parcels_in_rect(1, 1, min_x, min_y, max_x, max_y, &count, ids.data()) < 0) {
        *error = "the parcel list failed";
        return -1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t r = read_parcel_roads(ids[static_cast<size_t>(i)], out); r != 0) {
            *error =
                "parcel " + std::to_string(ids[static_cast<size_t>(i)]) + " did not open (" + std::to_string(r) + ")";
            return -1;
        }
    return 0;
}

// Builds lines one kilometre apart in both directions: half_km = 2 gives 5 north-south and 5
// east-west lines over a square of 4 km. The east scale is taken at the centre's latitude for the
// whole grid, so the spacing is exact there and drifts slightly to the north and south. A negative
// half_km gives no lines.
std::vector<maprender_line> maprender_grid(int32_t centre_x, int32_t centre_y, int32_t half_km) {
    std::vector<maprender_line> lines;
    const double ux = units_per_km_x(centre_y), uy = k_units_per_km_y;
    const auto at = [&](double east, double north) {
        return std::array<int32_t, 2>{static_cast<int32_t>(std::llround(centre_x + east * ux)),
                                      static_cast<int32_t>(std::llround(centre_y + north * uy))};
    };
    for (int32_t k = -half_km; k <= half_km; ++k) {
        const auto s = at(k, -half_km), n = at(k, half_km), w = at(-half_km, k), e = at(half_km, k);
        lines.push_back({k_grid_colour, 1, {s[0], s[1], n[0], n[1]}});
        lines.push_back({k_grid_colour, 1, {w[0], w[1], e[0], e[1]}});
    }
    return lines;
}

// Returns the number of lines drawn, not of segments or runs. A line with fewer than two points is
// skipped.
int32_t maprender_draw(const gvm_view_record& view, const std::vector<maprender_line>& lines, int16_t slot) {
    int32_t drawn = 0;
    for (const maprender_line& line : lines) {
        if (line.points.size() < 4) continue;
        drawn += view.mode == GVM_VIEW_PERSPECTIVE ? draw_perspective(view, line, slot) : draw_flat(view, line, slot);
    }
    return drawn;
}

// The shell's scale levels, flat and perspective.
constexpr uint32_t k_scales_2d[GVM_SCALE_LEVELS] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                                    500000, 1000000, 5000000, 15000000, 50000000, 102400000};
constexpr uint32_t k_scales_3d[GVM_SCALE_LEVELS] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                    27000, 48000, 85500, 152200, 271000, 482400};

struct host_points {
    uint8_t poi_mode = 0;
    uint8_t point_objects = 0;
};
// Read only while a host is being constructed, so a change does not reach a host that already
// exists.
host_points g_points;

// The context points into the settings, the navigation state and the view block, so they are kept
// together on the heap, where their addresses stay fixed for the host's life.
struct maprender_host::parts {
    gvm_app_context ctx{};
    gvm_settings settings{};
    gvm_nav_state nav{};
    // Held as 64-bit words so that the raw state block is aligned for eight-byte members.
    std::vector<uint64_t> block = std::vector<uint64_t>(GVM_MD_STATE_SIZE / 8);
    gvm_app_context* previous = nullptr;
};

maprender_host::maprender_host(uint16_t width, uint16_t height) : p_(std::make_unique<parts>()) {
    gvm_app_context& c = p_->ctx;
    c.screen_width = width;
    c.screen_height = height;
    c.view_size[0] = c.view_size[1] = 180;
    c.render_slot = 1;
    c.display_slot = 2;
    c.junction_slot = 3;
    c.settings = &p_->settings;
    c.nav = &p_->nav;
    c.display = &p_->nav.display;
    p_->nav.display.fields = 0x11;  // road names and route-number shields on
    p_->nav.display.halo = 0x3;     // halos round point and road names
    c.view_state = p_->block.data();
    p_->nav.display.poi_mode = g_points.poi_mode;
    p_->nav.display.poi_labels = 1;
    p_->nav.point_objects = g_points.point_objects;
    c.draw_poi_icon = gvm_hmi_draw_poi_icon;
    c.draw_debug_marker = gvm_hmi_draw_debug_marker;
    c.scale_level_count = GVM_SCALE_LEVELS;
    std::copy(std::begin(k_scales_2d), std::end(k_scales_2d), c.scale_table);
    std::copy(std::begin(k_scales_3d), std::end(k_scales_3d), c.scale_table_3d);
    // Has to be fetched before the new context replaces it, since the destructor puts it back.
    p_->previous = gvm_sys_app_context();
    gvm_sys_set_app_context(&c);
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(width, height, nullptr);
    // Runs after the context is installed and the display size set; surfaces are created only if
    // the view state was initialised, and a failure of either leaves the host not ok.
    ok_ = gvm_md_init_state(&c) == 0 && gvm_gdi_create_surfaces(width, height) != nullptr;
}

// Call before constructing the host that should show the points.
void maprender_set_points(uint8_t poi_mode, uint8_t point_objects) { g_points = {poi_mode, point_objects}; }

gvm_app_context* maprender_host::context() const { return &p_->ctx; }

// Frees the surfaces while this host's context is still installed, then restores the earlier one.
// Hosts must therefore be nested, the newest destroyed first.
maprender_host::~maprender_host() {
    gvm_gdi_free_surfaces();
    gvm_sys_set_app_context(p_->previous);
}

gvm_view_record maprender_host::view(int32_t centre_x, int32_t centre_y, int32_t scale, int16_t angle,
                                     uint16_t perspective, int16_t tilt) const {
    const gvm_app_context& c = p_->ctx;
    // Right and bottom edges are inclusive: a screen of 800 x 480 gives 799 and 479, with the
    // centre at 400, 240.
    const gvm_screen_rect_record screen{0,
                                        0,
                                        c.screen_width - 1,
                                        c.screen_height - 1,
                                        static_cast<int16_t>(c.screen_width / 2),
                                        static_cast<int16_t>(c.screen_height / 2)};
    gvm_view_record v{};
    uint16_t mode = 0;
    gvm_md_build_view_record(centre_x, centre_y, &screen, scale, angle, perspective, tilt, &v, &mode);
    return v;
}

// Does nothing when the slot has no drawable surface.
void maprender_host::clear(int16_t slot, uint16_t rgb565) const {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (s) std::fill_n(gvm_gdi_get_surface_pixels(slot), static_cast<size_t>(s->width) * s->height, rgb565);
}

int32_t maprender_host::save(int16_t slot, const std::string& path) const {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s) return -1;
    // The last argument is the row length in bytes, two per RGB565 pixel: 1600 for a width of 800.
    return plat_write_png_rgb565(path.c_str(), gvm_gdi_get_surface_pixels(slot), s->width, s->height,
                                 static_cast<size_t>(s->width) * 2)
               ? 0
               : -1;
}

// The place is joined on directly after "ready", so a non-empty one has to bring its own leading
// space.
std::string maprender_3d_not_ready(const std::string& where) {
    const std::string reason = gvm_3d_not_ready_reason();
    return "the 3D side is not ready" + where + (reason.empty() ? "" : ": " + reason);
}

// Replaces the contents of *bytes, leaving it empty if the file cannot be opened. The contents are
// not parsed here; only a minimum size is required, and a file that is too short still leaves its
// bytes behind.
bool maprender_read_kit_config(const std::string& kit, std::vector<uint8_t>* bytes, std::string* error) {
    const std::string path = (std::filesystem::path(kit) / GVM_3D_CONFIG_FILE).string();
    bytes->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "no 3D configuration in the kit: " + path;
        return false;
    }
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    if (bytes->size() < GVM_3D_CONFIG_TABLES) {
        *error = path + " " + gvm_3d_config_problem(gvm_3d_config_status::refused);
        return false;
    }
    return true;
}
