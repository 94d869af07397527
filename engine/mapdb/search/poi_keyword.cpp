// The keyword search that the search screens run after every key press:
// it decides from the previous search's parameters whether the new keyword
// refines, repeats or replaces it, answers from the saved hits or filters
// the current ones when it can, and otherwise resumes or restarts the scan
// of the name blocks and the patch tables.
#include <array>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/search/char_index.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

bool char_index_may_answer(const gvm_srch_poi_state* s, const gvm_srch_params& p, int32_t keyword_kind) {
    const gvm_srch_query* q = s->query;
    return q->char_index == 1 && s->char_table && gvm_get_i32(s->header + GVM_SRCH_HDR_HAS_CHAR_INDEX) != 0 &&
           gvm_srch_area_count(&p) == 0 && keyword_kind != GVM_SRCH_KEYWORD_NARROW && gvm_srch_kind_count(&p) == 0 &&
           !s->province_patched && q->district / 10000 != 85;
}

// The character index's answer: the hit count, or -1 when it cannot answer
// (then the name blocks are scanned).  Its keyword is always folded.
int32_t char_index_answer(gvm_mdb_state* state, gvm_srch_poi_state* s, const gvm_srch_search_keyword& k,
                          uint32_t fold) {
    std::array<char16_t, GVM_SRCH_WIDE_KEYWORD_MAX + 1> folded = k.wide;
    if (!fold) gvm_sys_traditional_to_simplified(folded.data());
    if (!folded[0]) return -1;  // an empty keyword holds no character to look up
    if (gvm_srch_char_index_query(s, folded.data()) < 0) return -1;
    return s->query->ranked == 1 ? gvm_srch_char_hits_by_score(state, s) : gvm_srch_char_hits_by_locator(state, s);
}

int32_t checked(gvm_mdb_state* state, int32_t area_count, int32_t kind_count) {
    if (!state || state->search_kind != GVM_SRCH_INDEX_POI || !state->search_memory) return GVM_SRCH_KW_NOT_POI;
    if (gvm_srch_busy(state)) return GVM_SRCH_KW_BUSY;
    const auto* s = static_cast<const gvm_srch_poi_state*>(state->search_memory);
    if (s->patch_count == 0 && !state->search_file) return GVM_SRCH_KW_NO_INDEX;
    if (area_count > GVM_SRCH_AREA_MAX || kind_count > GVM_SRCH_KIND_MAX) return GVM_SRCH_KW_TOO_MANY_CODES;
    return 0;
}

// The POI patch tables after the name blocks, while the list has room.
void patch_search(gvm_mdb_state* state, gvm_srch_keyword_state* ks, const gvm_srch_scan_keyword& k) {
    auto* s = static_cast<gvm_srch_poi_state*>(ks);
    if (s->hit_count < s->max_hits && s->province_patched)
        gvm_srch_poi_keyword_patches(s, s->query, *s->fold, k, state, s->patch_resume_table, s->patch_resume_record,
                                     s->patch_resume_name);
}

}  // namespace

int32_t gvm_srch_poi_keyword(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas,
                             int32_t kind_count, const uint32_t* kinds) {
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (const int32_t refused = checked(state, area_count, kind_count); refused != 0) return refused;
    if (!gvm_srch_busy_enter(state)) return GVM_SRCH_KW_BUSY;
    auto* s = static_cast<gvm_srch_poi_state*>(state->search_memory);
    const gvm_srch_query* q = s->query;

    gvm_srch_search_keyword k;
    int32_t r = gvm_srch_keyword_begin(state, s, keyword, keyword_kind, area_count, areas, kind_count, kinds, &k);

    if (char_index_may_answer(s, s->current, keyword_kind)) {
        const int32_t n = char_index_answer(state, s, k, *s->fold);
        if (n >= 0) {
            s->hits_unscanned = 1;
            s->complete = 1;
            s->last_mode = static_cast<uint8_t>(r);
            gvm_srch_save_params(&s->current, &s->previous);
            gvm_srch_busy_leave(state);
            if (q->on_done) q->on_done(n, 1);
            return n;
        }
    }
    // Ranked scan: the best hits of the whole province, every time.
    if (q->ranked == 1 && q->ranked_stop != 0 && !s->province_patched && keyword_kind != GVM_SRCH_KEYWORD_NARROW) {
        s->hit_count = 0;
        s->exact_hit_count = 0;
        s->last_mode = GVM_SRCH_NEW;
        gvm_srch_scan_names_ranked(state, s, k.scan);
        s->hits_unscanned = 1;
        if (q->on_done) q->on_done(s->hit_count, s->complete);
        gvm_srch_busy_leave(state);
        return s->hit_count;
    }
    // Hits of the character index or the ranked scan are no scan's to
    // filter or resume.
    if (s->hits_unscanned) r = GVM_SRCH_NEW;
    s->hits_unscanned = 0;
    return gvm_srch_keyword_scan_paths(state, s, r, k.scan, true, patch_search);
}
