#pragma once
// The skin images of the map overlays (byte offsets of their 8-byte skin
// images in the skin value record), shared with the pack builder: the
// road-number shields, the remaining distance and time read-out besides
// its digits (map_screen_images.h), the numbered pins of user points and
// the bottom bar of the map screens.

// Shields: the left cap, letter and right cap of provincial ("S") and
// national ("G") numbers, then the compass letters W, E, N, S.  A shield's
// height is its letter's.
constexpr int GVM_SKIN_SHIELD_S_LEFT = 2184;
constexpr int GVM_SKIN_SHIELD_S_LETTER = 2192;
constexpr int GVM_SKIN_SHIELD_S_RIGHT = 2200;
constexpr int GVM_SKIN_SHIELD_G_LEFT = 2208;
constexpr int GVM_SKIN_SHIELD_G_LETTER = 2216;
constexpr int GVM_SKIN_SHIELD_G_RIGHT = 2224;
constexpr int GVM_SKIN_COMPASS_LETTERS = 2232;  // W, E, N, S
// The read-out: decimal point, the "k" and "m" parts of the unit, the
// colon and the blank digit.
constexpr int GVM_SKIN_READOUT_POINT = 2264;
constexpr int GVM_SKIN_READOUT_K = 2272;
constexpr int GVM_SKIN_READOUT_M = 2280;
constexpr int GVM_SKIN_READOUT_COLON = 2288;
constexpr int GVM_SKIN_READOUT_BLANK = 2296;
// Numbered pins: small (numbers 1..99), middle (100..999), large.
constexpr int GVM_SKIN_PINS = 2304;  // 3 images
constexpr int GVM_SKIN_MAP_BOTTOM_BAR = 2328;
// The box of the road-name and current-road labels (the layout places it).
constexpr int GVM_SKIN_ROAD_NAME_BOX = 11784;
