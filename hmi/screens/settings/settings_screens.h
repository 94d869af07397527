#pragma once
// Services of the settings and information screens that the shell calls.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

// The state the room's screens start a run with.
void gvm_hmi_reset_settings_screens();

// The start-up disclaimer 870000: start-up enters it (customer mode-init,
// layout) and makes it current.
void gvm_hmi_disclaimer_layout();
void gvm_hmi_disclaimer_enter();
void gvm_hmi_disclaimer_enter_from(int32_t caller, int32_t param);
void gvm_hmi_disclaimer_resume(int32_t from);
void gvm_hmi_disclaimer_draw(const gvm_screen* record);
int32_t gvm_hmi_disclaimer_input(gvm_input_event* ev);

// The start-up reminder 870001, shown over the main map at its first
// drawing in a run when the reminder date has been reached.
void gvm_hmi_startup_reminder_layout();
void gvm_hmi_startup_reminder_enter();
void gvm_hmi_startup_reminder_enter_from(int32_t caller, int32_t param);
void gvm_hmi_startup_reminder_resume(int32_t from);
void gvm_hmi_startup_reminder_draw(const gvm_screen* record);
int32_t gvm_hmi_startup_reminder_input(gvm_input_event* ev);
// Packed dates: year << 16 | month << 8 | day; 0 no date, 0xFFFFFFFF never.
constexpr uint32_t GVM_DATE_NEVER = 0xFFFFFFFF;
// The due rule: a reminder date that is set (not 0) and not later than the
// last GPS date, compared as unsigned numbers (so "never" is never due).
bool gvm_hmi_startup_reminder_due(uint32_t reminder_date, uint32_t last_gps_date);
// The date 30 days after a packed date, or "never" when the date is not a
// valid one (month 1 to 12, the day within its month).
uint32_t gvm_hmi_reminder_date_after_30_days(uint32_t date);
// The reminder-check flag: 1 at the start of a run, cleared by the main
// map's first drawing.  The main map's drawing runs the check: at its first
// drawing in a run, when the reminder is due, the reminder is shown (1: the
// map's drawing ends there), else 0.
uint8_t& gvm_hmi_reminder_check_flag();
int gvm_hmi_check_startup_reminder();
// Opens the reminder over the main map just drawn: its enter-from with the
// caller 650100, 870001 made current directly, drawn at once.
void gvm_hmi_show_startup_reminder();
// How both start-up screens leave: the main map entered from `from`; with
// external control (configuration field 13 = 1) the start-up hand-over runs
// the command held since start-up, else the request file (the ready flag
// set first).  The screen to show.
int32_t gvm_hmi_finish_startup_screens(int32_t from);

// The main menu 770000.
int gvm_hmi_main_menu_layout();
void gvm_hmi_main_menu_enter();
void gvm_hmi_main_menu_enter_from(int32_t caller, int32_t param);
void gvm_hmi_main_menu_resume(int32_t from);
void gvm_hmi_main_menu_draw(const gvm_screen* record);
int32_t gvm_hmi_main_menu_input(gvm_input_event* ev);
int32_t gvm_hmi_main_menu_action(int button);
int32_t gvm_hmi_main_menu_key(gvm_input_event* ev);
void gvm_hmi_main_menu_draw_hint();
// What a test reads of the menu: its caller, focus and button list.
struct gvm_main_menu_view {
    int32_t caller;
    int focus;
    const gvm_button_list* list;
};
gvm_main_menu_view gvm_hmi_main_menu_view();

// The settings menu 770700: three pages of six cells, the entries of the
// settings pages, the factory reset and the touch calibration.  The pages
// lay it out again themselves before they return to it, so its page and
// focus stay.
int gvm_hmi_settings_menu_layout();
void gvm_hmi_settings_menu_enter();
void gvm_hmi_settings_menu_enter_from(int32_t caller, int32_t param);
// The single-toggle screen 99999902, the name search's hint: its check box
// toggles the settings' hint flag, its OK saves and goes back to 770016.
void gvm_hmi_toggle_setting_enter_from(int32_t caller, int32_t param);
void gvm_hmi_settings_menu_resume(int32_t from);
void gvm_hmi_settings_menu_draw(const gvm_screen* record);
int32_t gvm_hmi_settings_menu_input(gvm_input_event* ev);
int32_t gvm_hmi_settings_menu_action(int button);
int32_t gvm_hmi_settings_menu_key(gvm_input_event* ev);
// Enables the entries of a page (1 to 3) only.
void gvm_hmi_settings_menu_enable_page(int page);
void gvm_hmi_settings_menu_draw_help();
// The message box's OK: the settings back to their factory values.
void gvm_hmi_factory_reset(uint16_t unused);
// What a test reads of the menu: its caller, page, focus and button list.
struct gvm_settings_menu_view {
    int32_t caller;
    int page;
    int focus;
    const gvm_button_list* list;
};
gvm_settings_menu_view gvm_hmi_settings_menu_view();

// The display settings 770701: day and night by the clock or by hand, the
// start times, four map display options, on working copies.
int gvm_hmi_display_settings_layout();
void gvm_hmi_display_settings_enter();
void gvm_hmi_display_settings_enter_from(int32_t caller, int32_t param);
void gvm_hmi_display_settings_resume(int32_t from);
void gvm_hmi_display_settings_draw(const gvm_screen* record);
int32_t gvm_hmi_display_settings_input(gvm_input_event* ev);
int32_t gvm_hmi_display_settings_action(int button);
void gvm_hmi_display_settings_enable_page(int page);
void gvm_hmi_display_settings_marks();
// "07:00": hour and minute with two digits each, into at least 6 bytes.
void gvm_hmi_format_clock_time(int hour, int minute, char* out, size_t capacity);

// The route settings 770702: the route mode (1, 8, 2, 16), the current one
// or, from trip planning 770400, the trip's; OK plans an existing route
// again.
int gvm_hmi_route_settings_layout();
void gvm_hmi_route_settings_enter();
void gvm_hmi_route_settings_enter_from(int32_t caller, int32_t param);
void gvm_hmi_route_settings_resume(int32_t from);
void gvm_hmi_route_settings_draw(const gvm_screen* record);
int32_t gvm_hmi_route_settings_input(gvm_input_event* ev);
int32_t gvm_hmi_route_settings_action(int button);
void gvm_hmi_route_settings_apply();
int32_t gvm_hmi_route_settings_key(gvm_input_event* ev);
// The working mode (0 outside the screen's life).
uint16_t gvm_hmi_route_settings_working_mode();

// The map POI display 777100: the level-2 POI categories the map shows.
int gvm_hmi_poi_display_layout();
void gvm_hmi_poi_display_enter();
void gvm_hmi_poi_display_enter_from(int32_t caller, int32_t param);
void gvm_hmi_poi_display_resume(int32_t from);
void gvm_hmi_poi_display_draw(const gvm_screen* record);
int32_t gvm_hmi_poi_display_input(gvm_input_event* ev);
int32_t gvm_hmi_poi_display_action(int button);
// Loads the category table and the flags from the navigation state block;
// stores the flags into it and into the settings' copy.
void gvm_hmi_poi_display_load();
void gvm_hmi_poi_display_store();
void gvm_hmi_poi_display_marks();
// The table as loaded: its codes and selected flags.
struct gvm_poi_display_view {
    int count;
    const uint32_t* codes;
    const uint8_t* selected;
    int select_all;  // 1: the button selects every category
};
gvm_poi_display_view gvm_hmi_poi_display_view();
// The codes the screen never lists.
constexpr uint32_t GVM_POI_DISPLAY_EXCLUDED[] = {1906, 1908, 1909, 1910, 1924, 2404, 2405, 2401};
constexpr int GVM_POI_DISPLAY_MAX = 200;

// The traffic settings 503: traffic on and off, the update interval screen,
// a download now, the previous and next zone, the update time and the zone
// name.  Opened by the map screens' traffic button.
int gvm_hmi_traffic_settings_layout();
void gvm_hmi_traffic_settings_enter();
void gvm_hmi_traffic_settings_enter_from(int32_t caller, int32_t param);
void gvm_hmi_traffic_settings_resume(int32_t from);
void gvm_hmi_traffic_settings_draw(const gvm_screen* record);
int32_t gvm_hmi_traffic_settings_input(gvm_input_event* ev);
int32_t gvm_hmi_traffic_settings_action(int button);
struct gvm_traffic_settings_view {
    int32_t caller;
    int focus;
    const gvm_button_list* list;
};
gvm_traffic_settings_view gvm_hmi_traffic_settings_view();

// The traffic update interval 504: 5, 10 or 15 minutes and the
// route-planning option; OK writes them and downloads at once.
int gvm_hmi_traffic_update_layout();
void gvm_hmi_traffic_update_enter();
void gvm_hmi_traffic_update_enter_from(int32_t caller, int32_t param);
void gvm_hmi_traffic_update_resume(int32_t from);
void gvm_hmi_traffic_update_draw(const gvm_screen* record);
int32_t gvm_hmi_traffic_update_input(gvm_input_event* ev);
int32_t gvm_hmi_traffic_update_action(int button);
// The working choice the marks show.
struct gvm_traffic_update_view {
    int32_t caller;
    int focus;
    uint32_t minutes;
    bool route_option;
};
gvm_traffic_update_view gvm_hmi_traffic_update_view();

// The sound settings 770703 on three pages of working copies: the volume
// slider (at once to the device), mute, the announcement distance, the
// spoken options of the option string; OK writes them and saves with mask
// 3, every other way out gives the device the stored volume back.
constexpr int GVM_SOUND_SETTINGS_BUTTONS = 33;
int gvm_hmi_sound_settings_layout();
void gvm_hmi_sound_settings_enter();
void gvm_hmi_sound_settings_enter_from(int32_t caller, int32_t param);
void gvm_hmi_sound_settings_resume(int32_t from);
void gvm_hmi_sound_settings_draw(const gvm_screen* record);
int32_t gvm_hmi_sound_settings_input(gvm_input_event* ev);
int32_t gvm_hmi_sound_settings_action(int button);
void gvm_hmi_sound_settings_apply();
void gvm_hmi_sound_settings_restore_volume();
void gvm_hmi_sound_settings_enable_page(int page);
void gvm_hmi_sound_settings_marks();
void gvm_hmi_volume_thumb_place();
// A pen-down on page 1: beside the thumb on the track sets the volume at
// once, on the thumb drags it; the device gets it, saved with mask 2.
void gvm_hmi_volume_slider_pen(gvm_input_event* ev);
// While the thumb has the focus, keys 4 and 5 lower and raise the volume
// by 8191; 1 when the key was used.
int gvm_hmi_volume_keys(const gvm_input_event* ev);
// The index of a distance choice: 5 km 1, 10 km 2, anything else 0 (2 km).
int gvm_hmi_prompt_distance_index(int32_t km);
// The volume a touch at x on the track gives, -1 where the layout's track
// cannot be mapped (its right end not past its left end, or longer than
// 65535 pixels).
int32_t gvm_hmi_volume_slider_volume(int x);
// One step of a volume drag: the volume stored in the dragged variable,
// the map's volume bar kept shown (keep_bar 1), the screen drawn again.
void gvm_hmi_volume_drag_step(uint32_t* volume, int32_t value, int keep_bar);
// The working volume the slider drags.
uint32_t* gvm_hmi_sound_settings_volume_word();
struct gvm_sound_settings_view {
    int32_t caller;
    int page;
    int focus;
    int32_t volume;
    uint8_t mute;
    int16_t voice;
    uint8_t option[12];  // the working option characters 0..11 as 0 or 1
    int32_t distance_km;
};
gvm_sound_settings_view gvm_hmi_sound_settings_view();

// The over-speed alert 770708: three road groups (high, mid, low), each
// with its limit and off flag, and the switch for all; the address-book
// alert 770709: on or off and the distance.  OK writes the working copies
// and saves with mask 1.
int gvm_hmi_speed_alert_layout();
void gvm_hmi_speed_alert_enter();
void gvm_hmi_speed_alert_enter_from(int32_t caller, int32_t param);
void gvm_hmi_speed_alert_resume(int32_t from);
void gvm_hmi_speed_alert_draw(const gvm_screen* record);
int32_t gvm_hmi_speed_alert_input(gvm_input_event* ev);
int32_t gvm_hmi_speed_alert_action(int button);
// The ticks, boxes and pressable buttons of the working copies.
void gvm_hmi_speed_alert_state();
struct gvm_speed_alert_view {
    int32_t caller;
    int focus;
    uint16_t all_off;
    uint16_t off[3];   // high, mid, low
    int16_t limit[3];  // km/h
};
gvm_speed_alert_view gvm_hmi_speed_alert_view();
int gvm_hmi_address_alert_layout();
void gvm_hmi_address_alert_enter();
void gvm_hmi_address_alert_enter_from(int32_t caller, int32_t param);
void gvm_hmi_address_alert_resume(int32_t from);
void gvm_hmi_address_alert_draw(const gvm_screen* record);
int32_t gvm_hmi_address_alert_input(gvm_input_event* ev);
int32_t gvm_hmi_address_alert_action(int button);
void gvm_hmi_address_alert_state();
struct gvm_address_alert_view {
    int32_t caller;
    int focus;
    bool on;
    int16_t distance;  // metres
};
gvm_address_alert_view gvm_hmi_address_alert_view();

// The prompt dialect 770076: four dialects of the synthesized voice.
int gvm_hmi_dialect_layout();
void gvm_hmi_dialect_enter();
void gvm_hmi_dialect_enter_from(int32_t caller, int32_t param);
void gvm_hmi_dialect_resume(int32_t from);
void gvm_hmi_dialect_draw(const gvm_screen* record);
int32_t gvm_hmi_dialect_input(gvm_input_event* ev);
int32_t gvm_hmi_dialect_action(int button);
struct gvm_dialect_view {
    int32_t caller;
    int focus;
    int16_t dialect;
};
gvm_dialect_view gvm_hmi_dialect_view();

// The search options 881102: the search city following the car and the
// name-search hint, on working copies; OK writes both and saves with mask 1.
int gvm_hmi_search_options_layout();
void gvm_hmi_search_options_enter();
void gvm_hmi_search_options_enter_from(int32_t caller, int32_t param);
void gvm_hmi_search_options_resume(int32_t from);
void gvm_hmi_search_options_draw(const gvm_screen* record);
int32_t gvm_hmi_search_options_input(gvm_input_event* ev);
int32_t gvm_hmi_search_options_action(int button);
struct gvm_search_options_view {
    int32_t caller;
    int focus;
    uint16_t city;
    uint32_t hint;
};
gvm_search_options_view gvm_hmi_search_options_view();

// The navigation options 881101 on two pages: the junction photograph pair
// (exactly one set), the maneuver symbols, the automatic zoom; the
// demonstration repeat and the full map redraw (bits 8 to 11 of the display
// settings word).  OK writes them and saves with mask 1.
struct gvm_nav_options_copies {
    uint16_t photo = 1;
    uint16_t partner = 0;
    uint8_t symbols = 1;
    uint16_t zoom = 1;
    uint16_t repeat = 0;
    uint8_t redraw = 0;
};
// The copies of the stored values (the pair read as the map screens read
// it: the photograph only with the partner choice off), and written back
// (the display word's other bits kept).
gvm_nav_options_copies gvm_hmi_take_nav_options(const gvm_settings& s, const gvm_nav_state& nav);
void gvm_hmi_store_nav_options(const gvm_nav_options_copies& c, gvm_settings& s, gvm_nav_state& nav);
int gvm_hmi_nav_options_layout();
void gvm_hmi_nav_options_enter();
void gvm_hmi_nav_options_enter_from(int32_t caller, int32_t param);
void gvm_hmi_nav_options_resume(int32_t from);
void gvm_hmi_nav_options_draw(const gvm_screen* record);
int32_t gvm_hmi_nav_options_input(gvm_input_event* ev);
int32_t gvm_hmi_nav_options_action(int button);
void gvm_hmi_nav_options_apply_page();
struct gvm_nav_options_view {
    int32_t caller;
    int focus;
    int16_t page;
    gvm_nav_options_copies copies;
};
gvm_nav_options_view gvm_hmi_nav_options_view();

// The guidance prompt options 881100: the route mode question, the route
// overview and the resume question (32 bits); OK saves with mask 1.
int gvm_hmi_prompt_options_layout();
void gvm_hmi_prompt_options_enter();
void gvm_hmi_prompt_options_enter_from(int32_t caller, int32_t param);
void gvm_hmi_prompt_options_resume(int32_t from);
void gvm_hmi_prompt_options_draw(const gvm_screen* record);
int32_t gvm_hmi_prompt_options_input(gvm_input_event* ev);
int32_t gvm_hmi_prompt_options_action(int button);
struct gvm_prompt_options_view {
    int32_t caller;
    int focus;
    uint16_t route_mode;
    uint16_t overview;
    uint32_t resume;
};
gvm_prompt_options_view gvm_hmi_prompt_options_view();

// The name-search hint 99999902 over the name search 770016, which opens it
// from its draw through gvm_hmi_toggle_setting_enter_from with its own
// caller and parameter.  Close saves with mask 1 and returns to 770016.
int gvm_hmi_hint_screen_layout();
void gvm_hmi_hint_screen_enter();
void gvm_hmi_toggle_setting_enter_from(int32_t caller, int32_t param);
void gvm_hmi_hint_screen_resume(int32_t from);
void gvm_hmi_hint_screen_draw(const gvm_screen* record);
int32_t gvm_hmi_hint_screen_input(gvm_input_event* ev);
int32_t gvm_hmi_hint_screen_action(int button);
int32_t gvm_hmi_hint_screen_key(gvm_input_event* ev);
void gvm_hmi_hint_screen_draw_body();
struct gvm_hint_screen_view {
    int32_t caller;
    int32_t param;
    int focus;
};
gvm_hint_screen_view gvm_hmi_hint_screen_view();

// The screen orientation 830077: landscape or portrait, applied at once
// by OK (gvm_hmi_toggle_orientation) and saved with mask 1.
int gvm_hmi_orientation_layout();
void gvm_hmi_orientation_enter();
void gvm_hmi_orientation_enter_from(int32_t caller, int32_t param);
void gvm_hmi_orientation_resume(int32_t from);
void gvm_hmi_orientation_draw(const gvm_screen* record);
int32_t gvm_hmi_orientation_input(gvm_input_event* ev);
int32_t gvm_hmi_orientation_action(int button);
struct gvm_orientation_view {
    int32_t caller;
    int focus;
    uint8_t portrait;  // the working choice
};
gvm_orientation_view gvm_hmi_orientation_view();

// The skin and map style 99999901: two skins and up to three style packs
// previewed at once over the map; OK stores both and saves with mask 1,
// every other way out puts the stored ones back.
constexpr int GVM_SKIN_STYLE_LABELS = 10;
constexpr size_t GVM_SKIN_STYLE_LABEL_CHARS = 30;
struct gvm_skin_style_labels {
    char16_t skin[GVM_SKIN_STYLE_LABELS][GVM_SKIN_STYLE_LABEL_CHARS + 1];
    char16_t style[GVM_SKIN_STYLE_LABELS][GVM_SKIN_STYLE_LABEL_CHARS + 1];
};
// A GBK name field of `field_bytes` (at most 64 read, terminated or not)
// as a label of at most 30 characters, cut at a character.
void gvm_hmi_label_from_gbk(const char* field, size_t field_bytes, char16_t* out);
// The label of skin 1..3 (its colour scheme name, else "皮肤<n>") and of
// style 0..2 (its pack's name, else "表达<s+1>"), into 31 characters.
void gvm_hmi_skin_label(int skin, char16_t* out);
void gvm_hmi_style_label(int style, char16_t* out);
// Loads the files of style pack `style`; an index outside the installed
// packs loads the built-in style tables (without any pack the loaded
// styles stay).  Asks the map for a full redraw.
// The style index now in force (0 for the built-in tables).
int gvm_hmi_load_style_pack(int style);
int gvm_hmi_skin_style_layout();
void gvm_hmi_skin_style_enter();
void gvm_hmi_skin_style_enter_from(int32_t caller, int32_t param);
void gvm_hmi_skin_style_resume(int32_t from);
void gvm_hmi_skin_style_draw(const gvm_screen* record);
int32_t gvm_hmi_skin_style_input(gvm_input_event* ev);
int32_t gvm_hmi_skin_style_action(int button);
struct gvm_skin_style_view {
    int32_t caller;
    int focus;
    int selected_skin;
    int entry_skin;
    int previewed_skin;
    int selected_style;
    int loaded_style;  // the style pack whose files are in force
    int skin_count;
    int skin_switches;  // skin loads the page asked for since it opened
    const gvm_button_list* list;
};
gvm_skin_style_view gvm_hmi_skin_style_view();

// The records of the room's screens, which the shell's screen table holds
// from the start in place of the placeholders.
inline constexpr gvm_screen GVM_SETTINGS_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_DISCLAIMER, gvm_hmi_disclaimer_draw, gvm_hmi_disclaimer_input,
                          gvm_hmi_disclaimer_enter, gvm_hmi_disclaimer_enter_from, gvm_hmi_disclaimer_resume,
                          gvm_hmi_disclaimer_layout),
    gvm_hmi_screen_record(870001, gvm_hmi_startup_reminder_draw, gvm_hmi_startup_reminder_input,
                          gvm_hmi_startup_reminder_enter, gvm_hmi_startup_reminder_enter_from,
                          gvm_hmi_startup_reminder_resume, gvm_hmi_startup_reminder_layout),
    gvm_hmi_screen_record(GVM_SCREEN_MAIN_MENU, gvm_hmi_main_menu_draw, gvm_hmi_main_menu_input,
                          gvm_hmi_main_menu_enter, gvm_hmi_main_menu_enter_from, gvm_hmi_main_menu_resume,
                          [] { gvm_hmi_main_menu_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_SETTINGS_MENU, gvm_hmi_settings_menu_draw, gvm_hmi_settings_menu_input,
                          gvm_hmi_settings_menu_enter, gvm_hmi_settings_menu_enter_from, gvm_hmi_settings_menu_resume,
                          [] { gvm_hmi_settings_menu_layout(); }),
    gvm_hmi_screen_record(770701, gvm_hmi_display_settings_draw, gvm_hmi_display_settings_input,
                          gvm_hmi_display_settings_enter, gvm_hmi_display_settings_enter_from,
                          gvm_hmi_display_settings_resume, [] { gvm_hmi_display_settings_layout(); }),
    gvm_hmi_screen_record(770702, gvm_hmi_route_settings_draw, gvm_hmi_route_settings_input,
                          gvm_hmi_route_settings_enter, gvm_hmi_route_settings_enter_from,
                          gvm_hmi_route_settings_resume, [] { gvm_hmi_route_settings_layout(); }),
    gvm_hmi_screen_record(777100, gvm_hmi_poi_display_draw, gvm_hmi_poi_display_input, gvm_hmi_poi_display_enter,
                          gvm_hmi_poi_display_enter_from, gvm_hmi_poi_display_resume,
                          [] { gvm_hmi_poi_display_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRAFFIC_SETTINGS, gvm_hmi_traffic_settings_draw, gvm_hmi_traffic_settings_input,
                          gvm_hmi_traffic_settings_enter, gvm_hmi_traffic_settings_enter_from,
                          gvm_hmi_traffic_settings_resume, [] { gvm_hmi_traffic_settings_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRAFFIC_UPDATE, gvm_hmi_traffic_update_draw, gvm_hmi_traffic_update_input,
                          gvm_hmi_traffic_update_enter, gvm_hmi_traffic_update_enter_from,
                          gvm_hmi_traffic_update_resume, [] { gvm_hmi_traffic_update_layout(); }),
    gvm_hmi_screen_record(770703, gvm_hmi_sound_settings_draw, gvm_hmi_sound_settings_input,
                          gvm_hmi_sound_settings_enter, gvm_hmi_sound_settings_enter_from,
                          gvm_hmi_sound_settings_resume, [] { gvm_hmi_sound_settings_layout(); }),
    gvm_hmi_screen_record(770708, gvm_hmi_speed_alert_draw, gvm_hmi_speed_alert_input, gvm_hmi_speed_alert_enter,
                          gvm_hmi_speed_alert_enter_from, gvm_hmi_speed_alert_resume,
                          [] { gvm_hmi_speed_alert_layout(); }),
    gvm_hmi_screen_record(770709, gvm_hmi_address_alert_draw, gvm_hmi_address_alert_input, gvm_hmi_address_alert_enter,
                          gvm_hmi_address_alert_enter_from, gvm_hmi_address_alert_resume,
                          [] { gvm_hmi_address_alert_layout(); }),
    gvm_hmi_screen_record(770076, gvm_hmi_dialect_draw, gvm_hmi_dialect_input, gvm_hmi_dialect_enter,
                          gvm_hmi_dialect_enter_from, gvm_hmi_dialect_resume, [] { gvm_hmi_dialect_layout(); }),
    gvm_hmi_screen_record(881102, gvm_hmi_search_options_draw, gvm_hmi_search_options_input,
                          gvm_hmi_search_options_enter, gvm_hmi_search_options_enter_from,
                          gvm_hmi_search_options_resume, [] { gvm_hmi_search_options_layout(); }),
    gvm_hmi_screen_record(881101, gvm_hmi_nav_options_draw, gvm_hmi_nav_options_input, gvm_hmi_nav_options_enter,
                          gvm_hmi_nav_options_enter_from, gvm_hmi_nav_options_resume,
                          [] { gvm_hmi_nav_options_layout(); }),
    gvm_hmi_screen_record(881100, gvm_hmi_prompt_options_draw, gvm_hmi_prompt_options_input,
                          gvm_hmi_prompt_options_enter, gvm_hmi_prompt_options_enter_from,
                          gvm_hmi_prompt_options_resume, [] { gvm_hmi_prompt_options_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_NAME_SEARCH_HINT, gvm_hmi_hint_screen_draw, gvm_hmi_hint_screen_input,
                          gvm_hmi_hint_screen_enter, gvm_hmi_toggle_setting_enter_from, gvm_hmi_hint_screen_resume,
                          [] { gvm_hmi_hint_screen_layout(); }),
    gvm_hmi_screen_record(830077, gvm_hmi_orientation_draw, gvm_hmi_orientation_input, gvm_hmi_orientation_enter,
                          gvm_hmi_orientation_enter_from, gvm_hmi_orientation_resume,
                          [] { gvm_hmi_orientation_layout(); }),
    gvm_hmi_screen_record(99999901, gvm_hmi_skin_style_draw, gvm_hmi_skin_style_input, gvm_hmi_skin_style_enter,
                          gvm_hmi_skin_style_enter_from, gvm_hmi_skin_style_resume,
                          [] { gvm_hmi_skin_style_layout(); }),
};

// Enter the GPS status screen 770606.
void gvm_hmi_gps_status_enter_from(int32_t caller, int32_t param);
void gvm_hmi_sound_screen_set_mute(int flag);
uint16_t& gvm_hmi_gps_status_fresh();

// What the settings screens ask of the shell, installed at the start of
// every run: the GPS connection block the shell owns and the parameter save.
struct gvm_settings_screen_hooks {
    gvm_gps_connection* gps_connection = nullptr;
    int (*save_params)(uint32_t mask) = nullptr;  // gvm_hmi_save_params
    // The start-up hand-over of external commands: the ready flag (1: a
    // command runs as it arrives), the held command's code (2: one arrived
    // during start-up and waits), running the held command and the request
    // file of a folder (each returns the screen to show).
    int8_t* nav_command_ready = nullptr;
    uint8_t* nav_command_held = nullptr;
    int32_t (*run_held_command)(int32_t code) = nullptr;
    int32_t (*run_request_file)(const char* folder) = nullptr;
    // The factory reset: the settings and the navigation state back to their
    // defaults, the configuration file read and applied again, and the
    // address book's entry count the reset keeps.
    void (*reset_settings)() = nullptr;
    void (*reload_config)() = nullptr;
    int16_t* address_book_count = nullptr;
    // The whole option string applied to the guidance and the alerts.
    void (*apply_display_options)(const char* options) = nullptr;
};
void gvm_hmi_set_settings_screen_hooks(const gvm_settings_screen_hooks& hooks);
const gvm_settings_screen_hooks& gvm_hmi_settings_screen_hooks();

// The serial port screen 800004 as the GPS port scan meets it.
// The status line: the whole text when it is at most 50 display units wide
// (a character above U+00FF counts two), else its first 25 characters.
void gvm_hmi_gps_set_port_name(const char16_t* text);
const char16_t* gvm_hmi_gps_port_name();
// Positions the port list on a port "COM1:".."COM9:" (any letter case) and
// the rate list on a rate of the rate table; anything else leaves that list.
void gvm_hmi_gps_port_sync_lists(const char* port, uint32_t baud);
// Applies the lists' choice to the GPS connection block as the apply button
// does (port reset, save mask 0x100, reception restarted, scan stopped);
// without a choice the status line says so and nothing is applied.
int gvm_hmi_gps_port_apply();
