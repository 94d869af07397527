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
// The GPS screens: the title bars of the status screen, the serial port
// screen and the Bluetooth search; the sky plot picture (as large as the
// display, the plot drawn where the layout puts it); the satellite symbols
// (the radio's on and off faces); the serial port screen's heading picture;
// the list rows of the port, rate and device lists (normal, pressed,
// marked, -, focused, marked pressed, 8 bytes apart); the page arrows (up:
// normal, pressed, focused, disabled; down 32 bytes on); the apply (OK),
// cancel and scan buttons; the GPS source popup's Bluetooth option, its
// serial option's picture and its back button (the dialogs' cancel).
constexpr int GVM_SKIN_GPS_STATUS_TITLE = 17784;
constexpr int GVM_SKIN_SERIAL_PORT_TITLE = 17792;
constexpr int GVM_SKIN_BLUETOOTH_TITLE = 17800;
constexpr int GVM_SKIN_SKY_PLOT = 16128;
constexpr int GVM_SKIN_SATELLITE_RECEIVED = GVM_SKIN_RADIO;
constexpr int GVM_SKIN_SATELLITE_UNRECEIVED = GVM_SKIN_RADIO + 8;
constexpr int GVM_SKIN_PORT_HEADING = 18336;
constexpr int GVM_SKIN_LIST_ROW = 10152;
constexpr int GVM_SKIN_PAGE_ARROWS = 8464;
constexpr int GVM_SKIN_APPLY = 9408;
constexpr int GVM_SKIN_CANCEL = 9440;
constexpr int GVM_SKIN_SCAN = 10200;
constexpr int GVM_SKIN_GPS_BLUETOOTH = 19152;
constexpr int GVM_SKIN_GPS_SERIAL_PICTURE = 19184;
constexpr int GVM_SKIN_GPS_SOURCE_BACK = 16448;  // the dialogs' cancel, as large as 18704
// The sound settings 770703: the title bar, the volume slider's thumb (a
// run of three: normal, focused, pressed) and track, the distance box; the
// alert pages 770708 and 770709 and the dialect page 770076: their title
// bars, the greyed speed box.
constexpr int GVM_SKIN_SOUND_SETTINGS_TITLE = 17760;
constexpr int GVM_SKIN_VOLUME_TRACK = 10032;
constexpr int GVM_SKIN_VOLUME_THUMB = 10040;
constexpr int GVM_SKIN_DISTANCE_BOX = 10064;
constexpr int GVM_SKIN_SPEED_ALERT_TITLE = 17736;
constexpr int GVM_SKIN_ADDRESS_ALERT_TITLE = 17728;
constexpr int GVM_SKIN_DIALECT_TITLE = 17952;
constexpr int GVM_SKIN_SPEED_BOX = 9824;
constexpr int GVM_SKIN_SPEED_BOX_GREYED = 9832;
// The option pages: the title bars of the search, navigation and prompt
// options, of the skin and map style page and of the orientation page; the
// navigation options' page tabs; the orientation labels; the skin and
// style choices (unselected and selected faces, four images each), their
// marks and section labels; the name-search hint's picture, close button
// and switch (on and off faces: normal, focused, pressed).
constexpr int GVM_SKIN_SEARCH_OPTIONS_TITLE = 18104;
constexpr int GVM_SKIN_NAV_OPTIONS_TITLE = 18088;
constexpr int GVM_SKIN_PROMPT_OPTIONS_TITLE = 18096;
constexpr int GVM_SKIN_SKIN_STYLE_TITLE = 17880;
constexpr int GVM_SKIN_ORIENTATION_TITLE = 17888;
constexpr int GVM_SKIN_PAGE_1_TAB = 9600;
constexpr int GVM_SKIN_PAGE_2_TAB = 9632;
constexpr int GVM_SKIN_LANDSCAPE_LABEL = 19960;
constexpr int GVM_SKIN_PORTRAIT_LABEL = 19992;
constexpr int GVM_SKIN_CHOICE = 18360;
constexpr int GVM_SKIN_CHOICE_SELECTED = 17896;
constexpr int GVM_SKIN_CHOICE_MARK = 18472;
constexpr int GVM_SKIN_SKIN_HEADING = 10264;
constexpr int GVM_SKIN_STYLE_HEADING = 10296;
constexpr int GVM_SKIN_HINT_PICTURE = 16056;
constexpr int GVM_SKIN_HINT_CLOSE = 19424;
constexpr int GVM_SKIN_HINT_SWITCH_ON = 16080;
constexpr int GVM_SKIN_HINT_SWITCH_OFF = 16104;
