// Prompt composition by maneuver type.
#include "engine/nav/guidance/announce/prompt_compose.h"

#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

constexpr int32_t k_prompt_units = 64;
constexpr int32_t k_label_units = 63;  // a label of 62 units and its terminator
constexpr int32_t k_sign_units = 128;
// The junction picture record and its name record as the picture look-ups fill them.
constexpr int32_t k_picture_record_bytes = 360;
constexpr int32_t k_picture_number_at = 4;
// A length in bytes: 284 bytes are 142 UTF-16 units.
constexpr int32_t k_picture_name_bytes = 284;

// Phrases the compositions speak.
enum : int {
    k_road_prefix = 11,  // precedes a road name
    k_road_fallback = 30,
    k_facility_fallback = 9,
    k_name_fallback = 15,
    k_service_fallback = 16,
    k_service_suffix = 17,
    k_destination_fallback = 18,
    k_via_fallback = 19,
    k_arrive_before = 20,
    k_arrive_after = 21,
    k_arrive_at = 10,
    k_then = 245,
};

// Only the low nine bits are the sub-type; roundabout entries carry two more numbers in the bits
// from 9 upwards.
uint32_t sub_type(const gvm_rg_maneuver* m) { return m->head.sub_type & 0x1FF; }

// Writes items into the caller's array, never past its capacity.
struct item_writer {
    // Items that do not fit are dropped without an error and n stops at capacity, so the returned
    // count cannot tell a full list from a cut one. Phrase and empty items are tagged with k, the
    // voice kind.
    gvm_prompt_item* items;
    int32_t capacity;
    uint32_t k;
    int32_t n = 0;
    bool room() const { return n < capacity; }
    void phrase(int id) {
        if (room()) items[n++] = {k, gvm_rg_resolve_phrase(id)};
    }
    void empty() {
        if (room()) items[n++] = {k, GVM_PROMPT_EMPTY};
    }
    // Stores the address, not a copy. The buffer has to stay unchanged until the item has been
    // spoken, which is why compositions write into the guidance state and not into local arrays.
    void text(const char16_t* buffer) {
        if (room()) items[n++] = {GVM_PROMPT_TEXT, reinterpret_cast<uintptr_t>(buffer)};
    }
};

// The text of a phrase for text-to-speech: empty when the pack has none.
const char16_t* phrase_text(int id) {
    // A resolved value can be a plain number or the address of a text. Values below the limit must
    // not be cast to a pointer, so they become an empty string.
    const uintptr_t v = gvm_rg_resolve_phrase(id);
    if (v < GVM_PROMPT_ID_LIMIT || v == GVM_PROMPT_EMPTY) return u"";
    return reinterpret_cast<const char16_t*>(v);
}

// Carries the inputs of one composition and the writer that collects its items. The texts go into
// the buffers of the guidance state, so two compositions at the same prompt index overwrite each
// other.
struct composer {
    gvm_app_context* ctx;
    gvm_rg_state* g;
    const gvm_rg_maneuver* m;
    uint32_t k, s, t;
    item_writer w;

    // A nonzero t cancels the short form, so s alone is not enough to test for it.
    bool is_short() const { return s && !t; }
    // The mask keeps the access inside the two buffers for whatever value the index has.
    char16_t* buffer(int index) { return g->texts.prompt[index & 1]; }
    char16_t* current() { return buffer(g->texts.prompt_index); }

    // The next road name as UTF-16 (empty when it has none).
    void next_name(char16_t* out) const { gvm_rg_map_text_to_wide(m->head.next_road_name, out, k_prompt_units); }
    bool next_name_empty() const { return gvm_rg_is_map_text_empty(m->head.next_road_name) == 1; }
    bool next_name_is_current() const {
        return gvm_rg_compare_map_text(m->head.next_road_name, g->current_road_name) == 0;
    }

    // The road label callback's text for a link; false when it is not set
    // or writes nothing.
    bool label_of(uint32_t parcel, int32_t link, char16_t* out) const {
        // Emptied before the callback is checked, so the caller finds a valid empty string on
        // failure. out must hold at least 63 units, because the last of them is written below.
        out[0] = 0;
        if (!g->road_label) return false;
        const auto fn = reinterpret_cast<gvm_rg_road_label_fn>(g->road_label);
        // A nonzero result discards whatever the callback has written; the next line then forces a
        // terminator in case it filled the buffer.
        if (fn(parcel, link, out, k_label_units) != 0) out[0] = 0;
        out[k_label_units - 1] = 0;
        return out[0] != 0;
    }
    // The label of the first named road at or after the exit index.
    bool label_ahead(char16_t* out) const {
        out[0] = 0;
        uint32_t parcel = 0;
        uint16_t link = 0;
        // The callback is tested first, since without it the road found could not be turned into a
        // label.
        if (!g->road_label || gvm_rg_get_named_road_ahead(ctx, m->tail.exit_index, &parcel, &link) != 0) return false;
        return label_of(parcel, link, out);
    }
    // The label ahead, else the next road name.
    void label_or_name(char16_t* out) const {
        if (!label_ahead(out)) next_name(out);
    }

    // phrase prefix + text into buffer b; the item pointing at it.
    void text_item(char16_t* b, const char16_t* first, const char16_t* second, const char16_t* third = nullptr) {
        // The appends need a terminated start. Since b is emptied here, none of the parts may lie
        // in b itself; callers therefore gather names in local arrays.
        b[0] = 0;
        gvm_rg_wcscat(b, first, k_prompt_units);
        gvm_rg_wcscat(b, second, k_prompt_units);
        if (third) gvm_rg_wcscat(b, third, k_prompt_units);
        w.text(b);
    }

    // The road name item: empty for no name or the road the car is on, else
    // phrase 11 and the label (or the name) in buffer b.
    void name_item_in(char16_t* b) {
        if (next_name_empty() || next_name_is_current()) {
            w.empty();
            return;
        }
        char16_t label[k_prompt_units];
        label_or_name(label);
        text_item(b, phrase_text(k_road_prefix), label);
    }
    // Writes into the current buffer, so it must not follow another text item of the same
    // composition that points there.
    void name_item() { name_item_in(current()); }
};

// Takes the guidance state without checking it; usable() must have succeeded before, because the
// name and buffer helpers dereference it.
composer make(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
              gvm_prompt_item* items, int32_t capacity) {
    return composer{ctx, gvm_rg_state_of(ctx), m, k, s, t, item_writer{items, capacity, k}};
}

bool usable(gvm_app_context* ctx, const gvm_rg_maneuver* m, const gvm_prompt_item* items, int32_t capacity) {
    return gvm_rg_state_of(ctx) && m && items && capacity >= 1;
}

// Direction phrases by turn class 0-6; 0 for no item.
using class_table = int[7];

// Returns 0 for a class outside the table as well as for a table entry of 0, so callers that may
// meet either test the result before speaking it.
int by_class(const class_table& table, uint32_t turn_class) { return turn_class < 7 ? table[turn_class] : 0; }

}  // namespace

// A direction phrase, followed for text-to-speech by the road name. Turn class 2 in the long form
// gives phrase 96 and a name item; a recorded voice gets 96 alone.
int32_t gvm_vg_compose_type0(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    // In the short form a facility falls through and is announced by its direction like an
    // ordinary turn.
    if (m->head.type == GVM_RG_TYPE_FORK && sub_type(m) == 4 && !c.is_short()) {
        // A facility on the expressway (toll station, service area).
        if (k == 1) {
            char16_t name[k_prompt_units];
            gvm_rg_map_text_to_wide(m->head.text, name, k_prompt_units);
            // A facility without a name is spoken with the text of phrase 9 instead, so the prefix
            // does not stand alone.
            c.text_item(c.current(), phrase_text(k_road_prefix), name[0] ? name : phrase_text(k_facility_fallback));
            c.w.phrase(k_then);
            c.w.empty();
        } else {
            c.w.phrase(224);
        }
        return c.w.n;
    }
    static constexpr class_table k_dir = {99, 101, 96, 129, 129, 95, 100};
    const uint32_t tc = m->head.turn_class;
    // Turn class 0 has a phrase in the table, but in the short form it yields no items at all.
    if (tc >= 7 || (tc == 0 && c.is_short())) return 0;
    c.w.phrase(by_class(k_dir, tc));
    if (k == 1 && !c.is_short()) {
        // Turn class 4 gets an empty item in the place of the name, so the long text-to-speech
        // form still has two items.
        if (tc == 4)
            c.w.empty();
        else
            c.name_item();
    }
    return c.w.n;
}

int32_t gvm_vg_compose_type1(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    // The lead phrase depends on s alone, whereas the name item below depends on the short form,
    // which also looks at t.
    if (!s) c.w.phrase(22);
    const uint32_t tc = m->head.turn_class;
    if (tc == 4)
        c.w.phrase(129);
    else if (tc >= 8 && tc <= 11)
        c.w.phrase(39 + static_cast<int>(tc - 8));
    else if (tc >= 12 && tc <= 15)
        c.w.phrase(40 + static_cast<int>(tc - 12));
    else
        c.w.empty();
    if (k == 1 && !c.is_short()) c.name_item();
    return c.w.n;
}

// Chosen by the maneuver code, not by the turn class. Codes outside 16 to 27 give nothing, and
// that check is what keeps the table indices below in range.
int32_t gvm_vg_compose_type2(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    const uint32_t code = m->tail.maneuver_code;
    if (code < 16 || code > 27) return 0;
    if (code <= 18) {
        // A 0 means no lead phrase: code 16 speaks 76 alone, code 17 speaks 95 and then 76.
        static constexpr int k_lead[3] = {0, 95, 96};
        static constexpr int k_text[3] = {12, 14, 13};
        const uint32_t i = code - 16;
        if (k == 1) {
            // Text item A: the phrase and the label, the name, or phrase 30.
            char16_t label[k_prompt_units];
            c.label_or_name(label);
            c.text_item(c.current(), phrase_text(k_text[i]), label[0] ? label : phrase_text(k_road_fallback));
            c.w.empty();
        } else {
            if (k_lead[i]) c.w.phrase(k_lead[i]);
            c.w.phrase(76);
        }
        return c.w.n;
    }
    // 19-21 and 25-27 lead with phrase 30; 22-24 speak one phrase.
    static constexpr int k_main[9] = {73, 74, 75, 77, 78, 79, 64, 65, 66};
    // Nine codes map onto the table by code - 19: 22 gives index 3 and phrase 77, 25 gives index 6
    // and phrase 64.
    const uint32_t i = code - 19;
    if (code <= 21 || code >= 25) c.w.phrase(k_road_fallback);
    c.w.phrase(k_main[i]);
    if (k == 1) {
        if (code >= 25)
            c.w.empty();
        else
            c.name_item();  // also when short
    }
    return c.w.n;
}

namespace {

// Types 3 and 8/5: the road ahead by name, or a fixed phrase.
int32_t compose_road_ahead(composer& c, int fallback) {
    // Adds nothing for a recorded voice; both callers have returned their own phrases for it
    // before coming here.
    if (c.k == 1) {
        char16_t name[k_prompt_units];
        c.next_name(name);
        // The name is used only while the speak_road_names setting is on and the road has one;
        // otherwise the text of the fallback phrase follows the prefix.
        const bool spoken = c.g->speak_road_names && name[0] != 0;
        c.text_item(c.current(), phrase_text(k_road_prefix), spoken ? name : phrase_text(fallback));
        c.w.phrase(k_then);
        c.w.empty();
    }
    return c.w.n;
}

}  // namespace

int32_t gvm_vg_compose_type3(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity) || sub_type(m) == 0) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    if (k == 0) {
        c.w.phrase(122);
        // Phrase 245 leads on to something further, and is left out when t is set.
        if (!t) c.w.phrase(k_then);
        return c.w.n;
    }
    return compose_road_ahead(c, 244);
}

// Also serves compound maneuvers, which pass their own record, so the name spoken is the next road
// name of the record passed in.
int32_t gvm_vg_compose_type8_5(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                               gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    if (k == 0) {
        c.w.phrase(k_road_prefix);
        c.w.phrase(246);
        if (!t) c.w.phrase(k_then);
        return c.w.n;
    }
    return compose_road_ahead(c, 246);
}

namespace {

// Exit items of a roundabout entry: the exit by number when the roundabout
// has more than four, else the direction.
void exit_items(composer& c, uint32_t tc) {
    // Two seven-bit fields above the sub-type: n from bit 9 and x from bit 16. With n = 3 and x =
    // 6 the items are phrases 32 and 87.
    const uint32_t n = (c.m->head.sub_type >> 9) & 0x7F;
    const uint32_t x = (c.m->head.sub_type >> 16) & 0x7F;
    // A recorded voice speaks 110 for turn class 4 whatever the counts are; text-to-speech does so
    // here only when n + 1 equals x, and otherwise may go on to the exit number.
    if (c.k == 0 ? tc == 4 : (tc == 4 && n + 1 == x)) {
        c.w.phrase(110);
        return;
    }
    if (x > 4) {
        // The number phrases run from 84 to 93, so an n above 9 produces no item, not even the
        // lead phrase 32.
        if (n <= 9) {
            c.w.phrase(32);
            c.w.phrase(84 + static_cast<int>(n));
        }
        return;
    }
    static constexpr class_table k_recorded = {105, 109, 107, 110, 0, 106, 108};
    // Differs from the recorded table only at turn class 4, which still reaches this point for
    // text-to-speech when x is 4 or less.
    static constexpr class_table k_tts = {105, 109, 107, 110, 110, 106, 108};
    if (const int p = by_class(c.k == 0 ? k_recorded : k_tts, tc)) c.w.phrase(p);
}

}  // namespace

int32_t gvm_vg_compose_type4(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    const uint32_t tc = m->head.turn_class;
    if (tc >= 7) return 0;
    static constexpr class_table k_dir = {0, 230, 96, 231, 231, 95, 228};
    // Only the low four bits choose the case, a narrower mask than sub_type() uses. Values without
    // a case give no items.
    switch (m->head.sub_type & 0xF) {
        case 0:
            // Turn class 0 has no direction here, so the announcement starts directly with phrase
            // 125.
            if (const int d = by_class(k_dir, tc)) c.w.phrase(d);
            c.w.phrase(125);
            if (k == 0) {
                c.w.phrase(27);
            } else {
                // Text item C: the label ahead, the name, or phrase 15.
                char16_t label[k_prompt_units];
                c.label_or_name(label);
                char16_t* b = c.current();
                b[0] = 0;
                // The label goes into the buffer without the road prefix, unlike a name item. The
                // buffer is emptied first because the text is appended.
                gvm_rg_wcscat(b, label[0] ? label : phrase_text(k_name_fallback), k_prompt_units);
                c.w.text(b);
                // An empty item takes the second place after the text when s is not set.
                if (!s) c.w.empty();
            }
            break;
        case 1:
            c.w.phrase(120);
            if (k == 1 && !s) c.w.empty();
            break;
        case 3:
            if (tc == 4) c.w.phrase(231);
            c.w.phrase(115);
            if (k == 1 && !s) c.w.empty();
            break;
        case 4:
            exit_items(c, tc);
            if (k == 1 && !s) c.name_item();
            break;
        default:
            break;
    }
    return c.w.n;
}

int32_t gvm_vg_compose_type5(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    const uint32_t tc = m->head.turn_class;
    if (tc >= 7) return 0;
    static constexpr class_table k_dir = {51, 230, 96, 231, 231, 95, 228};
    switch (m->head.sub_type & 0xF) {
        case 0:
            c.w.phrase(by_class(k_dir, tc));
            // Turn class 0 speaks phrase 51 alone; the other classes add 229 after their
            // direction.
            if (tc != 0) c.w.phrase(229);
            if (k == 0) {
                c.w.phrase(27);
            } else {
                // Text item D: the label of the road at the junction, the
                // road left, or phrase 15.
                char16_t label[k_prompt_units];
                label[0] = 0;
                // The junction may no longer be found in the ring. The label then stays empty and
                // the previous road name is tried next.
                if (const gvm_rg_ring_entry* e = gvm_rg_ring_at(&c.g->ring, m->tail.junction_index))
                    c.label_of(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), label);
                if (!label[0]) gvm_rg_map_text_to_wide(m->tail.previous_road_name, label, k_prompt_units);
                char16_t* b = c.current();
                b[0] = 0;
                gvm_rg_wcscat(b, label[0] ? label : phrase_text(k_name_fallback), k_prompt_units);
                c.w.text(b);
                // The item just written points at the current buffer, so a second text needs the
                // other one. That is done at prompt index 0, where buffer 1 is free; at index 1 no
                // second item is added.
                if (!s && c.g->texts.prompt_index == 0) c.name_item_in(c.buffer(1));
            }
            break;
        case 1:
            c.w.phrase(121);
            if (k == 1 && !s) c.name_item();
            break;
        case 3:
            if (tc == 4) c.w.phrase(231);
            c.w.phrase(116);
            if (k == 1 && !s) c.w.empty();
            break;
        case 4:
            // Leaving a roundabout.
            if (k == 0) {
                static constexpr class_table k_recorded = {99, 96, 96, 96, 95, 95, 95};
                // A recorded voice speaks here only when s is set; otherwise the list stays empty.
                if (s) c.w.phrase(by_class(k_recorded, tc));
            } else {
                static constexpr class_table k_tts = {99, 96, 96, 129, 129, 95, 95};
                c.w.phrase(by_class(k_tts, tc));
                // Text-to-speech gets the direction and an empty item regardless of s and t.
                c.w.empty();
            }
            break;
        default:
            break;
    }
    return c.w.n;
}

int32_t gvm_vg_compose_type6(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                             gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    char16_t name[k_prompt_units];
    gvm_rg_map_text_to_wide(m->head.text, name, k_prompt_units);
    // May point at the local array. That is fine because text_item copies the characters into the
    // state's buffer before this function returns.
    const char16_t* facility = name[0] ? name : phrase_text(k_service_fallback);
    // Sub-type 1 is announced as a turn with the facility after the direction; other sub-types
    // name the facility alone.
    if (sub_type(m) == 1) {
        static constexpr class_table k_dir = {99, 101, 96, 129, 129, 95, 100};
        const uint32_t tc = m->head.turn_class;
        if (tc >= 7 || (tc == 0 && c.is_short())) return 0;
        c.w.phrase(by_class(k_dir, tc));
        if (!c.is_short()) {
            if (k == 0) {
                c.w.phrase(k_road_prefix);
                c.w.phrase(38);
            } else {
                c.text_item(c.current(), phrase_text(k_road_prefix), facility);
                c.w.empty();
            }
        }
        return c.w.n;
    }
    // Tests s, not the short form, so these sub-types stay silent even when t is set too.
    if (s) return 0;
    if (k == 0) {
        c.w.phrase(38);
    } else {
        c.text_item(c.current(), facility, phrase_text(k_service_suffix));
        c.w.empty();
    }
    return c.w.n;
}

int32_t gvm_vg_compose_arrival(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                               gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    // Sub-type 0 is the destination; other values are treated as a via point, with their own
    // phrases and fallback text.
    const bool destination = sub_type(m) == 0;
    if (k == 0) {
        if (!destination) {
            c.w.phrase(166);
        } else if (c.is_short()) {
            c.w.phrase(176);
            c.w.phrase(174);
        } else {
            c.w.phrase(165);
        }
        return c.w.n;
    }
    char16_t name[k_prompt_units];
    c.next_name(name);
    const char16_t* point = name[0] ? name : phrase_text(destination ? k_destination_fallback : k_via_fallback);
    if (c.is_short()) {
        // Builds one text from three parts: phrase 20, the name of the point and phrase 21. The
        // long form below uses phrase 10 and the name instead.
        c.text_item(c.current(), phrase_text(k_arrive_before), point, phrase_text(k_arrive_after));
        if (destination)
            c.w.phrase(174);
        else
            c.w.empty();
    } else {
        c.text_item(c.current(), phrase_text(k_arrive_at), point);
        c.w.empty();
    }
    return c.w.n;
}

int32_t gvm_vg_compose_type8_0(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                               gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    static constexpr class_table k_dir = {0, 96, 96, 129, 129, 95, 95};
    const int d = by_class(k_dir, m->head.turn_class);
    // Covers both turn class 0, whose table entry is 0, and classes above 6. Neither gives an
    // item.
    if (!d) return 0;
    c.w.phrase(d);
    if (k == 1 && !c.is_short()) {
        if (m->head.turn_class == 4)
            c.w.empty();
        else
            c.name_item();
    }
    return c.w.n;
}

int32_t gvm_vg_compose_type8_2(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                               gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    // This type adds only a road name, which neither a recorded voice nor the short form speaks.
    if (k == 0 || c.is_short()) return 0;
    if (c.next_name_empty()) {
        c.w.empty();
        return c.w.n;
    }
    char16_t label[k_prompt_units];
    c.label_or_name(label);
    // Unlike name_item, this does not compare with the road the car is on, so a name equal to the
    // current one is spoken as well.
    c.text_item(c.current(), phrase_text(k_road_prefix), label);
    c.w.empty();
    return c.w.n;
}

// Speaks the text on the junction's sign, for text-to-speech only. The picture record is looked up
// first, then the sign text, and both are combined with the road label into two texts. If a step
// fails the result is 0 items.
int32_t gvm_vg_compose_compound(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s, uint32_t t,
                                gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity) || k != 1) return 0;
    composer c = make(ctx, m, k, s, t, items, capacity);
    uint8_t record[k_picture_record_bytes]{};
    if (gvm_rg_junction_picture(m->picture_parcel, m->picture_node, m->picture_road_id, record) != 0) return 0;
    // The count is tested before subs[0] is read, so a compound without parts goes on to the
    // picture check.
    const bool first_is_8_5 =
        m->sub_count > 0 && m->subs[0].head.type == GVM_RG_TYPE_SPECIAL && (m->subs[0].head.sub_type & 0x1FF) == 5;
    if (first_is_8_5 || gvm_rg_is_special_picture_id(gvm_get_u32(record + k_picture_number_at)))
        return gvm_vg_compose_type8_5(ctx, m, k, s, t, items, capacity);
    // One unit longer than the 142 the name can fill, so the terminator set after the look-up
    // always has a place.
    char16_t sign[k_picture_name_bytes / 2 + 1]{};
    if (gvm_rg_junction_picture_name(record, sign) != 0) return 0;
    sign[k_picture_name_bytes / 2] = 0;
    const gvm_rg_ring_entry* j = gvm_rg_ring_at(&c.g->ring, m->tail.junction_index);
    const gvm_rg_ring_entry* x = gvm_rg_ring_at(&c.g->ring, m->tail.exit_index);
    if (!j || !x) return 0;
    char16_t label[k_prompt_units]{};
    // The label stays empty when the next road has no name or is the one the car is on; the sign
    // phrase is then built without it.
    if (!c.next_name_empty() && !c.next_name_is_current()) c.label_ahead(label);
    // The state holds two pairs of sign texts, and the masked index selects one. The items point
    // into that pair, so it must not be rebuilt before they have been spoken.
    auto& pair = c.g->texts.sign[c.g->texts.sign_index & 1];
    char16_t* texts[2] = {pair[0], pair[1]};
    // The third argument is 1 when the distance is negative. The last one is twice the 128 units
    // of a sign text, that is 256.
    if (gvm_vg_build_sign_phrase(j, x, m->head.distance < 0 ? 1 : 0, sign, k_picture_name_bytes, label, texts,
                                 static_cast<int16_t>(k_sign_units * 2)) == 0)
        return 0;
    c.w.text(pair[0]);
    c.w.text(pair[1]);
    return c.w.n;
}

// Picks the composer from the type, and for type 8 from the sub-type as well. The voice is asked
// once here and passed down as k, so all items of a prompt suit the same kind of voice.
int32_t gvm_vg_compose_maneuver(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t s, uint32_t t,
                                gvm_prompt_item* items, int32_t capacity) {
    if (!usable(ctx, m, items, capacity)) return 0;
    const uint32_t k = gvm_rg_is_tts_voice() ? 1 : 0;
    gvm_vg_compose_fn fn = nullptr;
    switch (m->head.type) {
        case 0:
        case 10:
            fn = gvm_vg_compose_type0;
            break;
        case 1:
            fn = gvm_vg_compose_type1;
            break;
        case 2:
            fn = gvm_vg_compose_type2;
            break;
        case 3:
            fn = gvm_vg_compose_type3;
            break;
        case 4:
            fn = gvm_vg_compose_type4;
            break;
        case 5:
            fn = gvm_vg_compose_type5;
            break;
        case 6:
            fn = gvm_vg_compose_type6;
            break;
        case 7:
            fn = gvm_vg_compose_arrival;
            break;
        case 8:
            switch (sub_type(m)) {
                case 0:
                    fn = gvm_vg_compose_type8_0;
                    break;
                case 1:
                    fn = gvm_vg_compose_compound;
                    break;
                case 2:
                    fn = gvm_vg_compose_type8_2;
                    break;
                case 5:
                    fn = gvm_vg_compose_type8_5;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    // Combinations without a composer, such as type 8 with sub-type 3 or 4, return 0 and leave the
    // items untouched.
    return fn ? fn(ctx, m, k, s, t, items, capacity) : 0;
}
