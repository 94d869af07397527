// Road choice: scoring the road segments around the car into at most five
// roads (one entry per named road of a class, or per link), the current road
// put first, and the screen's copy of that list.
#include "engine/nav/positioning/road_choice.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "engine/base/geometry/sorting.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"

namespace {

// Three matcher commits in a row: the car is settled on its road.
constexpr int32_t k_settled_commits = 3;

int32_t held(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

uint32_t road_class(const gvm_mdb_road_link& r) { return r.attr & 0xF; }

// The entries lie packed in the state block: their link records are copied
// in and out, never referenced where they lie.
gvm_mdb_road_link link_of(const gvm_loc_candidate_road& e) {
    gvm_mdb_road_link r;
    std::memcpy(&r, reinterpret_cast<const uint8_t*>(&e) + offsetof(gvm_loc_candidate_road, link), sizeof r);
    return r;
}
void set_link(gvm_loc_candidate_road& e, const gvm_mdb_road_link& r) {
    std::memcpy(reinterpret_cast<uint8_t*>(&e) + offsetof(gvm_loc_candidate_road, link), &r, sizeof r);
}

// Ramps and the like (classes 3 to 5) are never offered.
bool offered(const gvm_mdb_road_link& r) {
    const uint32_t c = road_class(r);
    return c < 3 || c > 5;
}

bool same_road(const gvm_mdb_road_link& e, const gvm_mdb_road_link& r) {
    if (road_class(e) == road_class(r) && gvm_loc_compare_road_names(e.name, r.name) == 0) return true;
    return e.link == r.link && e.parcel == r.parcel;
}

void merge(gvm_loc_state& st, const gvm_loc_candidate_road& road, const gvm_mdb_road_link& link) {
    const int32_t n = st.candidate_road_count;
    for (int32_t i = 0; i < n; ++i) {
        gvm_loc_candidate_road& e = st.candidate_roads[i];
        if (!same_road(link_of(e), link)) continue;
        if (e.distance > road.distance) e = road;
        return;
    }
    if (n < GVM_LOC_CANDIDATE_ROADS) {
        st.candidate_roads[n] = road;
        st.candidate_road_count = static_cast<int16_t>(n + 1);
        return;
    }
    int32_t worst = 0;
    for (int32_t i = 1; i < n; ++i)
        if (st.candidate_roads[i].distance > st.candidate_roads[worst].distance) worst = i;
    if (st.candidate_roads[worst].distance > road.distance) st.candidate_roads[worst] = road;
}

// The current road goes first: moved there when listed, else put there.
void current_road_first(gvm_loc_state& st) {
    gvm_loc_candidate_road* roads = st.candidate_roads;
    const int32_t n = st.candidate_road_count;
    int32_t found = -1;
    for (int32_t i = 0; i < n && found < 0; ++i) {
        const gvm_mdb_road_link r = link_of(roads[i]);
        if (r.link == st.current_road.link && r.parcel == st.current_road.parcel) found = i;
    }
    if (found == 0) return;
    if (found > 0) {
        const gvm_loc_candidate_road f = roads[found];
        std::memmove(roads + 1, roads, sizeof(gvm_loc_candidate_road) * static_cast<size_t>(found));
        roads[0] = f;
        return;
    }
    const int32_t moved = n < GVM_LOC_CANDIDATE_ROADS ? n : GVM_LOC_CANDIDATE_ROADS - 1;
    std::memmove(roads + 1, roads, sizeof(gvm_loc_candidate_road) * static_cast<size_t>(moved));
    gvm_loc_candidate_road& c = roads[0];
    c = gvm_loc_candidate_road{};
    gvm_mdb_road_link r{};
    if (gvm_loc_read_link(static_cast<int16_t>(st.current_road.link), st.current_road.parcel, &r, 1, nullptr,
                          nullptr) != 0)
        r = gvm_mdb_road_link{};
    r.points = nullptr;
    set_link(c, r);
    c.distance = 0;
    c.candidate = -1;
    // Choosing the current road does not move the car: its position is where it is.
    c.x = st.pos.x;
    c.y = st.pos.y;
    if (n < GVM_LOC_CANDIDATE_ROADS) st.candidate_road_count = static_cast<int16_t>(n + 1);
}

}  // namespace

int32_t gvm_loc_compare_road_names(const char16_t* a, const char16_t* b) {
    if (!a || !b) return a == b ? 0 : 1;
    if (gvm_mdb_text_encoding() == 0) {
        for (int32_t i = 0; i < GVM_ROAD_NAME_UNITS; ++i) {
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
            if (a[i] == 0) return 0;
        }
        return 0;
    }
    // 8-bit texts: the name field holds bytes.
    constexpr int32_t bytes = GVM_ROAD_NAME_UNITS * 2;
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (int32_t i = 0; i < bytes; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
        if (x[i] == 0) return 0;
    }
    return 0;
}

int gvm_loc_compare_scores(const void* a, const void* b) {
    if (!a) return -1;
    if (!b) return 1;
    const auto* x = static_cast<const gvm_loc_candidate_road*>(a);
    const auto* y = static_cast<const gvm_loc_candidate_road*>(b);
    return x->distance >= y->distance ? 1 : -1;
}

int32_t gvm_loc_score_roads(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    st->candidate_road_count = 0;
    st->candidate_last = -1;
    for (int32_t k = 0; k <= st->segment_last && k < GVM_LOC_ROAD_SEGMENTS; ++k) {
        const gvm_loc_road_segment seg = st->segments[k];
        if (seg.link < 0 || seg.link >= GVM_LOC_NEAR_LINKS) continue;
        const gvm_mdb_link_ref ref = st->near_links[seg.link];
        int16_t difference = 0;
        const int32_t travel = gvm_loc_candidate_direction(ctx, heading, seg.direction, ref.direction, &difference);
        if (travel < 0) continue;
        // The whole shape, so a long link is scored on its own bends.
        const gvm_loc_link_shape* s = gvm_loc_link_shape_of(ref.link, ref.parcel);
        if (!s) continue;
        int32_t fx = 0, fy = 0;
        uint16_t index = 0, kind = 0, inside = 0;
        double distance = 0;
        const int16_t last = seg.last_index < s->count ? seg.last_index : static_cast<int16_t>(s->count - 1);
        if (!gvm_loc_project_on_polyline(nullptr, s->count, s->points, seg.first, last, x, y, &fx, &fy, &index, &kind,
                                         &distance, &inside))
            continue;
        if (distance > st->limits.road_distance_limit) continue;
        int16_t item = -1;
        gvm_loc_route_item_of_link(ctx, &s->record, static_cast<uint16_t>(travel), index, fx, fy, &item);
        const int32_t before = st->candidate_last;
        gvm_loc_add_candidate(ctx, static_cast<uint16_t>(k), difference, fx, fy, index, kind, distance,
                              static_cast<uint16_t>(travel), item);
        if (!offered(s->record)) continue;
        // Roads are told apart by name: the record is read again with it.
        gvm_mdb_road_link link{};
        if (gvm_loc_read_link(static_cast<int16_t>(ref.link), ref.parcel, &link, 1, nullptr, nullptr) != 0) continue;
        link.points = nullptr;
        gvm_loc_candidate_road road{};
        set_link(road, link);
        road.distance = distance;
        road.candidate = st->candidate_last > before ? st->candidate_last : -1;
        road.x = fx;
        road.y = fy;
        merge(*st, road, link);
    }
    return st->candidate_road_count;
}

int32_t gvm_loc_collect_road_choice(gvm_app_context* ctx, gvm_loc_candidate_road** out) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (out) *out = nullptr;
    if (!st) return 0;
    if (st->matching_state != GVM_LOC_TRACKING || st->quality == GVM_LOC_UNMATCHED ||
        st->commit_count < k_settled_commits)
        return 0;
    const gvm_loc_match_step step;
    const int32_t r = st->limits.link_search_radius;
    std::memset(st->near_links, 0, sizeof st->near_links);
    st->near_link_count = 0;
    int32_t count = 0;
    gvm_loc_count_query();
    if (gvm_mdb_links_near_point(st->good_x, st->good_y, r, GVM_LOC_NEAR_LINKS, &count, st->near_links) != 0 ||
        count < 1 || count > GVM_LOC_NEAR_LINKS)
        return 0;
    if (count == GVM_LOC_NEAR_LINKS) gvm_loc_count_limit(gvm_loc_limit::near_links);
    st->near_link_count = count;
    gvm_loc_build_segments(ctx, held(int64_t{st->good_x} - r), held(int64_t{st->good_y} - r),
                           held(int64_t{st->good_x} + r), held(int64_t{st->good_y} + r));
    if (gvm_loc_score_roads(ctx, st->fitted_heading, st->good_x, st->good_y) <= 0) return 0;
    gvm_sys_qsort(st->candidate_roads, st->candidate_road_count, sizeof(gvm_loc_candidate_road),
                  gvm_loc_compare_scores);
    current_road_first(*st);
    if (out) *out = st->candidate_roads;
    return st->candidate_road_count;
}

int32_t gvm_loc_list_candidate_roads(gvm_app_context* ctx, gvm_loc_road_choice_list* list) {
    if (!list) return 0;
    std::memset(list, 0, sizeof *list);
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    gvm_loc_thresholds& t = st->limits;
    const int16_t distance = t.road_distance_limit, tolerance = t.heading_tolerance;
    // The list is of the roads right beside the car, in the car's direction.
    t.road_distance_limit = static_cast<int16_t>(distance >> 1);
    t.heading_tolerance = static_cast<int16_t>(tolerance >> 1);
    gvm_loc_candidate_road* roads = nullptr;
    const int32_t n = gvm_loc_collect_road_choice(ctx, &roads);
    t.road_distance_limit = distance;
    t.heading_tolerance = tolerance;
    if (n <= 0 || !roads) return 0;
    uint32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const gvm_mdb_road_link listed = link_of(roads[i]);
        gvm_mdb_road_link rec{};
        if (gvm_loc_read_link(static_cast<int16_t>(listed.link), listed.parcel, &rec, 1, nullptr, nullptr) != 0)
            continue;
        gvm_loc_road_choice& e = list->entries[count++];
        e.parcel = rec.parcel;
        std::memcpy(e.name, rec.name, sizeof e.name);
        e.link = rec.link;
        e.kind = static_cast<uint8_t>((rec.attr >> 12) & 0xF);
        e.road_class = static_cast<uint8_t>(rec.attr & 0xF);
        e.attribute_a = static_cast<uint8_t>((rec.attr >> 4) & 0x3);
        // The link form (3 an elevated road) has no field in our road data:
        // bits 8-11 of the word are the road class, whose 3 is an ordinary
        // local street, so no road is listed as elevated.
        e.attribute_b = 0;
        e.index = static_cast<uint16_t>(i);
    }
    list->count = count;
    return static_cast<int32_t>(count);
}
