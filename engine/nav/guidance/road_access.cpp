// Names, sign texts and headings of the road network for guidance, and the
// route followed from link to link.
#include "engine/nav/guidance/road_access.h"

#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/route_state.h"

namespace {

constexpr int32_t k_node_links = 16;  // links listed at a junction

// Units [from, to) of a stored UTF-16 text into a buffer of size bytes,
// terminated; the terminator's position.
char16_t* copy_units(const uint8_t* text, int32_t from, int32_t to, void* buffer, int32_t size) {
    auto* out = static_cast<char16_t*>(buffer);
    // size is in bytes and one unit is kept for the terminator: 10 bytes hold 4 units. Below 2
    // bytes even the terminator does not fit, so callers check that first.
    const int32_t room = size / 2 - 1;
    int32_t i = 0;
    // Only to and the room end the copy; a zero unit inside the stored text is copied like any
    // other.
    for (; from + i < to && i < room; ++i) out[i] = static_cast<char16_t>(gvm_get_u16(text + 2 * (from + i)));
    out[i] = 0;
    return out + i;
}

// The items of a leg of the route, null when the route state does not hold them.
const gvm_rp_item* leg_items(const gvm_rp_route_header* route, int32_t leg, int32_t* count) {
    *count = 0;
    if (!route || leg < 0 || static_cast<uint32_t>(leg) >= route->leg_count ||
        leg >= static_cast<int32_t>(GVM_RP_MAX_LEGS))
        return nullptr;
    // The route header only describes the legs; their items are held by the application's route
    // state. The header passed in must therefore belong to that state.
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    if (!st) return nullptr;
    const gvm_rp_item* items = gvm_rp_items_of_leg(*st, route->legs[leg]);
    if (items) *count = static_cast<int32_t>(gvm_rp_leg_item_count(route->legs[leg]));
    return items;
}

// Points into the leg's items rather than to a copy. An index outside the leg gives null, which is
// how next_link checks a position before using it.
const gvm_rp_item* item_at(const gvm_rp_route_header* route, int32_t leg, int32_t item) {
    int32_t count = 0;
    const gvm_rp_item* items = leg_items(route, leg, &count);
    return items && item >= 0 && item < count ? &items[item] : nullptr;
}

// One step of the route position; false when the route ends.
bool step(const gvm_rp_route_header* route, bool forward, int32_t* leg, int32_t* item) {
    int32_t count = 0;
    if (forward) {
        leg_items(route, *leg, &count);
        // A leg whose items cannot be had counts 0 items, so the step goes on to the following
        // legs.
        if (*item + 1 < count) {
            ++*item;
            return true;
        }
        // Legs without items are passed over: from the last item of leg 0, with leg 1 empty, the
        // position becomes leg 2, item 0. When no leg is left, the position stays as it was.
        for (int32_t l = *leg + 1; route && l < static_cast<int32_t>(route->leg_count); ++l) {
            if (leg_items(route, l, &count) && count > 0) {
                *leg = l;
                *item = 0;
                return true;
            }
        }
        return false;
    }
    // Going back does not compare the item with the leg's count, so the caller must start from a
    // valid position.
    if (*item > 0) {
        --*item;
        return true;
    }
    for (int32_t l = *leg - 1; l >= 0; --l) {
        if (leg_items(route, l, &count) && count > 0) {
            *leg = l;
            *item = count - 1;
            return true;
        }
    }
    return false;
}

// The direction flag counts too: the same link driven the other way is a different stretch of the
// route.
bool same_link(const gvm_rp_item& a, const gvm_rp_item& b) {
    return a.parcel == b.parcel && a.link == b.link &&
           (a.time_word & GVM_RP_ITEM_DIRECTION) == (b.time_word & GVM_RP_ITEM_DIRECTION);
}

// Tries the links at the node against the current route item first, and moves the position only
// when none fits. Answers 1 when the current item fits, 2 when the position moved to another item,
// 0 when the route cannot be followed. On 0, leg, item and out keep their values; on 1 only out is
// written.
int32_t next_link(const gvm_rp_route_header* route, uint16_t direction, const gvm_mdb_node_pos* node,
                  const gvm_mdb_link_attr* current, int32_t* leg, int32_t* item, gvm_mdb_link_attr* out,
                  bool over_same_link) {
    if (!route || !node || !current || !leg || !item) return 0;
    gvm_mdb_link_ref refs[k_node_links + 1];
    int32_t count = 0;
    const int32_t r = gvm_mdb_links_at_node(node->parcel, static_cast<int32_t>(gvm_node_number(node->attr)),
                                            k_node_links, &count, refs);
    // A failing answer is still used when the list came back full; the 16 links it holds are then
    // matched.
    if (r != GVM_MDB_OK && count < k_node_links) return 0;
    if (count > k_node_links) count = k_node_links;
    // The current link leaves the list (it may come back below).
    int32_t kept = 0;
    bool had_current = false;
    for (int32_t i = 0; i < count; ++i) {
        // Without this the current item would usually match the link just driven, and the route
        // would never get past it. Link numbers are compared together with the parcel, as a node
        // may list links of several parcels.
        if (refs[i].link == current->link && refs[i].parcel == current->parcel) {
            had_current = true;
            continue;
        }
        refs[kept++] = refs[i];
    }
    gvm_mdb_link_attr found{};
    const gvm_rp_item* it = item_at(route, *leg, *item);
    // An item of level 2, 4 or 5 is matched by the number a link carries at that level, so another
    // link here may still belong to the current item. The position then stays where it is.
    if (it && gvm_rg_match_route_item_link(kept, refs, it, &found) == 0) {
        if (out) *out = found;
        return 1;
    }
    if (!it) return 0;
    const gvm_rp_item start = *it;
    // The walk uses its own copy of the position, so giving up halfway leaves the caller's
    // untouched.
    int32_t l = *leg, i = *item;
    for (;;) {
        if (!step(route, direction != 0, &l, &i)) return 0;
        const gvm_rp_item* stepped = item_at(route, l, i);
        if (!stepped) return 0;
        // With over_same_link, items that repeat the starting link in the same direction are
        // passed over: from the first of A, A, B the walk stops at B, otherwise at the second A.
        if (!over_same_link || !same_link(*stepped, start)) break;
    }
    // The current link may carry the route on in the new item.
    int32_t listed = kept;
    // Appended last, so any other link that fits is preferred and refs[0] stays another link
    // whenever one is listed. The matching reads only the link and parcel of an entry.
    if (had_current) refs[listed++] = {current->link, 0, 255, current->parcel};
    const gvm_rp_item* next = item_at(route, l, i);
    if (!next) return 0;
    if (gvm_rg_match_route_item_link(listed, refs, next, &found) != 0) {
        // A node of two links leaves no choice.
        if (listed != 2 || !had_current) return 0;
        // Two entries with the current link among them mean refs[0] is the only way on, so it is
        // taken although the item did not match it.
        if (gvm_mdb_read_link_attributes(refs[0].parcel, refs[0].link, &found) != GVM_MDB_OK) return 0;
    }
    if (out) *out = found;
    *leg = l;
    *item = i;
    return 2;
}

}  // namespace

int32_t gvm_rg_get_road_name(uint32_t parcel, int32_t road, char16_t* buffer, int16_t size) {
    if (!buffer || size < 1) return -1;
    // The database's answer is not passed on: 0 says only that the buffer was usable.
    gvm_mdb_road_name(parcel, road, buffer, size);
    return 0;
}

int32_t gvm_rg_get_link_sign_text(uint32_t parcel, int32_t link, uint16_t part, void* buffer, int16_t size) {
    if (!buffer || size < 2) return -1;
    // Done before anything can fail, so every later error leaves an empty text in the buffer.
    std::memset(buffer, 0, 2);
    gvm_road_net_view v;
    const int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    if (!v.link_ok(link) || !v.link_at(link)) return -1;
    int32_t units = 0;
    const uint8_t* text = v.sign_text_at(link, &units);
    if (!text) return -1;
    // Without a star, part 0 is the whole text and any other part is empty.
    int32_t star = units;
    for (int32_t i = 0; i < units; ++i) {
        if (gvm_get_u16(text + 2 * i) == u'*') {
            star = i;
            break;
        }
    }
    // On a link with a non-zero direction value the text is given whole, star included, and part
    // is ignored. Otherwise the first star splits it: "AB*CD" has 5 units and the star at 2, so
    // part 0 is "AB" and part 1, units 3 to 5, is "CD".
    if (gvm_link_direction(v.link(link)) != 0)
        copy_units(text, 0, units, buffer, size);
    else if (part == 0)
        copy_units(text, 0, star, buffer, size);
    else
        copy_units(text, star < units ? star + 1 : units, units, buffer, size);
    return 0;
}

void* gvm_rg_get_node_name(const gvm_mdb_node_pos* node, void* buffer, int32_t n) {
    if (!node || !buffer || n < 2) return nullptr;
    gvm_road_net_view v;
    if (v.open(node->parcel) != GVM_MDB_OK) return nullptr;
    const auto number = static_cast<int32_t>(gvm_node_number(node->attr));
    if (!v.node_ok(number)) return nullptr;
    int32_t units = 0;
    const uint8_t* text = v.node_text_at(number, &units);
    if (!text) return nullptr;
    // The result is the terminator's position, not the start of the name. When the answer is null,
    // the buffer has not been written.
    return copy_units(text, 0, units, buffer, n);
}

int32_t gvm_rg_get_item_link_heading(uint32_t parcel, int32_t link, uint16_t direction) {
    gvm_road_net_view v;
    if (v.open(parcel, GVM_BLOCK_NETWORK) != GVM_MDB_OK || !v.link_ok(link)) return 0;
    const uint8_t* e = v.link_at(link);
    if (!e) return 0;
    // Each direction has its own byte, stored at half the value: 45 stands for 90. A result of 0
    // can also mean that the link could not be read.
    return (direction == 0 ? e[11] : e[10]) * 2;
}

int32_t gvm_rg_is_special_picture_id(uint32_t id) {
    return id == 315000213u || id == 315000214u || id == 315000215u ? 1 : 0;
}

int32_t gvm_rg_find_link_index(const gvm_road_net_view* view, int32_t link) {
    if (!view) return -1;
    const int32_t count = view->link_count();
    // The record at the link's own number is tried first, which saves the scan whenever the two
    // agree.
    if (link >= 1 && link <= count && view->road_at(link) && view->road(link).link == link) return link;
    for (int32_t i = 1; i <= count; ++i) {
        // The first missing record ends the search, so records after a gap are not reached.
        if (!view->road_at(i)) break;
        if (view->road(i).link == link) return i;
    }
    return -1;
}

// The first link in list order that fits the item wins. The item's direction is not compared, so
// callers that care must check it themselves.
int32_t gvm_rg_match_route_item_link(int32_t count, const gvm_mdb_link_ref* refs, const gvm_rp_item* item,
                                     gvm_mdb_link_attr* out) {
    if (!refs || !item) return -1;
    const uint32_t level = gvm_rp_item_level(*item);
    for (int32_t i = 0; i < count; ++i) {
        gvm_mdb_link_attr rec{};
        // One unreadable link ends the whole match with -1, even if a later one would have fitted.
        if (gvm_mdb_read_link_attributes(refs[i].parcel, refs[i].link, &rec) != GVM_MDB_OK) return -1;
        uint32_t parcel = 0;
        uint32_t number = 0;
        if (level == 1) {
            parcel = refs[i].parcel;
            number = rec.link;
        } else if (level == 2 || level == 4 || level == 5) {
            // Items of these levels use that level's parcels and link numbers, so both sides of
            // the link are translated. A level 2 item with link 40 fits a link whose level2 is 40
            // and whose parcel maps to the item's parcel at level 2.
            gvm_mdb_parcel_at_level(static_cast<int32_t>(level), refs[i].parcel, &parcel);
            number = level == 2 ? rec.level2 : level == 4 ? rec.level4 : rec.level5;
        } else {
            continue;
        }
        if (parcel == item->parcel && number == item->link) {
            if (out) *out = rec;
            return 0;
        }
    }
    return -1;
}

int32_t gvm_rg_next_route_link(const gvm_rp_route_header* route, uint16_t direction, const gvm_mdb_node_pos* node,
                               const gvm_mdb_link_attr* current, int32_t* leg, int32_t* item, gvm_mdb_link_attr* out) {
    // Here a following item on the same link counts as a step of its own.
    return next_link(route, direction, node, current, leg, item, out, false);
}

int32_t gvm_rg_find_route_exit_link(uint16_t direction, const gvm_mdb_node_pos* node, const gvm_mdb_link_attr* current,
                                    int32_t* leg, int32_t* item, gvm_mdb_link_attr* out) {
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    if (!st || !gvm_rp_route_present(*st)) return 0;
    // Follows the route held in the application's state, and passes over items that repeat the
    // current link.
    return next_link(&st->view.header, direction, node, current, leg, item, out, true);
}

int32_t gvm_rg_get_twin_node(const gvm_mdb_node_pos* node, gvm_mdb_node_pos* out) {
    if (!node || !out) return -1;
    // A node off the border also answers 0, but out is not written; the caller must fill it
    // beforehand or test the node itself.
    if (!gvm_node_is_border(node->attr)) return 0;
    uint32_t parcel = 0;
    uint16_t peer = 0;
    if (gvm_mdb_border_node_peer(node->parcel, static_cast<int32_t>(gvm_node_side(node->attr)),
                                 static_cast<int32_t>(gvm_node_number(node->attr)), &parcel, &peer) != GVM_MDB_OK)
        return -1;
    // Read into a local first, so a failure leaves out unchanged.
    gvm_mdb_node_pos twin{};
    if (gvm_rg_get_node(parcel, peer, &twin) != GVM_MDB_OK) return -1;
    *out = twin;
    return 0;
}

int32_t gvm_rg_border_node_peer_in_block(const gvm_road_net_view* view, int32_t node, uint32_t* parcel,
                                         uint16_t* peer) {
    if (!view || !parcel || !peer || !view->node_ok(node) || !view->node_at(node)) return -1;
    return view->twin(node, true, parcel, peer) ? 0 : -1;
}

// The caller owns the returned buffer and releases it with gvm_mdb_free. Whenever the result is
// null, count is 0.
int32_t* gvm_rg_read_link_shape(const gvm_mdb_link_attr* link, int32_t* count) {
    if (count) *count = 0;
    if (!link) return nullptr;
    // The point count is the 16 bits of word_c from bit 10 up. Each point takes 8 bytes, an x and
    // a y of 4 bytes each, so 100 points need 800.
    const auto points = static_cast<int32_t>((link->word_c >> 10) & 0xFFFF);
    if (points <= 0) return nullptr;
    auto* buffer = static_cast<int32_t*>(gvm_mdb_alloc(points * 8));
    if (!buffer) return nullptr;
    // Goes in as the number of points expected; what the call leaves in it is the count reported
    // to the caller.
    int32_t n = points;
    if (gvm_mdb_road_shape(link->parcel, link->link, &n, buffer) <= 0) {
        gvm_mdb_free(buffer);
        return nullptr;
    }
    if (count) *count = n;
    return buffer;
}

int32_t gvm_rg_polyline_length(int32_t count, const int32_t* points, int32_t from, int32_t to) {
    if (!points || count <= 0) return 0;
    // from and to are point indexes, and a negative to means the last point. Both are clamped
    // before they are compared, so a single point gives length 0.
    if (to < 0 || to > count - 1) to = count - 1;
    if (from < 0) from = 0;
    if (from >= to) return 0;
    double sum = 0;
    for (int32_t i = from; i < to; ++i)
        sum += gvm_geo_distance_double(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    // Rounded once at the end: three segments of 1.4 make 4.2 and give 4, where rounding each
    // would give 3.
    return static_cast<int32_t>(std::llround(sum));
}

int32_t gvm_rg_node_of_route_item(const gvm_rp_item* item, gvm_mdb_node_pos* out) {
    if (!item || !out) return -1;
    uint32_t parcel = 0;
    uint16_t node = 0;
    // A route item names a link and a point but no node, so the node is looked up at that point.
    // It may lie in another parcel than the item, hence the separate parcel variable.
    if (gvm_mdb_find_node_at_point(item->parcel, item->link, item->x, item->y, &parcel, &node) != GVM_MDB_OK) return -1;
    return gvm_rg_get_node(parcel, node, out) == GVM_MDB_OK ? 0 : -1;
}

int32_t gvm_rg_item_lacks_level_network(const gvm_rp_item* item) {
    if (!item) return 1;
    // Starts at 0 so that a query that leaves it alone counts as lacking the network; only exactly
    // 1 means it is there.
    int32_t flag = 0;
    gvm_mdb_road_network_at_level(item->parcel, &flag);
    return flag == 1 ? 0 : 1;
}
