// What the POI and road keyword searches do alike after each key press:
// store the parameters and decide from the previous ones how much to reuse,
// then answer from the saved hits, filter the current hits in place, or
// resume or restart the scan of the name blocks, and save what a complete
// scan found.
#include <cstring>

#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/search/keyword_search.h"

namespace {

// Fills k from the stored parameters. k->scan points at k's own buffer, so k must outlive every
// use of it.
void keyword_of(const gvm_srch_params& p, uint32_t fold, gvm_srch_search_keyword* k) {
    const int32_t bytes = gvm_srch_keyword_bytes(&p);
    if (gvm_srch_keyword_kind(&p) == GVM_SRCH_KEYWORD_WIDE) {
        // Joins the stored bytes low byte first; an odd last byte is dropped, so 5 bytes give 2
        // characters.
        for (int32_t i = 0; 2 * i + 1 < bytes; ++i)
            k->wide[static_cast<size_t>(i)] = static_cast<char16_t>(p.keyword[2 * i] | p.keyword[2 * i + 1] << 8);
        if (fold) gvm_sys_traditional_to_simplified(k->wide.data());
        k->scan = {k->wide.data(), GVM_SRCH_MATCH_WIDE};
    } else {
        std::memcpy(k->narrow, p.keyword, static_cast<size_t>(bytes));
        k->scan = {k->narrow, GVM_SRCH_MATCH_NARROW};
    }
}

}  // namespace

int32_t gvm_srch_keyword_begin(gvm_mdb_state* state, gvm_srch_keyword_state* s, const void* keyword,
                               int32_t keyword_kind, int32_t area_count, const uint32_t* areas, int32_t kind_count,
                               const uint32_t* kinds, gvm_srch_search_keyword* k) {
    gvm_srch_set_params(keyword, keyword_kind, area_count, areas, kind_count, kinds, &s->current);
    const bool wide = keyword_kind == GVM_SRCH_KEYWORD_WIDE;
    int32_t r = gvm_srch_refine_mode(wide ? 1 : 0, &s->previous, &s->current);
    // A pending cancel forces a new search, so a scan that was cut short is not built upon. Left
    // set, the flag would stop the coming scan at its first test.
    if (gvm_srch_cancelled(state)) {
        gvm_srch_clear_cancel(state);
        r = GVM_SRCH_NEW;
    }
    // Without areas in the parameters the query's district stands in as a list of one. The call
    // gets the fold flag by pointer, so it comes before keyword_of reads that flag.
    if (gvm_srch_area_count(&s->current) > 0)
        gvm_srch_traditional_area(s->current.areas, gvm_srch_area_count(&s->current), s->fold);
    else
        gvm_srch_traditional_area(&s->query->district, 1, s->fold);
    keyword_of(s->current, *s->fold, k);
    return r;
}

// Keeps the order of the hits and counts the exact ones afresh. from may be s->hits itself: kept
// never passes i, so no unread hit is overwritten.
void gvm_srch_filter_hits(gvm_srch_keyword_state* s, const gvm_srch_hit* from, int32_t count,
                          const gvm_srch_scan_keyword& k) {
    int32_t kept = 0;
    int32_t exact_hits = 0;
    for (int32_t i = 0; i < count; ++i) {
        const gvm_srch_hit& h = from[i];
        const void* name = k.match_kind == GVM_SRCH_MATCH_WIDE ? static_cast<const void*>(h.name) : h.gbk_name;
        int32_t score = -1;
        uint32_t exact = 0;
        if (gvm_srch_name_match(k.match_kind, name, k.text, &s->query->match, s->fold, nullptr, &score, &exact) != 1)
            continue;
        gvm_srch_hit& to = s->hits[kept];
        if (&to != &h) to = h;
        to.score = score;
        to.flags = exact ? 1u : 0u;
        if (exact) ++exact_hits;
        ++kept;
    }
    s->hit_count = kept;
    s->exact_hit_count = exact_hits;
}

void gvm_srch_keyword_finish(gvm_mdb_state* state, gvm_srch_keyword_state* s, bool done_callback) {
    // The order list is rebuilt before on_done, so the callback finds it sorted; the busy state is
    // left last.
    if (s->query->ranked == 1 && s->records->ranks) gvm_srch_rank_order(s);
    if (done_callback && s->query->on_done) s->query->on_done(s->hit_count, s->complete);
    gvm_srch_busy_leave(state);
}

int32_t gvm_srch_keyword_scan_paths(gvm_mdb_state* state, gvm_srch_keyword_state* s, int32_t r,
                                    const gvm_srch_scan_keyword& k, bool same_needs_district,
                                    gvm_srch_after_scan after_scan) {
    const gvm_srch_query* q = s->query;
    s->last_mode = static_cast<uint8_t>(r);
    if (r == GVM_SRCH_SAME && s->complete == 0 && (!same_needs_district || q->district > 0)) {
        if (q->on_done) q->on_done(s->hit_count, 0);
        gvm_srch_busy_leave(state);
        return s->hit_count;
    }
    // Saved hits hold every match of the last scan only if that scan completed below the limit.
    // This path leaves previous and the saved hits alone, so after a scan for "a", both "ab" and
    // then "ac" can be filtered from the same hits.
    if (r != GVM_SRCH_NEW && s->complete == 1 && s->saved_hit_count >= 1 && s->saved_hit_count < s->max_hits) {
        gvm_srch_filter_hits(s, s->saved_hits, s->saved_hit_count, k);
        gvm_srch_keyword_finish(state, s, true);
        return s->hit_count;
    }
    if (r == GVM_SRCH_REFINE) {
        gvm_srch_filter_hits(s, s->hits, s->hit_count, k);
        // A complete list already holds every match of the wider keyword, so no block has to be
        // read; on_done is not called on this path.
        if (s->complete == 1) {
            gvm_srch_keyword_finish(state, s, false);
            return s->hit_count;
        }
    }
    // Otherwise the resume point stays: a list stopped at chunk 7 and filtered down to 30 hits
    // grows again from chunk 7, after those 30.
    if (s->complete == 1 || r == GVM_SRCH_NEW) gvm_srch_reset_scan(s);

    gvm_srch_scan_names(state, s, k);
    // Runs before the saving below, so the hits it adds and any change it makes to complete are
    // taken into account.
    if (after_scan) after_scan(state, s, k);
    gvm_srch_save_params(&s->current, &s->previous);
    // Cleared first, so a stopped or full scan leaves no older hits to be taken for its own.
    s->saved_hit_count = 0;
    if (s->complete == 1 && s->hit_count < s->max_hits) {
        std::memcpy(s->saved_hits, s->hits, sizeof(gvm_srch_hit) * static_cast<size_t>(s->hit_count));
        s->saved_hit_count = s->hit_count;
    }
    gvm_srch_keyword_finish(state, s, true);
    return s->hit_count;
}
