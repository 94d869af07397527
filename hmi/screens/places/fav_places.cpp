// The frequent places 99999904 (home, office and two more: a one-touch
// route from the route options, a place shown on the map from the search
// menu) and their editor 99999903 (each slot set by a name search, places 3
// and 4 renamed, kept only on OK).
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_menus.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs two linked button screens over four place records that the shell owns: one uses a place,
// the other changes the places. A slot press goes through places_action to pick, which branches on
// a shared flag: 1 shows the place on the map, other values lead to a route. The editor collects
// changes in a draft, e.copy, and its OK writes the draft over the records. Both screens fill the
// same button array, so each lays its buttons out again when resumed, and their draw and input
// handlers do so first if the list is still empty.
constexpr int32_t k_places = GVM_SCREEN_FAV_PLACES;
constexpr int32_t k_editor = GVM_SCREEN_FAV_PLACE_EDIT;
constexpr int32_t k_route_options = 836766;
constexpr int32_t k_main_map = 650100;
constexpr int k_label_inset = 2;
// A label's 20 char16_t units counted in bytes: 20 * 2 = 40.
constexpr int k_name_bytes = 40;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

struct places_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_FAV_BACK;
    int pressed = -1;
    // Slot of the last route pick, 0 to 3. It is kept here because gvm_hmi_fav_place_set_route
    // takes no slot argument and reads this instead.
    uint16_t chosen = 0;
};
struct editor_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_FAV_EDIT_CANCEL;
    int pressed = -1;
    // Becomes 1 when a name search is started for a slot and 0 again on OK or Cancel; resuming the
    // editor leaves it as it is.
    uint8_t editing = 0;
    // Refilled from the records when the editor is entered but left alone on resume, so changes
    // outlive a trip to the keyboard or the name search.
    gvm_frequent_place copy[GVM_FREQUENT_PLACES]{};
};
places_state p;
editor_state e;

// The shell's four records (null before they exist).
gvm_frequent_place* stored(int k) {
    const auto get = gvm_hmi_screen_hooks().frequent_places;
    uint8_t* bytes = get ? get() : nullptr;
    if (!bytes || k < 0 || k >= GVM_FREQUENT_PLACES) return nullptr;
    // The result points into the shell's own bytes, so a write through it changes the record at
    // once.
    return reinterpret_cast<gvm_frequent_place*>(bytes + static_cast<size_t>(k) * sizeof(gvm_frequent_place));
}

// A slot's name or label within its 20 units.
void field_text(const char16_t* field, char16_t* out) {
    // Copying ends at a zero or after GVM_ADDR_NAME_UNITS - 1 units, so a field filled to its end
    // still gives a terminated string. The target needs room for GVM_ADDR_NAME_UNITS units.
    int n = 0;
    for (; n < GVM_ADDR_NAME_UNITS - 1 && field[n]; ++n) out[n] = field[n];
    out[n] = 0;
}

// The name alone decides: a slot with coordinates but an empty name counts as not set.
bool slot_set(int k) {
    const gvm_frequent_place* f = stored(k);
    return f && f->name[0] != 0;
}

bool pick_mode() { return gvm_hmi_pick_search_flag() == 1; }

// Only a disabled button is put back to normal. A pressed or focused one keeps its state, so the
// rules can run again without losing it.
void set_usable(int index, bool usable) {
    gvm_button* b = gvm_hmi_button(index);
    if (!usable)
        b->state = GVM_BUTTON_DISABLED;
    else if (b->state == GVM_BUTTON_DISABLED)
        b->state = GVM_BUTTON_NORMAL;
}

void places_button_rules() {
    for (int k = 0; k < GVM_FREQUENT_PLACES; ++k) set_usable(GVM_FAV_SLOT + k, !pick_mode() || slot_set(k));
    set_usable(GVM_FAV_EDIT, !pick_mode());
    const bool editable = p.caller == k_route_options && gvm_hmi_route_options_view().caller != GVM_SCREEN_LIST_ITEM_PREVIEW;
    // Apart from the state set above, the editor key is enabled only if the route options opened
    // this screen and were not themselves opened from the list item preview.
    gvm_hmi_button(GVM_FAV_EDIT)->enabled = editable ? 1 : 0;
    // Focus must not rest on a button the rules have just disabled; the back key is never disabled
    // by them.
    if (p.focus >= 0 && gvm_hmi_button(p.focus)->state == GVM_BUTTON_DISABLED) p.focus = GVM_FAV_BACK;
}

void draw_places_now() { gvm_hmi_fav_places_draw(nullptr); }
void draw_editor_now() { gvm_hmi_fav_editor_draw(nullptr); }

int32_t empty_slot_message() {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is one shared object, so it is emptied first to drop whatever an earlier message
    // left in it.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_places);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, u"请设置地址后再导航！", 79);
    return gvm_hmi_show_message_box(k_places, 0, 1);
}

// Returns the next screen. k_places means staying here: the records do not exist, or an empty slot
// was picked for the map.
int32_t pick(int k) {
    const gvm_frequent_place* f = stored(k);
    if (!f) return k_places;
    char16_t name[GVM_ADDR_NAME_UNITS] = {};
    field_text(f->name, name);
    if (!pick_mode()) {
        if (name[0] == 0) return empty_slot_message();
        // Set before the branch: when the user is first asked for the route mode, the route points
        // are not filled here, and this is what still tells which slot was pressed.
        p.chosen = static_cast<uint16_t>(k);
        const gvm_settings* s = gvm_hmi_get_settings();
        if (s && s->ask_route_mode == 1) {
            gvm_hmi_route_mode_choice_enter_from(k_places, k);
            return GVM_SCREEN_ROUTE_MODE;
        }
        // Start and destination must be in the settings before the planning starts.
        gvm_hmi_fav_place_set_route();
        return gvm_hmi_plan_route(k_places, k);
    }
    if (name[0] == 0) return k_places;
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = f->x;
        s->map_centre_y = f->y;
    }
    gvm_map_preview_point& preview = gvm_hmi_map_preview_point();
    preview = {};
    preview.x = f->x;
    preview.y = f->y;
    // The whole array is copied, trailing zeros included, so preview.name needs at least
    // GVM_ADDR_NAME_UNITS units.
    std::copy(std::begin(name), std::end(name), preview.name);
    int32_t back[2] = {};
    gvm_hmi_get_name_search_return(back);
    // If the name search was due to return to the address list, the point being edited there takes
    // over the place's position and name as well.
    if (back[0] == GVM_SCREEN_ADDR_LIST) {
        gvm_user_point& u = gvm_hmi_addr_state().edited;
        u.x = f->x;
        u.y = f->y;
        gvm_hmi_addr_copy_name(u.name, name);
    }
    gvm_hmi_preview_item_count() = 0;
    gvm_hmi_preview_item_index() = -1;
    gvm_hmi_end_text_input();
    gvm_hmi_list_item_map_enter_from(k_places, k);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

int32_t places_action(int button) {
    switch (button) {
        case GVM_FAV_BACK:
            gvm_3d_request_transition(6);
            p.focus = GVM_FAV_BACK;
            return gvm_hmi_goto_screen(k_places, p.caller);
        case GVM_FAV_MAP:
            gvm_3d_request_transition(3);
            p.focus = GVM_FAV_MAP;
            return gvm_hmi_goto_main_map();
        case GVM_FAV_EDIT:
            // With k_places as the caller, OK and Cancel in the editor come back to this screen.
            gvm_hmi_fav_place_editor_enter_from(k_places, 0);
            return k_editor;
        default:
            break;
    }
    // The slot buttons are consecutive, and the button index is passed on, not the slot:
    // GVM_FAV_SLOT + 2 becomes slot 2 in gvm_hmi_fav_place_pick.
    if (button >= GVM_FAV_SLOT && button < GVM_FAV_SLOT + GVM_FREQUENT_PLACES) return gvm_hmi_fav_place_pick(button);
    return k_places;
}

// ---- the editor -----------------------------------------------------------------

bool text_entry() { return gvm_hmi_config().text_input_variant != 0; }

int32_t rename(int k) {
    // With no text input variant configured the rename keys do nothing.
    if (!text_entry()) return k_editor;
    gvm_hmi_name_input_enter_from(k_editor, k);
    // The label comes from the draft, so a second rename before OK starts from the first one's
    // result.
    gvm_hmi_name_input_set_text(e.copy[k].label, k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

int32_t editor_action(int button) {
    switch (button) {
        case GVM_FAV_EDIT_RENAME3:
            return rename(2);
        case GVM_FAV_EDIT_RENAME4:
            return rename(3);
        case GVM_FAV_EDIT_OK:
            e.editing = 0;
            // The records are written before the save hook runs, because the hook is told only
            // which part to save and is handed no data.
            for (int k = 0; k < GVM_FREQUENT_PLACES; ++k)
                if (gvm_frequent_place* f = stored(k)) *f = e.copy[k];
            if (const auto save = gvm_hmi_screen_hooks().save_addr_params) save(GVM_ADDR_PART_PLACES);
            return gvm_hmi_goto_screen(k_editor, e.caller);
        case GVM_FAV_EDIT_CANCEL:
            // Nothing needs undoing: the draft was not written back, and the next entry overwrites
            // it.
            e.editing = 0;
            return gvm_hmi_goto_screen(k_editor, e.caller);
        default:
            break;
    }
    if (button >= GVM_FAV_EDIT_SET && button < GVM_FAV_EDIT_SET + GVM_FREQUENT_PLACES) {
        e.editing = 1;
        // The flag is shared and may still be 1 from an earlier pick for the map, so it is reset
        // before this search opens.
        gvm_hmi_pick_search_flag() = 0;
        gvm_hmi_name_search_enter_from(k_editor, button - GVM_FAV_EDIT_SET);
        return GVM_SCREEN_NAME_SEARCH;
    }
    return k_editor;
}

// The inset comes off both sides, which keeps the text centred: edges 100 and 180 with inset 2
// give a box from 102 to 178.
void draw_centred(const gvm_button& b, int inset, const char16_t* text, uint32_t colour, int size) {
    const gvm_rect box{static_cast<int16_t>(b.left + inset), b.top, static_cast<int16_t>(b.right - inset), b.bottom};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, colour, -1, size,
                             gvm_hmi_screen_slot());
}

}  // namespace

// ---- 99999904 ---------------------------------------------------------------------

int gvm_hmi_fav_places_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = gvm_hmi_layout_set().FavouritePlacesLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_SLOT), L.slot1_x, L.slot1_y, GVM_SKIN_FAV_HOME);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_SLOT + 1), L.slot2_x, L.slot2_y, GVM_SKIN_FAV_OFFICE);
    // Places 3 and 4 share one image; the draw writes their own labels over it.
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_SLOT + 2), L.slot3_x, L.slot3_y, GVM_SKIN_FAV_PLACE);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_SLOT + 3), L.slot4_x, L.slot4_y, GVM_SKIN_FAV_PLACE);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT), L.editor_x, L.editor_y, GVM_SKIN_FAV_EDIT);
    p.list = {GVM_FAV_BUTTONS, gvm_hmi_button(0)};
    return GVM_FAV_BUTTONS;
}

void gvm_hmi_fav_places_enter() {
    gvm_hmi_fav_places_layout();
    p.focus = GVM_FAV_BACK;
}

// The caller is stored before the rules run, since they test it, and the rules follow the layout,
// which places the buttons afresh.
void gvm_hmi_fav_places_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_places, caller, param);
    p.caller = caller;
    p.param = param;
    p.pressed = -1;
    gvm_hmi_fav_places_enter();
    places_button_rules();
}

// Caller and focus are kept, but the rules run again because the editor may have filled or emptied
// a slot in the meantime.
void gvm_hmi_fav_places_resume(int32_t) {
    gvm_hmi_fav_places_layout();
    places_button_rules();
}

int32_t gvm_hmi_fav_place_pick(int button) { return pick(button - GVM_FAV_SLOT); }

uint16_t& gvm_hmi_fav_places_choose_mode() { return gvm_hmi_pick_search_flag(); }

// Fills the route's two ends from the car's position and the slot in p.chosen. Without settings or
// records it returns with nothing changed, the via and avoid points included.
void gvm_hmi_fav_place_set_route() {
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_frequent_place* f = stored(p.chosen);
    if (!s || !f) return;
    gvm_hmi_clear_via_avoid_points();
    s->dest.name[0] = 0;
    s->start.name[0] = 0;
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    // With no car position at hand the start falls back to 0, 0 and is still marked as a set
    // point.
    s->start.x = ctx && ctx->car ? ctx->car->x : 0;
    s->start.y = ctx && ctx->car ? ctx->car->y : 0;
    s->start.set = GVM_SLOT_SET_POINT;
    std::fill(std::begin(s->start.name), std::end(s->start.name), u'\0');
    gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    s->dest.x = f->x;
    s->dest.y = f->y;
    s->dest.set = GVM_SLOT_SET_POINT;
    // field_text writes no further than the terminator, so the fill removes the tail of a longer
    // old name.
    std::fill(std::begin(s->dest.name), std::end(s->dest.name), u'\0');
    // pick refuses nameless slots before routing; a call that still arrives with one gets a name
    // looked up from the coordinates.
    if (f->name[0] != 0)
        field_text(f->name, s->dest.name);
    else
        gvm_hmi_point_to_name(s->dest.x, s->dest.y, s->dest.name);
}

int32_t gvm_hmi_fav_places_action(int button) { return places_action(button); }

int32_t gvm_hmi_fav_places_input(gvm_input_event* ev) {
    if (!ev) return k_places;
    if (!p.list.first) gvm_hmi_fav_places_layout();
    gvm_button_screen_choices c;
    c.first_entry = GVM_FAV_SLOT;
    c.back_button = GVM_FAV_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_places_now;
    // The handler gets pointers to the list, focus and pressed button, so these persist in p from
    // one event to the next.
    return gvm_hmi_button_screen_input({k_places, &p.list, &p.focus, &p.pressed}, c, places_action, ev);
}

void gvm_hmi_fav_places_draw(const gvm_screen*) {
    if (!p.list.first) gvm_hmi_fav_places_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    // Focus is applied before the buttons are drawn, so that their faces show it.
    if (p.focus >= 0) gvm_hmi_set_focus(&p.list, p.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_FAV_PLACES_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&p.list);
    const auto& L = gvm_hmi_layout_set().FavouritePlacesLayout;
    // Labels start at the third slot, as home and office show only their images. They are drawn
    // after the buttons, or the images would cover them.
    for (int k = 2; k < GVM_FREQUENT_PLACES; ++k) {
        const gvm_button& b = *gvm_hmi_button(GVM_FAV_SLOT + k);
        const gvm_frequent_place* f = stored(k);
        if (!f || b.state == GVM_BUTTON_DISABLED) continue;
        char16_t label[GVM_ADDR_NAME_UNITS] = {};
        field_text(f->label, label);
        const gvm_rect box{static_cast<int16_t>(b.left + L.name_x), b.top, b.right, b.bottom};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &box, label, L.name_colour, -1, L.name_size, slot);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// ---- 99999903 ---------------------------------------------------------------------

int gvm_hmi_fav_editor_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = gvm_hmi_layout_set().FavouriteEditLayout;
    // Home's and office's labels are no keys: shown in their normal face.
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_HOME), L.label1_x, L.label1_y, GVM_SKIN_FAV_LABEL_HOME,
                              false);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_OFFICE), L.label2_x, L.label2_y, GVM_SKIN_FAV_LABEL_OFFICE,
                              false);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_RENAME3), L.label3_x, L.label3_y, GVM_SKIN_FAV_LABEL_3);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_RENAME4), L.label4_x, L.label4_y, GVM_SKIN_FAV_LABEL_4);
    // The layout names each position separately; gathering them lets one loop place the four set
    // keys.
    const int16_t set_x[GVM_FREQUENT_PLACES] = {L.set1_x, L.set2_x, L.set3_x, L.set4_x};
    const int16_t set_y[GVM_FREQUENT_PLACES] = {L.set1_y, L.set2_y, L.set3_y, L.set4_y};
    for (int k = 0; k < GVM_FREQUENT_PLACES; ++k)
        gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_SET + k), set_x[k], set_y[k], GVM_SKIN_FAV_SET);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_OK), L.ok_x, L.ok_y, GVM_SKIN_FAV_OK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_FAV_EDIT_CANCEL), L.cancel_x, L.cancel_y, GVM_SKIN_FAV_CANCEL);
    gvm_hmi_button(GVM_FAV_EDIT_HOME)->state = GVM_BUTTON_DISABLED;
    gvm_hmi_button(GVM_FAV_EDIT_OFFICE)->state = GVM_BUTTON_DISABLED;
    e.list = {GVM_FAV_EDIT_BUTTONS, gvm_hmi_button(0)};
    return GVM_FAV_EDIT_BUTTONS;
}

void gvm_hmi_fav_editor_enter() {
    gvm_hmi_fav_editor_layout();
    e.focus = GVM_FAV_EDIT_CANCEL;
    for (int k = 0; k < GVM_FREQUENT_PLACES; ++k) {
        // Each draft slot is emptied first, so it is blank and not left over from an earlier visit
        // when the records do not exist.
        e.copy[k] = {};
        if (const gvm_frequent_place* f = stored(k)) e.copy[k] = *f;
    }
}

void gvm_hmi_fav_place_editor_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_editor, caller, param);
    e.caller = caller;
    e.param = param;
    e.pressed = -1;
    gvm_hmi_fav_editor_enter();
}

void gvm_hmi_fav_editor_resume(int32_t) {
    gvm_hmi_fav_editor_layout();
    // Without a caller OK and Cancel would have no screen to go to, so the main map stands in.
    if (e.caller == 0) e.caller = k_main_map;
}

// Hands out the draft itself: a change made through this pointer shows at the next draw and
// reaches the records only with OK.
gvm_frequent_place* gvm_hmi_fav_editor_copy() { return e.copy; }
uint8_t& gvm_hmi_fav_place_editing() { return e.editing; }

int32_t gvm_hmi_fav_editor_action(int button) { return editor_action(button); }

int32_t gvm_hmi_fav_editor_input(gvm_input_event* ev) {
    if (!ev) return k_editor;
    if (!e.list.first) gvm_hmi_fav_editor_layout();
    gvm_button_screen_choices c;
    c.first_entry = GVM_FAV_EDIT_RENAME3;
    c.back_button = GVM_FAV_EDIT_CANCEL;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_editor_now;
    return gvm_hmi_button_screen_input({k_editor, &e.list, &e.focus, &e.pressed}, c, editor_action, ev);
}

void gvm_hmi_fav_editor_draw(const gvm_screen*) {
    if (!e.list.first) gvm_hmi_fav_editor_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    if (e.focus >= 0) gvm_hmi_set_focus(&e.list, e.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_FAV_EDIT_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&e.list);
    const auto& L = gvm_hmi_layout_set().FavouriteEditLayout;
    char16_t text[GVM_ADDR_NAME_UNITS] = {};
    for (int k = 2; k < GVM_FREQUENT_PLACES; ++k) {
        // k = 2 gives the rename key of place 3 and k = 3 the button after it, so the two rename
        // keys must stay adjacent.
        const gvm_button& b = *gvm_hmi_button(GVM_FAV_EDIT_RENAME3 + k - 2);
        if (b.state == GVM_BUTTON_DISABLED) continue;
        field_text(e.copy[k].label, text);
        draw_centred(b, k_label_inset, text, L.label_colour, L.label_size);
    }
    for (int k = 0; k < GVM_FREQUENT_PLACES; ++k) {
        const gvm_button& b = *gvm_hmi_button(GVM_FAV_EDIT_SET + k);
        if (b.state == GVM_BUTTON_DISABLED) continue;
        // The buffer is reused for every text; field_text terminates it each time, so nothing of a
        // longer previous one shows.
        field_text(e.copy[k].name, text);
        draw_centred(b, 0, text, L.address_colour, L.address_size);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_fav_places_view gvm_hmi_fav_places_view() {
    return {p.caller, p.param, p.focus, p.chosen, e.caller, e.param, e.focus, e.editing};
}
