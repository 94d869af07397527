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
// The district level buttons (up one level, take this district), the search
// menu's title bar, its entries and the venue page's rows: the layouts'
// faces where the tables name them.  The frequent places and road entries
// and the venues entry's face when the venue data is present are ours
// (the tables name images the settings menu keeps for its own entries).
constexpr int GVM_SKIN_DISTRICT_UP = 15632;
constexpr int GVM_SKIN_DISTRICT_TAKE = 15664;  // one face; ours the focused and disabled
constexpr int GVM_SKIN_DISTRICT_TAKE_FOCUSED = 2416;
constexpr int GVM_SKIN_DISTRICT_TAKE_DISABLED = 2424;
constexpr int GVM_SKIN_SEARCH_MENU_TITLE_BAR = 17816;
constexpr int GVM_SKIN_SEARCH_MENU_PREVIOUS = 7520;
constexpr int GVM_SKIN_SEARCH_MENU_NEXT = 7488;
constexpr int GVM_SKIN_SEARCH_MENU_FAVOURITES = 2336;
constexpr int GVM_SKIN_SEARCH_MENU_ROAD = 2368;
constexpr int GVM_SKIN_SEARCH_MENU_HISTORY = 7792;
constexpr int GVM_SKIN_SEARCH_MENU_MAP_POINT = 7824;
constexpr int GVM_SKIN_SEARCH_MENU_ADDRESS_BOOK = 7856;
constexpr int GVM_SKIN_SEARCH_MENU_CATEGORY = 7888;
constexpr int GVM_SKIN_SEARCH_MENU_DISTRICT = 7920;
constexpr int GVM_SKIN_SEARCH_MENU_TEXT_SEARCH = 7952;
constexpr int GVM_SKIN_SEARCH_MENU_VENUE_LIST = 2432;
constexpr int GVM_SKIN_SEARCH_MENU_VENUES = 2400;  // normal and focused
constexpr int GVM_SKIN_SEARCH_MENU_VENUES_FOCUSED = 2408;
constexpr int GVM_SKIN_SEARCH_MENU_SPARE = 19872;
constexpr int GVM_SKIN_SEARCH_MENU_STATIONS = 20456;
constexpr int GVM_SKIN_VENUE_ROW = 18360;
