#pragma once
// The skin images of the nearby screens, offsets into the skin value
// record, chosen once here for the screens and the demo skin's builder.
// Buttons carry four faces 8 bytes apart (normal, focused, pressed,
// disabled); the title bars are single images.
//
// The result list: the title-bar buttons and the spare slot (the search
// city button's size) of the text-entry list screens.
constexpr int GVM_SKIN_NEARBY_BACK = 11848;
constexpr int GVM_SKIN_NEARBY_MAP = 11816;
constexpr int GVM_SKIN_NEARBY_SPARE = 12768;
// The nearby search: the range button (ours: wide enough for its text),
// the ten categories (five a page, 32 bytes apart) and the page buttons,
// as the layout places them.
constexpr int GVM_SKIN_NEARBY_RANGE = 20120;
constexpr int GVM_SKIN_NEARBY_CATEGORIES = 7984;
constexpr int GVM_SKIN_NEARBY_NEXT_PAGE = 7488;
constexpr int GVM_SKIN_NEARBY_PREVIOUS_PAGE = 7520;
// The search range: 500 m (shared with the voice alert's), then 1 to 20 km
// 32 bytes apart; OK and cancel.
constexpr int GVM_SKIN_RANGE_FIRST = 9344;
constexpr int GVM_SKIN_RANGE_NEXT = 14640;
constexpr int GVM_SKIN_RANGE_OK = 9408;
constexpr int GVM_SKIN_RANGE_CANCEL = 9440;
// The title bars of the three screens (ours).
constexpr int GVM_SKIN_NEARBY_SEARCH_TITLE = 20096;
constexpr int GVM_SKIN_SEARCH_RANGE_TITLE = 20104;
constexpr int GVM_SKIN_NEARBY_RESULTS_TITLE = 20112;
