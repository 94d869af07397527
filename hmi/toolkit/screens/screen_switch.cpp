// Switching between screens, the current screen and the predicates on it.
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>

#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screen_watch.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit_hooks.h"

namespace {
// Holds the screen table and the current screen id, and carries out switches between screens. A
// switch looks up the target's record, stores its id through gvm_hmi_set_current_screen and then
// runs the record's resume or enter handler. That setter is the one place that stores the id, so
// the trace and both leave watches hear of a change there, however it came about. The table is
// borrowed, not copied, and must stay alive while it is set.
gvm_screen* g_table = nullptr;
int g_count = 0;
// Read by the demonstration drive's worker thread too.
std::atomic<int32_t> g_current{GVM_SCREEN_NONE};
// A null `left` means that no watch is set; the id then has no effect.
struct leave_watch {
    int32_t id = GVM_SCREEN_NONE;
    void (*left)(int32_t to) = nullptr;
};
leave_watch g_watch;
struct group_watch {
    int32_t ids[16] = {};
    int count = 0;
    void (*left)(int32_t to) = nullptr;
    bool holds(int32_t id) const { return std::find(ids, ids + count, id) != ids + count; }
};
group_watch g_group;

bool current_is_one_of(std::initializer_list<int32_t> ids) {
    return std::find(ids.begin(), ids.end(), gvm_hmi_get_current_screen()) != ids.end();
}
}  // namespace

gvm_screen_trace* gvm_hmi_screen_trace = nullptr;

void gvm_hmi_trace_opened(int32_t id, int32_t caller, int32_t param) {
    if (gvm_screen_trace* t = gvm_hmi_screen_trace; t && t->opened) t->opened(t->user, id, caller, param);
}

void gvm_hmi_trace_saved(uint32_t mask) {
    if (gvm_screen_trace* t = gvm_hmi_screen_trace; t && t->saved) t->saved(t->user, mask);
}

void gvm_hmi_set_screen_table(gvm_screen* records, int count) {
    g_table = records;
    g_count = records ? count : 0;
}

// Linear search: the first record wins if an id occurs twice, and an unknown id gives null.
const gvm_screen* gvm_hmi_get_screen_record(int32_t id) {
    for (int i = 0; i < g_count; ++i)
        if (static_cast<int32_t>(g_table[i].id) == id) return &g_table[i];
    return nullptr;
}

int gvm_hmi_find_current_screen() {
    for (int i = 0; i < g_count; ++i)
        if (static_cast<int32_t>(g_table[i].id) == g_current.load()) return i;
    return -1;
}

// The id is stored before the watches run, so a callback that asks for the current screen sees the
// new one. The trace is told before the store, and only of a real change.
void gvm_hmi_set_current_screen(int32_t id) {
    const int32_t from = g_current.load();
    if (gvm_screen_trace* t = gvm_hmi_screen_trace; t && t->switched && id != from) t->switched(t->user, from, id);
    g_current.store(id);
    if (g_watch.left && from == g_watch.id && id != g_watch.id) {
        const auto left = g_watch.left;
        // Cleared before the call, so that a callback which switches screens or sets a new watch
        // neither fires this one again nor loses the new one.
        g_watch = {};
        left(id);
    }
    if (g_group.left && g_group.holds(from) && !g_group.holds(id)) {
        const auto left = g_group.left;
        g_group = {};
        left(id);
    }
}

// Replaces the previous group without calling it. The ids are copied, so the caller's array need
// not outlive the call.
void gvm_hmi_watch_screen_group_leave(const int32_t* ids, int count, void (*left)(int32_t to)) {
    g_group = {};
    if (!left || !ids || count < 1) return;
    g_group.count = std::min(count, static_cast<int>(std::size(g_group.ids)));
    std::copy(ids, ids + g_group.count, g_group.ids);
    g_group.left = left;
}

void gvm_hmi_watch_screen_leave(int32_t id, void (*left)(int32_t to)) { g_watch = left ? leave_watch{id, left} : leave_watch{}; }

// The group watch hears first here, while a switch tells the one-screen watch first.
void gvm_hmi_screen_closing() {
    if (g_group.left && g_group.holds(g_current.load())) {
        const auto left = g_group.left;
        g_group = {};
        left(GVM_SCREEN_NONE);
    }
    if (!g_watch.left || g_current.load() != g_watch.id) return;
    const auto left = g_watch.left;
    g_watch = {};
    left(GVM_SCREEN_NONE);
}
int32_t gvm_hmi_get_current_screen() { return g_current.load(); }

int32_t gvm_hmi_goto_screen(int32_t from, int32_t to) {
    gvm_text_input_state& ti = gvm_hmi_text_input();
    // Typed text survives only when the preview screen is being left or the keyboard is being
    // opened; other switches forget its length. When it survives with two or more characters,
    // skip_once may be set.
    if (gvm_hmi_get_current_screen() != GVM_SCREEN_LIST_ITEM_PREVIEW && to != GVM_SCREEN_KEYBOARD) {
        ti.typed_length = 0;
    } else if (ti.typed_length >= 2) {
        gvm_settings* s = gvm_hmi_get_settings();
        if (s && s->keyboard_start_option != 0) ti.skip_once = 1;
    }
    if (to == 0) return 0;
    if (const gvm_screen* r = gvm_hmi_get_screen_record(to)) {
        gvm_hmi_set_current_screen(to);
        // resume takes precedence and learns the calling screen; enter is the fallback and gets no
        // caller.
        if (r->resume)
            r->resume(from);
        else if (r->enter)
            r->enter();
    }
    // The handler may itself have moved on: if the target's resume opens a message box, the box's
    // id is returned instead of `to`. A `to` of -1 without a record is passed back as the quit
    // value.
    if (gvm_hmi_get_current_screen() == to) return to;
    if (to == -1) return -1;
    return gvm_hmi_get_current_screen();
}

int32_t gvm_hmi_goto_main_map() {
    if (const auto enter = gvm_hmi_toolkit_hooks().enter_main_map) enter(0, 0);
    return GVM_SCREEN_MAIN_MAP;
}

void gvm_hmi_resume_current_screen() {
    int32_t id = gvm_hmi_get_current_screen();
    if (const gvm_screen* r = gvm_hmi_get_screen_record(id); r && r->resume) r->resume(id);
}

// Returns `from` if there is nothing beneath, and 0 without drawing if auto_rotation is off.
int32_t gvm_hmi_redraw_underlying_screen(int32_t from, int32_t to) {
    if (to < 1) return from;
    if (gvm_hmi_config().auto_rotation == 0) return 0;
    int32_t remembered = gvm_hmi_get_current_screen();
    // Drawn beneath a popup, the popup's screen is not left.
    const leave_watch watch = g_watch;
    const group_watch group = g_group;
    g_watch = {};
    g_group = {};
    gvm_hmi_goto_screen(from, to);
    gvm_hmi_end_text_input();
    // Set once more, because the resume handler run by the goto may have switched elsewhere.
    gvm_hmi_set_current_screen(to);
    gvm_hmi_redraw_screen();
    gvm_hmi_set_current_screen(remembered);
    // Put back only after the remembered id is current again; earlier, the step back from `to`
    // could fire a watch on that screen. A watch set by a handler during the detour is
    // overwritten.
    g_watch = watch;
    g_group = group;
    return to;
}

int gvm_hmi_is_map_screen() {
    return current_is_one_of({650100, 650200, 650500, 650600, 660001, 660010, 660200, 660300, 660400, 660600, 660800,
                              661300, 661400, 661500, 670100, 670200, 670300, 670400, 680004, 770503, 820200});
}

// Overlaps the map list without matching it: 770606 is only here, 661300 only there.
int gvm_hmi_is_position_screen() {
    return current_is_one_of({650100, 650200, 650500, 650600, 660001, 660200, 660300, 660400, 670400, 680004, 770503,
                              770606, 770622, 820200});
}
