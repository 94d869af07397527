// Where a level-1 link lies on the route: its first and second occurrence,
// the via-point rule and each level's direction rule; the plain item search.
#include <array>
#include <cmath>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_state.h"

namespace {

// Written to both outputs until a place is found, so callers see it on every failure.
constexpr uint16_t k_none = 65535;
// Capacity in points; the buffer holds twice as many numbers, an x and a y for each.
constexpr int32_t k_shape_points = 256;

// The items of a leg of a header whose items lie in the state's buffer.
struct place {
    int32_t leg = -1, item = -1;
};

int32_t answer(place p, uint16_t* leg, uint16_t* item) {
    if (leg) *leg = static_cast<uint16_t>(p.leg);
    if (item) *item = static_cast<uint16_t>(p.item);
    return 0;
}

double distance(gvm_point a, gvm_point b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The via-point rule: the car past the end of leg i on the link means the next leg.
bool car_past_leg_end(gvm_app_context* ctx, const gvm_rp_leg& leg, const gvm_rp_item& it, bool* decided) {
    *decided = false;
    // Without a car or a usable shape, decided stays false and the caller falls back to the first
    // occurrence.
    if (!ctx || !ctx->car) return false;
    std::array<int32_t, 2 * k_shape_points> pts{};
    int32_t count = k_shape_points;
    if (gvm_mdb_road_shape(it.parcel, it.link, &count, pts.data()) <= 0 || count < 1) return false;
    const auto* shape = reinterpret_cast<const gvm_point*>(pts.data());
    gvm_point foot{};
    int32_t s = 0;
    if (gvm_geo_nearest_point_on_polyline(count, shape, gvm_point{ctx->car->x, ctx->car->y}, &foot, &s) != 0)
        return false;
    *decided = true;
    // s and end_point are both indices into the link's shape. With end_point 4, a foot at 6 is
    // past the end and one at 3 is not.
    if (s > leg.end_point) return true;
    if (s < leg.end_point || s >= count) return false;
    // At the same index the distances from that shape point decide: a foot 30 away is past an end
    // 20 away. Equal distances do not count as past.
    return distance(foot, shape[s]) > distance(gvm_point{leg.end_x, leg.end_y}, shape[s]);
}

}  // namespace

// Plain search for an exact parcel, link and direction, with no mapping between levels. It goes
// through all legs, passed ones included, and the first hit wins. The header may be another than
// the state's own, but its items are looked up in the state's buffer.
int32_t gvm_rp_find_route_item(gvm_rp_state& st, const gvm_rp_route_header* header, uint32_t parcel, int32_t link,
                               int32_t direction, uint16_t* leg, uint16_t* item) {
    if (leg) *leg = k_none;
    if (item) *item = k_none;
    if (!header || header->leg_count < 1 || header->leg_count > GVM_RP_MAX_LEGS) return -1;
    for (uint32_t i = 0; i < header->leg_count; ++i) {
        const gvm_rp_item* items = gvm_rp_items_of_leg(st, header->legs[i]);
        const uint32_t n = items ? gvm_rp_leg_item_count(header->legs[i]) : 0;
        for (uint32_t k = 0; k < n; ++k) {
            const gvm_rp_item& it = items[k];
            const int32_t bit = (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
            if (it.parcel == parcel && it.link == link && bit == (direction ? 1 : 0))
                return answer({static_cast<int32_t>(i), static_cast<int32_t>(k)}, leg, item);
        }
    }
    return -1;
}

// Finds the first item in an open leg that covers the level-1 link, then looks for a second
// occurrence of that item. If there is one, the car's position at a via point or the direction of
// travel chooses between them.
int32_t gvm_rp_locate_link_on_route(gvm_app_context* ctx, gvm_rp_link_cache* cache, uint32_t parcel, int32_t link,
                                    int32_t travel, uint16_t* leg, uint16_t* item) {
    if (leg) *leg = k_none;
    if (item) *item = k_none;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return -1;
    const gvm_rp_route_header& h = st->view.header;
    // An item may lie on an upper level, so the parcels enclosing the link's own are needed for
    // comparison; the link record read next supplies the matching link numbers.
    const uint32_t p2 = gvm_mdb_grid_parcel_at_level(parcel, 2), p4 = gvm_mdb_grid_parcel_at_level(parcel, 4),
                   p5 = gvm_mdb_grid_parcel_at_level(parcel, 5);
    gvm_mdb_road_link rec{};
    const int32_t r = gvm_loc_read_link(static_cast<int16_t>(link), parcel, &rec, 0, nullptr, nullptr);
    if (r != 0) return r;
    const auto matches = [&](const gvm_rp_item& it) {
        switch (gvm_rp_item_level(it)) {
            case 1:
                return it.parcel == parcel && it.link == link;
            case 2:
                return it.parcel == p2 && it.link == rec.level2;
            case 4:
                return it.parcel == p4 && it.link == rec.level4;
            case 5:
                return it.parcel == p5 && it.link == rec.level5;
            default:
                return false;
        }
    };
    place first;
    for (uint32_t i = 0; i < h.leg_count && first.leg < 0; ++i) {
        // Only legs in state 0 are searched, so a passed leg cannot claim the car's link.
        if (gvm_rp_leg_state(h.legs[i]) != 0) continue;
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, h.legs[i]);
        const uint32_t n = items ? gvm_rp_leg_item_count(h.legs[i]) : 0;
        for (uint32_t k = 0; k < n; ++k)
            if (matches(items[k])) {
                first = {static_cast<int32_t>(i), static_cast<int32_t>(k)};
                break;
            }
    }
    if (first.leg < 0) return -1;
    const gvm_rp_leg& fl = h.legs[first.leg];
    const gvm_rp_item* fitems = gvm_rp_items_of_leg(*st, fl);
    const gvm_rp_item& it = fitems[first.item];
    place second;
    // The repeat is compared with the item found, not with the level-1 link, so both occurrences
    // are on the same level.
    for (uint32_t k = static_cast<uint32_t>(first.item) + 1; k < gvm_rp_leg_item_count(fl); ++k)
        if (fitems[k].parcel == it.parcel && fitems[k].link == it.link) {
            second = {first.leg, static_cast<int32_t>(k)};
            break;
        }
    // Across legs only the first item of the next leg is looked at: the link on which one leg ends
    // and the next one starts.
    if (second.leg < 0 && static_cast<uint32_t>(first.leg) + 1 < h.leg_count) {
        const gvm_rp_leg& nl = h.legs[first.leg + 1];
        const gvm_rp_item* nitems = gvm_rp_items_of_leg(*st, nl);
        if (nitems && gvm_rp_leg_item_count(nl) > 0 && nitems[0].parcel == it.parcel && nitems[0].link == it.link)
            second = {first.leg + 1, 0};
    }
    // With one occurrence there is nothing to choose, so the direction of travel is not checked.
    if (second.leg < 0) return answer(first, leg, item);
    const uint32_t level = gvm_rp_item_level(it);
    // The link holds the via point, and the car's place on it tells which leg applies. Repeats
    // within a leg, and those on levels 4 and 5, go by direction instead.
    if (second.leg != first.leg && (level == 1 || level == 2)) {
        bool decided = false;
        const bool past = car_past_leg_end(ctx, fl, it, &decided);
        return answer(decided && past ? second : first, leg, item);
    }
    // d is the direction bit expected of the item: 0 for travel 1, otherwise 1. Each step up to a
    // link that runs the other way flips it. With travel 1, a disagreeing chain makes it 1 and an
    // end_flag of 0 makes it 0 again.
    int32_t d = travel != 1 ? 1 : 0;
    if (level == 2 && gvm_rp_chain_agrees_with_level2(parcel, link, it.parcel, it.link) == 0) d ^= 1;
    if (level == 4 || level == 5) {
        const gvm_rp_link_cache_entry* e = nullptr;
        if (gvm_rp_get_expanded_link(cache, it.parcel, it.link, 0, parcel, link, &e) != 0 || !e) return -1;
        const gvm_mdb_link_ref* refs = gvm_rp_cache_refs(cache, e->refs);
        // On level 5 the count stays 0 until the sublist of the link's own level-4 parent is
        // found; the search below then covers that sublist alone.
        int32_t n = level == 4 ? static_cast<int32_t>(gvm_rp_cache_count(*e)) : 0;
        if (level == 5) {
            const gvm_rp_link_cache_sublist* s = gvm_rp_cache_sublists(cache, e->sublists);
            const int32_t subs = gvm_rp_cache_sublist_count(cache, e);
            refs = nullptr;
            for (int32_t k = 0; s && k < subs; ++k)
                if (s[k].parcel == p4 && s[k].link == rec.level4) {
                    refs = gvm_rp_cache_refs(cache, s[k].refs);
                    n = s[k].count;
                    break;
                }
        }
        const gvm_mdb_link_ref* found = nullptr;
        for (int32_t k = 0; refs && k < n && !found; ++k)
            if (refs[k].parcel == p2 && refs[k].link == rec.level2) found = &refs[k];
        // Without the level-2 link in the expansion the direction cannot be worked out, so the
        // first occurrence is the answer.
        if (!found) return answer(first, leg, item);
        if (gvm_rp_chain_agrees_with_level2(parcel, link, p2, rec.level2) == 0) d ^= 1;
        if (found->end_flag == 0) d ^= 1;
    }
    const int32_t b = (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
    // Only the first item's bit is tested; if it does not fit, the second is taken without a test
    // of its own.
    return answer(b == d ? first : second, leg, item);
}
