#pragma once
// The navigator's stand-in for the operating system.
//
// The program was written against a handheld's window system: one main
// window with a message queue, timers, synchronous messages between threads,
// serial ports, a registry and a storage card.  This header is the small API
// that gives the program those semantics on Linux.  It is not a clone of any
// other API: names are our own (`plat_`), message numbers are the ones the
// program uses.  See platform/README.md for what each piece stands in for.
//
// Threading: the thread that calls plat_create_window is the UI thread.  The
// message functions marked "UI thread" must run there; post and send may be
// called from any thread.  Every function returns errors by value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Message numbers

constexpr uint32_t PLAT_WM_NULL = 0;
constexpr uint32_t PLAT_WM_CREATE = 1;
constexpr uint32_t PLAT_WM_DESTROY = 2;
constexpr uint32_t PLAT_WM_ACTIVATE = 6;
constexpr uint32_t PLAT_WM_SETFOCUS = 7;   // wParam the window that had the focus
constexpr uint32_t PLAT_WM_KILLFOCUS = 8;  // wParam the window that gets it
constexpr uint32_t PLAT_WM_SETTEXT = 12;   // lParam a UTF-16 text
constexpr uint32_t PLAT_WM_GETTEXT = 13;   // wParam room in units (terminator included), lParam the buffer
constexpr uint32_t PLAT_WM_GETTEXTLENGTH = 14;
constexpr uint32_t PLAT_WM_PAINT = 15;
constexpr uint32_t PLAT_WM_CLOSE = 16;
constexpr uint32_t PLAT_WM_QUIT = 18;
constexpr uint32_t PLAT_WM_ERASEBKGND = 20;
constexpr uint32_t PLAT_WM_SETTINGCHANGE = 26;
constexpr uint32_t PLAT_WM_SETFONT = 48;  // wParam the font
constexpr uint32_t PLAT_WM_COPYDATA = 74;
constexpr uint32_t PLAT_WM_KEYFIRST = 0x0100;
constexpr uint32_t PLAT_WM_KEYDOWN = 256;
constexpr uint32_t PLAT_WM_KEYUP = 257;
constexpr uint32_t PLAT_WM_CHAR = 258;  // wParam one UTF-16 unit typed
constexpr uint32_t PLAT_WM_COMMAND = 273;
constexpr uint32_t PLAT_WM_TIMER = 275;
constexpr uint32_t PLAT_WM_CTLCOLOREDIT = 307;
constexpr uint32_t PLAT_WM_MOUSEMOVE = 512;
constexpr uint32_t PLAT_WM_LBUTTONDOWN = 513;
constexpr uint32_t PLAT_WM_LBUTTONUP = 514;
constexpr uint32_t PLAT_WM_PEN_LAST = 522;        // end of the pen range the drains use
constexpr uint32_t PLAT_WM_INPUT_LAST = 0x020A;   // end of the range input polls use
constexpr uint32_t PLAT_WM_CAPTURECHANGED = 533;  // to the window losing the capture; lParam the new holder
constexpr uint32_t PLAT_WM_DEVICECHANGE = 537;
constexpr uint32_t PLAT_WM_USER = 0x0400;
constexpr uint32_t PLAT_WM_APP_REQUEST = PLAT_WM_USER + 100;   // 1124, worker requests
constexpr uint32_t PLAT_WM_HTTP_WORKER = PLAT_WM_USER + 2001;  // 3025, download start/end
constexpr uint32_t PLAT_WM_NMEA_TEXT = 5025;                   // wParam byte count, lParam text
constexpr uintptr_t PLAT_CMD_NEW_FIX = 777;                    // WM_COMMAND wParam: a new fix

// Device-change codes carried in wParam of PLAT_WM_DEVICECHANGE.
constexpr uintptr_t PLAT_DBT_DEVICEARRIVAL = 0x8000;
constexpr uintptr_t PLAT_DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Style flags of a child window.
constexpr uint32_t PLAT_WS_CHILD = 0x40000000;
constexpr uint32_t PLAT_WS_VISIBLE = 0x10000000;
constexpr uint32_t PLAT_WS_BORDER = 0x00800000;
constexpr uint32_t PLAT_ES_AUTOHSCROLL = 0x0080;  // an edit field scrolls its text sideways

// Virtual-key codes of the keys the program knows (the device key table).
constexpr uint32_t PLAT_VK_BACK = 8;
constexpr uint32_t PLAT_VK_RETURN = 13;
constexpr uint32_t PLAT_VK_ESCAPE = 27;
constexpr uint32_t PLAT_VK_SPACE = 32;
constexpr uint32_t PLAT_VK_LEFT = 37;
constexpr uint32_t PLAT_VK_UP = 38;
constexpr uint32_t PLAT_VK_RIGHT = 39;
constexpr uint32_t PLAT_VK_DOWN = 40;
constexpr uint32_t PLAT_VK_0 = 48;    // '0'..'9' are 48..57
constexpr uint32_t PLAT_VK_A = 65;    // 'A'..'Z' are 65..90
constexpr uint32_t PLAT_VK_F1 = 112;  // F1..F24 are 112..135

// Pen position packed as the window messages carry it: x in the low 16 bits,
// y in the high 16 bits of lParam.
constexpr intptr_t plat_make_lparam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
constexpr int plat_lparam_x(intptr_t lp) { return static_cast<int16_t>(static_cast<uint32_t>(lp) & 0xFFFF); }
constexpr int plat_lparam_y(intptr_t lp) { return static_cast<int16_t>((static_cast<uint32_t>(lp) >> 16) & 0xFFFF); }

// ---------------------------------------------------------------------------
// Configuration and start-up

struct plat_config {
    std::string backend;  // "sdl", "headless" or "" (sdl when a display is there)
    int width = 800;      // display size in pixels
    int height = 480;
    std::string data_dir;                                  // root onto which the program's paths are mapped
    std::string program_dir;                               // folder of our binaries; libraries load from here only
    std::string module_path = "\\Storage Card\\navi.exe";  // the program file as the program sees it
    std::string script;                                    // headless: file of timed pen and key events
    std::string frame_dir;                                 // headless: where frame marks and plat_save_frame go
    std::string sound_dir;                                 // headless: where played sounds are written (empty: dropped)
    std::string runtime_dir;     // lock file and outside-message socket ("" = $XDG_RUNTIME_DIR or /tmp/gvmnavi-<uid>)
    std::string registry_file;   // registry stand-in ("" = <data_dir>/registry.txt)
    int64_t start_time = -1;     // headless: local time at start, seconds since 1970 UTC (-1: now)
    bool set_clock = false;      // the program may set the clock (GVM_SET_CLOCK=1)
    std::string traffic_server;  // "host:port" of the traffic server; "" = traffic off (GVM_TRAFFIC)
    bool traffic_without_fix = false;  // the traffic service works without a position fix (GVM_TRAFFIC_NO_FIX=1)
};

// Fills cfg from the environment the launcher sets (GVM_BACKEND, GVM_WIDTH,
// GVM_HEIGHT, GVM_DATA_DIR, GVM_PROGRAM_DIR, GVM_MODULE_PATH, GVM_SCRIPT,
// GVM_FRAME_DIR, GVM_SOUND_DIR, GVM_RUNTIME_DIR, GVM_REGISTRY, GVM_START_TIME,
// GVM_SET_CLOCK, GVM_TRAFFIC, GVM_TRAFFIC_NO_FIX).
// Unset variables leave the field as it is.  Returns false on a malformed value.
bool plat_config_from_env(plat_config* cfg);

// Writes cfg into the environment so that a library loaded later reads it.
void plat_config_to_env(const plat_config& cfg);

// Starts the layer with cfg (null: plat_config_from_env over the defaults).
// Returns 0, or -1 when the backend cannot start (the reason on stderr).
// plat_shutdown ends everything started here; plat_init may run again after it.
int plat_init(const plat_config* cfg);
void plat_shutdown();
const plat_config& plat_get_config();
bool plat_is_headless();

// ---------------------------------------------------------------------------
// Time

// Milliseconds since start (headless: the virtual clock, which starts at 0 and
// moves only while a thread sleeps or the UI thread waits for messages).
uint32_t plat_tick_ms();
void plat_sleep(uint32_t ms);

struct plat_local_time {
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};
void plat_get_local_time(plat_local_time* out);
// Minutes to add to local time to get UTC (negative east of Greenwich).
int32_t plat_time_zone_bias_minutes();
// Setting the clock (day of week and milliseconds are not read).  Off unless
// the configuration enables it (the launcher's --set-clock): disabled then.
// Headless runs move their own local time; otherwise the system clock is
// set, which needs the right to do so (failed without it).
enum class plat_clock_result { set, failed, disabled };
plat_clock_result plat_set_system_time(const plat_local_time& utc);
plat_clock_result plat_set_local_time(const plat_local_time& local);

// ---------------------------------------------------------------------------
// Main window and message queue

struct plat_window;
using plat_wndproc = intptr_t (*)(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam);
using plat_timer_proc = void (*)(plat_window* win, uint32_t msg, uintptr_t id, uint32_t tick);

struct plat_msg {
    plat_window* window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;  // tick when queued
};

// The block WM_COPYDATA points at (lParam); valid only during the send.
struct plat_copydata {
    uintptr_t data;  // the command kind (1 for a navigation command)
    uint32_t size;   // bytes at bytes
    const void* bytes;
};

// The one main window, display-sized, not yet shown.  The calling thread
// becomes the UI thread.  Null when a window exists already, plat_init has
// not run, the display size is outside 1..8192 or the backend cannot open
// it.  class_name and title identify the program to a second instance.
plat_window* plat_create_window(const char* class_name, const char* title, plat_wndproc proc);
// The window after creation (null before and after).
plat_window* plat_main_window();
// Ends the window: sends WM_DESTROY, then further messages to it are dropped
// and sends return 0.  The handle stays safe to pass around.
void plat_destroy_window(plat_window* win);
bool plat_window_alive(plat_window* win);
void plat_show_window(plat_window* win, int show_command);
void plat_move_window(plat_window* win, int x, int y, int width, int height);
void plat_get_window_rect(plat_window* win, int* x, int* y, int* width, int* height);
void plat_raise_window(plat_window* win);
bool plat_is_foreground(plat_window* win);
// Asks for a PLAT_WM_PAINT (delivered when no other message is waiting).
void plat_invalidate(plat_window* win);
// What the window procedure returns for a message it does not handle.
// WM_CLOSE destroys the window; everything else gives 0.
intptr_t plat_def_window_proc(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Child windows of the main window (or of another child), UI thread only.
// A child is placed relative to its parent, draws into an RGB565 picture of
// its own (plat_present on the child, usually from its WM_PAINT) and is
// shown over its parent's picture, clipped to it, children in creation
// order, while it and its ancestors are shown (PLAT_WS_VISIBLE at creation,
// or plat_show_window).  It gets WM_CREATE before the creation returns (-1
// from the procedure ends it again: null), WM_PAINT after plat_invalidate
// while visible, pen messages while the pen is over it (in its own
// coordinates) or while it holds the capture, keys and typed characters
// while it has the focus, its own timers, and posted and sent messages.
// plat_destroy_window ends a child with all its children (each gets
// WM_DESTROY); the main window's end ends them all.  Sizes 0..8192.
plat_window* plat_create_child_window(plat_window* parent, const char* class_name, uint32_t style, int x, int y,
                                      int width, int height, plat_wndproc proc);
plat_window* plat_get_parent(plat_window* win);  // null for the main window
// Replaces the window procedure and returns the one it had (null when the
// window is gone): a window is subclassed by calling the old procedure for
// what the new one does not take.
plat_wndproc plat_set_window_proc(plat_window* win, plat_wndproc proc);
// One word the window's owner keeps with it (0 at creation).
void plat_set_window_data(plat_window* win, intptr_t data);
intptr_t plat_get_window_data(plat_window* win);
std::string plat_get_window_class(plat_window* win);  // empty when gone
uint32_t plat_get_window_style(plat_window* win);
// True while the window and every parent of it are shown.
bool plat_window_visible(plat_window* win);
// Keyboard focus: keys (WM_KEYDOWN, WM_KEYUP) and typed characters
// (WM_CHAR) go to the focused window, to the main window while none has
// it.  Setting it sends WM_KILLFOCUS to the old holder and WM_SETFOCUS to
// the new one; returns the old holder.  A destroyed holder loses it.
plat_window* plat_set_focus(plat_window* win);
plat_window* plat_get_focus();
// Pen capture: pen messages go to the holder (in its coordinates, wherever
// the pen is) until it is released.  The holder that loses it gets
// WM_CAPTURECHANGED (lParam the new holder, null on release).
plat_window* plat_set_capture(plat_window* win);
void plat_release_capture();
plat_window* plat_get_capture();

// Any thread.  Returns false when the window is gone.
bool plat_post_message(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Any thread.  On the UI thread the procedure is called at once; from another
// thread the message waits until the UI thread fetches or peeks (or is itself
// in a send), runs there, and the sender gets the procedure's result.
intptr_t plat_send_message(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// As plat_send_message, but gives up after timeout_ms (real time) when the UI
// thread has not taken the message: the message is then withdrawn, never
// handled later, and the call returns false.  One already being handled is
// waited for, so lParam data of the sender is never used after the return.
bool plat_send_message_timeout(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t timeout_ms,
                               intptr_t* result);
// True while the window procedure runs for a sent message (not one fetched
// from the queue and dispatched).
bool plat_in_send_message();
// UI thread.  Waits for a message of the range [first, last] (0, 0: any).
// Returns false for the quit message (msg->wparam the exit code).
// Order: sent messages are handled first, then posted and input messages,
// then quit, then paint, then timers.  Quit is returned only to a call whose
// range holds PLAT_WM_QUIT (so any call with 0, 0).
bool plat_get_message(plat_msg* msg, uint32_t first, uint32_t last);
// UI thread.  As get but never waits; remove=false leaves the message queued.
bool plat_peek_message(plat_msg* msg, uint32_t first, uint32_t last, bool remove);
// UI thread.  Calls the window procedure (or the timer's callback for a
// WM_TIMER whose timer has one) and returns its result.
intptr_t plat_dispatch_message(const plat_msg* msg);
// UI thread: runs the messages other threads are sending now (as get and
// peek do first), without fetching anything.  Returns how many ran.  For
// waits of the UI thread on a worker that may itself be sending.
int plat_handle_sent_messages();
// Any thread: the UI thread's next get returns false with this code.
void plat_post_quit(int code);
// UI thread: waits until there is something to fetch (a message, a due
// timer or scripted input) or a sent message was handled meanwhile, or until
// timeout_ms passed (virtual time when headless; PLAT_INFINITE: no limit).
// Returns false on the time-out.
bool plat_wait_message(uint32_t timeout_ms);

// Timers.  A timer fires every period_ms as a WM_TIMER (wParam id, lParam the
// callback) to its window; each window has its own ids.  With a callback, dispatch calls it instead of the window
// procedure.  Setting an id again restarts it; killing a missing id is harmless.
bool plat_set_timer(plat_window* win, uintptr_t id, uint32_t period_ms, plat_timer_proc callback);
bool plat_kill_timer(plat_window* win, uintptr_t id);

// ---------------------------------------------------------------------------
// Display

// Display size: the configured screen size, its sides swapped while the
// display is turned by 90 or 270 degrees.
void plat_screen_size(int* width, int* height);

// Display orientation, in the handheld's values.
constexpr int PLAT_DMDO_0 = 0;
constexpr int PLAT_DMDO_90 = 1;
constexpr int PLAT_DMDO_180 = 2;
constexpr int PLAT_DMDO_270 = 4;
bool plat_rotation_supported();
int plat_display_orientation();
// Turns the display: the screen size follows, and the main window gets
// PLAT_WM_SETTINGCHANGE once the orientation changed, then a paint.  False
// for a value that is no orientation.
bool plat_set_display_orientation(int orientation);

// Keeps the screen lit while the program runs (on a desktop: the screen
// saver stays off).
void plat_keep_screen_on(bool on);
bool plat_screen_kept_on();
// Copies an RGB565 picture into the window at (x, y) and shows it.  stride is
// in bytes.  Parts outside the window are clipped.  A child window keeps the
// picture as its own; the screen shows it over the main window's.
void plat_present(plat_window* win, int x, int y, int width, int height, const uint16_t* pixels, size_t stride);
// The window's current picture (what the last presents left there), with
// the visible child windows over it.
bool plat_get_frame(std::vector<uint16_t>* pixels, int* width, int* height);
// Writes the window's current picture as PNG.  Returns false on failure.
bool plat_save_frame_png(const char* path);
// Writes any RGB565 picture as PNG.
bool plat_write_png_rgb565(const char* path, const uint16_t* pixels, int width, int height, size_t stride);

void plat_show_cursor(bool show, bool wait_shape);
// A modal note to the user: SDL message box, or a line on stderr when headless.
// style is the program's message-box style word; returns 1 (OK).
int plat_message_box(plat_window* owner, const char* utf8_text, const char* utf8_caption, uint32_t style);

// ---------------------------------------------------------------------------
// Sound

// Master volume: low word left, high word right, 0..0xFFFF each.
void plat_set_volume(uint32_t value);
uint32_t plat_get_volume();
// Plays a WAV image held in memory without waiting; a new sound cuts the last.
// Returns false when the image is not a WAV of PCM samples.
bool plat_play_wav(const void* image, size_t size);
// Plays a WAV file named by one of the program's paths (at most 16 MiB).
bool plat_play_wav_file(const char* program_path);
bool plat_sound_playing();

// ---------------------------------------------------------------------------
// Threads, events, atomics

struct plat_thread;
using plat_thread_proc = void (*)(plat_thread* self, void* arg);
plat_thread* plat_thread_start(plat_thread_proc proc, void* arg);
// Sets the thread's stop flag; the thread polls plat_thread_should_stop.
void plat_thread_request_stop(plat_thread* t);
bool plat_thread_should_stop(plat_thread* t);
// Waits up to timeout_ms for the thread to end.  Returns true when it ended;
// then the handle is freed.  On false the handle stays valid.
bool plat_thread_join(plat_thread* t, uint32_t timeout_ms);
// Lets go of a thread that has not ended: it runs on and frees itself.
void plat_thread_detach(plat_thread* t);
bool plat_thread_running(plat_thread* t);
bool plat_on_ui_thread();

struct plat_event;
plat_event* plat_event_create(bool manual_reset, bool initially_set);
void plat_event_destroy(plat_event* e);
void plat_event_set(plat_event* e);
void plat_event_reset(plat_event* e);
constexpr uint32_t PLAT_INFINITE = 0xFFFFFFFFu;
// True when the event was set within timeout_ms (real time).
bool plat_event_wait(plat_event* e, uint32_t timeout_ms);

// Flag words of the busy-wait locks, shared between threads.
uint32_t plat_atomic_exchange(uint32_t* word, uint32_t value);
bool plat_atomic_compare_exchange(uint32_t* word, uint32_t expected, uint32_t desired);
uint32_t plat_atomic_load(const uint32_t* word);
void plat_atomic_store(uint32_t* word, uint32_t value);
int32_t plat_atomic_add(int32_t* word, int32_t delta);  // returns the new value

// ---------------------------------------------------------------------------
// Messages between programs.  Nothing else on this system listens to the
// handheld's broadcasts, so they are kept in a record (for tests and the
// curious), as are the named events the program signals.

// A message number for a name, the same for the same name: 0xC000..0xFFFF;
// 0 for an empty name or when the range is used up.
uint32_t plat_register_message(const char* name);
struct plat_broadcast {
    bool sent;  // send (waits for the answer) rather than post
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
};
bool plat_broadcast_post(uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t plat_broadcast_send(uint32_t msg, uintptr_t wparam, intptr_t lparam);
std::vector<plat_broadcast> plat_recorded_broadcasts();
// Creates, sets and closes the named event (auto reset).
void plat_signal_named_event(const char* name);
std::vector<std::string> plat_recorded_named_events();

// Physical memory in bytes: available now and in all.  False when unknown.
bool plat_memory_status(uint64_t* available, uint64_t* total);

// ---------------------------------------------------------------------------
// Single instance and outside messages

// The runtime folder, home of the instance lock and the outside-message
// socket: `configured` (the layer passes its GVM_RUNTIME_DIR setting) when
// not empty, else $XDG_RUNTIME_DIR/gvmnavi, else
// /tmp/gvmnavi-<uid>; made with mode 0700 when missing.  False, with the
// folder and a one-line reason, when it is not a folder of this user's that
// only this user can enter: another user could take the lock or the socket
// name first, and a second instance would not be told apart.
bool plat_runtime_folder(const std::string& configured, std::string* folder, std::string* problem);

enum class plat_instance { first, exists, failed };
// Takes the named lock (a lock file in the runtime folder), held until
// plat_shutdown or the process ends.  failed: the runtime folder is refused
// (the reason on stderr) or the lock file cannot be made.
plat_instance plat_instance_lock(const char* name);
// Asks the running instance to bring its window to the front.  True when an
// instance answered.
bool plat_raise_running_instance();

// Outside messages: the running program listens on a Unix domain socket in
// the runtime folder (mode 0600) once its window exists.  A client frame is
// {u32 kind; u32 length; length bytes}, little-endian, length at most
// PLAT_OUTSIDE_MAX_FRAME.  Frames of other sizes close the connection.
enum plat_outside_kind : uint32_t {
    PLAT_OUTSIDE_COPYDATA = 1,  // u32 data word, then the bytes: WM_COPYDATA
    PLAT_OUTSIDE_NMEA = 2,      // NMEA text: message 5025
    PLAT_OUTSIDE_RAISE = 3,     // no payload: bring the window to the front
};
constexpr uint32_t PLAT_OUTSIDE_MAX_FRAME = 64 * 1024;
std::string plat_outside_socket_path();
// Client side: sends one frame to the running instance.  0 on success, -1 when
// nobody listens, -2 when the frame is too large, -3 on a write error.
int plat_outside_send(uint32_t kind, const void* payload, size_t size);

// ---------------------------------------------------------------------------
// Files and paths

// Maps one of the program's paths ("\Storage Card\x", "\NaviParamsDH\y",
// relative names against the program folder; '\' or '/' separators) onto the
// configured root, resolving each existing component without regard to
// letter case.  False for paths that climb out of the root ("..").
bool plat_map_path(const char* program_path, std::string* host_path);
// The program file and folder as the program sees them ("\Storage Card").
std::string plat_module_file_name();

// One rule for every layer: a host path names a file of this machine
// directly and starts with "/"; any other path is one of the program's and
// goes through plat_map_path.  The layer keeps its configured folders
// absolute (plat_init), so whatever plat_map_path answers is a host path.
bool plat_is_host_path(const char* path);
// The absolute, normalised form of a folder or file of this machine ("kit",
// "./kit/", "../x/kit" taken against the current folder; "." and ".."
// resolved, symbolic links too when the path exists).  Empty stays empty.
std::string plat_absolute_path(const std::string& path);
// A host path with each component that does not exist as written replaced
// by the entry of its folder whose name differs only in letter case; false
// when some component is found in no letter case.
bool plat_find_host_path(const char* host_path, std::string* found);

// fopen over plat_map_path (modes as fopen: "rb", "r+b", "w+b", "ab"...).
FILE* plat_fopen(const char* program_path, const char* mode);
bool plat_file_exists(const char* program_path);
// A read-only mapping of a whole file (MAP_PRIVATE over plat_map_path).
// True with the bytes and their count (an empty file maps to a valid
// pointer and size 0); false with the errno of the call that failed.
struct plat_file_view {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
bool plat_map_file(const char* program_path, plat_file_view* view, int* error);
// Ends a mapping plat_map_file made; an empty view does nothing.
void plat_unmap_file(plat_file_view* view);
bool plat_dir_exists(const char* program_path);
bool plat_create_directory(const char* program_path);
bool plat_delete_file(const char* program_path);
bool plat_remove_directory(const char* program_path);
// Making a folder syncs the folder it is made in, and a rename the folders
// it changed, so a finished save or a new folder survives a power cut.
bool plat_rename(const char* from, const char* to);
// How many such folder syncs succeeded since the start (for tests).
uint64_t plat_folder_syncs();
struct plat_dir_entry {
    std::string name;
    bool is_dir;
    uint64_t size;
};
// Entries of a folder in name order, without "." and "..".
bool plat_list_directory(const char* program_path, std::vector<plat_dir_entry>* out);
// Flushes the stream and the file's data to the storage.
bool plat_flush_file(FILE* f);

// The storage card.  The storage root (the configured data folder) is the
// one card, known to the program as "DSK1:".  It is gone while the root
// folder is missing or another device is mounted there, or while it is
// taken out (plat_set_card_present, the headless script's "card out"); no
// path under the root can be reached then.  Every change of the card goes
// to each open notification queue and, as PLAT_WM_DEVICECHANGE (wParam
// PLAT_DBT_DEVICEARRIVAL or PLAT_DBT_DEVICEREMOVECOMPLETE, lParam 0), to the
// main window.
constexpr char PLAT_CARD_DEVICE[] = "DSK1:";
struct plat_device_note {
    char name[16];  // the block device, "DSK1:" for the card
    bool attached;  // 1 arrived or present, 0 removed
};
struct plat_device_queue;
// Opens a queue of block-device notifications: a note for every device
// present now (the card when it is in), then one for each change.  It
// keeps the 5 newest notes.
plat_device_queue* plat_device_queue_open();
// Takes the oldest note, waiting up to timeout_ms (real time) for one.
bool plat_device_queue_read(plat_device_queue* q, plat_device_note* out, uint32_t timeout_ms);
void plat_device_queue_close(plat_device_queue* q);
bool plat_card_present();
void plat_set_card_present(bool present);

// ---------------------------------------------------------------------------
// Dynamic libraries

struct plat_library;
// Loads "X.dll" (or "X") as libX.so from the program folder only.  The name
// must be letters, digits and underscore (at most 64) plus an optional ".dll".
plat_library* plat_load_library(const char* name);
// Whether the library file a load of that name would open is there.
bool plat_library_present(const char* name);
void* plat_library_symbol(plat_library* lib, const char* symbol);
void plat_free_library(plat_library* lib);

// ---------------------------------------------------------------------------
// Registry stand-in: a small key-value text file.  Keys are "folder\name".

bool plat_registry_get_u32(const char* key, uint32_t* value);
bool plat_registry_set_u32(const char* key, uint32_t value);
bool plat_registry_get_text(const char* key, std::string* value);
bool plat_registry_set_text(const char* key, const char* value);

// ---------------------------------------------------------------------------
// Serial ports

struct plat_serial;
// Why an open gave no port: the device is missing, not a terminal or held by
// another reader (cannot_open), or it opened but took no line settings at
// the rate asked (rate_refused).
enum class plat_serial_status { ok, cannot_open, rate_refused };
// Port n is the device the configuration names (GVM_COM<n>, or
// plat_serial_set_device), else /dev/ttyS<n-1>.
void plat_serial_set_device(int port, const char* device_path);
// Opens the device for this process alone (a lock on the device and the
// terminal's exclusive mode; a device another reader holds cannot be opened),
// raw 8N1 at baud (0 keeps the device's rate).  status may be null.
plat_serial* plat_serial_open(int port, uint32_t baud, plat_serial_status* status = nullptr);
plat_serial* plat_serial_open_path(const char* device_path, uint32_t baud, plat_serial_status* status = nullptr);
// Any rate, including those termios has no constant for.
bool plat_serial_set_baud(plat_serial* s, uint32_t baud);
uint32_t plat_serial_get_baud(plat_serial* s);
// Bytes read (0 after timeout_ms without data), -1 on error.
int plat_serial_read(plat_serial* s, void* buf, size_t n, uint32_t timeout_ms);
int plat_serial_write(plat_serial* s, const void* buf, size_t n);
// Discards what waits in both directions (received and not read, written and
// not sent).
bool plat_serial_purge(plat_serial* s);
// Line errors (framing, parity, overrun, break) since the last call, which
// clears them; 0 on a device that counts none (a pseudo-terminal).
uint32_t plat_serial_clear_errors(plat_serial* s);
// Sets the DTR and RTS modem lines.  True also on a device without modem
// lines (a pseudo-terminal), where there is nothing to set.
bool plat_serial_set_lines(plat_serial* s, bool dtr, bool rts);
void plat_serial_close(plat_serial* s);

// ---------------------------------------------------------------------------
// TCP sockets

struct plat_socket;
// Why a connect failed: no socket could be made, the host name did not
// resolve, or no address accepted the connection (refused or timed out).
enum class plat_tcp_failure { none, socket, lookup, connect };
// Resolves host, connects within timeout_ms.  Null on failure, with the reason
// in *failure when given.  A non-null cancel word ends the connect and every
// later wait of the socket (as a time-out) soon after it becomes non-zero;
// the word must outlive the socket.  The host lookup itself cannot be cut.
plat_socket* plat_tcp_connect(const char* host, uint16_t port, uint32_t timeout_ms, plat_tcp_failure* failure = nullptr,
                              const uint32_t* cancel = nullptr);
// Bytes moved, 0 on time-out (recv: or orderly close, see plat_tcp_closed), -1 on error.
int plat_tcp_send(plat_socket* s, const void* buf, size_t n, uint32_t timeout_ms);
int plat_tcp_recv(plat_socket* s, void* buf, size_t n, uint32_t timeout_ms);
bool plat_tcp_closed(plat_socket* s);
void plat_tcp_close(plat_socket* s);
