#pragma once
// The skin images of the settings pages that no layout group names, chosen
// once here for the screens and the demo skin's builder: the title bars of
// the settings menu and its pages, the orientation and calibration entries
// of the menu, the time boxes of the display settings when the clock does
// not choose the colours, and the clear-all face of the POI display's
// select-all button.  Offsets into the skin value record; a button's
// focused, pressed and disabled images follow its normal one 8, 16 and 24
// bytes on (skin_buttons.h).
constexpr int GVM_SKIN_SETTINGS_MENU_TITLE = 17744;
constexpr int GVM_SKIN_DISPLAY_SETTINGS_TITLE = 17752;
constexpr int GVM_SKIN_ROUTE_SETTINGS_TITLE = 17768;
constexpr int GVM_SKIN_POI_DISPLAY_TITLE = 17776;
constexpr int GVM_SKIN_MENU_ORIENTATION = 7728;
constexpr int GVM_SKIN_MENU_CALIBRATION = 7760;
constexpr int GVM_SKIN_TIME_BOX_ACTIVE = 11264;
constexpr int GVM_SKIN_TIME_BOX_INACTIVE = 11272;
constexpr int GVM_SKIN_POI_SELECT_ALL = 9072;
constexpr int GVM_SKIN_POI_CLEAR_ALL = 9104;
// The transition effects option of the display settings (text, mark).
constexpr int GVM_SKIN_TRANSITIONS_TEXT = 2512;
// The distance line option's text.
constexpr int GVM_SKIN_DISTANCE_LINE_TEXT = 19256;
// The traffic settings 503 and the update interval 504: the title bars,
// the panel under 503's title bar, the buttons and labels, the static zone
// name and update time boxes (one image each).
constexpr int GVM_SKIN_TRAFFIC_SETTINGS_TITLE = 5008;
constexpr int GVM_SKIN_TRAFFIC_UPDATE_TITLE = 5016;
constexpr int GVM_SKIN_TRAFFIC_PANEL = 5024;
constexpr int GVM_SKIN_TRAFFIC_UPDATE_SETTINGS = 16976;
constexpr int GVM_SKIN_TRAFFIC_ON = 12440;
constexpr int GVM_SKIN_TRAFFIC_OFF = 12472;
constexpr int GVM_SKIN_TRAFFIC_REFRESH = 12504;
constexpr int GVM_SKIN_TRAFFIC_PREVIOUS = 12536;
constexpr int GVM_SKIN_TRAFFIC_NEXT = 12568;
constexpr int GVM_SKIN_TRAFFIC_ZONE_BOX = 12312;
constexpr int GVM_SKIN_TRAFFIC_TIME_BOX = 12320;
constexpr int GVM_SKIN_TRAFFIC_5_MINUTES = 4880;
constexpr int GVM_SKIN_TRAFFIC_10_MINUTES = 4912;
constexpr int GVM_SKIN_TRAFFIC_15_MINUTES = 4944;
constexpr int GVM_SKIN_TRAFFIC_IN_ROUTES = 4976;
// The title bar's map and back buttons, the radio and tick marks.
constexpr int GVM_SKIN_TITLE_MAP_BUTTON = 11816;
constexpr int GVM_SKIN_TITLE_BACK_BUTTON = 11848;
constexpr int GVM_SKIN_RADIO = 14864;
constexpr int GVM_SKIN_TICK = 14888;
