// The storage card taken out of a running program: by device behaviour
// value the program waits for it, tells the user and ends, or tells the
// device's own shell; a card back in time lets it go on.
#include <filesystem>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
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
        bool ended;  // by the removal, before the script's quit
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
    }
}

}  // namespace
