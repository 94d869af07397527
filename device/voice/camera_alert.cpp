// The camera and speed-limit alert that guidance calls back (option 301):
// which cameras are worth a word on the car's road, the sentence of the
// camera's kind and the limit's band, recorded or spoken.  Texts and paths
// are built into the module's buffers, which the items point into; a path
// that does not fit its buffer is left out.
#include <cstdio>

#include "device/device_services.h"
#include "device/voice/announcements.h"
#include "device/voice/voice_state.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/positioning/positioning.h"

namespace {

constexpr size_t k_buffer_units = 256;
constexpr int32_t k_limit_low = 40;     // limits below have no limit item
constexpr int32_t k_limit_high = 170;   // nor those from here on
constexpr int32_t k_low_band_top = 69;  // bands 40..69 only on roads with attribute A

struct camera_buffers {
    char16_t sentence[k_buffer_units] = {};
    char16_t limit[k_buffer_units] = {};
    char sentence_path[k_buffer_units] = {};
    char limit_path[k_buffer_units] = {};
};
camera_buffers g_buffers;

// "<folder>\Voice\<name>" into out; false when it does not fit.
template <typename... Args>
bool voice_file(char (&out)[k_buffer_units], const char* folder, const char* format, Args... args) {
    char name[64];
    const int m = std::snprintf(name, sizeof name, format, args...);
    if (m < 0 || static_cast<size_t>(m) >= sizeof name) return false;
    const int n = std::snprintf(out, sizeof out, "%s\\%s\\%s", folder ? folder : "", GVM_SND_VOICE_FOLDER, name);
    return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

const gvm_snd_speed_band* band_of(int32_t limit) {
    for (const gvm_snd_speed_band& b : GVM_SND_SPEED_BANDS)
        if (limit >= b.limit && limit < b.limit + 10) return &b;
    return nullptr;
}

int phrase_of_kind(uint32_t kind) {
    switch (kind) {
        case 2:
            return 207;
        case 3:
            return 205;
        default:
            return 203;
    }
}

// Rules that silence a camera on the car's road before anything is said.
bool silenced(uint32_t kind, int32_t limit, const gvm_snd_camera_road& road) {
    const bool low = limit >= 1 && limit <= 30;
    if (road.matched) {
        if (road.a != 0 && road.b == 3 && (low || kind == 10)) return true;
        if (road.a == 0 && (low || kind == 10 || (kind == 11 && limit >= 40 && limit <= 60))) return true;
    }
    if (kind < 12 && limit >= 1 && limit <= 39) return true;
    return kind == 10 && limit > 90;
}

}  // namespace

int32_t gvm_snd_camera_items(uint32_t kind, int32_t limit, int32_t stage, const gvm_snd_camera_road& road, bool tts,
                             const char* data_folder, gvm_prompt_item* items, int32_t capacity) {
    if (!items || capacity < 1 || stage < GVM_VG_ALERT_EARLY || stage > GVM_VG_ALERT_LATE) return 0;
    if (silenced(kind, limit, road)) return 0;
    camera_buffers& b = g_buffers;
    if (stage == GVM_VG_ALERT_FINAL) return 0;
    if (stage == GVM_VG_ALERT_LATE) {
        if (!voice_file(b.sentence_path, data_folder, "%s", GVM_WARNING_TONE_NAME)) return 0;
        items[0] = gvm_prompt_file(b.sentence_path);
        return 1;
    }
    const uint32_t t = tts ? GVM_PROMPT_TEXT : GVM_PROMPT_PHRASE;
    bool with_limit = true;
    if (kind >= 1 && kind <= 9) {
        items[0] = {t, gvm_snd_resolve_phrase(phrase_of_kind(kind))};
    } else if (kind >= 10 && kind <= 99) {
        if (tts) {
            const size_t i = kind <= 13 ? kind - GVM_SND_CAMERA_SENTENCE_FIRST : 2;
            gvm_voice_join(b.sentence, k_buffer_units, 0, GVM_SND_CAMERA_SENTENCES[i]);
            items[0] = gvm_prompt_text(b.sentence);
            with_limit = kind < 12;
        } else {
            if (!voice_file(b.sentence_path, data_folder, "T%u.wav", kind)) return 0;
            items[0] = gvm_prompt_file(b.sentence_path);
            with_limit = kind != 12 && kind != 13;
        }
    } else {
        return 0;
    }
    if (!with_limit || limit < k_limit_low || limit >= k_limit_high) return 1;
    // The low bands belong to roads with attribute A; elsewhere such a
    // camera is not announced at all.
    if (road.a == 0 && limit <= k_low_band_top) return 0;
    const gvm_snd_speed_band* band = band_of(limit);
    if (!band || capacity < 2) return 1;
    if (tts) {
        size_t at = gvm_voice_join(b.limit, k_buffer_units, 0, GVM_SND_LIMIT_PREFIX);
        at = gvm_voice_join(b.limit, k_buffer_units, at, band->word);
        gvm_voice_join(b.limit, k_buffer_units, at, GVM_SND_LIMIT_UNIT);
        items[1] = gvm_prompt_text(b.limit);
    } else if (kind <= 9) {
        items[1] = gvm_prompt_phrase(band->phrase);
    } else {
        if (!voice_file(b.limit_path, data_folder, "S%03d.wav", band->limit)) return 1;
        items[1] = gvm_prompt_file(b.limit_path);
    }
    return 2;
}

int32_t gvm_snd_build_camera_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items,
                                   int32_t capacity) {
    const gvm_snd_hooks& h = gvm_voice().hooks;
    if (!camera || stage < GVM_VG_ALERT_EARLY || stage > GVM_VG_ALERT_LATE) return 0;
    if (!h.camera_alert || *h.camera_alert == 0) return 0;
    if (gvm_gps_dead_reckoning_active()) return 0;
    if (h.reduced_mode && h.reduced_mode()) return 0;
    gvm_snd_camera_road road;
    const gvm_app_context* ctx = gvm_sys_app_context();
    if (ctx && ctx->car) {
        road.matched = (ctx->car->flags & GVM_CAR_MATCH_CLASS) != 0;
        gvm_loc_get_link_kind(static_cast<int16_t>(ctx->car->link), ctx->car->parcel, &road.a, &road.b);
    }
    return gvm_snd_camera_items(camera->kind, camera->value, stage, road, gvm_snd_is_tts_voice() != 0, h.data_folder,
                                items, capacity);
}
