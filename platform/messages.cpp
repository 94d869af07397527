// The main window, its child windows and the message queue: posted and sent
// messages, input (routed by pen position, capture and focus), paint
// requests, timers and the quit flag, with the order in which the UI thread
// sees them; the pictures of the children shown over the main window's.
#include "platform/internal.h"
#include "platform/static_tls.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct plat_window {
    bool alive = false;
    plat_wndproc proc = nullptr;
    std::string class_name;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    std::vector<uint16_t> frame;  // width * height, what the window shows
    // Child windows only: x and y are relative to the parent.
    plat_window* parent = nullptr;
    uint32_t style = 0;
    intptr_t data = 0;
    bool paint = false;  // WM_PAINT due (the main window's is the queue's flag)
};

namespace gvm_plat {
namespace {

enum class sent_state { waiting, running, done, withdrawn };

struct sent_msg {
    plat_msg m{};
    intptr_t result = 0;
    sent_state state = sent_state::waiting;
};

struct timer {
    plat_window* win;
    uintptr_t id;
    uint32_t period;
    uint64_t due;
    plat_timer_proc callback;
    uint64_t seq;
};

// The handle stays valid for the life of the process, so a worker holding it
// after the window ended only finds it not alive.
plat_window g_window;

struct queue_state {
    std::mutex mu;
    std::condition_variable ui_cv;      // something for the UI thread
    std::condition_variable sender_cv;  // a sent message finished
    std::deque<plat_msg> posted;
    std::deque<std::shared_ptr<sent_msg>> sent;
    std::vector<timer> timers;
    uint64_t timer_seq = 0;
    bool quit = false;
    int quit_code = 0;
    bool paint = false;
    bool have_ui = false;
    std::thread::id ui;
    // Live children in creation order (the order they are drawn in).  Ended
    // ones move to `ended` and are never freed, so a stale handle stays
    // safe to pass around.
    std::vector<std::unique_ptr<plat_window>> children;
    std::vector<std::unique_ptr<plat_window>> ended;
    plat_window* focus = nullptr;
    plat_window* capture = nullptr;
};
queue_state g_q;

bool live_locked(const plat_window* w) {
    if (!w) return false;
    if (w == &g_window) return g_window.alive;
    for (const auto& c : g_q.children)
        if (c.get() == w) return true;
    return false;
}

// A child's place in the main window's picture.
void origin_locked(const plat_window* w, int* ox, int* oy) {
    *ox = 0;
    *oy = 0;
    for (; w && w != &g_window; w = w->parent) {
        *ox += w->x;
        *oy += w->y;
    }
}

bool visible_locked(const plat_window* w) {
    for (; w && w != &g_window; w = w->parent)
        if (!w->shown) return false;
    return w == &g_window;
}

struct box {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where a visible child shows in the main window's picture: its rectangle
// clipped to each parent's.
box clip_locked(const plat_window* w) {
    box b{0, 0, g_window.width, g_window.height};
    for (const plat_window* a = w; a && a != &g_window; a = a->parent) {
        int ox = 0, oy = 0;
        origin_locked(a, &ox, &oy);
        b.x0 = std::max(b.x0, ox);
        b.y0 = std::max(b.y0, oy);
        b.x1 = std::min(b.x1, ox + a->width);
        b.y1 = std::min(b.y1, oy + a->height);
    }
    return b;
}

// The main window's picture with the visible children over it.
void compose_locked(std::vector<uint16_t>* out) {
    *out = g_window.frame;
    const int ww = g_window.width;
    for (const auto& c : g_q.children) {
        if (!visible_locked(c.get())) continue;
        const box b = clip_locked(c.get());
        if (b.empty()) continue;
        int ox = 0, oy = 0;
        origin_locked(c.get(), &ox, &oy);
        for (int row = b.y0; row < b.y1; ++row) {
            const uint16_t* src = c->frame.data() + static_cast<ptrdiff_t>(row - oy) * c->width + (b.x0 - ox);
            std::copy(src, src + (b.x1 - b.x0), out->begin() + static_cast<ptrdiff_t>(row) * ww + b.x0);
        }
    }
}

// The topmost visible child under a point of the main window, or the main
// window; *cx, *cy the point in its coordinates.
plat_window* window_at_locked(int x, int y, int* cx, int* cy) {
    for (auto it = g_q.children.rbegin(); it != g_q.children.rend(); ++it) {
        plat_window* c = it->get();
        if (!visible_locked(c)) continue;
        const box b = clip_locked(c);
        if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) continue;
        int ox = 0, oy = 0;
        origin_locked(c, &ox, &oy);
        *cx = x - ox;
        *cy = y - oy;
        return c;
    }
    *cx = x;
    *cy = y;
    return &g_window;
}

bool is_pen_message(uint32_t m) { return m == PLAT_WM_LBUTTONDOWN || m == PLAT_WM_LBUTTONUP || m == PLAT_WM_MOUSEMOVE; }
bool is_key_message(uint32_t m) { return m == PLAT_WM_KEYDOWN || m == PLAT_WM_KEYUP || m == PLAT_WM_CHAR; }

bool in_range(uint32_t m, uint32_t first, uint32_t last) {
    return (first == 0 && last == 0) || (m >= first && m <= last);
}

// How deep the UI thread is in plat_get_message over every message, and in
// the window procedure: the main loop waits when the first is 1 and the
// second 0.
GVM_THREAD_LOCAL int t_main_loop_depth = 0;
GVM_THREAD_LOCAL int t_proc_depth = 0;
// Whether the procedure running now was sent its message.
GVM_THREAD_LOCAL bool t_in_send = false;

struct main_loop_wait {
    explicit main_loop_wait(bool all) : all_(all) { t_main_loop_depth += all_; }
    ~main_loop_wait() { t_main_loop_depth -= all_; }
    main_loop_wait(const main_loop_wait&) = delete;
    main_loop_wait& operator=(const main_loop_wait&) = delete;
    int all_;
};

intptr_t call_proc(const plat_msg& m) {
    plat_wndproc p = nullptr;
    {
        std::lock_guard lk(g_q.mu);
        if (live_locked(m.window)) p = m.window->proc;
    }
    if (!p) return 0;
    if (m.message == k_internal_raise) {
        if (backend* b = current_backend()) b->raise();
        return 0;
    }
    ++t_proc_depth;
    const intptr_t r = p(m.window, m.message, m.wparam, m.lparam);
    --t_proc_depth;
    return r;
}

// Runs every waiting sent message; the lock is released around each call so
// the procedure may post, send or pump in turn.  Returns how many ran.
int run_sent(std::unique_lock<std::mutex>& lk) {
    int n = 0;
    while (!g_q.sent.empty()) {
        std::shared_ptr<sent_msg> s = g_q.sent.front();
        g_q.sent.pop_front();
        s->state = sent_state::running;
        lk.unlock();
        const bool was = t_in_send;
        t_in_send = true;
        intptr_t r = call_proc(s->m);
        t_in_send = was;
        lk.lock();
        s->result = r;
        s->state = sent_state::done;
        g_q.sender_cv.notify_all();
        ++n;
    }
    return n;
}

void finish_all_sent_locked() {
    for (auto& s : g_q.sent) {
        s->result = 0;
        s->state = sent_state::done;
    }
    g_q.sent.clear();
    g_q.sender_cv.notify_all();
}

plat_msg make_msg(plat_window* win, uint32_t msg, uintptr_t wp, intptr_t lp) {
    return plat_msg{win, msg, wp, lp, static_cast<uint32_t>(clock_now())};
}

timer* due_timer(uint64_t now, uint32_t first, uint32_t last) {
    if (!in_range(PLAT_WM_TIMER, first, last)) return nullptr;
    timer* best = nullptr;
    for (timer& t : g_q.timers) {
        if (t.due > now) continue;
        if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
    }
    return best;
}

int64_t next_deadline() {
    int64_t d = -1;
    for (const timer& t : g_q.timers)
        if (d < 0 || static_cast<int64_t>(t.due) < d) d = static_cast<int64_t>(t.due);
    if (backend* b = current_backend()) {
        int64_t in = b->next_input_time();
        if (in >= 0 && (d < 0 || in < d)) d = in;
    }
    if (clock_is_virtual()) {
        const int64_t w = clock_next_wake();
        if (w >= 0 && (d < 0 || w < d)) d = w;
    }
    return d;
}

// One pass over the sources in their order of priority.  Returns true with
// *out filled, or false when nothing matched.  *quit_seen tells a quit.
bool take_one(std::unique_lock<std::mutex>& lk, plat_msg* out, uint32_t first, uint32_t last, bool remove,
              bool* quit_seen) {
    run_sent(lk);
    if (backend* b = current_backend()) {
        // A message another thread sent while the backend looked is handled
        // here; the backend looks again after it, so what it sees of this
        // moment (a script driver: whether the program is idle) does not
        // hang on when the other thread's send arrived.
        do {
            lk.unlock();
            b->pump(clock_now());
            lk.lock();
        } while (run_sent(lk) > 0);
    }
    for (auto it = g_q.posted.begin(); it != g_q.posted.end(); ++it) {
        if (!in_range(it->message, first, last)) continue;
        *out = *it;
        if (remove) g_q.posted.erase(it);
        return true;
    }
    // Quit only for a range that holds it: a nested loop polling for input
    // must not swallow the program's quit.
    if (g_q.quit && in_range(PLAT_WM_QUIT, first, last)) {
        *out = make_msg(nullptr, PLAT_WM_QUIT, static_cast<uintptr_t>(g_q.quit_code), 0);
        out->window = nullptr;
        if (remove) g_q.quit = false;
        *quit_seen = true;
        return true;
    }
    if (g_q.paint && g_window.alive && in_range(PLAT_WM_PAINT, first, last)) {
        *out = make_msg(&g_window, PLAT_WM_PAINT, 0, 0);
        if (remove) g_q.paint = false;
        return true;
    }
    if (in_range(PLAT_WM_PAINT, first, last))
        for (const auto& c : g_q.children)
            if (c->paint && visible_locked(c.get())) {
                *out = make_msg(c.get(), PLAT_WM_PAINT, 0, 0);
                if (remove) c->paint = false;
                return true;
            }
    uint64_t now = clock_now();
    if (timer* t = due_timer(now, first, last)) {
        *out = make_msg(t->win, PLAT_WM_TIMER, t->id, reinterpret_cast<intptr_t>(t->callback));
        if (remove) t->due = now + t->period;
        return true;
    }
    return false;
}

constexpr int k_handover_wait_slices = 5000;

bool on_ui_locked() { return g_q.have_ui && g_q.ui == std::this_thread::get_id(); }

// Blocks the UI thread until something may have arrived or `deadline` (clock
// time, -1 none) is reached.  The virtual clock jumps straight to the deadline.
void wait_for_work(std::unique_lock<std::mutex>& lk, int64_t deadline) {
    if (!g_q.sent.empty() || !g_q.posted.empty() || g_q.quit) return;
    backend* b = current_backend();
    int slice = b ? b->wait_slice_ms() : -1;
    if (clock_is_virtual()) {
        // Other threads work in real time: give them a moment to post or
        // send before the clock jumps over the idle stretch.
        g_q.ui_cv.wait_for(lk, std::chrono::milliseconds(1));
        // A card note still on its way through a watch thread, and work a
        // thread holds the clock for, belong to the present moment: the
        // clock waits for them (a few seconds of real time at most, for a
        // reader that never comes back or a hold never released).
        for (int i = 0; i < k_handover_wait_slices && g_q.sent.empty() && g_q.posted.empty() && !g_q.quit &&
                        (storage_handover_pending() || clock_held());
             ++i)
            g_q.ui_cv.wait_for(lk, std::chrono::milliseconds(1));
        if (!g_q.sent.empty() || !g_q.posted.empty() || g_q.quit) return;
        // A holder may have gone to sleep until a moment before the deadline.
        const int64_t wake = clock_next_wake();
        if (wake >= 0 && (deadline < 0 || wake < deadline)) deadline = wake;
        if (deadline < 0) {
            g_q.ui_cv.wait(lk);
            return;
        }
        clock_advance_to(static_cast<uint64_t>(std::max<int64_t>(deadline, static_cast<int64_t>(clock_now()))));
        // A sleeper woken now sends what it woke for before anything else
        // of this moment is handled.
        if (clock_wake_due())
            for (int i = 0; i < k_handover_wait_slices && g_q.sent.empty() && g_q.posted.empty() && !g_q.quit &&
                            clock_held();
                 ++i)
                g_q.ui_cv.wait_for(lk, std::chrono::milliseconds(1));
        return;
    }
    int64_t wait_ms = -1;
    if (!clock_is_virtual() && deadline >= 0)
        wait_ms = std::max<int64_t>(0, deadline - static_cast<int64_t>(clock_now()));
    if (slice >= 0 && (wait_ms < 0 || wait_ms > slice)) wait_ms = slice;
    if (wait_ms < 0)
        g_q.ui_cv.wait(lk);
    else
        g_q.ui_cv.wait_for(lk, std::chrono::milliseconds(wait_ms));
}

}  // namespace

void queue_reset() {
    std::lock_guard lk(g_q.mu);
    for (auto& c : g_q.children) {
        c->alive = false;
        c->frame.clear();
        g_q.ended.push_back(std::move(c));
    }
    g_q.children.clear();
    g_q.focus = nullptr;
    g_q.capture = nullptr;
    finish_all_sent_locked();
    g_q.posted.clear();
    g_q.timers.clear();
    g_q.quit = false;
    g_q.quit_code = 0;
    g_q.paint = false;
    g_q.have_ui = false;
}

// Pen input goes to the capture holder or the window under the pen, keys
// and typed characters to the focused window; the rest to the main window.
void queue_post_input(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard lk(g_q.mu);
    if (!g_window.alive) return;
    plat_window* to = &g_window;
    if (is_pen_message(msg)) {
        const int x = plat_lparam_x(lparam), y = plat_lparam_y(lparam);
        int cx = x, cy = y;
        if (live_locked(g_q.capture)) {
            to = g_q.capture;
            int ox = 0, oy = 0;
            origin_locked(to, &ox, &oy);
            cx = x - ox;
            cy = y - oy;
        } else {
            to = window_at_locked(x, y, &cx, &cy);
        }
        lparam = plat_make_lparam(cx, cy);
    } else if (is_key_message(msg) && live_locked(g_q.focus)) {
        to = g_q.focus;
    }
    g_q.posted.push_back(make_msg(to, msg, wparam, lparam));
    g_q.ui_cv.notify_all();
}

void queue_post_typed_text(const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) queue_post_input(PLAT_WM_CHAR, units[i], 1);
}

bool queue_main_loop_waiting() { return t_main_loop_depth == 1 && t_proc_depth == 0; }

bool queue_has_pending() {
    std::lock_guard lk(g_q.mu);
    if (!g_q.posted.empty() || !g_q.sent.empty() || (g_q.paint && g_window.alive)) return true;
    return std::any_of(g_q.children.begin(), g_q.children.end(),
                       [](const auto& c) { return c->paint && visible_locked(c.get()); });
}

bool queue_copy_frame(std::vector<uint16_t>* pixels, int* width, int* height) {
    std::lock_guard lk(g_q.mu);
    if (g_window.frame.empty()) return false;
    compose_locked(pixels);
    *width = g_window.width;
    *height = g_window.height;
    return true;
}

}  // namespace gvm_plat

namespace gvm_plat {
namespace {

// Shows the composed picture (after a present, or a child shown, hidden or
// moved).  The picture is composed into one buffer kept for the run: a
// fresh one a frame cost a whole screen of new pages every time.
void present_composed() {
    static std::mutex presenting;
    static std::vector<uint16_t> copy;
    std::lock_guard hold(presenting);
    int ww = 0, wh = 0;
    {
        std::lock_guard lk(g_q.mu);
        if (!g_window.alive || g_window.frame.empty()) return;
        ww = g_window.width;
        wh = g_window.height;
        compose_locked(&copy);
    }
    if (backend* b = current_backend()) b->present(copy.data(), ww, wh);
}

// The window and its descendants, parents before children.
std::vector<plat_window*> subtree_locked(plat_window* root) {
    std::vector<plat_window*> out{root};
    for (size_t i = 0; i < out.size(); ++i)
        for (const auto& c : g_q.children)
            if (c->parent == out[i]) out.push_back(c.get());
    return out;
}

// Ends the given windows: no more timers, messages, paints, focus or
// capture for them.  Children move to the ended list.
void end_windows_locked(const std::vector<plat_window*>& gone) {
    auto in = [&](const plat_window* w) { return std::find(gone.begin(), gone.end(), w) != gone.end(); };
    g_q.timers.erase(std::remove_if(g_q.timers.begin(), g_q.timers.end(), [&](const timer& t) { return in(t.win); }),
                     g_q.timers.end());
    g_q.posted.erase(
        std::remove_if(g_q.posted.begin(), g_q.posted.end(), [&](const plat_msg& m) { return in(m.window); }),
        g_q.posted.end());
    if (in(g_q.focus)) g_q.focus = nullptr;
    if (in(g_q.capture)) g_q.capture = nullptr;
    for (auto it = g_q.children.begin(); it != g_q.children.end();) {
        if (in(it->get())) {
            (*it)->alive = false;
            (*it)->paint = false;
            (*it)->frame.clear();
            (*it)->frame.shrink_to_fit();
            g_q.ended.push_back(std::move(*it));
            it = g_q.children.erase(it);
        } else {
            ++it;
        }
    }
}

// WM_DESTROY to each window of a subtree (on the UI thread only).
void send_destroy(const std::vector<plat_window*>& gone) {
    if (!plat_on_ui_thread()) return;
    for (plat_window* w : gone) plat_send_message(w, PLAT_WM_DESTROY, 0, 0);
}

bool valid_size(int width, int height) { return width >= 0 && height >= 0 && width <= 8192 && height <= 8192; }

}  // namespace
}  // namespace gvm_plat

using namespace gvm_plat;

plat_window* plat_create_window(const char* class_name, const char* title, plat_wndproc proc) {
    backend* b = current_backend();
    if (!b || !proc) return nullptr;
    {
        std::lock_guard lk(g_q.mu);
        if (g_window.alive) return nullptr;
    }
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    // The same bounds as the environment's display size and a window move.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    if (!b->open(w, h, title ? title : "")) return nullptr;
    {
        std::lock_guard lk(g_q.mu);
        g_window.alive = true;
        g_window.proc = proc;
        g_window.class_name = class_name ? class_name : "";
        g_window.title = title ? title : "";
        g_window.x = 0;
        g_window.y = 0;
        g_window.width = w;
        g_window.height = h;
        g_window.shown = false;
        g_window.frame.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFF);
        g_q.have_ui = true;
        g_q.ui = std::this_thread::get_id();
    }
    outside_start();
    storage_monitor_start();
    return &g_window;
}

plat_window* plat_create_child_window(plat_window* parent, const char* class_name, uint32_t style, int x, int y,
                                      int width, int height, plat_wndproc proc) {
    if (!proc || !valid_size(width, height) || !plat_on_ui_thread()) return nullptr;
    plat_window* w = nullptr;
    {
        std::lock_guard lk(g_q.mu);
        if (!live_locked(parent)) return nullptr;
        auto c = std::make_unique<plat_window>();
        c->alive = true;
        c->proc = proc;
        c->class_name = class_name ? class_name : "";
        c->x = x;
        c->y = y;
        c->width = width;
        c->height = height;
        c->shown = (style & PLAT_WS_VISIBLE) != 0;
        c->paint = true;
        c->frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFF);
        c->parent = parent;
        c->style = style;
        w = c.get();
        g_q.children.push_back(std::move(c));
        g_q.ui_cv.notify_all();
    }
    if (plat_send_message(w, PLAT_WM_CREATE, 0, 0) == -1) {
        plat_destroy_window(w);
        return nullptr;
    }
    if (plat_window_visible(w)) present_composed();
    return w;
}

plat_window* plat_main_window() {
    std::lock_guard lk(g_q.mu);
    return g_window.alive ? &g_window : nullptr;
}

plat_window* plat_get_parent(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    return live_locked(win) ? win->parent : nullptr;
}

plat_wndproc plat_set_window_proc(plat_window* win, plat_wndproc proc) {
    std::lock_guard lk(g_q.mu);
    if (!live_locked(win) || !proc) return nullptr;
    plat_wndproc old = win->proc;
    win->proc = proc;
    return old;
}

void plat_set_window_data(plat_window* win, intptr_t data) {
    std::lock_guard lk(g_q.mu);
    if (live_locked(win)) win->data = data;
}

intptr_t plat_get_window_data(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    return live_locked(win) ? win->data : 0;
}

std::string plat_get_window_class(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    return live_locked(win) ? win->class_name : std::string();
}

uint32_t plat_get_window_style(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    return live_locked(win) ? win->style : 0;
}

bool plat_window_visible(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    if (!live_locked(win)) return false;
    return win == &g_window ? g_window.shown : visible_locked(win);
}

bool plat_window_alive(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    return live_locked(win);
}

void plat_destroy_window(plat_window* win) {
    if (!plat_window_alive(win)) return;
    if (win != &g_window) {
        std::vector<plat_window*> gone;
        bool was_visible = false;
        {
            std::lock_guard lk(g_q.mu);
            gone = subtree_locked(win);
            was_visible = visible_locked(win);
        }
        send_destroy(gone);
        {
            std::lock_guard lk(g_q.mu);
            end_windows_locked(gone);
        }
        if (was_visible) present_composed();
        return;
    }
    // Only the UI thread can run the procedure; from elsewhere (a test's
    // tear-down, plat_shutdown) the window just ends.
    std::vector<plat_window*> gone;
    {
        std::lock_guard lk(g_q.mu);
        gone = subtree_locked(&g_window);
    }
    send_destroy(gone);
    outside_stop();
    storage_monitor_stop();
    {
        std::lock_guard lk(g_q.mu);
        end_windows_locked(gone);
        g_window.alive = false;
        g_q.timers.clear();
        g_q.paint = false;
        g_q.posted.erase(std::remove_if(g_q.posted.begin(), g_q.posted.end(),
                                        [](const plat_msg& m) { return m.window == &g_window; }),
                         g_q.posted.end());
        finish_all_sent_locked();
    }
    if (backend* b = current_backend()) b->close();
}

void plat_show_window(plat_window* win, int show_command) {
    bool changed_child = false;
    {
        std::lock_guard lk(g_q.mu);
        if (!live_locked(win)) return;
        const bool shown = show_command != 0;
        if (win != &g_window) {
            changed_child = shown != win->shown;
            win->shown = shown;
            if (shown && changed_child) win->paint = true;
            g_q.ui_cv.notify_all();
        } else {
            g_window.shown = shown;
            if (g_window.shown) g_q.paint = true;
        }
    }
    if (changed_child) present_composed();
}

void plat_move_window(plat_window* win, int x, int y, int width, int height) {
    if (win != &g_window) {
        if (!valid_size(width, height)) return;
        bool was_visible = false;
        {
            std::lock_guard lk(g_q.mu);
            if (!live_locked(win)) return;
            if (x == win->x && y == win->y && width == win->width && height == win->height) return;
            was_visible = visible_locked(win);
            win->x = x;
            win->y = y;
            if (width != win->width || height != win->height) {
                win->width = width;
                win->height = height;
                win->frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFF);
                win->paint = true;
                g_q.ui_cv.notify_all();
            }
        }
        if (was_visible) present_composed();
        return;
    }
    if (!plat_window_alive(win) || width <= 0 || height <= 0 || width > 8192 || height > 8192) return;
    bool resized = false;
    {
        std::lock_guard lk(g_q.mu);
        // A move onto the same place asks for no paint: the program moves
        // its window on every paint.
        const bool moved = x != g_window.x || y != g_window.y;
        g_window.x = x;
        g_window.y = y;
        if (width != g_window.width || height != g_window.height) {
            g_window.width = width;
            g_window.height = height;
            g_window.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFF);
            resized = true;
        }
        if (moved || resized) g_q.paint = g_window.shown;
    }
    if (resized)
        if (backend* b = current_backend()) b->resize(width, height);
}

void plat_get_window_rect(plat_window* win, int* x, int* y, int* width, int* height) {
    std::lock_guard lk(g_q.mu);
    bool ok = live_locked(win);
    *x = ok ? win->x : 0;
    *y = ok ? win->y : 0;
    *width = ok ? win->width : 0;
    *height = ok ? win->height : 0;
}

void plat_raise_window(plat_window* win) {
    if (win == &g_window && plat_window_alive(win) && plat_on_ui_thread())
        if (backend* b = current_backend()) b->raise();
}

bool plat_is_foreground(plat_window* win) { return win == &g_window && plat_window_alive(win); }

void plat_invalidate(plat_window* win) {
    std::lock_guard lk(g_q.mu);
    if (!live_locked(win)) return;
    if (win == &g_window)
        g_q.paint = true;
    else
        win->paint = true;
    g_q.ui_cv.notify_all();
}

plat_window* plat_set_focus(plat_window* win) {
    plat_window* old = nullptr;
    {
        std::lock_guard lk(g_q.mu);
        if (win && !live_locked(win)) return nullptr;
        old = live_locked(g_q.focus) ? g_q.focus : nullptr;
        if (old == win) return old;
        g_q.focus = win;
    }
    if (plat_on_ui_thread()) {
        if (old) plat_send_message(old, PLAT_WM_KILLFOCUS, reinterpret_cast<uintptr_t>(win), 0);
        if (win) plat_send_message(win, PLAT_WM_SETFOCUS, reinterpret_cast<uintptr_t>(old), 0);
    }
    return old;
}

plat_window* plat_get_focus() {
    std::lock_guard lk(g_q.mu);
    return live_locked(g_q.focus) ? g_q.focus : nullptr;
}

plat_window* plat_set_capture(plat_window* win) {
    plat_window* old = nullptr;
    {
        std::lock_guard lk(g_q.mu);
        if (!live_locked(win)) return nullptr;
        old = live_locked(g_q.capture) ? g_q.capture : nullptr;
        g_q.capture = win;
    }
    if (old && old != win && plat_on_ui_thread())
        plat_send_message(old, PLAT_WM_CAPTURECHANGED, 0, reinterpret_cast<intptr_t>(win));
    return old;
}

void plat_release_capture() {
    plat_window* old = nullptr;
    {
        std::lock_guard lk(g_q.mu);
        old = live_locked(g_q.capture) ? g_q.capture : nullptr;
        g_q.capture = nullptr;
    }
    if (old && plat_on_ui_thread()) plat_send_message(old, PLAT_WM_CAPTURECHANGED, 0, 0);
}

plat_window* plat_get_capture() {
    std::lock_guard lk(g_q.mu);
    return live_locked(g_q.capture) ? g_q.capture : nullptr;
}

intptr_t plat_def_window_proc(plat_window* win, uint32_t msg, uintptr_t, intptr_t) {
    if (msg == PLAT_WM_CLOSE) plat_destroy_window(win);
    return 0;
}

bool plat_post_message(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard lk(g_q.mu);
    if (!live_locked(win)) return false;
    g_q.posted.push_back(make_msg(win, msg, wparam, lparam));
    g_q.ui_cv.notify_all();
    return true;
}

intptr_t plat_send_message(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    intptr_t r = 0;
    plat_send_message_timeout(win, msg, wparam, lparam, PLAT_INFINITE, &r);
    return r;
}

bool plat_send_message_timeout(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t timeout_ms,
                               intptr_t* result) {
    if (result) *result = 0;
    std::unique_lock lk(g_q.mu);
    if (!live_locked(win)) return false;
    if (on_ui_locked()) {
        lk.unlock();
        const bool was = t_in_send;
        t_in_send = true;
        intptr_t r = call_proc(make_msg(win, msg, wparam, lparam));
        t_in_send = was;
        if (result) *result = r;
        return true;
    }
    auto s = std::make_shared<sent_msg>();
    s->m = make_msg(win, msg, wparam, lparam);
    g_q.sent.push_back(s);
    g_q.ui_cv.notify_all();
    auto finished = [&] { return s->state == sent_state::done; };
    if (timeout_ms == PLAT_INFINITE) {
        g_q.sender_cv.wait(lk, finished);
    } else if (!g_q.sender_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), finished)) {
        if (s->state == sent_state::waiting) {
            g_q.sent.erase(std::find(g_q.sent.begin(), g_q.sent.end(), s));
            s->state = sent_state::withdrawn;
            return false;
        }
        // Already running on the UI thread with the sender's data: wait it out.
        g_q.sender_cv.wait(lk, finished);
    }
    if (result) *result = s->result;
    return true;
}

bool plat_get_message(plat_msg* msg, uint32_t first, uint32_t last) {
    std::unique_lock lk(g_q.mu);
    const main_loop_wait waiting(first == 0 && last == 0);
    for (;;) {
        bool quit = false;
        if (take_one(lk, msg, first, last, true, &quit)) return !quit;
        wait_for_work(lk, next_deadline());
    }
}

bool plat_peek_message(plat_msg* msg, uint32_t first, uint32_t last, bool remove) {
    std::unique_lock lk(g_q.mu);
    bool quit = false;
    return take_one(lk, msg, first, last, remove, &quit);
}

int plat_handle_sent_messages() {
    std::unique_lock lk(g_q.mu);
    if (!on_ui_locked()) return 0;
    return run_sent(lk);
}

bool plat_wait_message(uint32_t timeout_ms) {
    std::unique_lock lk(g_q.mu);
    bool forever = timeout_ms == PLAT_INFINITE;
    uint64_t end = clock_now() + timeout_ms;
    for (;;) {
        int handled = run_sent(lk);
        if (backend* b = current_backend()) {
            lk.unlock();
            b->pump(clock_now());
            lk.lock();
        }
        if (handled > 0 || !g_q.posted.empty() || g_q.quit) return true;
        uint64_t now = clock_now();
        if (!forever && now >= end) return false;
        int64_t d = next_deadline();
        if (!forever && (d < 0 || static_cast<uint64_t>(d) > end)) d = static_cast<int64_t>(end);
        wait_for_work(lk, d);
        // A timer or scripted input that fell due is something to handle.
        if (d >= 0 && clock_now() >= static_cast<uint64_t>(d) && (forever || static_cast<uint64_t>(d) < end))
            return true;
    }
}

bool plat_in_send_message() { return t_in_send; }

intptr_t plat_dispatch_message(const plat_msg* msg) {
    if (!msg || !plat_window_alive(msg->window)) return 0;
    const bool was = t_in_send;
    t_in_send = false;
    struct restore {
        bool was;
        ~restore() { t_in_send = was; }
    } back{was};
    if (msg->message == PLAT_WM_TIMER && msg->lparam != 0) {
        auto cb = reinterpret_cast<plat_timer_proc>(msg->lparam);
        ++t_proc_depth;
        cb(msg->window, PLAT_WM_TIMER, msg->wparam, plat_tick_ms());
        --t_proc_depth;
        return 0;
    }
    return call_proc(*msg);
}

void plat_post_quit(int code) {
    std::lock_guard lk(g_q.mu);
    g_q.quit = true;
    g_q.quit_code = code;
    g_q.ui_cv.notify_all();
}

bool plat_set_timer(plat_window* win, uintptr_t id, uint32_t period_ms, plat_timer_proc callback) {
    std::lock_guard lk(g_q.mu);
    if (!live_locked(win)) return false;
    uint32_t period = std::max<uint32_t>(period_ms, 1);
    uint64_t due = clock_now() + period;
    for (timer& t : g_q.timers) {
        if (t.win == win && t.id == id) {
            t.period = period;
            t.due = due;
            t.callback = callback;
            t.seq = ++g_q.timer_seq;
            g_q.ui_cv.notify_all();
            return true;
        }
    }
    g_q.timers.push_back(timer{win, id, period, due, callback, ++g_q.timer_seq});
    g_q.ui_cv.notify_all();
    return true;
}

bool plat_kill_timer(plat_window* win, uintptr_t id) {
    std::lock_guard lk(g_q.mu);
    auto it = std::find_if(g_q.timers.begin(), g_q.timers.end(),
                           [win, id](const timer& t) { return t.win == win && t.id == id; });
    if (it == g_q.timers.end()) return false;
    g_q.timers.erase(it);
    return true;
}

bool plat_on_ui_thread() {
    std::lock_guard lk(g_q.mu);
    return on_ui_locked();
}

void plat_present(plat_window* win, int x, int y, int width, int height, const uint16_t* pixels, size_t stride) {
    if (!pixels || width <= 0 || height <= 0) return;
    {
        std::lock_guard lk(g_q.mu);
        if (!live_locked(win) || (win != &g_window && !g_window.alive)) return;
        const int ww = win->width, wh = win->height;
        int x0 = std::max(0, x), y0 = std::max(0, y);
        int x1 = std::min(ww, x + width), y1 = std::min(wh, y + height);
        for (int row = y0; row < y1; ++row) {
            auto src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                         static_cast<size_t>(row - y) * stride) +
                       (x0 - x);
            std::copy(src, src + std::max(0, x1 - x0), win->frame.begin() + static_cast<ptrdiff_t>(row) * ww + x0);
        }
        // A hidden child's picture waits until it is shown.
        if (win != &g_window && !visible_locked(win)) return;
    }
    present_composed();
}

bool plat_get_frame(std::vector<uint16_t>* pixels, int* width, int* height) {
    return queue_copy_frame(pixels, width, height);
}

bool plat_save_frame_png(const char* path) {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    if (!queue_copy_frame(&px, &w, &h)) return false;
    return plat_write_png_rgb565(path, px.data(), w, h, static_cast<size_t>(w) * 2);
}

void plat_show_cursor(bool show, bool wait_shape) {
    if (backend* b = current_backend()) b->show_cursor(show, wait_shape);
}

int plat_message_box(plat_window*, const char* utf8_text, const char* utf8_caption, uint32_t style) {
    if (backend* b = current_backend())
        return b->message_box(utf8_text ? utf8_text : "", utf8_caption ? utf8_caption : "", style);
    std::fprintf(stderr, "%s: %s\n", utf8_caption ? utf8_caption : "", utf8_text ? utf8_text : "");
    return 1;
}
