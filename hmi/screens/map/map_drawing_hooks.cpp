// The map screens' drawing routines the map view calls back: the empty
// overlays, the debug marker, the centred route-number text, the tiled
// fills of the patterned area classes (tiles of our own design: class 10 a
// pale ground with small marks, class 11 trees, class 12 a mixed light
// tile) and the traffic event icons of the same three numbers.
#include "hmi/screens/map/map_drawing_hooks.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

constexpr int32_t k_traffic_layer = 2;  // after the roads, before the route
constexpr int32_t k_fine_level = 8;     // from this scale level on the small tiles
constexpr int32_t k_marker = 16;
constexpr uint16_t k_marker_key = 0xF81F;  // transparent

constexpr uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// A tile of side n: ground colour with the marks a function of (x, y) sets.
template <int N, typename F>
constexpr std::array<uint16_t, N * N> tile(uint16_t ground, uint16_t mark, F marked) {
    std::array<uint16_t, N * N> t{};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) t[static_cast<size_t>(y * N + x)] = marked(x * 16 / N, y * 16 / N) ? mark : ground;
    return t;
}

// Marks on a 16-unit grid, scaled to the tile.
constexpr bool dots(int x, int y) { return (x % 8 == 2 && y % 8 == 2) || (x % 8 == 6 && y % 8 == 6); }
constexpr bool trees(int x, int y) {
    const int cx = x % 8 - 4, cy = y % 8 - 3;
    return cx * cx + cy * cy <= 4 || (x % 8 == 4 && y % 8 >= 5 && y % 8 <= 6);
}
constexpr bool mixed(int x, int y) { return (x + y) % 6 == 0 || (x % 8 == 5 && y % 8 == 1); }

constexpr auto k_sand_16 = tile<16>(rgb(238, 232, 214), rgb(196, 186, 160), dots);
constexpr auto k_sand_8 = tile<8>(rgb(238, 232, 214), rgb(196, 186, 160), dots);
constexpr auto k_trees_32 = tile<32>(rgb(200, 230, 190), rgb(96, 160, 88), trees);
constexpr auto k_trees_16 = tile<16>(rgb(200, 230, 190), rgb(96, 160, 88), trees);
constexpr auto k_mixed_32 = tile<32>(rgb(228, 236, 226), rgb(176, 200, 180), mixed);
constexpr auto k_mixed_16 = tile<16>(rgb(228, 236, 226), rgb(176, 200, 180), mixed);

constexpr auto k_marker_image = [] {
    std::array<uint16_t, k_marker * k_marker> m{};
    for (int y = 0; y < k_marker; ++y)
        for (int x = 0; x < k_marker; ++x) {
            const bool ring = x == 0 || y == 0 || x == k_marker - 1 || y == k_marker - 1;
            const bool cross = x == y || x == k_marker - 1 - y;
            m[static_cast<size_t>(y * k_marker + x)] = ring || cross ? rgb(255, 0, 0) : k_marker_key;
        }
    return m;
}();

int32_t current_scale_level() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    return ctx && ctx->settings ? ctx->settings->scale_level : 0;
}

}  // namespace

void gvm_hmi_empty_draw_callback(const gvm_view_record*, const gvm_rect*, const gvm_screen_rect_record*) {}

void gvm_hmi_draw_debug_marker(int32_t x, int32_t y, int16_t slot) {
    if (gvm_hmi_config().debug != 1) return;
    gvm_gdi_draw_image(x - k_marker / 2, y - k_marker / 2, k_marker, k_marker, k_marker_image.data(), k_marker_key,
                       slot);
}

const uint16_t* gvm_hmi_area_pattern_tile(int32_t area_class, int32_t scale_level, int32_t* side) {
    const bool fine = scale_level >= k_fine_level;
    const uint16_t* t = nullptr;
    int32_t n = 0;
    switch (area_class) {
        case 10:
            t = fine ? k_sand_8.data() : k_sand_16.data();
            n = fine ? 8 : 16;
            break;
        case 11:
            t = fine ? k_trees_16.data() : k_trees_32.data();
            n = fine ? 16 : 32;
            break;
        case 12:
            t = fine ? k_mixed_16.data() : k_mixed_32.data();
            n = fine ? 16 : 32;
            break;
        default:
            break;
    }
    if (side) *side = n;
    return t;
}

// The built-in traffic event icons are the tiles of the patterned classes
// of the same number, centred on the point; tiles have no transparent
// pixel.
int gvm_hmi_draw_event_icon(int surface, int type, int x, int y, int level) {
    int32_t side = 0;
    const uint16_t* t = gvm_hmi_area_pattern_tile(type, level, &side);
    if (!t) return 0;
    gvm_gdi_draw_image(x - side / 2, y - side / 2, side, side, t, k_marker_key, surface);
    return 1;
}

// The hook after a preview's map: the map screens add nothing there.
void gvm_hmi_map_overlay_stub(int) {}

int gvm_hmi_fill_area_pattern(const int32_t* points, int32_t count, uint32_t, uint32_t, int32_t, int32_t area_class,
                              int32_t, int32_t slot) {
    int32_t side = 0;
    const uint16_t* t = gvm_hmi_area_pattern_tile(area_class, current_scale_level(), &side);
    if (!t) return 0;
    gvm_gdi_set_draw_style(0xFFFFFFFFu, 0xFFFFFFFFu, 1, slot);
    gvm_gdi_fill_polygon_pattern(points, count, side, side, t, slot);
    return 1;
}

// The traffic layer after the roads (layer 2): the overlay's events in the
// three traffic colours, not in the 3D view, with stale data or on the map
// browse screen.
int gvm_hmi_draw_traffic_hook(int16_t slot, const gvm_view_record* view, int32_t layer) {
    static constexpr gvm_overlay_colour k_traffic_colours[] = {
        {248, 40, 16, 0, 0, 0}, {0, 0, 240, 0, 0, 0}, {24, 180, 8, 0, 0, 0}};
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (layer != k_traffic_layer || !ctx || !s || !view) return 0;
    if (s->view_mode == GVM_VIEW_MODE_3D || gvm_tmc_is_stale() || gvm_hmi_get_current_screen() == GVM_SCREEN_MAP_BROWSE)
        return 0;
    gvm_overlay_colour_table table{};
    table.count = static_cast<uint16_t>(std::size(k_traffic_colours));
    std::copy(std::begin(k_traffic_colours), std::end(k_traffic_colours), table.entries);
    const int32_t level = std::clamp<int32_t>(s->scale_level, 0, GVM_SCALE_LEVELS - 1);
    gvm_md_set_overlay_colours(ctx, ctx->scale_table[level], &table);
    gvm_tmc_draw_overlay(ctx, view, slot);
    const gvm_overlay_colour_table cleared{};
    gvm_md_set_overlay_colours(ctx, ctx->scale_table[level], &cleared);
    return 0;
}
