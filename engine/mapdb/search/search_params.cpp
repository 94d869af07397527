// The parameters of a keyword search and what decides how much of the
// previous search a new one may reuse; the area and kind filter of chunks
// and patch records.  The road search shares them.
#include <cstring>

#include "engine/mapdb/search/keyword_search.h"

namespace {

// A province code ends in four zeros, such as 440000. Code 0 passes this test too.
bool is_province(uint32_t code) { return code % 10000 == 0; }
// 440300 is a city; 440000 is not, because the province test has to win for it.
bool is_city(uint32_t code) { return code % 10000 != 0 && code % 100 == 0; }

// Areas and kinds lie back to back in codes, so one memcmp covers both once the counts agree.
// Order matters: the same codes listed in another order count as different.
bool codes_equal(const gvm_srch_params* a, const gvm_srch_params* b) {
    const int32_t areas = gvm_srch_area_count(a);
    const int32_t kinds = gvm_srch_kind_count(a);
    if (areas != gvm_srch_area_count(b) || kinds != gvm_srch_kind_count(b)) return false;
    if (areas + kinds > GVM_SRCH_CODE_ROOM) return true;  // nothing stored to compare
    return std::memcmp(a->codes, b->codes, sizeof(uint32_t) * static_cast<size_t>(areas + kinds)) == 0;
}

// A single area code selects a whole region; several codes are matched exactly, so a province in a
// longer list admits only its own code.
bool area_passes(uint32_t code, const gvm_srch_params* p, uint32_t q, uint32_t fold, int32_t strict) {
    const int32_t n = gvm_srch_area_count(p);
    if (n == 1) {
        const uint32_t a = p->areas[0];
        // Without strict, one province code lets each district through here, and
        // gvm_srch_chunk_filter narrows that only when fold is set. With strict, 440305 passes for
        // 440000 as both give 44.
        if (is_province(a)) return !strict || code / 10000 == a / 10000;
        // This must precede the city test: 852000 also looks like a city, and 852101 would then
        // fail on 8521 against 8520.
        if (fold && a % 1000 == 0 && code / 1000 == a / 1000) return true;
        if (is_city(a)) return code / 100 == a / 100;
    }
    if (n == 0) return fold ? code / 1000 == q / 1000 : true;
    for (int32_t i = 0; i < n; ++i)
        if (code == p->areas[i] || (code == 0 && p->areas[i] == 0)) return true;
    return false;
}

// The patch search keeps to the query's own district.
bool strictly_in_query(uint32_t code, uint32_t q, uint32_t fold) {
    // For q 440300, district 440305 passes and 440106 does not; a province q takes its whole
    // province, and a plain district only itself.
    if (!fold) {
        if (code / 10000 != q / 10000) return false;
        if (is_city(q)) return code / 100 == q / 100;
        return q % 100 == 0 || code == q;
    }
    // Folded codes have their region in the thousands: 852000 takes all of 852xxx, while 852100
    // takes only 8521xx.
    if (code / 1000 != q / 1000) return false;
    if (q % 1000 != 0 && q % 100 == 0) return code / 100 == q / 100;
    return q % 100 == 0 || code == q;
}

}  // namespace

void gvm_srch_set_params(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas,
                         int32_t kind_count, const uint32_t* kinds, gvm_srch_params* p) {
    // The zeroes fill the unused tail of the keyword and stand in for codes whose list is null.
    std::memset(p, 0, sizeof *p);
    int32_t bytes = 0;
    if (keyword && keyword_kind == GVM_SRCH_KEYWORD_WIDE) {
        const auto* w = static_cast<const char16_t*>(keyword);
        for (int32_t n = 0; n < GVM_SRCH_WIDE_KEYWORD_MAX && w[n]; ++n) {
            // Low byte first on any host, two bytes a character, so the stored length stays even.
            p->keyword[bytes++] = static_cast<uint8_t>(w[n]);
            p->keyword[bytes++] = static_cast<uint8_t>(w[n] >> 8);
        }
    } else if (keyword) {
        const auto* t = static_cast<const uint8_t*>(keyword);
        while (bytes < GVM_SRCH_NARROW_KEYWORD_MAX && t[bytes]) {
            p->keyword[bytes] = t[bytes];
            ++bytes;
        }
    }
    area_count = area_count > 0 ? area_count : 0;
    kind_count = kind_count > 0 ? kind_count : 0;
    // From the low end: 2 bits of keyword kind, 6 of keyword bytes, 12 of kind count, then the
    // area count. Kind 0, 6 bytes, 2 kinds and 1 area give 0x100218. The byte count is not masked,
    // so the keyword limits must keep it below 64.
    p->word = (static_cast<uint32_t>(keyword_kind) & 3u) | static_cast<uint32_t>(bytes) << 2 |
              (static_cast<uint32_t>(kind_count) & 0xFFFu) << 8 | static_cast<uint32_t>(area_count) << 20;
    p->areas = p->codes;
    if (area_count + kind_count > GVM_SRCH_CODE_ROOM) {
        p->kinds = p->codes;
        return;
    }
    p->kinds = p->codes + area_count;
    for (int32_t i = 0; i < area_count && areas; ++i) p->areas[i] = areas[i];
    for (int32_t i = 0; i < kind_count && kinds; ++i) p->kinds[i] = kinds[i];
}

// areas and kinds point into the record's own codes, so a plain struct copy would leave them aimed
// at the source. They are rebuilt here, kinds at the same offset as before.
void gvm_srch_save_params(const gvm_srch_params* params, gvm_srch_params* previous) {
    std::memcpy(previous->keyword, params->keyword, sizeof previous->keyword);
    previous->word = params->word;
    std::memcpy(previous->codes, params->codes, sizeof previous->codes);
    previous->areas = previous->codes;
    previous->kinds = previous->codes + (params->kinds - params->codes);
}

// The earlier keyword must be a prefix of the new one: "ab" then "abc" refines, "abc" then "ab"
// starts afresh, and so does going between empty and non-empty.
int32_t gvm_srch_refine_mode(int32_t wide, const gvm_srch_params* previous, const gvm_srch_params* current) {
    if (gvm_srch_keyword_kind(previous) != gvm_srch_keyword_kind(current)) return GVM_SRCH_NEW;
    const int32_t before = gvm_srch_keyword_bytes(previous);
    const int32_t now = gvm_srch_keyword_bytes(current);
    // UTF-16 keywords are compared a character at a time (their lengths are even).
    const int32_t unit = wide ? 2 : 1;
    if ((before == 0) != (now == 0) || now < before || before % unit || now % unit) return GVM_SRCH_NEW;
    if (std::memcmp(previous->keyword, current->keyword, static_cast<size_t>(before)) != 0) return GVM_SRCH_NEW;
    if (!codes_equal(previous, current)) return GVM_SRCH_NEW;
    return now == before ? GVM_SRCH_SAME : GVM_SRCH_REFINE;
}

// One matching code is enough to set the flag; a null or empty list clears it.
void gvm_srch_traditional_area(const uint32_t* codes, int32_t count, uint32_t* fold) {
    uint32_t f = 0;
    for (int32_t i = 0; i < count && codes && !f; ++i) {
        const uint32_t c = codes[i];
        f = c / 1000 == 852 || c / 1000 == 853 || c / 10000 == 81 || c / 10000 == 82;
    }
    *fold = f;
}

int32_t gvm_srch_chunk_filter(uint32_t district, uint32_t kind, const gvm_srch_params* p, const gvm_srch_query* query,
                              uint32_t fold, int32_t strict) {
    const uint32_t q = query->district;
    if (!area_passes(district, p, q, fold, strict)) return 0;
    const int32_t kinds = gvm_srch_kind_count(p);
    if (kinds > 0) {
        bool found = false;
        for (int32_t i = 0; i < kinds && !found; ++i) found = p->kinds[i] == kind;
        if (!found) return 0;
    }
    const int32_t n = gvm_srch_area_count(p);
    // area_passes lets any district through for a lone province when not strict, so 810000 is held
    // to 810xxx here.
    if (fold && n == 1 && district / 1000 != p->areas[0] / 1000) return 0;
    if (fold && n == 0 && district / 1000 != q / 1000) return 0;
    if (strict && n == 0 && !strictly_in_query(district, q, fold)) return 0;
    return 1;
}
