// The illustrated help pages: the gesture guide 881110 (eight pictures with
// their caption strips), the help sequence 881104 (two pages), the help
// topic index 881105 (eight topics on two pages) and a topic's pages
// 881106, each a picture with previous and next buttons.
#include <algorithm>

#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_images.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Runs four picture-based screens with one set of functions, told apart by a slot number that
// indexes k_ids, k_buttons, g and g_pen_down_hit alike. The public templates turn a screen id into
// its slot. Entering or resuming lays the buttons out, draw fills in the page's pictures and arrow
// states through page_update, and input turns keys and pen events into calls of action, which
// returns the screen to show next. The slots build their buttons in the same toolkit array, so a
// screen has to be laid out again once another has used it, while page, selection and caller stay
// in its slot.
constexpr int32_t k_effect_map = 3, k_effect_sub_screen = 6;
constexpr int k_screens = 4;
// The position here is the slot number, so the order must match the rows of k_buttons.
constexpr int32_t k_ids[k_screens] = {GVM_SCREEN_GESTURE_GUIDE, GVM_SCREEN_HELP_SEQUENCE, GVM_SCREEN_HELP_TOPICS,
                                      GVM_SCREEN_HELP_TOPIC_PAGE};
constexpr int k_topics = 8;
constexpr int k_gesture_pages = 8;
// Only this exact height counts as tall; any other shows four topics first.
constexpr int k_tall_layout = 400;  // DisplayLayout.height that shows six topics on the first index page

// The buttons of each screen: main map, back, previous, next; the page
// picture (881110: also its caption strip); the topics (881105).
struct screen_buttons {
    // Each value is an index into the screen's button list, -1 where the screen has no such
    // button; count is the list's length, so the topic index has 4 + 8 = 12.
    int map, back, previous, next, picture, caption, first_topic, count;
};
constexpr screen_buttons k_buttons[k_screens] = {
    {1, 2, 3, 4, 0, 5, -1, 6},
    {0, 1, 2, 3, 4, -1, -1, 5},
    {0, 1, 2, 3, -1, -1, 4, 12},
    {0, 1, 2, 3, 4, -1, -1, 5},
};

// One screen's state. A null list.first means never laid out, which draw and input check; a set
// one does not prove that the shared buttons are still this screen's. Pages count from 1, and
// picture is the skin entry page_update showed last, left alone by the topic index.
struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int page = 1;
    int selected = 1;
    int picture = 0;
};
page_state g[k_screens];
// The hit test's result at each screen's last pen-down: kept across enters.
int g_pen_down_hit[k_screens] = {};

// An id that is not in k_ids falls back to slot 0, the gesture guide.
int slot_of(int32_t id) {
    for (int i = 0; i < k_screens; ++i)
        if (k_ids[i] == id) return i;
    return 0;
}

uint32_t entry_handle(int entry) { return gvm_hmi_skin_image(gvm_skin_entry(entry)).handle; }

void place(int index, gvm_layout_xy at, int entry) {
    gvm_hmi_place_skin_button(gvm_hmi_button(index), at.x, at.y, gvm_skin_entry(entry));
}

// A disabled picture button as large as `entry`.
void place_picture(int index, int x, int y, int entry) {
    // Sets only the box and state; the image comes later from show_picture. The box keeps the size
    // of the entry given here, whichever page is shown in it.
    gvm_button* b = gvm_hmi_button(index);
    const gvm_skin_image size = gvm_hmi_skin_image(gvm_skin_entry(entry));
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // Right and bottom are inclusive: a picture 100 wide at x 20 ends at 119.
    b->right = static_cast<int16_t>(x + size.width - 1);
    b->bottom = static_cast<int16_t>(y + size.height - 1);
    b->enabled = 1;
    b->state = GVM_BUTTON_DISABLED;
}

// The same handle goes in for all four states, so the picture looks the same although its button
// is disabled.
void show_picture(int index, int entry) {
    const uint32_t h = entry_handle(entry);
    gvm_hmi_set_button_images(gvm_hmi_button(index), h, h, h, h);
}

// The topic of 881106: 1 to 8 (the index hands out no other).
int topic(int s) { return std::clamp(static_cast<int>(g[s].param), 1, k_topics); }

// The highest page number that action may reach. Only topic 1 has a second page; the other topics
// have one, and the sequence and the index have two.
int last_page(int s) {
    if (k_ids[s] == GVM_SCREEN_GESTURE_GUIDE) return k_gesture_pages;
    if (k_ids[s] == GVM_SCREEN_HELP_TOPIC_PAGE && topic(s) != 1) return 1;
    return 2;
}

void set_state(int index, uint8_t state) { gvm_hmi_button(index)->state = state; }
// Lifts only a disabled button, so an arrow that is focused or pressed keeps that state when the
// page is updated.
void enable(int index) {
    if (gvm_hmi_button(index)->state == GVM_BUTTON_DISABLED) set_state(index, GVM_BUTTON_NORMAL);
}

// Previous and next by the page: disabled at the ends, a selection on a
// disabled one moving to the other.
void update_arrows(int s, int pages) {
    // Needs at least two pages: with one, both arrows would be disabled and the selection would
    // land on one of them. On page 2 of 2 with next selected, next is disabled and the selection
    // moves to previous.
    page_state& st = g[s];
    const screen_buttons& b = k_buttons[s];
    const bool first = st.page <= 1, last = st.page >= pages;
    if (first) {
        set_state(b.previous, GVM_BUTTON_DISABLED);
        if (st.selected == b.previous) st.selected = b.next;
    } else {
        enable(b.previous);
    }
    if (last) {
        set_state(b.next, GVM_BUTTON_DISABLED);
        if (st.selected == b.next) st.selected = b.previous;
    } else {
        enable(b.next);
    }
}

// Brings the buttons in line with st.page. Layout does not do this, so draw calls it on every pass
// and action calls it after a page change.
void page_update(int s) {
    page_state& st = g[s];
    const screen_buttons& b = k_buttons[s];
    switch (k_ids[s]) {
        case GVM_SCREEN_GESTURE_GUIDE:
            st.picture = GVM_GESTURE_PAGE_BEFORE_FIRST + st.page;
            show_picture(b.picture, st.picture);
            // Captions for pages 1 to 7 follow one another in the skin; page 8 takes its own
            // entry.
            show_picture(b.caption, st.page < k_gesture_pages ? GVM_GESTURE_CAPTION_BEFORE_FIRST + st.page
                                                              : GVM_GESTURE_CAPTION_LAST);
            update_arrows(s, k_gesture_pages);
            break;
        case GVM_SCREEN_HELP_SEQUENCE:
            st.picture = GVM_HELP_SEQUENCE_PAGES[st.page - 1];
            show_picture(b.picture, st.picture);
            update_arrows(s, 2);
            break;
        case GVM_SCREEN_HELP_TOPIC_PAGE:
            // Topic 1 uses table entries 0 and 1 for its two pages, and topic n from 2 up uses
            // entry n, so topic 2 reads entry 2 and topic 8 entry 8.
            st.picture = GVM_HELP_TOPIC_PAGES[topic(s) == 1 ? st.page - 1 : topic(s)];
            show_picture(b.picture, st.picture);
            if (topic(s) == 1) {
                update_arrows(s, 2);
            } else {
                // A single-page topic has both arrows off, set directly because update_arrows
                // would try to move the selection between them.
                set_state(b.previous, GVM_BUTTON_DISABLED);
                set_state(b.next, GVM_BUTTON_DISABLED);
            }
            break;
        default: {
            // The tall layout puts topics 0 to 5 on page 1 and 6 to 7 on page 2; otherwise the
            // split is 0 to 3 and 4 to 7. Every topic keeps its button, and only enabled changes.
            const int on_first = gvm_hmi_layout_set().DisplayLayout.height == k_tall_layout ? 6 : 4;
            for (int t = 0; t < k_topics; ++t) {
                const bool shown = st.page == 1 ? t < on_first : t >= on_first;
                gvm_hmi_button(b.first_topic + t)->enabled = shown ? 1 : 0;
            }
            update_arrows(s, 2);
            break;
        }
    }
}

// Clears the shared button array and builds this screen's buttons from index 0. Page, selection
// and caller are left alone, which lets a resume use it too.
int layout(int s) {
    gvm_hmi_clear_buttons();
    const screen_buttons& b = k_buttons[s];
    g[s].list = {static_cast<int16_t>(b.count), gvm_hmi_button(0)};
    const gvm_layout_set& L = gvm_hmi_layout_set();
    switch (k_ids[s]) {
        case GVM_SCREEN_GESTURE_GUIDE: {
            const auto& P = L.IllustratedPagesLayout;
            place_picture(b.picture, 0, 0, GVM_GESTURE_PAGE_BEFORE_FIRST + 1);
            place(b.map, P.title_right, GVM_HELP_MAP_BUTTON);
            place(b.back, P.title_left, GVM_HELP_BACK_BUTTON);
            place(b.previous, P.page_prev, GVM_HELP_PREVIOUS_BUTTON);
            place(b.next, P.page_next, GVM_HELP_NEXT_BUTTON);
            // The caption strip starts on the row just below the picture, so its top is the
            // picture's height.
            const int picture_height = gvm_hmi_skin_image(gvm_skin_entry(GVM_GESTURE_PAGE_BEFORE_FIRST + 1)).height;
            place_picture(b.caption, 0, picture_height, GVM_GESTURE_CAPTION_BEFORE_FIRST + 1);
            break;
        }
        case GVM_SCREEN_HELP_SEQUENCE: {
            const auto& P = L.IllustratedPagesLayout;
            place(b.map, P.title_right, GVM_HELP_MAP_BUTTON);
            place(b.back, P.title_left, GVM_HELP_BACK_BUTTON);
            place(b.previous, P.page_prev, GVM_HELP_PREVIOUS_BUTTON);
            place(b.next, P.page_next, GVM_HELP_NEXT_BUTTON);
            place_picture(b.picture, P.illustration.x, P.illustration.y, GVM_HELP_SEQUENCE_PAGES[0]);
            break;
        }
        case GVM_SCREEN_HELP_TOPICS: {
            const auto& P = L.HelpTopicIndexLayout;
            place(b.map, P.title_right, GVM_HELP_MAP_BUTTON);
            place(b.back, P.title_left, GVM_HELP_BACK_BUTTON);
            place(b.previous, P.page_prev, GVM_HELP_PREVIOUS_BUTTON);
            place(b.next, P.page_next, GVM_HELP_NEXT_BUTTON);
            for (int t = 0; t < k_topics; ++t) {
                // A topic's faces are three consecutive skin entries from k; the first serves
                // again as the fourth image.
                const int k = GVM_HELP_TOPIC_BUTTONS[t];
                gvm_button* tb = gvm_hmi_button(b.first_topic + t);
                const gvm_skin_image face = gvm_hmi_skin_image(gvm_skin_entry(k));
                tb->left = P.topic[t].x;
                tb->top = P.topic[t].y;
                tb->right = static_cast<int16_t>(P.topic[t].x + face.width - 1);
                tb->bottom = static_cast<int16_t>(P.topic[t].y + face.height - 1);
                gvm_hmi_init_button(tb, face.handle, entry_handle(k + 1), entry_handle(k + 2), face.handle);
            }
            break;
        }
        default: {
            const auto& P = L.HelpTopicPageLayout;
            place(b.map, P.title_right, GVM_HELP_MAP_BUTTON);
            place(b.back, P.title_left, GVM_HELP_BACK_BUTTON);
            place(b.previous, P.page_prev, GVM_HELP_PREVIOUS_BUTTON);
            place(b.next, P.page_next, GVM_HELP_NEXT_BUTTON);
            place_picture(b.picture, P.illustration.x, P.illustration.y, GVM_HELP_TOPIC_PAGES[0]);
            break;
        }
    }
    return b.count;
}

// Carries out a button and returns the screen to show next, the screen's own id when it stays. The
// picture and caption buttons match no case and do nothing.
int32_t action(int s, int button) {
    page_state& st = g[s];
    const screen_buttons& b = k_buttons[s];
    const int32_t id = k_ids[s];
    const bool topic_page = id == GVM_SCREEN_HELP_TOPIC_PAGE;
    if (button == b.map) {
        // A topic page leaves without requesting a transition, here and on back.
        if (!topic_page) gvm_3d_request_transition(k_effect_map);
        st.selected = 0;
        return gvm_hmi_goto_main_map();
    }
    if (button == b.back) {
        if (!topic_page) gvm_3d_request_transition(k_effect_sub_screen);
        st.selected = 0;
        return gvm_hmi_goto_screen(id, st.caller);
    }
    if (button == b.previous || button == b.next) {
        // The clamp holds the page in range even if an arrow is triggered at an end: next on page
        // 2 of 2 stays on 2, which keeps the table lookups in page_update valid.
        st.page = std::clamp(st.page + (button == b.next ? 1 : -1), 1, last_page(s));
        page_update(s);
        return id;
    }
    // The first test matters on screens without topics: with first_topic at -1, button 4 would
    // otherwise pass as topic 6.
    if (b.first_topic >= 0 && button >= b.first_topic && button < b.first_topic + k_topics) {
        // Button 4 opens topic 1 and button 11 topic 8. The index passes itself as caller, so back
        // on the topic page leads here. This call already lays out the topic page over the index's
        // buttons.
        gvm_hmi_illustrated_enter_from<GVM_SCREEN_HELP_TOPIC_PAGE>(id, button - b.first_topic + 1);
        return GVM_SCREEN_HELP_TOPIC_PAGE;
    }
    return id;
}

// Draws background, title, bottom bar and buttons in that order, then presents the frame.
void draw(int s) {
    page_state& st = g[s];
    if (!st.list.first) layout(s);
    const int slot = gvm_hmi_screen_slot();
    const int32_t id = k_ids[s];
    if (id == GVM_SCREEN_GESTURE_GUIDE) {
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_draw_untitled_background();
    } else {
        gvm_hmi_draw_body_background();
    }
    if (st.selected >= 0) gvm_hmi_set_focus(&st.list, st.selected, slot);
    if (id != GVM_SCREEN_GESTURE_GUIDE) {
        // A topic page shares the title of the topic index.
        const int title = id == GVM_SCREEN_HELP_SEQUENCE ? GVM_HELP_SEQUENCE_TITLE : GVM_HELP_TOPICS_TITLE;
        gvm_hmi_draw_title_bar(entry_handle(title), slot);
    }
    gvm_hmi_draw_bottom_bar();
    // Comes after the focus call, so an arrow at an end is left disabled, and before the buttons
    // are drawn, since the page's pictures are set here.
    page_update(s);
    gvm_hmi_draw_buttons(&st.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// Gives the common key handler a redraw function without arguments, with the screen fixed by the
// template.
template <int32_t S>
void redraw_now() {
    draw(slot_of(S));
}

// Returns the screen to show after the event; a null event or an unused key leaves the screen as
// it is.
int32_t input(int s, const gvm_input_event* ev, void (*redraw)()) {
    page_state& st = g[s];
    const int32_t id = k_ids[s];
    if (!ev) return id;
    if (!st.list.first) layout(s);
    const auto valid = [&](int i) { return i >= 0 && i < st.list.count; };
    switch (ev->type) {
        case GVM_INPUT_KEY: {
            const int key = ev->key;
            if (key == GVM_KEY_CONFIRM) {
                if (st.selected < 0) {
                    st.selected = 2;
                    gvm_hmi_focus_button(st.selected, &st.list);
                    return id;
                }
                if (!valid(st.selected)) return id;
                // Kept in a local because action can change st.selected, by an arrow reaching its
                // end or by leaving the screen.
                const int chosen = st.selected;
                gvm_hmi_press_button_redraw(chosen, &st.list);
                const int32_t next = action(s, chosen);
                // Only when the screen stays: after opening a topic, the shared array already
                // holds the topic page's buttons.
                if (next == id) gvm_hmi_focus_button(chosen, &st.list);
                return next;
            }
            // Works whichever button is selected.
            if (key == GVM_KEY_BACK) return action(s, k_buttons[s].back);
            if (key >= 2 && key <= 9) {
                const int next = gvm_hmi_next_focus(st.selected, gvm_hmi_key_to_direction(key), &st.list);
                // A negative result means no button in that direction; the old selection stays and
                // is marked focused again.
                if (next >= 0) st.selected = next;
                gvm_hmi_set_button_state(&st.list, st.selected, GVM_BUTTON_FOCUSED);
                return id;
            }
            if (gvm_hmi_key_in_set(GVM_COMMON_KEYS_SETTINGS, key)) return gvm_hmi_handle_common_key(id, 0, key, redraw);
            return id;
        }
        case GVM_INPUT_PEN_DOWN: {
            const int hit = gvm_hmi_hit_test_buttons(&st.list, ev);
            // A miss is stored too, so the pen-up that follows is ignored.
            g_pen_down_hit[s] = hit;
            if (hit >= 0) {
                st.selected = hit;
                gvm_hmi_press_button(hit, &st.list);
            }
            return id;
        }
        case GVM_INPUT_PEN_UP: {
            if (g_pen_down_hit[s] < 0) return id;
            const int hit = gvm_hmi_hit_test_buttons(&st.list, ev);
            // The release's result replaces the stored one, so after a release off the buttons a
            // further pen-up does nothing until the next pen-down.
            g_pen_down_hit[s] = hit;
            // The pen-down made its button the selection, so a release elsewhere, or on no button,
            // only gives the focus back and nothing runs.
            if (hit != st.selected) {
                gvm_hmi_focus_button(st.selected, &st.list);
                return id;
            }
            const int32_t next = action(s, hit);
            if (next == id) gvm_hmi_focus_button(hit, &st.list);
            return next;
        }
        default:
            return id;
    }
}

}  // namespace

// Starts on page 1 with the back button selected, which is button 2 on the gesture guide, where
// the picture takes 0, and button 1 elsewhere. Caller and param keep their earlier values.
template <int32_t S>
void gvm_hmi_illustrated_enter() {
    const int s = slot_of(S);
    layout(s);
    g[s].selected = S == GVM_SCREEN_GESTURE_GUIDE ? 2 : 1;
    g[s].page = 1;
}

template <int32_t S>
void gvm_hmi_illustrated_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(S, caller, param);
    const int s = slot_of(S);
    g[s].caller = caller;
    g[s].param = param;
    gvm_hmi_illustrated_enter<S>();
}

// Rebuilds the buttons but keeps page and selection, so the topic index can come back on its
// second page; the next draw sets which topics show.
template <int32_t S>
void gvm_hmi_illustrated_resume(int32_t) {
    layout(slot_of(S));
}

template <int32_t S>
void gvm_hmi_illustrated_layout() {
    layout(slot_of(S));
}

template <int32_t S>
void gvm_hmi_illustrated_draw(const gvm_screen*) {
    draw(slot_of(S));
}

template <int32_t S>
int32_t gvm_hmi_illustrated_input(gvm_input_event* ev) {
    return input(slot_of(S), ev, redraw_now<S>);
}

// The templates are defined in this source file, so each screen must be instantiated here for
// other files to link to them. A further screen also needs its entries in k_ids and k_buttons and
// a higher k_screens.
#define GVM_ILLUSTRATED_SCREEN(S)                                                    \
    template void gvm_hmi_illustrated_enter<S>();                                    \
    template void gvm_hmi_illustrated_enter_from<S>(int32_t caller, int32_t param); \
    template void gvm_hmi_illustrated_resume<S>(int32_t from);                       \
    template void gvm_hmi_illustrated_layout<S>();                                   \
    template void gvm_hmi_illustrated_draw<S>(const gvm_screen* record);             \
    template int32_t gvm_hmi_illustrated_input<S>(gvm_input_event * ev);
GVM_ILLUSTRATED_SCREEN(GVM_SCREEN_GESTURE_GUIDE)
GVM_ILLUSTRATED_SCREEN(GVM_SCREEN_HELP_SEQUENCE)
GVM_ILLUSTRATED_SCREEN(GVM_SCREEN_HELP_TOPICS)
GVM_ILLUSTRATED_SCREEN(GVM_SCREEN_HELP_TOPIC_PAGE)
#undef GVM_ILLUSTRATED_SCREEN

gvm_illustrated_view gvm_hmi_illustrated_view(int32_t screen) {
    // The view's list points at the live state, not a copy, so later layouts show through it.
    const page_state& st = g[slot_of(screen)];
    return {st.caller, st.param, st.page, st.selected, st.picture, &st.list};
}

void gvm_hmi_reset_illustrated_pages() {
    // Clearing the state also nulls list.first, so the next draw or input lays the screen out
    // afresh.
    for (page_state& st : g) st = {};
    for (int& hit : g_pen_down_hit) hit = 0;
}
