#pragma once
// The skin images of the gesture screen (byte offsets of their 8-byte skin
// images in the skin value record), shared with the pack builder: the
// pictures of the gestures 100 to 106 and then the not-recognised picture,
// one set by day and one by night.
constexpr int GVM_SKIN_GESTURE_DAY = 17960;    // 8 images
constexpr int GVM_SKIN_GESTURE_NIGHT = 16808;  // 8 images
constexpr int GVM_SKIN_GESTURES = 7;
constexpr int GVM_SKIN_GESTURE_UNKNOWN = GVM_SKIN_GESTURES;  // index of the not-recognised picture
