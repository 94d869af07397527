// Renderer frames measured through the layer callbacks.
#include "tools/maprender/lib/frame_report.h"

#include <chrono>
#include <cstdio>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/label_pass.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_state.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The two layer callbacks share this state: `last` is the moment the current interval began, and
// `out` is the list of the frame being measured. While `out` is null, on_after records nothing.
struct timing_sink {
    clock_type::time_point last;
    std::vector<maprender_frame_timing>* out = nullptr;
};
// Global because the callbacks get no pointer of ours, so only one frame can be measured at a
// time.
timing_sink g_sink;
// Shared by all maprender_label_boxes objects; creating or destroying one empties the list for the
// others too.
std::vector<gvm_rect> g_label_boxes;

void note_label(const gvm_label_record*, const gvm_rect* box, int16_t) { g_label_boxes.push_back(*box); }

// The renderer's frame results in words.
const char* result_words(uint32_t result) {
    switch (result) {
        case 0:
            return "drawn";
        case static_cast<uint32_t>(GVM_MD_TOO_MANY_POINTS):
            return "too many points";
        case static_cast<uint32_t>(GVM_MD_NO_PARCELS):
            return "no parcels";
        case GVM_MD_FRAME_CANCELLED:
            return "cancelled";
        case GVM_MD_FRAME_NO_MEMORY:
            return "no memory";
        case static_cast<uint32_t>(GVM_MD_NO_WINDOW):
            return "no window";
        default:
            return "unknown";
    }
}

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Restarts the clock, so work done before this call counts in the frame's total but in no layer's
// interval.
int on_before(int16_t, const gvm_view_record*, int32_t) {
    g_sink.last = clock_type::now();
    return 0;
}

// Charges a layer with the time since the last recorded callback. Ignored calls leave the clock
// running: with areas reported at 2 ms, a road element at 3 ms and roads at 7 ms, areas get 2 ms
// and roads 5 ms.
int on_after(int16_t, const gvm_view_record* view, int32_t layer) {
    // Road elements report one by one; the road layer's time ends at its own id.
    if (!view || !g_sink.out || layer == GVM_MD_LAYER_ROAD_ELEMENT) return 0;
    g_sink.out->push_back({layer, ms_since(g_sink.last)});
    // Read again after the push, so that the list's growth is not charged to the next layer.
    g_sink.last = clock_type::now();
    return 0;
}

// The counted layers each callback interval covers.
struct interval {
    int32_t layer;
    const char* what;
    std::vector<gvm_md_stat_layer> counted;
};
// Layers without an entry here are still timed, but maprender_frame_text prints no line for them.
// The label pass lists no counted layers because its counts come from the view state's
// label_counts.
const std::vector<interval>& intervals() {
    static const std::vector<interval> k = {
        {GVM_MD_LAYER_AREAS, "areas and lines", {GVM_MD_STAT_AREAS}},
        {GVM_MD_LAYER_STYLED_LINES,
         "class-49 lines (names before them)",
         {GVM_MD_STAT_NAMES, GVM_MD_STAT_STYLED_LINES}},
        {GVM_MD_LAYER_ROADS, "roads", {GVM_MD_STAT_ROADS}},
        {GVM_MD_LAYER_POIS, "points of interest, point objects", {GVM_MD_STAT_POIS, GVM_MD_STAT_POINT_OBJECTS}},
        {GVM_MD_LAYER_ROUTE_POINTS, "route, overlays, route points", {GVM_MD_STAT_ROUTE}},
        {GVM_MD_LAYER_LABELS, "label pass", {}},
    };
    return k;
}

const char* stat_name(gvm_md_stat_layer l) {
    switch (l) {
        case GVM_MD_STAT_AREAS:
            return "areas/lines";
        case GVM_MD_STAT_NAMES:
            return "names";
        case GVM_MD_STAT_STYLED_LINES:
            return "class 49";
        case GVM_MD_STAT_ROADS:
            return "roads";
        case GVM_MD_STAT_ROUTE:
            return "route";
        case GVM_MD_STAT_POIS:
            return "POIs";
        default:
            return "point objects";
    }
}

}  // namespace

// Empties the list before hooking, so the boxes are those of labels drawn during this object's
// life.
maprender_label_boxes::maprender_label_boxes() {
    g_label_boxes.clear();
    gvm_md_set_label_drawn_hook(note_label);
}
// Sets the hook to null rather than to an earlier one, so these objects must not be nested.
// References from boxes() show an empty list afterwards.
maprender_label_boxes::~maprender_label_boxes() {
    gvm_md_set_label_drawn_hook(nullptr);
    g_label_boxes.clear();
}
const std::vector<gvm_rect>& maprender_label_boxes::boxes() const { return g_label_boxes; }
void maprender_label_boxes::clear() { g_label_boxes.clear(); }

// Takes the placement counts from the engine's label lists, if there are any, and works out cuts
// and overlaps from the drawn boxes alone.
maprender_label_check maprender_check_labels(gvm_app_context* ctx, int16_t, const gvm_rect& window,
                                             const std::vector<gvm_rect>& drawn) {
    maprender_label_check c;
    if (const gvm_label_lists* l = gvm_md_label_lists(gvm_md_view_state(ctx))) {
        c.drawn = l->counts.drawn;
        c.moved = l->counts.moved;
        c.off_screen = l->counts.off_screen;
        c.dropped = l->counts.dropped;
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (!gvm_geo_rect_inside_rect(drawn[i], window)) ++c.cut;
        // One box of each pair is shrunk by a unit on every side, so that labels sharing an edge
        // do not count. A box from 10 to 50 becomes 11 to 49 and misses a neighbour starting at
        // 50, but still meets one starting at 40.
        const gvm_rect inner{drawn[i].left + 1, drawn[i].top + 1, drawn[i].right - 1, drawn[i].bottom - 1};
        // Starting at i + 1 counts each pair once; three boxes all over one another give 3
        // overlaps.
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (gvm_geo_rects_overlap(inner, drawn[j])) ++c.overlaps;
    }
    return c;
}

std::string maprender_label_text(const maprender_label_check& c) {
    char line[200];
    // The dropped total is the sum of both reasons: 3 without a place and 2 cut by the window
    // print as "dropped 5".
    std::snprintf(line, sizeof line,
                  "  labels drawn %d, moved inside %d, dropped %d (%d found no place on the screen, %d cut by the "
                  "window); cut %d overlaps %d\n",
                  c.drawn, c.moved, c.off_screen + c.dropped, c.off_screen, c.dropped, c.cut, c.overlaps);
    return line;
}

maprender_frame_result maprender_frame(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, int32_t scale,
                                       int16_t angle, int16_t tilt, int16_t slot) {
    maprender_frame_result r;
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return r;
    // The perspective flag and the tilt stay set in the view state after the call. A tilt of 0 or
    // less draws flat and leaves camera_tilt alone.
    st->perspective = tilt > 0 ? 1 : 0;
    if (tilt > 0) st->camera_tilt = tilt;
    gvm_rect16 b{};
    gvm_gdi_get_surface_rect(&b, slot);
    const gvm_screen_rect_record screen{
        0, 0, b.right, b.bottom, static_cast<int16_t>((b.right + 1) / 2), static_cast<int16_t>((b.bottom + 1) / 2)};
    // Kept so that the caller's callbacks are put back once the frame is measured.
    const auto before = st->before_layers;
    const auto after = st->after_layer;
    st->before_layers = on_before;
    st->after_layer = on_after;
    g_sink = {clock_type::now(), &r.timings};
    const clock_type::time_point start = clock_type::now();
    const int16_t mode = ctx->display ? static_cast<int16_t>(gvm_display_road_name_mode(*ctx->display)) : 0;
    r.result = gvm_md_render_map(ctx, centre_x, centre_y, &screen, scale, angle, mode, slot, 1);
    // The labels placed during the frame, drawn as the redraw's label pass does.
    const maprender_label_boxes boxes;
    const clock_type::time_point labels = clock_type::now();
    gvm_md_draw_labels(ctx, &st->main_view, &screen, slot, st->main_view.mode == GVM_VIEW_PERSPECTIVE ? 1 : 0);
    // Timed by hand and added under the label layer's id, since this pass runs after
    // gvm_md_render_map has returned.
    r.timings.push_back({GVM_MD_LAYER_LABELS, ms_since(labels)});
    // Taken before the label check, whose pairwise comparison would otherwise count as drawing
    // time.
    r.total_ms = ms_since(start);
    r.labels = maprender_check_labels(ctx, slot, gvm_rect{screen.left, screen.top, screen.right, screen.bottom},
                                      boxes.boxes());
    // The sink points into the local result, so it must be cleared before returning.
    g_sink = {};
    st->before_layers = before;
    st->after_layer = after;
    return r;
}

// Times come from `r`, but label and layer counts are read from the live view state, so call this
// with the same context before another frame is drawn. A result without timings never touches that
// state.
std::string maprender_frame_text(gvm_app_context* ctx, const maprender_frame_result& r) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    char line[256];
    std::snprintf(line, sizeof line, "  frame %.2f ms, result 0x%X (%s)\n", r.total_ms, r.result,
                  result_words(r.result));
    std::string text = line;
    for (const maprender_frame_timing& t : r.timings) {
        for (const interval& i : intervals()) {
            if (i.layer != t.layer) continue;
            std::snprintf(line, sizeof line, "  %-40s %7.2f ms\n", i.what, t.ms);
            text += line;
            if (t.layer == GVM_MD_LAYER_LABELS) {
                std::snprintf(line, sizeof line, "    placed: %d point names, %d road names, %d shields\n",
                              st->label_counts[0], st->label_counts[1], st->label_counts[2]);
                text += line;
                text += "  " + maprender_label_text(r.labels);
            }
            for (gvm_md_stat_layer l : i.counted) {
                const gvm_md_layer_stats& s = st->frame.stats[l];
                std::snprintf(
                    line, sizeof line,
                    "    %-12s drawn %u, skipped %u, blocks %u, points %u, over 2000 points %u, lists cut %u\n",
                    stat_name(l), s.drawn, s.skipped, s.blocks, s.points, s.over_limit, s.lists_cut);
                text += line;
            }
        }
    }
    return text;
}
