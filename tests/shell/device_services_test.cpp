// The shell's device services: back-light time-outs, display rotation, the
// clock from GPS time and the day and night switch.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "device/customer/customer.h"
#include "device/gps/gps_receiver.h"
#include "device/gps/nmea_fixture.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "platform/plat_fixture.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/start/records.h"

namespace {

// Gives each test a fresh headless platform, default configuration and newly allocated application
// context. The services under test keep their state in globals, so SetUp and TearDown reset it on
// both sides, and the time zone of the process is put back at the end.
class DeviceServices : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        // had_tz_ tells an unset TZ from an empty one, which zone() has to treat differently.
        const char* tz = std::getenv("TZ");
        saved_tz_ = tz ? tz : "";
        had_tz_ = tz != nullptr;
        gvm_hmi_config() = gvm_config{};
        start();
        ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
        // Still trying, not yet done: the state in which a GPS fix may set the clock.
        gvm_hmi_clock_state() = {1, 0};
    }
    // The receiver was given addresses inside the navigation state and the settings, so it is
    // reset before those blocks are freed.
    void TearDown() override {
        gvm_gps_reset_module();
        gvm_hmi_unload_customer_library();
        plat_shutdown();
        gvm_hmi_free_module_blocks();
        gvm_hmi_free_settings();
        gvm_hmi_config() = gvm_config{};
        unsetenv("GVM_RECORDING_SET_SYS_TIME");
        unsetenv("GVM_RECORDING_LOG");
        zone(had_tz_ ? saved_tz_.c_str() : nullptr);
    }

    // Shuts the running platform down first, so a test can call this again for each table row and
    // begin with a new registry, event record and clock.
    void start(int width = 800, int height = 480, bool set_clock = false) {
        plat_shutdown();
        root_ = plat_test::out_dir("root", "shell");
        prog_ = plat_test::out_dir("prog", "shell");
        plat_config c;
        c.backend = "headless";
        c.width = width;
        c.height = height;
        c.data_dir = root_.string();
        c.program_dir = prog_.string();
        c.runtime_dir = plat_test::out_dir("run", "shell").string();
        // Replaces the folder's permissions with access for the owner alone (0700).
        std::filesystem::permissions(c.runtime_dir, std::filesystem::perms::owner_all);
        // The clock starts at the epoch, so an untouched clock reads 1970-01-01 08:00:00 in zone
        // CST-8.
        c.start_time = 0;
        c.set_clock = set_clock;
        ASSERT_EQ(plat_init(&c), 0);
    }

    // A null zone removes TZ altogether. tzset() makes the C library take up the change before the
    // next local time is computed.
    static void zone(const char* tz) {
        if (tz)
            setenv("TZ", tz, 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The fix record and the status word of the records, fed by one RMC on
    // this (the user-interface) thread.
    void receiver_on() {
        // Drops what an earlier receiver left before the new addresses are handed over. No
        // interface hooks are set, and the settings must stay allocated while the receiver is in
        // use.
        gvm_gps_reset_module();
        gvm_gps_set_ui_hooks({nullptr, nullptr, nullptr});
        gvm_gps_set_date_word(&gvm_hmi_get_settings()->last_gps_date);
        gvm_gps_start_receiver(&gvm_hmi_get_nav_state()->gps_fix, &gvm_hmi_get_settings()->fix_status);
    }
    // The default date is 31 December 2011 in ddmmyy order. With 163000 UTC this is 00:30 on 1
    // January 2012 at UTC+8, so the clock test crosses a day, a month and a year.
    static void rmc(const std::string& hhmmss, const std::string& ddmmyy = "311211") {
        const std::string s = nmea("$GPRMC," + hhmmss + ",A,2232.1234,N,11402.5000,E,5.2,084.4," + ddmmyy + ",,");
        gvm_gps_feed_nmea(s.data(), static_cast<int32_t>(s.size()));
    }

    // Formats the platform's clock, not the host's, as in "2012-01-01 00:30:00", so that tables
    // can hold plain strings.
    static std::string local_now() {
        plat_local_time t{};
        plat_get_local_time(&t);
        char text[64];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        return text;
    }

    std::filesystem::path root_, prog_;
    std::string saved_tz_;
    bool had_tz_ = false;
};

TEST_F(DeviceServices, BacklightTimeoutsAreReplacedAndGivenBack) {
    struct row {
        const char* what;
        bool battery_there, ac_there;
        uint32_t battery, ac;
        uint32_t battery_after, ac_after;  // after the restore
    };
    // A saved 180 comes back as 61439 and not as 180. In the last row the battery key alone
    // exists, yet both keys are written: one key is enough.
    const row rows[] = {
        {"both given back", true, true, 60, 300, 60, 300},
        {"three minutes come back as the running value", true, true, 180, 180, 61439, 61439},
        {"one value: the key is there", true, false, 30, 0, 30, 0},
    };
    for (const row& r : rows) {
        start();
        if (r.battery_there) plat_registry_set_u32(GVM_BACKLIGHT_BATTERY_KEY, r.battery);
        if (r.ac_there) plat_registry_set_u32(GVM_BACKLIGHT_AC_KEY, r.ac);
        // Saving has to come before the next call, which overwrites both registry values; the
        // restore below reads the saved copies.
        gvm_hmi_save_backlight_timeouts();
        // With 1 as first argument both keys get the running value, whatever the two zeros say.
        gvm_hmi_set_backlight_timeouts(1, 0, 0);
        uint32_t b = 0, a = 0;
        ASSERT_TRUE(plat_registry_get_u32(GVM_BACKLIGHT_BATTERY_KEY, &b)) << r.what;
        ASSERT_TRUE(plat_registry_get_u32(GVM_BACKLIGHT_AC_KEY, &a)) << r.what;
        EXPECT_EQ(b, GVM_BACKLIGHT_RUNNING) << r.what;
        EXPECT_EQ(a, GVM_BACKLIGHT_RUNNING) << r.what;
        gvm_hmi_set_backlight_timeouts(0, gvm_hmi_saved_battery_timeout(), gvm_hmi_saved_ac_timeout());
        plat_registry_get_u32(GVM_BACKLIGHT_BATTERY_KEY, &b);
        plat_registry_get_u32(GVM_BACKLIGHT_AC_KEY, &a);
        EXPECT_EQ(b, r.battery_after) << r.what;
        EXPECT_EQ(a, r.ac_after) << r.what;
        // One event for the replacement and one for the restore, so the driver hears of both
        // changes.
        EXPECT_EQ(plat_recorded_named_events(), (std::vector<std::string>{GVM_BACKLIGHT_EVENT, GVM_BACKLIGHT_EVENT}))
            << r.what;
    }
}

// Neither key exists on the new platform, and the call must not create them.
TEST_F(DeviceServices, NoBacklightKeyNothingWritten) {
    gvm_hmi_save_backlight_timeouts();
    gvm_hmi_set_backlight_timeouts(1, 0, 0);
    uint32_t v = 0;
    EXPECT_FALSE(plat_registry_get_u32(GVM_BACKLIGHT_BATTERY_KEY, &v));
    EXPECT_FALSE(plat_registry_get_u32(GVM_BACKLIGHT_AC_KEY, &v));
    EXPECT_EQ(plat_recorded_named_events().size(), 1u) << "the driver is still told";
}

TEST_F(DeviceServices, BacklightStaysOnWhileTheProgramRuns) {
    EXPECT_FALSE(plat_screen_kept_on());
    gvm_hmi_backlight_power_on();
    EXPECT_TRUE(plat_screen_kept_on());
    gvm_hmi_backlight_power_off();
    EXPECT_FALSE(plat_screen_kept_on());
    // Switching off a second time has no further effect.
    gvm_hmi_backlight_power_off();
    EXPECT_FALSE(plat_screen_kept_on());
}

TEST_F(DeviceServices, RotationTurnsTheDisplayOrRefuses) {
    // The window is there to receive the setting-change messages counted further down.
    plat_window* win = plat_create_window("R", "R", &plat_test::recorder::proc);
    ASSERT_NE(win, nullptr);
    plat_test::recorder::log.clear();
    int w = 0, h = 0;
    // A portrait layout on a landscape screen: the display turns, its sides
    // swap and the window hears of it.
    gvm_hmi_config().orientation = 0;
    // The layout is portrait and the screen 800 x 480, so the display turns to 270 degrees and
    // reports 480 x 800.
    EXPECT_EQ(gvm_hmi_rotate_display(1, 1), 1);
    EXPECT_EQ(plat_display_orientation(), PLAT_DMDO_270);
    plat_screen_size(&w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 800);
    EXPECT_EQ(gvm_hmi_is_portrait_display(), 1);
    // Describes the panel before any rotation, so it stays 0 while the display is turned.
    EXPECT_EQ(gvm_hmi_natural_portrait(), 0);
    // Already as the layout wants: nothing to do.
    EXPECT_EQ(gvm_hmi_rotate_display(1, 0), 1);
    EXPECT_EQ(plat_display_orientation(), PLAT_DMDO_270);
    // A landscape layout again: back to the natural orientation.
    gvm_hmi_config().orientation = 1;
    EXPECT_EQ(gvm_hmi_rotate_display(0, 0), 1);
    EXPECT_EQ(plat_display_orientation(), PLAT_DMDO_0);
    plat_screen_size(&w, &h);
    EXPECT_EQ(w, 800);
    // The notifications wait in the queue; it is emptied before they are counted.
    plat_msg m{};
    while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
    // Two for the two real turns; the call that found the display already turned sent none.
    EXPECT_EQ(plat_test::recorder::of(PLAT_WM_SETTINGCHANGE).size(), 2u);

    // Asking for what the layout does not allow is refused with a warning.
    gvm_hmi_config().orientation = 0;
    // Loads the texts, from which the warning expected below is taken.
    gvm_hmi_init_text_table();
    testing::internal::CaptureStderr();
    // The result is 1 for a refusal as well, so the warning and the unchanged orientation are what
    // show it.
    EXPECT_EQ(gvm_hmi_rotate_display(0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Warning] System don't support the operation!(100)\n");
    EXPECT_EQ(plat_display_orientation(), PLAT_DMDO_0);
    plat_destroy_window(win);
}

TEST_F(DeviceServices, ClockFromGpsTime) {
    struct row {
        const char* what;
        int32_t mode;     // configuration field 9
        int16_t quality;  // of the fix record
        const char* tz;   // the device's zone
        bool setter;      // the launcher's --set-clock
        int32_t library;  // CusDLL_SetSysTime's answer, -1: no library
        uint32_t try_after, done_after;
        const char* clock;  // local time afterwards
    };
    const char* untouched_home = "1970-01-01 08:00:00";
    // The fix is 00:30 local time. Mode 21 adds two hours, and 02:30 taken as system time reads
    // 10:30 at UTC+8. Three satellites are enough and two are not. Library answers 0 and 2 end
    // with the clock set, 1 and 3 leave it alone, and after 1 the program goes on trying.
    const row rows[] = {
        {"local time, once", 2, 3, "CST-8", true, -1, 0, 1, "2012-01-01 00:30:00"},
        {"system time plus two hours", 21, 3, "CST-8", true, -1, 0, 1, "2012-01-01 10:30:00"},
        {"setter off: stop trying", 2, 3, "CST-8", false, -1, 0, 0, untouched_home},
        {"another zone: stop trying", 2, 3, "UTC0", true, -1, 0, 0, "1970-01-01 00:00:00"},
        {"fix too weak", 2, 2, "CST-8", true, -1, 1, 0, untouched_home},
        {"switched off", 20, 3, "CST-8", true, -1, 1, 0, untouched_home},
        {"library handled it", 2, 3, "CST-8", true, 1, 1, 0, untouched_home},
        {"library handled it, stop trying", 2, 3, "CST-8", true, 2, 0, 1, "2012-01-01 00:30:00"},
        {"library handled it, stop now", 2, 3, "CST-8", true, 3, 0, 1, untouched_home},
        {"library leaves it", 2, 3, "CST-8", true, 0, 0, 1, "2012-01-01 00:30:00"},
    };
    const auto log = plat_test::out_dir("log", "shell") / "calls.txt";
    for (const row& r : rows) {
        // The zone is set before the platform starts, so the whole row runs in it.
        zone(r.tz);
        start(800, 480, r.setter);
        // Lets go of the library bound for the previous row, so that rows with -1 run without one.
        gvm_hmi_unload_customer_library();
        if (r.library >= 0) {
            // copy_file throws if the target exists, so this relies on start() providing a program
            // folder without the library.
            std::filesystem::copy_file(std::string(GVM_TEST_LIB_DIR) + "/librecording_customer.so",
                                       prog_ / "libnaviSCH.so");
            setenv("GVM_RECORDING_SET_SYS_TIME", std::to_string(r.library).c_str(), 1);
            setenv("GVM_RECORDING_LOG", log.c_str(), 1);
            ASSERT_EQ(gvm_hmi_bind_customer_library(), 1);
        }
        // This state is not part of the platform and survives start(), so each row resets it.
        gvm_hmi_clock_state() = {1, 0};
        gvm_hmi_config().clock_mode = r.mode;
        receiver_on();
        rmc("163000");
        // An RMC sentence carries no satellite count, so the value is written into the record by
        // hand, after the sentence was fed.
        gvm_hmi_get_nav_state()->gps_fix.satellites = r.quality;
        gvm_hmi_sync_clock_from_gps();
        EXPECT_EQ(gvm_hmi_clock_state().try_again, r.try_after) << r.what;
        EXPECT_EQ(gvm_hmi_clock_state().done, r.done_after) << r.what;
        EXPECT_EQ(local_now(), r.clock) << r.what;
        // Covers the rows in which the clock was set. The second fix is half an hour later and
        // would show if it were applied.
        if (r.done_after == 1 && std::string(r.clock) != untouched_home) {
            // Once a run: a later fix moves nothing.
            rmc("170000");
            gvm_hmi_sync_clock_from_gps();
            EXPECT_EQ(local_now(), r.clock) << r.what;
        }
    }
}

TEST_F(DeviceServices, DayAndNightFollowTheWindow) {
    struct row {
        const char* what;
        uint8_t automatic;
        int start_h, start_m, end_h, end_m;
        const char* utc;  // the fix time; local is 8 hours on
        uint8_t mode_before;
        int switched;
        uint8_t mode_after;
    };
    // With different hours both ends count as day: 110000 is 19:00 local and day, 110100 is 19:01
    // and night. With equal hours both ends count as night: in 7:10 to 7:50, 231000 is 07:10 and
    // night, 231100 is 07:11 and day. A window whose start lies after its end holds no day at all.
    const row rows[] = {
        {"window end is day", 1, 7, 0, 19, 0, "110000", 1, 1, 0},
        {"a minute after is night", 1, 7, 0, 19, 0, "110100", 0, 1, 1},
        {"before the start is night", 1, 7, 0, 19, 0, "225900", 0, 1, 1},
        {"the start is day", 1, 7, 0, 19, 0, "230000", 1, 1, 0},
        {"same mode: no switch", 1, 7, 0, 19, 0, "040000", 0, 0, 0},
        {"equal hours: the start minute is night", 1, 7, 10, 7, 50, "231000", 0, 1, 1},
        {"equal hours: a minute on is day", 1, 7, 10, 7, 50, "231100", 1, 1, 0},
        {"equal hours: the end minute is night", 1, 7, 10, 7, 50, "235000", 0, 1, 1},
        {"empty window", 1, 19, 0, 7, 0, "040000", 1, 0, 1},
        {"empty window of equal hours", 1, 7, 50, 7, 10, "233000", 1, 0, 1},
        {"switched off", 0, 7, 0, 19, 0, "040000", 1, 0, 1},
    };
    receiver_on();
    gvm_settings* s = gvm_hmi_get_settings();
    for (const row& r : rows) {
        rmc(r.utc);
        // Every setting the check depends on is written anew, so the order of the rows does not
        // matter.
        s->auto_day_night = r.automatic;
        s->day_start_hour = static_cast<uint16_t>(r.start_h);
        s->day_start_minute = static_cast<uint16_t>(r.start_m);
        s->night_start_hour = static_cast<uint16_t>(r.end_h);
        s->night_start_minute = static_cast<uint16_t>(r.end_m);
        s->night_mode = r.mode_before;
        // Cleared so that the flag read below comes from this check; it must be raised exactly
        // when the mode switches.
        s->map_changed = 0;
        EXPECT_EQ(gvm_hmi_day_night_check(), r.switched) << r.what;
        EXPECT_EQ(s->night_mode, r.mode_after) << r.what;
        EXPECT_EQ(s->map_changed, r.switched) << r.what;
    }
}

TEST_F(DeviceServices, NoDayNightSwitchWithoutAFix) {
    gvm_settings* s = gvm_hmi_get_settings();
    s->auto_day_night = 1;
    s->day_start_hour = 7;
    s->night_start_hour = 19;
    s->night_mode = 1;
    // The receiver runs but gets no sentence, so there is no time to judge by. Night mode is on
    // beforehand so that a wrong switch to day would show.
    receiver_on();
    EXPECT_EQ(gvm_hmi_day_night_check(), 0);
    EXPECT_EQ(s->night_mode, 1);
}

// The receiving thread hands each fix to the interface and waits for it;
// the GPS status screen with the fast tick takes its fixes from the tick,
// and an interface that does not answer in time costs the fix and 100 ms.
TEST_F(DeviceServices, FixNotificationWaitsForTheInterfaceOrDropsTheFix) {
    plat_window* win = plat_create_window("G", "G", &plat_test::recorder::proc);
    ASSERT_NE(win, nullptr);
    gvm_hmi_set_main_window(win);
    // Runs the notification on a second thread, in the role of the receiving thread, and measures
    // how long it was held up.
    struct notifier {
        std::atomic<bool> done{false};
        uint32_t ms = 0;  // the virtual clock the notification took
        // ms is written before the atomic done is set, so the test may read ms once it has seen
        // done.
        static void run(plat_thread*, void* arg) {
            auto* n = static_cast<notifier*>(arg);
            const uint32_t before = plat_tick_ms();
            gvm_hmi_notify_gps_fix();
            n->ms = plat_tick_ms() - before;
            n->done = true;
        }
    };
    struct row {
        const char* what;
        int16_t fast_tick;
        int32_t screen;
        bool answered;  // the interface thread handles sent messages
        size_t fixes;   // new-fix commands the window got
        uint32_t ms;
    };
    // Skipping needs both the fast tick and the status screen; either one alone still hands the
    // fix over.
    const row rows[] = {
        {"handed over", 0, GVM_SCREEN_MAIN_MAP, true, 1, 0},
        {"the status screen without the fast tick", 0, GVM_SCREEN_GPS_STATUS, true, 1, 0},
        {"the fast tick on another screen", 1, GVM_SCREEN_MAIN_MAP, true, 1, 0},
        {"the fast tick on the status screen: skipped", 1, GVM_SCREEN_GPS_STATUS, true, 0, 0},
        {"no answer in time: dropped after 100 ms", 0, GVM_SCREEN_MAIN_MAP, false, 0, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        plat_test::recorder::log.clear();
        gvm_hmi_config().fast_tick = r.fast_tick;
        gvm_hmi_set_current_screen(r.screen);
        notifier n;
        plat_thread* t = plat_thread_start(&notifier::run, &n);
        ASSERT_NE(t, nullptr);
        // Sent messages are handled on this thread, which created the window. Without that call
        // the notification gets no answer and has to run into its time limit.
        while (!n.done) {
            if (r.answered) plat_handle_sent_messages();
            plat_sleep(0);
        }
        // The notifier lives on this stack frame, so the thread must have ended before the row
        // does.
        ASSERT_TRUE(plat_thread_join(t, PLAT_INFINITE));
        // A send that timed out may still be queued: it must find nothing.
        plat_handle_sent_messages();
        // Counts the new-fix commands alone, as the window may receive other commands.
        size_t fixes = 0;
        for (const auto& m : plat_test::recorder::of(PLAT_WM_COMMAND))
            if (m.wparam == PLAT_CMD_NEW_FIX) ++fixes;
        EXPECT_EQ(fixes, r.fixes);
        EXPECT_GE(n.ms, r.ms);
        // The check above is met by any duration when the row expects 0, so this one makes sure
        // that the 100 ms wait did not happen.
        if (r.ms == 0) {
            EXPECT_LT(n.ms, 100u) << "no pause";
        }
    }
    // The global window pointer is cleared before the window is destroyed, so nothing is left
    // pointing to it.
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    gvm_hmi_set_main_window(nullptr);
    plat_destroy_window(win);
}

}  // namespace
