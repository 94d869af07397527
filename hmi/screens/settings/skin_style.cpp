// The skin and map style page 99999901.  A skin button switches the whole
// user interface to that skin at once, a style button loads that style
// pack's files, and the map behind the buttons shows the style.  OK keeps
// the previewed choice and saves it with mask 1; every other way out puts
// the stored skin and style back: back, the common keys, and the ways that
// pass by the page's keys (the idle return to the map, an external
// command), which the leave watch of the screen switch catches.  A
// shutdown while a skin is previewed saves the skin stored before the
// page opened, not the previewed one.
//
// Ours, where a preview could leave a wrong choice behind: a skin that
// does not load leaves the skin in force before the press (loaded again)
// and the selection as it was, with a message, so OK cannot store it; a
// style index outside the installed packs (none may be installed) loads
// the built-in style tables, and a stored one out of range is stored as 0.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/base/text/text_encoding.h"
#include "engine/render/3d/transitions.h"
#include "engine/render/style/style_files.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_screen = 99999901;
enum : int {
    k_skin_heading,
    k_skin_1,
    k_skin_2,
    k_skin_3,
    k_style_2,
    k_style_1,
    k_style_0,
    k_style_heading,
    k_back,
    k_ok,
    k_preview,
    k_skin_mark_1,
    k_skin_mark_2,
    k_skin_mark_3,
    k_style_mark_0,
    k_style_mark_1,
    k_style_mark_2,
    k_count
};
constexpr int k_skin_count = 2;  // skins the page offers
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;
constexpr int k_class_800x480 = 5;
constexpr char16_t k_skin_failed[] = u"无法加载该皮肤!";

struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    int8_t selected_skin = 1;
    int16_t entry_skin = 1;
    uint16_t stored_skin = 1;  // the settings' skin when the page opened
    int16_t previewed_skin = 1;
    int8_t selected_style = 0;
    int16_t loaded_style = 0;  // the style pack whose files are loaded
    int16_t skin_count = k_skin_count;
    int skin_switches = 0;
    gvm_skin_style_labels labels;
};
page_state g;

void draw_now() { gvm_hmi_skin_style_draw(nullptr); }

gvm_button* button(int i) { return gvm_hmi_button(i); }

int style_button(int style) { return k_style_0 - style; }

bool class_800x480() { return gvm_hmi_config().resolution_id == k_class_800x480; }

// "<prefix><n>" for n = 1..10 into the label table.
void number_labels(char16_t (*labels)[GVM_SKIN_STYLE_LABEL_CHARS + 1], const char16_t* prefix) {
    for (int n = 1; n <= GVM_SKIN_STYLE_LABELS; ++n) {
        char16_t* out = labels[n - 1];
        size_t i = 0;
        for (; prefix[i] && i < GVM_SKIN_STYLE_LABEL_CHARS; ++i) out[i] = prefix[i];
        char digits[4];
        std::snprintf(digits, sizeof digits, "%d", n);
        for (const char* d = digits; *d && i < GVM_SKIN_STYLE_LABEL_CHARS; ++d) out[i++] = static_cast<char16_t>(*d);
        out[i] = 0;
    }
}

void build_default_labels() {
    number_labels(g.labels.skin, u"皮肤");
    number_labels(g.labels.style, u"表达");
}

// Busy around a skin switch (the whole user interface is loaded again).
int switch_skin(int skin) {
    gvm_hmi_show_busy();
    ++g.skin_switches;
    const int loaded = gvm_hmi_switch_skin(skin);
    gvm_hmi_hide_busy();
    return loaded;
}

// The stored skin and style in force again, the page's choice with them.
void return_to_stored_choice() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    if (s->skin != g.entry_skin) switch_skin(g.entry_skin);
    g.previewed_skin = g.entry_skin;
    g.selected_skin = static_cast<int8_t>(g.entry_skin);
    if (g.loaded_style != s->map_style) {
        s->map_style = static_cast<uint16_t>(gvm_hmi_load_style_pack(s->map_style));
        g.loaded_style = static_cast<int16_t>(s->map_style);
    }
    g.selected_style = static_cast<int8_t>(s->map_style);
}

// Left by a way that passed by the page's keys; at the shutdown only the
// record is put back (nothing is loaded any more), before it is saved.
void left_page(int32_t to) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (to == GVM_SCREEN_NONE) {
        if (s) s->skin = g.stored_skin;
        return;
    }
    return_to_stored_choice();
}

void watch_leaving(bool on) { gvm_hmi_watch_screen_leave(k_screen, on ? left_page : nullptr); }

void preview_skin(int skin) {
    gvm_settings* s = gvm_hmi_get_settings();
    const int8_t selected_before = g.selected_skin;
    g.selected_skin = static_cast<int8_t>(skin);
    if (g.previewed_skin == skin || !s) return;
    const uint16_t in_force = s->skin;
    const int16_t previewed_before = g.previewed_skin;
    g.previewed_skin = static_cast<int16_t>(skin);
    if (switch_skin(skin)) return;
    // What the failed load left half written goes: the skin in force
    // before the press is loaded again.
    g.selected_skin = selected_before;
    g.previewed_skin = previewed_before;
    switch_skin(in_force);
    gvm_hmi_warning_box(k_skin_failed);
}

void preview_style(int style) {
    g.selected_style = static_cast<int8_t>(style);
    g.loaded_style = static_cast<int16_t>(gvm_hmi_load_style_pack(style));
}

// Button states before each drawing.
void button_states() {
    for (int i = k_skin_1; i <= k_style_0; ++i) {
        const int face = (i <= k_skin_3 ? i == g.selected_skin : i == style_button(g.selected_style))
                             ? GVM_SKIN_CHOICE_SELECTED
                             : GVM_SKIN_CHOICE;
        const auto image = [](int offset) { return gvm_hmi_skin_image(offset).handle; };
        gvm_hmi_set_button_images(button(i), image(face), image(face + GVM_SKIN_BUTTON_FOCUSED),
                                  image(face + GVM_SKIN_BUTTON_PRESSED), image(face + GVM_SKIN_BUTTON_DISABLED));
    }
    for (int n = 1; n <= 3; ++n) gvm_hmi_set_select_mark(k_skin_mark_1 + n - 1, n == g.selected_skin, 1);
    for (int s = 0; s < 3; ++s) gvm_hmi_set_select_mark(k_style_mark_0 + s, s == g.selected_style, 1);
    const int packs = gvm_hmi_style_pack_list().count;
    for (int s = 1; s < 3; ++s)
        if (s >= packs) button(style_button(s))->state = GVM_BUTTON_DISABLED;
}

void draw_label(int index, const char16_t* text) {
    const gvm_button* b = button(index);
    if (!b || b->enabled == 0 || !text || !text[0]) return;
    const auto& L = gvm_hmi_layout_set().SkinStyleLayout;
    const gvm_rect box{static_cast<int16_t>(b->left + L.label_indent), b->top,
                       static_cast<int16_t>(b->right + L.label_indent), b->bottom};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, L.label_colour, -1, L.label_font,
                              gvm_hmi_screen_slot());
}

void draw_names() {
    for (int n = 1; n <= 3; ++n) {
        char16_t name[GVM_SKIN_STYLE_LABEL_CHARS + 1];
        gvm_hmi_skin_label(n, name);
        draw_label(k_skin_1 + n - 1, name);
    }
    if (class_800x480()) return;
    for (int s = 0; s < 3; ++s) {
        char16_t name[GVM_SKIN_STYLE_LABEL_CHARS + 1];
        gvm_hmi_style_label(s, name);
        draw_label(style_button(s), name);
    }
}

int32_t key_input(gvm_input_event* ev);

}  // namespace

// ---------------------------------------------------------------- labels

void gvm_hmi_label_from_gbk(const char* field, size_t field_bytes, char16_t* out) {
    out[0] = 0;
    if (!field || field_bytes == 0) return;
    char narrow[GVM_SKIN_TEXT_BYTES + 1] = {};
    std::memcpy(narrow, field, std::min(field_bytes, GVM_SKIN_TEXT_BYTES));
    char16_t wide[GVM_SKIN_TEXT_BYTES + 1];
    gvm_sys_gbk_to_utf16(narrow, wide);
    size_t i = 0;
    for (; wide[i] && i < GVM_SKIN_STYLE_LABEL_CHARS; ++i) out[i] = wide[i];
    out[i] = 0;
}

void gvm_hmi_skin_label(int skin, char16_t* out) {
    out[0] = 0;
    int count = 0;
    const gvm_skin_name_entry* names = gvm_hmi_skin_names(&count);
    if (names && skin >= 1 && skin <= count) {
        const char16_t* name = names[skin - 1].name;
        size_t i = 0;
        for (; i < std::size(names[skin - 1].name) && name[i] && i < GVM_SKIN_STYLE_LABEL_CHARS; ++i) out[i] = name[i];
        out[i] = 0;
    }
    if (!out[0] && skin >= 1 && skin <= GVM_SKIN_STYLE_LABELS) {
        if (!g.labels.skin[0][0]) build_default_labels();
        gvm_sys_wcscpy(out, g.labels.skin[skin - 1]);
    }
}

void gvm_hmi_style_label(int style, char16_t* out) {
    out[0] = 0;
    const gvm_style_pack_list& packs = gvm_hmi_style_pack_list();
    if (style >= 0 && style < packs.count && style < GVM_STYLE_PACK_MAX)
        gvm_hmi_label_from_gbk(packs.packs[style].display_name, sizeof packs.packs[style].display_name, out);
    if (!out[0] && style >= 0 && style < GVM_SKIN_STYLE_LABELS) {
        if (!g.labels.style[0][0]) build_default_labels();
        gvm_sys_wcscpy(out, g.labels.style[style]);
    }
}

int gvm_hmi_load_style_pack(int style) {
    const gvm_style_pack_list& packs = gvm_hmi_style_pack_list();
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
    // Without packs the style files start-up loaded stay: there is no
    // other to choose.
    if (packs.count <= 0) return 0;
    if (style < 0 || style >= packs.count || style >= GVM_STYLE_PACK_MAX) {
        gvm_md_load_style_streams(gvm_hmi_get_app_context(), nullptr, nullptr);
        return 0;
    }
    gvm_md_load_style_files(packs.packs[style].symbol_path, packs.packs[style].render_path);
    return style;
}

// ---------------------------------------------------------------- slots

int gvm_hmi_skin_style_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_count, button(0)};
    g.skin_count = k_skin_count;
    const auto& L = gvm_hmi_layout_set().SkinStyleLayout;
    gvm_hmi_place_skin_button(button(k_skin_heading), L.skin_heading.x, L.skin_heading.y, GVM_SKIN_SKIN_HEADING);
    for (int n = 0; n < 3; ++n) {
        gvm_hmi_place_skin_button(button(k_skin_1 + n), L.skin[n].x, L.skin[n].y, GVM_SKIN_CHOICE);
        gvm_hmi_place_skin_button(button(style_button(n)), L.style[n].x, L.style[n].y, GVM_SKIN_CHOICE);
        gvm_hmi_place_skin_button(button(k_skin_mark_1 + n), L.skin_mark[n].x, L.skin_mark[n].y, GVM_SKIN_CHOICE_MARK,
                                  false);
        gvm_hmi_place_skin_button(button(k_style_mark_0 + n), L.style_mark[n].x, L.style_mark[n].y,
                                  GVM_SKIN_CHOICE_MARK, false);
    }
    gvm_hmi_place_skin_button(button(k_style_heading), L.style_heading.x, L.style_heading.y, GVM_SKIN_STYLE_HEADING);
    gvm_hmi_place_skin_button(button(k_back), L.back.x, L.back.y, GVM_SKIN_CANCEL);
    gvm_hmi_place_skin_button(button(k_ok), L.ok.x, L.ok.y, GVM_SKIN_APPLY);
    gvm_button* preview = button(k_preview);
    *preview = {};
    preview->left = L.preview.x;
    preview->top = L.preview.y;
    preview->right = static_cast<int16_t>(L.preview.x + L.preview_size.x - 1);
    preview->bottom = static_cast<int16_t>(L.preview.y + L.preview_size.y - 1);
    preview->enabled = 0;
    for (int i : {k_skin_heading, k_style_heading}) button(i)->state = GVM_BUTTON_DISABLED;
    // Only two skins are offered; on 800x480 the map style stays as it is.
    for (int i : {k_skin_3, k_skin_mark_3}) button(i)->enabled = 0;
    if (class_800x480())
        for (int i : {k_style_2, k_style_1, k_style_0, k_style_mark_0, k_style_mark_1, k_style_mark_2})
            button(i)->enabled = 0;
    return k_count;
}

void gvm_hmi_skin_style_enter() {
    gvm_hmi_clear_orientation_change_flag();
    gvm_hmi_skin_style_layout();
    build_default_labels();
}

void gvm_hmi_skin_style_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_skin_style_enter();
    g.skin_switches = 0;
    gvm_settings* s = gvm_hmi_get_settings();
    const int stored = s ? s->skin : 1;
    g.stored_skin = static_cast<uint16_t>(stored);
    const int skin = stored < g.skin_count ? stored : g.skin_count;
    g.selected_skin = static_cast<int8_t>(skin);
    g.entry_skin = static_cast<int16_t>(skin);
    g.previewed_skin = static_cast<int16_t>(skin);
    // A stored style outside the installed packs is the built-in one, 0.
    if (s && s->map_style >= gvm_hmi_style_pack_list().count)
        s->map_style = static_cast<uint16_t>(gvm_hmi_load_style_pack(s->map_style));
    g.selected_style = static_cast<int8_t>(s ? s->map_style : 0);
    g.loaded_style = g.selected_style;
    g.focus = k_back;
    watch_leaving(true);
}

// A skin switch re-enters here: the selection stays.  After a turn of the
// display the selected skin is loaded for the new orientation.
void gvm_hmi_skin_style_resume(int32_t) {
    if (gvm_hmi_orientation_change_flag()) {
        gvm_hmi_clear_orientation_change_flag();
        switch_skin(g.selected_skin);
    }
    gvm_hmi_skin_style_layout();
    build_default_labels();
}

int32_t gvm_hmi_skin_style_action(int button_index) {
    switch (button_index) {
        case k_skin_1:
        case k_skin_2:
        case k_skin_3:
            preview_skin(button_index);
            return k_screen;
        case k_style_2:
        case k_style_1:
        case k_style_0:
            preview_style(k_style_0 - button_index);
            return k_screen;
        case k_back:
            gvm_3d_request_transition(k_effect_close);
            watch_leaving(false);
            return_to_stored_choice();
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case k_ok:
            gvm_3d_request_transition(k_effect_close);
            watch_leaving(false);
            if (gvm_settings* s = gvm_hmi_get_settings()) {
                // The page counts a stored skin past its skins as its last
                // one: OK brings that one in force.
                if (s->skin != g.selected_skin) switch_skin(g.selected_skin);
                s->skin = static_cast<uint16_t>(g.selected_skin);
                s->map_style = static_cast<uint16_t>(gvm_hmi_load_style_pack(g.selected_style));
                g.loaded_style = static_cast<int16_t>(s->map_style);
            }
            if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
            return gvm_hmi_goto_screen(k_screen, g.caller);
        default:
            return k_screen;
    }
}

namespace {

// The button-screen pattern with the page's own keys: key 0 runs the
// focused button without looking at its enabled byte; 54 is not taken;
// 10, 14 and 56 do nothing while the demonstration drive is paused; 10,
// 14, 56, 57 and 58 put the stored choice back before their command.
int32_t key_input(gvm_input_event* ev) {
    const bool key = ev && ev->type == 0;
    const int code = key ? ev->key : -1;
    gvm_key_set common = 0;
    if (key && (code == 10 || code == 14 || code == 56 || code == 57 || code == 58)) {
        const auto held = gvm_hmi_common_key_hooks().map_browse_hold;
        const bool paused = held && held() != 0;
        if (paused && code != 57 && code != 58) return k_screen;
        return_to_stored_choice();
        common = gvm_hmi_key_set({code});
    }
    gvm_button_screen_choices ch;
    ch.first_entry = k_ok;
    ch.back_button = k_back;
    ch.key0_needs_enabled = false;
    ch.common_keys = common;
    ch.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_skin_style_action, ev);
}

}  // namespace

int32_t gvm_hmi_skin_style_input(gvm_input_event* ev) { return key_input(ev); }

void gvm_hmi_skin_style_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_skin_style_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_map_preview();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_SKIN_STYLE_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    button_states();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    draw_names();
    gvm_hmi_present_settings_page();
}

gvm_skin_style_view gvm_hmi_skin_style_view() {
    return {g.caller,         g.focus,          g.selected_skin, g.entry_skin,    g.previewed_skin,
            g.selected_style, g.loaded_style,   g.skin_count,    g.skin_switches, &g.list};
}

void gvm_hmi_reset_skin_style() {
    watch_leaving(false);
    g = {};
}
