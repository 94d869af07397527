// The planned route over the map.  Every route item is drawn with the
// geometry of the level of the parcel it is drawn in: level-1 links with
// their own shapes, upper-level links through their expansions, links below
// the parcel's level as straight segments between their nodes.  The first
// and last items of a leg are cut at the leg's ends; from the car on, the
// route behind the car is left out and the car's item is cut at the car.
// Pieces are drawn one by one with the route pen, or joined into polylines
// with direction arrows.
//
// Route planning is reached through the route readers the shell installs;
// what they do not answer is drawn as far as it goes.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/render_hooks.h"
#include "engine/render/route_hooks.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_no_route = -1;
constexpr int32_t k_no_memory = 3;
constexpr uint32_t k_arrow_key = 20004;
constexpr int32_t k_entry_spare = 256;
constexpr int32_t k_joined_capacity = 1000;
constexpr int32_t k_to_level_links = 256;
constexpr int32_t k_chain_links = 128;
constexpr int32_t k_cache_links = 1024;
constexpr int32_t k_scratch_bytes = 6144;
constexpr int32_t k_scratch_level4_at = 4096;
constexpr int32_t k_scratch_level5_at = 5120;
constexpr uint32_t k_match_road = 1;
constexpr uint16_t k_none = 65535;

int32_t level_of(uint32_t parcel) { return gvm_mdb_grid_level_of_id(parcel); }

// The road network has links on levels 1, 2, 4 and 5; the parcels of the
// levels between and above show the links of the network level below them.
int32_t network_level(int32_t level) {
    if (level == 3) return 2;
    return level > 5 ? 5 : level;
}

// One route item relevant to a parcel: its link, direction bit, level and
// parcel, and where it lies in the route.
struct route_entry {
    uint16_t link;
    uint8_t against;
    uint8_t level;
    uint32_t parcel;
    int32_t leg;
    int32_t item;
};

// A link of an expansion with its direction of travel.
struct travel_link {
    uint32_t parcel;
    uint16_t link;
    uint8_t against;
};

enum class part { start, end, both };

// Polylines joined from the pieces, drawn with arrows when a gap or the
// end of the room cuts them.
struct joiner {
    int32_t* points = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};

struct car_place {
    bool checked = false;
    int32_t leg = -1;
    int32_t item = -1;
};

struct drawing {
    gvm_app_context* ctx;
    gvm_view_state* st;
    const gvm_view_record* view;
    int16_t slot;
    const gvm_rp_route_header* header;
    const gvm_md_route_hooks* hooks;
    bool joined;
    bool follow;
    int32_t arrow_width;
    int32_t view_level;
    const uint32_t* parcels;
    int32_t parcel_count;
    route_entry* entries;
    int32_t entry_capacity;
    int32_t* piece;  // the frame's map point buffer, one piece at a time
    joiner join;
    car_place car;
    gvm_md_route_draw_counts* counts;

    const gvm_rp_item* items(int32_t leg) const { return hooks->leg_items(ctx, header, leg); }
    int32_t item_count(int32_t leg) const {
        return static_cast<int32_t>(gvm_rp_leg_item_count(header->legs[leg]));
    }
    bool in_view_list(uint32_t parcel) const {
        for (int32_t i = 0; i < parcel_count; ++i)
            if (parcels[i] == parcel) return true;
        return false;
    }
    // A parcel of the view's level or below, seen through the view's parcels.
    // (A parcel of a level above the view's stands in the list where its
    // network also serves the levels below.)
    bool parcel_in_view(uint32_t parcel) const {
        if (in_view_list(parcel)) return true;
        const int32_t l = level_of(parcel);
        if (l < 1 || l > view_level) return false;
        return in_view_list(gvm_mdb_grid_parcel_at_level(parcel, view_level));
    }
    bool box_in_view(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
        const gvm_rect& v = view->visible;
        return std::min(x1, x2) <= v.right && std::max(x1, x2) >= v.left && std::min(y1, y2) <= v.bottom &&
               std::max(y1, y2) >= v.top;
    }
};

bool item_against(const gvm_rp_item& it) { return (it.time_word & GVM_RP_ITEM_DIRECTION) != 0; }

// Memory of one drawing from the engine pool, returned on every path.
struct pool_block {
    void* p;
    explicit pool_block(int64_t bytes)
        : p(bytes > 0 && bytes <= INT32_MAX ? gvm_mdb_alloc(static_cast<int32_t>(bytes)) : nullptr) {}
    ~pool_block() {
        if (p) gvm_mdb_free(p);
    }
    pool_block(const pool_block&) = delete;
    pool_block& operator=(const pool_block&) = delete;
};

// ---------------------------------------------------------------------------
// Drawing the pieces.

void flush(drawing& d) {
    joiner& j = d.join;
    if (j.count >= 2) {
        gvm_md_draw_arrow_polyline(d.slot, d.view, j.points, j.count, d.view->screen_points, d.arrow_width);
        ++d.counts->polylines;
    }
    j.count = 0;
}

bool same_point(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1]; }

// Appends a piece to the joined polyline: a piece that starts where the
// polyline ends continues it, any other starts a new one.  A polyline that
// fills the room is drawn and goes on from its last point.
int32_t append(drawing& d, const int32_t* pts, int32_t n) {
    joiner& j = d.join;
    if (!j.points) return -1;
    if (n < 1) return 0;
    int32_t from = 0;
    if (j.count > 0 && same_point(j.points + 2 * (j.count - 1), pts)) {
        from = 1;
    } else if (j.count > 0) {
        flush(d);
    }
    if (n - from > j.capacity - j.count && j.count > 1) {
        // Not room for the whole piece: what is joined is drawn first.
        const std::array<int32_t, 2> last{j.points[2 * (j.count - 1)], j.points[2 * (j.count - 1) + 1]};
        flush(d);
        j.points[0] = last[0];
        j.points[1] = last[1];
        j.count = 1;
    }
    for (int32_t i = from; i < n; ++i) {
        if (j.count == j.capacity) {
            const std::array<int32_t, 2> last{j.points[2 * (j.count - 1)], j.points[2 * (j.count - 1) + 1]};
            flush(d);
            j.points[0] = last[0];
            j.points[1] = last[1];
            j.count = 1;
        }
        j.points[2 * j.count] = pts[2 * i];
        j.points[2 * j.count + 1] = pts[2 * i + 1];
        ++j.count;
    }
    return 0;
}

// Draws a piece of map points: at once with the route pen, or joined.
int32_t emit(drawing& d, const int32_t* pts, int32_t n) {
    if (n < 2) return 0;
    ++d.counts->pieces;
    d.counts->points += static_cast<uint32_t>(n);
    if (d.joined) return append(d, pts, n);
    gvm_md_draw_map_polyline(d.slot, d.view, nullptr, pts, n, d.view->screen_points, GVM_MD_ROUTE_LINE_STYLE, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Shapes.

// Appends points to a piece, dropping a point equal to the one before it;
// at most GVM_MD_MAX_ELEMENT_POINTS in all.
struct piece_builder {
    int32_t* pts;
    int32_t n = 0;
    void add(int32_t x, int32_t y) {
        if (n > 0 && pts[2 * n - 2] == x && pts[2 * n - 1] == y) return;
        if (n >= GVM_MD_MAX_ELEMENT_POINTS) return;
        pts[2 * n] = x;
        pts[2 * n + 1] = y;
        ++n;
    }
};

// The road record of a link in an open block: the road table where the
// block has one, else the road layers' elements.  Null when it is not there.
const uint8_t* find_road(gvm_road_net_view& v, int32_t link) {
    if (link < 1) return nullptr;
    if (const uint8_t* r = v.road_at(link); r && gvm_read_road_record(r).link == link) return r;
    int32_t layers = 0;
    gvm_mdb_layer_count(&v.b, &layers);
    for (int32_t i = 0; i < layers && i < GVM_MD_MAX_BLOCK_LAYERS; ++i) {
        if (gvm_mdb_select_layer(i, &v.b) != GVM_MDB_OK || v.b.layer_kind != GVM_ELEM_ROAD) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&v.b))
            if (gvm_read_road_record(e).link == link) return e;
    }
    return nullptr;
}

bool road_in_view(const drawing& d, const gvm_road_net_view& v, const gvm_road_record& r) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    v.road_box(r, &x1, &y1, &x2, &y2);
    return d.box_in_view(x1, y1, x2, y2);
}

// The shape of a road record in travel order, added to the builder.
void add_shape(const gvm_road_net_view& v, const gvm_road_record& r, bool against, int32_t* work, piece_builder& b) {
    const int32_t n = v.road_points(r, work, GVM_MD_MAX_ELEMENT_POINTS);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = against ? n - 1 - i : i;
        b.add(work[2 * k], work[2 * k + 1]);
    }
}

// A link's road record drawn as one piece when its box meets the view: 0,
// or -1 when the joined polyline fails.
int32_t draw_road(drawing& d, const gvm_road_net_view& v, const uint8_t* rp, bool against, int32_t* work) {
    if (!rp) return 0;
    const gvm_road_record r = gvm_read_road_record(rp);
    if (!road_in_view(d, v, r)) return 0;
    piece_builder b{d.piece};
    add_shape(v, r, against, work, b);
    return emit(d, b.pts, b.n);
}

// A block opened once for several links of one parcel.
struct block_cache {
    gvm_road_net_view view;
    uint32_t parcel = 0;
    uint32_t type = 0;
    bool ok = false;
    gvm_road_net_view* get(drawing& d, uint32_t p, uint32_t t) {
        if (view.is_open && parcel == p && type == t) return ok ? &view : nullptr;
        view.close();
        parcel = p;
        type = t;
        ok = view.open(p, t) == GVM_MDB_OK;
        if (ok) ++d.counts->blocks;
        if (ok && t == GVM_BLOCK_ROAD_NETWORK && !view.b.road_table) ok = false;
        return ok ? &view : nullptr;
    }
};

// Scratch for decoding one link while a piece is being built elsewhere.
struct link_points {
    std::array<int32_t, 2 * GVM_MD_MAX_ELEMENT_POINTS> pts;
};

// Cuts the piece at the foot point of p: keep_after drops what lies before
// the foot (the foot becomes the first point), else what lies after it.
bool cut_at(piece_builder& b, gvm_point p, bool keep_after) {
    if (b.n < 1) return false;
    gvm_point foot{};
    int32_t seg = 0;
    if (gvm_geo_nearest_point_on_polyline(b.n, reinterpret_cast<const gvm_point*>(b.pts), p, &foot, &seg) != 0)
        return false;
    seg = std::clamp(seg, 0, b.n - 1);
    if (keep_after) {
        const int32_t rest = b.n - (seg + 1);
        std::memmove(b.pts + 2, b.pts + 2 * (seg + 1), sizeof(int32_t) * 2 * static_cast<size_t>(rest));
        b.pts[0] = foot.x;
        b.pts[1] = foot.y;
        b.n = rest + 1;
        if (b.n > 1 && same_point(b.pts, b.pts + 2)) {
            std::memmove(b.pts, b.pts + 2, sizeof(int32_t) * 2 * static_cast<size_t>(b.n - 1));
            --b.n;
        }
    } else {
        b.n = seg + 1;
        b.add(foot.x, foot.y);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Expansions through route planning.

// The links of level `target` under a link, in travel order.
int32_t links_down_to(drawing& d, const travel_link& top, int32_t target, travel_link* out, int32_t capacity) {
    int32_t n = 0;
    if (level_of(top.parcel) <= target) {
        out[0] = top;
        return 1;
    }
    std::array<gvm_mdb_link_ref, k_to_level_links> refs{};
    std::array<travel_link, k_to_level_links> work{};
    work[0] = top;
    int32_t in_work = 1;
    while (in_work > 0 && level_of(work[0].parcel) > target) {
        n = 0;
        for (int32_t i = 0; i < in_work && n < capacity; ++i) {
            const travel_link& w = work[static_cast<size_t>(i)];
            int32_t k = 0;
            if (!d.hooks->expand_link_one_level ||
                d.hooks->expand_link_one_level(w.parcel, w.link, refs.data(), k_to_level_links, &k) != 0)
                k = 0;
            for (int32_t m = 0; m < k && n < capacity; ++m) {
                const gvm_mdb_link_ref& r = refs[static_cast<size_t>(w.against ? k - 1 - m : m)];
                out[n++] = travel_link{r.parcel, r.link, static_cast<uint8_t>((r.end_flag & 1) ^ w.against)};
            }
        }
        if (n == 0) return 0;
        in_work = std::min(n, k_to_level_links);
        std::copy(out, out + in_work, work.begin());
        // A level that does not step down any more ends the walk.
        if (level_of(work[0].parcel) >= level_of(top.parcel)) return 0;
    }
    return n;
}

// The level-1 links of a level-1 or level-2 link, in travel order.
int32_t level1_chain(drawing& d, const travel_link& l, travel_link* out, int32_t capacity) {
    if (level_of(l.parcel) == 1) {
        out[0] = l;
        return 1;
    }
    std::array<gvm_mdb_link_ref, k_chain_links> chain{};
    int32_t k = 0;
    if (!d.hooks->expand_link || d.hooks->expand_link(l.parcel, l.link, chain.data(), k_chain_links, &k) != 0) return 0;
    int32_t n = 0;
    // Where a level-2 parcel's network also serves level 1, the link is its
    // own chain.
    for (int32_t m = 0; m < k && n < capacity; ++m) {
        const gvm_mdb_link_ref& r = chain[static_cast<size_t>(l.against ? k - 1 - m : m)];
        out[n++] = travel_link{r.parcel, r.link, static_cast<uint8_t>((r.end_flag & 1) ^ l.against)};
    }
    return n;
}

// The cached expansion of an upper-level link (links of level 1 or 2), in
// travel order.  An expansion the cache cannot take (more links than it
// holds) is counted and made afresh, down to the level-2 links.
int32_t cached_links(drawing& d, const travel_link& l, int32_t mode, uint32_t level1_parcel, int32_t level1_link,
                     gvm_mdb_link_ref* refs, travel_link* out, int32_t capacity) {
    if (!d.hooks->cached_expansion) return 0;
    ++d.counts->cache_asks;
    int32_t k = 0;
    if (d.hooks->cached_expansion(d.st->link_cache, l.parcel, l.link, mode, level1_parcel, level1_link, refs,
                                  k_cache_links, &k) != 0) {
        ++d.counts->cache_refused;
        return links_down_to(d, l, 2, out, capacity);
    }
    int32_t n = 0;
    for (int32_t m = 0; m < k && n < capacity; ++m) {
        const gvm_mdb_link_ref& r = refs[l.against ? k - 1 - m : m];
        out[n++] = travel_link{r.parcel, r.link, static_cast<uint8_t>((r.end_flag & 1) ^ l.against)};
    }
    return n;
}

// ---------------------------------------------------------------------------
// Entries of a leg in a parcel and their geometry.

int32_t collect_entries(drawing& d, int32_t leg, uint32_t parcel, int32_t level) {
    std::array<uint32_t, 6> ids{};
    for (const int32_t k : {1, 2, 4, 5})
        if (k >= level) ids[static_cast<size_t>(k)] = gvm_mdb_grid_parcel_at_level(parcel, k);
    const gvm_rp_item* items = d.items(leg);
    const int32_t n = d.item_count(leg);
    if (!items || n < 3) return 0;
    int32_t first = 1;
    if (d.follow && d.car.leg == leg) first = std::max(first, d.car.item + 1);
    int32_t count = 0;
    for (int32_t k = first; k < n - 1 && count < d.entry_capacity; ++k) {
        const gvm_rp_item& it = items[k];
        const int32_t lv = static_cast<int32_t>(gvm_rp_item_level(it));
        const bool own = (lv == 1 || lv == 2 || lv == 4 || lv == 5) && lv >= level && ids[static_cast<size_t>(lv)] &&
                         it.parcel == ids[static_cast<size_t>(lv)];
        const bool below = lv >= 1 && lv < level && gvm_mdb_grid_parcel_at_level(it.parcel, level) == parcel;
        if (!own && !below) continue;
        d.entries[count++] = route_entry{it.link, static_cast<uint8_t>(item_against(it) ? 1 : 0),
                                         static_cast<uint8_t>(lv), it.parcel, leg, k};
    }
    d.counts->entries += static_cast<uint32_t>(count);
    return count;
}

// Level-1 parcels: the links of the parcel's road-network block that the
// entries name, at any level.
int32_t level1_geometry(drawing& d, uint32_t parcel, int32_t count) {
    // A block that does not open is passed over; one without links ends the leg's parcels.
    block_cache net;
    if (!net.get(d, parcel, GVM_BLOCK_ROAD_NETWORK)) return net.view.is_open ? -1 : 0;
    gvm_road_net_view* v = &net.view;
    const int32_t links = v->link_count();
    if (links < 1) return 0;
    std::array<uint32_t, 6> ids{};
    for (const int32_t k : {1, 2, 4, 5}) ids[static_cast<size_t>(k)] = gvm_mdb_grid_parcel_at_level(parcel, k);
    bool upper = false;
    for (int32_t i = 0; i < count; ++i) upper = upper || d.entries[i].level != 1;
    // Joined mode: the matching entries, put back in route order below.
    pool_block matched_block(d.joined ? int64_t{4} * count : 0);
    auto* matched = static_cast<int32_t*>(matched_block.p);
    if (d.joined && !matched) return -1;
    int32_t matches = 0;
    link_points work;
    for (int32_t n = 1; n <= links; ++n) {
        const uint8_t* rp = v->road_at(n);
        if (!rp) continue;
        const gvm_road_record r = gvm_read_road_record(rp);
        if (!road_in_view(d, *v, r)) continue;
        gvm_topology_record t{};
        if (upper) t = v->topology(n);
        int32_t hit = -1;
        for (int32_t i = 0; i < count && hit < 0; ++i) {
            const route_entry& e = d.entries[i];
            switch (e.level) {
                case 1:
                    if (e.link == n && e.parcel == parcel) hit = i;
                    break;
                case 2:
                    if (e.link == static_cast<uint16_t>(t.level2) && e.parcel == ids[2]) hit = i;
                    break;
                case 4:
                    if (e.link == static_cast<uint16_t>(t.level4) && e.parcel == ids[4]) hit = i;
                    break;
                case 5:
                    if (e.link == static_cast<uint16_t>(t.level5) && e.parcel == ids[5]) hit = i;
                    break;
                default:
                    break;
            }
        }
        if (hit < 0) continue;
        if (d.joined) {
            matched[matches++] = hit;
            continue;
        }
        piece_builder b{d.piece};
        add_shape(*v, r, false, work.pts.data(), b);
        emit(d, b.pts, b.n);
    }
    if (!d.joined) return 0;
    std::sort(matched, matched + matches);
    matches = static_cast<int32_t>(std::unique(matched, matched + matches) - matched);
    std::array<gvm_mdb_link_ref, k_cache_links> refs{};
    std::array<travel_link, k_cache_links> upper_links{};
    std::array<travel_link, k_chain_links> chain{};
    for (int32_t mi = 0; mi < matches; ++mi) {
        const int32_t i = matched[mi];
        const route_entry& e = d.entries[i];
        const travel_link top{e.parcel, e.link, e.against};
        // A link of level 1 or 2 is its own expansion: it keeps the cache
        // for the links whose expansions cost blocks.
        int32_t m = 1;
        if (e.level <= 2)
            upper_links[0] = top;
        else
            m = cached_links(d, top, 1, 0, 0, refs.data(), upper_links.data(), k_cache_links);
        for (int32_t u = 0; u < m; ++u) {
            const int32_t c = level1_chain(d, upper_links[static_cast<size_t>(u)], chain.data(), k_chain_links);
            for (int32_t k = 0; k < c; ++k) {
                const travel_link& l = chain[static_cast<size_t>(k)];
                if (l.parcel != parcel || l.link < 1 || l.link > links) continue;
                if (draw_road(d, *v, v->road_at(l.link), l.against != 0, work.pts.data()) != 0) return -1;
            }
        }
    }
    return 0;
}

// The node of the item before (the last of the leg before for a first item).
bool previous_node(const drawing& d, int32_t leg, int32_t item, gvm_point* out) {
    for (int32_t l = leg, k = item - 1; l >= 0; --l) {
        const gvm_rp_item* items = d.items(l);
        if (l != leg) k = d.item_count(l) - 1;
        if (items && k >= 0) {
            *out = gvm_point{items[k].x, items[k].y};
            return true;
        }
    }
    return false;
}

int32_t straight_segment(drawing& d, gvm_point a, gvm_point b) {
    if (!d.box_in_view(a.x, a.y, b.x, b.y)) return 0;
    const std::array<int32_t, 4> pts{a.x, a.y, b.x, b.y};
    if (d.joined) {
        ++d.counts->pieces;
        d.counts->points += 2;
        return append(d, pts.data(), 2);
    }
    return emit(d, pts.data(), 2);
}

// Parcels of level 2 and above: the entries' links expanded down to the
// parcel's level; links below it drawn from their own blocks or as
// straight segments.
int32_t upper_geometry(drawing& d, uint32_t parcel, int32_t level, int32_t count) {
    block_cache roads, own;
    link_points work;
    std::array<travel_link, k_to_level_links> links{};
    const int32_t net = network_level(level);
    for (int32_t i = 0; i < count; ++i) {
        const route_entry& e = d.entries[i];
        if (net != level && e.level >= net) {
            // A level without links of its own: the links of the network
            // level below, those of them that lie in this parcel.
            const int32_t n = links_down_to(d, travel_link{e.parcel, e.link, e.against}, net, links.data(),
                                            k_to_level_links);
            for (int32_t m = 0; m < n; ++m) {
                const travel_link& l = links[static_cast<size_t>(m)];
                if (gvm_mdb_grid_parcel_at_level(l.parcel, level) != parcel) continue;
                gvm_road_net_view* v = roads.get(d, l.parcel, GVM_BLOCK_ROADS);
                if (v && draw_road(d, *v, find_road(*v, l.link), l.against != 0, work.pts.data()) != 0) return -1;
            }
        } else if (e.level >= level) {
            // Only the links inside this parcel are drawn here.
            std::array<gvm_mdb_link_ref, k_to_level_links> refs{};
            const int32_t n = d.hooks->expand_link_to_level
                                  ? d.hooks->expand_link_to_level(parcel, e.parcel, e.link, refs.data(),
                                                                  k_to_level_links)
                                  : 0;
            gvm_road_net_view* v = n > 0 ? roads.get(d, parcel, GVM_BLOCK_ROADS) : nullptr;
            if (!v) continue;
            for (int32_t m = 0; m < n; ++m) {
                const gvm_mdb_link_ref& r = refs[static_cast<size_t>(e.against ? n - 1 - m : m)];
                links[static_cast<size_t>(m)] = travel_link{r.parcel, r.link, static_cast<uint8_t>((r.end_flag & 1) ^ e.against)};
            }
            for (int32_t m = 0; m < n; ++m) {
                const travel_link& l = links[static_cast<size_t>(m)];
                if (l.parcel != parcel) continue;
                if (draw_road(d, *v, find_road(*v, l.link), l.against != 0, work.pts.data()) != 0) return -1;
            }
        } else if (level == 2) {
            gvm_road_net_view* v = own.get(d, e.parcel, GVM_BLOCK_ROAD_NETWORK);
            if (v && draw_road(d, *v, v->road_at(e.link), e.against != 0, work.pts.data()) != 0) return -1;
        } else {
            gvm_point a{};
            const gvm_rp_item* items = d.items(e.leg);
            if (!items || !previous_node(d, e.leg, e.item, &a)) continue;
            if (straight_segment(d, a, gvm_point{items[e.item].x, items[e.item].y}) != 0) return -1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The leg's head and tail.

// Adds the shape of a link from its road block (type 2, or the road
// network block of a level-1 parcel when asked); false when it is missing.
bool add_link_shape(drawing& d, block_cache& cache, const travel_link& l, uint32_t type, piece_builder& b,
                    int32_t* work) {
    gvm_road_net_view* v = cache.get(d, l.parcel, type);
    if (!v) return false;
    const uint8_t* rp = type == GVM_BLOCK_ROAD_NETWORK ? v->road_at(l.link) : find_road(*v, l.link);
    if (!rp) return false;
    add_shape(*v, gvm_read_road_record(rp), l.against != 0, work, b);
    return true;
}

// Cuts a head or tail piece at the leg's ends.  False gives the piece up.
bool cut_piece(const gvm_rp_leg& leg, part p, piece_builder& b) {
    if (p != part::end) {
        if (leg.start_at_node == 0) {
            if (!cut_at(b, gvm_point{leg.request_start_x, leg.request_start_y}, true)) return false;
        } else if (p == part::both && b.n > 0) {
            b.pts[0] = leg.start_x;
            b.pts[1] = leg.start_y;
        }
    }
    if (p != part::start) {
        if (leg.end_at_node == 0) {
            if (!cut_at(b, gvm_point{leg.request_end_x, leg.request_end_y}, false)) return false;
        } else if (p == part::both && b.n > 0) {
            b.pts[2 * b.n - 2] = leg.end_x;
            b.pts[2 * b.n - 1] = leg.end_y;
        }
    }
    return true;
}

// The first or last item of a leg, drawn with the geometry of the view's level.
int32_t item_piece(drawing& d, int32_t leg_index, int32_t k, part p) {
    const gvm_rp_leg& leg = d.header->legs[leg_index];
    const gvm_rp_item* items = d.items(leg_index);
    const int32_t n = d.item_count(leg_index);
    if (!items || k < 0 || k >= n) return 0;
    const gvm_rp_item& it = items[k];
    const int32_t lv = static_cast<int32_t>(gvm_rp_item_level(it));
    const int32_t v = d.view_level;
    const travel_link self{it.parcel, it.link, static_cast<uint8_t>(item_against(it) ? 1 : 0)};
    piece_builder b{d.piece};
    block_cache cache;
    link_points work;
    if (lv < v) {
        if (!d.in_view_list(gvm_mdb_grid_parcel_at_level(it.parcel, v))) return 0;
        if (v == 2 && lv == 1) {
            if (!add_link_shape(d, cache, self, GVM_BLOCK_ROAD_NETWORK, b, work.pts.data())) return 0;
        } else {
            const gvm_point start{leg.start_x, leg.start_y}, end{leg.end_x, leg.end_y};
            gvm_point a = start, z = end;
            if (p == part::start) {
                z = n == 1 ? end : gvm_point{it.x, it.y};
            } else if (p == part::end) {
                if (k < 1) return 0;
                a = gvm_point{items[k - 1].x, items[k - 1].y};
            }
            return straight_segment(d, a, z);
        }
    } else if (lv > v) {
        bool shown = false;
        for (int32_t i = 0; i < d.parcel_count && !shown; ++i)
            shown = gvm_mdb_grid_parcel_at_level(d.parcels[i], 2) == it.parcel;
        if (!shown) return 0;
        std::array<travel_link, k_chain_links> chain{};
        const int32_t c = level1_chain(d, self, chain.data(), k_chain_links);
        for (int32_t i = 0; i < c; ++i)
            add_link_shape(d, cache, chain[static_cast<size_t>(i)], GVM_BLOCK_ROADS, b, work.pts.data());
    } else {
        if (!d.in_view_list(it.parcel)) return 0;
        if (!add_link_shape(d, cache, self, GVM_BLOCK_ROADS, b, work.pts.data())) return 0;
    }
    if (!cut_piece(leg, p, b)) return 0;
    return emit(d, b.pts, b.n);
}

// Where the car is on the route: its leg and item, or leg -1.
void find_car(drawing& d) {
    d.car = car_place{true, -1, -1};
    const gvm_car_state* car = d.ctx->car;
    const gvm_route_request* request = d.ctx->route_request;
    if (!car) return;
    // A car standing on the route's start has driven nothing yet.
    if (request && request->start_x == car->x && request->start_y == car->y) return;
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    int32_t band = -1, leg = -1, item = -1;
    if (d.ctx->nav && d.ctx->nav->simulation == GVM_SIM_DRIVE && g.drive_progress &&
        g.drive_progress(d.ctx, &band, &leg, &item) == 0 && band == 3) {
        if (leg < 0 || leg >= static_cast<int32_t>(d.header->leg_count) || item < 0 || item >= d.item_count(leg))
            return;
        if (item == 0) {
            const gvm_rp_item* items = d.items(leg);
            if (!items || items[0].x != car->x || items[0].y != car->y) return;
        }
        d.car.leg = leg;
        d.car.item = item;
        return;
    }
    uint32_t parcel = car->parcel;
    uint32_t link = car->link;
    if (((car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) != k_match_road) {
        parcel = car->offroad_parcel;
        link = car->offroad_link;
    }
    if (parcel == 0 || link == 0 || link >= k_none || !d.hooks->locate_link) return;
    uint16_t l = k_none, k = k_none;
    const int32_t travel = (car->flags & GVM_CAR_DIRECTION) ? 1 : 0;
    if (d.hooks->locate_link(d.ctx, d.st->link_cache, parcel, static_cast<int32_t>(link), travel, &l, &k) != 0) return;
    d.car.leg = l;
    d.car.item = k;
}

// The car's link at a level: the level-1 link itself, or the link of the
// level above it that holds it.
bool car_link_at(uint32_t parcel, uint32_t link, int32_t level, travel_link* out) {
    if (level == 1) {
        *out = travel_link{parcel, static_cast<uint16_t>(link), 0};
        return true;
    }
    gvm_mdb_road_link rec{};
    if (gvm_loc_read_link(static_cast<int16_t>(link), parcel, &rec, 0, nullptr, nullptr) != 0) return false;
    const uint16_t id = level == 2 ? rec.level2 : level == 4 ? rec.level4 : level == 5 ? rec.level5 : 0;
    if (id == 0) return false;
    *out = travel_link{gvm_mdb_grid_parcel_at_level(parcel, level), id, 0};
    return true;
}

// The car's piece through the expansion of its item down to the view's
// level: the links from the car's on, the car's own from the car's point.
int32_t car_piece_expanded(drawing& d, const gvm_rp_item& it, const gvm_car_state& car, uint32_t car_parcel,
                           uint32_t car_link, piece_builder& b) {
    int32_t v = 1;
    gvm_mdb_level_of_scale(d.view->scale, &v);
    if (v >= 6) return -1;
    // Level 3 has no network of its own: the level-2 links stand for it.
    const int32_t links_level = v == 3 ? 2 : v;
    const travel_link self{it.parcel, it.link, static_cast<uint8_t>(item_against(it) ? 1 : 0)};
    std::array<travel_link, k_cache_links> list{};
    int32_t n = 0;
    if (links_level == 1) {
        std::array<gvm_mdb_link_ref, k_cache_links> refs{};
        std::array<travel_link, k_cache_links> upper{};
        const bool matched = car_parcel != 0;
        const int32_t m = level_of(it.parcel) <= 2
                              ? (upper[0] = self, 1)
                              : cached_links(d, self, matched ? 0 : 1, car_parcel, static_cast<int32_t>(car_link),
                                             refs.data(), upper.data(), k_cache_links);
        std::array<travel_link, k_chain_links> chain{};
        for (int32_t u = 0; u < m && n < k_cache_links; ++u) {
            const int32_t c = level1_chain(d, upper[static_cast<size_t>(u)], chain.data(), k_chain_links);
            for (int32_t i = 0; i < c && n < k_cache_links; ++i) list[static_cast<size_t>(n++)] = chain[static_cast<size_t>(i)];
        }
    } else {
        n = links_down_to(d, self, links_level, list.data(), k_cache_links);
    }
    travel_link at{};
    if (!car_link_at(car_parcel, car_link, links_level, &at)) return 0;
    int32_t from = -1;
    for (int32_t i = 0; i < n && from < 0; ++i)
        if (list[static_cast<size_t>(i)].parcel == at.parcel && list[static_cast<size_t>(i)].link == at.link) from = i;
    if (from < 0) return 0;
    block_cache cache;
    link_points work;
    for (int32_t i = from; i < n; ++i) {
        const travel_link& l = list[static_cast<size_t>(i)];
        const uint32_t type = level_of(l.parcel) == 1 ? GVM_BLOCK_ROAD_NETWORK : GVM_BLOCK_ROADS;
        gvm_road_net_view* v = d.parcel_in_view(l.parcel) ? cache.get(d, l.parcel, type) : nullptr;
        const uint8_t* rp = v ? (type == GVM_BLOCK_ROAD_NETWORK ? v->road_at(l.link) : find_road(*v, l.link)) : nullptr;
        const gvm_road_record r = rp ? gvm_read_road_record(rp) : gvm_road_record{};
        if (!rp || (i > from && !road_in_view(d, *v, r))) {
            // A link left out ends the polyline so far; the next starts anew.
            if (emit(d, b.pts, b.n) != 0) return -1;
            b.n = 0;
            continue;
        }
        const int32_t before = b.n;
        if (i == from && links_level == 1 && car.shape_index >= 0 && car_parcel == car.parcel) {
            // From the car's point on along its shape.
            const int32_t c = v->road_points(r, work.pts.data(), GVM_MD_MAX_ELEMENT_POINTS);
            const int32_t s = std::min<int32_t>(car.shape_index, c - 1);
            b.add(car.x, car.y);
            if (l.against)
                for (int32_t k = s; k >= 0; --k) b.add(work.pts[2 * k], work.pts[2 * k + 1]);
            else
                for (int32_t k = s + 1; k < c; ++k) b.add(work.pts[2 * k], work.pts[2 * k + 1]);
        } else {
            add_shape(*v, r, l.against != 0, work.pts.data(), b);
            if (i == from) {
                piece_builder part{b.pts + 2 * before, b.n - before};
                if (!cut_at(part, gvm_point{car.x, car.y}, true)) return 0;
                b.n = before + part.n;
            }
        }
    }
    return 0;
}

// The car's item from the car on.
int32_t car_piece(drawing& d, int32_t leg_index) {
    const gvm_rp_leg& leg = d.header->legs[leg_index];
    const gvm_rp_item* items = d.items(leg_index);
    const gvm_car_state* car = d.ctx->car;
    const int32_t k = d.car.item;
    if (!items || !car || k < 0 || k >= d.item_count(leg_index)) return 0;
    const gvm_rp_item& it = items[k];
    const int32_t lv = static_cast<int32_t>(gvm_rp_item_level(it));
    const bool matched = ((car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == k_match_road;
    const uint32_t car_parcel = matched ? car->parcel : car->offroad_parcel;
    const uint32_t car_link = matched ? car->link : car->offroad_link;
    piece_builder b{d.piece};
    if (d.view_level > lv) {
        if (d.view_level == 2 && lv == 1) {
            block_cache cache;
            gvm_road_net_view* v = cache.get(d, it.parcel, GVM_BLOCK_ROAD_NETWORK);
            const uint8_t* rp = v ? v->road_at(it.link) : nullptr;
            if (!rp) return 0;
            link_points work;
            const int32_t c = v->road_points(gvm_read_road_record(rp), work.pts.data(), GVM_MD_MAX_ELEMENT_POINTS);
            if (c < 1) return 0;
            const int32_t s = std::clamp<int32_t>(car->shape_index, 0, c - 1);
            b.add(car->x, car->y);
            if (item_against(it))
                for (int32_t i = s; i >= 0; --i) b.add(work.pts[2 * i], work.pts[2 * i + 1]);
            else
                for (int32_t i = s + 1; i < c; ++i) b.add(work.pts[2 * i], work.pts[2 * i + 1]);
        } else {
            gvm_point a{leg.request_start_x, leg.request_start_y};
            if (k > 0) a = gvm_point{items[k - 1].x, items[k - 1].y};
            b.add(a.x, a.y);
            b.add(it.x, it.y);
            if (!cut_at(b, gvm_point{car->x, car->y}, true)) return 0;
        }
    } else {
        const int32_t r = car_piece_expanded(d, it, *car, car_parcel, car_link, b);
        if (r != 0) return r;
    }
    if (k == d.item_count(leg_index) - 1 && leg.end_at_node == 0 && b.n > 0)
        if (!cut_at(b, gvm_point{leg.request_end_x, leg.request_end_y}, false)) return 0;
    return emit(d, b.pts, b.n);
}

// The leg's head: the car piece, or its first item; in direct mode also its
// last item.  The tail (joined mode) draws the last item after the parcels.
int32_t leg_head(drawing& d, int32_t leg) {
    if (d.follow && !d.car.checked) find_car(d);
    const int32_t n = d.item_count(leg);
    const int32_t last = n - 1;
    if (d.follow && d.car.leg == leg) {
        const int32_t r = car_piece(d, leg);
        if (r != 0) return r;
        if (!d.joined && d.car.item != last && n > 1) return item_piece(d, leg, last, part::end);
        return 0;
    }
    if (n == 1) return item_piece(d, leg, 0, part::both);
    const int32_t r = item_piece(d, leg, 0, part::start);
    if (r != 0 || d.joined) return r;
    return item_piece(d, leg, last, part::end);
}

int32_t leg_tail(drawing& d, int32_t leg) {
    const int32_t n = d.item_count(leg);
    if (n < 2) return 0;
    if (d.follow && d.car.leg == leg && d.car.item == n - 1) return 0;
    return item_piece(d, leg, n - 1, part::end);
}

// ---------------------------------------------------------------------------
// Set-up.

const gvm_rp_route_header* route_of(gvm_app_context* ctx, const void* given) {
    if (given) return static_cast<const gvm_rp_route_header*>(given);
    if (!ctx->route_view || ctx->route_view_size < GVM_RP_VIEW_SIZE) return nullptr;
    const auto* view = static_cast<const gvm_rp_route_view*>(ctx->route_view);
    return (view->present & 0xFFFF) > 0 ? &view->header : nullptr;
}

// The route's item count; 0 when it has none to draw.
int32_t usable_items(const gvm_rp_route_header* h) {
    if (!h || h->leg_count < 1 || h->leg_count > GVM_RP_MAX_LEGS) return 0;
    if (gvm_rp_leg_item_count(h->legs[0]) == 0 || gvm_rp_leg_item_count(h->legs[h->leg_count - 1]) == 0) return 0;
    int64_t total = 0;
    for (uint32_t i = 0; i < h->leg_count; ++i) total += gvm_rp_leg_item_count(h->legs[i]);
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX - k_entry_spare));
}

// The wide-line values from the route style's render record.
void set_wide_lines(gvm_app_context* ctx, gvm_md_wide_lines& w, uint32_t style_key) {
    w.line_width = 0;
    w.fill_colour = 0;
    w.outline_width = 0;
    w.outline_colour = 0;
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, static_cast<int32_t>(style_key), 0, 1);
    if (!r) return;
    const uint32_t alpha = static_cast<uint32_t>(w.alpha) << 24;
    if (const gvm_line_symbol* line = gvm_md_line_symbol(ctx, r->line_symbol)) {
        w.line_width = static_cast<uint16_t>(line->width);
        w.fill_colour = (gvm_md_class_colour(line->colour) & 0xFFFFFF) | alpha;
    }
    if (r->outline_switch != 0)
        if (const gvm_line_symbol* outline = gvm_md_line_symbol(ctx, r->outline_symbol)) {
            w.outline_width = static_cast<uint16_t>(outline->width);
            w.outline_colour = (gvm_md_class_colour(outline->colour) & 0xFFFFFF) | alpha;
        }
}

// The scratch lent to route planning for the length of the drawing.
struct lent_scratch {
    gvm_view_state* st;
    const gvm_md_route_hooks* hooks;
    lent_scratch(gvm_view_state* s, const gvm_md_route_hooks* h, uint8_t* p) : st(s), hooks(h) {
        st->route_drawing.scratch[0] = p;
        st->route_drawing.scratch[1] = p + k_scratch_level4_at;
        st->route_drawing.scratch[2] = p + k_scratch_level5_at;
        if (hooks->lend_scratch)
            hooks->lend_scratch(st->route_drawing.scratch[0], st->route_drawing.scratch[1],
                                st->route_drawing.scratch[2]);
    }
    ~lent_scratch() {
        if (hooks->lend_scratch) hooks->lend_scratch(nullptr, nullptr, nullptr);
        st->route_drawing.scratch[0] = st->route_drawing.scratch[1] = st->route_drawing.scratch[2] = nullptr;
    }
    lent_scratch(const lent_scratch&) = delete;
    lent_scratch& operator=(const lent_scratch&) = delete;
};

// The route's line shading for the length of the drawing.
struct route_shading {
    gvm_display_settings* display;
    gvm_canvas* canvas;
    uint8_t saved_display = 0;
    uint8_t saved_canvas = 0;
    route_shading(gvm_display_settings* d, gvm_canvas* c) : display(d), canvas(c) {
        if (!display) return;
        saved_display = display->line_style;
        saved_canvas = static_cast<uint8_t>(canvas->display_line_style);
        display->line_style = display->route_line_style;
        canvas->display_line_style = display->route_line_style;
    }
    ~route_shading() {
        if (!display) return;
        display->line_style = saved_display;
        canvas->display_line_style = saved_canvas;
    }
    route_shading(const route_shading&) = delete;
    route_shading& operator=(const route_shading&) = delete;
};

}  // namespace

int32_t gvm_md_draw_route(gvm_app_context* ctx, const void* route_header, uint32_t style_key, gvm_view_record* view,
                          int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!ctx || !st || !view) return k_no_route;
    st->route_drawing.counts = gvm_md_route_draw_counts{};
    const gvm_md_route_hooks& hooks = gvm_md_route();
    const gvm_rp_route_header* header = route_of(ctx, route_header);
    const int32_t total = usable_items(header);
    if (total < 1 || !hooks.leg_items) return k_no_route;
    const gvm_display_settings* display = ctx->display;
    const uint32_t continuous = display ? gvm_display_field(*display, GVM_DISPLAY_CONTINUOUS) : 0;
    if (continuous > 1) return 0;
    const bool joined = continuous == 1;

    pool_block entries(static_cast<int64_t>(total + k_entry_spare) * static_cast<int64_t>(sizeof(route_entry)));
    if (!entries.p) return k_no_memory;
    std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> own_list{};
    int32_t parcel_count = GVM_MD_PARCEL_CAPACITY;
    const uint32_t* parcels = own_list.data();
    int32_t r = 0;
    if (view->parcel_list) {
        r = gvm_md_list_frame_parcels(GVM_MD_DATA_ROADS, view, gvm_md_active_stats(st->frame), &parcel_count);
        parcels = view->parcel_list;
    } else {
        r = gvm_md_list_view_parcels(GVM_MD_DATA_ROADS, view, own_list.data(), &parcel_count);
    }
    if (r != 0) return r;
    if (parcel_count < 1) return 0;
    pool_block scratch(k_scratch_bytes);
    if (!scratch.p) return k_no_memory;
    pool_block joined_points(joined ? int64_t{8} * k_joined_capacity : 0);
    if (joined && !joined_points.p) return k_no_memory;
    // The frame lends its point buffers; a caller outside a frame gets its own.
    pool_block own_points(view->map_points && view->screen_points ? 0 : GVM_MD_POINT_BUFFER_BYTES);
    gvm_view_record local = *view;
    if (!view->map_points || !view->screen_points) {
        if (!own_points.p) return k_no_memory;
        local.map_points = static_cast<int32_t*>(own_points.p);
        local.screen_points = static_cast<int32_t*>(own_points.p) + 2 * GVM_MD_MAX_ELEMENT_POINTS;
        local.screen_point_capacity = static_cast<uint16_t>(GVM_MD_SCREEN_POINT_CAPACITY);
    }
    const lent_scratch lent(st, &hooks, static_cast<uint8_t*>(scratch.p));

    int32_t index = 0;
    gvm_md_area_symbol_index(ctx, k_arrow_key, &index);
    const auto* arrows = static_cast<const gvm_area_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_AREA, index));
    gvm_md_set_slot_area_style(slot, arrows);
    const route_shading shading(ctx->display, &st->canvas);
    gvm_md_set_class_pen(&local, static_cast<int32_t>(style_key));
    if (st->route_drawing.wide.on == 1) set_wide_lines(ctx, st->route_drawing.wide, style_key);

    drawing d{ctx,
              st,
              &local,
              slot,
              header,
              &hooks,
              joined,
              display && gvm_display_field(*display, GVM_DISPLAY_FOLLOW_CAR) == 1,
              arrows ? arrows->outline_width : 0,
              gvm_md_view_road_level(&local),
              parcels,
              parcel_count,
              static_cast<route_entry*>(entries.p),
              total,
              local.map_points,
              joiner{static_cast<int32_t*>(joined_points.p), joined ? k_joined_capacity : 0, 0},
              car_place{},
              &st->route_drawing.counts};

    for (int32_t leg = 0; leg < static_cast<int32_t>(header->leg_count); ++leg) {
        if (gvm_rp_leg_state(header->legs[leg]) != 0) continue;
        if (leg_head(d, leg) != 0) break;
        for (int32_t i = 0; i < d.parcel_count; ++i) {
            const uint32_t parcel = d.parcels[i];
            const int32_t level = level_of(parcel);
            const int32_t count = collect_entries(d, leg, parcel, level);
            if (count < 1) continue;
            const int32_t g = level == 1 ? level1_geometry(d, parcel, count) : upper_geometry(d, parcel, level, count);
            if (g != 0) break;
        }
        if (joined && leg_tail(d, leg) != 0) break;
    }
    if (joined) flush(d);
    return 0;
}
