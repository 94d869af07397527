// The scans of the keyword searches: the name blocks chunk by chunk (the
// main scan, which resumes where a full hit list stopped it, and the ranked
// scan, which keeps the best hits), and the POI patch tables.  The POI index
// and the road index differ here only in their record access table.  The
// cancel flag is tested before every chunk, block, record and name.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/search/keyword_search.h"
#include "engine/mapdb/tables/table_store.h"
#include "platform/platform.h"

namespace {

// Most characters make_hit copies into a hit's wide and narrow names; the hit starts zeroed, so
// the character after them remains the end mark.
constexpr int32_t k_hit_wide = 31;
constexpr int32_t k_hit_narrow = 127;

// The names of a record copied out of the block: zero-ended and aligned.
struct name_copy {
    // Both arrays fit the largest sizes gvm_srch_next_name_record lets through, plus the ending
    // zero; the wide size is counted in bytes, hence the half.
    char gbk[GVM_SRCH_NAME_MAX + 1];
    char16_t wide[GVM_SRCH_NAME_MAX / 2 + 1];
};

struct scan_match {
    int32_t score = -1;
    uint32_t exact = 0;
};

// Copies only the form the keyword is matched against. r must come from gvm_srch_next_name_record,
// whose size limits keep the copy within its arrays.
bool matches(const gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& k, const gvm_srch_name_record& r,
             name_copy* copy, scan_match* m) {
    const void* name = nullptr;
    if (k.match_kind == GVM_SRCH_MATCH_WIDE) {
        // wide_size is in bytes: 7 bytes give 3 characters and the odd byte is ignored.
        const int32_t n = r.wide_size / 2;
        for (int32_t i = 0; i < n; ++i) copy->wide[i] = static_cast<char16_t>(gvm_get_u16(r.wide + 2 * i));
        copy->wide[n] = 0;
        name = copy->wide;
    } else {
        std::memcpy(copy->gbk, r.gbk, static_cast<size_t>(r.gbk_size));
        copy->gbk[r.gbk_size] = 0;
        name = copy->gbk;
    }
    return gvm_srch_name_match(k.match_kind, name, k.text, &s->query->match, s->fold, nullptr, &m->score, &m->exact) ==
           1;
}

gvm_srch_hit make_hit(const gvm_srch_keyword_state* s, uint32_t kind, uint32_t district, const gvm_srch_name_record& r,
                      uint32_t locator, const scan_match& m) {
    gvm_srch_hit h{};
    h.kind = kind;
    h.x = r.x;
    h.y = r.y;
    for (int32_t i = 0; i < k_hit_wide && i < r.wide_size / 2; ++i) {
        const auto c = static_cast<char16_t>(gvm_get_u16(r.wide + 2 * i));
        if (!c) break;
        h.name[i] = c;
    }
    for (int32_t i = 0; i < k_hit_narrow && i < r.gbk_size && r.gbk[i]; ++i)
        h.gbk_name[i] = static_cast<char>(r.gbk[i]);
    h.district = district;
    h.locator = locator;
    // Outside ranked searches score and flags stay 0.
    if (s->query->ranked == 1) {
        h.score = m.score;
        h.flags = m.exact ? 1u : 0u;
    }
    return h;
}

// Appends a hit in file order (main scan and patch search).
void add_hit(gvm_srch_keyword_state* s, const gvm_srch_hit& h, const scan_match& m) {
    const int32_t i = s->hit_count;
    // The caller has checked that the list is not full; nothing here tests the limit.
    s->hits[i] = h;
    // File order for now, so that the order list has a valid entry for each hit until
    // gvm_srch_rank_order sorts it.
    if (s->query->ranked == 1 && s->order) s->order[i] = static_cast<uint32_t>(i);
    s->hit_count = i + 1;
    if (m.exact) ++s->exact_hit_count;
    if (s->query->on_hit) s->query->on_hit(s->hit_count, 0);
}

bool full(const gvm_srch_keyword_state* s) { return s->hit_count >= s->max_hits; }

void progress(gvm_srch_keyword_state* s) {
    ++s->progress_count;
    if (s->query->on_progress) s->query->on_progress(s->progress_count, s->progress_total);
}

void pause(const gvm_srch_keyword_state* s) {
    if (s->query->pause_ms > 0) plat_sleep(static_cast<uint32_t>(s->query->pause_ms));
}

// Used both for counting the blocks and for scanning them, so the progress total and the scan
// agree on which chunks count.
bool chunk_searched(const gvm_srch_keyword_state* s, const gvm_srch_scan_chunk& c) {
    return !c.patched && gvm_srch_chunk_filter(c.district, c.kind, &s->current, s->query, *s->fold, 0);
}

// Sums in 64 bits and caps the result, so that large block counts cannot overflow the progress
// total.
int32_t blocks_to_search(const gvm_srch_keyword_state* s) {
    int64_t n = 0;
    for (int32_t i = 0; i < s->chunk_count; ++i) {
        const gvm_srch_scan_chunk c = s->records->chunk(s, i);
        if (chunk_searched(s, c) && c.block_count > 0) n += c.block_count;
    }
    return static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
}

enum class scan_kind { main, ranked };

// What ended a block or a chunk.
enum class stop { none, full, cancel };

// One scan over the chunks: run walks the chunks, blocks the blocks of a chunk, records the names
// of a block, and offer stores a match. A stop reason travels back up the same way, each level
// noting its part of the resume point. copy is scratch space reused for every name.
struct scanner {
    gvm_mdb_state* state;
    gvm_srch_keyword_state* s;
    const gvm_srch_scan_keyword& keyword;
    scan_kind kind;
    name_copy copy;

    bool cancelled() const { return gvm_srch_cancelled(state) != 0; }

    // A matching record of a chunk's block: the main scan appends it until
    // the list is full, the ranked scan offers it to the ranked list.
    stop offer(const gvm_srch_scan_chunk& c, const gvm_srch_name_record& r, const scan_match& m, int32_t record) {
        // The low two bits of the stored locator are replaced by the source tag; the rest is kept.
        const uint32_t locator = (r.locator & ~3u) | GVM_SRCH_SOURCE_INDEX;
        const gvm_srch_hit h = make_hit(s, c.kind, c.district, r, locator, m);
        if (kind == scan_kind::main) {
            if (full(s)) {
                // This record matched but found no room, so the one before it is noted as the last
                // examined. For record 5 that is 4, and the resumed scan takes up record 5 again.
                s->resume_record = static_cast<uint16_t>(record - 1);
                return stop::full;
            }
            add_hit(s, h, m);
            return stop::none;
        }
        // Counted even if the list then turns the hit down, as gvm_srch_ranked_full compares this
        // count with ranked_stop.
        if (m.exact) ++s->exact_hit_count;
        gvm_srch_ranked_insert(&h, s);
        if (s->query->on_hit) s->query->on_hit(s->hit_count, 0);
        return gvm_srch_ranked_full(s, s->query) ? stop::full : stop::none;
    }

    // Records of one loaded block; skip_through: records up to this index
    // were examined by the scan being resumed (-1 none).
    stop records(const gvm_srch_scan_chunk& c, int32_t size, int32_t count, int32_t skip_through) {
        int32_t at = 0;
        for (int32_t i = 0; i < count; ++i) {
            // After a block read to its end this holds the last index reached, which lets a
            // resumed scan pass over all its records.
            if (kind == scan_kind::main) s->resume_record = static_cast<uint16_t>(i);
            if (cancelled()) return stop::cancel;
            gvm_srch_name_record r{};
            const int32_t next = gvm_srch_next_name_record(s->chunk_buffer, size, at, &r);
            // The next record can only be found through the sizes of this one, so a bad record
            // ends the block.
            if (next < 0) return stop::none;
            at = next;
            // Examined records are still parsed, since their lengths lead to the next one.
            if (i <= skip_through) continue;
            scan_match m;
            if (!matches(s, keyword, r, &copy, &m)) continue;
            const stop why = offer(c, r, m, i);
            if (why != stop::none) return why;
        }
        return stop::none;
    }

    stop blocks(int32_t ci, const gvm_srch_scan_chunk& c) {
        // The saved block and record apply to the resume chunk alone; later chunks start at their
        // first block.
        const bool resumed = kind == scan_kind::main && ci == s->resume_chunk;
        for (int32_t bi = 0; bi < c.block_count; ++bi) {
            if (cancelled()) return stop::cancel;
            // Blocks passed over on resuming count too, because the total includes them.
            progress(s);
            if (resumed && bi < s->resume_block) continue;
            int32_t count = 0;
            const int32_t size = s->records->load_names(state, s, static_cast<int32_t>(c.first_block) + bi, &count);
            // A block that fails to load is left out and the scan goes on; complete is not
            // withdrawn for it.
            if (size < 0) continue;
            const int32_t skip =
                resumed && bi == s->resume_block && s->resume_record != GVM_SRCH_NO_RESUME ? s->resume_record : -1;
            const stop why = records(c, size, count, skip);
            if (why == stop::cancel) return why;
            // The last match of a block may have filled the list without offer reporting it.
            // Stopping here saves reading further blocks just to find a match that has no room.
            if (why == stop::full || (kind == scan_kind::main && full(s))) {
                s->resume_block = bi;
                return stop::full;
            }
        }
        return stop::none;
    }

    void run() {
        // Assumed complete; each early stop below withdraws it.
        s->complete = 1;
        s->progress_total = blocks_to_search(s);
        if (kind == scan_kind::main && s->records->extra_progress) s->progress_total += s->records->extra_progress(s);
        s->progress_count = 0;
        // The ranked scan ignores the resume point and starts at the first chunk.
        const int32_t first = kind == scan_kind::main ? s->resume_chunk : 0;
        for (int32_t ci = 0; ci < s->chunk_count; ++ci) {
            if (cancelled()) {
                s->complete = 0;
                return;
            }
            const gvm_srch_scan_chunk c = s->records->chunk(s, ci);
            if (ci < first || !chunk_searched(s, c)) continue;
            const stop why = blocks(ci, c);
            if (why != stop::none) {
                s->complete = 0;
                s->resume_chunk = ci;
                return;
            }
            // Reached only after a chunk that was searched to its end, so skipped chunks cost no
            // waiting.
            pause(s);
        }
        if (kind == scan_kind::main) {
            // Every chunk is done: a resumed search goes on in the patch tables.
            s->resume_chunk = s->chunk_count;
            s->resume_block = 0;
            s->resume_record = GVM_SRCH_NO_RESUME;
        }
    }
};

}  // namespace

// Reads the record at offset at and returns the offset of the next, or -1 with out untouched. The
// head holds x, y, the two name sizes and the locator; the GBK bytes follow, then the wide ones.
// out points into data, so it holds only until the buffer is loaded again.
int32_t gvm_srch_next_name_record(const uint8_t* data, int32_t size, int32_t at, gvm_srch_name_record* out) {
    if (!data || at < 0 || int64_t{at} + GVM_SRCH_NAME_HEAD_SIZE > size) return -1;
    const uint8_t* p = data + at;
    const int32_t gbk = gvm_get_u16(p + 8);
    const int32_t wide = gvm_get_u16(p + 10);
    // Both forms must be present: a size of 0 is treated like one beyond the limit.
    if (gbk < 1 || gbk > GVM_SRCH_NAME_MAX || wide < 1 || wide > GVM_SRCH_NAME_MAX) return -1;
    // Added in 64 bits before comparing with size, so the sum cannot wrap. Names of 6 and 8 bytes
    // at offset 100 end at 114 plus the head size.
    const int64_t end = int64_t{at} + GVM_SRCH_NAME_HEAD_SIZE + gbk + wide;
    if (end > size) return -1;
    out->x = gvm_get_i32(p);
    out->y = gvm_get_i32(p + 4);
    out->locator = gvm_get_u32(p + 12);
    out->gbk = p + GVM_SRCH_NAME_HEAD_SIZE;
    out->gbk_size = gbk;
    out->wide = out->gbk + gbk;
    out->wide_size = wide;
    return static_cast<int32_t>(end);
}

// Empties the hit list and returns both the index and the patch position to the start. complete
// and the saved hits are left as they are.
void gvm_srch_reset_scan(gvm_srch_keyword_state* s) {
    s->hit_count = 0;
    s->exact_hit_count = 0;
    s->resume_chunk = 0;
    s->resume_block = 0;
    // Not 0, which would mean that record 0 was already examined.
    s->resume_record = GVM_SRCH_NO_RESUME;
    s->patch_resume_table = 0;
    s->patch_resume_record = 0;
    // Not 0, which would make the patch search resume at table 0 and pass over the tables above
    // it.
    s->patch_resume_name = GVM_SRCH_NO_RESUME;
}

void gvm_srch_scan_names(gvm_mdb_state* state, gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& keyword) {
    scanner{state, s, keyword, scan_kind::main, {}}.run();
}

// Does not clear the list: hits already in it compete with the new ones, and exact_hit_count goes
// on from its present value.
void gvm_srch_scan_names_ranked(gvm_mdb_state* state, gvm_srch_keyword_state* s, const gvm_srch_scan_keyword& keyword) {
    scanner{state, s, keyword, scan_kind::ranked, {}}.run();
}

namespace {

// The patch search's walk of one table; false when it ended the search.
struct patch_walk {
    gvm_mdb_state* state;
    gvm_srch_poi_state* s;
    const gvm_srch_query* query;
    uint32_t fold;
    const gvm_srch_scan_keyword& keyword;
    bool resuming;
    // Copies of the position to resume from, since names writes the next one into s during the
    // walk.
    int32_t resume_table, resume_record, resume_name;
    name_copy copy;

    bool cancelled() const { return gvm_srch_cancelled(state) != 0; }

    // The names of the current record: false when the search ends.
    bool names(int32_t t, void* table, int32_t k, const uint8_t key[12]) {
        const int64_t size =
            gvm_srch_patch_field(table, 5, gvm_srch_patch_u32(table, 4), s->chunk_buffer, s->chunk_buffer_size);
        // Called before the size test, so it also follows a failed read, as chunk_buffer may no
        // longer hold what it did.
        gvm_srch_forget_detail(s);
        // A record without names does not end the search; the walk goes on to the next one.
        if (size < 1) return true;
        const uint32_t count = gvm_srch_patch_u32(table, 1);
        const uint32_t district = gvm_get_u32(key);
        const uint32_t kind = gvm_get_u32(key + 4);
        const uint32_t block = gvm_get_u32(key + 8);
        // Only the very record that was interrupted skips names; later records start at name 0.
        const bool here = resuming && t == resume_table && k == resume_record;
        int32_t at = 0;
        for (int32_t i = 0; static_cast<uint32_t>(i) < count; ++i) {
            if (cancelled()) {
                s->complete = 0;
                return false;
            }
            gvm_srch_name_record r{};
            const int32_t next = gvm_srch_next_name_record(s->chunk_buffer, static_cast<int32_t>(size), at, &r);
            if (next < 0) break;
            at = next;
            // Unlike resume_record of the index scan, this is the first name still to be taken,
            // not the last one examined, hence the plain less-than.
            if (here && i < resume_name) continue;
            scan_match m;
            if (!matches(s, keyword, r, &copy, &m)) continue;
            // Tested only after a match: when exactly max_hits names match, the walk runs to its
            // end and complete stays 1.
            if (full(s)) {
                s->complete = 0;
                s->patch_resume_table = static_cast<uint16_t>(t);
                s->patch_resume_record = k;
                s->patch_resume_name = static_cast<uint16_t>(i);
                return false;
            }
            // Patch names get a locator built from the table, block and name index instead of the
            // one stored in the record.
            const uint32_t locator =
                gvm_srch_locator(GVM_SRCH_SOURCE_PATCH, static_cast<uint32_t>(t), block, static_cast<uint32_t>(i));
            add_hit(s, make_hit(s, kind, district, r, locator, m), m);
        }
        return true;
    }

    bool table(int32_t t) {
        void* table = s->patches[t].context;
        // k numbers the records from the first one, and patch_resume_record is that number, so the
        // walk must begin at the top even when resuming.
        gvm_mdb_tbl_rewind(table);
        for (int32_t k = 0; gvm_mdb_tbl_next(table); ++k) {
            progress(s);
            if (cancelled()) {
                s->complete = 0;
                return false;
            }
            if (resuming && t == resume_table && k < resume_record) continue;
            uint8_t key[12] = {};
            // The key is three 32-bit values: district, kind and block. A record with a key of
            // another length is left out.
            if (gvm_mdb_tbl_get_field(table, 0, key, sizeof key) != 12) continue;
            if (!gvm_srch_chunk_filter(gvm_get_u32(key), gvm_get_u32(key + 4), &s->current, query, fold, 1)) continue;
            if (!names(t, table, k, key)) return false;
        }
        return true;
    }
};

}  // namespace

// Appends to the hits already in s and only ever withdraws complete, so the scan that sets it has
// to run first. Names are read into chunk_buffer, replacing its contents.
void gvm_srch_poi_keyword_patches(gvm_srch_poi_state* s, const gvm_srch_query* query, uint32_t fold,
                                  const gvm_srch_scan_keyword& keyword, gvm_mdb_state* state, int32_t resume_table,
                                  int32_t resume_record, int32_t resume_name) {
    // The tables are read from the newest down: a stop leaves the tables
    // above the resume table finished and those below unread.
    const bool resuming = resume_name != GVM_SRCH_NO_RESUME;
    patch_walk w{state, s, query, fold, keyword, resuming, resume_table, resume_record, resume_name, {}};
    for (int32_t t = s->patch_count - 1; t >= 0; --t) {
        // With four tables and resume table 2, table 3 is passed over, table 2 goes on at its
        // saved record and name, and tables 1 and 0 are read whole.
        if (!gvm_srch_patch_usable(s, t) || (resuming && t > resume_table)) continue;
        if (w.cancelled()) {
            s->complete = 0;
            return;
        }
        if (!w.table(t)) return;
    }
}
