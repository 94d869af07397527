#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "device/fix/fix_handling.h"
#include "device/voice/voice_output.h"
#include "headless_run.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/events/external_commands.h"
#include "shell/events/screen_table.h"
#include "shell/start/records.h"
#include "tools/dictbuild/lib/dict_builder.h"

extern char** environ;

namespace {
bool contains(const std::vector<std::string>& trace, const std::string& name) {
    return std::find(trace.begin(), trace.end(), name) != trace.end();
}

// Both steps ran, the first before the second.
::testing::AssertionResult ran_before(const std::vector<std::string>& trace, const std::string& first,
                                      const std::string& second) {
    const auto a = std::find(trace.begin(), trace.end(), first);
    const auto b = std::find(trace.begin(), trace.end(), second);
    if (a == trace.end() || b == trace.end())
        return ::testing::AssertionFailure() << (a == trace.end() ? first : second) << " did not run";
    if (a > b) return ::testing::AssertionFailure() << second << " ran before " << first;
    return ::testing::AssertionSuccess();
}
}  // namespace

// The orderings start-up and shutdown rely on, not the whole sequence of
// steps, so that a stand-in replaced by its subsystem leaves this test as
// it is: the configuration is applied before the window is made from it,
// the graphics start before the first screen draws, the settings are saved
// before the records that hold them are released.
TEST_F(HeadlessRun, StartsAndShutsDownInOrder) {
    data_present();
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_TRUE(ran_before(r.trace, "alloc_app_context", "config_applied"));
    EXPECT_TRUE(ran_before(r.trace, "config_applied", "window_created"));
    EXPECT_TRUE(ran_before(r.trace, "window_created", "graphics_started"));
    EXPECT_TRUE(ran_before(r.trace, "graphics_started", "alloc_work_buffers")) << "system initialisation";
    EXPECT_TRUE(ran_before(r.trace, "graphics_started", "first_screen"));
    EXPECT_TRUE(ran_before(r.trace, "check_required_files", "load_plugin_points"))
        << "the parameter load ends with them";
    EXPECT_TRUE(ran_before(r.trace, "load_plugin_points", "first_screen"));
    EXPECT_EQ(count_of(r.trace, "load_plugin_points"), 1);
    EXPECT_TRUE(ran_before(r.trace, "tmc_restore_route_event_count", "params_saved")) << "before the main file's save";
    EXPECT_TRUE(ran_before(r.trace, "params_saved", "free_module_blocks"));
    EXPECT_TRUE(ran_before(r.trace, "params_saved", "free_work_buffers"));
    EXPECT_TRUE(ran_before(r.trace, "free_module_blocks", "free_settings"));
    EXPECT_TRUE(ran_before(r.trace, "free_work_buffers", "free_settings"));
    EXPECT_EQ(r.trace.front(), "alloc_app_context");
    EXPECT_EQ(count_of(r.trace, "alloc_app_context"), 1);
    EXPECT_EQ(count_of(r.trace, "free_settings"), 1);
}

TEST_F(HeadlessRun, GraphicsStartUpOpensTheKeypadDictionary) {
    data_present();
    std::vector<dictbuild_district> districts(1);
    districts[0] = {440304, u"福田区", {u"福田区", u"北环大道", u"北站东路"}};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(dictbuild_write(districts, nullptr, &image, &error)) << error;
    ASSERT_TRUE(dictbuild_write_file(image, dir_ + "/data/tatotblx.pak", &error)) << error;
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, 0);
    auto at = [&](const std::string& name) {
        return std::find(r.trace.begin(), r.trace.end(), name) - r.trace.begin();
    };
    EXPECT_LT(at("load_handwriting_recognizer"), at("open_input_dictionary 0"));
    EXPECT_LT(at("open_input_dictionary 0"), at("backlight_power_on")) << "before system initialisation";
    EXPECT_LT(at("close_input_dictionary"), at("card_watch_stop"));
    EXPECT_EQ(count_of(r.trace, "close_input_dictionary"), 1);
}

TEST_F(HeadlessRun, MissingOrForeignConfigurationStopsStartUp) {
    struct row {
        int fields;
        std::string message;
    };
    // Beside the program's own message, a line names the files.
    const std::string file = dir_ + "/data/naviCFG.dll";
    const row rows[] = {
        {0, "navi: no configuration file: neither " + file + " nor " + dir_ +
                "/data/RES_800x480_H/NaviConfig.dll\n[提示] 配置文件不存在或被破坏！\n"},
        {190, "[提示] 配置文件版本号不对！\n"},
        {251, "navi: the configuration file " + file + " is damaged\n[提示] 配置文件不存在或被破坏！\n"}};
    for (const row& c : rows) {
        data_present();
        config_.count = c.fields;
        config_written_ = c.fields != 0;
        headless_result r = run("+500 quit\n");
        EXPECT_EQ(r.rc, -1) << c.fields;
        EXPECT_EQ(r.messages, c.message);
        EXPECT_FALSE(contains(r.trace, "card_watch_start")) << "no window for a failed configuration";
    }
}

TEST_F(HeadlessRun, MissingMapDataStopsStartUp) {
    config_present();
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.messages, "navi: the map data set NaviMap.BRV in " + dir_ + "/data is missing (201)\n" +
                              "[DEBUG POPUP MESSAGE] Invalid Program(1)!\n");
    EXPECT_TRUE(contains(r.trace, "rp_set_route_type"));
    EXPECT_FALSE(contains(r.trace, "check_required_files"));
    EXPECT_FALSE(contains(r.trace, "disclaimer_enter"));
}

TEST_F(HeadlessRun, MapDataBufferOutOfMemory) {
    data_present();
    set_field(80, "1");
    gvm_hmi_config().memory_mode = 1;  // the filler below comes from the arena too
    // Leave the arena room for the records and work buffers, not for the
    // 4 MB map-data buffer.
    void* filler = AllocMemory(GVM_ARENA_SIZE - 5 * 1048576);
    ASSERT_NE(filler, nullptr);
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.messages, "[System ERROR] Navi system start up fail because can not alloc enough memory.\n");
    EXPECT_FALSE(contains(r.trace, "rp_init"));
    EXPECT_EQ(gvm_hmi_arena_info().use_count, 1) << "a failed start gives its blocks back";
    gvm_hmi_free_memory(filler);
}

TEST_F(HeadlessRun, MainTickPeriod) {
    data_present();
    headless_result slow = run("+10500 quit\n");
    set_field(91, "1");
    headless_result fast = run("+10500 quit\n");
    EXPECT_EQ(count_of(slow.trace, "tmc_age_tick"), 3);
    EXPECT_EQ(count_of(fast.trace, "tmc_age_tick"), 10);
    EXPECT_EQ(count_of(fast.trace, "day_night_check"), 10) << "every duty of every tick";
}

// The voice output takes the track map (the map view with the shortcut
// bar) as its reduced mode: no camera alerts while it is shown.
TEST_F(HeadlessRun, VoiceOutputFollowsTheTrackMap) {
    data_present();
    ASSERT_EQ(run("+100 quit\n").rc, 0);
    const gvm_snd_hooks& hooks = gvm_snd_get_hooks();
    ASSERT_NE(hooks.reduced_mode, nullptr);
    gvm_hmi_track_map_flag() = 1;
    EXPECT_EQ(hooks.reduced_mode(), 1);
    gvm_hmi_track_map_flag() = 0;
    EXPECT_EQ(hooks.reduced_mode(), 0);
}

// The middle of the disclaimer's accept button at 800 x 480 (the demo
// kit's layout: 100 x 50 at (541, 430)).
#define STARTUP_TEST_ACCEPT "590 454"

TEST_F(HeadlessRun, TapsAndKeysSwitchScreens) {
    struct row {
        const char* script;
        int32_t screen;
    };
    const row rows[] = {
        {"+100 tap 400 240\n", GVM_SCREEN_DISCLAIMER},                                  // not on a button
        {"+100 tap " STARTUP_TEST_ACCEPT "\n", GVM_SCREEN_MAIN_MAP},                    // disclaimer accepted
        {"+100 tap " STARTUP_TEST_ACCEPT "\n+100 tap 400 240\n", GVM_SCREEN_MAIN_MAP},  // the bare map does nothing
        {"+100 tap " STARTUP_TEST_ACCEPT "\n+100 tap 50 450\n", GVM_SCREEN_MAIN_MENU},  // the map's menu button
        {"+100 tap " STARTUP_TEST_ACCEPT "\n+100 tap 50 450\n+100 key RETURN\n",
         GVM_SCREEN_MAIN_MAP},                                                              // the menu's back
        {"+100 down " STARTUP_TEST_ACCEPT "\n+100 move 410 250\n", GVM_SCREEN_DISCLAIMER},  // no pen-up, no tap
        {"+100 key F1\n", GVM_SCREEN_DISCLAIMER},                                           // not a device key
    };
    for (const row& c : rows) {
        data_present();
        headless_result r = run(std::string(c.script) + "+100 quit\n");
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(gvm_hmi_get_current_screen(), c.screen) << c.script;
    }
}

TEST_F(HeadlessRun, DecliningTheDisclaimerQuitsWithoutSaving) {
    data_present();
    headless_result r = run("+100 key ESCAPE\n+5000 quit\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(contains(r.trace, "device_exit"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/NaviParamsDH/NaviParams.brv"));
    EXPECT_EQ(r.trace.back(), "card_watch_stop");
    EXPECT_EQ(count_of(r.trace, "tmc_age_tick"), 0) << "the program ended at the key, not at the scripted quit";
}

TEST_F(HeadlessRun, PenDownCountsAsTap) {
    data_present();
    set_field(59, "1");
    run("+100 down " STARTUP_TEST_ACCEPT "\n+100 up 400 240\n+100 quit\n");
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP) << "the real pen-up is ignored";
    data_present();
    run("+100 down " STARTUP_TEST_ACCEPT "\n+100 down 50 450\n+100 quit\n");
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MENU);
}

TEST_F(HeadlessRun, StrictPressDropsASecondPenDown) {
    data_present();
    set_field(50, "1");
    set_field(59, "0");
    // The disclaimer accepts on the pen-up; then two pen-downs on the map's
    // menu button with no pen-up between: only the first counts.
    run("+100 tap " STARTUP_TEST_ACCEPT "\n+100 down 50 450\n+100 down 50 450\n+100 up 50 450\n+100 quit\n");
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MENU);
}

// A worker thread's requests run on the user-interface thread while the
// worker waits in its send; the worker then reads its record.
namespace {
plat_event* g_ready = nullptr;
void signalling_draw(const gvm_screen* r) {
    plat_event_set(g_ready);
    gvm_hmi_default_screen_record(r->id).draw(r);
}
}  // namespace

TEST_F(HeadlessRun, WorkerRequestsAndOutsideMessages) {
    data_present();
    set_field(13, "0");
    g_ready = plat_event_create(true, false);
    gvm_screen disclaimer = gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER);
    disclaimer.draw = signalling_draw;
    gvm_hmi_install_screen(disclaimer);
    gvm_worker_request fix_req{0, 0, 0, 55}, demo_end{0, 0, 0, 77}, unknown{0, 0, 0, 99};
    uint16_t fix_status = 0, quality = 0;
    bool on_ui = true;
    std::thread worker([&] {
        if (!plat_event_wait(g_ready, 20000)) return;
        on_ui = plat_on_ui_thread();
        gvm_hmi_send_ui_request(2027, &fix_req);
        fix_status = gvm_hmi_get_settings()->fix_status;
        quality = gvm_hmi_get_nav_state()->gps_fix.satellites;
        gvm_hmi_send_ui_request(4025, &demo_end);  // no demonstration drive runs
        gvm_hmi_send_ui_request(9999, &unknown);
        plat_window* w = gvm_hmi_get_main_window();
        plat_send_message(w, PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0);
        plat_send_message(w, PLAT_WM_COMMAND, (1u << 16) | PLAT_CMD_NEW_FIX, 0);
        plat_copydata cd{1, 0, nullptr};
        plat_send_message(w, PLAT_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cd));
        plat_post_message(w, PLAT_WM_CLOSE, 0, 0);
    });
    headless_result r = run("");
    worker.join();
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER));
    plat_event_destroy(g_ready);
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(on_ui);
    EXPECT_EQ(fix_status, GVM_GPS_STATUS_REPLAYED);
    EXPECT_EQ(quality, 6);
    EXPECT_EQ(demo_end.result, 77) << "a request whose condition fails does nothing";
    EXPECT_EQ(unknown.result, 99);
    // The handler's first hand-over only redraws; a second would have found
    // the disclaimer, which takes no fixes.
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::first) << "777 with a high word is not the fix command";
    EXPECT_EQ(gvm_hmi_nav_command_pending(), GVM_NAV_PENDING_NONE) << "outside commands are off";
}

// A second start while one runs returns 0 at once and raises the first.
TEST_F(HeadlessRun, SecondInstanceReturnsZero) {
    data_present();
    g_ready = plat_event_create(true, false);
    gvm_screen disclaimer = gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER);
    disclaimer.draw = signalling_draw;
    gvm_hmi_install_screen(disclaimer);
    int child_rc = -100;
    std::string child_err = dir_ + "/child.err";
    std::thread worker([&] {
        if (!plat_event_wait(g_ready, 20000)) return;
        std::string navi = std::string(GVM_BIN_DIR) + "/navi";
        std::vector<std::string> env = {"GVM_BACKEND=headless", "GVM_RUNTIME_DIR=" + dir_ + "/run",
                                        "GVM_DATA_DIR=" + dir_ + "/data", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, child_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string data_option = "--data", data = dir_ + "/data";
        char* argv[] = {navi.data(), data_option.data(), data.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, navi.c_str(), &fa, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            child_rc = WIFEXITED(status) ? WEXITSTATUS(status) : -200;
        }
        posix_spawn_file_actions_destroy(&fa);
        plat_post_message(gvm_hmi_get_main_window(), PLAT_WM_CLOSE, 0, 0);
    });
    headless_result r = run("");
    worker.join();
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER));
    plat_event_destroy(g_ready);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(child_rc, 0);
    std::ifstream err(child_err);
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("配置文件"), std::string::npos) << "the second instance never reads the configuration";
}

// A runtime folder others can enter (or somebody else's) cannot hold the
// instance lock safely: the start fails before anything is read or written.
TEST_F(HeadlessRun, AnOpenRuntimeFolderRefusesTheStart) {
    data_present();
    chmod((dir_ + "/run").c_str(), 0755);
    headless_result r = run("");
    EXPECT_EQ(r.rc, -1);
    EXPECT_NE(r.messages.find("runtime folder " + dir_ + "/run is open to other users (mode 0755)"), std::string::npos)
        << r.messages;
    EXPECT_EQ(count_of(r.trace, "alloc_app_context"), 0) << "nothing started";
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/NaviParamsDH")) << "no parameter file written";
}

// The host's words reach the context, and the window goes where the
// configuration puts it, with the screen's size.
namespace {
int host_transform(int32_t*, int32_t*) { return 0; }
}  // namespace

TEST_F(HeadlessRun, HostWordsAndWindowPlacement) {
    data_present();
    set_field(82, "12034");  // x * 1000 + y
    g_ready = plat_event_create(true, false);
    gvm_screen disclaimer = gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER);
    disclaimer.draw = signalling_draw;
    gvm_hmi_install_screen(disclaimer);
    int x = -1, y = -1, w = -1, h = -1;
    std::thread worker([&] {
        if (!plat_event_wait(g_ready, 20000)) return;
        plat_get_window_rect(gvm_hmi_get_main_window(), &x, &y, &w, &h);
        plat_post_message(gvm_hmi_get_main_window(), PLAT_WM_CLOSE, 0, 0);
    });
    uintptr_t host[16] = {};
    host[0] = reinterpret_cast<uintptr_t>(&host_transform);
    headless_result r = run("", host);
    worker.join();
    gvm_hmi_install_screen(gvm_hmi_default_screen_record(GVM_SCREEN_DISCLAIMER));
    plat_event_destroy(g_ready);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gvm_hmi_get_app_context()->transform), host[0]);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
}
