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
