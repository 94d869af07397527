// The table of every screen of the program with its handlers, handed to
// the toolkit's screen switching at start-up.
#include <array>

#include "shell/events/screen_table.h"

#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/demo/demo_screen.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_screen_records.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"

// Every screen of the program, in table order.  Screens whose own handlers
// are not written yet run the placeholder handlers, which show the screen id
// with a few texts and buttons and go back to the screen that opened them.
namespace {
// Builds the program's screen table at compile time and gives the toolkit access to it. Each entry
// of k_entries names a screen id and two flags; make_record turns it into a full handler record,
// taking the screen's own record where one of the record lists has the id and filling in
// placeholder handlers otherwise. make_table does this for the whole list, and the result sits in
// k_table, which is the state shared by the functions below. gvm_hmi_install_screen changes that
// table in place, while gvm_hmi_default_screen_record works from k_entries again and so is
// untouched by replacements.
struct screen_entry {
    uint32_t id;
    int owner;       // 8 dialogs and keyboard, 10 map, 11 search, 12 settings
    bool pen_hooks;  // the list screens and a few others fill the pen hooks
    bool layout;
};

// The position here is the index that gvm_hmi_screen_at takes, so inserting an entry in the middle
// shifts the index of those after it. Ids should stay unique: the lookups by id stop at the first
// match, so a second entry with the same id would be built into the table but could not be
// replaced by gvm_hmi_install_screen.
constexpr screen_entry k_entries[] = {
    {770407, 11, false, false},  {300680, 10, false, true},   {771630, 12, false, true},   {771730, 12, false, true},
    {771830, 12, false, true},   {771930, 12, false, true},   {772030, 12, false, true},   {772130, 12, false, true},
    {650100, 10, false, true},   {650200, 10, false, true},   {650500, 10, false, true},   {660001, 10, false, true},
    {770000, 12, false, true},   {770300, 11, true, true},    {770121, 11, true, true},    {770500, 11, false, true},
    {770400, 11, false, true},   {770401, 11, false, true},   {770402, 11, false, true},   {770403, 11, false, true},
    {770076, 12, false, true},   {777100, 12, false, true},   {770503, 11, false, true},   {770602, 11, false, true},
    {770621, 11, false, true},   {770603, 11, false, true},   {770604, 11, false, true},   {770642, 11, false, true},
    {770605, 12, false, true},   {770606, 12, false, true},   {770700, 12, false, true},   {770701, 12, false, true},
    {770702, 12, false, true},   {770703, 12, false, true},   {770707, 11, false, true},   {770708, 12, false, true},
    {770709, 12, false, true},   {680200, 11, false, true},   {680003, 11, false, true},   {680004, 11, false, true},
    {680500, 11, false, true},   {680600, 11, false, true},   {680700, 11, false, true},   {660300, 10, false, true},
    {701000, 10, false, true},   {670300, 10, false, true},   {660600, 10, false, true},   {670100, 10, false, true},
    {660400, 10, false, true},   {660500, 10, false, true},   {660700, 10, false, true},   {660800, 10, false, true},
    {661200, 10, false, true},   {661300, 10, false, true},   {661400, 10, false, true},   {661500, 10, false, true},
    {660010, 10, false, true},   {698068, 10, false, true},   {870000, 12, false, true},   {800003, 12, false, true},
    {800005, 12, false, true},   {800004, 12, false, true},   {800006, 11, true, true},    {800008, 8, true, true},
    {770104, 11, true, true},    {770105, 11, false, true},   {800000, 11, false, true},   {800009, 11, false, true},
    {800001, 8, false, true},    {800011, 8, false, true},    {800002, 8, false, true},    {770016, 11, true, true},
    {770017, 11, true, true},    {770018, 11, true, true},    {99999901, 12, false, true}, {836766, 10, false, false},
    {99999902, 12, false, true}, {99999903, 11, false, true}, {99999904, 11, false, true}, {99999905, 10, false, true},
    {99999907, 12, false, true}, {99999908, 12, false, true}, {99999906, 12, false, true}, {881103, 12, false, true},
    {881104, 12, false, true},   {881105, 12, false, true},   {881106, 12, false, true},   {660002, 11, false, true},
    {660003, 11, true, true},    {776655, 11, true, true},    {760082, 10, false, true},   {760083, 8, false, true},
    {881100, 12, false, true},   {881101, 12, false, true},   {881102, 12, false, true},   {830077, 12, false, true},
    {99999910, 8, false, true},  {881107, 11, true, true},    {881108, 11, true, true},    {881112, 12, false, false},
    {881110, 12, false, false},  {881111, 10, false, false},  {503, 12, false, false},     {504, 12, false, false},
    {891125, 11, false, false},  {891126, 11, false, false},  {870001, 12, false, true},
};
// Sizes k_table and bounds the index check in gvm_hmi_screen_at, so both follow the list by
// themselves.
constexpr int k_count = static_cast<int>(std::size(k_entries));
// Stops the build when an entry is added or dropped by accident; a deliberate change to the list
// has to change this number too.
static_assert(k_count == 107);

// The screens whose own handlers exist: the five dialogs and the name input,
// and the records the screens' rooms hand out.
constexpr auto dialog_record = gvm_hmi_screen_record;

// The arguments after the id are draw, input, enter, enter_from, resume and layout, in that order.
// make_record searches this list before the others, so a record here wins over one with the same
// id elsewhere.
constexpr gvm_screen k_dialogs[] = {
    dialog_record(GVM_SCREEN_MESSAGE_BOX, gvm_hmi_message_box_draw, gvm_hmi_message_box_input,
                  gvm_hmi_message_box_enter, gvm_hmi_message_box_enter_from, gvm_hmi_message_box_resume,
                  gvm_hmi_message_box_layout),
    dialog_record(GVM_SCREEN_CONFIRM_BOX, gvm_hmi_confirm_box_draw, gvm_hmi_confirm_box_input,
                  gvm_hmi_confirm_box_enter, gvm_hmi_confirm_box_enter_from, gvm_hmi_confirm_box_resume,
                  gvm_hmi_confirm_box_layout),
    dialog_record(GVM_SCREEN_FOLLOWUP_DIALOG, gvm_hmi_followup_draw, gvm_hmi_followup_input, gvm_hmi_followup_enter,
                  gvm_hmi_followup_enter_from, gvm_hmi_followup_resume, gvm_hmi_followup_layout),
    dialog_record(GVM_SCREEN_CHOICE4_DIALOG, gvm_hmi_choice4_draw, gvm_hmi_choice4_input, gvm_hmi_choice4_enter,
                  gvm_hmi_choice4_enter_from, gvm_hmi_choice4_resume, gvm_hmi_choice4_layout),
    dialog_record(GVM_SCREEN_COUNTDOWN_POPUP, gvm_hmi_countdown_draw, gvm_hmi_countdown_input, gvm_hmi_countdown_enter,
                  gvm_hmi_countdown_enter_from, gvm_hmi_countdown_resume, gvm_hmi_countdown_layout),
};

// The name input: its handlers and the three pen hooks of the keyboard.
constexpr gvm_screen name_input_record() {
    // dialog_record is given no pen hooks, so the record is made first and the three hooks are set
    // on the copy. That is why the keyboard has a function of its own instead of a row in
    // k_dialogs.
    gvm_screen r =
        dialog_record(GVM_SCREEN_KEYBOARD, gvm_hmi_name_input_draw, gvm_hmi_name_input_input, gvm_hmi_name_input_enter,
                      gvm_hmi_name_input_enter_from, gvm_hmi_name_input_resume, gvm_hmi_name_input_layout);
    r.pen_down_hook = gvm_hmi_name_input_pen_down;
    r.pen_up_hook = gvm_hmi_name_input_pen_up;
    r.pen_move_hook = gvm_hmi_name_input_pen_move;
    return r;
}

// Finds the record for one entry by trying the lists one after another and returning the first
// whose id matches, so the order of the loops decides between lists that share an id. It is
// constexpr because make_table runs it at compile time, which means the record lists must be
// constant expressions too; gvm_hmi_default_screen_record also calls it at run time. The entry's
// pen_hooks and layout flags count only when nothing matches: a record that is found is returned
// as it stands.
constexpr gvm_screen make_record(const screen_entry& e) {
    for (const gvm_screen& d : k_dialogs)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_SETTINGS_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_GPS_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_HELP_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_TRIPS_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_TRIP_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    // A single record, not a list, so its id is compared directly.
    if (e.id == GVM_DEMO_DRIVE_SCREEN_RECORD.id) return GVM_DEMO_DRIVE_SCREEN_RECORD;
    for (const gvm_screen& d : GVM_PLACES_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_SEARCH_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_SEARCH_MENU_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_NEARBY_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_ROUTE_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_POINT_MAP_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_PREVIEW_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    for (const gvm_screen& d : GVM_MAP_EXTRA_SCREEN_RECORDS)
        if (d.id == e.id) return d;
    // Tested after the lists, so a record with the keyboard's id in one of them would be taken
    // instead of this one.
    if (e.id == GVM_SCREEN_KEYBOARD) return name_input_record();
    // No list has the id: start from a value-initialised record, so that what is not set below
    // keeps its default. For example, an unmatched {770407, 11, false, false} would get the five
    // handlers from draw to resume and neither pen hooks nor layout, while an unmatched {800006,
    // 11, true, true} would get them all.
    gvm_screen r{};
    r.id = e.id;
    r.draw = gvm_placeholder_draw;
    r.input = gvm_placeholder_input;
    r.enter = gvm_placeholder_enter;
    r.enter_from = gvm_placeholder_enter_from;
    r.resume = gvm_placeholder_resume;
    // One placeholder function serves all three pen events.
    if (e.pen_hooks) {
        r.pen_down_hook = gvm_placeholder_pen_hook;
        r.pen_up_hook = gvm_placeholder_pen_hook;
        r.pen_move_hook = gvm_placeholder_pen_hook;
    }
    if (e.layout) r.layout = gvm_placeholder_layout;
    return r;
}

// Fills the table in the order of k_entries, so k_table[i] belongs to k_entries[i]. As k_table is
// constinit, this has to be evaluated at compile time; the table is therefore complete before any
// run-time initialisation, and a handler record that needs run-time work would break the build.
constexpr std::array<gvm_screen, k_count> make_table() {
    std::array<gvm_screen, k_count> t{};
    for (int i = 0; i < k_count; ++i) t[i] = make_record(k_entries[i]);
    return t;
}

// Constant-initialised with every screen's own handlers where they exist;
// gvm_hmi_install_screen replaces a record (tests put in screens of their
// own).
constinit std::array<gvm_screen, k_count> k_table = make_table();
}  // namespace

// Passes a pointer to k_table itself, not to a copy. The table has static storage, so the pointer
// stays valid for as long as the program runs.
void gvm_hmi_install_screen_table() { gvm_hmi_set_screen_table(k_table.data(), k_count); }

int gvm_hmi_screen_count() { return k_count; }

// The replacement keeps its place in the table, and the count does not change. It can't add a
// screen: an id missing from k_entries leaves the table as it was.
int gvm_hmi_install_screen(const gvm_screen& record) {
    for (gvm_screen& r : k_table)
        if (r.id == record.id) {
            // Copies the whole record, so the caller's own need not outlive the call, and handlers
            // left unset in it are not filled from the old one.
            r = record;
            return 1;
        }
    return 0;
}

// Builds the record afresh from the entry instead of reading k_table, which may hold a replacement
// by now. Handing the result to gvm_hmi_install_screen undoes that replacement.
gvm_screen gvm_hmi_default_screen_record(uint32_t id) {
    for (const screen_entry& e : k_entries)
        if (e.id == id) return make_record(e);
    // An unknown id yields a value-initialised record, not an error.
    return gvm_screen{};
}

// Accepts 0 to 106 and returns nullptr outside that range. The pointer leads into k_table, so a
// later gvm_hmi_install_screen for that screen shows through it.
const gvm_screen* gvm_hmi_screen_at(int index) { return index >= 0 && index < k_count ? &k_table[index] : nullptr; }
