// Time, folder, sound, cursor, memory, messages, the worker thread and input
// polling of the porting layer.
#include "engine/base/sys_port.h"

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The position in the table is the key index and the value is the key code; -1 marks an unused
// position.
constexpr std::array<int16_t, GVM_KEY_TABLE_SIZE> k_builtin_keys = {
    13, 27, 38, 40,  37,  39, 197, 193, 196, 123, 122, -1, -1, -1, 121, -1,
    -1, -1, -1, 124, 125, 8,  48,  49,  50,  51,  52,  53, 54, 55, 56,  57,  // 22..31 digits
    65, 66, 67, 68,  69,  70, 71,  72,  73,  74,  75,  76, 77, 78, 79,  80,
    81, 82, 83, 84,  85,  86, 87,  88,  89,  90,  // 32..57
    -1, -1, -1, 117, 118,
};

std::array<int16_t, GVM_KEY_TABLE_SIZE> g_keys = k_builtin_keys;
char g_program_folder[GVM_PROGRAM_FOLDER_SIZE];
plat_window* g_main_window = nullptr;
gvm_sys_alloc_fn g_alloc = nullptr;
gvm_sys_free_fn g_free = nullptr;

gvm_sys_worker_routine g_worker_routine = nullptr;
plat_thread* g_worker = nullptr;
void* g_worker_param1 = nullptr;
void* g_worker_param2 = nullptr;
uint32_t g_stop_flag = 0;
uint32_t g_stop_flag2 = 0;

// Messages go to the platform's main window until one is set with gvm_sys_set_main_window.
plat_window* target_window() { return g_main_window ? g_main_window : plat_main_window(); }

// The routine takes no arguments, so it travels as the thread argument and fetches its two
// parameters through the accessors below.
void run_worker(plat_thread*, void* arg) {
    auto routine = reinterpret_cast<gvm_sys_worker_routine>(arg);
    routine();
}

// Length of the GBK text that fits in max bytes without splitting a pair.
size_t gbk_prefix(const char* text, size_t max) {
    // Two pairs (4 bytes) with max 3 give 2, as the second pair would end at byte 4. A lead byte
    // directly before the terminator counts as one byte, so the scan cannot run past the end.
    size_t i = 0;
    while (text[i] && i < max) {
        bool pair = static_cast<uint8_t>(text[i]) >= 0x81 && text[i + 1];
        size_t step = pair ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

}  // namespace

uint32_t gvm_sys_get_tick_count() { return plat_tick_ms(); }

void gvm_sys_sleep(uint32_t ms) { plat_sleep(ms); }

void gvm_sys_get_local_time(uint16_t out[8]) {
    plat_local_time t{};
    plat_get_local_time(&t);
    // The day of the week stands between month and day; readers index the eight words in this
    // order.
    const uint16_t v[8] = {t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds};
    std::memcpy(out, v, sizeof v);
}

void gvm_sys_folder_of(const char* program_file, char* out) {
    // out must hold GVM_PROGRAM_FOLDER_SIZE bytes; a longer path is cut to leave room for the
    // terminator.
    size_t n = std::min(std::strlen(program_file), GVM_PROGRAM_FOLDER_SIZE - 1);
    std::memcpy(out, program_file, n);
    out[n] = 0;
    // Cuts at the last backslash, so C:\app\run.exe becomes C:\app with no trailing separator. A
    // name without a backslash is kept whole.
    if (char* slash = std::strrchr(out, '\\')) *slash = 0;
}

const char* gvm_sys_get_program_folder() {
    // The static buffer is rewritten on every call and stays owned here; callers must not free it.
    gvm_sys_folder_of(plat_module_file_name().c_str(), g_program_folder);
    return g_program_folder;
}

char* gvm_sys_get_folder_and_separator(char* dst, size_t capacity, char* separator) {
    // The separator needs room for two bytes and is set even when the folder does not fit and null
    // is returned.
    separator[0] = '\\';
    separator[1] = 0;
    return gvm_sys_copy_program_folder(dst, capacity);
}

char* gvm_sys_copy_program_folder(char* dst, size_t capacity) {
    if (!dst || capacity == 0) return nullptr;
    const char* folder = gvm_sys_get_program_folder();
    const size_t n = std::strlen(folder);
    // A folder that does not fit gives an empty string and null rather than a shortened path,
    // which would name another folder.
    if (n >= capacity) {
        dst[0] = 0;
        return nullptr;
    }
    std::memcpy(dst, folder, n + 1);
    return dst;
}

void gvm_sys_set_volume(uint32_t value) { plat_set_volume(value); }

uint32_t gvm_sys_get_volume() { return plat_get_volume(); }

void gvm_sys_play_sound(const void* sound) {
    if (!sound) return;
    auto p = static_cast<const uint8_t*>(sound);
    if (std::memcmp(p, "RIFF", 4) != 0) return;
    // The RIFF size field leaves out the 8 bytes of tag and size, so they are added back. The
    // caller passes no length, so the cap limits what a wrong field can claim.
    const size_t riff = gvm_get_u32(p + 4);
    plat_play_wav(sound, std::min(riff + 8, GVM_SOUND_IMAGE_MAX));
}

void gvm_sys_show_wait_cursor() { plat_show_cursor(true, true); }

void gvm_sys_hide_cursor() { plat_show_cursor(false, false); }

// Set both functions as a pair and before the first allocation: a block must be released by the
// partner of the function that supplied it. Null for both returns to malloc and free.
void gvm_sys_set_allocator(gvm_sys_alloc_fn alloc, gvm_sys_free_fn release) {
    g_alloc = alloc;
    g_free = release;
}

void* gvm_sys_alloc(size_t size) { return g_alloc ? g_alloc(size) : std::malloc(size); }

void gvm_sys_free(void* block) {
    if (g_free)
        g_free(block);
    else
        std::free(block);
}

void gvm_sys_set_main_window(plat_window* win) { g_main_window = win; }

void gvm_sys_debug_message(const char* gbk_text) {
    if (!gbk_text) return;
    std::string cut(gbk_text, gbk_prefix(gbk_text, GVM_DEBUG_TEXT_MAX));
    // A GBK character of one or two bytes becomes one UTF-16 unit, so the byte count plus a
    // terminator is enough.
    std::u16string wide(cut.size() + 1, u'\0');
    gvm_sys_gbk_to_utf16(cut.c_str(), wide.data());
    // One UTF-16 unit needs at most three UTF-8 bytes.
    std::string utf8(wide.size() * 3 + 1, '\0');
    gvm_sys_utf16_to_utf8(wide.c_str(), utf8.size(), utf8.data());
    plat_message_box(nullptr, utf8.c_str(), "DEBUG POPUP MESSAGE", 0);
}

int32_t gvm_sys_notify_new_fix() {
    intptr_t r = 0;
    // The window's reply in r is dropped; the result only tells whether the send succeeded.
    return plat_send_message_timeout(target_window(), PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0, GVM_NEW_FIX_TIMEOUT_MS, &r)
               ? 1
               : 0;
}

void gvm_sys_set_worker_routine(gvm_sys_worker_routine routine) { g_worker_routine = routine; }

void* gvm_sys_start_worker_thread(uintptr_t, void* param1, void* param2) {
    if (!g_worker_routine) return nullptr;
    // The parameters and the cleared stop flag must be in place before the thread starts, since
    // the routine may read them at once.
    g_worker_param1 = param1;
    g_worker_param2 = param2;
    plat_atomic_store(&g_stop_flag, 0);
    if (g_worker && !plat_thread_running(g_worker)) {
        // The thread has already ended, so this join needs no waiting time and just gives up the
        // old handle.
        plat_thread_join(g_worker, 0);
        g_worker = nullptr;
    }
    if (g_worker)  // a second start replaces the kept handle; the old thread runs on
        plat_thread_detach(g_worker);
    g_worker = plat_thread_start(&run_worker, reinterpret_cast<void*>(g_worker_routine));
    return g_worker;
}

void* gvm_sys_worker_param1() { return g_worker_param1; }
void* gvm_sys_worker_param2() { return g_worker_param2; }
uint32_t* gvm_sys_worker_stop_flag() { return &g_stop_flag; }
uint32_t* gvm_sys_worker_stop_flag2() { return &g_stop_flag2; }

void gvm_sys_stop_worker_thread(int32_t polite) {
    // The thread cannot be ended by force, so the flag it polls is set
    // either way; the second flag is kept for whoever reads it.
    if (!polite) plat_atomic_store(&g_stop_flag2, 1);
    plat_atomic_store(&g_stop_flag, 1);
    if (!g_worker) return;
    // Sent messages are handled only when the caller is the UI thread. Without that, a worker
    // waiting for an answer from the window and this loop would hold each other up until a
    // timeout.
    bool ui = plat_on_ui_thread();
    for (uint32_t waited = 0; waited < GVM_WORKER_JOIN_MS; waited += 10) {
        if (ui) plat_handle_sent_messages();  // the worker may be waiting on a request
        // Joining in steps of 10 ms lets the loop return soon after the worker ends and handle
        // messages in between.
        if (plat_thread_join(g_worker, 10)) {
            g_worker = nullptr;
            return;
        }
    }
    // The time is up: the handle is given away and the thread runs on until it sees the stop flag.
    plat_thread_detach(g_worker);
    g_worker = nullptr;
}

// Returns 1 for a key release, pen down or pen up. A pen move fills in the event but returns 0, so
// callers that want moves must look at the type too. x and y are written for pen events only.
int32_t gvm_sys_poll_input(gvm_sys_polled_event* event) {
    event->type = GVM_POLL_NONE;
    event->key = GVM_POLL_NONE;
    plat_msg m;
    if (!plat_peek_message(&m, PLAT_WM_KEYFIRST, PLAT_WM_INPUT_LAST, true) || m.window != target_window()) return 0;
    auto pen = [&](uint16_t type) {
        event->type = type;
        event->key = 0;
        // The low 16 bits are x and the high 16 bits y: 0x00500064 gives x 100 and y 80.
        event->x = static_cast<uint16_t>(static_cast<uint32_t>(m.lparam) & 0xFFFF);
        event->y = static_cast<uint16_t>((static_cast<uint32_t>(m.lparam) >> 16) & 0xFFFF);
    };
    switch (m.message) {
        case PLAT_WM_KEYUP:
            event->type = GVM_POLL_KEY;
            // A key that is not in the table has index -1, which is stored here as 0xFFFF.
            event->key = static_cast<uint16_t>(gvm_sys_key_index(static_cast<int16_t>(m.wparam & 0xFFFF)));
            return 1;
        case PLAT_WM_LBUTTONDOWN:
            pen(GVM_POLL_PEN_DOWN);
            return 1;
        case PLAT_WM_MOUSEMOVE:
            pen(GVM_POLL_PEN_DOWN);
            return 0;
        case PLAT_WM_LBUTTONUP:
            pen(GVM_POLL_PEN_UP);
            return 1;
        default:
            return 0;
    }
}

int32_t gvm_sys_key_index(int32_t vk) {
    // Unused entries hold -1; no key code matches them.
    if (vk < 0) return -1;
    // The first match wins when a table lists a code twice. In the built-in table code 48 gives
    // index 22.
    for (int i = 0; i < GVM_KEY_TABLE_SIZE; ++i)
        if (g_keys[static_cast<size_t>(i)] == vk) return i;
    return -1;
}

void gvm_sys_set_key_table(const int16_t* table) {
    // The table must have GVM_KEY_TABLE_SIZE entries; it is copied, so the caller may discard it.
    // Null restores the built-in keys.
    if (table)
        std::copy(table, table + GVM_KEY_TABLE_SIZE, g_keys.begin());
    else
        g_keys = k_builtin_keys;
}

// Points at the live table, so a later gvm_sys_set_key_table shows through it.
const int16_t* gvm_sys_key_table() { return g_keys.data(); }
