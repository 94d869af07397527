/*
 * Connects route guidance to the shell through one record of function pointers. Guidance calls
 * back when a leg or the route ends, which marks the map for redrawing and may save the route, and
 * when it needs junction pictures, which come from the map's image sets. The picture calls turn
 * guidance's untyped buffers and unsigned arguments into the types of the picture code and hand
 * its result code back. Nothing is kept here: the flag lives in the settings record and the
 * pictures in the caller's buffers.
 */
#include "shell/start/guidance_link.h"

#include <cstring>

#include "device/voice/voice_output.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/render/junction/junction_pictures.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "shell/params/params.h"

void gvm_hmi_mark_map_changed() {
    // Without a settings record the request is dropped.
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

void gvm_hmi_mark_map_changed_and_save() {
    gvm_hmi_mark_map_changed();
    const gvm_nav_state* n = gvm_hmi_get_nav_state();
    // The flag is set in every case, but the save needs a navigation state and a live drive, so
    // simulated driving leaves the stored route alone.
    if (n && n->simulation == GVM_SIM_LIVE) gvm_hmi_save_params(GVM_SAVE_ROUTE);
}

// Guidance hands byte buffers; the picture records are copied through
// records of their own alignment.
int32_t gvm_hmi_junction_picture(uint32_t parcel, uint32_t node, uint32_t road_id, void* record) {
    if (!record) return -1;
    gvm_md_junction_picture r{};
    const uint32_t code = gvm_md_get_junction_picture(parcel, static_cast<int32_t>(node), road_id, &r);
    // The caller's record is written only on code 0; after a failure it keeps its old bytes.
    if (code == 0) std::memcpy(record, &r, sizeof r);
    // The unsigned code comes back as a signed one: 0xFFFFFFFF reads as -1, the same answer a null
    // record gets.
    return static_cast<int32_t>(code);
}

int32_t gvm_hmi_junction_picture_name(const void* record, void* name_record) {
    if (!record || !name_record) return -1;
    gvm_md_junction_picture r{};
    // The picture found by the call above is the input here, so the caller passes that record on
    // unchanged, and only after a successful lookup.
    std::memcpy(&r, record, sizeof r);
    gvm_md_picture_name name{};
    const uint32_t code = gvm_md_get_junction_picture_name(&r, &name);
    if (code == 0) std::memcpy(name_record, &name, sizeof name);
    return static_cast<int32_t>(code);
}

int32_t gvm_hmi_junction_picture_keys(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* road_ids) {
    return static_cast<int32_t>(gvm_md_list_junction_picture_keys(parcel, static_cast<int32_t>(node), count, road_ids));
}

void gvm_hmi_install_guidance_hooks() {
    gvm_rg_hooks rg;
    rg.route_point_name = gvm_hmi_get_route_point_name;
    rg.mark_map_changed = gvm_hmi_mark_map_changed;
    rg.mark_map_changed_and_save = gvm_hmi_mark_map_changed_and_save;
    rg.is_tts_voice = gvm_snd_is_tts_voice;
    rg.resolve_phrase = gvm_snd_resolve_phrase;
    rg.junction_picture = gvm_hmi_junction_picture;
    rg.junction_picture_name = gvm_hmi_junction_picture_name;
    rg.junction_picture_keys = gvm_hmi_junction_picture_keys;
    gvm_rg_set_hooks(rg);
}
