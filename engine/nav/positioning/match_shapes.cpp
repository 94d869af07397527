// The matcher's work area outside the state block: the shape buffer and,
// while a step runs, the links it has read (a step reads the same links in
// segment building, collection, choice and commit), and the statistics.
#include <cstring>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/match_work.h"

namespace {

constexpr int32_t k_slots = 256;            // open addressing, a power of two
constexpr int32_t k_kept_points = 1 << 15;  // points kept for one step

struct kept_link {
    uint32_t parcel;
    uint16_t link;
    uint8_t used;
    uint8_t readable;
    gvm_loc_link_shape shape;
};

struct work_area {
    gvm_point shape[GVM_LOC_SHAPE_POINTS];
    gvm_loc_link_shape last;  // the answer outside a step
    int32_t depth = 0;        // steps running (a lost step runs the tracking step)
    kept_link kept[k_slots];
    int32_t kept_count = 0;
    gvm_point points[k_kept_points];
    int32_t points_used = 0;
    gvm_loc_match_stats stats{};
};

work_area& work() {
    static work_area w;
    return w;
}

// Reads into the shape buffer; false when the link cannot be read.
bool read_whole(uint16_t link, uint32_t parcel, gvm_loc_link_shape* out) {
    work_area& w = work();
    ++w.stats.link_reads;
    int32_t count = GVM_LOC_SHAPE_POINTS;
    static_assert(sizeof(gvm_point) == 2 * sizeof(int32_t));
    const int32_t r = gvm_loc_read_link(static_cast<int16_t>(link), parcel, &out->record, 0,
                                        reinterpret_cast<int32_t*>(w.shape), &count);
    out->record.points = nullptr;
    out->points = w.shape;
    out->count = r == 0 ? count : 0;
    return r == 0 && count > 0;
}

uint32_t slot_of(uint16_t link, uint32_t parcel) { return (parcel * 2654435761u ^ link * 40503u) & (k_slots - 1); }

}  // namespace

gvm_loc_match_step::gvm_loc_match_step() {
    work_area& w = work();
    if (w.depth++ == 0) {
        for (kept_link& k : w.kept) k.used = 0;
        w.kept_count = 0;
        w.points_used = 0;
    }
}

gvm_loc_match_step::~gvm_loc_match_step() { --work().depth; }

const gvm_loc_link_shape* gvm_loc_link_shape_of(uint16_t link, uint32_t parcel) {
    work_area& w = work();
    if (w.depth == 0) return read_whole(link, parcel, &w.last) ? &w.last : nullptr;
    uint32_t s = slot_of(link, parcel);
    for (int32_t probe = 0; probe < k_slots; ++probe, s = (s + 1) & (k_slots - 1)) {
        kept_link& k = w.kept[s];
        if (k.used && k.link == link && k.parcel == parcel) return k.readable ? &k.shape : nullptr;
        if (k.used) continue;
        // Not kept yet: read it, and keep it while there is room.
        if (!read_whole(link, parcel, &w.last)) {
            if (w.kept_count < k_slots / 2) k = {parcel, link, 1, 0, {}};
            w.kept_count += k.used;
            return nullptr;
        }
        if (w.kept_count >= k_slots / 2 || w.points_used + w.last.count > k_kept_points) return &w.last;
        gvm_point* at = w.points + w.points_used;
        std::memcpy(at, w.last.points, sizeof(gvm_point) * static_cast<size_t>(w.last.count));
        w.points_used += w.last.count;
        k = {parcel, link, 1, 1, {w.last.record, at, w.last.count}};
        ++w.kept_count;
        return &k.shape;
    }
    return read_whole(link, parcel, &w.last) ? &w.last : nullptr;
}

int32_t gvm_loc_read_link_points(int16_t link, uint32_t parcel, gvm_point* points, int32_t capacity) {
    if (!points || capacity <= 0) return 0;
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(static_cast<uint16_t>(link), parcel);
    if (!s) return 0;
    const int32_t n = s->count < capacity ? s->count : capacity;
    std::memcpy(points, s->points, sizeof(gvm_point) * static_cast<size_t>(n));
    return n;
}

void gvm_loc_count_limit(gvm_loc_limit which) {
    gvm_loc_match_stats& s = work().stats;
    switch (which) {
        case gvm_loc_limit::near_links:
            ++s.near_links_full;
            break;
        case gvm_loc_limit::segments:
            ++s.segments_full;
            break;
        case gvm_loc_limit::candidates:
            ++s.candidates_full;
            break;
    }
}

void gvm_loc_count_query() { ++work().stats.link_queries; }

gvm_loc_match_stats gvm_loc_match_statistics() { return work().stats; }
void gvm_loc_reset_match_statistics() { work().stats = {}; }
