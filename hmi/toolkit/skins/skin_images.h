#pragma once
// Skin images that the shared drawing operations take from the skin value
// record (byte offsets of their 8-byte skin images): the background under
// the title bar, the bottom strip, and the flags of maneuver kinds 4 and 5
// (the via point markers).  The pack builder sizes the same entries.
#include <array>

constexpr int GVM_SKIN_BODY_BACKGROUND = 25216;
constexpr int GVM_SKIN_BOTTOM_STRIP = 25224;
constexpr std::array<int, 2> GVM_SKIN_MANEUVER_FLAGS = {5320, 5328};
