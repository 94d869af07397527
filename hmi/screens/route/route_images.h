#pragma once
// The skin images of the route screens that no layout group names, chosen
// once here for the screens and the demo skin's builder.  Offsets into the
// skin value record.

// The route detail list 701000: its title bar, the step icons (turn
// classes 0 to 4 and 6, the default turn, the road kinds 4 to 6, the via
// points, the destination, the ramps of turn codes 3 to 5) and the three
// congestion marks (free, slow, jammed), all as large as the default turn
// icon.  The icons lie where the skin record has room.
#include <array>

constexpr int GVM_SKIN_DETAIL_TITLE = 18688;
constexpr std::array<int, 6> GVM_SKIN_STEP_TURN_CLASSES = {18736, 18744, 18752, 18760, 18768, 18808};
constexpr int GVM_SKIN_STEP_TURN_DEFAULT = 18816;
constexpr std::array<int, 3> GVM_SKIN_STEP_KINDS = {18824, 18832, 18912};  // kinds 4, 5, 6
constexpr int GVM_SKIN_STEP_VIA_A = 19192;
constexpr int GVM_SKIN_STEP_VIA_B = 19200;
constexpr int GVM_SKIN_STEP_DESTINATION = 19208;
constexpr std::array<int, 3> GVM_SKIN_STEP_RAMPS = {19216, 19224, 19328};  // turn codes 3, 4, 5
constexpr std::array<int, 3> GVM_SKIN_STEP_CONGESTION = {19336, 19344, 19352};

// The route options 836766: the title bar, the six tiles (demonstration,
// delete, frequent places, recording, route detail, exchange; each normal,
// focused, pressed, disabled), the recording tile while a track is being
// recorded, and the back and map buttons of the title bar.
constexpr int GVM_SKIN_OPTIONS_TITLE = 18944;
constexpr int GVM_SKIN_OPTIONS_TILES = 15184;
constexpr int GVM_SKIN_OPTIONS_RECORDING = 15376;
constexpr int GVM_SKIN_ROUTE_BACK = 11848;
constexpr int GVM_SKIN_ROUTE_MAP = 11816;
