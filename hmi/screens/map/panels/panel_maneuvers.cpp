// The panel maneuver table, the facility kind and the junction panel kind.
#include "hmi/screens/map/panels/panel_maneuvers.h"

#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/render/junction/junction_pictures.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/toolkit/app_context.h"

namespace {

// Copies guidance's maneuver summaries into one shared table and answers questions about them for
// the map panels: which is presented first, which facility picture it calls for, which kind of
// junction panel is due. The lookup of the first presented maneuver reads the table as it stands,
// so a refill has to come before it, as gvm_hmi_facility_kind does. The junction panel kind
// bypasses the table and asks guidance directly, loading the photograph's background only to learn
// its width.
gvm_panel_maneuvers g_table{};
gvm_junction_trail g_trail{{}, {}, 65535, -1};

constexpr uint32_t k_compound_type = GVM_RG_TYPE_SPECIAL;
constexpr uint32_t k_compound_sub = 1;

// The junction photograph's background loads: its width, else 0.
int32_t photograph_width(gvm_app_context* ctx) {
    // Each failure on the way, from no next maneuver to no picture record, ends in width 0, which
    // gvm_hmi_junction_panel_kind takes as no photograph.
    const void* next = nullptr;
    uint32_t parcel = 0, node = 0, road = 0;
    if (gvm_rg_get_next_maneuver(ctx, &next) != 0 || !next ||
        gvm_rg_get_maneuver_picture(next, &parcel, &node, &road) != 0)
        return 0;
    gvm_md_junction_picture record{};
    if (gvm_md_get_junction_picture(parcel, static_cast<int32_t>(node), road, &record) != GVM_IMG_OK) return 0;
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const size_t size = static_cast<size_t>(D.width) * D.height * 3;
    const int night = ctx->settings && ctx->settings->night_mode ? 1 : 0;
    // Asked every frame while the car nears the junction: the width of the
    // picture last loaded stands while its record, the mode, the page and
    // the open map data are the same.
    static struct {
        // The key starts with night -1, which no call passes, so the first call loads. A failed
        // load is kept as width 0 too and isn't tried again until part of the key changes.
        gvm_md_junction_picture record{};
        int night = -1;
        size_t size = 0;
        const void* data = nullptr;
        int32_t width = 0;
    } last;
    const void* data = gvm_mdb_current_state();
    if (last.night == night && last.size == size && last.data == data &&
        std::memcmp(&last.record, &record, sizeof record) == 0)
        return last.width;
    static std::vector<uint8_t> page;
    page.resize(size);
    gvm_md_image_descriptor d{};
    d.buffer = page.data();
    d.buffer_size = static_cast<int32_t>(page.size());
    const int32_t width =
        gvm_md_load_junction_image(&record, night, GVM_MD_JP_BACKGROUND, &d) == GVM_IMG_OK ? d.width : 0;
    last = {record, night, size, data, width};
    return width;
}

}  // namespace

gvm_panel_maneuvers& gvm_hmi_panel_maneuvers() { return g_table; }

gvm_junction_trail& gvm_hmi_junction_trail() { return g_trail; }

// Only last marks the trail as empty; the old positions and the node stay in place, so last must
// be checked before reading them.
void gvm_hmi_clear_junction_trail() { g_trail.last = 65535; }

bool gvm_hmi_route_planned() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const auto* view = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    return view && (view->present & 0xFFFF) != 0;
}

int32_t gvm_hmi_refill_panel_maneuvers() {
    g_table = {};
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return 0;
    const int32_t n = gvm_rg_get_maneuver_count(ctx);
    // A summary that can't be read leaves its place to the next one, so a table index may differ
    // from guidance's slot: if slot 1 of 3 fails, slot 2 lands at index 1. Summaries past the
    // fifth readable one are dropped.
    for (int32_t i = 0; i < n && g_table.count < GVM_PANEL_MANEUVERS; ++i)
        if (gvm_rg_get_maneuver(ctx, i, &g_table.items[g_table.count]) == 0) ++g_table.count;
    return g_table.count;
}

int32_t gvm_hmi_first_presented_maneuver() {
    for (int32_t i = 0; i < g_table.count; ++i)
        if (g_table.items[i].active) return i;
    return -1;
}

int32_t gvm_hmi_summary_distance(const gvm_rg_maneuver_summary& m) {
    return static_cast<int32_t>(gvm_hmi_to_display_unit(0, m.distance));
}

int32_t gvm_hmi_maneuver_or_first_part(int32_t slot, gvm_rg_maneuver_summary* out) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !out || gvm_rg_get_maneuver(ctx, slot, out) != 0) return -1;
    if (out->type != k_compound_type || gvm_hmi_summary_sub_type(*out) != k_compound_sub) return 0;
    // count asks for a single part, as out holds one summary, and the part replaces the compound
    // read into out above.
    int32_t count = 1;
    return gvm_rg_get_compound_maneuvers(ctx, slot, &count, out) == 0 ? 0 : -1;
}

int32_t gvm_hmi_facility_kind_of(const gvm_rg_maneuver_summary& m) {
    const uint32_t sub = gvm_hmi_summary_sub_type(m);
    switch (m.type) {
        case GVM_RG_TYPE_EXIT:
            return sub == 3 ? 1 : 0;
        case GVM_RG_TYPE_ENTRY:
            return sub == 3 ? 2 : 0;
        case GVM_RG_TYPE_FORK:
            return sub == 4 ? 3 : 0;
        case GVM_RG_TYPE_FACILITY:
            return sub == 1 ? 4 : sub == 0 ? 5 : 0;
        case GVM_RG_TYPE_KIND1_ENTRY:
            return 6;
        default:
            return 0;
    }
}

int32_t gvm_hmi_facility_kind(int32_t) {
    gvm_hmi_refill_panel_maneuvers();
    const int32_t i = gvm_hmi_first_presented_maneuver();
    return i < 0 ? 0 : gvm_hmi_facility_kind_of(g_table.items[i]);
}

int32_t gvm_hmi_junction_panel_kind(int* approach) {
    if (approach) *approach = 0;
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !gvm_hmi_route_planned()) return 0;
    const gvm_car_state* car = ctx->car ? ctx->car : ctx->nav ? &ctx->nav->car : nullptr;
    if (approach && car && car->link_kind == 0 && gvm_rg_get_maneuver_count(ctx) > 0) {
        const uint32_t match = (car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
        *approach = match == 1 || match == 2 ? 1 : 0;
    }
    // The first matching flag wins: a drawn view comes before a fork, and the photograph is loaded
    // only when neither is set.
    const int32_t mode = gvm_rg_get_junction_view_mode(ctx);
    if (mode & GVM_RG_VIEW_DRAWN) return 1;
    if (mode & GVM_RG_VIEW_FORK) return 2;
    if (mode & GVM_RG_VIEW_COMPOUND) {
        const int32_t w = photograph_width(ctx), layout_width = gvm_hmi_layout_set().DisplayLayout.width;
        // A width of 0 fails here, as does a picture of a quarter of the display or less: on a
        // layout 800 wide, 201 to 800 pass.
        if (w > layout_width / 4 && w <= layout_width) return 3;
    }
    return 0;
}
