/*
 * Runs the SDL backend on a real X display: frames are presented and read back from SDL's
 * renderer, and SDL events are pushed to see which messages reach the window procedures. The
 * fixture first makes sure there is a display, if need be by starting a server, and skips the test
 * when it cannot. Each test pushes SDL_QUIT last; it arrives as a close message, which the
 * recorder answers with the quit that ends the loop. The server is a member of the fixture, so it
 * is stopped only after TearDown has shut the platform down.
 */
#include "plat_fixture.h"

#include <SDL2/SDL.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of AddressSanitizer through __has_feature, which needs its own #if because a
// preprocessor without it cannot parse the call. GCC predefines a macro instead. Both lead to this
// one switch for the leak checker's header and calls.
#define GVM_TEST_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define GVM_TEST_LSAN 1
#endif
#ifdef GVM_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plat_test;

namespace {

// An X server of our own when the test has no display: Xvfb tells the
// display number it picked through a pipe (-displayfd).
class xvfb {
  public:
    bool start(std::string* why) {
        const char* d = std::getenv("DISPLAY");
        // A display that is already set is used as it stands; nothing is started, so the
        // destructor has nothing to undo.
        if (d && *d) return true;
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            *why = "no DISPLAY and no /usr/bin/Xvfb (install xvfb)";
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            // The write end of the pipe stays open across exec, so its number can be handed over
            // as text.
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers the
            // child copied from the test process.
            _exit(127);
        }
        // The parent must drop its write end: if the child dies, the read below sees end of file
        // only when no writer is left.
        close(fds[1]);
        std::string num;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
        close(fds[0]);
        // Reading stops at the newline or at end of file; no digits means the child ended without
        // naming a display.
        if (num.empty()) {
            *why = "Xvfb did not start";
            return false;
        }
        setenv("DISPLAY", (":" + num).c_str(), 1);
        started_ = true;
        return true;
    }
    ~xvfb() {
        // -1 stands for no child or a failed fork. It must not reach kill, where -1 addresses
        // every process the caller may signal. waitpid then collects the child so that no zombie
        // stays.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        // The next test must start a server of its own rather than trust the number of one that is
        // gone.
        if (started_) unsetenv("DISPLAY");
    }

  private:
    pid_t pid_ = -1;
    bool started_ = false;
};

class SdlWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // The skip leaves SetUp here, but googletest still calls TearDown.
        if (!x_.start(&why)) GTEST_SKIP() << "real window test skipped: " << why;
#ifdef GVM_TEST_LSAN
        // The system libraries SDL loads for a real window (the desktop
        // bus) keep blocks past SDL_Quit, and SDL unloads them, so their
        // leaks cannot be told apart by library: the leak check passes over
        // what this test allocates while the window is up.
        __lsan_disable();
        // Remembered because enabling must pair with disabling, and a skipped test never got this
        // far.
        lsan_off_ = true;
#endif
        auto run = out_dir("run");
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "sdl";
        c.width = 320;
        c.height = 240;
        c.runtime_dir = run.string();
        c.data_dir = out_dir("root").string();
        ASSERT_EQ(plat_init(&c), 0);
        // The recorder's state is static and would otherwise carry over from an earlier test.
        recorder::log.clear();
        recorder::hook = nullptr;
        win = plat_create_window("SDL_TEST", "navi test", &recorder::proc);
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        plat_shutdown();
#ifdef GVM_TEST_LSAN
        if (lsan_off_) __lsan_enable();
#endif
    }

    xvfb x_;
    bool lsan_off_ = false;
    plat_window* win = nullptr;
};

TEST_F(SdlWindow, PresentsAFrameAndTurnsMouseAndKeysIntoMessages) {
    // Pixels are 16-bit 5-6-5: the low five bits are blue (0x001F), the top five red (0xF800). The
    // pitch given to plat_present is in bytes, hence 320 * 2.
    std::vector<uint16_t> frame(320 * 240, 0x001F);  // blue
    for (int y = 100; y < 140; ++y)
        for (int x = 150; x < 200; ++x) frame[static_cast<size_t>(y) * 320 + x] = 0xF800;  // red box
    plat_present(win, 0, 0, 320, 240, frame.data(), 320 * 2);

    // What the window shows, read back from its renderer.
    SDL_Window* sw = SDL_GetWindowFromID(1);
    // SDL numbers windows from 1, so this is the platform's main window.
    ASSERT_NE(sw, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(sw, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    plat_present(win, 0, 0, 320, 240, frame.data(), 320 * 2);
    SDL_Renderer* ren = SDL_GetRenderer(sw);
    ASSERT_NE(ren, nullptr);
    std::vector<uint32_t> shown(320 * 240);
    ASSERT_EQ(SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 320 * 4), 0) << SDL_GetError();
    // Row 120, column 170 lies inside the red box; row 10, column 10 lies outside it. The mask
    // drops the alpha byte.
    EXPECT_EQ(shown[120 * 320 + 170] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[10 * 320 + 10] & 0xFFFFFF, 0x0000FFu);

    // Input as the window system delivers it.
    auto push_button = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&e);
    };
    push_button(SDL_MOUSEBUTTONDOWN, 10, 20);
    SDL_Event mv{};
    mv.type = SDL_MOUSEMOTION;
    mv.motion.x = 12;
    mv.motion.y = 22;
    SDL_PushEvent(&mv);
    push_button(SDL_MOUSEBUTTONUP, 12, 22);
    SDL_Event k{};
    k.type = SDL_KEYUP;
    k.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&k);
    // Pushed last, so the input before it is handled before the loop ends.
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);

    plat_msg m;
    while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);

    auto down = recorder::of(PLAT_WM_LBUTTONDOWN), up = recorder::of(PLAT_WM_LBUTTONUP);
    auto moves = recorder::of(PLAT_WM_MOUSEMOVE), keys = recorder::of(PLAT_WM_KEYUP);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].lparam, plat_make_lparam(10, 20));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lparam, plat_make_lparam(12, 22));
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(keys.size(), 1u);
    // 123 is the Windows virtual-key code of F12, counting up from F1 at 112.
    EXPECT_EQ(keys[0].wparam, 123u);
    EXPECT_EQ(recorder::of(PLAT_WM_CLOSE).size(), 1u);
}

// A child window's picture shows over the main window's in the real
// window, and typed text reaches the focused child as WM_CHAR, one per
// UTF-16 unit.
TEST_F(SdlWindow, ChildPictureShowsAndTypedTextReachesTheFocusedChild) {
    std::vector<uint16_t> frame(320 * 240, 0x001F);  // blue
    plat_present(win, 0, 0, 320, 240, frame.data(), 320 * 2);
    // Static because the child's procedure must be a lambda without captures to become a function
    // pointer; cleared since it outlives one run of the test.
    static std::vector<uint16_t> typed;
    typed.clear();
    plat_window* c = plat_create_child_window(win, "SDL_CHILD", PLAT_WS_CHILD | PLAT_WS_VISIBLE, 100, 50, 40, 20,
                                              [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
                                                  if (m == PLAT_WM_CHAR) typed.push_back(static_cast<uint16_t>(wp));
                                                  return plat_def_window_proc(w, m, wp, lp);
                                              });
    ASSERT_NE(c, nullptr);
    std::vector<uint16_t> red(40 * 20, 0xF800);
    // Coordinates are the child's own, so 0,0 is its corner, at 100,50 in the main window.
    plat_present(c, 0, 0, 40, 20, red.data(), 40 * 2);
    plat_set_focus(c);

    SDL_Window* sw = SDL_GetWindowFromID(1);
    ASSERT_NE(sw, nullptr);
    SDL_Renderer* ren = SDL_GetRenderer(sw);
    ASSERT_NE(ren, nullptr);
    std::vector<uint32_t> shown(320 * 240);
    ASSERT_EQ(SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 320 * 4), 0) << SDL_GetError();
    // The child covers columns 100 to 139 and rows 50 to 69, so column 110, row 60 shows its red.
    // Presenting the child alone was enough; the main window's blue stays around it.
    EXPECT_EQ(shown[60 * 320 + 110] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[10 * 320 + 10] & 0xFFFFFF, 0x0000FFu);

    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "A\xE8\xB7\xAF");  // "A路"
    SDL_PushEvent(&t);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    plat_msg m;
    while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);
    // SDL delivers UTF-8: the three bytes E8 B7 AF carry the bits 8, 37 and 2F (hex), which join
    // to the single unit 0x8DEF.
    EXPECT_EQ(typed, (std::vector<uint16_t>{u'A', 0x8DEF}));
}

}  // namespace
