#pragma once
// What guidance asks of the shell: the map-changed flag when a leg is passed,
// the flag and the stored route's save at the end of the route, and the
// junction pictures of the map's image sets for the compound maneuvers.
// Installed with the other layer hooks at the start of every run.
#include <cstdint>

// Sets the settings record's map-changed flag (a full map redraw follows).
void gvm_hmi_mark_map_changed();
// The end-of-route callback: the flag, and the stored route saved unless a
// demonstration drive or a track replay moves the car.
void gvm_hmi_mark_map_changed_and_save();

// Guidance's junction picture calls over the image sets: the picture of an
// approach into its 360-byte record, the picture's sign-text name record
// (284 bytes), the road ids with a picture at a node.
int32_t gvm_hmi_junction_picture(uint32_t parcel, uint32_t node, uint32_t road_id, void* record);
int32_t gvm_hmi_junction_picture_name(const void* record, void* name_record);
int32_t gvm_hmi_junction_picture_keys(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* road_ids);

void gvm_hmi_install_guidance_hooks();
