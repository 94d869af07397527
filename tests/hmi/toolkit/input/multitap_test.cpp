// Multi-tap on the headless platform's virtual clock, which moves only when
// the test sleeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"

namespace {

// Checks the key codes multi-tap gives for repeated presses: the key's own code first, then its
// letters, with an erase event ahead of a replacement. The fixture starts the platform in its own
// directory and registers a callback that collects here what multi-tap dispatches by itself. Each
// press moves the clock, sends one key event and returns the collected codes followed by the code
// left in the event, so one comparison covers both and their order.
std::vector<uint16_t> g_dispatched;

int record(gvm_input_event* ev) {
    g_dispatched.push_back(ev->key);
    return 0;
}

class Multitap : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's directory.
        root_ = std::filesystem::temp_directory_path() / ("gvm-multitap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        ASSERT_EQ(plat_init(&c), 0);
        gvm_hmi_reset_multitap();
        gvm_hmi_set_multitap_dispatch(record);
        g_dispatched.clear();
    }
    void TearDown() override {
        // gtest calls this even when the assertion in SetUp failed.
        gvm_hmi_set_multitap_dispatch(nullptr);
        plat_shutdown();
        std::filesystem::remove_all(root_);
    }
    // Presses a key after a pause: the code the caller dispatches, after
    // the erase events multi-tap dispatched itself.
    std::vector<uint16_t> press(uint16_t key, uint32_t pause_ms = 100) {
        plat_sleep(pause_ms);
        g_dispatched.clear();
        gvm_input_event ev{GVM_INPUT_KEY, key, 0, 0};
        gvm_hmi_multitap_key(&ev);
        std::vector<uint16_t> seen = g_dispatched;
        seen.push_back(ev.key);
        return seen;
    }
    std::filesystem::path root_;
};

using keys = std::vector<uint16_t>;

TEST_F(Multitap, QuickPressesCycleWithErase) {
    EXPECT_EQ(press(24), keys{24});
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(press(24), (keys{GVM_KEY_ERASE, 32}));
    EXPECT_EQ(press(24), (keys{GVM_KEY_ERASE, 33}));
    EXPECT_EQ(press(24), (keys{GVM_KEY_ERASE, 34}));
    // Key 24 has three letters, 32 to 34, so the fifth press is back at 24.
    EXPECT_EQ(press(24), (keys{GVM_KEY_ERASE, 24}));
    EXPECT_EQ(press(24, 1099), (keys{GVM_KEY_ERASE, 32})) << "just inside the window";
    EXPECT_EQ(press(24, 1100), keys{24}) << "a pause of 1100 ms restarts";
}

TEST_F(Multitap, FiveLetterKeysAndOtherKeys) {
    EXPECT_EQ(press(29), keys{29});
    // back() skips the erase event and compares only the resulting code.
    for (uint16_t expected : {47, 48, 49, 50, 29}) EXPECT_EQ(press(29).back(), expected);
    EXPECT_EQ(press(24), keys{24}) << "key 2 after key 7 starts its own row";
    EXPECT_EQ(press(25), keys{25}) << "key 3 after key 2 does not erase";
    EXPECT_EQ(gvm_hmi_is_multitap_key(23), 0);
    EXPECT_EQ(gvm_hmi_is_multitap_key(32), 0);
    EXPECT_EQ(press(5), keys{5}) << "other keys pass unchanged";
}

TEST_F(Multitap, RepeatAcrossTheTickWrap) {
    plat_sleep(UINT32_MAX - 300);
    EXPECT_EQ(press(27, 0), keys{27});
    EXPECT_GT(plat_tick_ms(), UINT32_MAX - 400);
    // Counted from 0, this press comes at UINT32_MAX - 300 + 500, which wraps to 199; the unsigned
    // difference is still 500.
    EXPECT_EQ(press(27, 500), (keys{GVM_KEY_ERASE, 41}));
    EXPECT_LT(plat_tick_ms(), 1000u) << "the tick count wrapped between the presses";
}

TEST_F(Multitap, WithoutDispatchTheEraseIsDropped) {
    gvm_hmi_set_multitap_dispatch(nullptr);
    EXPECT_EQ(press(26), keys{26});
    EXPECT_EQ(press(26), keys{38});
}

}  // namespace
