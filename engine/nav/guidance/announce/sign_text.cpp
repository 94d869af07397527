// Sign texts: the split of a link's sign and the two texts of a compound
// maneuver's prompt.
#include <cstring>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"

namespace {

// Units copied into each part of a split; one less than GVM_VG_SIGN_UNITS leaves room for the
// terminating zero.
constexpr int32_t k_part_units = GVM_VG_SIGN_UNITS - 1;
// Cap on each prompt text, however large the caller's buffer is.
constexpr int32_t k_phrase_units = 127;
constexpr int32_t k_link_sign_bytes = 512;

bool is_end(char16_t c) { return c == 0; }

// A bounded UTF-16 text being written: at most limit units before the
// terminator.
struct text_out {
    // Borrowed from the caller, who must provide limit + 1 units: put() writes the terminator
    // after each character, so the text is complete after every step.
    char16_t* p;
    int32_t limit;
    int32_t n = 0;
    bool full() const { return n >= limit; }
    bool put(char16_t c) {
        if (full()) return false;
        p[n++] = c;
        p[n] = 0;
        return true;
    }
    void append(const char16_t* s) {
        // Stops at a null or ended source or at the first refused character, so a text that is too
        // long is cut, not dropped.
        for (; s && *s && put(*s); ++s) {}
    }
    void cut(int32_t at) {
        n = at;
        p[n] = 0;
    }
};

}  // namespace

// Reads the form name(direction,direction);text and ignores what follows a '*'. "A(B,C);D*E" gives
// the name A, the directions B and C, the text D and all three flags. Every part is optional. A
// null or empty text, or a map with narrow text, returns -1 with the record already cleared.
int32_t gvm_vg_split_sign_text(const char16_t* text, gvm_vg_sign_text* out) {
    if (!out) return -1;
    std::memset(out, 0, sizeof *out);
    if (!text || !text[0] || gvm_rg_map_text_is_narrow()) return -1;
    const char16_t* p = text;
    // The name ends at the directions, at the text or at the direction's end.
    int32_t n = 0;
    for (; !is_end(*p) && *p != u'(' && *p != u';' && *p != u'*' && n < k_part_units; ++p) out->name[n++] = *p;
    while (!is_end(*p) && *p != u'(' && *p != u';' && *p != u'*') ++p;
    if (n > 0) out->flags |= GVM_VG_SIGN_HAS_NAME;
    if (*p == u'(') {
        ++p;
        // An empty direction takes no slot: in "(,B)" the first pass stores nothing and B goes
        // into slot 0. When the slots are full the loop ends and the remaining directions are
        // skipped.
        while (out->direction_count < GVM_VG_SIGN_DIRECTIONS) {
            char16_t* d = out->directions[out->direction_count];
            int32_t len = 0;
            for (; !is_end(*p) && *p != u',' && *p != u')' && len < k_part_units; ++p) d[len++] = *p;
            if (len > 0) ++out->direction_count;
            // A longer direction is cut at its limit; its rest is skipped.
            while (!is_end(*p) && *p != u',' && *p != u')') ++p;
            if (is_end(*p) || *p == u')') break;
            ++p;
        }
        while (!is_end(*p) && *p != u')' && *p != u';') ++p;
        if (out->direction_count > 0) out->flags |= GVM_VG_SIGN_HAS_DIRECTIONS;
    }
    while (!is_end(*p) && *p != u';' && *p != u'*') ++p;
    if (*p == u';') {
        ++p;
        int32_t len = 0;
        for (; !is_end(*p) && *p != u'*' && len < k_part_units; ++p) out->text[len++] = *p;
        if (len > 0) out->flags |= GVM_VG_SIGN_HAS_TEXT;
    }
    return 0;
}

// Writes the sign's directions joined by commas (class3 nonzero) or its name (class3 zero). Both
// size and the result count bytes, the result without the terminator: directions B and C become
// "B,C" and return 6. The result is 0 when the link or its sign cannot be read or the wanted part
// is absent.
int32_t gvm_vg_sign_directions(uint32_t class3, uint32_t parcel, int32_t link, uint32_t direction, char16_t* out,
                               int16_t size) {
    if (!out || size < 2 || gvm_rg_map_text_is_narrow()) return 0;
    out[0] = 0;
    gvm_mdb_link_attr attr{};
    if (gvm_mdb_read_link_attributes(parcel, link, &attr) != 0) return 0;
    char16_t sign[k_link_sign_bytes / 2]{};
    if (gvm_rg_get_link_sign_text(parcel, link, static_cast<uint16_t>(direction & 1), sign, k_link_sign_bytes) != 0)
        return 0;
    // The split takes no length, so a sign that fills the buffer must still end in zero.
    sign[k_link_sign_bytes / 2 - 1] = 0;
    gvm_vg_sign_text split{};
    if (gvm_vg_split_sign_text(sign, &split) != 0) return 0;
    text_out w{out, size / 2 - 1};
    if (class3) {
        if (split.direction_count == 0) return 0;
        for (int i = 0; i < split.direction_count; ++i) {
            w.append(split.directions[i]);
            w.put(u',');
        }
        // A full buffer may have refused the last comma, so the last unit is tested before it is
        // removed.
        if (w.n > 0 && out[w.n - 1] == u',') w.cut(w.n - 1);
    } else {
        if (!split.name[0]) return 0;
        w.append(split.name);
    }
    return w.n * 2;
}

// Divides the sign at '@' into two texts, the second led by a phrase about the exit road. Returns
// 0 when nothing could be built, 1 when only the first text counts, 2 for both. For "X@Y*Z"
// without skip the first text is X and the second is the road phrase and Y; with skip, reading
// starts after the '*' and gives Z alone.
int32_t gvm_vg_build_sign_phrase(const gvm_rg_ring_entry* junction, const gvm_rg_ring_entry* exit, uint32_t skip,
                                 const char16_t* sign, int32_t sign_size, const char16_t* label, char16_t* texts[2],
                                 int16_t text_size) {
    if (!junction || !exit || !sign || !texts || !texts[0] || !texts[1] || text_size < 2 || gvm_rg_map_text_is_narrow())
        return 0;
    gvm_mdb_link_attr attr{};
    if (gvm_mdb_read_link_attributes(junction->parcel, static_cast<int32_t>(gvm_rg_ring_link(*junction)), &attr) != 0)
        return 0;
    // text_size is in bytes: 200 bytes allow 99 units, 400 bytes allow 127.
    const int32_t limit = text_size / 2 - 1 < k_phrase_units ? text_size / 2 - 1 : k_phrase_units;
    text_out first{texts[0], limit};
    text_out second{texts[1], limit};
    // Both texts are terminated before anything else, so the second reads as empty when the result
    // is 1.
    first.cut(0);
    second.cut(0);
    // The sign text's own bound: a text that fills its record has no terminator.
    const int32_t units = sign_size / 2;
    int32_t end = 0;
    while (end < units && sign[end]) ++end;
    int32_t i = 0;
    if (skip) {
        while (i < end && sign[i] != u'*') ++i;
        // With no '*', or nothing after it, reading starts again from the beginning.
        i = i + 1 < end ? i + 1 : 0;
    }
    for (; i < end && sign[i] != u'@' && sign[i] != u'*'; ++i)
        if (!first.put(sign[i])) return 1;
    if (i >= end || sign[i] != u'@') return 1;
    ++i;
    const uint32_t exit_link = gvm_rg_ring_link(*exit);
    const uint32_t exit_dir = gvm_rg_ring_direction(*exit);
    char16_t part[k_phrase_units + 1]{};
    const auto part_bytes = static_cast<int16_t>(sizeof part);
    // The class tested is that of the junction's link, while the directions or the name come from
    // the exit's link. The lead-in word is written first and taken back if nothing can follow it,
    // so it is not spoken alone.
    if (gvm_rg_road_class_of_link(&attr) == 3) {
        second.append(u"往");
        if (gvm_vg_sign_directions(1, exit->parcel, static_cast<int32_t>(exit_link), exit_dir, part, part_bytes) > 0) {
            second.append(part);
            second.append(u"方向");
        } else {
            second.cut(0);
        }
    } else {
        second.append(u"进入");
        if (gvm_vg_sign_directions(0, exit->parcel, static_cast<int32_t>(exit_link), exit_dir, part, part_bytes) > 0)
            second.append(part);
        else if (label && label[0])
            second.append(label);
        else
            second.cut(0);
    }
    // A second text that fills up is cut here and still counts, so the result stays 2.
    for (; i < end && sign[i] != u'*'; ++i)
        if (!second.put(sign[i])) break;
    return 2;
}
