/*
 * Calls from guidance to higher layers go through one table of function pointers, copied whole
 * when it is installed. Each wrapper tests its own pointer, so a partly filled table works, and an
 * empty entry gives a fixed answer or does nothing. A second install replaces all the entries,
 * including those it leaves null.
 */
#include "engine/nav/guidance/guidance_hooks.h"

namespace {
gvm_rg_hooks g_hooks;
constexpr int32_t k_no_picture_data = 205;
}  // namespace

void gvm_rg_set_hooks(const gvm_rg_hooks& hooks) { g_hooks = hooks; }
const gvm_rg_hooks& gvm_rg_get_hooks() { return g_hooks; }

int32_t gvm_rg_route_point_name(int32_t index, void* buffer, int32_t size) {
    // Ends the buffer before the call, so even the -1 answer leaves an empty name.
    if (buffer && size >= 2) static_cast<char16_t*>(buffer)[0] = 0;
    return g_hooks.route_point_name ? g_hooks.route_point_name(index, buffer, size) : -1;
}
void gvm_rg_mark_map_changed() {
    if (g_hooks.mark_map_changed) g_hooks.mark_map_changed();
}
void gvm_rg_mark_map_changed_and_save() {
    if (g_hooks.mark_map_changed_and_save) g_hooks.mark_map_changed_and_save();
}
int gvm_rg_is_tts_voice() { return g_hooks.is_tts_voice ? g_hooks.is_tts_voice() : 0; }
uintptr_t gvm_rg_resolve_phrase(int id) {
    return g_hooks.resolve_phrase ? g_hooks.resolve_phrase(id) : static_cast<uintptr_t>(id);
}
int32_t gvm_rg_junction_picture(uint32_t parcel, uint32_t node, uint32_t road_id, void* record) {
    return g_hooks.junction_picture ? g_hooks.junction_picture(parcel, node, road_id, record) : k_no_picture_data;
}
int32_t gvm_rg_junction_picture_name(const void* record, void* name_record) {
    return g_hooks.junction_picture_name ? g_hooks.junction_picture_name(record, name_record) : k_no_picture_data;
}
int32_t gvm_rg_junction_picture_keys(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* road_ids) {
    // count comes in as a capacity; left alone, it would read as that many ids found.
    if (!g_hooks.junction_picture_keys) {
        if (count) *count = 0;
        return k_no_picture_data;
    }
    return g_hooks.junction_picture_keys(parcel, node, count, road_ids);
}
