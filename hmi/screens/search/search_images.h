#pragma once
// The skin images of the search screens, offsets into the skin value
// record, chosen once here for the screens and the demo skin's builder.
// The title-bar buttons and the bar buttons under the title bar are the
// layouts' (four faces each: normal, focused, pressed, disabled 8 bytes
// apart); the name search's title bar and the picture drawn in it behind
// the typed query are ours.
constexpr int GVM_SKIN_NAME_SEARCH_BACK = 11848;
constexpr int GVM_SKIN_NAME_SEARCH_MAP = 11816;
constexpr int GVM_SKIN_SEARCH_CITY_BUTTON = 12768;
constexpr int GVM_SKIN_SEARCH_MENU_BUTTON = 12736;
constexpr int GVM_SKIN_NAME_SEARCH_TITLE_BAR = 1448;
constexpr int GVM_SKIN_NAME_SEARCH_TITLE = 1456;
