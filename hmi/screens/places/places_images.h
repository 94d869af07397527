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
// The title bars of the destination history, the address-book import, the
// frequent places, their editor and the destination list, and the history's
// export button (normal, focused, pressed, disabled).
constexpr int GVM_SKIN_HISTORY_TITLE = 4544;
constexpr int GVM_SKIN_ADDR_IMPORT_TITLE = 4552;
constexpr int GVM_SKIN_FAV_PLACES_TITLE = 4560;
constexpr int GVM_SKIN_FAV_EDIT_TITLE = 4568;
constexpr int GVM_SKIN_DEST_LIST_TITLE = 4576;
constexpr int GVM_SKIN_HISTORY_EXPORT = 4424;
// The faces the layout groups name: the history's page keys (the page-down
// arrows follow the page-up ones), delete, clear (one face) and show; the frequent
// places' slots and edit key; the editor's labels, set keys, OK and cancel;
// the import's run, select-all, clear-all and tick faces; the destination
// list's group key.
constexpr int GVM_SKIN_HISTORY_PAGE_UP = 8464;
constexpr int GVM_SKIN_HISTORY_DELETE = 15520;
constexpr int GVM_SKIN_HISTORY_CLEAR = 15552;
constexpr int GVM_SKIN_HISTORY_SHOW = 19888;
constexpr int GVM_SKIN_FAV_HOME = 10912;
constexpr int GVM_SKIN_FAV_OFFICE = 10944;
constexpr int GVM_SKIN_FAV_PLACE = 10976;
constexpr int GVM_SKIN_FAV_EDIT = 10232;
constexpr int GVM_SKIN_FAV_LABEL_HOME = 11008;
constexpr int GVM_SKIN_FAV_LABEL_OFFICE = 11040;
constexpr int GVM_SKIN_FAV_LABEL_3 = 11072;
constexpr int GVM_SKIN_FAV_LABEL_4 = 11104;
constexpr int GVM_SKIN_FAV_SET = 19736;
constexpr int GVM_SKIN_FAV_OK = 9408;
constexpr int GVM_SKIN_FAV_CANCEL = 9440;
constexpr int GVM_SKIN_IMPORT_RUN = 9008;
constexpr int GVM_SKIN_IMPORT_SELECT_ALL = 9072;
constexpr int GVM_SKIN_IMPORT_CLEAR_ALL = 9104;
constexpr int GVM_SKIN_IMPORT_TICK = 14888;
constexpr int GVM_SKIN_DEST_LIST_GROUP = 12768;
