// The button table: states, focus groups, drawing through the redraw cache,
// the hit test; the busy indicator and the message-box request.
#include "hmi/toolkit/widgets/buttons.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/raster/raster.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "platform/platform.h"

namespace {
std::array<gvm_button, GVM_BUTTON_COUNT> g_buttons{};
int g_first_focus = -1;
bool g_busy = false;
uint32_t g_blank_image = 0;
uint32_t g_shaped_image = 0;
gvm_focus_groups g_groups{};
gvm_message_request g_request{};
constexpr int k_ui_hint_title = 34;  // "提示"
uint8_t g_pan_loop = 0;
int g_demo_hit_mask = 0;

struct redraw_cache {
    std::array<uint32_t, GVM_BUTTON_COUNT> image{};
    std::array<uint8_t, GVM_BUTTON_COUNT> enabled{};
};
redraw_cache g_cache = [] {
    redraw_cache c;
    c.enabled.fill(0xFF);
    return c;
}();

bool valid(const gvm_button_list* list, int index) { return list && list->first && index >= 0 && index < list->count; }

// Pressing and focusing share one rule: only a usable button takes the
// state, and the list's other pressed or focused buttons let go.  False
// when the button refused it.
bool take_state(int index, gvm_button_list* list, uint8_t state) {
    if (!valid(list, index)) return false;
    gvm_button& b = list->first[index];
    if (b.images[0] == 0 || b.state == GVM_BUTTON_DISABLED || b.enabled != 1) return false;
    gvm_hmi_reset_button_states(list);
    b.state = state;
    return true;
}

// The redraw rule for list position `position`; `always` is the
// always-redraw byte of the button drawn there.  The cache holds the first
// GVM_BUTTON_COUNT positions: a button past them is drawn every time, as
// nothing remembers what it showed.
int needs_redraw(int position, uint32_t image, uint8_t enabled, uint8_t always) {
    if (position < 0) return 0;
    if (position >= GVM_BUTTON_COUNT) return enabled != 0;
    const auto p = static_cast<size_t>(position);
    const bool changed = g_cache.image[p] != image;
    g_cache.image[p] = image;
    const uint8_t was = g_cache.enabled[p];
    g_cache.enabled[p] = enabled;
    if (gvm_hmi_is_full_redraw() == 1 || always == 1 || (enabled == 1 && was == 0)) return enabled != 0;
    return enabled != 0 && changed;
}

uint32_t image_for_state(const gvm_button& b) {
    uint32_t image = b.images[0];
    switch (b.state) {
        case GVM_BUTTON_PRESSED:
            image = b.images[1];
            break;
        case GVM_BUTTON_FOCUSED:
            image = b.images[2];
            break;
        case GVM_BUTTON_DISABLED:
            image = b.images[3];
            break;
        default:
            break;
    }
    return image ? image : b.images[0];
}

// The message texts are copied with their 79 characters at most (the
// request is cleared first, so a missing text stays empty).
void copy_text(char16_t (&dst)[80], const char16_t* src) {
    gvm_hmi_wcsncpy(dst, src, static_cast<int>(std::size(dst)) - 1);
}

// kind 1 one answer (OK), 3 two (OK and Cancel); Yes/No images, icon 0.
int32_t open_message_box(const char16_t* text, gvm_message_callback callback, uint16_t argument, int kind) {
    g_request = {};
    g_request.return_screen = static_cast<uint32_t>(gvm_hmi_get_current_screen());
    const char16_t* title = gvm_hmi_ui_text(k_ui_hint_title);
    copy_text(g_request.title, title && title[0] ? title : u"提示");
    copy_text(g_request.text, text);
    g_request.ok_argument = argument;
    g_request.ok_callback = callback;
    return gvm_hmi_show_message_box(gvm_hmi_get_current_screen(), 0, kind);
}

// The busy picture of field 16: an hourglass of our own on a transparent
// ground ('.'), drawn in the screen's centre.
constexpr int k_glass_w = GVM_BUSY_PICTURE_WIDTH;
constexpr int k_glass_h = GVM_BUSY_PICTURE_HEIGHT;
constexpr const char* k_glass_rows[k_glass_h] = {
    "#############", "#############", ".#ooooooooo#.", ".#sssssssss#.", ".#sssssssss#.", "..#sssssss#..",
    "..#ossssso#..", "...#ossso#...", "....#oso#....", ".....#s#.....", ".....#s#.....", ".....#s#.....",
    ".....#s#.....", "....#oso#....", "...#oosoo#...", "..#oosssoo#..", "..#ossssso#..", ".#ossssssso#.",
    ".#sssssssss#.", ".#sssssssss#.", "#############", "#############"};
constexpr uint32_t k_glass_key = 0xFF0000;

std::array<uint16_t, k_glass_w * k_glass_h> hourglass_pixels() {
    std::array<uint16_t, k_glass_w * k_glass_h> px{};
    for (int y = 0; y < k_glass_h; ++y)
        for (int x = 0; x < k_glass_w; ++x) {
            uint32_t colour = k_glass_key;
            switch (k_glass_rows[y][x]) {
                case '#':
                    colour = 0x303030;
                    break;
                case 'o':
                    colour = 0xF0E8E0;
                    break;
                case 's':
                    colour = 0x20A0E0;
                    break;
                default:
                    break;
            }
            px[static_cast<size_t>(y * k_glass_w + x)] = gvm_gdi_rgb_to_565(colour);
        }
    return px;
}

void draw_hourglass() {
    static const std::array<uint16_t, k_glass_w* k_glass_h> px = hourglass_pixels();
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const int slot = gvm_hmi_screen_slot();
    const gvm_busy_place at = gvm_hmi_busy_picture_place(D.width, D.height);
    gvm_gdi_blit_keyed(at.x, at.y, k_glass_w, k_glass_h, px.data(), static_cast<int32_t>(k_glass_key), slot);
    gvm_hmi_present_frame(slot, 0);
}

bool shaped(const gvm_button& b) { return g_shaped_image != 0 && b.images[0] == g_shaped_image; }

// The direction pad and the masked demonstration page take the hit map's
// zone under the pen; zone 0 is no hit.
bool hit_through_mask(const gvm_button& b) {
    return shaped(b) || (gvm_hmi_get_current_screen() == GVM_SCREEN_DEMO_BUTTON_GUIDE && g_demo_hit_mask != 0);
}
}  // namespace

gvm_busy_place gvm_hmi_busy_picture_place(int width, int height) {
    return {(width - GVM_BUSY_PICTURE_WIDTH) / 2 - 8, (height - GVM_BUSY_PICTURE_HEIGHT) / 2};
}

uint8_t& gvm_hmi_pan_loop_flag() { return g_pan_loop; }
int gvm_hmi_demo_page_uses_hit_mask() { return g_demo_hit_mask; }
void gvm_hmi_set_demo_page_hit_mask(int on) { g_demo_hit_mask = on; }

gvm_button* gvm_hmi_button(int index) {
    return index >= 0 && index < GVM_BUTTON_COUNT ? &g_buttons[static_cast<size_t>(index)] : nullptr;
}

void gvm_hmi_set_first_focus(int index) { g_first_focus = index; }

void gvm_hmi_set_special_button_images(uint32_t blank, uint32_t shaped) {
    g_blank_image = blank;
    g_shaped_image = shaped;
}

uint32_t gvm_hmi_blank_button_image() { return g_blank_image; }

void gvm_hmi_clear_buttons() { g_buttons.fill(gvm_button{}); }

void gvm_hmi_set_button_images(gvm_button* b, uint32_t normal, uint32_t focused, uint32_t pressed, uint32_t disabled) {
    if (!b) return;
    b->images[0] = normal;
    b->images[1] = pressed;
    b->images[2] = focused;
    b->images[3] = disabled;
}

int gvm_hmi_init_button(gvm_button* b, uint32_t normal, uint32_t focused, uint32_t pressed, uint32_t disabled) {
    if (!b) return -1;
    gvm_hmi_set_button_images(b, normal, focused, pressed, disabled);
    b->enabled = 1;
    b->state = (g_blank_image != 0 && normal == g_blank_image) ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    return b->state;
}

void gvm_hmi_set_button_state(gvm_button_list* list, int index, int state) {
    if (!valid(list, index)) return;
    gvm_button& b = list->first[index];
    if (state != GVM_BUTTON_DISABLED && (b.enabled == 0 || b.state == GVM_BUTTON_DISABLED)) return;
    for (int i = 0; i < list->count; ++i)
        if (list->first[i].state == GVM_BUTTON_FOCUSED) list->first[i].state = GVM_BUTTON_NORMAL;
    b.state = static_cast<uint8_t>(state);
}

void gvm_hmi_press_button(int index, gvm_button_list* list) { take_state(index, list, GVM_BUTTON_PRESSED); }

void gvm_hmi_press_button_redraw(int index, gvm_button_list* list) {
    if (take_state(index, list, GVM_BUTTON_PRESSED)) gvm_hmi_redraw_screen();
}

void gvm_hmi_focus_button(int index, gvm_button_list* list) { take_state(index, list, GVM_BUTTON_FOCUSED); }

void gvm_hmi_reset_button_states(gvm_button_list* list) {
    if (!list || !list->first) return;
    for (int i = 0; i < list->count; ++i) {
        gvm_button& b = list->first[i];
        if (b.enabled == 1 && (b.state == GVM_BUTTON_PRESSED || b.state == GVM_BUTTON_FOCUSED))
            b.state = GVM_BUTTON_NORMAL;
    }
}

void gvm_hmi_register_focus_group(int16_t* index, uint32_t group, gvm_button_list* list) {
    if (!index) return;
    // Group 0 starts a screen's list: it empties even a full list, or the
    // groups of a screen that registered 20 would outlive it.
    if (group == 0) g_groups.count = 0;
    if (g_groups.count >= GVM_FOCUS_GROUP_MAX) return;
    g_groups.index[g_groups.count] = index;
    g_groups.group[g_groups.count] = group;
    g_groups.list[g_groups.count] = list;
    ++g_groups.count;
}

const gvm_focus_groups& gvm_hmi_focus_groups() { return g_groups; }

// Without a list at hand the position is taken as a record of the global
// array; the drawing loop passes the byte of the list's own button.
int gvm_hmi_button_needs_redraw(int position, uint32_t image, uint8_t enabled) {
    const gvm_button* b = gvm_hmi_button(position);
    return needs_redraw(position, image, enabled, b ? b->always_redraw : 0);
}

void gvm_hmi_reset_button_cache() {
    g_cache.image.fill(0);
    g_cache.enabled.fill(0xFF);
}

int gvm_hmi_button_picture_source(const gvm_button& b) {
    return (b.memory_picture == 1 || b.memory_picture2 != 0) ? 0 : 1;
}

void gvm_hmi_draw_buttons(gvm_button_list* list) {
    if (!list || !list->first) return;
    if (g_pan_loop != 0 && gvm_hmi_config().draw_while_panning == 0) return;
    const int slot = gvm_hmi_screen_slot();
    for (int i = 0; i < list->count && i < GVM_BUTTON_COUNT; ++i) {
        const gvm_button& b = list->first[i];
        const uint32_t image = image_for_state(b);
        if (image == 0) continue;
        if (!needs_redraw(i, image, b.enabled, b.always_redraw)) continue;
        if (shaped(b)) {
            gvm_hmi_draw_shaped_button(&b);
            continue;
        }
        gvm_hmi_draw_bitmap(b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1, image, 0, slot,
                            gvm_hmi_button_picture_source(b));
    }
}

int gvm_hmi_hit_test_buttons(const gvm_button_list* list, const gvm_input_event* ev) {
    if (!list || !list->first || !ev) return -1;
    for (int i = 0; i < list->count; ++i) {
        const gvm_button& b = list->first[i];
        // The border itself is not part of the button.
        if (!(b.left < ev->x && ev->x < b.right && b.top < ev->y && ev->y < b.bottom)) continue;
        if (b.enabled == 0 || b.state >= GVM_BUTTON_DISABLED) continue;
        if (hit_through_mask(b)) {
            const uint32_t zone = gvm_hmi_dpad_hit_at(ev->x - b.left, ev->y - b.top);
            gvm_hmi_set_dpad_zone(zone);
            return zone == 0 ? -1 : i;
        }
        return i;
    }
    return -1;
}

void gvm_hmi_show_busy() {
    if (gvm_hmi_config().hourglass == 1) {
        // The picture stays until the next redraw covers it: nothing to hide.
        draw_hourglass();
        g_busy = false;
        return;
    }
    g_busy = true;
    plat_show_cursor(true, true);
}

int gvm_hmi_busy_shown() { return g_busy ? 1 : 0; }

void gvm_hmi_hide_busy() {
    if (!g_busy) return;
    g_busy = false;
    plat_show_cursor(false, false);
}

gvm_message_request& gvm_hmi_message_request() { return g_request; }

int32_t gvm_hmi_show_message(const char16_t* text) { return open_message_box(text, nullptr, 0, 1); }

int32_t gvm_hmi_show_confirm(const char16_t* text, gvm_message_callback callback, uint16_t argument) {
    return open_message_box(text, callback, argument, 3);
}

void gvm_hmi_button_set_images(int index, int second, uint32_t normal1, uint32_t focused1, uint32_t pressed1,
                               uint32_t normal2, uint32_t focused2, uint32_t pressed2) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    if (second == 0)
        gvm_hmi_set_button_images(b, normal1, focused1, pressed1, normal1);
    else
        gvm_hmi_set_button_images(b, normal2, focused2, pressed2, normal2);
}
