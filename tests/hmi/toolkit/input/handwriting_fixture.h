#pragma once
// A text screen with handwriting on the headless display: the button array
// holds the handwriting area over the lower part of the screen with two
// writing panels side by side, the self-drawn text field and eight
// candidate keys; text input runs in method 0.  Pen strokes are posted to
// the panel under the pen, time passes on the virtual clock.  A recording
// recogniser stands in for the library where a test wants its own answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/window.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"
#include "tools/inkdata/lib/test_ink.h"

namespace hw_test {

constexpr int k_area = 1, k_panel0 = 2, k_panel1 = 3, k_field = 4, k_cand = 10, k_function = 20;
constexpr int k_area_top = 100;
constexpr char k_model[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";

// The recording recogniser: what it was handed, and what it answers.
struct recorder {
    int initialised = 0, released = 0;
    std::vector<std::vector<gvm_hwr_point>> strokes;  // POS's strokes
    std::vector<std::vector<gvm_hwr_point>> inks;     // SUB's inks
    std::vector<int16_t> answer = {1, static_cast<int16_t>(u'十')};
    gvm_hwr_point thin[GVM_HWR_STROKE_POINTS + 1];
};
inline recorder g_rec;

inline gvm_hwr_procs recording_procs() {
    gvm_hwr_procs p{};
    p.ram_size = [] { return int32_t{64}; };
    p.initialize = [](void*, int32_t, int32_t, int32_t) {
        ++g_rec.initialised;
        return int32_t{0};
    };
    p.release = [](void*) {
        ++g_rec.released;
        return int32_t{0};
    };
    // The stroke's first and last points.
    p.pos = [](void*, const gvm_hwr_point* s) -> const gvm_hwr_point* {
        std::vector<gvm_hwr_point> stroke;
        for (int i = 0; s[i].x != -1 && s[i].x != -2; ++i) stroke.push_back(s[i]);
        g_rec.strokes.push_back(stroke);
        if (stroke.empty()) return nullptr;
        g_rec.thin[0] = stroke.front();
        g_rec.thin[1] = stroke.back();
        g_rec.thin[2] = {-1, 7};
        return g_rec.thin;
    };
    p.sub = [](void*, int32_t, int32_t, const gvm_hwr_point* ink) -> const int16_t* {
        std::vector<gvm_hwr_point> v;
        for (int i = 0; i < 4096; ++i) {
            v.push_back(ink[i]);
            if (ink[i].x == -2 && ink[i].y == -2) break;
        }
        g_rec.inks.push_back(v);
        return g_rec.answer.data();
    };
    return p;
}

inline std::vector<std::pair<int, int>> xy(const std::vector<gvm_hwr_point>& v) {
    std::vector<std::pair<int, int>> out;
    for (const gvm_hwr_point& p : v) out.emplace_back(p.x, p.y);
    return out;
}

inline std::vector<std::pair<int, int>> raw_ink() {
    const gvm_handwriting_state& s = gvm_hmi_handwriting();
    return xy(std::vector<gvm_hwr_point>(s.raw, s.raw + s.raw_count));
}

class HandwritingScreen : public widget_test::WidgetSurfaces {
  protected:
    void SetUp() override {
        widget_test::WidgetSurfaces::SetUp();
        if (HasFatalFailure()) return;
        gvm_hmi_set_main_window(window_);
        g_rec = {};
        desc_ = {};
        desc_.handwriting_wanted = 1;
        desc_.ink_style = 1;
        desc_.handwriting_area_index = k_area;
        desc_.panel_first = k_panel0;
        desc_.panel_count = 2;
        desc_.edit_index = k_field;
        desc_.edit_count = 1;
        desc_.function_first = k_function;
        desc_.function_count = 7;
        desc_.candidate_first = k_cand;
        desc_.candidate_count = 8;
        desc_.end_index = 40;
        set_rect(k_area, 0, k_area_top, widget_test::k_w, widget_test::k_h);
        set_rect(k_panel0, 0, k_area_top, widget_test::k_w / 2, widget_test::k_h);
        set_rect(k_panel1, widget_test::k_w / 2, k_area_top, widget_test::k_w, widget_test::k_h);
        set_rect(k_field, 10, 10, 250, 40);
        for (int i = 0; i < 8; ++i) set_rect(k_cand + i, i * 40, 55, i * 40 + 39, 90);
    }
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_close_handwriting_window();
        gvm_hmi_use_handwriting_recognizer(nullptr);
        gvm_hmi_use_association_procedure(nullptr);
        gvm_hmi_unload_association_library();
        gvm_hmi_candidates() = {};
        gvm_hmi_reset_ink();
        gvm_hmi_set_main_window(nullptr);
        widget_test::WidgetSurfaces::TearDown();
    }
    static void set_rect(int slot, int l, int t, int r, int b) {
        gvm_button* x = gvm_hmi_button(slot);
        *x = {};
        x->left = static_cast<int16_t>(l), x->top = static_cast<int16_t>(t);
        x->right = static_cast<int16_t>(r), x->bottom = static_cast<int16_t>(b);
    }
    // Text input in method 0 with the recording recogniser (or the library).
    void begin(bool recording = true, int edit_kind = 0) {
        if (recording) {
            const gvm_hwr_procs p = recording_procs();
            ASSERT_EQ(gvm_hmi_use_handwriting_recognizer(&p), 1);
        }
        desc_.edit_kind = static_cast<int16_t>(edit_kind);
        gvm_hmi_begin_text_input(gvm_hmi_button(0), &desc_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 widget_test::k_slot);
        if (desc_.input_method == 0) {
            ASSERT_NE(gvm_hmi_handwriting().window, nullptr);
        }
        gvm_hmi_show_input_windows();
        pump();
    }
    static void pump() {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
    }
    // Lets `ms` pass on the virtual clock, handling what comes due.
    static void wait(uint32_t ms) {
        const uint32_t start = plat_tick_ms();
        pump();
        while (plat_tick_ms() - start < ms) {
            if (plat_wait_message(ms - (plat_tick_ms() - start))) pump();
        }
        pump();
    }
    // Pen messages to the panel under the screen point (in its coordinates),
    // or to the capture holder while one holds it.
    static void pen(uint32_t msg, int x, int y, bool handle = true) {
        const gvm_handwriting_state& s = gvm_hmi_handwriting();
        plat_window* to = plat_get_capture();
        int panel = x < widget_test::k_w / 2 ? 0 : 1;
        if (to) panel = to == s.panels[0] ? 0 : 1;
        if (!to) to = s.panels[panel];
        const int left = panel == 0 ? 0 : widget_test::k_w / 2;
        plat_post_message(to, msg, msg == PLAT_WM_LBUTTONUP ? 0 : 1, plat_make_lparam(x - left, y - k_area_top));
        if (handle) pump();
    }
    static void stroke(const std::vector<std::pair<int, int>>& path) {
        pen(PLAT_WM_LBUTTONDOWN, path.front().first, path.front().second);
        for (size_t i = 1; i < path.size(); ++i) pen(PLAT_WM_MOUSEMOVE, path[i].first, path[i].second, false);
        pen(PLAT_WM_LBUTTONUP, path.back().first, path.back().second);
    }
    // A character of the test ink written into a panel (screen coordinates
    // of the box), the pen passing every 5 pixels.
    static void write(const test_ink_character& c, int left, int top, int size) {
        for (const auto& s : test_ink_pen_paths(c, left, top, size, 5)) {
            std::vector<std::pair<int, int>> path;
            for (test_ink_point p : s) path.emplace_back(p.x, p.y);
            stroke(path);
            wait(100);
        }
    }
    static std::u16string field() {
        char16_t t[GVM_EDIT_TEXT_MAX + 1] = {};
        gvm_hmi_edit_get_text(t, GVM_EDIT_TEXT_MAX + 1);
        return t;
    }
    static std::u16string candidates() {
        std::u16string out;
        const gvm_handwriting_state& s = gvm_hmi_handwriting();
        for (int i = 0; i < s.candidate_count; ++i) out += s.candidates[i].text[0];
        return out;
    }
    gvm_input_field_desc desc_{};
};

}  // namespace hw_test
