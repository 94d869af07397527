// The handwriting window, its writing panels, the ink and the recogniser
// (see handwriting.h).
#include "hmi/toolkit/input/handwriting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/raster/gdi.h"
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// The one record that the windows, the ink and the recogniser share. Panels collect pen points as
// raw ink; lifting the pen sends GVM_WM_STROKE_DONE to the handwriting window, which thins the
// stroke and refreshes the candidates. A pause timer, or a pen set down in another panel, leads to
// GVM_WM_WRITING_DONE, which puts the first candidate into the text. The layout must be computed
// before panels are placed, and the ink is reset only after its candidates are made.
gvm_handwriting_state g_hw{};

constexpr uint32_t k_panel_grey = 0x00C8C8C8;  // 200, 200, 200
constexpr uint32_t k_ink = 0x00141414;         // 20, 20, 20
// Marker points kept in the same arrays as the ink: one closes each stroke, the other the whole
// ink. Readers of the arrays rely on them to find where strokes stop.
constexpr gvm_hwr_point k_stroke_end{GVM_HWR_STROKE_END, GVM_HWR_STROKE_END};
constexpr gvm_hwr_point k_ink_end{GVM_HWR_INK_END, GVM_HWR_INK_END};

bool same(gvm_hwr_point a, gvm_hwr_point b) { return a.x == b.x && a.y == b.y; }

// Panel coordinates can leave the panel while it holds the capture, so they are brought into the
// 16-bit range first: (-5, 40000) becomes (0, 32767).
gvm_hwr_point clamped(int x, int y) {
    return {static_cast<int16_t>(std::clamp(x, 0, INT16_MAX)), static_cast<int16_t>(std::clamp(y, 0, INT16_MAX))};
}

// Null without a button table or for an index outside it, so layout descriptions with unused
// indexes need no checks of their own beyond the null test.
const gvm_button* slot_of(int index) {
    const gvm_button* buttons = gvm_hmi_text_input().buttons;
    return buttons && index >= 0 && index < GVM_BUTTON_COUNT ? &buttons[index] : nullptr;
}

void mark_activity() {
    if (const auto& hooks = gvm_hmi_text_input_hooks(); hooks.mark_user_activity) hooks.mark_user_activity();
}

// A null window gives -1 although empty places in the table are null too, so an unused place is
// never taken for a panel.
int panel_index(plat_window* w) {
    for (int i = 0; i < GVM_HW_PANEL_HANDLES; ++i)
        if (w && g_hw.panels[i] == w) return i;
    return -1;
}

void invalidate(plat_window* w) {
    if (w && plat_window_alive(w)) plat_invalidate(w);
}

void invalidate_panels() {
    for (plat_window* p : g_hw.panels) invalidate(p);
}

// Needs the handwriting window, because the timer belongs to it; it must therefore run before the
// handle is dropped.
void kill_timer() {
    if (g_hw.window) plat_kill_timer(g_hw.window, GVM_HANDWRITING_TIMER);
}

// Does not check for room; callers do. Lifting the pen adds its stroke end even when
// GVM_HW_RAW_POINTS is reached, and recognition writes an ink end behind that, so the array needs
// two places beyond that number.
void store(gvm_hwr_point p) { g_hw.raw[g_hw.raw_count++] = p; }

// ---- recognition ------------------------------------------------------------

bool kept_code(char16_t c) { return (c >= 33 && c <= 126) || (c >= 0x4E00 && c <= 0x9FA5) || c == 0x3007; }

// Clears only the texts; the rectangles that the layout gave the candidates stay.
void clear_candidate_texts() {
    for (gvm_candidate& c : g_hw.candidates) std::memset(c.text, 0, 5 * sizeof(char16_t));
    g_hw.candidate_count = 0;
}

// The stroke step of the stroke just finished: its thinned points go to the
// processed ink as long as they fit with room for the ink's end.
bool stroke_step() {
    if (!g_hw.ready || g_hw.stroke_start < 0) return false;
    // The raw ink is handed over from the stroke's first point on; the stroke end stored on pen up
    // bounds it, so this runs only after the pen was lifted.
    const gvm_hwr_point* kept = g_hw.procs.pos(g_hw.work, &g_hw.raw[g_hw.stroke_start]);
    if (!kept) return false;
    int n = 0;
    while (n < GVM_HWR_MAX_INK_POINTS && kept[n].x != GVM_HWR_STROKE_END) ++n;
    // A stroke takes its n points plus the stroke end, and the strict comparison leaves one more
    // place for the ink end. With 100 places and 90 used, a stroke of 8 points fits (90 + 8 + 1 =
    // 99) and one of 9 does not.
    if (!g_hw.processed_full && g_hw.processed_pos + n + 1 < GVM_HW_PROCESSED_ROOM) {
        std::copy_n(kept, n + 1, &g_hw.processed[g_hw.processed_pos]);
        g_hw.processed_pos += n + 1;
    } else {
        // Stays set until the ink is reset, so after one stroke is left out a shorter later one is
        // not added behind the gap.
        g_hw.processed_full = 1;
    }
    return true;
}

// ---- panels -------------------------------------------------------------------

void panel_pen_down(plat_window* panel, int x, int y) {
    mark_activity();
    // Writing goes on, so the pause that would commit the character must not run out during the
    // new stroke.
    if (g_hw.current_panel) kill_timer();
    // A pen in a different panel finishes the character in the previous one. It is sent, not
    // posted, so the commit is over before the ink is reset; the committed flag keeps a character
    // that the timer has already handled from going in twice.
    if (g_hw.current_panel && g_hw.current_panel != panel) {
        if (!g_hw.committed) {
            plat_send_message(g_hw.window, GVM_WM_WRITING_DONE, 0, 0);
            g_hw.committed = 1;
        }
        gvm_hmi_reset_ink();
        invalidate(g_hw.current_panel);
    }
    g_hw.current_panel = panel;
    g_hw.committed = 0;
    // With the raw ink full the stroke is refused: the pen counts as up, so the moves and the
    // lifting that follow do nothing.
    if (g_hw.raw_count >= GVM_HW_RAW_POINTS) {
        g_hw.pen_down = 0;
        return;
    }
    const gvm_hwr_point p = clamped(x, y);
    g_hw.stroke_start = g_hw.raw_count;
    store(p);
    // The first point seeds the last stored point and both smoothing stages, so the stroke starts
    // exactly where the pen came down and nothing carries over from the previous stroke.
    g_hw.last = g_hw.smooth_a = g_hw.smooth_b = p;
    plat_set_capture(panel);
    invalidate(panel);
    g_hw.pen_down = 1;
}

void panel_pen_up(plat_window* panel, int x, int y) {
    // Covers a lift without a stroke, such as after a refused pen down or a reset of the ink.
    if (!g_hw.pen_down) return;
    const gvm_hwr_point p = clamped(x, y);
    // The true end of the stroke is added unsmoothed, if there is room and it differs from the
    // last point, because the smoothed points trail behind the pen.
    if (g_hw.raw_count < GVM_HW_RAW_POINTS && !same(p, g_hw.last)) store(p);
    // Stored even when the ink is full, since stroke step, painting and recognition look for it.
    store(k_stroke_end);
    ++g_hw.stroke_count;
    gvm_hmi_candidates().pick_count = 0;
    g_hw.pen_down = 0;
    if (plat_get_capture() == panel) plat_release_capture();
    invalidate(panel);
    // Sent, so thinning and recognition are done before the timer starts; the pause is counted
    // from then and does not include the recogniser's time.
    plat_send_message(g_hw.window, GVM_WM_STROKE_DONE, 0, 0);
    // A setting of 0 or below becomes 1 millisecond, so the character is still committed.
    plat_set_timer(g_hw.window, GVM_HANDWRITING_TIMER,
                   gvm_hmi_config().input_panel_ms > 0 ? static_cast<uint32_t>(gvm_hmi_config().input_panel_ms) : 1,
                   nullptr);
}

// The panel's picture: grey when the panels are to be cleared (on every
// paint without incremental ink painting), then the current panel's ink.
void paint_panel(plat_window* panel) {
    const int i = panel_index(panel);
    if (i < 0) return;
    int x = 0, y = 0, w = 0, h = 0;
    plat_get_window_rect(panel, &x, &y, &w, &h);
    if (w < 1 || h < 1) return;
    int pw = 0, ph = 0;
    // Each panel keeps its picture between paints, which lets new ink go on top of the old. A
    // missing picture or one of another size is replaced, and the new one has to be filled with
    // grey before use.
    if (!gvm_hmi_picture_pixels(g_hw.panel_pictures[i], &pw, &ph) || pw != w || ph != h) {
        gvm_hmi_picture_free(g_hw.panel_pictures[i]);
        g_hw.panel_pictures[i] = gvm_hmi_picture_create(w, h);
        g_hw.clear_panels = 1;
    }
    const int slot = gvm_hmi_picture_begin_drawing(g_hw.panel_pictures[i]);
    if (slot < 0) return;
    if (g_hw.clear_panels || gvm_hmi_config().input_panel_option != 1) {
        gvm_gdi_draw_rect(0, 0, w - 1, h - 1, 0, k_panel_grey, k_panel_grey, slot);
        g_hw.clear_panels = 0;
    }
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    const int style = desc ? desc->ink_style : 0;
    // Ink styles 4 and 5 draw with 3 in place of 2; without a field description the style counts
    // as 0.
    gvm_gdi_set_draw_style(k_ink, GVM_GDI_NO_COLOUR, style == 4 || style == 5 ? 3 : 2, slot);
    // Only the panel written in last has ink, and a single point makes no line yet.
    if (panel == g_hw.current_panel && g_hw.raw_count > 1) {
        int32_t line[2 * (GVM_HW_POLYLINE_POINTS + 1)];
        int n = 0;
        for (int k = 0; k < g_hw.raw_count; ++k) {
            const gvm_hwr_point p = g_hw.raw[k];
            if (same(p, k_ink_end)) break;
            if (same(p, k_stroke_end)) {
                // A stroke end draws the points collected so far and starts afresh, so that
                // separate strokes are not joined by a line.
                if (n > 0) gvm_gdi_draw_polyline(line, n, slot);
                n = 0;
                continue;
            }
            // The buffer holds GVM_HW_POLYLINE_POINTS + 1 points. When it is full the piece is
            // drawn and its last point becomes the first of the next, so a long stroke shows no
            // gap.
            if (n > GVM_HW_POLYLINE_POINTS) {
                gvm_gdi_draw_polyline(line, n, slot);
                line[0] = line[2 * (n - 1)], line[1] = line[2 * (n - 1) + 1];
                n = 1;
            }
            line[2 * n] = p.x, line[2 * n + 1] = p.y;
            ++n;
        }
        // Draws the stroke still in progress, which has no stroke end yet.
        if (n > 0) gvm_gdi_draw_polyline(line, n, slot);
    }
    gvm_hmi_picture_end_drawing(slot);
    if (const uint16_t* px = gvm_hmi_picture_pixels(g_hw.panel_pictures[i], &pw, &ph))
        plat_present(panel, 0, 0, pw, ph, px, static_cast<size_t>(pw) * 2);
}

// Moves are passed on without a check here; the pen move function itself drops those that belong
// to no stroke.
intptr_t panel_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    switch (m) {
        case PLAT_WM_CREATE:
        case PLAT_WM_ERASEBKGND:
        case PLAT_WM_COMMAND:
            return 0;
        case PLAT_WM_PAINT:
            paint_panel(w);
            return 0;
        case PLAT_WM_LBUTTONDOWN:
            panel_pen_down(w, plat_lparam_x(lp), plat_lparam_y(lp));
            return 0;
        case PLAT_WM_MOUSEMOVE:
            gvm_hmi_handwriting_pen_move(w, plat_lparam_x(lp), plat_lparam_y(lp));
            return 0;
        case PLAT_WM_LBUTTONUP:
            panel_pen_up(w, plat_lparam_x(lp), plat_lparam_y(lp));
            return 0;
        default:
            return plat_def_window_proc(w, m, wp, lp);
    }
}

// ---- the handwriting window -----------------------------------------------------

void on_timer() {
    g_hw.clear_panels = 1;
    // Posted, so the commit runs after this handler. It still finds its character, because
    // resetting the ink leaves the candidates alone; the committed flag set below stops a pen in
    // another panel from sending the same character again.
    plat_post_message(g_hw.window, GVM_WM_WRITING_DONE, 0, 0);
    gvm_hmi_reset_ink();
    g_hw.committed = 1;
    // The timer would otherwise fire again; one pause commits once.
    kill_timer();
    invalidate(g_hw.window);
}

// The best candidate into the text field.
void commit() {
    invalidate_panels();
    invalidate(g_hw.window);
    g_hw.writing = 0;
    // Without a candidate the text stays as it is and no change step runs.
    if (g_hw.candidate_count <= 0) return;
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    // Edit kind 1 sends the character to the window with the focus, other kinds insert into the
    // program's own text field. The character is sent, and text input's edit window leaves the
    // change step to the sender in that case, so the call below runs it for both ways.
    if (desc && desc->edit_kind == 1) {
        if (plat_window* focus = plat_get_focus())
            plat_send_message(focus, PLAT_WM_CHAR, g_hw.candidates[0].text[0], 1);
    } else {
        gvm_hmi_edit_insert(g_hw.candidates[0].text);
    }
    gvm_hmi_input_text_changed();
}

intptr_t handwriting_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    switch (m) {
        case PLAT_WM_CREATE:
        case PLAT_WM_PAINT:
        case PLAT_WM_COMMAND:
        case PLAT_WM_MOUSEMOVE:
        case PLAT_WM_LBUTTONDOWN:
        case PLAT_WM_CAPTURECHANGED:
            return 0;
        case PLAT_WM_DESTROY:
            g_hw.clear_panels = 1;
            return 0;
        case PLAT_WM_LBUTTONUP:
            if (plat_get_capture() == w) plat_release_capture();
            return 0;
        case PLAT_WM_TIMER:
            // Other timers of this window are ignored.
            if (wp == GVM_HANDWRITING_TIMER) on_timer();
            return 0;
        case GVM_WM_STROKE_DONE:
            g_hw.writing = 1;
            // Recognition runs only when the stroke step had something to work with; otherwise the
            // earlier candidates stay.
            if (stroke_step()) gvm_hmi_recognize_ink();
            invalidate(w);
            return 0;
        case GVM_WM_WRITING_DONE:
            commit();
            return 0;
        default:
            return plat_def_window_proc(w, m, wp, lp);
    }
}

void place_panels() {
    for (int i = 0; i < g_hw.panel_count && i < GVM_HW_MAX_PANELS; ++i) {
        const gvm_hw_rect r = g_hw.panel_rects[i];
        // A negative edge marks a panel without a usable place: it is neither created nor moved.
        if (r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0) continue;
        // Live panels are moved and keep their picture; only missing or dead ones are created.
        if (g_hw.panels[i] && plat_window_alive(g_hw.panels[i])) {
            plat_move_window(g_hw.panels[i], r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else {
            g_hw.panels[i] =
                plat_create_child_window(g_hw.window, GVM_INPUTPANEL_CLASS, PLAT_WS_CHILD | PLAT_WS_VISIBLE, r.left,
                                         r.top, r.right - r.left, r.bottom - r.top, panel_proc);
            g_hw.clear_panels = 1;
        }
    }
}

// Drops the handles and frees the pictures, but destroys no panel window. It is called when the
// handwriting window has just been closed or made anew, so the old handles belong to a window that
// is gone.
void forget_panels() {
    for (int i = 0; i < GVM_HW_PANEL_HANDLES; ++i) {
        g_hw.panels[i] = nullptr;
        gvm_hmi_picture_free(g_hw.panel_pictures[i]);
        g_hw.panel_pictures[i] = 0;
    }
    g_hw.current_panel = nullptr;
}

bool start_recognizer(const gvm_hwr_procs& procs) {
    const int32_t size = procs.ram_size();
    if (size < 0) return false;
    g_hw.procs = procs;
    // One byte more than asked for, so a size of 0 still gives a block and null means only that
    // memory ran out. The block is zeroed.
    g_hw.work = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!g_hw.work) return false;
    // The work memory must be initialised before the recogniser is marked ready and before the
    // warm-up uses it.
    g_hw.procs.initialize(g_hw.work, 0, 0, 0);
    g_hw.ready = 1;
    // Warm-up: the first recognition loads what the recogniser loads lazily.
    const gvm_hwr_point warm[] = {{0, 0}, {50, 0}, k_stroke_end, k_ink_end};
    g_hw.procs.sub(g_hw.work, GVM_HWR_ALL_SETS, 1, warm);
    return true;
}

}  // namespace

gvm_handwriting_state& gvm_hmi_handwriting() { return g_hw; }

int gvm_hmi_load_handwriting_recognizer() {
    gvm_seam_note("load_handwriting_recognizer");  // start-up's order is traced
    // Repeated calls are cheap and change nothing, and a recogniser set by
    // gvm_hmi_use_handwriting_recognizer is kept.
    if (g_hw.ready) return 1;
    plat_library* lib = plat_load_library(GVM_HWR_LIBRARY);
    if (!lib) return 0;
    gvm_hwr_procs p{};
    p.initialize = reinterpret_cast<gvm_hwr_initialize_fn>(plat_library_symbol(lib, GVM_HWR_INITIALIZE));
    p.release = reinterpret_cast<gvm_hwr_release_fn>(plat_library_symbol(lib, GVM_HWR_RELEASE));
    p.ram_size = reinterpret_cast<gvm_hwr_ram_size_fn>(plat_library_symbol(lib, GVM_HWR_RAM_SIZE));
    p.pos = reinterpret_cast<gvm_hwr_pos_fn>(plat_library_symbol(lib, GVM_HWR_POS));
    p.sub = reinterpret_cast<gvm_hwr_sub_fn>(plat_library_symbol(lib, GVM_HWR_SUB));
    // All five functions are needed. If one is missing or the start fails, the library is freed
    // again and 0 comes back; the handle is stored only after success.
    if (!p.initialize || !p.release || !p.ram_size || !p.pos || !p.sub || !start_recognizer(p)) {
        plat_free_library(lib);
        return 0;
    }
    g_hw.library = lib;
    return 1;
}

void gvm_hmi_unload_handwriting_recognizer() {
    gvm_seam_note("unload_handwriting_recognizer");
    // The order matters: the recogniser releases its work memory first, then the memory is freed,
    // and the library goes last because the release function lives in it.
    if (g_hw.ready && g_hw.procs.release) g_hw.procs.release(g_hw.work);
    std::free(g_hw.work);
    g_hw.work = nullptr;
    g_hw.ready = 0;
    g_hw.procs = {};
    plat_free_library(static_cast<plat_library*>(g_hw.library));
    g_hw.library = nullptr;
}

int gvm_hmi_use_handwriting_recognizer(const gvm_hwr_procs* procs) {
    // The old recogniser is ended with its own functions before they are replaced. Null therefore
    // just unloads and returns 0. No library handle is stored for functions handed in, so the
    // caller must keep them valid.
    gvm_hmi_unload_handwriting_recognizer();
    return procs && start_recognizer(*procs) ? 1 : 0;
}

// Only the counters go back, as the points are overwritten by later strokes. The start of -1 makes
// the stroke step refuse until a pen comes down. Candidates, current panel and committed flag are
// left alone, which the timer relies on.
void gvm_hmi_reset_ink() {
    g_hw.raw_count = 0;
    g_hw.stroke_count = 0;
    g_hw.processed_pos = 0;
    g_hw.processed_full = 0;
    g_hw.stroke_start = -1;
    g_hw.pen_down = 0;
}

int gvm_hmi_recognize_ink() {
    // The ink ends are written behind the last point without being counted, so the next stroke
    // simply overwrites them.
    g_hw.processed[g_hw.processed_pos] = k_ink_end;
    g_hw.raw[g_hw.raw_count] = k_ink_end;
    // The raw ink is read up to the last stroke end at or before point 800,
    // from a copy so that the ink itself stays whole.
    const gvm_hwr_point* ink = g_hw.raw;
    static gvm_hwr_point cut[GVM_HW_RAW_RECOGNISED + 1];
    // Applies while there are too few strokes for the processed ink. If the last stroke end inside
    // the limit is at index 700, points 0 to 700 are copied and the ink end goes to 701. Without
    // any stroke end there the copy holds only the ink end.
    if (g_hw.stroke_count < GVM_HW_PROCESSED_FROM && g_hw.raw_count > GVM_HW_RAW_RECOGNISED) {
        int end = 0;
        for (int k = 0; k < GVM_HW_RAW_RECOGNISED; ++k)
            if (same(g_hw.raw[k], k_stroke_end)) end = k + 1;
        std::copy_n(g_hw.raw, end, cut);
        cut[end] = k_ink_end;
        ink = cut;
    }
    // From this many strokes on the thinned ink is used, which holds whole strokes only.
    if (g_hw.stroke_count >= GVM_HW_PROCESSED_FROM) ink = g_hw.processed;
    const int16_t* answer =
        g_hw.ready ? g_hw.procs.sub(g_hw.work, GVM_HWR_ALL_SETS, GVM_HW_RECOGNISER_MAX, ink) : nullptr;
    clear_candidate_texts();
    // The first value is the number of answers and the codes follow. It is clamped to the number
    // asked for, so the loop stays within that many codes.
    const int n = answer ? std::clamp<int>(answer[0], 0, GVM_HW_RECOGNISER_MAX) : 0;
    const int max = std::min(g_hw.candidate_max, GVM_HW_MAX_CANDIDATES);
    for (int i = 0; i < n && g_hw.candidate_count < max; ++i) {
        // The codes come as signed 16-bit values; the conversion restores those from 0x8000 up, so
        // -28672 becomes 0x9000. Codes that kept_code refuses take no place: 'A', a space and
        // 0x4E00 give two candidates.
        const auto c = static_cast<char16_t>(answer[1 + i]);
        if (!kept_code(c)) continue;
        g_hw.candidates[g_hw.candidate_count].text[0] = c;
        g_hw.candidates[g_hw.candidate_count].text[1] = 0;
        ++g_hw.candidate_count;
    }
    return g_hw.candidate_count;
}

int gvm_hmi_handwriting_pen_move(plat_window* panel, int x, int y) {
    mark_activity();
    // A move counts only during a stroke, from the panel that holds the capture, and while there
    // is room for points; otherwise 0 tells the caller that it was not used.
    if (!g_hw.pen_down || plat_get_capture() != panel || panel_index(panel) < 0 || g_hw.raw_count >= GVM_HW_RAW_POINTS)
        return 0;
    const gvm_hwr_point p = clamped(x, y);
    // Tremble is dropped: a move that is short on both axes stores no point. It is measured from
    // the last stored point, so slow movement adds up until it counts. The move still returns 1.
    if (same(p, g_hw.last) ||
        (std::abs(p.x - g_hw.last.x) < GVM_HW_MOVE_PIXELS && std::abs(p.y - g_hw.last.y) < GVM_HW_MOVE_PIXELS)) {
        invalidate(panel);
        return 1;
    }
    // Two halvings in a row smooth the line. From a stroke start at (0, 0), a counted move to (40,
    // 0) gives m = 20 and stores 10; a next one to (80, 0) gives m = (80 + 20) / 2 = 50 and stores
    // (50 + 10) / 2 = 30.
    const gvm_hwr_point m{static_cast<int16_t>((p.x + g_hw.smooth_a.x) / 2),
                          static_cast<int16_t>((p.y + g_hw.smooth_a.y) / 2)};
    const gvm_hwr_point q{static_cast<int16_t>((m.x + g_hw.smooth_b.x) / 2),
                          static_cast<int16_t>((m.y + g_hw.smooth_b.y) / 2)};
    store(q);
    g_hw.last = q;
    g_hw.smooth_a = m;
    g_hw.smooth_b = q;
    invalidate(panel);
    return 1;
}

void gvm_hmi_compute_handwriting_rects() {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    // Counts larger than the arrays leave the old layout untouched, so the loops below stay inside
    // them.
    if (!desc || g_hw.panel_count > GVM_HW_MAX_PANELS || g_hw.candidate_max > GVM_HW_MAX_CANDIDATES) return;
    std::memset(g_hw.candidates, 0, sizeof g_hw.candidates);
    for (int i = 0; i < g_hw.candidate_max; ++i) {
        if (const gvm_button* b = slot_of(desc->candidate_first + i))
            g_hw.candidates[i] = {b->left, b->top, b->right, b->bottom, {}};
    }
    const gvm_button* area = slot_of(desc->handwriting_area_index);
    // Every place is first marked as unused, so panels without a button, or all of them when there
    // is no writing area, are skipped when panels are placed.
    for (int i = 0; i < GVM_HW_MAX_PANELS; ++i) g_hw.panel_rects[i] = {-1, -1, -1, -1};
    for (int i = 0; i < g_hw.panel_count && area; ++i) {
        const gvm_button* b = slot_of(desc->panel_first + i);
        if (!b) continue;
        // Panel places are relative to the writing area, unlike the candidates' rectangles, which
        // keep the buttons' own coordinates. With the area's left edge at 100, a button at 120
        // gives 20 and one at 90 gives -1, which keeps that panel from being placed.
        auto rel = [](int v, int origin) { return v - origin < 0 ? -1 : v - origin; };
        g_hw.panel_rects[i] = {rel(b->left, area->left), rel(b->top, area->top), rel(b->right, area->left),
                               rel(b->bottom, area->top)};
    }
}

plat_window* gvm_hmi_open_handwriting_window(void* instance, plat_window* parent, int left, int top, int right,
                                             int bottom) {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    // Both counts come from the current field and have to be set before the layout is computed,
    // which loops over them.
    g_hw.candidate_max = desc ? desc->candidate_count : 0;
    g_hw.panel_count = desc ? desc->panel_count : 0;
    if (!g_hw.window || !plat_window_alive(g_hw.window)) {
        if (!parent) return nullptr;
        g_hw.window = plat_create_child_window(parent, GVM_HANDWRITE_CLASS, PLAT_WS_CHILD | PLAT_WS_BORDER, left, top,
                                               right - left, bottom - top, handwriting_proc);
        if (!g_hw.window) return nullptr;
        forget_panels();
        gvm_hmi_compute_handwriting_rects();
        place_panels();
        // The result is not needed here: without a recogniser the window still opens and takes
        // ink, only no candidates come up.
        gvm_hmi_load_handwriting_recognizer();
    } else {
        plat_show_window(g_hw.window, 0);
    }
    g_hw.area_paints = 0;
    // Computed again for a window that already existed, since the field and its buttons may have
    // changed since the last opening.
    gvm_hmi_compute_handwriting_rects();
    plat_move_window(g_hw.window, left, top, right - left, bottom - top);
    place_panels();
    // Uses the previous parent when none is given, so it must run before the stored one is
    // replaced.
    invalidate(parent ? parent : g_hw.parent);
    g_hw.parent = parent;
    g_hw.instance = instance;
    return g_hw.window;
}

void gvm_hmi_close_handwriting_window() {
    if (!g_hw.window) return;
    // Must precede the clearing of the handle, which the timer is tied to. The recogniser stays
    // loaded for the next opening.
    kill_timer();
    if (plat_window_alive(g_hw.window)) {
        plat_show_window(g_hw.window, 0);
        plat_destroy_window(g_hw.window);
    }
    g_hw.window = nullptr;
    forget_panels();
    g_hw.pen_down = 0;
}

// ---- what text input calls -------------------------------------------------------

void gvm_hmi_show_input_windows() {
    // Handles can outlive their windows, so each is checked for life before it is shown.
    for (plat_window* p : g_hw.panels)
        if (p && plat_window_alive(p)) plat_show_window(p, 1);
    if (g_hw.window && plat_window_alive(g_hw.window)) plat_show_window(g_hw.window, 1);
}

void gvm_hmi_hide_input_windows() {
    for (plat_window* p : g_hw.panels)
        if (p && plat_window_alive(p)) plat_show_window(p, 0);
    if (g_hw.window && plat_window_alive(g_hw.window)) plat_show_window(g_hw.window, 0);
    g_hw.area_paints = 0;
}

int gvm_hmi_open_handwriting(int left, int top, int right, int bottom) {
    return gvm_hmi_open_handwriting_window(nullptr, gvm_hmi_get_main_window(), left, top, right, bottom) ? 1 : 0;
}

void gvm_hmi_close_handwriting() { gvm_hmi_close_handwriting_window(); }

// Pen moves reach the main window only while it holds the capture; the
// stroke in progress belongs to the panel that holds it, so such a move
// carries on that stroke only when the panel does.
int gvm_hmi_handwriting_pen_move(int x, int y) {
    plat_window* panel = g_hw.current_panel;
    if (!panel || !g_hw.pen_down || !g_hw.window) return 0;
    int ax = 0, ay = 0, aw = 0, ah = 0, px = 0, py = 0, pw = 0, ph = 0;
    plat_get_window_rect(g_hw.window, &ax, &ay, &aw, &ah);
    plat_get_window_rect(panel, &px, &py, &pw, &ph);
    // The point is made relative to the panel by taking off the writing area's position and then
    // the panel's position inside it: x = 150 with the area at 100 and the panel at 20 gives 30.
    return gvm_hmi_handwriting_pen_move(panel, x - ax - px, y - ay - py);
}

// Hands out the counter itself, so callers can change it; opening the window and hiding the input
// windows set it back to 0.
int& gvm_hmi_handwriting_area_paints() { return g_hw.area_paints; }
