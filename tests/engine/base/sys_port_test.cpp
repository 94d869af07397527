/*
 * Exercises the system layer of the engine on a headless platform: input polling, key lookup,
 * files, program folder, debug text, threads and decompression. The fixture starts the platform on
 * a fresh window whose procedure counts requests, and takes it down after each test. Files named
 * under \Storage Card land in the root test folder. The thread tests let the test body act as the
 * UI thread, which has to keep pumping messages because other threads block until their requests
 * are answered.
 */
#include "engine/base/sys_port.h"
#include "platform/plat_fixture.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path test_dir(const char* leaf) { return plat_test::out_dir(leaf, "sys_port"); }

// Atomic because the window procedure raises it while test loops poll it; being global, it is
// reset in SetUp.
std::atomic<int> g_requests{0};
// Counts a request and answers 1, the value the sending thread gets back. Any wparam is accepted
// for an app request, but a command must carry the new-fix code. Everything else takes the default
// route.
intptr_t proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_APP_REQUEST || (m == PLAT_WM_COMMAND && wp == PLAT_CMD_NEW_FIX)) {
        ++g_requests;
        return 1;
    }
    return plat_def_window_proc(w, m, wp, lp);
}

class SysPort : public ::testing::Test {
  protected:
    void SetUp() override {
        root = test_dir("root");
        fs::path run = test_dir("run");
        // The call replaces the whole mode by default, so only the owner keeps access to the
        // runtime folder.
        fs::permissions(run, fs::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = run.string();
        // The program folder is this path without its last part: \Storage Card\Navi.
        c.module_path = "\\Storage Card\\Navi\\nav.dll";
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(plat_init(&c), 0);
        win = plat_create_window("C", "T", &proc);
        ASSERT_NE(win, nullptr);
        gvm_sys_set_main_window(win);
        g_requests = 0;
    }
    void TearDown() override {
        // The main window and the key table are global settings of the engine, so they are cleared
        // before the platform goes and cannot leak into the next test.
        gvm_sys_set_main_window(nullptr);
        gvm_sys_set_key_table(nullptr);
        plat_shutdown();
    }
    fs::path root;
    plat_window* win = nullptr;
};

// Messages are posted first and then polled one at a time in the same order. A result of 0 does
// not mean that nothing was taken: characters, key presses and pen moves are consumed with result
// 0, and a pen move still reports type 1 and its position.
TEST_F(SysPort, PollInputTakesOneMessageOfTheInputRange) {
    struct step {
        uint32_t msg;
        uintptr_t wparam;
        intptr_t lparam;
        int32_t result;
        gvm_sys_polled_event event;  // x, y checked only for pen events
    };
    // Key-up rows depend on the built-in key table: 65 sits at index 32, while 112 has no entry,
    // so its index -1 shows up as 0xFFFF.
    const step steps[] = {
        {PLAT_WM_CHAR, 'a', 0, 0, {0xFFFF, 0xFFFF, 0, 0}},
        {PLAT_WM_KEYUP, 65, 0, 1, {0, 32, 0, 0}},
        {PLAT_WM_KEYUP, 112, 0, 1, {0, 0xFFFF, 0, 0}},
        {PLAT_WM_KEYUP, 0xFFFF, 0, 1, {0, 0xFFFF, 0, 0}},  // -1 is no key, not an unused entry
        {PLAT_WM_KEYDOWN, 65, 0, 0, {0xFFFF, 0xFFFF, 0, 0}},
        {PLAT_WM_LBUTTONDOWN, 1, plat_make_lparam(5, 7), 1, {1, 0, 5, 7}},
        {PLAT_WM_MOUSEMOVE, 1, plat_make_lparam(6, 8), 0, {1, 0, 6, 8}},
        {PLAT_WM_LBUTTONUP, 0, plat_make_lparam(799, 479), 1, {2, 0, 799, 479}},
    };
    for (const step& s : steps) ASSERT_TRUE(plat_post_message(win, s.msg, s.wparam, s.lparam));
    ASSERT_TRUE(plat_post_message(win, PLAT_WM_USER, 0, 0));  // outside the range: stays
    for (const step& s : steps) {
        SCOPED_TRACE(s.msg);
        // The key starts as 2, a value no row expects, so the poll has to write it itself.
        gvm_sys_polled_event e{1, 2, 3, 4};
        EXPECT_EQ(gvm_sys_poll_input(&e), s.result);
        EXPECT_EQ(e.type, s.event.type);
        EXPECT_EQ(e.key, s.event.key);
        if (s.event.type == 1 || s.event.type == 2) {
            EXPECT_EQ(e.x, s.event.x);
            EXPECT_EQ(e.y, s.event.y);
        }
    }
    gvm_sys_polled_event e{};
    // An exhausted input range gives the same 0 and 0xFFFF as a swallowed character, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(gvm_sys_poll_input(&e), 0);
    EXPECT_EQ(e.type, 0xFFFF);
    plat_msg m;
    // A filter of 0, 0 lets every message through, so this finds the one that the poll left
    // behind.
    ASSERT_TRUE(plat_peek_message(&m, 0, 0, true));
    EXPECT_EQ(m.message, PLAT_WM_USER);
}

TEST_F(SysPort, PollDoesNotSwallowTheQuit) {
    plat_post_quit(0);
    gvm_sys_polled_event e{};
    EXPECT_EQ(gvm_sys_poll_input(&e), 0);
    plat_msg m;
    // False is how the quit reaches a message loop, so it must still be pending after the poll.
    EXPECT_FALSE(plat_get_message(&m, 0, 0));
}

// Runs without the fixture, so the test has to put the built-in table back itself before it ends.
TEST(KeyIndex, BuiltInTableAndReplacement) {
    // Each pair is a virtual key and its position in the table; -1 means not found, also when the
    // key asked for is -1.
    const std::pair<int32_t, int32_t> cases[] = {{13, 0},   {27, 1},   {38, 2},   {197, 6}, {123, 9}, {121, 14},
                                                 {124, 19}, {8, 21},   {48, 22},  {57, 31}, {65, 32}, {90, 57},
                                                 {117, 61}, {118, 62}, {112, -1}, {-1, -1}, {0, -1}};
    for (auto [vk, idx] : cases) EXPECT_EQ(gvm_sys_key_index(vk), idx) << vk;
    int16_t table[GVM_KEY_TABLE_SIZE];
    for (int i = 0; i < GVM_KEY_TABLE_SIZE; ++i) table[i] = -1;
    table[5] = 112;
    table[9] = 112;  // first match wins
    gvm_sys_set_key_table(table);
    EXPECT_EQ(gvm_sys_key_index(112), 5);
    // A replacement hides the built-in table completely; keys missing from it are not looked up
    // there.
    EXPECT_EQ(gvm_sys_key_index(13), -1);
    gvm_sys_set_key_table(nullptr);
    EXPECT_EQ(gvm_sys_key_index(13), 0);
}

TEST_F(SysPort, FileOpenModes) {
    // The odd start value shows that the size is written even when it is 0.
    uint32_t size = 77;
    FILE* f = gvm_sys_file_open("\\Storage Card\\new.bin", 0, &size);
    ASSERT_NE(f, nullptr) << "mode 0 creates a missing file";
    EXPECT_EQ(size, 0u);
    gvm_sys_file_close(f);
    EXPECT_EQ(fs::file_size(root / "new.bin"), 0u);

    fs::create_directories(root / "Data");
    {
        std::ofstream o(root / "Data" / "hundred.BIN", std::ios::binary);
        // Each byte equals its own offset, so later reads reveal the position they came from.
        for (int i = 0; i < 100; ++i) o.put(static_cast<char>(i));
    }
    f = gvm_sys_file_open("\\Storage Card\\DATA\\Hundred.bin", 0, &size);
    ASSERT_NE(f, nullptr) << "letter case of the names does not matter";
    EXPECT_EQ(size, 100u);
    uint8_t b[4] = {};
    EXPECT_EQ(gvm_sys_file_read(b, 2, f), 2u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    // Besides moving to offset 50, the seek is needed between reading and writing: C streams
    // require a positioning call when switching from one to the other.
    EXPECT_EQ(gvm_sys_file_seek(f, 50), 0);
    EXPECT_EQ(gvm_sys_file_write("\xAA\xBB", 2, f), 2u) << "mode 0 opens for writing too";
    gvm_sys_file_close(f);

    // The file reached is the one in root/Data, opened with yet another letter case.
    f = gvm_sys_file_open("Data\\hundred.bin", 1, &size);
    ASSERT_NE(f, nullptr) << "relative to the program folder";
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(gvm_sys_file_seek(f, 50), 0);
    EXPECT_EQ(gvm_sys_file_read(b, 4, f), 4u);
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[1], 0xBB);
    // Offset 52 still holds 52, so the two-byte write neither cut the file nor touched what
    // follows.
    EXPECT_EQ(b[2], 52);
    EXPECT_EQ(gvm_sys_file_write(b, 1, f), 0u) << "mode 1 is read-only";
    gvm_sys_file_close(f);

    size = 5;
    EXPECT_EQ(gvm_sys_file_open("\\Storage Card\\missing.bin", 1, &size), nullptr);
    // A failed open sets the size to 0 as well, so the caller never sees a stale one.
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(fs::exists(root / "missing.bin"));
    // Mode 0 would create a missing file, yet a path that climbs out of the storage root is
    // refused.
    EXPECT_EQ(gvm_sys_file_open("\\Storage Card\\..\\escape.bin", 0, &size), nullptr);
}

TEST_F(SysPort, ProgramFolder) {
    EXPECT_STREQ(gvm_sys_get_program_folder(), "\\Storage Card\\Navi");
    char dst[GVM_PROGRAM_FOLDER_SIZE + 64];
    // Both characters are filled so that the join below works only if the call writes the
    // separator and its terminator.
    char sep[2] = {'x', 'x'};
    gvm_sys_get_folder_and_separator(dst, sizeof dst, sep);
    std::string joined = std::string(dst) + sep + "name";
    EXPECT_EQ(joined, "\\Storage Card\\Navi\\name");
    EXPECT_STREQ(gvm_sys_copy_program_folder(dst, sizeof dst), "\\Storage Card\\Navi");
    // The folder has 18 characters: 1 + 12 for \Storage Card and 1 + 4 for \Navi. With the
    // terminator it needs 19.
    char small[18];  // one byte short of the folder and its terminator
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(gvm_sys_copy_program_folder(small, sizeof small), nullptr);
    EXPECT_EQ(small[0], 0) << "refused, not cut";

    char out[GVM_PROGRAM_FOLDER_SIZE];
    gvm_sys_folder_of("nav.dll", out);
    EXPECT_STREQ(out, "nav.dll") << "no backslash: the name stays whole";
    gvm_sys_folder_of("\\nav.dll", out);
    EXPECT_STREQ(out, "");
    // The backslash sits at index 300, so the case holds only while GVM_PROGRAM_FOLDER_SIZE is at
    // most 301.
    std::string longname = std::string(300, 'a') + "\\x.dll";
    gvm_sys_folder_of(longname.c_str(), out);
    EXPECT_EQ(std::strlen(out), GVM_PROGRAM_FOLDER_SIZE - 1)
        << "cut to the buffer, the folder's last backslash is beyond it";
}

TEST_F(SysPort, DebugMessageShowsTheFirst768Bytes) {
    std::string text(1000, 'A');
    ::testing::internal::CaptureStderr();
    gvm_sys_debug_message(text.c_str());
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("DEBUG POPUP MESSAGE"), std::string::npos);
    EXPECT_NE(shown.find(std::string(768, 'A')), std::string::npos);
    // Finding 768 letters in a row but not 769 fixes the limit exactly.
    EXPECT_EQ(shown.find(std::string(769, 'A')), std::string::npos);

    // A two-byte character across the limit is left out whole.
    std::string pair = std::string(767, 'B') + "\xC4\xE3" + "tail";
    ::testing::internal::CaptureStderr();
    gvm_sys_debug_message(pair.c_str());
    shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find(std::string(767, 'B') + "\n"), std::string::npos) << shown.substr(shown.size() - 20);
}

// The notifying thread gets the window procedure's answer, so it waits until this thread pumps
// messages. Joining before the loop would leave both threads waiting. The result is read only
// after the join, which makes the plain int32_t enough.
TEST_F(SysPort, NewFixNotificationRunsOnTheUiThread) {
    int32_t r = -1;
    std::thread gps([&] { r = gvm_sys_notify_new_fix(); });
    while (g_requests == 0) {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
        if (g_requests == 0) plat_wait_message(PLAT_INFINITE);  // a request handled by the peeks ends the loop
    }
    gps.join();
    EXPECT_EQ(r, 1);
}

std::atomic<bool> g_worker_done{false};
uint32_t demo_worker() {
    // Each step is a synchronous request answered on the UI thread.
    while (plat_atomic_load(gvm_sys_worker_stop_flag()) != 1) {
        plat_send_message(plat_main_window(), PLAT_WM_APP_REQUEST, 2026, 0);
        plat_sleep(200);
    }
    g_worker_done = true;
    return 0;
}

// Stopping the worker from the UI thread while the worker waits on a
// request of its own: the UI thread answers it, and the worker ends.
TEST_F(SysPort, StoppingTheWorkerWhileItSendsEndsIt) {
    g_worker_done = false;
    gvm_sys_set_worker_routine(&demo_worker);
    int p1 = 0, p2 = 0;
    ASSERT_NE(gvm_sys_start_worker_thread(1, &p1, &p2), nullptr);
    EXPECT_EQ(gvm_sys_worker_param1(), &p1);
    EXPECT_EQ(gvm_sys_worker_param2(), &p2);
    EXPECT_EQ(*gvm_sys_worker_stop_flag(), 0u);
    // The second request proves that the first was answered and that the worker went round its
    // loop.
    while (g_requests < 2) {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
        if (g_requests < 2) plat_wait_message(PLAT_INFINITE);
    }
    // The stop has to go on answering requests while it waits, or this thread and the worker would
    // wait for each other forever.
    gvm_sys_stop_worker_thread(1);
    // Set on the worker's last step, so the stop must have waited for the routine to end.
    EXPECT_TRUE(g_worker_done);
    EXPECT_EQ(*gvm_sys_worker_stop_flag(), 1u);
    // TearDown does not clear the routine, so the test does it and then uses the empty state for
    // the last check.
    gvm_sys_set_worker_routine(nullptr);
    EXPECT_EQ(gvm_sys_start_worker_thread(1, nullptr, nullptr), nullptr) << "no routine installed";
}

TEST(Uncompress, ZlibResults) {
    std::string text(5000, 'x');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    // The length is the buffer's worst-case capacity on entry and the real packed size after
    // compress().
    uLongf clen = compressBound(text.size());
    std::vector<uint8_t> packed(clen);
    ASSERT_EQ(compress(packed.data(), &clen, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);

    std::vector<uint8_t> out(6000);
    // Like zlib's own length, n goes in as the capacity, 6000, and comes back as the bytes
    // written, 5000.
    uint32_t n = static_cast<uint32_t>(out.size());
    EXPECT_EQ(gvm_sys_uncompress(out.data(), &n, packed.data(), static_cast<uint32_t>(clen)), Z_OK);
    ASSERT_EQ(n, text.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + n), text);

    // A capacity of 100 cannot hold 5000 bytes, so the result is a buffer error although the
    // packed data is intact.
    n = 100;
    EXPECT_EQ(gvm_sys_uncompress(out.data(), &n, packed.data(), static_cast<uint32_t>(clen)), Z_BUF_ERROR);
    // Byte 3 lies behind the two-byte zlib header, so the damage hits the compressed data itself.
    // n is set again because the previous call may have changed it.
    packed[3] ^= 0x55;
    n = static_cast<uint32_t>(out.size());
    EXPECT_EQ(gvm_sys_uncompress(out.data(), &n, packed.data(), static_cast<uint32_t>(clen)), Z_DATA_ERROR);
}

}  // namespace
