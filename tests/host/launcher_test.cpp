#include "host/host_block.h"
#include "platform/plat_fixture.h"
#include "platform/platform.h"
#include "tests/tools/command_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path test_dir(const char* leaf) { return plat_test::out_dir(leaf, "launcher"); }

// A data folder with a resolution folder but no configuration in it: navi
// takes it, and the program's start fails.
fs::path data_without_configuration() {
    const fs::path data = test_dir("data");
    fs::create_directories(data / "RES_320x240_H");
    return data;
}

// Runs navi with the arguments (already quoted for the shell), output and
// errors together.
command_result run_navi(const std::string& args, const std::string& env = "") {
    return run_command(env + " " + std::string(GVM_BIN_DIR) + "/navi " + args);
}

TEST(Launcher, OptionsAndClearMessages) {
    struct c {
        const char* args;
        int code;
        const char* says;
    };
    fs::path empty = test_dir("empty");
    const std::string e = empty.string();
    const c cases[] = {
        {"--help", 0, "--data DIR"},
        {"--size 800", 2, "--size 800: wants WIDTHxHEIGHT"},
        {"--size 1024x600", 2,
         "--size 1024x600: the program has no layout for this display; the sizes there are: "
         "240x320 320x240 400x234 480x234 640x480 800x480 480x272 400x240 240x292 480x640 "
         "480x240"},
        {"--backend x11", 2, "--backend x11: is sdl or headless"},
        {"--nonsense", 2, "--nonsense: unknown option"},
        {"--traffic 127.0.0.1", 2, "--traffic 127.0.0.1: wants HOST:PORT"},
        {"--traffic 127.0.0.1:0", 2, "--traffic 127.0.0.1:0: wants HOST:PORT"},
        {"--traffic 127.0.0.1:65536", 2, "--traffic 127.0.0.1:65536: wants HOST:PORT"},
        {"--traffic a/b:80", 2, "--traffic a/b:80: wants HOST:PORT"},
        {"--data", 2, "--data: needs a value"},
        {"--data /nonexistent/kit", 2, "data folder /nonexistent/kit does not exist (choose one with --data)"},
        {nullptr, 1, "libgvmnavi.so is missing"},
    };
    for (const c& k : cases) {
        std::string args = k.args ? k.args : "--data " + e + " --program " + e;
        command_result r = run_navi(args);
        EXPECT_EQ(r.code, k.code) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(k.says), std::string::npos) << args << "\n" << r.output;
        if (k.code == 2) {
            EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << args << ": one line\n" << r.output;
        }
    }
    // A folder named as the script would run the program for ever.
    command_result r = run_navi("--backend headless --script " + e + " --frames " + e + " --data " +
                                data_without_configuration().string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("the script " + e + " is not a file"), std::string::npos) << r.output;
}

TEST(Launcher, RunsTheLibraryHeadless) {
    fs::path data = data_without_configuration(), frames = test_dir("frames"), run = test_dir("run");
    fs::permissions(run, fs::perms::owner_all);
    command_result r =
        run_navi("--backend headless --size 320x240 --data " + data.string() + " --frames " + frames.string(),
                 "GVM_RUNTIME_DIR=" + run.string());
    // An empty data folder has no configuration: the program's failed start
    // (-1) comes back as navi's exit code.
    EXPECT_EQ(r.code, 255) << r.output;
    EXPECT_TRUE(fs::exists(frames / "navi-default-script.txt")) << "a headless run without a script gets one";
    EXPECT_EQ(r.output.find("frame written"), std::string::npos) << "no frame, no claim of one";
}

// Without --frames a headless run writes into a folder of its own in the
// user's cache folder and says which; the folder it was started from (a
// read-only source tree, say) gets nothing, and a second run writes into
// another folder.
TEST(Launcher, HeadlessFramesGoToARunFolderInTheCacheFolder) {
    fs::path data = data_without_configuration(), run = test_dir("run"), cache = test_dir("cache"),
             cwd = test_dir("readonly_cwd");
    fs::permissions(run, fs::perms::owner_all);
    fs::remove_all(cache / "gvmnavi");
    fs::permissions(cwd, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const auto headless_run = [&] {
        command_result r = run_command("cd " + cwd.string() + " && GVM_RUNTIME_DIR=" + run.string() +
                                       " XDG_CACHE_HOME=" + cache.string() + " " + std::string(GVM_BIN_DIR) +
                                       "/navi --backend headless --size 320x240 --data " + data.string());
        const std::string says = "frames go to " + (cache / "gvmnavi" / "frames").string() + "/";
        const size_t at = r.output.find(says);
        EXPECT_NE(at, std::string::npos) << r.output;
        if (at == std::string::npos) return fs::path();
        const size_t from = at + std::string("frames go to ").size();
        return fs::path(r.output.substr(from, r.output.find('\n', from) - from));
    };
    const fs::path first = headless_run(), second = headless_run();
    fs::permissions(cwd, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(first / "navi-default-script.txt")) << first;
    EXPECT_TRUE(fs::exists(second / "navi-default-script.txt")) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), cache / "gvmnavi" / "frames");
    EXPECT_TRUE(fs::is_empty(cwd)) << "nothing lands in the working folder";
}

// With neither a cache nor a home folder the frames go to a run folder in a
// folder of the user's own in /tmp, closed to others, apart from the runtime
// folder.
TEST(Launcher, WithoutAHomeTheFramesGoToAClosedFolderApartFromTheRuntimeFolder) {
    fs::path data = data_without_configuration(), run = test_dir("run");
    fs::permissions(run, fs::perms::owner_all);
    command_result r =
        run_command("env -u HOME -u XDG_CACHE_HOME GVM_RUNTIME_DIR=" + run.string() + " " + std::string(GVM_BIN_DIR) +
                    "/navi --backend headless --size 320x240 --data " + data.string());
    const fs::path base = "/tmp/gvmnavi-frames-" + std::to_string(getuid());
    const std::string says = "frames go to " + (base / "frames").string() + "/";
    const size_t at = r.output.find(says);
    ASSERT_NE(at, std::string::npos) << r.output;
    const size_t from = at + std::string("frames go to ").size();
    const fs::path frames = r.output.substr(from, r.output.find('\n', from) - from);
    EXPECT_TRUE(fs::exists(frames / "navi-default-script.txt")) << r.output;
    EXPECT_EQ(fs::status(base).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    fs::remove_all(frames);
}

// A data folder without any of the program's data: one line naming it and
// --data, exit code 2, before the program starts.
TEST(Launcher, AFolderWithoutDataIsNamed) {
    const fs::path empty = test_dir("no_data"), run = test_dir("run");
    fs::permissions(run, fs::perms::owner_all);
    const std::string env = "GVM_RUNTIME_DIR=" + run.string();
    command_result r = run_command("cd " + empty.string() + " && " + env + " " + std::string(GVM_BIN_DIR) +
                                   "/navi --backend headless");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_EQ(r.output, "navi: the data folder " + empty.string() +
                            " holds no navigation data (no NAVIMAP.BRV, no RES_ folder): name one with --data DIR "
                            "(navi-datakit --out DIR makes the demo kit)\n");
    EXPECT_TRUE(fs::is_empty(empty)) << "nothing of the program ran";
}

// A runtime folder others can enter would let a second navi run beside the
// first: navi refuses to start (or to send) and names the folder.
TEST(Launcher, RefusesARuntimeFolderOthersCanEnter) {
    fs::path data = test_dir("data"), frames = test_dir("frames"), run = test_dir("open_run");
    fs::permissions(run,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::replace);
    const std::string env = "GVM_RUNTIME_DIR=" + run.string();
    const std::string says = "runtime folder " + run.string() + " is open to other users (mode 0755)";
    command_result r = run_navi("--backend headless --data " + data.string() + " --frames " + frames.string(), env);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(data / "NaviParamsDH")) << "nothing of the program ran";
    r = run_navi("--send '(TNC,'", env);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << "not an empty socket path: " << r.output;
}

intptr_t record_copydata(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp);
std::u16string g_text;
uintptr_t g_word = 0;
std::atomic<bool> g_got{false};
intptr_t record_copydata(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_COPYDATA) {
        auto* cd = reinterpret_cast<const plat_copydata*>(lp);
        g_word = cd->data;
        g_text.assign(static_cast<const char16_t*>(cd->bytes), cd->size / 2);
        g_got = true;
    }
    return plat_def_window_proc(w, m, wp, lp);
}

// navi --send hands a command, as UTF-16 with data word 1, to the window of
// the running program.
TEST(Launcher, SendDeliversANavigationCommand) {
    fs::path run = test_dir("run");
    fs::permissions(run, fs::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.runtime_dir = run.string();
    ASSERT_EQ(plat_init(&c), 0);
    ASSERT_NE(plat_create_window("C", "T", &record_copydata), nullptr);
    command_result r;
    std::thread client([&] { r = run_navi("--send '(TNC,002,0,\xE4\xB8\xAD'", "GVM_RUNTIME_DIR=" + run.string()); });
    while (!g_got) plat_wait_message(5);
    client.join();
    plat_shutdown();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(g_word, 1u);
    EXPECT_EQ(g_text, u"(TNC,002,0,\u4E2D");

    r = run_navi("--send '(TNC,'", "GVM_RUNTIME_DIR=" + run.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no navigator is running"), std::string::npos) << r.output;
}

TEST(HostBlock, DefaultTransformCancelsThePositioningOffsets) {
    // What positioning does with a fix (x, y) through the host transform.
    auto through = [](int32_t x, int32_t y, int32_t* mx, int32_t* my) {
        uint32_t rx = 0, ry = 0;
        auto sx = static_cast<int32_t>(x * 1.024), sy = static_cast<int32_t>(y * 1.024);
        if (gvm_host_identity_transform(0, 0, 0, 0, 0, 0, nullptr, nullptr) != 0 ||
            gvm_host_identity_transform(1, sx, sy, 50, 2000, 123456, &rx, &ry) != 0)
            return false;
        *mx = static_cast<int32_t>(rx * 0.9765625 + 333700.0);
        *my = static_cast<int32_t>(ry * 0.9765625 + 237300.0);
        return true;
    };
    const std::pair<int32_t, int32_t> fixes[] = {{410600000, 81160000}, {216000000, 4800000}, {561600000, 235200000}};
    for (auto [x, y] : fixes) {
        int32_t mx = 0, my = 0;
        ASSERT_TRUE(through(x, y, &mx, &my));
        EXPECT_NEAR(mx, x, 2);
        EXPECT_NEAR(my, y, 2);
    }
    uint32_t rx, ry;
    EXPECT_NE(gvm_host_identity_transform(1, 100, 100, 0, 0, 0, &rx, &ry), 0) << "below the offsets: not representable";
    EXPECT_NE(gvm_host_identity_transform(1, 1 << 30, 1 << 30, 0, 0, 0, nullptr, &ry), 0);
}

}  // namespace
