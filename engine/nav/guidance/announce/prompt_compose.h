#pragma once
// Prompt composition: one maneuver into the prompt items that speak it,
// recorded phrase ids, or, with a text-to-speech voice, phrase texts and
// road names composed into the guidance state's prompt text buffers (valid
// until the next prompt is composed).
#include <cstdint>

#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// The items of maneuver m into items (at most capacity; a pattern longer
// than the capacity is cut).  s: no distance phrase precedes it; t: it
// follows the joining phrase as the second maneuver of one prompt.  The
// number of items written, 0 when the maneuver has nothing to say.
int32_t gvm_vg_compose_maneuver(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t s, uint32_t t,
                                gvm_prompt_item* items, int32_t capacity);

// One composition per maneuver type (k: 1 with a text-to-speech voice).
using gvm_vg_compose_fn = int32_t (*)(gvm_app_context* ctx, const gvm_rg_maneuver* m, uint32_t k, uint32_t s,
                                      uint32_t t, gvm_prompt_item* items, int32_t capacity);
int32_t gvm_vg_compose_type0(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type1(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type2(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type3(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type4(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type5(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_type6(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                             int32_t);
int32_t gvm_vg_compose_arrival(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                               int32_t);
int32_t gvm_vg_compose_type8_0(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                               int32_t);
int32_t gvm_vg_compose_compound(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t,
                                gvm_prompt_item*, int32_t);
int32_t gvm_vg_compose_type8_2(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                               int32_t);
int32_t gvm_vg_compose_type8_5(gvm_app_context*, const gvm_rg_maneuver*, uint32_t, uint32_t, uint32_t, gvm_prompt_item*,
                               int32_t);

// ---------------------------------------------------------------------------
// Sign texts: "name(direction,direction,...);text", one per travel direction.

constexpr int32_t GVM_VG_SIGN_UNITS = 20;  // 19 units and a terminator
constexpr int32_t GVM_VG_SIGN_DIRECTIONS = 5;
enum : uint16_t { GVM_VG_SIGN_HAS_NAME = 1, GVM_VG_SIGN_HAS_DIRECTIONS = 2, GVM_VG_SIGN_HAS_TEXT = 4 };

// A sign text split into its parts (also read by the junction view).
struct gvm_vg_sign_text {
    uint16_t flags;  // GVM_VG_SIGN_HAS_*
    uint16_t direction_count;
    char16_t name[GVM_VG_SIGN_UNITS];
    char16_t directions[GVM_VG_SIGN_DIRECTIONS][GVM_VG_SIGN_UNITS];
    char16_t text[GVM_VG_SIGN_UNITS];
};

// Splits a UTF-16 sign text.  0; -1 for a missing record, an empty text or
// narrow map texts (the record then cleared).
int32_t gvm_vg_split_sign_text(const char16_t* text, gvm_vg_sign_text* out);
// The directions of a link's sign joined by "," (class3 1), or the sign's
// name (class3 0), for the travel direction bit, into out (size bytes).
// The bytes written, 0 when there is nothing to write.
int32_t gvm_vg_sign_directions(uint32_t class3, uint32_t parcel, int32_t link, uint32_t direction, char16_t* out,
                               int16_t size);
// The two texts of a compound maneuver's prompt from the junction
// picture's sign text (segments "name@text" separated by "*"; skip: start
// after the first segment), the links at the junction and the exit, and
// the road label.  Each text holds at most 127 units and its terminator
// (and fits text_size bytes).  0 when nothing could be made; 1 the first
// text only; 2 both.
int32_t gvm_vg_build_sign_phrase(const gvm_rg_ring_entry* junction, const gvm_rg_ring_entry* exit, uint32_t skip,
                                 const char16_t* sign, int32_t sign_size, const char16_t* label, char16_t* texts[2],
                                 int16_t text_size);
