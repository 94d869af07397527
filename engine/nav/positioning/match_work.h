#pragma once
// What the matcher's files share besides map_matcher.h: the step guard that
// keeps the links a step has read, the statistics counters and small helpers
// over the state block.
#include <cstdint>

#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/map_matcher.h"

// While one lives, links read through gvm_loc_link_shape_of are kept.
class gvm_loc_match_step {
  public:
    gvm_loc_match_step();
    ~gvm_loc_match_step();
    gvm_loc_match_step(const gvm_loc_match_step&) = delete;
    gvm_loc_match_step& operator=(const gvm_loc_match_step&) = delete;
};

enum class gvm_loc_limit { near_links, segments, candidates };
void gvm_loc_count_limit(gvm_loc_limit which);
void gvm_loc_count_query();

// The link reference a road segment names (-1: the current road).
inline const gvm_mdb_link_ref& gvm_loc_segment_link(const gvm_loc_state& st, const gvm_loc_road_segment& s) {
    return s.link < 0 || s.link >= GVM_LOC_NEAR_LINKS ? st.current_road : st.near_links[s.link];
}
inline const gvm_loc_road_segment& gvm_loc_candidate_segment(const gvm_loc_state& st,
                                                             const gvm_loc_match_candidate& c) {
    return st.segments[c.segment < GVM_LOC_ROAD_SEGMENTS ? c.segment : 0];
}
inline bool gvm_loc_same_link(const gvm_mdb_link_ref& a, const gvm_mdb_link_ref& b) {
    return a.link == b.link && a.parcel == b.parcel;
}
inline bool gvm_loc_same_point(const gvm_point& a, const gvm_point& b) { return a.x == b.x && a.y == b.y; }
