// Expansions of route links down the road-network levels.
#include "engine/nav/route/link_expansion.h"

#include <algorithm>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "platform/static_tls.h"

namespace {

constexpr int32_t k_out_of_memory = 3;
// 128 entries of 8 bytes fill exactly the 1024 bytes of a lent level area, so this number and
// GVM_RP_SCRATCH_LEVEL_BYTES must change together.
constexpr int32_t k_level_list = 128;     // links of one level under a level-4 or level-5 link
constexpr int32_t k_to_level_work = 256;  // work list of an expansion to a parcel's level
constexpr int32_t k_chain_test = 32;
constexpr int32_t k_links_at_node = 16;
constexpr int32_t k_info_chain = 10;
constexpr int32_t k_traffic_down = 128;
constexpr int32_t k_traffic_chain = 16;

// Thread-local, so one thread's loan is not seen by another. It holds only the pointers, so the
// areas must stay valid until the loan is taken back. Zeroed at the start, which means nothing is
// lent.
GVM_THREAD_LOCAL gvm_rp_expansion_scratch lent{};

// A scratch list: the lent area when there is one, else the pool's, freed
// when it goes.
class scratch_list {
  public:
    // A lent area must have room for entries * 8 bytes; its size is not checked here. When the
    // pool has nothing to give, list_ stays null, so callers test get() before using the list.
    scratch_list(uint8_t* lent_area, int32_t entries) : entries_(entries) {
        if (lent_area) {
            list_ = reinterpret_cast<gvm_mdb_link_ref*>(lent_area);
        } else {
            list_ = static_cast<gvm_mdb_link_ref*>(gvm_mdb_alloc(entries * 8));
            owned_ = list_ != nullptr;
        }
    }
    ~scratch_list() {
        if (owned_) gvm_mdb_free(list_);
    }
    // A copy would free the same pool memory a second time.
    scratch_list(const scratch_list&) = delete;
    scratch_list& operator=(const scratch_list&) = delete;
    gvm_mdb_link_ref* get() const { return list_; }
    int32_t capacity() const { return entries_; }

  private:
    gvm_mdb_link_ref* list_ = nullptr;
    int32_t entries_;
    bool owned_ = false;
};

int32_t level_of(uint32_t parcel) { return gvm_mdb_grid_level_of_id(parcel); }

// The link number is narrowed to 16 bits, the width of the reference's link field.
gvm_mdb_link_ref ref_of(uint32_t parcel, int32_t link, uint8_t against, uint8_t tag) {
    return gvm_mdb_link_ref{static_cast<uint16_t>(link), against, tag, parcel};
}

void set_tags(gvm_mdb_link_ref* list, int32_t count, uint8_t tag) {
    for (int32_t i = 0; i < count; ++i) list[i].direction = tag;
}

// The level-2 link a walk stays on.
struct same_level2 {
    uint32_t level2_parcel;
    int32_t level2_link;
};

// Accepts a candidate only when both its level-2 parcel and its level-2 link match, because link
// numbers repeat from parcel to parcel. The parcel is compared first, which spares opening the
// block of a candidate that lies elsewhere. Anything unreadable or without topology is refused
// with 0.
int32_t on_same_level2(const gvm_mdb_block* block, const uint8_t*, const uint8_t* candidate, const uint8_t*,
                       void* context) {
    const auto* want = static_cast<const same_level2*>(context);
    if (gvm_mdb_grid_parcel_at_level(block->parcel_id, 2) != want->level2_parcel) return 0;
    gvm_road_net_view v;
    if (v.open(block->parcel_id) != GVM_MDB_OK) return 0;
    const int32_t link = gvm_read_road_record(candidate).link;
    if (!v.link_ok(link) || !v.topology_at(link)) return 0;
    return v.topology(link).level2 == want->level2_link ? 1 : 0;
}

// Opens a parcel's network: the road-network block of a level-1 or combined
// parcel, else the network block of an upper level.
int32_t open_network(gvm_road_net_view& v, uint32_t parcel) {
    const int32_t r = v.open(parcel);
    if (r == GVM_MDB_OK) return r;
    // When neither block opens, the caller gets the error of the first attempt, not that of the
    // network block.
    return v.open(parcel, GVM_BLOCK_NETWORK) == GVM_MDB_OK ? GVM_MDB_OK : r;
}

// The start and end node numbers of a link from its connections; false when
// no connection leaves a node along it.
bool end_node_numbers(const gvm_road_net_view& v, int32_t link, int32_t* start, int32_t* end) {
    // Node numbers start at 1. The scan goes through the nodes in order and stops at the first
    // match, so its cost grows with the size of the parcel.
    for (int32_t n = 1; n <= v.node_count(); ++n) {
        if (!v.node_at(n)) return false;
        const gvm_node_record r = v.node(n);
        for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
            const uint8_t* c = v.connection_at(r.first_connection + i);
            // An unreadable connection ends only this node's list; the scan goes on with the next
            // node.
            if (!c) break;
            const gvm_connection cn = gvm_read_connection(c);
            // A connection with bit 0 of end_flag set leaves from the link's end node. Skipping it
            // makes the node found the start and its far node the end.
            if (cn.link != link || (cn.end_flag & 1)) continue;
            *start = n;
            *end = cn.far_node;
            return true;
        }
    }
    return false;
}

// Expands every entry of `from` one level down into out after what is
// there, turning the sub-list of an entry travelled against; the readers'
// first error, with what was expanded before it kept.
int32_t expand_each(const gvm_mdb_link_ref* from, int32_t n,
                    int32_t (*expand)(uint32_t, int32_t, gvm_mdb_link_ref*, int32_t, int32_t*), gvm_mdb_link_ref* out,
                    int32_t capacity, int32_t* count) {
    for (int32_t i = 0; i < n && *count < capacity; ++i) {
        int32_t k = 0;
        const int32_t r = expand(from[i].parcel, from[i].link, out + *count, capacity - *count, &k);
        // The count is not yet raised here, so entries the failing call may have written past it
        // are not part of the result.
        if (r != 0) return r;
        // The link above is travelled backwards, so its sub-list has to be too. Only the k entries
        // just added are turned; the earlier ones are already in travel order.
        if (from[i].end_flag == 1) gvm_rp_turn_link_list(out + *count, k);
        *count += k;
    }
    return 0;
}

// Works in two steps: the link is expanded one level into a scratch list, then each entry of that
// list goes through `expand` and the results are joined in out. A link whose parcel is not of the
// given level is refused with -1.
int32_t expand_upper(uint32_t parcel, int32_t link, int32_t level, uint8_t* lent_area,
                     int32_t (*expand)(uint32_t, int32_t, gvm_mdb_link_ref*, int32_t, int32_t*), gvm_mdb_link_ref* out,
                     int32_t capacity, int32_t* count) {
    if (!count) return -1;
    *count = 0;
    if (level_of(parcel) != level || !out || capacity < 1) return -1;
    scratch_list upper(lent_area, k_level_list);
    if (!upper.get()) return k_out_of_memory;
    int32_t n = 0;
    int32_t r = gvm_rp_expand_link_one_level(parcel, link, upper.get(), upper.capacity(), &n);
    if (r != 0) return r;
    r = expand_each(upper.get(), n, expand, out, capacity, count);
    // Gives the whole result tag 2, over whatever tags the inner expansion set. This runs before
    // the error is returned, so a partial list is tagged as well.
    set_tags(out, *count, 2);
    return r;
}

}  // namespace

void gvm_rp_lend_expansion_scratch(const gvm_rp_expansion_scratch* scratch) {
    lent = scratch ? *scratch : gvm_rp_expansion_scratch{};
}

// The cache pointer alone decides whether a loan is reported. The level-4 and level-5 expansions
// read their own areas directly and do not depend on it.
const gvm_rp_expansion_scratch* gvm_rp_lent_expansion_scratch() { return lent.cache ? &lent : nullptr; }

// Flipping goes with reversing: a list A(0), B(1), C(0) becomes C(1), B(0), A(1). Turning it a
// second time restores the first list.
void gvm_rp_turn_link_list(gvm_mdb_link_ref* list, int32_t count) {
    if (!list || count < 1) return;
    std::reverse(list, list + count);
    for (int32_t i = 0; i < count; ++i) list[i].end_flag ^= 1;
}

int32_t gvm_rp_link_end_nodes(uint32_t parcel, int32_t link, gvm_node_record* start, gvm_node_record* end) {
    if (start) *start = gvm_node_record{};
    if (end) *end = gvm_node_record{};
    gvm_road_net_view v;
    const int32_t r = open_network(v, parcel);
    if (r != GVM_MDB_OK) return r;
    int32_t a = 0, b = 0;
    if (!end_node_numbers(v, link, &a, &b)) return -1;
    if (start) *start = v.node(a);
    // A far node number that is not valid in this block leaves the end record zeroed while the
    // call still returns 0, so callers must not take 0 as proof of an end position.
    if (end && v.node_ok(b)) *end = v.node(b);
    return 0;
}

// Builds the chain in travel order of the given link: the links before it, the link itself, then
// the links after it, as far as they share its level-2 link. For a level-2 parcel the result is
// just the link itself, with tag 2.
int32_t gvm_rp_chain_of_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count) {
    if (!count) return -1;
    *count = 0;
    if (!out || capacity < 1) return -1;
    if (level_of(parcel) == 2) {
        gvm_road_net_view v;
        const int32_t r = open_network(v, parcel);
        if (r != GVM_MDB_OK) return r;
        if (!v.link_ok(link)) return -1;
        out[0] = ref_of(parcel, link, 0, 2);
        *count = 1;
        return 0;
    }
    gvm_mdb_road_link rec{};
    const int32_t r = gvm_loc_read_link(static_cast<int16_t>(link), parcel, &rec, 0, nullptr, nullptr);
    if (r != 0) return r;
    same_level2 want{gvm_mdb_grid_parcel_at_level(parcel, 2), rec.level2};
    int32_t back = 0;
    gvm_mdb_follow_links(parcel, link, rec.start_node, on_same_level2, capacity, &back, out, &want);
    // The walk from the start node lists the nearest link first and moves away from the link.
    // Reversing puts the farthest first, and flipping the flags turns the directions towards the
    // link. A walk giving Q, P before link L thus becomes P, Q, L.
    if (back > 1) std::reverse(out, out + back);
    for (int32_t i = 0; i < back; ++i) out[i].end_flag ^= 1;
    *count = back;
    // With the list already full there is no room for the link itself; the call still returns 0,
    // and the chain holds only links before it.
    if (back >= capacity) return 0;
    out[back] = ref_of(parcel, link, 0, 1);
    int32_t ahead = 0;
    // One slot is taken by the link itself. With capacity 32 and 3 links behind, the link sits at
    // out[3] and at most 28 more follow from out[4].
    gvm_mdb_follow_links(parcel, link, rec.end_node, on_same_level2, capacity - back - 1, &ahead, out + back + 1,
                         &want);
    *count = back + 1 + ahead;
    return 0;
}

// A link whose parcel has its own road network is returned as the single entry. Otherwise the
// chain is found by position: the start point of the level-2 link is looked up as a level-1 node,
// the link there that belongs to the level-2 link becomes the first entry, and the walk goes on
// from its far end.
int32_t gvm_rp_expand_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity, int32_t* count) {
    if (!count) return -1;
    *count = 0;
    if (!out || capacity < 1) return -1;
    int32_t own = 0;
    gvm_mdb_road_network_at_level(parcel, &own);
    if (own) {
        gvm_mdb_road_link rec{};
        const int32_t r = gvm_loc_read_link(static_cast<int16_t>(link), parcel, &rec, 0, nullptr, nullptr);
        if (r != 0) return r;
        out[0] = ref_of(parcel, link, 0, static_cast<uint8_t>(level_of(parcel)));
        *count = 1;
        return 0;
    }
    gvm_node_record a{}, b{};
    int32_t r = gvm_rp_link_end_nodes(parcel, link, &a, &b);
    if (r != 0) return r;
    uint32_t node_parcel = 0;
    uint16_t node = 0;
    r = gvm_mdb_find_node_at_point(parcel, link, a.x, a.y, &node_parcel, &node);
    if (r != 0) return r;
    gvm_mdb_link_ref at[k_links_at_node];
    int32_t n = 0;
    r = gvm_mdb_links_at_node(node_parcel, node, k_links_at_node, &n, at);
    if (r != 0) return r;
    for (int32_t i = 0; i < n; ++i) {
        gvm_mdb_road_link rec{};
        if (gvm_loc_read_link(static_cast<int16_t>(at[i].link), at[i].parcel, &rec, 0, nullptr, nullptr) != 0) continue;
        // Both tests are needed, since another level-2 parcel can use the same link number. Links
        // of side roads at the node fall out here.
        if (rec.level2 != link || gvm_mdb_grid_parcel_at_level(at[i].parcel, 2) != parcel) continue;
        uint8_t against = 0;
        int32_t far = 0;
        // Node numbers can be compared only within one parcel. For a link stored in another
        // parcel, the coordinates of its start node are compared with the start point instead.
        if (at[i].parcel == node_parcel) {
            against = rec.start_node == node ? 0 : 1;
            far = against ? rec.start_node : rec.end_node;
        } else {
            gvm_node_record s{}, e{};
            if (gvm_rp_link_end_nodes(at[i].parcel, at[i].link, &s, &e) != 0) return -1;
            against = s.x == a.x && s.y == a.y ? 0 : 1;
            far = against ? rec.start_node : rec.end_node;
        }
        // The walk needs a valid node to go on from, and node numbers start at 1.
        if (far < 1) return -1;
        out[0] = ref_of(at[i].parcel, at[i].link, against, 1);
        same_level2 want{parcel, link};
        int32_t followed = 0;
        gvm_mdb_follow_links(at[i].parcel, at[i].link, far, on_same_level2, capacity - 1, &followed, out + 1, &want);
        *count = 1 + followed;
        set_tags(out, *count, 1);
        return 0;
    }
    return -1;
}

// Compares the coordinates of both start nodes exactly. Answers 1 also when one of the reads
// fails, so only a 0 says that the two were read and differ.
int32_t gvm_rp_chain_agrees_with_level2(uint32_t parcel, int32_t link, uint32_t level2_parcel, int32_t level2_link) {
    gvm_mdb_link_ref chain[k_chain_test];
    int32_t n = 0;
    if (gvm_rp_chain_of_link(parcel, link, chain, k_chain_test, &n) != 0 || n < 1) return 1;
    gvm_node_record s2{}, e2{}, s1{}, e1{};
    if (gvm_rp_link_end_nodes(level2_parcel, level2_link, &s2, &e2) != 0) return 1;
    if (gvm_rp_link_end_nodes(chain[0].parcel, chain[0].link, &s1, &e1) != 0) return 1;
    return s1.x == s2.x && s1.y == s2.y ? 1 : 0;
}

int32_t gvm_rp_expand_link_one_level(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                     int32_t* count) {
    if (!count) return -1;
    *count = 0;
    if (!out || capacity < 1) return -1;
    const int32_t level = level_of(parcel);
    int32_t own = 0;
    gvm_mdb_road_network_at_level(parcel, &own);
    if (own) {
        out[0] = ref_of(parcel, link, 0, static_cast<uint8_t>(level));
        *count = 1;
        return 0;
    }
    if (level == 2) return gvm_rp_expand_link(parcel, link, out, capacity, count);
    const int32_t r = gvm_mdb_link_expansion(parcel, link, out, capacity, count);
    // The tag is the level less one: 4 for a level-5 link, 3 for a level-4 link. Entries delivered
    // along with an error are tagged too.
    set_tags(out, *count, static_cast<uint8_t>(level - 1));
    return r;
}

int32_t gvm_rp_expand_level4_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                  int32_t* count) {
    return expand_upper(parcel, link, 4, lent.level4, gvm_rp_expand_link_one_level, out, capacity, count);
}

// Each level-4 link found is expanded by gvm_rp_expand_level4_link while the level-5 list is still
// being read. The two lists therefore need separate areas; a shared one would be overwritten in
// the middle of the loop.
int32_t gvm_rp_expand_level5_link(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                  int32_t* count) {
    return expand_upper(parcel, link, 5, lent.level5, gvm_rp_expand_level4_link, out, capacity, count);
}

int32_t gvm_rp_expand_link_down(uint32_t parcel, int32_t link, gvm_mdb_link_ref* out, int32_t capacity,
                                int32_t* count) {
    if (!count) return -1;
    *count = 0;
    const int32_t level = level_of(parcel);
    if (level == 4) return gvm_rp_expand_level4_link(parcel, link, out, capacity, count);
    if (level == 5) return gvm_rp_expand_level5_link(parcel, link, out, capacity, count);
    // Levels 4 and 5 leave these checks to expand_upper. A level-1 or level-2 link is already low
    // enough and comes back as a single entry.
    if ((level != 1 && level != 2) || !out || capacity < 1) return -1;
    out[0] = ref_of(parcel, link, 0, static_cast<uint8_t>(level));
    *count = 1;
    return 0;
}

// Goes down one level at a time, from the link's level to the target's, keeping only what leads to
// the target parcel. Returns 0 when the target's level is above the link's, and also when no work
// list can be had.
int32_t gvm_rp_expand_link_to_level(uint32_t target_parcel, uint32_t parcel, int32_t link, gvm_mdb_link_ref* out,
                                    int32_t capacity) {
    if (!out || capacity < 1) return 0;
    const int32_t tl = level_of(target_parcel), ll = level_of(parcel);
    if (tl > ll) return 0;
    if (tl == ll) {
        out[0] = ref_of(parcel, link, 0, static_cast<uint8_t>(ll));
        return 1;
    }
    scratch_list work(nullptr, k_to_level_work);
    if (!work.get()) return 0;
    work.get()[0] = ref_of(parcel, link, 0, static_cast<uint8_t>(ll));
    int32_t in_work = 1, count = 0;
    for (const int32_t k : {5, 4, 2}) {
        // Takes the levels from the link's own down to just above the target's. For a level-5 link
        // and a level-2 target, steps 5 and 4 run and step 2 is skipped.
        if (k > ll || k <= tl) continue;
        const uint32_t q = gvm_mdb_grid_parcel_at_level(target_parcel, k);
        count = 0;
        for (int32_t i = 0; i < in_work && count < capacity; ++i) {
            const gvm_mdb_link_ref& e = work.get()[i];
            // Only the parcel that holds the target at this level can contribute, so links that
            // leave it are dropped before they are expanded.
            if (e.parcel != q) continue;
            int32_t n = 0;
            // A link that cannot be expanded adds nothing, and the others still go on.
            if (gvm_mdb_link_expansion(e.parcel, e.link, out + count, capacity - count, &n) != 0) n = 0;
            set_tags(out + count, n, static_cast<uint8_t>(k - 1));
            if (e.end_flag == 1) gvm_rp_turn_link_list(out + count, n);
            count += n;
        }
        // The result of this step becomes the input of the next. At most 256 links are carried
        // over; those beyond are not expanded further.
        in_work = std::min(count, k_to_level_work);
        std::copy(out, out + in_work, work.get());
    }
    return std::min(count, capacity);
}

gvm_link_penalty gvm_rp_penalty_of_link(const gvm_rp_link_info& info, int16_t factor, uint16_t direction) {
    // Slots 0 to 3 stand for levels 1, 2, 4 and 5 in both arrays, so a parcel and its link must
    // share the same index.
    gvm_link_penalty p{};
    p.parcel[0] = info.level1_parcel;
    p.parcel[1] = info.level2_parcel;
    p.parcel[2] = info.level4_parcel;
    p.parcel[3] = info.level5_parcel;
    p.link[0] = info.level1_link;
    p.link[1] = info.level2_link;
    p.link[2] = info.level4_link;
    p.link[3] = info.level5_link;
    p.factor = factor;
    p.direction = direction;
    return p;
}

// Takes level-1 and level-2 links only. The upper link numbers come from the record of the first
// level-1 link of the expansion, the upper parcels from the given parcel. The output is written
// only after the last read has succeeded.
int32_t gvm_rp_get_link_info(uint32_t parcel, int32_t link, gvm_rp_link_info* out) {
    if (!out || level_of(parcel) > 2) return -1;
    gvm_mdb_link_ref chain[k_info_chain];
    int32_t n = 0;
    if (gvm_rp_expand_link(parcel, link, chain, k_info_chain, &n) != 0 || n < 1) return -1;
    gvm_mdb_road_link rec{};
    const int32_t r =
        gvm_loc_read_link(static_cast<int16_t>(chain[0].link), chain[0].parcel, &rec, 0, nullptr, nullptr);
    if (r != 0) return r;
    out->level1_parcel = chain[0].parcel;
    out->level2_parcel = gvm_mdb_grid_parcel_at_level(parcel, 2);
    out->level4_parcel = gvm_mdb_grid_parcel_at_level(parcel, 4);
    out->level5_parcel = gvm_mdb_grid_parcel_at_level(parcel, 5);
    out->level1_link = chain[0].link;
    out->level2_link = rec.level2;
    out->level4_link = rec.level4;
    out->level5_link = rec.level5;
    return 0;
}

int32_t gvm_rp_list_traffic_links(uint32_t parcel, int32_t link, gvm_rp_traffic_link* out, int32_t capacity) {
    if (!out || capacity < 1) return 0;
    scratch_list down(nullptr, k_traffic_down);
    if (!down.get()) return 0;
    int32_t n = 0;
    // The result code is not looked at: n counts the entries that were written, so a partial
    // expansion still gives its links.
    gvm_rp_expand_link_down(parcel, link, down.get(), down.capacity(), &n);
    int32_t pairs = 0;
    for (int32_t i = 0; i < n; ++i) {
        gvm_mdb_link_ref chain[k_traffic_chain];
        int32_t k = 0;
        // On failure k is 0, and this link adds no pairs.
        gvm_rp_expand_link(down.get()[i].parcel, down.get()[i].link, chain, k_traffic_chain, &k);
        for (int32_t j = 0; j < k; ++j) {
            const gvm_rp_traffic_link pair{chain[j].parcel,
                                           static_cast<uint32_t>(gvm_mdb_link_road_id(chain[j].parcel, chain[j].link))};
            // Drops a pair only when it equals the one just before, which joins neighbouring links
            // of one road. Road ids 7, 7, 9, 7 in one parcel give 7, 9, 7.
            if (pairs > 0 && out[pairs - 1].parcel == pair.parcel && out[pairs - 1].road_id == pair.road_id) continue;
            out[pairs++] = pair;
            // Tested right after the write; together with the capacity check at the top this keeps
            // the next write inside the array.
            if (pairs >= capacity) return pairs;
        }
    }
    return pairs;
}
