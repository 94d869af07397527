/*
 * Runs a list of keywords one after another against the POI index of the district under a point
 * and prints how each search went. The index is opened once and stays open for the whole list, so
 * a search can build on the one before it. After each search the figures are read from the
 * engine's shared search state.
 */
#include "tools/mapbuild/lib/reports/search_report.h"

#include "engine/mapdb/search/keyword_search.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

constexpr int32_t k_shown = 3;

const char* mode_name(int32_t mode) {
    switch (mode) {
        case GVM_SRCH_SAME:
            return "same";
        case GVM_SRCH_REFINE:
            return "refine";
        default:
            return "new";
    }
}

void print_hits(int32_t count, std::ostream& out) {
    // Only hit numbers 0 to 2 are tried. One that cannot be fetched is skipped without a
    // replacement, so fewer than three lines may appear.
    for (int32_t i = 0; i < count && i < k_shown; ++i) {
        gvm_srch_result r{};
        if (gvm_srch_poi_result(i, &r) != 0) continue;
        out << "    " << i << ": " << mapbuild_utf8(r.name, 32) << " | kind " << r.id << " district " << r.district
            << " at " << r.x << " " << r.y << ((r.patch_word & 3u) == GVM_SRCH_SOURCE_PATCH ? " (patch)" : "") << "\n";
    }
}

}  // namespace

int32_t mapbuild_search_report(const std::string& folder, int32_t x, int32_t y,
                               const std::vector<std::string>& keywords, bool scan, std::ostream& out) {
    mapbuild_open_set set(folder);
    int32_t district = -1;
    if (const int32_t r = mapbuild_report_district(set, folder, x, y, out, &district); r != 0) return r;
    gvm_srch_query query;
    query.district = static_cast<uint32_t>(district);
    query.char_index = scan ? 0 : 1;
    query.match.fallback = GVM_SRCH_FALLBACK_KEYWORD_LIST;
    query.match.separator[0] = ' ';
    const int32_t r = gvm_srch_open_poi_index(&query);
    if (r != 0) {
        out << "the POI index of district " << district << " did not open (" << r << ")\n";
        return r;
    }
    const gvm_srch_poi_state* s = gvm_srch_poi_index(gvm_mdb_current_state());
    out << "POI index of district " << district << ", at most " << query.max_hits << " hits, character index "
        << (s->char_table ? "loaded"
            : scan        ? "not used (scan)"
                          : "not used")
        << (s->province_patched ? ", patch records" : "") << "\n";
    for (const std::string& keyword : keywords) {
        // UTF-16 needs at most one unit per UTF-8 byte, so the byte count plus a terminator is
        // enough: a three-byte character takes one unit, a four-byte one two.
        std::vector<char16_t> wide(keyword.size() + 1, 0);
        gvm_sys_utf8_to_utf16(keyword.c_str(), wide.size(), wide.data());
        // The counter runs on across searches, so the difference is this keyword's share.
        const uint32_t before = s->blocks_read;
        const int32_t n = gvm_srch_poi_keyword(wide.data(), GVM_SRCH_KEYWORD_WIDE, 0, nullptr, 0, nullptr);
        out << "keyword \"" << keyword << "\": ";
        // A negative count is an error code; it ends this keyword only, and the report still
        // returns 0.
        if (n < 0) {
            out << "refused (" << n << ")\n";
            continue;
        }
        out << "mode " << static_cast<int32_t>(s->last_mode) << " (" << mode_name(s->last_mode) << "), " << n
            << " hits, complete " << s->complete << ", blocks read " << s->blocks_read - before << "\n";
        print_hits(n, out);
    }
    gvm_srch_close_index();
    return 0;
}
