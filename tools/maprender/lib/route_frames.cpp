// Frames of a saved route over a kit's map.
#include "tools/maprender/lib/route_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_host.h"

namespace {

// Draws a loaded route in three view modes, at five scales and in several drawing styles, and
// writes each frame as a PNG. A place on the route starts as a fraction of its length, becomes an
// item, then a level-1 link, then one segment of that link's shape, from which the car's record is
// filled. Frames are centred on that car or on the route's middle. The helpers read the context's
// route state, so the route must be loaded first and stay loaded while frames are drawn.
constexpr int32_t k_expansion_refs = 4096;
constexpr int32_t k_shape_points = 4096;
constexpr uint32_t k_match_class = 1;
constexpr double k_degrees = 180.0 / 3.14159265358979323846;
constexpr double k_units_per_degree = 3600000.0;

// Every item of the route's legs in travel order.
template <typename Fn>
void each_item(gvm_app_context* ctx, Fn&& fn) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return;
    const gvm_rp_route_header& h = st->view.header;
    // The second bound keeps the index below GVM_RP_MAX_LEGS whatever leg_count says; a leg
    // without items is passed over.
    for (uint32_t l = 0; l < h.leg_count && l < GVM_RP_MAX_LEGS; ++l) {
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, h.legs[l]);
        const uint32_t n = items ? gvm_rp_leg_item_count(h.legs[l]) : 0;
        for (uint32_t i = 0; i < n; ++i) fn(items[i]);
    }
}

// The item at the fraction (0..1) of the route's length and how far into
// it that lies (0..1); false without items.
bool item_at(gvm_app_context* ctx, double fraction, gvm_rp_item* out, double* inside) {
    // Two walks: the first sums the lengths, the second stops at the item whose end reaches the
    // goal. With lengths 100 and 300 and fraction 0.5 the goal is 200, so the second item is
    // taken, (200 - 100) / 300 = 0.33 into it.
    uint64_t total = 0;
    each_item(ctx, [&](const gvm_rp_item& it) { total += gvm_rp_item_length(it); });
    const double goal = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(total);
    double at = 0;
    bool found = false;
    *inside = 1;
    each_item(ctx, [&](const gvm_rp_item& it) {
        // each_item cannot be stopped early, so the items after the hit are ignored here;
        // otherwise they would overwrite *out.
        if (found) return;
        const double length = gvm_rp_item_length(it);
        *out = it;
        if (at + length >= goal) {
            found = true;
            *inside = length > 0 ? std::clamp((goal - at) / length, 0.0, 1.0) : 0.0;
        }
        at += length;
    });
    return found || total > 0;
}

int32_t level_of(uint32_t parcel) { return gvm_mdb_grid_level_of_id(parcel); }

// The link one level further down under a link travelled as the reference
// says, at the fraction `inside` of its expansion in the route's travel
// order (the links counted alike), and how far into that link the fraction
// lies.  false when it cannot be expanded or is its own level-1 link (a
// parcel whose network serves level 1 as well).
bool step_down(gvm_mdb_link_ref* ref, double* inside, std::vector<gvm_mdb_link_ref>& list) {
    int32_t n = 0;
    // A level-2 link has its own expansion call; links of the other levels go through the one that
    // steps down.
    const int32_t r = level_of(ref->parcel) == 2
                          ? gvm_rp_expand_link(ref->parcel, ref->link, list.data(), k_expansion_refs, &n)
                          : gvm_rp_expand_link_down(ref->parcel, ref->link, list.data(), k_expansion_refs, &n);
    if (r != 0 || n < 1) return false;
    // A link that expands to itself would be expanded again without getting any lower, so the
    // descent ends here with ref and inside unchanged.
    if (n == 1 && list[0].parcel == ref->parcel && list[0].link == ref->link) return false;
    // The fraction counts in travel order, so the list of a link travelled backwards is turned
    // before an entry is picked from it.
    if (ref->end_flag) gvm_rp_turn_link_list(list.data(), n);
    // With inside 0.7 and four links, 2.8 picks entry 2 and leaves 0.8 as the fraction within it.
    // With inside 1 the product is 4, so the index is held at 3 and the fraction stays 1.
    const int32_t k = std::min(n - 1, static_cast<int32_t>(*inside * n));
    *inside = *inside * n - k;
    *ref = list[static_cast<size_t>(k)];
    return true;
}

// The route's level-1 link at the fraction of its length, with its travel
// direction and how far into it the fraction lies: the item there taken
// down level by level (5 to 4 to 2 to 1 at most).
bool level1_link_at(gvm_app_context* ctx, double fraction, gvm_mdb_link_ref* ref, double* inside) {
    gvm_rp_item item{};
    if (!item_at(ctx, fraction, &item, inside)) return false;
    *ref = {item.link, static_cast<uint8_t>((item.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0), 0, item.parcel};
    std::vector<gvm_mdb_link_ref> list(k_expansion_refs);
    for (int32_t step = 0; step < 3 && level_of(ref->parcel) > 1; ++step)
        if (!step_down(ref, inside, list)) break;
    // Reading the record alone, without shape points, tests that the reference reached is a
    // readable link, also when the descent stopped early.
    gvm_mdb_road_link rec{};
    return gvm_loc_read_link(static_cast<int16_t>(ref->link), ref->parcel, &rec, 0, nullptr, nullptr) == 0;
}

// Degrees from east, growing towards positive dy. East-west distance shrinks with latitude, so dx
// is scaled by its cosine: at y 81160000 (22.54 degrees, cosine 0.924) dx 100 and dy 100 give 47,
// not 45. The final modulo turns a rounded 360 into 0.
uint16_t heading_of(int32_t dx, int32_t dy, int32_t y) {
    const double east = dx * std::cos(y / k_units_per_degree / k_degrees);
    double d = std::atan2(static_cast<double>(dy), east) * k_degrees;
    if (d < 0) d += 360;
    return static_cast<uint16_t>(std::lround(d) % 360);
}

std::string frame_path(const std::string& out, const std::string& name) {
    return (std::filesystem::path(out) / name).string();
}

// Time of the first route entry among the frame's timings, or 0 when the frame has none.
double route_layer_ms(const maprender_frame_result& r) {
    for (const maprender_frame_timing& t : r.timings)
        if (t.layer == GVM_MD_LAYER_ROUTE_POINTS) return t.ms;
    return 0;
}

struct view_mode {
    const char* name;
    int16_t angle;
    int16_t tilt;
};
constexpr view_mode k_modes[] = {{"north_up", 0, 0}, {"rotated_30", 30, 0}, {"perspective", 0, 50}};
// Road levels 1, 2, 3 (drawn from level 2), 4 and 5.
constexpr int32_t k_scales[] = {5000, 20000, 200000, 1000000, 5000000};

// Makes 60 frames with a car and 30 without one, since the follow style is then left out. The
// first frame that cannot be written ends the run; those already saved stay.
int32_t route_frames(maprender_host& host, const std::string& out, std::string* log, std::string* error) {
    gvm_app_context* ctx = host.context();
    gvm_point middle{};
    if (!maprender_route_middle(ctx, &middle)) {
        *error = "the route has no items";
        return -1;
    }
    // ctx->car points at the navigation state's own record, so the car filled in below is the one
    // the context shows.
    gvm_car_state& car = ctx->nav->car;
    ctx->car = &car;
    const bool have_car = maprender_route_car(ctx, &car);
    char line[256];
    std::snprintf(line, sizeof line, "route middle %d %d", middle.x, middle.y);
    *log += line;
    if (have_car) {
        std::snprintf(line, sizeof line, ", car %d %d on parcel %u link %u heading %u\n", car.x, car.y, car.parcel,
                      car.link, car.heading);
        *log += line;
    } else {
        *log += ", no car: the route's links cannot be read\n";
    }
    gvm_view_state* st = gvm_md_view_state(ctx);
    for (const view_mode& m : k_modes)
        for (const int32_t scale : k_scales)
            for (uint32_t follow = 0; follow <= (have_car ? 1u : 0u); ++follow)
                for (uint32_t joined = 0; joined <= 1; ++joined) {
                    maprender_set_route_display(ctx, follow, joined);
                    // Cleared before each frame so that the log line below counts this frame
                    // alone.
                    st->route_drawing.counts = {};
                    const gvm_point at = follow ? gvm_point{car.x, car.y} : middle;
                    const maprender_frame_result r = maprender_frame(ctx, at.x, at.y, scale, m.angle, m.tilt, 2);
                    const std::string name = std::string(m.name) + "_" + std::to_string(scale) +
                                             (follow ? "_car" : "_whole") + (joined ? "_joined" : "_direct") + ".png";
                    const std::string path = frame_path(out, name);
                    if (host.save(2, path) != 0) {
                        *error = "cannot write " + path;
                        return -1;
                    }
                    const gvm_md_route_draw_counts& c = st->route_drawing.counts;
                    std::snprintf(line, sizeof line,
                                  "%s route %.2f ms (frame %.2f ms): pieces %u, points %u, polylines %u, entries %u, "
                                  "cache asks %u, refused %u, blocks %u\n",
                                  name.c_str(), route_layer_ms(r), r.total_ms, c.pieces, c.points, c.polylines,
                                  c.entries, c.cache_asks, c.cache_refused, c.blocks);
                    *log += line;
                }
    return 0;
}

}  // namespace

bool maprender_route_middle(gvm_app_context* ctx, gvm_point* at) {
    gvm_car_state halfway{};
    // The car is placed in a local record, so asking for the middle leaves the context's own car
    // untouched.
    if (maprender_route_car(ctx, &halfway, 0.5)) {
        *at = {halfway.x, halfway.y};
        return true;
    }
    const std::vector<gvm_point> nodes = maprender_route_nodes(ctx);
    if (nodes.empty()) return false;
    gvm_point lo = nodes.front(), hi = nodes.front();
    for (const gvm_point& p : nodes) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    *at = {static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2), static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2)};
    return true;
}

// *car is written only after the link and its shape have been read, so a false answer leaves it as
// it was.
bool maprender_route_car(gvm_app_context* ctx, gvm_car_state* car, double fraction) {
    gvm_mdb_link_ref ref{};
    double inside = 0.5;
    if (!level1_link_at(ctx, fraction, &ref, &inside)) return false;
    std::vector<int32_t> points(2 * k_shape_points);
    // Goes in as the room in points, two integers each, and comes back as the number read; fewer
    // than two points make no segment.
    int32_t count = k_shape_points;
    gvm_mdb_road_link rec{};
    if (gvm_loc_read_link(static_cast<int16_t>(ref.link), ref.parcel, &rec, 0, points.data(), &count) != 0 || count < 2)
        return false;
    // The segment at that fraction of the link in travel order, the car on
    // its middle.
    const bool along = ref.end_flag == 0;
    const int32_t segments = count - 1;
    // Five points make four segments, so inside 0.6 gives k 2. Shape points keep the link's own
    // order, so for backward travel s counts from the far end: 4 - 1 - 2 = 1.
    const int32_t k = std::min(segments - 1, static_cast<int32_t>(inside * segments));
    const int32_t s = along ? k : segments - 1 - k;
    const int32_t* a = &points[static_cast<size_t>(2 * s)];
    uint32_t level2_parcel = 0;
    gvm_mdb_parcel_at_level(2, ref.parcel, &level2_parcel);
    *car = {};
    // Added in 64 bits so that the sum of two large coordinates cannot overflow.
    car->x = static_cast<int32_t>((int64_t{a[0]} + a[2]) / 2);
    car->y = static_cast<int32_t>((int64_t{a[1]} + a[3]) / 2);
    car->link = ref.link;
    car->level2_link = rec.level2;
    car->parcel = ref.parcel;
    car->link_kind = static_cast<uint16_t>((rec.attr >> 12) & 0xF);
    // Backward travel swaps the segment's ends, so the heading points the way the route goes.
    car->heading = along ? heading_of(a[2] - a[0], a[3] - a[1], car->y) : heading_of(a[0] - a[2], a[1] - a[3], car->y);
    car->flags = k_match_class << GVM_CAR_MATCH_CLASS_SHIFT;
    // The car's direction bit is set for travel along the link, the opposite sense to the
    // reference's end_flag.
    if (along) car->flags |= GVM_CAR_DIRECTION;
    if (gvm_rp_chain_agrees_with_level2(ref.parcel, ref.link, level2_parcel, rec.level2) == 1)
        car->flags |= GVM_CAR_CHAIN;
    // Index in the link's stored order, not in travel order.
    car->shape_index = static_cast<int16_t>(s);
    car->offroad_link = 0xFFFFFFFF;
    return true;
}

std::vector<gvm_point> maprender_route_nodes(gvm_app_context* ctx) {
    std::vector<gvm_point> nodes;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return nodes;
    const gvm_rp_route_header& h = st->view.header;
    for (uint32_t l = 0; l < h.leg_count && l < GVM_RP_MAX_LEGS; ++l) {
        // The ends are added even when the leg has no items. Where one leg ends at the next one's
        // start, that point appears twice.
        nodes.push_back({h.legs[l].start_x, h.legs[l].start_y});
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, h.legs[l]);
        const uint32_t n = items ? gvm_rp_leg_item_count(h.legs[l]) : 0;
        for (uint32_t i = 0; i < n; ++i) nodes.push_back({items[i].x, items[i].y});
        nodes.push_back({h.legs[l].end_x, h.legs[l].end_y});
    }
    return nodes;
}

void maprender_set_route_display(gvm_app_context* ctx, uint32_t follow_car, uint32_t continuous) {
    if (!ctx || !ctx->display) return;
    uint32_t f = ctx->display->fields;
    // Each setting is a four-bit field: its old bits are cleared first and the new value is
    // masked, so neighbouring fields keep theirs.
    f = (f & ~(0xFu << GVM_DISPLAY_FOLLOW_CAR)) | ((follow_car & 0xF) << GVM_DISPLAY_FOLLOW_CAR);
    f = (f & ~(0xFu << GVM_DISPLAY_CONTINUOUS)) | ((continuous & 0xF) << GVM_DISPLAY_CONTINUOUS);
    ctx->display->fields = f;
}

int32_t maprender_route_run(const std::string& kit, const std::string& route_file, const std::string& out,
                            std::string* log, std::string* error) {
    return maprender_with_kit(
        kit, out,
        [&](maprender_host& host) {
            // Built inside the callback so that it is destroyed before the frame host whose
            // context it uses.
            maprender_route_host route(host.context());
            if (!route.load(route_file, error)) return -1;
            return route_frames(host, out, log, error);
        },
        log, error);
}
