// The storage card taken out of a running program: by device behaviour
// value the program waits for it, tells the user and ends, or tells the
// device's own shell; a card back in time lets it go on.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "engine/base/sys_port.h"
#include "headless_run.h"

namespace {

// Any parameter file on the card: written only by a program that still
// reached its card when it ended.
bool params_written(const std::string& data) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(data))
        if (e.path().filename().string().find("NaviParams") != std::string::npos && e.is_regular_file()) return true;
    return false;
}

constexpr const char* k_card_out = "[提示] 存储卡被弹出,导航系统将关闭。\n";

TEST_F(HeadlessRun, CardRemovalByDeviceBehaviour) {
    const uint32_t shell_exit = plat_register_message(GVM_EXIT_MESSAGE_NAME);
    struct row {
        int32_t v;
        const char* script;  // after start-up
        const char* message;
        std::vector<plat_broadcast> broadcasts;
        bool ended;            // by the removal, before the script's quit
        uint32_t ends_at = 0;  // when the handling's waits are over (0: not checked)
    };
    const char* never_back = "3000 card out\n20000 quit\n";
    const char* back_in_time = "3000 card out\n3500 card in\n20000 quit\n";
    const row rows[] = {
        {0, back_in_time, "", {}, false},            // no message style: ignored
        {50020, back_in_time, "", {}, false},        // units 0: ignored
        {100021, back_in_time, "", {}, false},       // variant 10, back within 1 + 2 s
        {100021, never_back, k_card_out, {}, true},  // variant 10, gone
        {100022, never_back, "", {}, true},          // variant 10, quietly
        {130021, back_in_time, "", {}, false},       // variant 13 ignores removals
        {170021, never_back, k_card_out, {}, true},  // variant 17 asks after 1 s
        {180021, never_back, "", {}, true},          // variant 18 ends at once
        {190021, never_back, k_card_out, {}, true},  // variant 19 says so first
        {200021, back_in_time, "", {}, false},       // variant 20, back
        {200021, never_back, k_card_out, {}, true},  // variant 20, gone
        {210021, never_back, k_card_out, {{false, GVM_EXIT_BROADCAST, 2, 0}}, true},
        {220022, never_back, "", {}, true},  // variant 22 waits 4 s, no message
        {230021, never_back, k_card_out, {{true, shell_exit, 1, 0}, {true, shell_exit, 1, 0}}, true},
        {230021, back_in_time, "", {{true, shell_exit, 1, 0}}, false},
        {280021, never_back, "[提示] 存儲卡被彈出,導航系統將關閉。\n", {}, true},
        {50024, never_back, "[提示] Card Removed!\n", {}, true},
        {50023, never_back, "[INFO] Card Removed!\n", {}, true},
        {50022, back_in_time, "", {}, false},
        {51021, never_back, k_card_out, {}, true},  // mode 1: the card's own notification
        {51021, back_in_time, "", {}, false},
        // Mode 2: the watch thread hands the removal to the interface thread.
        {52021, never_back, k_card_out, {}, true, 6000},
        {52021, back_in_time, "", {}, false},
        // Variant 12 looks for the map file in the install folder, which
        // went with the card.
        {120021, never_back, k_card_out, {}, true, 6000},
        // Variants 24 to 27: the waits before the end (removal at 3000, the
        // tens digit's 2 s wait, 1 s before the test but for 24).
        {240022, never_back, "", {}, true, 5000},
        {250022, never_back, "", {}, true, 10000},
        {260022, never_back, "", {}, true, 9500},
        {270022, never_back, "", {}, true, 12000},
        {270022, back_in_time, "", {}, false},
        {290021, never_back, k_card_out, {}, true, 6000},
        {310021, never_back, k_card_out, {}, true, 6000},
        {330022, never_back, "", {}, true, 9000},  // variant 33 waits 3 s after the device exit
    };
    for (const row& r : rows) {
        SCOPED_TRACE("V = " + std::to_string(r.v) + ", " + r.script);
        std::filesystem::remove_all(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/data");
        set_field(1, std::to_string(r.v));
        data_present();
        headless_result res = run(r.script);
        EXPECT_EQ(res.rc, 0);
        EXPECT_EQ(res.messages, r.message);
        ASSERT_EQ(res.broadcasts.size(), r.broadcasts.size());
        for (size_t i = 0; i < res.broadcasts.size(); ++i) {
            EXPECT_EQ(res.broadcasts[i].sent, r.broadcasts[i].sent);
            EXPECT_EQ(res.broadcasts[i].msg, r.broadcasts[i].msg);
            EXPECT_EQ(res.broadcasts[i].wparam, r.broadcasts[i].wparam);
        }
        EXPECT_EQ(gvm_hmi_input_suspend.load() > 0, r.ended) << "frozen until the end";
        EXPECT_EQ(params_written(dir_ + "/data"), !r.ended) << "nothing is written to a removed card";
        if (r.ends_at) {
            // Leaving the message loop and the release order take up to
            // half a second more.
            EXPECT_GE(res.end_ms, r.ends_at);
            EXPECT_LE(res.end_ms, r.ends_at + 500);
        } else if (!r.ended) {
            EXPECT_GE(res.end_ms, 20000u) << "ran to the script's quit";
        }
    }
}

// Variant 14 leaves a removal to the device: the interface freezes, shows
// nothing and writes nothing, and the device ends the program (here a quit
// posted from outside once the clock has passed 8 s).  Its device exit (the
// user leaving, here by declining the disclaimer) stops the GPS receiver and
// the worker thread.
TEST_F(HeadlessRun, CardRemovalOfVariant14LeavesItToTheDevice) {
    const std::string log = dir_ + "/calls.txt";
    setenv("GVM_RECORDING_LOG", log.c_str(), 1);
    library_present(std::string(GVM_TEST_LIB_DIR) + "/librecording_customer.so", "libnaviSCH.so");
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "card out" : "the disclaimer declined");
        std::filesystem::remove_all(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/data");
        std::filesystem::remove(log);
        set_field(1, "140021");
        data_present();
        *gvm_sys_worker_stop_flag2() = 0;
        std::atomic<bool> running{true};
        std::thread device([&] {
            // The device's own end of a frozen program.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (running && std::chrono::steady_clock::now() < end) {
                if (plat_main_window() && plat_tick_ms() >= 8000) {
                    plat_post_quit(0);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        headless_result res = run(removed ? "3000 card out\n20000 quit\n" : "+100 key ESCAPE\n+5000 quit\n");
        running = false;
        device.join();
        EXPECT_EQ(res.rc, 0);
        // Nothing is shown; a save that fails on the removed card says why
        // in the log.
        std::string shown;
        std::istringstream lines(res.messages);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("navi: cannot save ", 0) != 0) shown += line + "\n";
        EXPECT_EQ(shown, "") << "nothing is shown";
        EXPECT_LE(res.threads_left, 0) << "the device's thread was counted before the run";
        if (removed) {
            EXPECT_GT(gvm_hmi_input_suspend.load(), 0) << "frozen until the device ended it";
            EXPECT_FALSE(params_written(dir_ + "/data")) << "nothing is written to a removed card";
            continue;
        }
        EXPECT_EQ(*gvm_sys_worker_stop_flag2(), 1u) << "the worker was stopped without waiting for it";
        std::ifstream calls(log);
        std::string all((std::istreambuf_iterator<char>(calls)), std::istreambuf_iterator<char>());
        const size_t gps = all.find("ShutDownGPSThread"), quit = all.find("ExitNavi");
        EXPECT_NE(gps, std::string::npos) << all;
        EXPECT_LT(gps, quit) << "the receiver stops in the device exit";
    }
    unsetenv("GVM_RECORDING_LOG");
}

}  // namespace
