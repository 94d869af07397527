// Child windows of the main window: their pictures over the main window's,
// pen input by position and capture, keys and typed characters by focus,
// their own timers, and their end with their parent.
#include "plat_fixture.h"
#include "platform/script.h"

#include <fstream>

using namespace plat_test;

namespace {

struct child_seen {
    plat_window* win;
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
};

// Every child's procedure: records, paints its picture in its colour on
// WM_PAINT (the window data word holds the colour).
struct child_log {
    static inline std::vector<child_seen> log;

    static intptr_t proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
        log.push_back({w, m, wp, lp});
        if (m == PLAT_WM_PAINT) {
            int x = 0, y = 0, cw = 0, ch = 0;
            plat_get_window_rect(w, &x, &y, &cw, &ch);
            std::vector<uint16_t> px(static_cast<size_t>(cw) * static_cast<size_t>(ch),
                                     static_cast<uint16_t>(plat_get_window_data(w)));
            plat_present(w, 0, 0, cw, ch, px.data(), static_cast<size_t>(cw) * 2);
        }
        return plat_def_window_proc(w, m, wp, lp);
    }

    static std::vector<child_seen> of(plat_window* w, uint32_t m) {
        std::vector<child_seen> r;
        for (const child_seen& s : log)
            if (s.win == w && s.msg == m) r.push_back(s);
        return r;
    }
};

class ChildWindows : public headless_window {
  protected:
    void SetUp() override {
        child_log::log.clear();
        start();
    }
    void start(const std::string& script = "") {
        child_log::log.clear();
        headless_window::start(script);
    }

    plat_window* child(plat_window* parent, int x, int y, int w, int h, uint16_t colour, bool visible = true) {
        plat_window* c = plat_create_child_window(parent, "TEST_CHILD", PLAT_WS_CHILD | (visible ? PLAT_WS_VISIBLE : 0),
                                                  x, y, w, h, &child_log::proc);
        if (c) {
            plat_set_window_data(c, colour);
            plat_invalidate(c);
        }
        return c;
    }

    // Dispatches whatever is due now.
    static void drain() {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
    }

    static uint16_t pixel(int x, int y) {
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat_get_frame(&px, &w, &h));
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};

constexpr uint16_t k_red = 0xF800, k_green = 0x07E0, k_blue = 0x001F, k_white = 0xFFFF, k_black = 0x0000;

// Later children cover earlier ones; a grandchild shows clipped to its
// parent, a hidden child not at all, and the main picture stays beneath.
TEST_F(ChildWindows, PicturesShowOverTheMainWindowInCreationOrder) {
    std::vector<uint16_t> main_px(320 * 240, k_black);
    plat_present(win, 0, 0, 320, 240, main_px.data(), 320 * 2);
    plat_window* a = child(win, 10, 10, 100, 50, k_red);
    plat_window* b = child(win, 60, 30, 100, 50, k_green);
    plat_window* inner = child(b, 80, 20, 60, 60, k_blue);  // runs past b's right and bottom edges
    plat_window* hidden = child(win, 200, 150, 40, 40, k_red, false);
    ASSERT_TRUE(a && b && inner && hidden);
    drain();

    struct probe {
        int x, y;
        uint16_t want;
        const char* what;
    };
    const probe probes[] = {
        {5, 5, k_black, "main picture outside every child"},
        {20, 20, k_red, "first child alone"},
        {70, 40, k_green, "second child over the first"},
        {145, 55, k_blue, "grandchild inside its parent"},
        {170, 55, k_black, "grandchild clipped at its parent's right edge"},
        {145, 85, k_black, "grandchild clipped at its parent's bottom edge"},
        {210, 160, k_black, "hidden child"},
    };
    for (const probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.want) << p.what;
    EXPECT_TRUE(child_log::of(hidden, PLAT_WM_PAINT).empty()) << "no paint while hidden";

    plat_show_window(hidden, 1);
    drain();
    EXPECT_EQ(child_log::of(hidden, PLAT_WM_PAINT).size(), 1u);
    EXPECT_EQ(pixel(210, 160), k_red);
    plat_show_window(b, 0);
    EXPECT_EQ(pixel(70, 40), k_red) << "hiding a parent hides it and its children";
    EXPECT_EQ(pixel(145, 55), k_black);
    EXPECT_FALSE(plat_window_visible(inner));

    // A child that runs off the main window is clipped to it.
    plat_window* edge = child(win, 300, 220, 50, 50, k_green);
    drain();
    EXPECT_EQ(pixel(319, 239), k_green);
    plat_move_window(edge, 0, 0, 5, 5);
    drain();
    EXPECT_EQ(pixel(2, 2), k_green);
    EXPECT_EQ(pixel(319, 239), k_black) << "the moved child's old place shows the main picture";
}

// The pen goes to the topmost child under it in the child's coordinates,
// elsewhere to the main window; a capture holder gets it wherever it is,
// and hears when it loses the capture.
TEST_F(ChildWindows, PenGoesToTheChildUnderItOrToTheCaptureHolder) {
    auto dir = out_dir("pen");
    const std::string script = (dir / "pen.txt").string();
    std::ofstream(script) << "100 down 30 40\n"
                             "+10 up 30 40\n"
                             "200 down 5 5\n"
                             "+10 up 5 5\n"
                             "300 down 300 200\n"
                             "+10 move 310 210\n"
                             "+10 up 310 210\n"
                             "400 quit\n";
    start(script);
    plat_window* a = child(win, 20, 30, 50, 50, k_red);
    plat_window* b = child(win, 40, 30, 50, 50, k_green);
    int step = 0;
    recorder::hook = [&](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        // After the first two taps, a holds the capture.
        if (m == PLAT_WM_LBUTTONUP && ++step == 1) plat_set_capture(a);
        if (m == PLAT_WM_CLOSE) plat_post_quit(0);
        return plat_def_window_proc(w, m, wp, lp);
    };
    // The first tap is a's alone (b starts at 40); the tap beside the
    // children gives a the capture for the drag far away.
    run_loop();

    const auto a_down = child_log::of(a, PLAT_WM_LBUTTONDOWN);
    ASSERT_EQ(a_down.size(), 2u);
    EXPECT_EQ(plat_lparam_x(a_down[0].lparam), 10);
    EXPECT_EQ(plat_lparam_y(a_down[0].lparam), 10);
    EXPECT_EQ(plat_lparam_x(a_down[1].lparam), 280) << "captured: in a's coordinates, outside it";
    const auto a_move = child_log::of(a, PLAT_WM_MOUSEMOVE);
    ASSERT_EQ(a_move.size(), 1u);
    EXPECT_EQ(plat_lparam_y(a_move[0].lparam), 180);
    EXPECT_TRUE(child_log::of(b, PLAT_WM_LBUTTONDOWN).empty());
    ASSERT_EQ(recorder::of(PLAT_WM_LBUTTONDOWN).size(), 1u) << "only the tap beside the children";
    EXPECT_EQ(plat_lparam_x(recorder::of(PLAT_WM_LBUTTONDOWN)[0].lparam), 5);
}

TEST_F(ChildWindows, CaptureChangesAreHeard) {
    plat_window* a = child(win, 0, 0, 10, 10, k_red);
    plat_window* b = child(win, 20, 0, 10, 10, k_red);
    EXPECT_EQ(plat_set_capture(a), nullptr);
    EXPECT_EQ(plat_set_capture(b), a);
    auto lost = child_log::of(a, PLAT_WM_CAPTURECHANGED);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].lparam, reinterpret_cast<intptr_t>(b));
    plat_release_capture();
    ASSERT_EQ(child_log::of(b, PLAT_WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(child_log::of(b, PLAT_WM_CAPTURECHANGED)[0].lparam, 0);
    EXPECT_EQ(plat_get_capture(), nullptr);
    plat_set_capture(b);
    plat_destroy_window(b);
    EXPECT_EQ(plat_get_capture(), nullptr) << "an ended holder loses the capture";
}

// Keys and typed characters of the script go to the focused window, one
// WM_CHAR per UTF-16 unit (a character past U+FFFF is two); without a
// focused window they go to the main window.
TEST_F(ChildWindows, KeysAndTypedTextGoToTheFocusedWindow) {
    auto dir = out_dir("type");
    const std::string script = (dir / "type.txt").string();
    std::ofstream(script) << "100 type Ré 路𝄞  # two blanks, then a comment\n"
                             "+10 key RETURN\n"
                             "200 type x\n"
                             "300 quit\n";
    start(script);
    plat_window* edit = child(win, 0, 0, 100, 20, k_white);
    plat_window* other = child(win, 0, 30, 100, 20, k_white);
    plat_set_focus(other);
    EXPECT_EQ(plat_set_focus(edit), other);
    ASSERT_EQ(child_log::of(other, PLAT_WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(child_log::of(other, PLAT_WM_KILLFOCUS)[0].wparam, reinterpret_cast<uintptr_t>(edit));
    ASSERT_EQ(child_log::of(edit, PLAT_WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(child_log::of(edit, PLAT_WM_SETFOCUS)[0].wparam, reinterpret_cast<uintptr_t>(other));
    recorder::hook = [&](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_CLOSE) plat_post_quit(0);
        return plat_def_window_proc(w, m, wp, lp);
    };
    // Once the return key arrived the edit window gives the focus up.
    plat_set_window_proc(edit, [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_KEYUP) plat_set_focus(nullptr);
        return child_log::proc(w, m, wp, lp);
    });
    run_loop();

    std::u16string typed;
    for (const child_seen& s : child_log::of(edit, PLAT_WM_CHAR)) typed.push_back(static_cast<char16_t>(s.wparam));
    EXPECT_EQ(typed, u"Ré 路𝄞");
    EXPECT_EQ(typed.size(), 6u);
    EXPECT_EQ(child_log::of(edit, PLAT_WM_KEYDOWN).size(), 1u);
    ASSERT_EQ(recorder::of(PLAT_WM_CHAR).size(), 1u);
    EXPECT_EQ(recorder::of(PLAT_WM_CHAR)[0].wparam, static_cast<uintptr_t>(u'x'));
    EXPECT_TRUE(child_log::of(other, PLAT_WM_CHAR).empty());
}

// Each window has its own timer ids; a child's timer goes to the child.
TEST_F(ChildWindows, ATimerOfAChildFiresToTheChild) {
    plat_window* c = child(win, 0, 0, 10, 10, k_red);
    ASSERT_TRUE(plat_set_timer(win, 7, 100, nullptr));
    ASSERT_TRUE(plat_set_timer(c, 7, 30, nullptr));
    plat_msg m;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(plat_get_message(&m, PLAT_WM_TIMER, PLAT_WM_TIMER));
        plat_dispatch_message(&m);
    }
    // 30, 60, 90 for the child, 100 for the main window, 120 for the child.
    EXPECT_EQ(child_log::of(c, PLAT_WM_TIMER).size(), 4u);
    EXPECT_EQ(recorder::of(PLAT_WM_TIMER).size(), 1u);
    EXPECT_TRUE(plat_kill_timer(c, 7));
    EXPECT_FALSE(plat_kill_timer(c, 7));
    EXPECT_TRUE(plat_kill_timer(win, 7)) << "the main window's timer of the same id is its own";
}

// The end of a window ends its children (each hears WM_DESTROY), with their
// timers and posted messages; the handles stay safe to pass.
TEST_F(ChildWindows, DestroyingAParentEndsItsChildren) {
    plat_window* p = child(win, 0, 0, 100, 100, k_red);
    plat_window* c = child(p, 10, 10, 20, 20, k_green);
    plat_window* g = child(c, 1, 1, 5, 5, k_blue);
    plat_window* sibling = child(win, 200, 0, 10, 10, k_blue);
    drain();
    plat_set_timer(g, 1, 10, nullptr);
    plat_post_message(c, PLAT_WM_USER, 0, 0);
    plat_set_focus(g);
    plat_destroy_window(p);
    for (plat_window* w : {p, c, g}) {
        EXPECT_FALSE(plat_window_alive(w));
        EXPECT_EQ(child_log::of(w, PLAT_WM_DESTROY).size(), 1u);
    }
    EXPECT_TRUE(plat_window_alive(sibling));
    EXPECT_EQ(plat_get_focus(), nullptr);
    EXPECT_FALSE(plat_post_message(c, PLAT_WM_USER, 0, 0));
    EXPECT_EQ(plat_send_message(g, PLAT_WM_USER, 0, 0), 0);
    EXPECT_EQ(plat_create_child_window(c, "X", PLAT_WS_CHILD, 0, 0, 1, 1, &child_log::proc), nullptr);
    EXPECT_FALSE(plat_wait_message(100)) << "neither the timer nor the posted message is left";
    plat_msg m;
    while (plat_peek_message(&m, 0, 0, true)) EXPECT_TRUE(m.window == win || m.window == sibling);

    plat_destroy_window(win);
    EXPECT_FALSE(plat_window_alive(sibling));
    EXPECT_EQ(child_log::of(sibling, PLAT_WM_DESTROY).size(), 1u);
}

// Sent and posted messages reach a child's procedure; a subclass takes
// over the procedure and passes on what it does not handle.
TEST_F(ChildWindows, MessagesAndSubclassing) {
    plat_window* c = child(win, 0, 0, 10, 10, k_red);
    EXPECT_EQ(plat_get_parent(c), win);
    EXPECT_EQ(plat_get_parent(win), nullptr);
    EXPECT_EQ(plat_get_window_class(c), "TEST_CHILD");
    static plat_wndproc old = nullptr;
    old = plat_set_window_proc(c, [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_USER + 1) return 42;
        return old(w, m, wp, lp);
    });
    EXPECT_EQ(old, &child_log::proc);
    EXPECT_EQ(plat_send_message(c, PLAT_WM_USER + 1, 0, 0), 42);
    ASSERT_TRUE(plat_post_message(c, PLAT_WM_USER + 2, 5, 6));
    drain();
    ASSERT_EQ(child_log::of(c, PLAT_WM_USER + 2).size(), 1u);
    EXPECT_EQ(child_log::of(c, PLAT_WM_USER + 2)[0].wparam, 5u);
    EXPECT_TRUE(child_log::of(c, PLAT_WM_USER + 1).empty()) << "the subclass answered it";

    // A procedure tells a sent message from one fetched from the queue.
    static std::vector<bool> sent;
    sent.clear();
    plat_set_window_proc(c, [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_CHAR) sent.push_back(plat_in_send_message());
        return plat_def_window_proc(w, m, wp, lp);
    });
    plat_send_message(c, PLAT_WM_CHAR, 'a', 0);
    plat_post_message(c, PLAT_WM_CHAR, 'b', 0);
    drain();
    EXPECT_EQ(sent, (std::vector<bool>{true, false}));
    EXPECT_FALSE(plat_in_send_message());
}

TEST(ScriptType, TextToTypeIsUtf8) {
    struct text_case {
        const char* line;
        bool ok;
        const char16_t* units;
    };
    const text_case cases[] = {
        {"1 type ROUTE 12\n", true, u"ROUTE 12"},      {"1 type   北京 路 # comment\n", true, u"北京 路"},
        {"1 type 𝄞\n", true, u"\xD834\xDD1E"},         {"1 type\n", false, nullptr},
        {"1 type    # nothing\n", false, nullptr},     {"1 type \xC3\n", false, nullptr},
        {"1 type \xC0\xAF\n", false, nullptr},          // overlong '/'
        {"1 type \xED\xA0\x80\n", false, nullptr},      // a surrogate
        {"1 type \xF4\x90\x80\x80\n", false, nullptr},  // past U+10FFFF
    };
    for (const text_case& c : cases) {
        std::vector<gvm_plat::script_event> ev;
        std::string err;
        const bool ok = gvm_plat::parse_script(c.line, &ev, &err);
        EXPECT_EQ(ok, c.ok) << c.line << " " << err;
        if (!ok || !c.ok) continue;
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].op, gvm_plat::script_op::type);
        std::u16string units;
        ASSERT_TRUE(gvm_plat::utf8_to_utf16(ev[0].text, &units));
        EXPECT_EQ(units, c.units) << c.line;
    }
}

}  // namespace
