#pragma once
// The help room's services: the help pack, the help viewer 99999906, the
// version text and the about screen 770605, and their screen records.
#include <cstddef>
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

constexpr int32_t GVM_SCREEN_HELP_VIEWER = 99999906;
constexpr int32_t GVM_SCREEN_ABOUT = 770605;

// The display preset the drive of a demonstration replaced by preset 1
// (one value, -1 none, kept by the demonstrations and the drive screen):
// put back when it differs from the current one, then none is held (the
// drive's stop when the 3D demonstration 771630 opened it).
void gvm_hmi_apply_pending_view_preset();
// Keeps the current display preset and switches to preset 1 unless it is
// already 1 (then nothing is applied and the kept value is 1).
void gvm_hmi_force_demo_display_preset();
int32_t gvm_hmi_saved_demo_display_preset();

// ---------------------------------------------------------------------------
// The help pack "NaviHelp_<skin>.dll" of the resolution folder, mapped
// whole and read in place (help_pack_format.h).

// Closes a pack still open, then 1 when the file is there.
int gvm_hmi_help_pack_exists();
// Closes an open pack, maps the file and checks it: 0 open, 3 not a valid
// help pack (closed again), else the errno of the call that failed.
int gvm_hmi_help_pack_open();
// Safe when nothing is open.
void gvm_hmi_help_pack_close();
// The pack's file name for the current display and skin into out; false
// when it does not fit 512 characters (then there is no pack).
bool gvm_hmi_help_pack_path(char* out, size_t size);

// An element as the viewer holds it; element n is also button n.
struct gvm_help_element {
    uint8_t element_id;
    uint8_t type;
    uint16_t action;
    uint32_t argument;
    int32_t images[4];  // types 1, 2: normal, pressed, focused, disabled; -1 none
    uint8_t popup_id;   // type 1
    uint32_t text_index;
    uint32_t text_colour;  // 0x00BBGGRR
    uint8_t version_text;  // type 2: the version line instead of a table text
    uint8_t text_size;     // the stored size byte
    int32_t box_image;     // type 3
    uint16_t text_box[4];  // type 3: left and top offsets, width, height
};
struct gvm_help_page_info {
    uint16_t width;
    uint16_t height;
    int32_t background;  // -1 none
};

// Index of the first page with that id (16 bits), or -1.
int gvm_hmi_help_find_page(uint32_t page_id);
// Loads a page's elements (at most 200, only those inside the element
// table) into the list's buttons and `elements`: 0, 1 without an open
// pack or an argument, 3 when no page has the id.
int gvm_hmi_help_load_page(uint32_t page_id, gvm_button_list* list, gvm_help_element* elements,
                           gvm_help_page_info* info);
// Picture i: its packed pixels in the mapping with width, height and
// packed size; null for an index not below the count or a picture whose
// data does not lie inside the file.
const uint8_t* gvm_hmi_help_get_image(int index, uint16_t* width, uint16_t* height, uint32_t* length);
// Text i of the text table (its 1024-byte entry in the mapping), null when
// there is none.
const uint8_t* gvm_hmi_help_get_text(uint32_t index);
// Text i copied into out (at most 511 units, the entry's own terminator or
// its end, whichever comes first; out holds 512): false when there is none.
bool gvm_hmi_help_copy_text(uint32_t index, char16_t* out);
// 2 for 7, 3 for 8, 1 for any other size byte.
int gvm_hmi_help_text_size_code(uint8_t size_byte);
// "(SP%d)" with the map data's service-pack number, empty for 0; one shared
// buffer that each call overwrites.
const char16_t* gvm_hmi_get_service_pack_label();

// ---------------------------------------------------------------------------
// The version text: the 7-character map-data version and the service-pack
// label, into dst (capacity units with the terminator).
char16_t* gvm_hmi_get_version_text(char16_t* dst, int capacity);
// The version line "%s-%s" of the build label and the version text.
void gvm_hmi_version_line(char16_t* dst, int capacity);

// The about screen 770605 (parameter 999 adds the version number line).
int gvm_hmi_about_layout();
void gvm_hmi_about_enter_from(int32_t caller, int32_t param);
void gvm_hmi_about_draw(const gvm_screen* record);
int32_t gvm_hmi_about_input(gvm_input_event* ev);
int32_t gvm_hmi_about_action(int index);
int32_t gvm_hmi_about_key(gvm_input_event* ev);

// ---------------------------------------------------------------------------
// The help viewer 99999906, which owns the open pack from then on.
void gvm_hmi_help_viewer_enter_from(int32_t caller, int32_t param);
int gvm_hmi_help_viewer_layout();
void gvm_hmi_help_viewer_enter();
void gvm_hmi_help_viewer_resume(int32_t from);
void gvm_hmi_help_viewer_draw(const gvm_screen* record);
int32_t gvm_hmi_help_viewer_input(gvm_input_event* ev);
int32_t gvm_hmi_help_viewer_action(int index);
void gvm_hmi_help_clear_history();
// Goes to a page (its id taken as one byte): nothing when no page has it.
void gvm_hmi_help_go_to_page(uint32_t page_id);
// Runs demonstration 0 to 4 (the sample routes of 881112): the next screen.
int32_t gvm_hmi_help_demonstration(int number);
// What tests read of the viewer.
struct gvm_help_viewer_view {
    int32_t caller;
    int history_count;
    uint32_t history_page[100];
    int8_t history_focus[100];
    int focus;
    const gvm_button_list* list;
    const gvm_help_element* elements;
    gvm_help_page_info info;
};
gvm_help_viewer_view gvm_hmi_help_viewer_view();

// ---------------------------------------------------------------------------
// The demonstration hub 99999907, its standard button placer, and the 3D
// browse button help 881103 (demo_hub.cpp).
constexpr int32_t GVM_SCREEN_DEMO_HUB = 99999907;
constexpr int32_t GVM_SCREEN_BUTTON_GUIDE = 99999908;
constexpr int32_t GVM_SCREEN_3D_BUTTON_HELP = 881103;
constexpr int32_t GVM_SCREEN_HELP_SEQUENCE = 881104;
constexpr int32_t GVM_SCREEN_HELP_TOPICS = 881105;
constexpr int32_t GVM_SCREEN_HELP_TOPIC_PAGE = 881106;
constexpr int32_t GVM_SCREEN_GESTURE_GUIDE = 881110;
constexpr int32_t GVM_SCREEN_LANDMARK_DEMO = 771730;

// Button `index` of the shared array at (x, y), enabled; kinds 0 to 7 also
// take their size and pictures (kinds 1 to 3 no disabled picture), any
// other kind nothing more.
void gvm_hmi_place_standard_button(int index, int x, int y, int kind);

void gvm_hmi_demo_hub_enter_from(int32_t caller, int32_t param);
void gvm_hmi_demo_hub_enter();
void gvm_hmi_demo_hub_resume(int32_t from);
int gvm_hmi_demo_hub_layout();
void gvm_hmi_demo_hub_draw(const gvm_screen* record);
int32_t gvm_hmi_demo_hub_input(gvm_input_event* ev);
int32_t gvm_hmi_demo_hub_action(int button);
// The hint of the focused button (null: none).
const char16_t* gvm_hmi_demo_hub_hint(int button);
struct gvm_demo_hub_view {
    int32_t caller;
    int32_t param;
    int page;
    int focus;
    bool has_3d;
    int kinds[8];  // the placed kinds of buttons 6 to 13, -1 for none
    const gvm_button_list* list;
};
gvm_demo_hub_view gvm_hmi_demo_hub_view();

void gvm_hmi_button_help_enter_from(int32_t caller, int32_t param);
void gvm_hmi_button_help_enter();
void gvm_hmi_button_help_resume(int32_t from);
int gvm_hmi_button_help_layout();
void gvm_hmi_button_help_draw(const gvm_screen* record);
int32_t gvm_hmi_button_help_input(gvm_input_event* ev);
int32_t gvm_hmi_button_help_action(int button);
struct gvm_button_help_view {
    int32_t caller;
    int focus;
    int area;
    int shown_picture;  // the skin entry the drawing shows
    const gvm_button_list* list;
};
gvm_button_help_view gvm_hmi_button_help_view();

// ---------------------------------------------------------------------------
// The button guide page 99999908 in five sections (button_guide.cpp).
void gvm_hmi_button_guide_enter_from(int32_t caller, int32_t section);
void gvm_hmi_button_guide_enter();
void gvm_hmi_button_guide_resume(int32_t from);
int gvm_hmi_button_guide_layout();
void gvm_hmi_button_guide_draw(const gvm_screen* record);
int32_t gvm_hmi_button_guide_input(gvm_input_event* ev);
int32_t gvm_hmi_button_guide_action(int button);
struct gvm_button_guide_view {
    int32_t caller;
    int section;   // the section laid out (1 to 5)
    int selected;  // -1 none
    int count;     // buttons of the section
    int picture;   // the skin entry the next drawing shows, 0 none
    const gvm_button_list* list;
};
gvm_button_guide_view gvm_hmi_button_guide_view();

// ---------------------------------------------------------------------------
// The illustrated help pages 881110, 881104, 881105 and 881106
// (illustrated_pages.cpp), one set of handlers each.
struct gvm_illustrated_view {
    int32_t caller;
    int32_t param;
    int page;
    int selected;
    int picture;  // the skin entry of the page picture, 0 none
    const gvm_button_list* list;
};
gvm_illustrated_view gvm_hmi_illustrated_view(int32_t screen);
// The handlers of each of the four screens (instantiated for their ids).
template <int32_t S>
void gvm_hmi_illustrated_enter();
template <int32_t S>
void gvm_hmi_illustrated_enter_from(int32_t caller, int32_t param);
template <int32_t S>
void gvm_hmi_illustrated_resume(int32_t from);
template <int32_t S>
void gvm_hmi_illustrated_layout();
template <int32_t S>
void gvm_hmi_illustrated_draw(const gvm_screen* record);
template <int32_t S>
int32_t gvm_hmi_illustrated_input(gvm_input_event* ev);
template <int32_t S>
constexpr gvm_screen gvm_hmi_illustrated_record() {
    return gvm_hmi_screen_record(S, gvm_hmi_illustrated_draw<S>, gvm_hmi_illustrated_input<S>,
                                 gvm_hmi_illustrated_enter<S>, gvm_hmi_illustrated_enter_from<S>,
                                 gvm_hmi_illustrated_resume<S>,
                                 S == GVM_SCREEN_GESTURE_GUIDE ? nullptr : gvm_hmi_illustrated_layout<S>);
}

// ---------------------------------------------------------------------------
// The demonstration pages (demonstrations.cpp): the sample-route
// demonstration 881112, the 3D demonstration 771630, the landmark menu
// 771730 and the landmark pages 771830, 771930, 772030 and 772130.  The
// first three hold the user's junction options from their enter-from until
// the user leaves these pages, the drive 650500 and the rotation screen
// 300680 they open.
struct gvm_demonstration_view {
    int32_t caller;
    int32_t param;
    int selected;
    int pen_parity;
    bool options_held;
    uint16_t held_photo_option, held_partner_option;
    const gvm_button_list* list;
};
gvm_demonstration_view gvm_hmi_demonstration_view(int32_t screen);
void gvm_hmi_reset_demonstrations();
template <int32_t S>
void gvm_hmi_demonstration_enter();
template <int32_t S>
void gvm_hmi_demonstration_enter_from(int32_t caller, int32_t param);
template <int32_t S>
void gvm_hmi_demonstration_resume(int32_t from);
template <int32_t S>
void gvm_hmi_demonstration_layout();
template <int32_t S>
void gvm_hmi_demonstration_draw(const gvm_screen* record);
template <int32_t S>
int32_t gvm_hmi_demonstration_input(gvm_input_event* ev);
template <int32_t S>
constexpr gvm_screen gvm_hmi_demonstration_record() {
    // 881112 has no layout slot: its enter lays it out.
    return gvm_hmi_screen_record(S, gvm_hmi_demonstration_draw<S>, gvm_hmi_demonstration_input<S>,
                                 gvm_hmi_demonstration_enter<S>, gvm_hmi_demonstration_enter_from<S>,
                                 gvm_hmi_demonstration_resume<S>,
                                 S == 881112 ? nullptr : gvm_hmi_demonstration_layout<S>);
}

// Where a skin picture is drawn from (gvm_hmi_draw_bitmap's kind).
int gvm_hmi_help_picture_source(uint32_t handle);
// The states of the hub, the 3D browse button help, the guide page and
// the illustrated pages at the start of a run.
void gvm_hmi_reset_demo_hub();
void gvm_hmi_reset_button_guide();
void gvm_hmi_reset_illustrated_pages();

// The room's state at the start of a run (the pack closed).
void gvm_hmi_reset_help_screens();

// The records of the room's screens, which the shell's table holds from the
// start in place of placeholders.
inline constexpr gvm_screen GVM_HELP_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_HELP_VIEWER, gvm_hmi_help_viewer_draw, gvm_hmi_help_viewer_input,
                          gvm_hmi_help_viewer_enter, gvm_hmi_help_viewer_enter_from, gvm_hmi_help_viewer_resume,
                          [] { gvm_hmi_help_viewer_layout(); }),
    gvm_hmi_screen_record(
        GVM_SCREEN_ABOUT, gvm_hmi_about_draw, gvm_hmi_about_input, [] { gvm_hmi_about_layout(); },
        gvm_hmi_about_enter_from, [](int32_t) { gvm_hmi_about_layout(); }, [] { gvm_hmi_about_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_DEMO_HUB, gvm_hmi_demo_hub_draw, gvm_hmi_demo_hub_input, gvm_hmi_demo_hub_enter,
                          gvm_hmi_demo_hub_enter_from, gvm_hmi_demo_hub_resume, [] { gvm_hmi_demo_hub_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_3D_BUTTON_HELP, gvm_hmi_button_help_draw, gvm_hmi_button_help_input,
                          gvm_hmi_button_help_enter, gvm_hmi_button_help_enter_from, gvm_hmi_button_help_resume,
                          [] { gvm_hmi_button_help_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_BUTTON_GUIDE, gvm_hmi_button_guide_draw, gvm_hmi_button_guide_input,
                          gvm_hmi_button_guide_enter, gvm_hmi_button_guide_enter_from, gvm_hmi_button_guide_resume,
                          [] { gvm_hmi_button_guide_layout(); }),
    gvm_hmi_illustrated_record<GVM_SCREEN_GESTURE_GUIDE>(),
    gvm_hmi_illustrated_record<GVM_SCREEN_HELP_SEQUENCE>(),
    gvm_hmi_illustrated_record<GVM_SCREEN_HELP_TOPICS>(),
    gvm_hmi_illustrated_record<GVM_SCREEN_HELP_TOPIC_PAGE>(),
    gvm_hmi_demonstration_record<881112>(),
    gvm_hmi_demonstration_record<771630>(),
    gvm_hmi_demonstration_record<GVM_SCREEN_LANDMARK_DEMO>(),
    gvm_hmi_demonstration_record<771830>(),
    gvm_hmi_demonstration_record<771930>(),
    gvm_hmi_demonstration_record<772030>(),
    gvm_hmi_demonstration_record<772130>(),
};
