#pragma once
// The skin images of the track screens that no layout group names, chosen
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
