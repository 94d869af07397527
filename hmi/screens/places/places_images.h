#pragma once
// The skin images of the address-book screens that no layout group names,
// chosen once here for the screens and the demo skin's builder: the title
// bars of the list, the point edit, the sound choice, the groups and the
// group choice.  Offsets into the skin value record.
constexpr int GVM_SKIN_ADDR_LIST_TITLE = 17856;
constexpr int GVM_SKIN_POINT_EDIT_TITLE = 5360;
constexpr int GVM_SKIN_ADDR_SOUND_TITLE = 5368;
constexpr int GVM_SKIN_ADDR_GROUPS_TITLE = 5376;
constexpr int GVM_SKIN_GROUP_CHOICE_TITLE = 5384;
// The title bar's back and main-map faces.
constexpr int GVM_SKIN_PLACES_BACK = 11848;
constexpr int GVM_SKIN_PLACES_MAP = 11816;
