// Text input: a character inserted into the self-drawn field (budget 5 us),
// a character typed through the edit window to the change step (budget
// 50 us), a child window composed into an 800 x 480 frame (budget 1 ms), a
// key press on the name input to its presented frame (budget 5 ms) and the
// keyboard's images set for a method change (budget 20 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/hmi/toolkit_world.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "shell/events/dispatch.h"
#include "shell/start/shell_state.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace {

intptr_t bench_main_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_CTLCOLOREDIT) return gvm_hmi_edit_ctlcolor(wp, lp);
    return plat_def_window_proc(w, m, wp, lp);
}

struct input_world : toolkit_bench::toolkit_world {
    plat_window* main = nullptr;
    input_world() : toolkit_world("gvm-bench-text-input-") {
        if (!start()) return;
        main = plat_create_window("BENCH", "bench", bench_main_proc);
        gvm_hmi_set_main_window(main);
    }
    ~input_world() { gvm_hmi_set_main_window(nullptr); }
};

// Insert one character into the middle of a field of 17; the field's
// record is then copied back as it was (a copy of some 170 bytes).  Pausing
// the timer around a reset instead would measure the timer: a pause and a
// resume read the process's CPU clock, which costs more than the insert.
void BM_FieldInsert(benchmark::State& state) {
    input_world w;
    if (!w.main) {
        state.SkipWithError("the platform did not start");
        return;
    }
    gvm_hmi_edit_create(10, 20, 790, 60, 20);
    gvm_hmi_edit_set_text(u"ROUTE 12 NORTH AB");
    gvm_hmi_edit_place_point(10 + 2 + 8 * 8, 20);
    const gvm_edit_field before = gvm_hmi_edit_field();
    for (auto _ : state) {
        gvm_hmi_edit_insert(u"X");
        benchmark::DoNotOptimize(gvm_hmi_edit_field().text);
        gvm_hmi_edit_field() = before;
    }
    const auto at = static_cast<size_t>(std::max(gvm_hmi_edit_index_at(before.point.x), 0));
    const std::u16string text_before = before.text;
    const std::u16string want = text_before.substr(0, at) + u"X" + text_before.substr(at);
    char16_t text[GVM_EDIT_TEXT_MAX + 1];
    gvm_hmi_edit_insert(u"X");
    gvm_hmi_edit_get_text(text, GVM_EDIT_TEXT_MAX + 1);
    if (want.size() != 18 || std::u16string(text) != want) state.SkipWithError("the insert did not take");
    gvm_hmi_edit_destroy();
}
BENCHMARK(BM_FieldInsert)->Unit(benchmark::kMicrosecond);

// A character posted to the edit window as the platform types it, fetched,
// dispatched, taken by the window and handed to the change step; then
// backspaced (as the keyboard's key sends it, without the change step).
void BM_TypedCharacterToChangeStep(benchmark::State& state) {
    input_world w;
    if (!w.main) {
        state.SkipWithError("the platform did not start");
        return;
    }
    static gvm_input_field_desc field_desc{};
    field_desc = {};
    field_desc.input_method = 1;
    field_desc.edit_kind = 1;
    field_desc.edit_count = 1;
    field_desc.edit_index = 5;
    gvm_button* slot = gvm_hmi_button(5);
    *slot = {};
    slot->left = 20;
    slot->top = 30;
    slot->right = 420;
    slot->bottom = 70;
    static int heard = 0;
    gvm_hmi_begin_text_input(
        gvm_hmi_button(0), &field_desc, [](const char16_t*) { ++heard; }, nullptr, nullptr, nullptr, nullptr,
        toolkit_bench::k_slot);
    plat_window* edit = gvm_hmi_edit_window();
    plat_send_message(edit, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(u"ROUTE 1"));
    plat_msg m{};
    for (auto _ : state) {
        plat_post_message(edit, PLAT_WM_CHAR, u'2', 1);
        while (plat_peek_message(&m, PLAT_WM_CHAR, PLAT_WM_CHAR, true)) plat_dispatch_message(&m);
        state.PauseTiming();
        plat_send_message(edit, PLAT_WM_CHAR, 8, 0);
        while (plat_peek_message(&m, 0, 0, true)) {}  // the paints asked for
        state.ResumeTiming();
    }
    if (heard == 0) state.SkipWithError("the change step did not run");
    gvm_hmi_end_text_input();
}
BENCHMARK(BM_TypedCharacterToChangeStep)->Unit(benchmark::kMicrosecond);

// The frame the display shows: the main picture with a 400 x 40 child over
// it.
void BM_ComposeChildWindow(benchmark::State& state) {
    input_world w;
    if (!w.main) {
        state.SkipWithError("the platform did not start");
        return;
    }
    plat_window* child = plat_create_child_window(w.main, "BENCH_CHILD", PLAT_WS_CHILD | PLAT_WS_VISIBLE, 200, 100, 400,
                                                  40, bench_main_proc);
    std::vector<uint16_t> px(400 * 40, 0xF800);
    plat_present(child, 0, 0, 400, 40, px.data(), 400 * 2);
    std::vector<uint16_t> frame;
    int fw = 0, fh = 0;
    for (auto _ : state) {
        plat_get_frame(&frame, &fw, &fh);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ComposeChildWindow)->Unit(benchmark::kMicrosecond);

// The name input 800008 over the 800 x 480 demo pack: one key press (the
// pen down and up on a key) to its presented frame, a letter and the
// backspace key by turns (budget 5 ms); the keyboard's images and flags
// set for a method change (budget 20 us).
struct name_input_world : toolkit_bench::toolkit_world {
    plat_window* main = nullptr;
    std::string error;
    char16_t name[GVM_NAME_UNITS] = u"ROUTE";
    name_input_world() : toolkit_world("gvm-bench-name-input-") {
        if (!start()) {
            error = "the platform did not start";
            return;
        }
        std::vector<std::string> written;
        if (!packbuild::write_demo_packs(root.string(), false, &written, &error)) return;
        main = plat_create_window("BENCH", "bench", bench_main_proc);
        gvm_hmi_set_main_window(main);
        gvm_hmi_detect_resolution_class(toolkit_bench::k_width, toolkit_bench::k_height);
        gvm_hmi_config().orientation = 1;
        if (gvm_hmi_load_landscape_skin(1) != 1) {
            error = "skin 1 does not load";
            return;
        }
        gvm_hmi_install_layer_hooks();
        gvm_name_input_hooks hooks = gvm_hmi_name_input_hooks();
        hooks.save_params = [](uint32_t) { return 0; };
        gvm_hmi_set_name_input_hooks(hooks);
        gvm_text_input_hooks input_hooks = gvm_hmi_text_input_hooks();
        input_hooks.save_params = [](uint32_t) { return 0; };
        gvm_hmi_set_text_input_hooks(input_hooks);
        settings.name_input_method = 1;
        gvm_hmi_set_current_screen(99999903);
        gvm_hmi_name_input_enter_from(99999903, 2);
        gvm_hmi_name_input_set_text(name, 40);
        gvm_hmi_set_current_screen(GVM_SCREEN_KEYBOARD);
        gvm_hmi_redraw_screen();
    }
    ~name_input_world() {
        gvm_hmi_end_text_input();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_main_window(nullptr);
    }
};

void tap_slot(int index) {
    const gvm_button b = *gvm_hmi_button(index);
    gvm_input_event ev{GVM_INPUT_PEN_DOWN, GVM_KEY_NONE, static_cast<int16_t>((b.left + b.right) / 2),
                       static_cast<int16_t>((b.top + b.bottom) / 2)};
    gvm_hmi_dispatch_input(&ev);
    ev.type = GVM_INPUT_PEN_UP;
    gvm_hmi_dispatch_input(&ev);
}

void BM_NameInputKeyToFrame(benchmark::State& state) {
    name_input_world w;
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const int letter = 2 + GVM_KB_LETTERS, backspace = 2 + GVM_KB_FUNCTIONS + GVM_FKEY_BACKSPACE;
    bool odd = false;
    for (auto _ : state) {
        tap_slot(odd ? backspace : letter);
        odd = !odd;
    }
    char16_t text[GVM_INPUT_TEXT_ROOM + 1];
    gvm_hmi_read_input_text(text, GVM_INPUT_TEXT_ROOM + 1);
    const std::u16string want = odd ? u"ROUTEA" : u"ROUTE";
    if (std::u16string(text) != want) state.SkipWithError("the keys did not type");
}
BENCHMARK(BM_NameInputKeyToFrame)->Unit(benchmark::kMillisecond);

void BM_KeyboardImagesForAMethodChange(benchmark::State& state) {
    name_input_world w;
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    int method = 1;
    for (auto _ : state) {
        method = method == 1 ? 2 : 1;
        gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), 0, method, 2);
        benchmark::DoNotOptimize(gvm_hmi_button(2 + GVM_KB_LETTERS)->enabled);
    }
}
BENCHMARK(BM_KeyboardImagesForAMethodChange)->Unit(benchmark::kMicrosecond);

}  // namespace
