#pragma once
// Images of the open resource pack kept unpacked for the rest of a skin
// load.  A widget that redraws the same large images on every frame (the
// list's arrows and rows) names them once when it is laid out; the first
// draw of each then unpacks it into room set aside at that moment, and every
// later draw of the same handle at the same size copies from there instead
// of reading the pack and inflating.  A skin load or closing the pack
// forgets them all (the handles are offsets into the pack).
#include <cstddef>
#include <cstdint>

// Room set aside for kept images at most; past it an image is drawn the
// general way.
constexpr size_t GVM_KEPT_IMAGE_BYTES = size_t{8} << 20;

// Names a packed image (a pack offset; layout bitmap handles and 0 are
// ignored) of width x height to keep; its room is taken now.  Naming it
// again, or at another size, changes nothing.
void gvm_hmi_keep_image_unpacked(uint32_t handle, int width, int height);
// The kept copy of `handle` at width x height, unpacked now if this is its
// first draw since it was named; null when it is not kept at that size or
// its record cannot be read (the caller then draws it the general way).
const uint8_t* gvm_hmi_kept_image(uint32_t handle, int width, int height);
// Forgets every kept image (a skin load, the pack closed).
void gvm_hmi_forget_kept_images();
// Bytes set aside for kept images now.
size_t gvm_hmi_kept_image_bytes();
