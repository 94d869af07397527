#pragma once
// The skin images of the track and trip screens that no layout group names, chosen
// once here for the screens and the demo skin's builder: the title bars of
// the track list, the track export and the track import.  Offsets into
// the skin value record.
constexpr int GVM_SKIN_TRACK_LIST_TITLE = 17808;
constexpr int GVM_SKIN_TRACK_EXPORT_TITLE = 17824;
constexpr int GVM_SKIN_TRACK_IMPORT_TITLE = 17832;
// The title bar's back and map buttons, the tick box, the select-all and
// clear-all faces.
constexpr int GVM_SKIN_TRACKS_BACK = 11848;
constexpr int GVM_SKIN_TRACKS_MAP = 11816;
constexpr int GVM_SKIN_TRACKS_TICK = 14888;
constexpr int GVM_SKIN_TRACKS_SELECT_ALL = 9072;
constexpr int GVM_SKIN_TRACKS_CLEAR_ALL = 9104;

// The trip screens' own: the title bars of the trip planning, the saved
// trips, the trip import and the trip export (17872, whose height the
// export's layout reads).
constexpr int GVM_SKIN_TRIP_PLAN_TITLE = 18048;
constexpr int GVM_SKIN_SAVED_TRIPS_TITLE = 18056;
constexpr int GVM_SKIN_TRIP_IMPORT_TITLE = 18064;
constexpr int GVM_SKIN_TRIP_EXPORT_TITLE = 17872;
// The faces the layout groups of the trip screens name: the trip
// planning's calculate, delete, point rows, point marks (start, via, avoid,
// destination), save as trip, saved trips and route mode; the saved trips'
// use, delete, rename, import, export and delete all; the transfer key.
constexpr int GVM_SKIN_TRIP_CALCULATE = 8832;
constexpr int GVM_SKIN_TRIP_DELETE_POINT = 8800;
constexpr int GVM_SKIN_TRIP_ROW = 18264;
// The rows' focused and pressed face (18264's own next slots belong to
// the volume bar).
constexpr int GVM_SKIN_TRIP_ROW_FOCUSED = 3504;
constexpr int GVM_SKIN_TRIP_START_MARK = 8608;
constexpr int GVM_SKIN_TRIP_VIA_MARK = 8640;
constexpr int GVM_SKIN_TRIP_AVOID_MARK = 8672;
constexpr int GVM_SKIN_TRIP_DEST_MARK = 8704;
constexpr int GVM_SKIN_TRIP_SAVE = 8736;
constexpr int GVM_SKIN_TRIP_LIST = 8768;
constexpr int GVM_SKIN_TRIP_ROUTE_MODE = 20056;
constexpr int GVM_SKIN_TRIP_USE = 8576;
constexpr int GVM_SKIN_TRIPS_DELETE = 8336;
constexpr int GVM_SKIN_TRIPS_RENAME = 8368;
constexpr int GVM_SKIN_TRIPS_IMPORT = 8400;
constexpr int GVM_SKIN_TRIPS_EXPORT = 8432;
// Delete all: faces of their own, as large as the layout's clear face 9104,
// whose label reads as clearing ticks: normal, then focused and pressed in
// one; disabled.
constexpr int GVM_SKIN_TRIPS_CLEAR = 3512;
constexpr int GVM_SKIN_TRIPS_CLEAR_DISABLED = 3528;
constexpr int GVM_SKIN_TRIP_IMPORT_RUN = 9008;
constexpr int GVM_SKIN_TRIP_EXPORT_RUN = 9008;
