#pragma once
// The skin images of the map screens (byte offsets of their 8-byte skin
// images in the skin value record), shared with the pack builder, which
// draws the demo skins' faces at these offsets.
//
// A button group is four images 8 bytes apart in the order a button record
// keeps them: normal, pressed, focused, disabled.  Each group is as large
// as the image the layout tables size the button by (`sized_by`).
#include <array>

constexpr int GVM_SKIN_GROUP_IMAGES = 4;
constexpr int GVM_SKIN_GROUP_BYTES = 8 * GVM_SKIN_GROUP_IMAGES;

// The common map buttons.  Volume: six groups, by display preset (1, 2,
// any other) and, within each, unmuted then muted.  View mode: north-up,
// then perspective (heading-up shows the compass table).  GPS status: the
// receiver's group, then the replay's; the single image of a simulated
// drive after them.  The zoom-bar steps to levels 7, 5 and 2.  Zoom in and
// zoom out lie where the layout names them.
constexpr int GVM_SKIN_VOLUME_GROUPS = 2928;                                                  // 6 groups
constexpr int GVM_SKIN_VIEW_MODE_GROUPS = GVM_SKIN_VOLUME_GROUPS + 6 * GVM_SKIN_GROUP_BYTES;  // 2 groups
constexpr int GVM_SKIN_GPS_GROUPS = GVM_SKIN_VIEW_MODE_GROUPS + 2 * GVM_SKIN_GROUP_BYTES;     // 2 groups
constexpr int GVM_SKIN_GPS_SIMULATION = GVM_SKIN_GPS_GROUPS + 2 * GVM_SKIN_GROUP_BYTES;       // 1 image
constexpr int GVM_SKIN_ZOOM_STEP_GROUPS = GVM_SKIN_GPS_SIMULATION + 8;                        // 3 groups
constexpr int GVM_SKIN_ZOOM_IN_GROUP = 11400;
constexpr int GVM_SKIN_ZOOM_OUT_GROUP = 11432;
// The view buttons: the position code's group; the three display presets,
// each a normal group then a selected group; the traffic button's eight
// groups by download state (idle, downloading 1 and 2, ready, receiving 1
// and 2, error, off).
constexpr int GVM_SKIN_POSITION_CODE_GROUP = GVM_SKIN_ZOOM_STEP_GROUPS + 3 * GVM_SKIN_GROUP_BYTES;
constexpr int GVM_SKIN_PRESET_GROUPS = 18960;   // 6 groups
constexpr int GVM_SKIN_TRAFFIC_GROUPS = 12056;  // 8 groups
constexpr int GVM_SKIN_TRAFFIC_STATES = 8;
// The car in the perspective view, the centre mark of a map not following
// the car, and the digits 0 to 9 of the distance and scale read-outs.
constexpr int GVM_SKIN_CAR_3D = GVM_SKIN_POSITION_CODE_GROUP + GVM_SKIN_GROUP_BYTES;
constexpr int GVM_SKIN_CENTRE_MARK = GVM_SKIN_CAR_3D + 8;
constexpr int GVM_SKIN_DIGITS = GVM_SKIN_CENTRE_MARK + 8;  // 10 images
// The main map's own buttons: the tool bar's main menu, name search and
// nearby search groups, 32 bytes apart; its route options group; the side
// panel switch's close group, then its open group; the status strip's
// image; the repeat group.  The navigation badge of a map with a route
// (the layout's overlay position); the no-signal mark blended over the
// map's top-left corner.
constexpr int GVM_SKIN_TOOL_BAR_GROUPS = 11472;  // 3 groups
constexpr int GVM_SKIN_ROUTE_OPTIONS_GROUP = 6968;
constexpr int GVM_SKIN_PANEL_SWITCH_GROUPS = 6632;  // 2 groups
constexpr int GVM_SKIN_STATUS_STRIP = 11280;
constexpr int GVM_SKIN_REPEAT_GROUP = 18776;
constexpr int GVM_SKIN_NAV_BADGE = 7032;
constexpr int GVM_SKIN_NO_SIGNAL = 20328;
// The demonstration drive's own buttons: the empty slot's image (never
// drawn), the stop group, the browse toggle's group while the map follows
// the car and while it is browsed, the slower and faster groups, the image
// the layout sizes the speed level by and the five level images (level 1
// first).
constexpr int GVM_SKIN_DEMO_EMPTY = 6712;
constexpr int GVM_SKIN_DEMO_STOP_GROUP = 16280;
constexpr int GVM_SKIN_DEMO_FOLLOW_GROUP = 11688;
constexpr int GVM_SKIN_DEMO_BROWSE_GROUP = 15560;
constexpr int GVM_SKIN_DEMO_SLOWER_GROUP = 15416;
constexpr int GVM_SKIN_DEMO_FASTER_GROUP = 15384;
constexpr int GVM_SKIN_DEMO_LEVEL_SIZE = 15448;
constexpr int GVM_SKIN_DEMO_LEVELS = 15592;  // 5 images
// The speed-camera approach bar: the icons behind it (the general camera,
// then by speed limit: below 50, 50s, 60s, then one a ten km/h from the
// 70s to the 160s), the bar inside each icon's lower part; one segment of
// the bar.
constexpr int GVM_SKIN_CAMERA_BAR_ICONS = 20184;  // 14 images
constexpr int GVM_SKIN_CAMERA_BAR_ICON_COUNT = 14;
constexpr int GVM_SKIN_CAMERA_BAR_SEGMENT = 20304;
// The POI balloon at the map cursor: one POI there, several.
constexpr int GVM_SKIN_POI_BALLOON_ONE = 20312;
constexpr int GVM_SKIN_POI_BALLOON_MANY = 20320;
// The sky strip of the perspective view by day and by night: as wide as
// the display, as high as the strip over the 3D map, seamless end to end.
constexpr int GVM_SKIN_SKY_DAY = 20336;
constexpr int GVM_SKIN_SKY_NIGHT = 20344;
// The user points' icons on the map: the address book's own icons (values
// 0 to 63), the small pin and the large pin (values 999 and up).
constexpr int GVM_SKIN_USER_POINT_ICONS = 5064;
constexpr int GVM_SKIN_PIN_SMALL = 5232;
constexpr int GVM_SKIN_PIN_LARGE = 5296;
// The car of the flat views is the direction table's image of its angle
// (skins/skin_tables.h): the first one in heading-up.

// The image a group of the map buttons is sized by, for the pack builder.
struct gvm_map_image_group {
    int at;
    int groups;
    int sized_by;
    const char* label;  // the demo faces' label of each group, '|' between groups
};
constexpr std::array<gvm_map_image_group, 7> GVM_MAP_BUTTON_GROUPS = {{
    {GVM_SKIN_VOLUME_GROUPS, 6, 1808, "VOL1|MUTE1|VOL2|MUTE2|VOL|MUTE"},
    {GVM_SKIN_VIEW_MODE_GROUPS, 2, 11328, "N|3D"},
    {GVM_SKIN_GPS_GROUPS, 2, 18840, "GPS|LOG"},
    {GVM_SKIN_ZOOM_STEP_GROUPS, 3, 11680, "7|5|2"},
    {GVM_SKIN_POSITION_CODE_GROUP, 1, 2480, "CODE"},
    {GVM_SKIN_PRESET_GROUPS, 6, 1608, "P1|P1*|P2|P2*|P3|P3*"},
    {GVM_SKIN_TRAFFIC_GROUPS, 8, 5528, "TMC|TMC.|TMC:|TMC+|RX|RX.|ERR|OFF"},
}};

// The facility row of the guidance panels: the map window's car point
// moves right by its width once the facility list was drawn.
constexpr int GVM_SKIN_FACILITY_ROW = 4480;
// The facility list's row images: four sets (exits and ramps, service
// areas, forks, toll stations), each one image per row 0, 1 and 2 (row 0
// the lowest on the screen).  The first set is the one the layout tables
// size the rows by.
constexpr std::array<std::array<int, 3>, 4> GVM_SKIN_FACILITY_ROWS = {{
    {4536, 4480, 4488},
    {20760, 20768, 20776},
    {20784, 20792, 20800},
    {16776, 16784, 16792},
}};
// The next-maneuver panel's turn images, all as large as the default one
// (which also places the route detail area beside the panel): the default
// for a maneuver without a turn (and no maneuver), then turn classes 1 to 6
// (slight right, right, sharp right, sharp left, left, slight left).
constexpr int GVM_SKIN_TURN_DEFAULT = 4848;
constexpr int GVM_SKIN_TURN_CLASSES = 20712;  // 6 images
// The traffic ticker's background, as large as its box.
constexpr int GVM_SKIN_TICKER_BACK = 16800;
// The zoom-in button, whose width the map window's car point gives way to.
constexpr int GVM_SKIN_ZOOM_IN = 11400;
// The volume bar over the map: the bar (as large as the map window's
// volume bar), its knob, and the speaker and the muted speaker at its
// bottom left.
constexpr int GVM_SKIN_VOLUME_BAR = 18272;
constexpr int GVM_SKIN_VOLUME_KNOB = 18280;
constexpr int GVM_SKIN_VOLUME_SPEAKER = 18288;
constexpr int GVM_SKIN_VOLUME_MUTED = 18296;

// The junction panel.  Facility pictures of facility kinds 1 to 6 (exit,
// entrance, toll station, service area, service area with fuel, tunnel)
// and the maneuver pictures of picture codes 0 to 5 (a fork both ways, an
// exit ramp, an entrance ramp, a toll station, two service areas), each
// four variants 8 bytes apart: by day and by night over the map, then by
// day and by night as the column of the landscape-column orientation.
// The panel's header (the distance box and the approach bar in it), the
// header across the whole display over a photograph, the frame over the
// panel, the column's right edge, the approach bar's background on the
// full-width header and its segments there and in the panel header.
constexpr int GVM_SKIN_JUNCTION_VARIANTS = 4;
// Each picture's four variants fill one free run of the record, so the
// kinds and codes lie where such runs are.
constexpr std::array<int, 6> GVM_SKIN_FACILITY_PICTURES = {10600, 10632, 10664, 10696, 17552, 17584};
constexpr std::array<int, 6> GVM_SKIN_MANEUVER_PICTURES = {17616, 12328, 12360, 12392, 18136, 18168};
constexpr int GVM_SKIN_PANEL_HEADER = 20512;
constexpr int GVM_SKIN_FULL_HEADER = 20520;
constexpr int GVM_SKIN_PANEL_FRAME = 20528;
constexpr int GVM_SKIN_COLUMN_EDGE = 20536;
constexpr int GVM_SKIN_APPROACH_BAR_BACK = 20544;
constexpr int GVM_SKIN_APPROACH_SEGMENT_FULL = 20552;
constexpr int GVM_SKIN_APPROACH_SEGMENT_PANEL = 20560;
// The variant of a picture: night 0 or 1, column 0 or 1.
constexpr int gvm_skin_junction_variant(int night, int column) { return 8 * ((column ? 2 : 0) + (night ? 1 : 0)); }
