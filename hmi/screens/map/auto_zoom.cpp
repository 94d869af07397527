// The automatic zoom near a maneuver: one step a frame from the map
// refresh, the two schedules, the distances they read, and the reset that
// gives the zoom back to the user.
#include "hmi/screens/map/auto_zoom.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

constexpr int16_t k_no_level = -1;  // 65535 as the state keeps it
constexpr uint16_t k_unset = 65535;
constexpr int32_t k_no_distance = -1;

// The schedules' stage ends (the display's small unit).
constexpr int32_t k_two_near = 50, k_two_far = 300, k_two_glide = 250;
constexpr int32_t k_three_near = 100, k_three_mid = 300, k_three_far = 500, k_three_glide = 200;

gvm_auto_zoom_state& zoom() { return gvm_hmi_auto_zoom_state(); }

struct zoom_context {
    gvm_settings* settings;
    const uint32_t* scales;  // the current view mode's 13 scales
};

bool context(zoom_context* out) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings) return false;
    *out = {ctx->settings, ctx->scale_table};
    return true;
}

int32_t scale(const zoom_context& c, int level) { return static_cast<int32_t>(c.scales[level]); }

void set_zoom(gvm_settings& s, int16_t level, int32_t offset) {
    s.scale_level = level;
    zoom().scale_offset = offset;
}

// Gives the saved level back and forgets where the zoom-out started.
void restore_saved(gvm_settings& s) {
    gvm_auto_zoom_state& z = zoom();
    if (z.saved_level != k_no_level) s.scale_level = z.saved_level;
    z.saved_level = k_no_level;
    z.last_distance = k_no_distance;
    z.scale_offset = 0;
}

// The two-stage zoom at x (a distance ahead, or the distance travelled
// since the maneuver): level 1 near, level 2 gliding towards level 1.
void two_stages(const zoom_context& c, int32_t x) {
    if (zoom().saved_level < 2) return;
    const int32_t step = (scale(c, 2) - scale(c, 1)) / k_two_glide;
    if (x <= k_two_near)
        set_zoom(*c.settings, 1, 0);
    else if (x <= k_two_far)
        set_zoom(*c.settings, 2, -(k_two_far - x) * step);
}

void three_stages(const zoom_context& c, int32_t x) {
    const int32_t step2 = (scale(c, 2) - scale(c, 1)) / k_three_glide;
    const int32_t step3 = (scale(c, 3) - scale(c, 2)) / k_three_glide;
    if (x <= k_three_near)
        set_zoom(*c.settings, 1, 0);
    else if (x <= k_three_mid)
        set_zoom(*c.settings, 2, -(k_three_mid - x) * step2);
    else if (x <= k_three_far)
        set_zoom(*c.settings, 3, -(k_three_far - x) * step3);
}

// Behind the maneuver (the next one beyond the schedule's range): the
// first frame remembers d, later ones the distance travelled since; -1 on
// that first frame.
int32_t travelled(int32_t d) {
    gvm_auto_zoom_state& z = zoom();
    if (z.last_distance == k_no_distance) {
        z.last_distance = d;
        return -1;
    }
    return std::abs(z.last_distance - d);
}

bool no_zoom_here(const gvm_settings& s) {
    switch (gvm_hmi_get_current_screen()) {
        case GVM_SCREEN_POINT_MAP:
        case GVM_SCREEN_LIST_ITEM_PREVIEW:
        case 660010:
        case 660400:
            return true;
        case GVM_SCREEN_MAP_BROWSE:
            return gvm_hmi_map_browse_word() != 0;
        case GVM_SCREEN_MAIN_MAP:
            return s.fix_status != 0;
        default:
            return false;
    }
}

}  // namespace

void gvm_hmi_auto_zoom_two_stage(int32_t d) {
    zoom_context c{};
    if (!context(&c)) return;
    gvm_auto_zoom_state& z = zoom();
    if (d >= 1 && d <= k_two_far && z.active == 0) {
        z.active = 1;
        z.saved_level = c.settings->scale_level;
    }
    // At or behind the maneuver point with the zoom never taken (d below 1)
    // the user's level stays.
    if (z.active == 0) return;
    if (d <= k_two_far) {
        two_stages(c, d);
        return;
    }
    const int32_t t = travelled(d);
    if (t < 0) return;
    if (t <= k_two_far) {
        two_stages(c, t);
        return;
    }
    restore_saved(*c.settings);
    z.active = 0;
}

void gvm_hmi_auto_zoom_three_stage(int32_t d) {
    zoom_context c{};
    if (!context(&c)) return;
    gvm_auto_zoom_state& z = zoom();
    if (z.saved_level == k_no_level && d >= 1 && d <= k_three_far) z.saved_level = c.settings->scale_level;
    if (z.saved_level == k_no_level) return;
    if (d <= k_three_far) {
        three_stages(c, d);
        return;
    }
    const int32_t t = travelled(d);
    if (t < 0) return;
    if (t <= k_three_far)
        three_stages(c, t);
    else
        restore_saved(*c.settings);
}

int32_t gvm_hmi_maneuver_distances(int32_t* out) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !out) return 1;
    const int32_t n = std::min(gvm_rg_get_maneuver_count(ctx), 3);
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        gvm_rg_maneuver_summary m{};
        if (gvm_hmi_maneuver_or_first_part(i, &m) != 0) continue;
        out[written++] = gvm_hmi_summary_distance(m);
    }
    return written + 1;
}

int32_t gvm_hmi_min_distance(int32_t* entries, int32_t n) {
    if (!entries || n < 1) return k_no_distance;
    int32_t best = k_no_distance;
    for (int32_t i = 0; i < n; ++i)
        if (entries[i] != k_no_distance && (best == k_no_distance || entries[i] < best)) best = entries[i];
    entries[0] = best;
    return best;
}

int32_t gvm_hmi_presented_distance(int32_t* out) {
    gvm_hmi_refill_panel_maneuvers();
    const int32_t i = gvm_hmi_first_presented_maneuver();
    if (i < 0 || !out) return -1;
    *out = gvm_hmi_summary_distance(gvm_hmi_panel_maneuvers().items[i]);
    return 0;
}

void gvm_hmi_auto_zoom() {
    zoom_context c{};
    if (!context(&c)) return;
    gvm_settings& s = *c.settings;
    if (s.view_mode == GVM_VIEW_MODE_3D) {
        gvm_hmi_auto_zoom_reset();
        return;
    }
    if (no_zoom_here(s)) return;
    int approach = 0;
    const int32_t kind = gvm_hmi_junction_panel_kind(&approach);
    gvm_auto_zoom_state& z = zoom();
    if (z.first_run == k_unset) {
        z.approach_state = approach ? 1 : 0;
        z.first_run = 0;
    } else if (approach && z.approach_state == 0) {
        z.approach_state = 1;
        z.approach_level = s.scale_level;
    } else if (!approach && z.approach_state == 1) {
        // The level is given back once: a later reset does not give it again.
        if (z.approach_level != k_no_level) s.scale_level = z.approach_level;
        z.approach_level = k_no_level;
        z.scale_offset = 0;
        z.approach_state = 0;
    }
    if (approach) {
        if (s.auto_zoom_at_maneuvers != 1) {
            z.stage_one = k_unset;
            return;
        }
        if (z.stage_one == k_unset && z.saved_level == k_no_level) {
            s.scale_level = 3;
            z.stage_one = 0;
        }
        int32_t d = k_no_distance;
        if (kind != 3) {
            int32_t entries[5] = {k_no_distance, k_no_distance, k_no_distance, k_no_distance, k_no_distance};
            gvm_hmi_maneuver_distances(entries);
            d = gvm_hmi_min_distance(entries, static_cast<int32_t>(std::size(entries)));
        } else if (gvm_hmi_presented_distance(&d) != 0) {
            return;
        }
        if (d != k_no_distance) gvm_hmi_auto_zoom_three_stage(d);
        return;
    }
    // The automatic-zoom choice of the settings (word 78).
    if (s.junction_partner_option != 1) {
        z.two_stage = k_unset;
        return;
    }
    if (z.two_stage == k_unset && z.saved_level == k_no_level) z.two_stage = 0;
    int32_t d = 0;
    if (gvm_hmi_presented_distance(&d) != 0) return;
    gvm_hmi_auto_zoom_two_stage(d);
}

int32_t gvm_hmi_auto_zoom_reset() {
    gvm_auto_zoom_state& z = zoom();
    gvm_settings* s = gvm_hmi_get_settings();
    if (s && z.active && z.saved_level != k_no_level) s->scale_level = z.saved_level;
    if (s && z.approach_level != k_no_level) s->scale_level = z.approach_level;
    z = {};
    return -1;
}
