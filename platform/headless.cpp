// The headless display: no window, a virtual clock, input from a script and
// frames kept in memory (written as PNG at the script's frame marks).
#include "platform/internal.h"
#include "platform/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace gvm_plat {
namespace {

// SIGTERM and SIGINT close the program as closing the window does (the SDL
// display gets that from SDL): the handler only writes to a pipe, and a
// watcher thread posts WM_CLOSE to the main window, so the shutdown saves
// the settings.  The handlers reset themselves: a second signal ends the
// process at once.
int g_signal_pipe[2] = {-1, -1};

void on_close_signal(int) {
    const char one = 1;
    (void)!::write(g_signal_pipe[1], &one, 1);
}

class close_signals {
  public:
    void start() {
        if (g_signal_pipe[0] >= 0 || pipe2(g_signal_pipe, O_CLOEXEC) != 0) return;
        struct sigaction sa {};
        sa.sa_handler = on_close_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGTERM, &sa, &old_term_);
        sigaction(SIGINT, &sa, &old_int_);
        watcher_ = std::thread([] {
            char c = 0;
            while (::read(g_signal_pipe[0], &c, 1) == 1 && c == 1)
                if (plat_window* w = plat_main_window()) plat_post_message(w, PLAT_WM_CLOSE, 0, 0);
        });
    }
    void stop() {
        if (g_signal_pipe[0] < 0) return;
        sigaction(SIGTERM, &old_term_, nullptr);
        sigaction(SIGINT, &old_int_, nullptr);
        const char zero = 0;
        (void)!::write(g_signal_pipe[1], &zero, 1);
        if (watcher_.joinable()) watcher_.join();
        ::close(g_signal_pipe[0]);
        ::close(g_signal_pipe[1]);
        g_signal_pipe[0] = g_signal_pipe[1] = -1;
    }
    ~close_signals() { stop(); }

  private:
    struct sigaction old_term_ {};
    struct sigaction old_int_ {};
    std::thread watcher_;
};

script_driver& driver() {
    static script_driver d;
    return d;
}

class headless final : public backend {
  public:
    explicit headless(const plat_config& cfg) : cfg_(cfg) {}

    bool load() {
        if (cfg_.script.empty()) return true;
        // A folder opens as an empty stream and would run the program for ever.
        struct stat st {};
        if (stat(cfg_.script.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "platform: the script %s is not a file\n", cfg_.script.c_str());
            return false;
        }
        std::ifstream f(cfg_.script, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "platform: cannot read the script %s\n", cfg_.script.c_str());
            return false;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        std::string err;
        if (!parse_script(ss.str(), &events_, &err)) {
            std::fprintf(stderr, "platform: script %s, %s\n", cfg_.script.c_str(), err.c_str());
            return false;
        }
        if (std::none_of(events_.begin(), events_.end(), [](const script_event& e) { return e.op == script_op::quit; }))
            std::fprintf(stderr, "platform: the script %s has no quit: the program runs until it is closed\n",
                         cfg_.script.c_str());
        return true;
    }

    bool open(int, int, const char*) override {
        signals_.start();
        return true;
    }
    void close() override { signals_.stop(); }
    void resize(int, int) override {}
    void present(const uint16_t*, int, int) override {}

    // A frame mark shows what the program drew for the input before it, so
    // it waits while that input (or the paint it asked for) is still queued:
    // when the program was busy, several events fall due at once.  A program
    // that never runs dry still gets its frame after a bounded number of
    // passes, so a script cannot stall behind it.
    void pump(uint64_t now) override {
        apply_due(now);
        if (next_ < events_.size() || !driver().feed || !queue_main_loop_waiting()) return;
        std::vector<script_event> more;
        driver().feed(now, !queue_has_pending(), &more);
        if (more.empty()) return;
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
        next_ = 0;
        for (script_event& e : more) e.time = std::max<uint64_t>(e.time, now);
        std::stable_sort(more.begin(), more.end(),
                         [](const script_event& a, const script_event& b) { return a.time < b.time; });
        events_.insert(events_.end(), more.begin(), more.end());
        apply_due(now);
    }

    int64_t next_input_time() override {
        return next_ < events_.size() ? static_cast<int64_t>(events_[next_].time) : -1;
    }
    int wait_slice_ms() override { return -1; }
    bool uses_virtual_clock() override { return true; }
    void raise() override {}
    void show_cursor(bool, bool) override {}
    void keep_screen_on(bool) override {}
    int message_box(const char* text, const char* caption, uint32_t) override {
        if (driver().message_box) driver().message_box(caption, text);
        std::fprintf(stderr, "[%s] %s\n", caption, text);
        return 1;
    }

  private:
    void apply_due(uint64_t now) {
        while (next_ < events_.size() && events_[next_].time <= now) {
            const script_event& e = events_[next_];
            if (e.op == script_op::frame && queue_has_pending() && ++held_passes_ < k_frame_hold_passes) return;
            held_passes_ = 0;
            ++next_;
            apply(e);
        }
    }

    void apply(const script_event& e) {
        intptr_t lp = plat_make_lparam(e.x, e.y);
        switch (e.op) {
            case script_op::down:
                queue_post_input(PLAT_WM_LBUTTONDOWN, 1, lp);
                break;
            case script_op::move:
                queue_post_input(PLAT_WM_MOUSEMOVE, 1, lp);
                break;
            case script_op::up:
                queue_post_input(PLAT_WM_LBUTTONUP, 0, lp);
                break;
            case script_op::keydown:
                queue_post_input(PLAT_WM_KEYDOWN, e.key, 1);
                break;
            case script_op::keyup:
                queue_post_input(PLAT_WM_KEYUP, e.key, static_cast<intptr_t>(0xC0000001u));
                break;
            case script_op::quit:
                queue_post_input(PLAT_WM_CLOSE, 0, 0);
                break;
            case script_op::frame:
                write_frame(e.name);
                break;
            case script_op::card_out:
            case script_op::card_in:
                plat_set_card_present(e.op == script_op::card_in);
                break;
            case script_op::rotate:
                plat_set_display_orientation(e.x == 90    ? PLAT_DMDO_90
                                             : e.x == 180 ? PLAT_DMDO_180
                                             : e.x == 270 ? PLAT_DMDO_270
                                                          : PLAT_DMDO_0);
                break;
            case script_op::type: {
                std::u16string units;
                if (utf8_to_utf16(e.text, &units)) queue_post_typed_text(units.data(), units.size());
                break;
            }
            case script_op::mark:
                break;
        }
    }

    void write_frame(const std::string& name) {
        std::string dir = cfg_.frame_dir.empty() ? "." : cfg_.frame_dir;
        std::string path = dir + "/" + name + ".png";
        if (!plat_save_frame_png(path.c_str()))
            std::fprintf(stderr, "platform: cannot write the frame %s\n", path.c_str());
    }

    plat_config cfg_;
    close_signals signals_;
    std::vector<script_event> events_;
    size_t next_ = 0;
    static constexpr int k_frame_hold_passes = 10000;
    int held_passes_ = 0;
};

}  // namespace

void set_script_driver(script_driver d) { driver() = std::move(d); }

std::unique_ptr<backend> make_headless_backend(const plat_config& cfg) {
    auto h = std::make_unique<headless>(cfg);
    if (!h->load()) return nullptr;
    return h;
}

}  // namespace gvm_plat
