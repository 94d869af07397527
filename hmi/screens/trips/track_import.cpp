// The track import 770621: the tracks of the exchange file HisTrack (those
// the shell accepted) on rows of its own with a tick each and its own
// scroll bar; select all / clear all; the import of the ticked tracks into
// the history track list, a name clash asked through the four-choice
// dialog (overwrite, skip, overwrite all, stop), the full list told at the
// first new track past five.
#include <algorithm>
#include <cstring>

#include "device/fix/fix_handling.h"
#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trips_images.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Returned by the action and input handlers to say that this screen stays current; a different
// number names the screen to go to.
constexpr int32_t k_self = GVM_SCREEN_TRACK_IMPORT;
constexpr int k_row_image = 8528;
constexpr int k_page_up_image = 8464, k_page_down_image = 8496;
// Bounds of the tick buttons. The upper one is also the size of the position tables in the layout,
// so raising it means adding positions there.
constexpr int k_ticks_least = 4, k_ticks_most = 6;
// A name field is handled as 20 units, so the copies made for display have 21, keeping a zero at
// the end even when a name fills the field.
constexpr int k_name_units = 20;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// Duplicate policies: ask (0 after an overwrite, 1 after a skip), overwrite
// all, stop.
constexpr int k_overwrite_all = 3, k_stop = 4;

// Kept at file level because an import is interrupted by the clash dialog: policy, cursor and work
// must still hold when gvm_hmi_track_import_resume takes it up again. A null list.first means that
// the layout has not run yet.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_TRACK_IMPORT_BACK;
    int pressed = -1;
    // Index of the file track on the top row; a row or tick r stands for track first + r.
    int16_t first = 0;
    int rows = 0;
    int first_row = 0;
    int first_tick = 0;
    int tick_count = 0;
    int n = 0;
    int left_out = 0;
    int32_t thumb_top = 0, thumb_bottom = 0;
    // Indexed by file track, not by row, so ticks survive paging.
    uint8_t ticks[GVM_HISTORY_TRACKS] = {};
    // What the next press of the select button does: 1 ticks everything, 0 clears. Ticking single
    // rows does not change it.
    int select_all = 1;
    int policy = 0;
    // The last file track the run has taken up, -1 before the first. A resumed run starts one past
    // it.
    int cursor = -1;
    // Copy of the track being imported; the overwrite callbacks write it after the dialog has
    // closed.
    gvm_gps_track work{};
};
screen_state g;

const auto& layout() { return gvm_hmi_layout_set().TrackImportLayout; }
void draw_now() { gvm_hmi_track_import_draw(nullptr); }

// The scroll bar between the page keys: its column, the track between the
// arrows (the page-down key's top is the track's bottom).
struct bar_geometry {
    int x, width, arrow, top, bottom;
};
// The arrow size comes from the page-up image. With page_up_y 60, an image 40 high and page_down_y
// 300, the track runs from 100 to 300, a length of 200.
bar_geometry bar() {
    const auto& L = layout();
    const gvm_skin_image up = gvm_hmi_skin_image(k_page_up_image);
    return {L.page_up_x, up.width, up.height, L.page_up_y + up.height, L.page_down_y};
}

// Null for an index outside the listed tracks or without the shell's hook, so callers must test
// the result before reading it.
const gvm_gps_track* file_track(int i) {
    const auto record = gvm_hmi_screen_hooks().import_record;
    if (i < 0 || i >= g.n || !record) return nullptr;
    return reinterpret_cast<const gvm_gps_track*>(record(static_cast<uint32_t>(i)));
}

bool any_ticked() {
    for (int i = 0; i < g.n; ++i)
        if (g.ticks[i]) return true;
    return false;
}

// The thumb over the track: its share of the file tracks, at the first
// visible one, ending at the track's bottom on the last page.
void thumb() {
    const bar_geometry b = bar();
    const int length = b.bottom - b.top;
    // Nothing to divide by, or no room: the thumb takes the whole track.
    if (g.n <= 0 || g.rows <= 0 || length <= 0) {
        g.thumb_top = b.top;
        g.thumb_bottom = b.bottom;
        return;
    }
    // With a length of 200, 5 tracks and 4 rows the size is 200 * 4 / 5 = 160. On the first page
    // the thumb covers 0 to 160 of the track; after page down first is 4, the last-page case
    // applies and it covers 40 to 200. Multiplying before dividing keeps the integer result from
    // dropping to zero.
    int size = g.n > g.rows ? length * g.rows / g.n : length;
    int top = b.top + length * g.first / g.n;
    int bottom = top + size;
    if (g.first + g.rows >= g.n || bottom > b.bottom) {
        bottom = b.bottom;
        top = bottom - size;
    }
    gvm_hmi_scroll_thumb_min_size(&top, &bottom, &size, b.bottom);
    // The minimum-size step can change both ends, so they are brought back inside the track last.
    g.thumb_top = std::max(top, b.top);
    g.thumb_bottom = std::min(bottom, b.bottom);
}

// Changes a button's picture at its present place. The state is read before the placing and
// written back after it, so a state that button_states has just chosen holds whatever the placing
// does to it.
void set_face(int index, int normal, bool own_disabled = true) {
    gvm_button* b = gvm_hmi_button(index);
    const uint8_t state = b->state;
    gvm_hmi_place_skin_button(b, b->left, b->top, normal, own_disabled);
    b->state = state;
}

// Derives the button states from g, so it has to run after a change to the ticks, the page or the
// count. Rows and ticks are walked separately because their numbers can differ: 3 rows still have
// 4 ticks.
void button_states() {
    for (int r = 0; r < g.rows; ++r) {
        gvm_button* row = gvm_hmi_button(g.first_row + r);
        row->state = g.first + r < g.n ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    }
    for (int r = 0; r < g.tick_count; ++r) {
        const int item = g.first + r;
        // The item < g.n test comes first, as the last page can reach past the tracks and past the
        // ticks array.
        gvm_hmi_set_select_mark(g.first_tick + r, item < g.n && g.ticks[item] ? 1 : 0, 0);
    }
    gvm_hmi_button(GVM_TRACK_IMPORT_RUN)->state = any_ticked() ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    gvm_hmi_button(GVM_TRACK_IMPORT_ALL)->state = g.n > 0 ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    set_face(GVM_TRACK_IMPORT_ALL, g.select_all == 1 ? GVM_SKIN_TRACKS_SELECT_ALL : GVM_SKIN_TRACKS_CLEAR_ALL);
    gvm_hmi_button(GVM_TRACK_IMPORT_UP)->state = g.first > 0 ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    gvm_hmi_button(GVM_TRACK_IMPORT_DOWN)->state = g.first + g.rows < g.n ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    // Comes last, when the states are settled: a focus left on a button that has just been
    // disabled, such as page down on the last page, moves to the back key.
    if (g.focus >= 0 && gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED) g.focus = GVM_TRACK_IMPORT_BACK;
}

// Compares the whole name field, not text up to its terminator, so the argument must point to a
// full field, as g.work.name does. Returns the first match in the history list, or -1.
int find_name(const char16_t* name) {
    for (int j = 0; j < gvm_hmi_history_track_count(); ++j)
        if (std::memcmp(gvm_hmi_history_track(j)->name, name, sizeof g.work.name) == 0) return j;
    return -1;
}

int32_t full_message() {
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    // The message leads to the track list, not back here, so the run ends with it.
    r.return_screen = static_cast<uint32_t>(GVM_SCREEN_TRACK_LIST);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, u"轨迹列表已满!请删除部分轨迹后再导入!", 79);
    // Tracks appended before the list filled up are already in memory; this exit does not reach
    // the save at the end of the run, so they are stored here.
    gvm_hmi_screens_save(GVM_SAVE_HISTORY_TRACKS);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Writes g.work into slot j, whether an existing track or the one just past the end. The shown
// mark follows the new contents: a track with its flag set but no points gets 0.
void put_work(int j) {
    if (gvm_gps_track* t = gvm_hmi_history_track(j)) {
        std::memcpy(t, &g.work, sizeof g.work);
        gvm_hmi_track_state().shown[static_cast<size_t>(j)] = g.work.flag != 0 && g.work.count > 0 ? 1 : 0;
    }
}

// The work track after the list's last; 0, or the screen of the full list
// message.
int32_t append() {
    const int count = gvm_hmi_history_track_count();
    if (count >= GVM_HISTORY_TRACKS) return full_message();
    int16_t* word = gvm_hmi_screens_track_store().count;
    // Without a counter or a slot the track is passed over, and the 0 lets the run go on with the
    // next one.
    if (!word || !gvm_hmi_history_track(count)) return 0;
    // The slot is filled before the count is raised, so the count does not cover a track that is
    // not written yet.
    put_work(count);
    *word = static_cast<int16_t>(count + 1);
    return 0;
}

// Opens the clash dialog for history track j. The index travels as the dialog's parameter and
// comes back to the chosen callback, while the file track itself waits in g.work.
int32_t ask(int j) {
    gvm_choice4_request& r = gvm_hmi_choice4_request();
    r = {};
    r.choices[0] = gvm_hmi_track_import_overwrite;
    r.choices[1] = gvm_hmi_track_import_skip;
    r.choices[2] = gvm_hmi_track_import_overwrite_all;
    r.choices[3] = gvm_hmi_track_import_stop;
    r.parameter = static_cast<uint16_t>(j);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    char16_t name[k_name_units + 1] = {};
    std::memcpy(name, gvm_hmi_history_track(j)->name, sizeof g.work.name);
    gvm_hmi_format_text(r.text, 80, "\"%s\"%s", name, u"已经存在,是否覆盖?");
    gvm_hmi_choice4_enter_from(k_self, 0);
    return GVM_SCREEN_CHOICE4_DIALOG;
}

void draw_rows() {
    const auto& L = layout();
    const int slot = gvm_hmi_screen_slot();
    for (int r = 0; r < g.rows; ++r) {
        const gvm_gps_track* t = file_track(g.first + r);
        // On a page that is not full, the rows past the last file track get no text.
        if (!t) continue;
        char16_t name[k_name_units + 1] = {};
        std::memcpy(name, t->name, sizeof t->name);
        const gvm_button* b = gvm_hmi_button(g.first_row + r);
        const gvm_rect box{b->left + L.row_text_x, b->top, b->right, b->bottom};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, name, L.row_text_colour, -1,
                                 L.row_text_size, slot);
    }
}

// Bottom and right edges are exclusive in the bar geometry and inclusive for the drawing, hence
// the - 1: a track from 100 to 300 is painted from 100 to 299.
void draw_bar() {
    const bar_geometry b = bar();
    const int slot = gvm_hmi_screen_slot();
    const uint32_t track = layout().track_colour;
    gvm_gdi_draw_rect(b.x, b.top, b.x + b.width - 1, b.bottom - 1, 0, track, track, slot);
    if (g.n <= 0) return;
    // Worked out afresh, since g.first may have moved since the last drawing.
    thumb();
    const uint32_t colour = gvm_hmi_list_user_data_style()->thumb_colour;
    gvm_gdi_draw_rect(b.x, g.thumb_top, b.x + b.width - 1, g.thumb_bottom - 1, 0, colour, colour, slot);
}

}  // namespace

// Places the buttons and fixes the row and tick indices that the other functions rely on, so it
// must run before button_states or an action. Returns the number of buttons in the list.
int gvm_hmi_track_import_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_BACK), L.back_x, L.back_y, GVM_SKIN_TRACKS_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_MAP), L.map_x, L.map_y, GVM_SKIN_TRACKS_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_ALL), L.select_all_x, L.select_all_y,
                              GVM_SKIN_TRACKS_SELECT_ALL);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_RUN), L.action_x, L.action_y, 9008);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_UP), L.page_up_x, L.page_up_y, k_page_up_image);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_IMPORT_DOWN), L.page_down_x, L.page_down_y,
                              k_page_down_image);
    // At least one row, so that a page step always moves and the thumb has a row count to work
    // with.
    g.rows = std::clamp<int>(L.rows, 1, GVM_HISTORY_TRACKS + 1);
    // The rows end where the layout's row-end index says, right after the
    // page keys; the ticks follow them.
    g.first_tick = std::max<int>(L.first_row_button, GVM_TRACK_IMPORT_DOWN + 1 + g.rows);
    g.first_row = g.first_tick - g.rows;
    const int row_height = gvm_hmi_skin_image(k_row_image).height;
    for (int r = 0; r < g.rows; ++r)
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_row + r), L.row_x, L.row_y + r * (row_height + L.row_gap),
                                  k_row_image, false);
    const int16_t tick_x[k_ticks_most] = {L.tick1_x, L.tick2_x, L.tick3_x, L.tick4_x, L.tick5_x, L.tick6_x};
    const int16_t tick_y[k_ticks_most] = {L.tick1_y, L.tick2_y, L.tick3_y, L.tick4_y, L.tick5_y, L.tick6_y};
    // 3 rows give 4 ticks and 8 rows give 6, the length of the position tables.
    g.tick_count = std::clamp(g.rows, k_ticks_least, k_ticks_most);
    for (int r = 0; r < g.tick_count; ++r) {
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_tick + r), tick_x[r], tick_y[r], GVM_SKIN_TRACKS_TICK);
        // Ticks are marks and not keys: the row beneath takes the press, and the action has no
        // case for a tick's index.
        gvm_hmi_button(g.first_tick + r)->state = GVM_BUTTON_DISABLED;
    }
    const int count = g.first_tick + g.tick_count;
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

// Starts with nothing ticked, on the first page. The layout comes first because the thumb needs
// the row count and the states need the button indices.
void gvm_hmi_track_import_enter() {
    gvm_hmi_track_import_layout();
    std::fill(std::begin(g.ticks), std::end(g.ticks), 0);
    g.focus = GVM_TRACK_IMPORT_BACK;
    g.first = 0;
    g.select_all = 1;
    const auto& h = gvm_hmi_screen_hooks();
    // Capped at the size of the ticks array, which g.n bounds everywhere; without the shell's hook
    // the list is empty.
    g.n = h.import_count ? static_cast<int>(std::min<uint32_t>(h.import_count(), GVM_HISTORY_TRACKS)) : 0;
    g.left_out = h.import_skipped ? static_cast<int>(h.import_skipped()) : 0;
    thumb();
    button_states();
}

void gvm_hmi_track_import_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    g.policy = 0;
    g.cursor = -1;
    gvm_hmi_track_import_enter();
}

// The buttons are laid out again because the screen in between used the same shared set. After a
// dialog answer other than stop, the run goes on from the cursor; ticks, page and focus are left
// as they were.
void gvm_hmi_track_import_resume(int32_t from) {
    gvm_hmi_track_import_layout();
    button_states();
    if (from != GVM_SCREEN_CHOICE4_DIALOG || g.policy == k_stop) return;
    draw_now();
    const int32_t next = gvm_hmi_track_import_run();
    // A resume cannot return the next screen, so the change to the track list or to another dialog
    // is made here.
    if (next != 0 && next != k_self) {
        gvm_hmi_set_current_screen(next);
        gvm_hmi_redraw_screen();
    }
}

// Can be left and taken up again. With tracks 0, 1 and 3 ticked and a clash on 1, it appends 0,
// stores cursor 1 and returns the dialog; the answer's callback deals with 1, and the next call
// starts at 2, passes it and imports 3.
int32_t gvm_hmi_track_import_run() {
    for (int item = g.cursor + 1; item < g.n; ++item) {
        // Stored before a return is possible, otherwise the resumed run would ask about the same
        // track again.
        g.cursor = item;
        if (!g.ticks[item]) continue;
        g.work = {};
        const gvm_gps_track* t = file_track(item);
        if (!t) continue;
        std::memcpy(&g.work, t, sizeof g.work);
        // Ends the name before it is compared and shown.
        g.work.name[k_name_units - 1] = 0;
        // The search includes tracks appended earlier in this run, so two file tracks of the same
        // name clash with each other too.
        const int j = find_name(g.work.name);
        if (g.policy == 0 || g.policy == 1) {
            if (j >= 0) return ask(j);
            if (const int32_t r = append(); r != 0) return r;
        } else if (g.policy == k_overwrite_all) {
            if (j >= 0)
                put_work(j);
            else if (const int32_t r = append(); r != 0)
                return r;
        }
    }
    // Reached when the file tracks are used up. The list is then refreshed, as its count may have
    // grown, before it becomes the current screen.
    gvm_hmi_screens_save(GVM_SAVE_HISTORY_TRACKS);
    gvm_hmi_track_list_resume(k_self);
    return GVM_SCREEN_TRACK_LIST;
}

// Replaces history track j with the waiting work track. Policy 0 means that the next clash is
// asked about again.
void gvm_hmi_track_import_overwrite(uint16_t j) {
    g.policy = 0;
    put_work(j);
}

// Writes nothing; the cursor already stands on this track, so the resumed run goes past it.
void gvm_hmi_track_import_skip(uint16_t) { g.policy = 1; }

// As overwrite for this track, but later clashes in the same run are then replaced without a
// question.
void gvm_hmi_track_import_overwrite_all(uint16_t j) {
    g.policy = k_overwrite_all;
    put_work(j);
}

// Keeps what was imported so far: the run does not reach its own save, so the list is saved here.
// Resume sees the policy and leaves the import screen standing.
void gvm_hmi_track_import_stop(uint16_t) {
    g.policy = k_stop;
    gvm_hmi_screens_save(GVM_SAVE_HISTORY_TRACKS);
}

int32_t gvm_hmi_track_import_action(int button) {
    if (button >= g.first_row && button < g.first_row + g.rows) {
        // With first at 4 and first_row at 8, button 8 is file track 4.
        const int item = g.first + (button - g.first_row);
        if (item < g.n) g.ticks[item] = g.ticks[item] ? 0 : 1;
        button_states();
        return k_self;
    }
    switch (button) {
        case GVM_TRACK_IMPORT_BACK:
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_TRACK_IMPORT_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_TRACK_IMPORT_ALL:
            if (g.n == 0) return k_self;
            // Fills the whole array; entries from g.n on are not read as ticks.
            std::fill(std::begin(g.ticks), std::end(g.ticks), g.select_all == 1 ? 1 : 0);
            g.select_all = g.select_all == 1 ? 0 : 1;
            break;
        case GVM_TRACK_IMPORT_RUN:
            if (!any_ticked()) return k_self;
            // A fresh run forgets the policy and the cursor of the one before.
            g.policy = 0;
            g.cursor = -1;
            return gvm_hmi_track_import_run();
        case GVM_TRACK_IMPORT_UP:
            // From first 2 with 4 rows a page up stops at 0.
            g.first = static_cast<int16_t>(std::max(0, g.first - g.rows));
            break;
        case GVM_TRACK_IMPORT_DOWN:
            // Moves by a full page, so the last page may be partly empty: 5 tracks on 4 rows leave
            // one on the second page.
            if (g.first + g.rows < g.n) g.first = static_cast<int16_t>(g.first + g.rows);
            break;
        default:
            return k_self;
    }
    button_states();
    return k_self;
}

int32_t gvm_hmi_track_import_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        const bar_geometry b = bar();
        // The hit test needs the thumb where it is now, not where it was last drawn.
        thumb();
        const int hit = gvm_hmi_scrollbar_hit_test(ev, b.x, b.width, b.top, b.bottom, g.thumb_top, g.thumb_bottom,
                                                   b.arrow);
        if (hit >= 0 && hit <= 2 && g.n > 0) {
            // The scroll bar code takes a 16-bit focus, so it works on a copy that is written back
            // afterwards; a negative result becomes the back key.
            int16_t focus = static_cast<int16_t>(g.focus);
            gvm_hmi_track_scrollbar(&focus, g.first_row, ev, b.x, b.width, b.top, b.bottom, &g.thumb_top,
                                    &g.thumb_bottom, b.arrow, g.rows, g.n, &g.first, draw_now);
            g.focus = focus < 0 ? int{GVM_TRACK_IMPORT_BACK} : int{focus};
            button_states();
            return k_self;
        }
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRACK_IMPORT_BACK;
    c.back_button = GVM_TRACK_IMPORT_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_track_import_action, ev);
}

void gvm_hmi_track_import_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_track_import_layout();
    gvm_hmi_set_full_redraw(1);
    // Before the focus is applied, because it may move the focus off a disabled button.
    button_states();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_body_background();
    draw_bar();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRACK_IMPORT_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&g.list);
    // After the buttons, whose pictures would otherwise cover the names.
    draw_rows();
    if (g.left_out > 0) {
        char16_t text[40] = {};
        gvm_hmi_format_text(text, 40, "%d%s", g.left_out, u"条轨迹无法读取,未列出");
        gvm_hmi_draw_bottom_hint(text);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_track_import_view gvm_hmi_track_import_view() {
    return {g.n, g.left_out, g.first, g.rows, g.first_row, g.policy, g.ticks};
}
