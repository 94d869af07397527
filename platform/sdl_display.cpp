// The desktop display: an SDL2 window showing the RGB565 frame; the mouse is
// the pen (moves count only while the button is held, as on a touch screen)
// and keyboard keys arrive as the device's virtual-key codes; typed text
// (SDL's text input) arrives as WM_CHAR, one per UTF-16 unit.
#include "platform/internal.h"
#include "platform/script.h"

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gvm_plat {

// Declared ahead of the class because translate calls it and the definition comes after.
uint32_t sdl_key_to_vk(int32_t sym);

namespace {

// D-Bus and the GL driver that SDL loads keep some memory for the life of
// the process; the leak checker of sanitizer builds is told to overlook what
// they allocate while the window is set up.
struct system_allocations {
#if defined(__SANITIZE_ADDRESS__)
    // Tied to scope so that every return switches the checker back on. The calls nest, which open
    // relies on when it calls close on a failure path.
    system_allocations() { __lsan_disable(); }
    ~system_allocations() { __lsan_enable(); }
#endif
};

// Owns the window, its renderer and one texture of the frame's size. Frames go in through present;
// events come out through pump, which passes them to translate and on to the program's input
// queue. The handles are null until open succeeds in making them, and the methods that use the
// window or texture check them first.
class sdl_display final : public backend {
  public:
    ~sdl_display() override { close(); }

    // Each step that fails after video has started goes through close, which releases just what
    // exists by then.
    bool open(int width, int height, const char* title) override {
        [[maybe_unused]] system_allocations quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "platform: cannot start SDL video: %s\n", SDL_GetError());
            return false;
        }
        video_ = true;
        win_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
        if (!win_) {
            std::fprintf(stderr, "platform: cannot open a window: %s\n", SDL_GetError());
            close();
            return false;
        }
        // Takes the first renderer SDL can offer and falls back to software drawing, for instance
        // where no accelerated driver works.
        ren_ = SDL_CreateRenderer(win_, -1, 0);
        if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
        if (!ren_ || !make_texture(width, height)) {
            std::fprintf(stderr, "platform: cannot draw into the window: %s\n", SDL_GetError());
            close();
            return false;
        }
        // Asks SDL for SDL_TEXTINPUT events, which translate turns into typed characters.
        SDL_StartTextInput();
        return true;
    }

    // May run on a half-opened display and more than once: handles are cleared after release, so
    // the destructor's call after an explicit close finds nothing left. The texture goes before
    // its renderer, and the renderer before its window.
    void close() override {
        [[maybe_unused]] system_allocations quiet;
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
        tex_ = nullptr;
        ren_ = nullptr;
        win_ = nullptr;
        if (wait_cursor_) SDL_FreeCursor(wait_cursor_);
        wait_cursor_ = nullptr;
        if (video_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // Sound playback may still hold the audio subsystem. SDL_Quit would shut that down as
            // well, so it runs only when no subsystem is left; sound_reset makes the same test,
            // and whichever ends last does the final quit.
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also lets go of SDL's D-Bus connection
        }
        video_ = false;
    }

    void resize(int width, int height) override {
        if (!win_) return;
        SDL_SetWindowSize(win_, width, height);
        // The texture has a fixed size, so a new one is needed; its old picture is lost until the
        // next present.
        make_texture(width, height);
    }

    void present(const uint16_t* frame, int width, int height) override {
        // A frame whose size differs from the texture's is dropped, since the copy below reads
        // exactly the texture's rows and columns from it.
        if (!ren_ || !tex_ || width != tw_ || height != th_) return;
        [[maybe_unused]] system_allocations quiet;
        // The pitch is in bytes, two for each RGB565 pixel: 480 for a frame 240 wide.
        SDL_UpdateTexture(tex_, nullptr, frame, width * 2);
        SDL_RenderClear(ren_);
        SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
        SDL_RenderPresent(ren_);
    }

    // Empties SDL's queue in one go; the time argument plays no part with live input.
    void pump(uint64_t) override {
        if (!win_) return;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) translate(ev);
    }

    int64_t next_input_time() override { return -1; }
    int wait_slice_ms() override { return 5; }
    bool uses_virtual_clock() override { return false; }
    void raise() override {
        if (win_) SDL_RaiseWindow(win_);
    }
    void keep_screen_on(bool on) override {
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }

    // The wait cursor is made on first use and kept until close. If SDL cannot make it, the
    // present shape stays. The default cursor belongs to SDL and is not freed here.
    void show_cursor(bool show, bool wait_shape) override {
        if (wait_shape) {
            if (!wait_cursor_) wait_cursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
            if (wait_cursor_) SDL_SetCursor(wait_cursor_);
        } else {
            SDL_SetCursor(SDL_GetDefaultCursor());
        }
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
    int message_box(const char* text, const char* caption, uint32_t style) override {
        // Only bits 4 to 7 of the style count: 0x10 there gives the error box, and any other
        // value, such as 0x30 from 0x31, the information box.
        Uint32 flags = (style & 0xF0) == 0x10 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // If no box can be shown, the text goes to stderr. The result is 1 either way, as the
        // simple box has a single button.
        if (SDL_ShowSimpleMessageBox(flags, caption, text, win_) != 0) std::fprintf(stderr, "[%s] %s\n", caption, text);
        return 1;
    }

  private:
    // Needs a live renderer. The size is recorded even when creation fails; present then stops at
    // the null texture.
    bool make_texture(int width, int height) {
        if (tex_) SDL_DestroyTexture(tex_);
        tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
        tw_ = width;
        th_ = height;
        return tex_ != nullptr;
    }

    void translate(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    pen_down_ = true;
                    queue_post_input(PLAT_WM_LBUTTONDOWN, 1, plat_make_lparam(ev.button.x, ev.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // A release counts only after a press seen here, so the program gets no button-up
                // without its button-down.
                if (ev.button.button == SDL_BUTTON_LEFT && pen_down_) {
                    pen_down_ = false;
                    queue_post_input(PLAT_WM_LBUTTONUP, 0, plat_make_lparam(ev.button.x, ev.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (pen_down_) queue_post_input(PLAT_WM_MOUSEMOVE, 1, plat_make_lparam(ev.motion.x, ev.motion.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Keys without a virtual-key code give 0 and are dropped. SDL reports a held key
                // as repeated key-downs, and each is passed on.
                if (uint32_t vk = sdl_key_to_vk(ev.key.keysym.sym)) {
                    bool down = ev.type == SDL_KEYDOWN;
                    queue_post_input(down ? PLAT_WM_KEYDOWN : PLAT_WM_KEYUP, vk,
                                     down ? 1 : static_cast<intptr_t>(0xC0000001u));
                }
                break;
            case SDL_TEXTINPUT: {
                std::u16string units;
                // A character past U+FFFF is two units, hence the explicit length. Text that fails
                // to convert is dropped whole.
                if (utf8_to_utf16(ev.text.text, &units)) queue_post_typed_text(units.data(), units.size());
                break;
            }
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED)
                    if (plat_window* w = plat_main_window()) plat_invalidate(w);
                break;
            case SDL_QUIT:
                // Only a message: the window stays open until the program reacts to it.
                queue_post_input(PLAT_WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    }

    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    SDL_Cursor* wait_cursor_ = nullptr;
    // Size of the present texture, which a frame must match to be shown.
    int tw_ = 0, th_ = 0;
    // Set once the video subsystem has started, so that close gives it back exactly once.
    bool video_ = false;
    // True between a left press and its release; gates both moves and releases.
    bool pen_down_ = false;
};

}  // namespace

// SDL names a letter key by its lower-case character whatever Shift does, so the letter range
// covers both cases: SDLK_c gives PLAT_VK_A + 2.
uint32_t sdl_key_to_vk(int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return PLAT_VK_A + static_cast<uint32_t>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return PLAT_VK_0 + static_cast<uint32_t>(sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return PLAT_VK_F1 + static_cast<uint32_t>(sym - SDLK_F1);
    // SDL's codes for F13 to F24 do not follow on from F12, so they need their own range: F14
    // gives PLAT_VK_F1 + 13.
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return PLAT_VK_F1 + 12 + static_cast<uint32_t>(sym - SDLK_F13);
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return PLAT_VK_RETURN;
        case SDLK_ESCAPE:
            return PLAT_VK_ESCAPE;
        case SDLK_BACKSPACE:
            return PLAT_VK_BACK;
        case SDLK_SPACE:
            return PLAT_VK_SPACE;
        case SDLK_UP:
            return PLAT_VK_UP;
        case SDLK_DOWN:
            return PLAT_VK_DOWN;
        case SDLK_LEFT:
            return PLAT_VK_LEFT;
        case SDLK_RIGHT:
            return PLAT_VK_RIGHT;
        default:
            return 0;
    }
}

std::unique_ptr<backend> make_sdl_backend(const plat_config&) { return std::make_unique<sdl_display>(); }

}  // namespace gvm_plat
