#pragma once
// What guidance asks of the layers above it, installed by the shell at
// start-up (guidance never names a higher function).  A hook left empty
// answers as the stand-in comments say.
#include <cstdint>

struct gvm_rg_hooks {
    // The name of route point `index` (65535 the start, leg count - 1 the
    // destination, any other the via point after that leg) into buffer
    // (size bytes, UTF-16, terminated); empty when not installed.
    int32_t (*route_point_name)(int32_t index, void* buffer, int32_t size) = nullptr;
    // The map changed (a leg was passed; the route ended, saving settings).
    void (*mark_map_changed)() = nullptr;
    void (*mark_map_changed_and_save)() = nullptr;
    // Text-to-speech is the chosen voice (0 when not installed), and the
    // prompt item value of a phrase id.
    int (*is_tts_voice)() = nullptr;
    uintptr_t (*resolve_phrase)(int id) = nullptr;
    // Junction pictures: the picture of an approach (parcel, node, road id)
    // into its record; the sign-text name record of a picture; the road ids
    // with a picture at a node (in: capacity, out: count).  205 (no picture
    // data) when not installed.
    int32_t (*junction_picture)(uint32_t parcel, uint32_t node, uint32_t road_id, void* record) = nullptr;
    int32_t (*junction_picture_name)(const void* record, void* name_record) = nullptr;
    int32_t (*junction_picture_keys)(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* road_ids) = nullptr;
};

void gvm_rg_set_hooks(const gvm_rg_hooks& hooks);
const gvm_rg_hooks& gvm_rg_get_hooks();

// Calls through the hooks, with the answers of an empty hook.
int32_t gvm_rg_route_point_name(int32_t index, void* buffer, int32_t size);
void gvm_rg_mark_map_changed();
void gvm_rg_mark_map_changed_and_save();
int gvm_rg_is_tts_voice();
uintptr_t gvm_rg_resolve_phrase(int id);
int32_t gvm_rg_junction_picture(uint32_t parcel, uint32_t node, uint32_t road_id, void* record);
int32_t gvm_rg_junction_picture_name(const void* record, void* name_record);
int32_t gvm_rg_junction_picture_keys(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* road_ids);
