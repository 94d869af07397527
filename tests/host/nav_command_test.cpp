// End to end: a headless navigator on the demo kit with external control
// on, a command written by navi-mapbuild handed over by `navi --send`: the
// destination and via point land in the settings (kept in "NaviParams.brv"
// at the end of the run) and the route request is made; a command whose
// point lies outside the service area is refused with "无效格式".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/records/app_records.h"
#include "shell/params/main_params.h"
#include "tests/host/headless_run.h"
#include "tests/tools/command_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/mapbuild/lib/nav_command.h"

// The fixture lays out its own kit copy and runtime folder, spawns navi as a child process and
// then deals with it only from outside: further navi processes hand over commands, the redirected
// log shows the reaction, and signals end the run. The kit has to be configured before start(),
// and stop() has to come before the settings are read. Because the child runs on its own clock,
// send() and wait_for() poll in real time instead of expecting an immediate result.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using headless_run::k_accept_x;
using headless_run::k_accept_y;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as empty text, so wait_for() may poll before the log
    // exists.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Waits (real time) until the file holds the text.
bool wait_for(const fs::path& log, const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (read_text(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class NavCommandHost : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* o = std::getenv("GVM_TEST_OUT");
        // An unset and an empty variable both fall back to the temporary folder. The folder is
        // wiped next, so a log or settings file of an earlier run cannot satisfy the checks.
        dir_ = fs::path(o && *o ? o : fs::temp_directory_path().string()) / "nav_command_host";
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        std::string error;
        ASSERT_TRUE(kit_copy::make(dir_ / "kit", &error)) << error;
        configbuild_description d = configbuild_default(100);
        ASSERT_TRUE(configbuild_set(&d, 13, "1"));  // external control on
        std::vector<std::string> written;
        ASSERT_TRUE(configbuild_write_resolution_set(d, (dir_ / "kit").string(), &written, &error)) << error;
    }
    void TearDown() override {
        // Positive only between a successful start() and stop(). The guard matters: kill() with -1
        // would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        // Only the kit copy goes; the log and the script stay for looking into a failure until the
        // next SetUp.
        fs::remove_all(dir_ / "kit", ec);
    }
    // navi headless, the disclaimer accepted by a tap, running until it is
    // told to stop.
    void start() {
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before navi is spawned.
        std::ofstream(dir_ / "script.txt") << "+100 tap " << k_accept_x << " " << k_accept_y << "\n";
        const std::string navi = std::string(GVM_BIN_DIR) + "/navi";
        std::vector<std::string> args = {navi,
                                         "--backend",
                                         "headless",
                                         "--size",
                                         "800x480",
                                         "--data",
                                         (dir_ / "kit").string(),
                                         "--frames",
                                         dir_.string(),
                                         "--script",
                                         (dir_ / "script.txt").string()};
        std::vector<char*> argv;
        // argv points into the strings of args, which must therefore stay unchanged until the
        // spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string runtime = "GVM_RUNTIME_DIR=" + (dir_ / "run").string();
        std::vector<char*> envp;
        // An inherited value is dropped first, as with two entries of one name it is open which
        // the child would see. 16 is the length of "GVM_RUNTIME_DIR=".
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "GVM_RUNTIME_DIR=", 16) != 0) envp.push_back(*e);
        envp.push_back(runtime.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string log = (dir_ / "navi.log").string();
        // The actions run in this order in the child: output 1 goes to the log, then 2 becomes a
        // copy of it. Swapped, the error output would miss the log.
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        ASSERT_EQ(posix_spawn(&pid_, navi.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    // navi --send, tried until the navigator listens.
    int send(const std::string& command) {
        command_result r;
        for (int i = 0; i < 300; ++i) {
            // The sender gets the same runtime folder as the running navigator. The single quotes
            // keep the command one argument, which holds while it contains no single quote itself.
            r = run_command("GVM_RUNTIME_DIR=" + (dir_ / "run").string() + " " + GVM_BIN_DIR + "/navi --send '" +
                            command + "'");
            if (r.code == 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << r.output;
        return r.code;
    }
    int stop() {
        // Needs a started child, and waits without a time limit until it has ended.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The number may be reused once the child is reaped, so TearDown must not signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path log() const { return dir_ / "navi.log"; }
    fs::path dir_;
    pid_t pid_ = -1;
};

TEST_F(NavCommandHost, SendSetsDestinationAndViasAndAsksForTheRoute) {
    const std::string kit = (dir_ / "kit").string();
    std::string good, outside, error;
    ASSERT_EQ(mapbuild_nav_command(kit, 1, {410610000, 81170000}, {{410620000, 81180000}, {410590000, 81150000}}, &good,
                                   &error),
              0)
        << error;
    // Building this command succeeds although x is far from the kit's points, so the refusal has
    // to come from the navigator.
    ASSERT_EQ(mapbuild_nav_command(kit, 0, {100000000, 81170000}, {}, &outside, &error), 0) << error;

    start();
    ASSERT_EQ(send(good), 0);
    ASSERT_TRUE(wait_for(log(), "route request from", 60)) << read_text(log());
    EXPECT_NE(read_text(log()).find("destination 410610000,81170000, 2 via"), std::string::npos) << read_text(log());
    // Result 0 tells only that the command was handed over; the refusal shows in the log alone.
    ASSERT_EQ(send(outside), 0);
    ASSERT_TRUE(wait_for(log(), "无效格式", 60)) << read_text(log());
    EXPECT_EQ(stop(), 0) << read_text(log());

    // The settings kept at the end of the run: the first command's points,
    // the refused one changed nothing.
    const std::string params = read_text(dir_ / "kit" / "NaviParamsDH" / "NaviParams.brv");
    // A missing settings file reads as empty and stops here, before the copy could run past the
    // end.
    ASSERT_GE(params.size(), GVM_MAIN_SETTINGS_OFFSET + sizeof(gvm_settings));
    gvm_settings s{};
    std::memcpy(&s, params.data() + GVM_MAIN_SETTINGS_OFFSET, sizeof s);
    EXPECT_EQ(s.dest.set, 1);
    EXPECT_EQ(s.dest.x, 410610000);
    EXPECT_EQ(s.dest.y, 81170000);
    EXPECT_EQ(s.via_count, 2);
    EXPECT_EQ(s.via[0].x, 410620000);
    EXPECT_EQ(s.via[1].y, 81150000);
    EXPECT_NE(s.dest.name[0], 0) << "named from the map";
}

}  // namespace
