// The demonstration hub 99999907 (the guides to the main screens' buttons
// and the demonstrations, one or two pages by the availability of 3D), its
// standard button placer, and the 3D browse button help 881103 (twelve hot
// areas walked one after the other over their explanation pictures).
#include <iterator>

#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_images.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Screen-transition effects: to the main map, into a sub-screen.
constexpr int32_t k_effect_map = 3, k_effect_sub_screen = 6;
// Pictures drawn over the screen leave pure blue out (0x00BBGGRR).
constexpr uint32_t k_colour_key = 0xFF0000;

// Handles are looked up in the skin at every call and not kept, so a layout run after a skin
// change picks up the new ones.
uint32_t entry_handle(int entry) { return gvm_hmi_skin_image(gvm_skin_entry(entry)).handle; }

}  // namespace

// Layout bitmaps and pictures in memory are drawn from memory, anything
// else is a packed image's offset.
int gvm_hmi_help_picture_source(uint32_t handle) {
    // Clearing the offset bits leaves the tag. Two tags count as pictures in memory, the layout
    // bitmap tag itself and the one 0x01000000 above it; the drawing calls need the answer because
    // a handle alone does not tell them where to read.
    const uint32_t tag = handle & ~GVM_LAYOUT_BITMAP_OFFSET_MASK;
    return tag == GVM_LAYOUT_BITMAP_TAG || tag == GVM_LAYOUT_BITMAP_TAG + 0x01000000u ? GVM_SOURCE_MEMORY
                                                                                      : GVM_SOURCE_PACK;
}

namespace {

// Opens a screen through its record's enter-from (the demonstrations of
// other rooms, whichever record the table holds for them).
int32_t open_screen(int32_t id, int32_t caller, int32_t param) {
    // With no record, or a record without enter-from, the id is still returned; the target then
    // has not been told its caller or parameter.
    const gvm_screen* r = gvm_hmi_get_screen_record(id);
    if (r && r->enter_from) r->enter_from(caller, param);
    return id;
}

// ---------------------------------------------------------------------------
// The hub.

constexpr int32_t k_hub = GVM_SCREEN_DEMO_HUB;
// Button 0 is back, 1 is map, 2 to 5 are the guides and 6 to 13 take their kind from the tables
// below.
constexpr int k_hub_buttons = 14;
// Page 1 shows buttons 2 to 7 and page 2 buttons 8 to 13. The page border at 8 lies inside the
// placed buttons, so buttons 6 and 7 stand on page 1 although they come from the kind tables.
enum : int { k_back, k_map, k_first_guide = 2, k_first_placed = 6, k_page_2_first = 8 };
constexpr int k_guide_images[4] = {2114, 2118, 2186, 2190};
// The guide buttons' sections: browse, navigation, function, common.
constexpr int k_guide_sections[4] = {2, 1, 3, 4};
// The button guide's section with the direction pad; it has no guide button of its own and is
// opened from page 2.
constexpr int k_section_3d_buttons = 5;

// Kinds of buttons 6 to 13 by mode, with and without 3D (-1: not placed).
constexpr int k_kinds_3d[4][8] = {
    {2, 4, 3, 6, 7, 7, 7, 5},  // m 0
    {0, 4, 2, 3, 6, 7, 7, 5},  // m 1
    {1, 4, 2, 3, 6, 7, 7, 5},  // m 2
    {0, 4, 1, 2, 3, 6, 7, 5},  // m 3
};
// Without 3D just buttons 6 and 7 get a kind, so everything fits on page 1. The columns are those
// two buttons.
constexpr int k_kinds_flat[4][2] = {{7, 7}, {0, 7}, {1, 7}, {0, 1}};

// list.first is null until the first layout, which is how the drawing knows that it has to lay
// out. kinds[k] belongs to button 6 + k, and -1 there means the button is not placed.
struct hub_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int page = 1;
    int focus = 0;
    int pressed = -1;
    int kinds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
hub_state g_hub;

// A configured value outside 0 to 3 counts as 3, so the result can index the kind tables without a
// further check: 2 stays 2, while 7 and -1 both give 3.
int mode() {
    const int m = gvm_hmi_config().demo_menu_variant;
    return m >= 0 && m <= 3 ? m : 3;
}
// Asked anew by the layout, the action, the hint and the drawing. The kinds follow the answer only
// when the layout runs again.
bool has_3d() { return gvm_3d_is_ready() != 0; }

// The common key handling wants a callback without arguments; the drawing ignores its screen
// record, so null will do.
void hub_draw_now() { gvm_hmi_demo_hub_draw(nullptr); }

// The hub passes itself as caller, which is where the guide's back button returns. Unlike the
// demonstrations, a guide opens without requesting a transition.
int32_t open_guide(int section) {
    gvm_hmi_button_guide_enter_from(k_hub, section);
    return GVM_SCREEN_BUTTON_GUIDE;
}

// The transition is requested before the target's enter-from runs. The gesture guide is entered
// directly through its template; the other demonstrations go through their screen record.
int32_t open_demo(int32_t id) {
    gvm_3d_request_transition(k_effect_sub_screen);
    if (id == GVM_SCREEN_GESTURE_GUIDE) {
        gvm_hmi_illustrated_enter_from<GVM_SCREEN_GESTURE_GUIDE>(k_hub, 0);
        return id;
    }
    return open_screen(id, k_hub, 0);
}

// Focus goes to back because that button is on both pages, while the one just used belongs to the
// page being left. The button states change at the next drawing, through enable_page.
int32_t show_page(int page) {
    g_hub.page = page;
    g_hub.focus = 0;
    gvm_hmi_set_full_redraw(1);
    return k_hub;
}

// Enables the current page's buttons only (back and map always).
void enable_page() {
    // The layout leaves the placed buttons of both pages enabled, so all but back and map are
    // switched off before the current page is switched on.
    for (int i = k_first_guide; i < k_hub_buttons; ++i) gvm_hmi_button(i)->enabled = 0;
    const int first = g_hub.page == 2 ? k_page_2_first : k_first_guide;
    const int last = g_hub.page == 2 ? k_hub_buttons : k_page_2_first;
    // The guide buttons 2 to 5 need no kind. A placed button with kind -1 stays disabled: in mode
    // 0 on page 1 with 3D, kinds[0] = 2 and kinds[1] = 4 enable buttons 6 and 7.
    for (int i = first; i < last; ++i)
        if (i < k_first_placed || g_hub.kinds[i - k_first_placed] >= 0) gvm_hmi_button(i)->enabled = 1;
}

}  // namespace

// Puts the button's corner at (x, y) and takes its size from the normal picture of the kind. The
// corner and the enabled flag are set before the kind is checked, so an unknown kind still moves
// and enables the button but leaves its size and pictures as they were.
void gvm_hmi_place_standard_button(int index, int x, int y, int kind) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    b->enabled = 1;
    if (kind < 0 || kind >= static_cast<int>(std::size(GVM_STANDARD_BUTTON_KINDS))) return;
    const gvm_standard_button_kind& k = GVM_STANDARD_BUTTON_KINDS[kind];
    const gvm_skin_image face = gvm_hmi_skin_image(gvm_skin_entry(k.normal));
    // Right and bottom are inclusive: a picture 60 wide at x = 10 ends at 69.
    b->right = static_cast<int16_t>(x + face.width - 1);
    b->bottom = static_cast<int16_t>(y + face.height - 1);
    b->images[0] = face.handle;
    b->images[1] = entry_handle(k.pressed);
    b->images[2] = entry_handle(k.focused);
    // A negative entry means the kind has no disabled picture; the slot then keeps its value.
    if (k.disabled >= 0) b->images[3] = entry_handle(k.disabled);
}

// Fills the button array that the guide and help screens fill too, so it has to run again whenever
// the hub comes back to the front. It leaves the focus alone, and the page as well while 3D is
// there.
int gvm_hmi_demo_hub_layout() {
    gvm_hmi_clear_buttons();
    g_hub.list = {k_hub_buttons, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().DemoHubLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.title_left.x, L.title_left.y, GVM_SKIN_TITLE_BACK_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), L.title_right.x, L.title_right.y, GVM_SKIN_TITLE_MAP_BUTTON);
    for (int k = 0; k < 4; ++k)
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_guide + k), L.guide[k].x, L.guide[k].y,
                                  gvm_skin_entry(k_guide_images[k]), false);
    const int m = mode();
    const bool with_3d = has_3d();
    // Cleared first, so that a layout without 3D does not keep page 2 kinds from an earlier one
    // with 3D.
    for (int& kind : g_hub.kinds) kind = -1;
    // Mode 3 without 3D gives kinds {0, 1} and six times -1; with 3D it gives the full row {0, 4,
    // 1, 2, 3, 6, 7, 5}.
    for (int k = 0; k < 2; ++k) g_hub.kinds[k] = with_3d ? k_kinds_3d[m][k] : k_kinds_flat[m][k];
    if (with_3d)
        for (int k = 2; k < 8; ++k) g_hub.kinds[k] = k_kinds_3d[m][k];
    for (int k = 0; k < 8; ++k) {
        if (g_hub.kinds[k] < 0) continue;
        // Kinds 0 and 1 use the two places on page 1, kinds 2 to 7 the places page_2[0] to
        // page_2[5]. Button 8 is k = 2 and so stands at page_2[0].
        const gvm_layout_xy at = k < 2 ? L.placed[k] : L.page_2[k - 2];
        gvm_hmi_place_standard_button(k_first_placed + k, at.x, at.y, g_hub.kinds[k]);
    }
    // If 3D went away while page 2 was shown, that page would have nothing left but back and map.
    if (!with_3d) g_hub.page = 1;
    return k_hub_buttons;
}

// Keeps the caller and the page; enter-from is what resets the page to 1.
void gvm_hmi_demo_hub_enter() {
    g_hub.focus = 0;
    gvm_hmi_demo_hub_layout();
}

void gvm_hmi_demo_hub_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_hub, caller, param);
    g_hub.caller = caller;
    g_hub.param = param;
    g_hub.page = 1;
    gvm_hmi_demo_hub_enter();
}

// Coming back from a guide or demonstration keeps the page and the focus, and restores the buttons
// that the other screen replaced.
void gvm_hmi_demo_hub_resume(int32_t) { gvm_hmi_demo_hub_layout(); }

// Returns the screen to show next, k_hub to stay. The cases repeat by button number what the kind
// tables place there, so a change in a table row needs the matching change here and in the hint.
int32_t gvm_hmi_demo_hub_action(int button) {
    const int m = mode();
    const bool with_3d = has_3d();
    switch (button) {
        case k_back:
            gvm_3d_request_transition(k_effect_sub_screen);
            return gvm_hmi_goto_screen(k_hub, g_hub.caller);
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            return gvm_hmi_return_to_map(k_hub);
        case 2:
        case 3:
        case 4:
        case 5:
            // Button 3 gives index 1 and so section 1, the navigation guide; the sections are not
            // in button order.
            return open_guide(k_guide_sections[button - k_first_guide]);
        case 6:
            // No 3D check is needed for modes 1 to 3: both kind tables hold the same kind for
            // button 6 there (0, 1 and 0).
            if (m == 1 || m == 3) return open_demo(GVM_SCREEN_GESTURE_GUIDE);
            if (m == 2) return open_demo(GVM_SCREEN_ROUTE_DEMO);
            return with_3d ? open_demo(GVM_SCREEN_3D_DEMO) : k_hub;
        case 7:
            // With 3D, button 7 has kind 4 in all four rows and turns to page 2. Without 3D the
            // same button is an ordinary entry, which opens something in mode 3 alone.
            if (with_3d) return show_page(2);
            return m == 3 ? open_demo(GVM_SCREEN_ROUTE_DEMO) : k_hub;
        case 8:
            // Buttons 8 and up are placed only with 3D, so these cases go by the mode alone.
            if (m == 3) return open_demo(GVM_SCREEN_ROUTE_DEMO);
            return open_demo(m == 0 ? GVM_SCREEN_LANDMARK_DEMO : GVM_SCREEN_3D_DEMO);
        case 9:
            if (m == 3) return open_demo(GVM_SCREEN_3D_DEMO);
            return m == 0 ? open_guide(k_section_3d_buttons) : open_demo(GVM_SCREEN_LANDMARK_DEMO);
        case 10:
            if (m == 3) return open_demo(GVM_SCREEN_LANDMARK_DEMO);
            return m == 0 ? k_hub : open_guide(k_section_3d_buttons);
        case 11:
            return open_guide(k_section_3d_buttons);
        case 13:
            // Button 13 has kind 5 in all four rows and leads back to page 1.
            return show_page(1);
        default:
            return k_hub;
    }
}

// The hint for the focused button, null for none. Buttons 6 and 7 go by the two demo flags and
// buttons 8 to 11 by the mode. For the text of button 6 to match what its action opens, flags a =
// 0, b = 1 must go with mode 2, and a = 1 with mode 1 or 3.
const char16_t* gvm_hmi_demo_hub_hint(int button) {
    const gvm_config& c = gvm_hmi_config();
    const int a = c.demo_flag_a, b = c.demo_flag_b;
    const int m = mode();
    const bool with_3d = has_3d();
    constexpr const char16_t* junction = u"实景路口图模拟导航演示";
    constexpr const char16_t* gestures = u"手势命令对应功能介绍";
    constexpr const char16_t* drive_3d = u"3D模拟导航演示";
    constexpr const char16_t* landmarks = u"3D地标演示";
    constexpr const char16_t* buttons_3d = u"3D浏览界面按钮功能简介";
    switch (button) {
        case 2:
            return u"浏览界面按钮功能简介";
        case 3:
            return u"导航界面按钮功能简介";
        case 4:
            return u"功能界面按钮功能简介";
        case 5:
            return u"常用界面按钮功能简介";
        case 6:
            if (a == 0 && b == 1) return junction;
            if (a == 1 && (b == 0 || b == 1)) return gestures;
            return m == 0 && with_3d ? drive_3d : nullptr;
        case 7:
            return !with_3d && a == 1 && b == 1 ? junction : nullptr;
        case 8:
            return m == 3 ? junction : m == 0 ? landmarks : drive_3d;
        case 9:
            return m == 3 ? drive_3d : m == 0 ? buttons_3d : landmarks;
        case 10:
            return m == 3 ? landmarks : m == 0 ? nullptr : buttons_3d;
        case 11:
            return m == 3 ? buttons_3d : nullptr;
        default:
            return nullptr;
    }
}

int32_t gvm_hmi_demo_hub_input(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = k_back;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = hub_draw_now;
    // The shared handler gets the addresses of list, focus and pressed, so it updates the hub's
    // state in place and the next drawing sees the result.
    return gvm_hmi_button_screen_input({k_hub, &g_hub.list, &g_hub.focus, &g_hub.pressed}, c,
                                       gvm_hmi_demo_hub_action, ev);
}

void gvm_hmi_demo_hub_draw(const gvm_screen*) {
    if (!g_hub.list.first) gvm_hmi_demo_hub_layout();
    // Must come after the layout, which enables both pages, and before the focus and the buttons
    // are drawn.
    enable_page();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_DEMO_HUB_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    if (g_hub.focus >= 0) gvm_hmi_set_focus(&g_hub.list, g_hub.focus, slot);
    gvm_hmi_draw_buttons(&g_hub.list);
    // Without 3D there is one page and no number is shown.
    if (has_3d()) {
        const auto& P = gvm_hmi_layout_set().PageNumberLayout;
        char16_t page[8] = {};
        gvm_hmi_format_text(page, std::size(page), "%d/2", g_hub.page);
        const gvm_rect box{P.box_x, P.box_y, P.box_x + P.box_width - 1, P.box_y + P.box_height - 1};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, page, P.text_colour, -1, P.font_size,
                                  slot);
    }
    // Drawn after the bottom bar, which would otherwise cover it. With no focus (-1) the hint is
    // null and the bar stays empty.
    if (const char16_t* hint = gvm_hmi_demo_hub_hint(g_hub.focus)) gvm_hmi_draw_bottom_hint(hint);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_demo_hub_view gvm_hmi_demo_hub_view() {
    // The kinds are copied, but the list is a pointer to the live state and changes with the next
    // layout or reset.
    gvm_demo_hub_view v{g_hub.caller, g_hub.param, g_hub.page, g_hub.focus, has_3d(), {}, &g_hub.list};
    for (int k = 0; k < 8; ++k) v.kinds[k] = g_hub.kinds[k];
    return v;
}

// ---------------------------------------------------------------------------
// The 3D browse button help.

namespace {

constexpr int32_t k_help = GVM_SCREEN_3D_BUTTON_HELP;
constexpr int k_areas = 12;
constexpr int k_help_buttons = k_areas + 1;
// The map buttons whose sizes the hot areas 1 to 12 take.
constexpr int k_area_sizes[k_areas] = {1438, 2311, 1554, 1932, 1575, 1506, 1586, 843, 1312, 2301, 2316, 2404};
// An index from 0, so 6 is area 7.
constexpr int k_area_under_row = 6;

// focus is the button (0 back, 1 to 12 the areas), while area is the last area that had the focus.
// The two differ while back is focused: the picture of that area stays on the screen.
struct help_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = 1;
    int pressed = -1;
    int area = 1;
    int pictures[3] = {};  // normal, focused, pressed
};
help_state g_help;

void take_area_pictures(int area) {
    g_help.area = area;
    // The pictures lie one area after the other, so area 1 starts at the first picture and area 3
    // two groups further on.
    const int first = GVM_3D_HELP_PICTURE_FIRST + (area - 1) * GVM_3D_HELP_PICTURES_PER_AREA;
    for (int k = 0; k < 3; ++k) g_help.pictures[k] = first + k;
}

void help_draw_now() { gvm_hmi_button_help_draw(nullptr); }

bool help_valid(int i) { return i >= 0 && i < k_help_buttons; }

}  // namespace

// Lays out back and the twelve areas, all enabled; the next drawing leaves just the current area
// enabled beside back. Focus and area are not touched, so a resume continues at the same area.
int gvm_hmi_button_help_layout() {
    gvm_hmi_clear_buttons();
    g_help.list = {k_help_buttons, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().ThreeDButtonHelpLayout;
    gvm_button* back = gvm_hmi_button(0);
    const gvm_skin_image face = gvm_hmi_skin_image(gvm_skin_entry(GVM_GUIDE_BACK));
    back->left = L.back.x;
    back->top = L.back.y;
    back->right = static_cast<int16_t>(L.back.x + face.width - 1);
    back->bottom = static_cast<int16_t>(L.back.y + face.height - 1);
    gvm_hmi_init_button(back, face.handle, entry_handle(GVM_GUIDE_BACK_FOCUSED), entry_handle(GVM_GUIDE_BACK_PRESSED),
                        face.handle);
    for (int k = 0; k < k_areas; ++k) {
        gvm_button* b = gvm_hmi_button(1 + k);
        const gvm_skin_image size = gvm_hmi_skin_image(gvm_skin_entry(k_area_sizes[k]));
        b->left = L.hot_area[k].x;
        b->top = L.hot_area[k].y;
        // Area 7 stands one list row of the 400x240 layouts under its y.
        if (k == k_area_under_row)
            b->top = static_cast<int16_t>(b->top + gvm_hmi_skin_image(gvm_skin_entry(1681)).height);
        // Worked out from the button's corner after the shift above, so area 7 moves down as a
        // whole and keeps its height.
        b->right = static_cast<int16_t>(b->left + size.width - 1);
        b->bottom = static_cast<int16_t>(b->top + size.height - 1);
        b->enabled = 1;
    }
    return k_help_buttons;
}

// A fresh entry starts the walk at area 1, with the focus on the area and not on back.
void gvm_hmi_button_help_enter() {
    gvm_hmi_button_help_layout();
    g_help.focus = 1;
    take_area_pictures(1);
}

void gvm_hmi_button_help_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_help, caller, param);
    g_help.caller = caller;
    g_help.param = param;
    gvm_hmi_button_help_enter();
}

void gvm_hmi_button_help_resume(int32_t) { gvm_hmi_button_help_layout(); }

// Areas 1 to 11 pass the focus to the next one, so 11 leads to 12; area 12 ends the walk and
// returns to the caller just as back does.
int32_t gvm_hmi_button_help_action(int button) {
    if (button >= 1 && button < k_areas) {
        g_help.focus = button + 1;
        // The next area is the one the drawing enables: it takes the focus now.
        gvm_hmi_button(g_help.focus)->enabled = 1;
        gvm_hmi_focus_button(g_help.focus, &g_help.list);
        return k_help;
    }
    if (button == 0 || button == k_areas) return gvm_hmi_goto_screen(k_help, g_help.caller);
    return k_help;
}

// The picture of the current area by its button's state (back focused:
// the normal one).
static int help_picture() {
    // With back focused, or nothing focused, the area shown last still decides the picture.
    const int area = g_help.focus > 0 && g_help.focus <= k_areas ? g_help.focus : g_help.area;
    const int first = GVM_3D_HELP_PICTURE_FIRST + (area - 1) * GVM_3D_HELP_PICTURES_PER_AREA;
    // The button's state is read only once the list is laid out.
    const uint8_t state = g_help.focus == 0 || !g_help.list.first ? GVM_BUTTON_NORMAL : gvm_hmi_button(area)->state;
    // Within an area's group the order is normal, focused, pressed.
    return state == GVM_BUTTON_PRESSED ? first + 2 : state == GVM_BUTTON_FOCUSED ? first + 1 : first;
}

void gvm_hmi_button_help_draw(const gvm_screen*) {
    if (!g_help.list.first) gvm_hmi_button_help_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_untitled_background();
    if (g_help.focus >= 0) gvm_hmi_set_focus(&g_help.list, g_help.focus, slot);
    // An area with the focus becomes the current one. With back focused the area stays, but its
    // button returns to normal so that it is not shown as focused beside back.
    if (g_help.focus > 0)
        take_area_pictures(g_help.focus);
    else if (g_help.focus == 0)
        gvm_hmi_button(g_help.area)->state = GVM_BUTTON_NORMAL;
    // Starts at 1, so back stays enabled. With the other areas off, the walk keeps its order and
    // cannot jump ahead.
    for (int k = 1; k <= k_areas; ++k) gvm_hmi_button(k)->enabled = k == g_help.area ? 1 : 0;
    // Chosen after the focus step above, since it depends on the focus, the area and the button's
    // state.
    const int picture = help_picture();
    const gvm_skin_image image = gvm_hmi_skin_image(gvm_skin_entry(picture));
    const int at = gvm_hmi_layout_set().ThreeDButtonHelpLayout.picture_origin;
    if (image.handle != 0)
        gvm_hmi_draw_bitmap(at, at, image.width, image.height, image.handle, k_colour_key, slot,
                            gvm_hmi_help_picture_source(image.handle));
    gvm_hmi_draw_buttons(&g_help.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_button_help_input(gvm_input_event* ev) {
    // Before the first layout there are no buttons to test, so events are dropped until the screen
    // has been entered or drawn.
    if (!ev || !g_help.list.first) return k_help;
    // A reference, so a change the action makes to g_help.focus shows here at once.
    int& focus = g_help.focus;
    switch (ev->type) {
        case GVM_INPUT_KEY: {
            const int key = ev->key;
            if (key == GVM_KEY_CONFIRM) {
                if (focus < 0) {
                    focus = 0;
                    gvm_hmi_focus_button(focus, &g_help.list);
                    return k_help;
                }
                if (!help_valid(focus) || g_help.list.first[focus].enabled == 0) return k_help;
                gvm_hmi_press_button_redraw(focus, &g_help.list);
                const int32_t next = gvm_hmi_button_help_action(focus);
                // If the action moved on to the next area, focus already names that one:
                // confirming area 3 ends with area 4 focused.
                if (next == k_help) gvm_hmi_focus_button(focus, &g_help.list);
                return next;
            }
            if (key == GVM_KEY_BACK) return gvm_hmi_button_help_action(0);
            if (key >= 2 && key <= 9) {
                const int next = gvm_hmi_next_focus(focus, gvm_hmi_key_to_direction(key), &g_help.list);
                // A negative result means there is no button in that direction; the focus stays
                // where it is.
                if (next >= 0) focus = next;
                gvm_hmi_set_button_state(&g_help.list, focus, GVM_BUTTON_FOCUSED);
                return k_help;
            }
            if (gvm_hmi_key_in_set(GVM_COMMON_KEYS_SETTINGS, key))
                return gvm_hmi_handle_common_key(k_help, 0, key, help_draw_now);
            return k_help;
        }
        case GVM_INPUT_PEN_DOWN: {
            const int hit = gvm_hmi_hit_test_buttons(&g_help.list, ev);
            // A miss is stored too, as -1, and makes the following pen-up do nothing.
            g_help.pressed = hit;
            if (hit >= 0) {
                // The old button loses its highlight first, so that two buttons are not shown as
                // chosen at once.
                if (help_valid(focus) && focus != hit) g_help.list.first[focus].state = GVM_BUTTON_NORMAL;
                focus = hit;
                gvm_hmi_press_button(hit, &g_help.list);
            }
            return k_help;
        }
        case GVM_INPUT_PEN_UP: {
            if (g_help.pressed < 0) return k_help;
            const int hit = gvm_hmi_hit_test_buttons(&g_help.list, ev);
            const int down = g_help.pressed;
            // Cleared before the action runs, so a second pen-up without a new pen-down has no
            // effect.
            g_help.pressed = -1;
            // Lifting the pen off the button cancels the touch: the button keeps the focus, but
            // its action does not run.
            if (hit != down) {
                gvm_hmi_focus_button(down, &g_help.list);
                return k_help;
            }
            const int32_t next = gvm_hmi_button_help_action(hit);
            // Uses focus and not hit, because the action may have moved the focus to the next
            // area.
            if (next == k_help) gvm_hmi_focus_button(focus, &g_help.list);
            return next;
        }
        default:
            return k_help;
    }
}

gvm_button_help_view gvm_hmi_button_help_view() {
    return {g_help.caller, g_help.focus, g_help.area, help_picture(), &g_help.list};
}

// Puts both screens back to their initial values. The null lists make the next drawing lay out
// again, and the help ignores input until then.
void gvm_hmi_reset_demo_hub() {
    g_hub = {};
    g_help = {};
}
