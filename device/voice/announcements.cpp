// The announcements of the user interface: the guidance prompt of the map
// draw, the nearby user point alert, map texts, spoken texts, the traffic
// status sentences and the start-up sound.  The camera alert is in
// camera_alert.cpp.
#include "device/voice/announcements.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/voice/voice_state.h"
#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "platform/platform.h"

// Chooses what the user interface says and passes it to the prompt player or the speech adapter. A
// guidance draw gathers the route-planned phrase and the guidance items in one list, falls back to
// a nearby address-book point when that list is empty, and plays it once the gate and the level
// claim accept it. Map texts and traffic sentences first yield to a more important prompt, then
// set their own level and speak. What was said or is waiting lives in g_state, which has no lock
// and relies on use from one thread.
uint16_t gvm_snd_guidance_hold = 0;

namespace {

constexpr int k_guidance_items = 10;
constexpr int k_phrase_route_planned = 178;
constexpr double k_route_planned_reach = 15000;
constexpr int k_level_spoken = 0;
constexpr int k_level_map_text = 4;
constexpr int k_level_traffic = 10;
constexpr int32_t k_reach_factor = 33;   // user points within 33 x range on both axes
constexpr int32_t k_forget_factor = 66;  // the last one is forgotten 66 x range away
constexpr size_t k_map_text_units = 256;

// User point record (216 bytes of the address book).
constexpr size_t k_up_size = 216;
constexpr size_t k_up_x = 0, k_up_y = 4, k_up_name = 8, k_up_category = 52, k_up_second_text = 176;
constexpr uint16_t k_category_name = 999;
constexpr uint16_t k_category_second_text = 1000;

// last_point is a position in the address book, not an identity, so it must be checked against the
// current count before use.
struct announce_state {
    int32_t last_point = -1;  // index of the user point announced last
    uintptr_t last_value = GVM_PROMPT_EMPTY;
    bool map_text_pending = false;
    char16_t map_text[k_map_text_units] = {};
    uint32_t traffic_flags = 0;
};
announce_state g_state;

const gvm_snd_hooks& hooks() { return gvm_voice().hooks; }
bool muted() { return hooks().mute && *hooks().mute != 0; }
bool user_point_alert_on() { return hooks().user_point_alert && *hooks().user_point_alert != 0; }
uint32_t phrase_kind() { return gvm_snd_is_tts_voice() ? GVM_PROMPT_TEXT : GVM_PROMPT_PHRASE; }

const gvm_rp_state* route_state(gvm_app_context* ctx) {
    const gvm_rp_state* st = ctx ? gvm_rp_state_of(ctx) : nullptr;
    return st && gvm_rp_route_present(*st) ? st : nullptr;
}

// Lower numbers are more important and an equal level holds nothing back: a map text (4) gives way
// to levels below 4, a traffic sentence (10) to levels below 10.
bool customer_plays_above(int32_t level) { return gvm_snd_customer_is_playing() && gvm_snd_get_prompt_level() < level; }

// The texts as one list of kind-1 items.
void speak_list(int count, const char16_t* const* texts) {
    std::vector<gvm_prompt_item> items;
    for (int i = 0; texts && i < count; ++i)
        if (texts[i]) items.push_back(gvm_prompt_text(texts[i]));
    gvm_snd_speak_text_list(static_cast<int>(items.size()), items.data());
}

// The user point to announce: its index and item value, or -1 and empty.
struct found_point {
    int32_t index = -1;
    uintptr_t value = GVM_PROMPT_EMPTY;
};

void copy_record_text(const uint8_t* p) {
    char16_t text[GVM_SND_USER_POINT_TEXT + 1] = {};
    for (size_t i = 0; i < GVM_SND_USER_POINT_TEXT; ++i) text[i] = static_cast<char16_t>(gvm_get_u16(p + 2 * i));
    gvm_snd_set_user_point_text(text);
}

// Categories 999 and 1000 speak a text of the record itself, so asking for their value also
// replaces the shared user point text. Other categories get a sound number from the hook; a
// negative number or a missing hook keeps the point silent.
uintptr_t value_of_point(const uint8_t* rec) {
    const uint16_t category = gvm_get_u16(rec + k_up_category);
    if (category == k_category_name || category == k_category_second_text) {
        copy_record_text(rec + (category == k_category_name ? k_up_name : k_up_second_text));
        return gvm_snd_resolve_phrase(category);
    }
    if (!hooks().user_point_sound) return GVM_PROMPT_EMPTY;
    const int32_t sound = hooks().user_point_sound(category);
    return sound < 0 ? GVM_PROMPT_EMPTY : gvm_snd_resolve_phrase(sound);
}

// Considers the nearest point alone: if that one was announced last, is an end of the route or has
// no sound, a farther point in reach is not tried. It may clear last_point, but recording the new
// point is left to the caller.
found_point find_user_point() {
    gvm_app_context* ctx = gvm_sys_app_context();
    const uint8_t* records = nullptr;
    const int count = hooks().user_points ? hooks().user_points(&records) : 0;
    if (!ctx || !ctx->car || !records || count < 1 || !hooks().user_point_alert_distance) return {};
    const int64_t r = *hooks().user_point_alert_distance;
    const int64_t cx = ctx->car->x, cy = ctx->car->y;
    // Forgetting at twice the reach keeps a point from being repeated while the car moves back and
    // forth across the inner edge. With a range of 10, a point qualifies at 329 away on an axis
    // but not at 330, and is forgotten at 660.
    const int64_t reach = k_reach_factor * r, forget = k_forget_factor * r;
    int32_t nearest = -1;
    double best = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* rec = records + static_cast<size_t>(i) * k_up_size;
        const int64_t dx = std::llabs(gvm_get_i32(rec + k_up_x) - cx), dy = std::llabs(gvm_get_i32(rec + k_up_y) - cy);
        if (dx >= reach || dy >= reach) continue;
        const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    if (g_state.last_point >= 0) {
        // The address book may have shrunk since the last announcement, so the index is tested
        // before the record is read.
        if (g_state.last_point >= count) {
            g_state.last_point = -1;
        } else {
            const uint8_t* last = records + static_cast<size_t>(g_state.last_point) * k_up_size;
            if (std::llabs(gvm_get_i32(last + k_up_x) - cx) >= forget ||
                std::llabs(gvm_get_i32(last + k_up_y) - cy) >= forget)
                g_state.last_point = -1;
        }
    }
    if (nearest < 0 || nearest == g_state.last_point) return {};
    const uint8_t* rec = records + static_cast<size_t>(nearest) * k_up_size;
    if (gvm_snd_is_route_end_point(gvm_get_i32(rec + k_up_x), gvm_get_i32(rec + k_up_y))) return {};
    const uintptr_t value = value_of_point(rec);
    if (value == GVM_PROMPT_EMPTY) return {};
    return {nearest, value};
}

void remember(const found_point& p) {
    g_state.last_point = p.index;
    g_state.last_value = p.value;
}

// Class hint of the maneuver a guidance prompt speaks.
int class_hint(gvm_app_context* ctx, int16_t slot) {
    gvm_rg_maneuver_summary m{};
    if (gvm_rg_get_maneuver(ctx, slot, &m) != 0) return GVM_SND_LEVEL_IDLE;
    // For type 8 the low nine bits of the sub-type decide: 0x203 masks to 3 and gives 2, while
    // 0x002 gives 8. Everything else that can be read gives 1.
    if (m.type != 8) return 1;
    switch (m.sub_type & 0x1FF) {
        case 3:
            return 2;
        case 2:
            return 8;
        default:
            return 1;
    }
}

}  // namespace

void gvm_snd_reset_announcements() { g_state = {}; }
uint32_t gvm_snd_traffic_status_flags() { return g_state.traffic_flags; }

void gvm_snd_announce_guidance() {
    if (gvm_snd_guidance_hold || muted()) return;
    if (hooks().map_view_changed && !hooks().map_view_changed()) return;
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_prompt_item items[k_guidance_items] = {};
    int n = 0;
    uint16_t* planned = hooks().route_just_planned;
    // The flag is cleared whether or not the phrase is then added, so a planned route gets one
    // chance at it. With no route present it stays set for a later draw.
    if (route_state(ctx) && planned && *planned == 1) {
        *planned = 0;
        const gvm_car_state* car = ctx->car;
        if (car && gvm_md_distance_to_route(car->x, car->y, k_route_planned_reach) <= k_route_planned_reach &&
            (!ctx->nav || ctx->nav->simulation != GVM_SIM_DRIVE))
            items[n++] = {phrase_kind(), gvm_snd_resolve_phrase(k_phrase_route_planned)};
    }
    int16_t slot = -1;
    // Guidance writes behind what is already in the list, so after a route-planned phrase it gets
    // 9 slots instead of 10.
    const int32_t given =
        ctx ? gvm_vg_get_current_prompt(ctx, GVM_VG_MODE_NORMAL, k_guidance_items - n, items + n, &slot) : 0;
    int hint = GVM_SND_LEVEL_IDLE;
    if (given > 0) {
        n += given;
        hint = class_hint(ctx, slot);
    }
    if (n == 0) {
        if (!user_point_alert_on()) return;
        const found_point p = find_user_point();
        if (p.index < 0) return;
        items[n++] = {GVM_PROMPT_TEXT, p.value};
        // find_user_point compares against this record on the next draw; without it the same point
        // would be offered again and again while the car stays near.
        remember(p);
        gvm_snd_set_user_point_flag(1);
    }
    if (!gvm_snd_gate_class2_prompt(hint)) return;
    if (!gvm_snd_claim_prompt_level(n, items, hint)) return;
    gvm_snd_play_prompt_list(n, items);
}

// Records nothing as announced, so repeated calls can return the same value.
uintptr_t gvm_snd_nearest_user_point_phrase() { return find_user_point().value; }

void gvm_snd_announce_nearby_user_point() {
    if (muted() || !user_point_alert_on()) return;
    const found_point p = find_user_point();
    if (p.index < 0 || (p.index == g_state.last_point && p.value == g_state.last_value)) return;
    const gvm_prompt_item item{GVM_PROMPT_TEXT, p.value};
    gvm_snd_play_prompt_list(1, &item);
    remember(p);
}

// Needs exact equality with the requested start of the first leg or the requested end of the last,
// so stops between legs do not count. Indexing the last leg requires leg_count to be at least 1.
int gvm_snd_is_route_end_point(int32_t x, int32_t y) {
    const gvm_rp_state* st = route_state(gvm_sys_app_context());
    if (!st) return 0;
    const gvm_rp_route_header& h = st->view.header;
    const gvm_rp_leg& first = h.legs[0];
    const gvm_rp_leg& last = h.legs[h.leg_count - 1];
    return (x == first.request_start_x && y == first.request_start_y) ||
                   (x == last.request_end_x && y == last.request_end_y)
               ? 1
               : 0;
}

void gvm_snd_speak_map_text(int mode, int count, const char16_t* const* texts) {
    if (customer_plays_above(k_level_map_text)) {
        // Kept whole or cut at the buffer's end, always terminated.
        if (mode == 1 && count > 0 && texts && texts[0]) {
            // One text can wait at a time, and a newer one replaces it. It is copied, so the
            // caller's string need not outlive the call.
            gvm_voice_join(g_state.map_text, k_map_text_units, 0, texts[0]);
            g_state.map_text_pending = true;
        }
        return;
    }
    if (mode == 0) {
        if (!g_state.map_text_pending) return;
        gvm_snd_set_prompt_level(k_level_map_text);
        const char16_t* pending = g_state.map_text;
        speak_list(1, &pending);
    } else {
        gvm_snd_set_prompt_level(k_level_map_text);
        speak_list(count, texts);
    }
    // Both branches come here, so texts spoken directly also discard one that was still waiting.
    g_state.map_text_pending = false;
}

void gvm_snd_speak_texts(int count, const char16_t* const* texts) {
    gvm_snd_set_prompt_level(k_level_spoken);
    speak_list(count, texts);
}

void gvm_snd_announce_traffic_status(int status) {
    // Returning before the flags change leaves the report armed, so it can still be spoken when
    // the same status comes again.
    if (customer_plays_above(k_level_traffic)) return;
    const char16_t* sentence = nullptr;
    // Assigning the flags instead of adding a bit re-arms the opposite news. Starting from 0, the
    // codes 0, 0, 1, 0, 2, 0 give the flags 1, 1, 3, 3, 4, 1 and speak on the first, third, fifth
    // and sixth.
    uint32_t& flags = g_state.traffic_flags;
    if (status == 0 && !(flags & 1)) {
        flags = 1;
        sentence = GVM_SND_TRAFFIC_UPDATED;
    } else if (status == 1 && !(flags & 2)) {
        flags = 3;
        sentence = GVM_SND_TRAFFIC_UPDATED;
    } else if (status == 2 && !(flags & 4)) {
        flags = 4;
        sentence = GVM_SND_TRAFFIC_NO_SERVICE;
    } else if (status < 0 || status > 2) {
        // Bit 0 survives: flags of 3 become 1, so code 1 can speak again while code 0 stays
        // silent.
        flags &= ~6u;
    }
    if (!sentence) return;
    gvm_snd_set_prompt_level(k_level_traffic);
    gvm_snd_speak_text(sentence);
}

void gvm_snd_play_startup_prompt() {
    const char* folder = hooks().install_folder;
    char path[256];
    const int n = std::snprintf(path, sizeof path, "%s\\wav\\dcv%d.wav", folder ? folder : "", GVM_SND_STARTUP_SOUND);
    // A path that was cut short would name another file, so nothing is played.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return;
    if (!plat_play_wav_file(path)) return;
    // The system sound player played it to its end before start-up went on.
    while (plat_sound_playing()) plat_sleep(10);
}
