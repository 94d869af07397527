// The road name search of the intersection search: the keyword search's
// paths and scanner over the road name blocks (no kind codes, ranking,
// character index or patch tables), and the result records of its hits.
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

int32_t checked(gvm_mdb_state* state, int32_t area_count) {
    if (!state || !state->search_file || !state->search_memory) return GVM_SRCH_KW_NO_INDEX;
    if (area_count > GVM_SRCH_AREA_MAX) return GVM_SRCH_KW_TOO_MANY_CODES;
    if (state->search_kind != GVM_SRCH_INDEX_ROADS) return GVM_SRCH_KW_NOT_POI;
    if (gvm_srch_busy(state)) return GVM_SRCH_KW_BUSY;
    return 0;
}

}  // namespace

int32_t gvm_srch_road_keyword(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (const int32_t refused = checked(state, area_count); refused != 0) return refused;
    if (!gvm_srch_busy_enter(state)) return GVM_SRCH_KW_BUSY;
    gvm_srch_road_state* s = gvm_srch_road_index(state);
    gvm_srch_search_keyword k;
    const int32_t r = gvm_srch_keyword_begin(state, s, keyword, keyword_kind, area_count, areas, 0, nullptr, &k);
    return gvm_srch_keyword_scan_paths(state, s, r, k.scan, false, nullptr);
}

int32_t gvm_srch_road_result(int32_t i, gvm_srch_result* result) {
    gvm_srch_road_state* s = nullptr;
    if (const int32_t r = gvm_srch_road_result_index(result, &s); r != GVM_MDB_OK) return r;
    if (i < 0 || i >= s->hit_count) return GVM_MDB_BAD_ARGUMENT;
    const gvm_srch_hit& hit = s->hits[i];
    result->id = 0xFFFFFFFFu;
    result->x = hit.x;
    result->y = hit.y;
    result->district = hit.district;
    for (int32_t c = 0; c < 31 && hit.name[c]; ++c) result->name[c] = hit.name[c];
    result->locator_a = (hit.locator >> 8) & 0xFFFFu;
    result->locator_b = ((hit.locator >> 24) << 4) | GVM_SRCH_RESULT_ROAD;
    return GVM_MDB_OK;
}
