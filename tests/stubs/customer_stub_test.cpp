// The stand-in customer library as the program meets it: its GPS source (a
// recorded log paced by the program's clock, or a pseudo-terminal), and the
// prompts it plays through the platform's sound.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/customer/customer_abi.h"
#include "device/gps/gps_receiver.h"
#include "device/gps/nmea_fixture.h"
#include "platform/plat_fixture.h"
#include "platform/wav_image.h"
#include "stubs/customer/core/nmea_pacing.h"

namespace fs = std::filesystem;

namespace {

// Each test loads the library, names a GPS source in an environment variable and passes a start
// block with two callbacks. NMEA text comes back through feed into g_fed, which g_mu guards, and
// time is whatever the test stores in g_tick. Calling start begins capturing stderr and stop ends
// it, so a test can check the library's messages once its run is over.
std::mutex g_mu;
std::string g_fed;
// Milliseconds. Atomic because a test stores new values while the library may be calling tick from
// its reading thread.
std::atomic<uint32_t> g_tick{0};

// Text piles up rather than replacing what came before, so a sentence can be found even if it
// arrives in several pieces.
void feed(const char* data, int32_t length) {
    std::lock_guard lk(g_mu);
    g_fed.append(data, static_cast<size_t>(length));
}
uint32_t tick() { return g_tick; }

// Returns a copy made under the lock, so callers can search it while feed goes on appending.
std::string fed() {
    std::lock_guard lk(g_mu);
    return g_fed;
}

// Waits (real time, bounded) until the fed text holds `what`.
bool fed_soon(const std::string& what) {
    // 500 tries with 10 ms sleeps give up after about five seconds; a match returns at once.
    for (int i = 0; i < 500; ++i) {
        if (fed().find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Binary mode keeps the bytes exact. A file that can't be opened gives an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// dlsym gives an untyped address, so Fn must match the exported function's real signature; nothing
// checks it.
template <typename Fn>
Fn proc(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        sound = plat_test::out_dir("sound", "stubs");
        // The environment is set before dlopen, so the library sees it even if it reads it while
        // loading.
        setenv("GVM_BACKEND", "headless", 1);
        setenv("GVM_SOUND_DIR", sound.c_str(), 1);
        {
            std::lock_guard lk(g_mu);
            g_fed.clear();
        }
        g_tick = 0;
        // RTLD_NOW resolves undefined functions here, so a missing one fails the load with a
        // dlerror text instead of breaking in the middle of a test. RTLD_LOCAL keeps the library's
        // symbols out of global lookup, hence proc's use of the handle.
        lib = dlopen((std::string(GVM_BIN_DIR) + "/libnaviSCH.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp fails, and lib is null then.
        if (lib) dlclose(lib);
        for (const char* v : {"GVM_BACKEND", "GVM_SOUND_DIR", "GVM_COM1", "GVM_COM2"}) unsetenv(v);
    }

    // The port name is cut to fit its field and stays terminated. The block is a fixture member,
    // so it outlives this call. Capture starts before the first library call, and the block with
    // its callbacks is handed over before the GPS thread is started.
    void start(const char* port) {
        block = {};
        std::snprintf(reinterpret_cast<char*>(block.gps_port), GVM_CUS_PORT_NAME_SIZE, "%s", port);
        block.gps_baud = 4800;
        block.feed = feed;
        block.tick = tick;
        testing::internal::CaptureStderr();
        EXPECT_EQ(proc<gvm_cus_block_fn>(lib, "CusDLL_BeforSysInit")(&block), 1);
        EXPECT_EQ(proc<gvm_cus_word_fn>(lib, "CusDLL_StartUpGPSThread")(0), 1);
    }
    std::string stop() {
        // The exit call comes before the capture ends, so the message it prints is part of the
        // returned text.
        proc<gvm_cus_word_fn>(lib, "CusDLL_ExitNavi")(0);
        return testing::internal::GetCapturedStderr();
    }

    void* lib = nullptr;
    fs::path sound;
    gvm_cus_start_block block{};
};

TEST_F(StandIn, ReplaysALogAtItsFixTimesOnTheProgramsClock) {
    const fs::path log = plat_test::out_dir("log", "stubs") / "drive.nmea";
    std::ofstream(log, std::ios::binary) << "# three fixes a second apart\n"
                                         << nmea("$GPRMC,120000,A,2232.1000,N,11402.5000,E,5.0,090.0,150324,,")
                                         << nmea("$GPGGA,120000,2232.1000,N,11402.5000,E,1,07,1.0,10.0,M,,,,")
                                         << nmea("$GPRMC,120001,A,2232.1100,N,11402.5000,E,5.0,090.0,150324,,")
                                         << nmea("$GPRMC,120002,A,2232.1200,N,11402.5000,E,5.0,090.0,150324,,");
    setenv("GVM_COM1", log.c_str(), 1);
    start("COM1:");
    // The GGA sentence is the last one of the first second, so its arrival means the whole first
    // fix is in.
    ASSERT_TRUE(fed_soon("$GPGGA,120000"));
    // Real time passes while g_tick stands still, giving a replay that wrongly follows the wall
    // clock a chance to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fed().find("120001"), std::string::npos) << "the next fix waits for the program's clock";
    // One millisecond short of the one-second gap between 120000 and 120001, so the second fix
    // must still be held back.
    g_tick = 999;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fed().find("120001"), std::string::npos);
    g_tick = 1000;
    ASSERT_TRUE(fed_soon("$GPRMC,120001"));
    EXPECT_EQ(fed().find("120002"), std::string::npos);
    g_tick = 2000;
    ASSERT_TRUE(fed_soon("$GPRMC,120002"));
    const std::string said = stop();
    EXPECT_NE(said.find("customer: CusDLL_BeforSysInit port COM1: baud 4800"), std::string::npos) << said;
    EXPECT_NE(said.find("customer: CusDLL_ExitNavi"), std::string::npos) << said;
}

TEST_F(StandIn, ARecordedLogReachesTheFixRecord) {
    const fs::path log = fs::path(GVM_SHARED_DIR) / "testdata" / "nmea" / "bu353s4.log";
    if (!fs::exists(log)) GTEST_SKIP() << "no shared NMEA logs at " << log;
    const std::string text = read_all(log);
    // The last fix of the log: its UTC time of day.
    const size_t last = text.rfind("$GPRMC,");
    ASSERT_NE(last, std::string::npos);
    // Skips the seven characters of "$GPRMC," and takes the six digits of hhmmss. As a number,
    // 080000 becomes 80000, the same form as the integer utc_hhmmss compared below.
    const int32_t last_time = std::atoi(text.substr(last + 7, 6).c_str());
    const size_t first = text.find("$GP");
    ASSERT_NE(first, std::string::npos);
    setenv("GVM_COM1", log.c_str(), 1);
    start("COM1:");
    // The replay counts from the clock at its first fix.
    ASSERT_TRUE(fed_soon(text.substr(first, 30)));
    // A whole day in milliseconds, 86,400,000, which fits in 32 bits. One jump makes every fix
    // within a day of the first one due.
    g_tick = 24u * 3600 * 1000;
    ASSERT_TRUE(fed_soon(text.substr(last, 40)));
    stop();

    // The receiver keeps module state, so it is reset before use and again at the end, when the
    // local records given to it go out of scope.
    gvm_gps_reset_module();
    gvm_gps_fix fix{};
    // Starts as no fix, so a valid status below can only come from the text fed in.
    uint16_t status = GVM_GPS_STATUS_NO_FIX;
    uint32_t date = 0;
    gvm_gps_set_ui_hooks({nullptr, nullptr, nullptr});
    gvm_gps_set_date_word(&date);
    gvm_gps_start_receiver(&fix, &status);
    const std::string all = fed();
    gvm_gps_feed_nmea(all.data(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(status, GVM_GPS_STATUS_VALID);
    EXPECT_EQ(fix.utc_hhmmss, last_time);
    EXPECT_NE(fix.x, 0);
    EXPECT_NE(fix.y, 0);
    gvm_gps_reset_module();
}

TEST_F(StandIn, ReadsAReceiverOnAPseudoTerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt must both succeed before the other end of the pseudo-terminal can be
    // opened by name.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("GVM_COM2", ptsname(master), 1);
    start("COM2:");
    const std::string rmc = nmea("$GPRMC,080000,A,2232.1000,N,11402.5000,E,5.0,090.0,150324,,");
    bool seen = false;
    // The sentence is written again on each pass, since bytes sent before the library has the
    // terminal open and set up may not reach it. The loop ends at the first sighting.
    for (int i = 0; i < 50 && !seen; ++i) {
        ASSERT_EQ(write(master, rmc.data(), rmc.size()), static_cast<ssize_t>(rmc.size()));
        seen = fed_soon("$GPRMC,080000") || seen;
    }
    EXPECT_TRUE(seen);
    const std::string said = stop();
    EXPECT_NE(said.find("reading COM2:"), std::string::npos) << said;
    close(master);
}

// A 16-bit mono image at 8 kHz; `riff_extra` makes its RIFF size claim more
// than it holds.
std::vector<uint8_t> wav(uint32_t samples, uint32_t riff_extra = 0) {
    return test_wav_image({.rate = 8000, .samples = samples, .riff_extra = riff_extra});
}

TEST_F(StandIn, PlaysAPromptByteExactAndRefusesAMalformedOne) {
    start("COM9:");
    const auto play = proc<gvm_cus_play_sound_fn>(lib, "CusDLL_PlaySound");
    const auto playing = proc<gvm_cus_word_fn>(lib, "CusDLL_GetPlayingStatus");
    // 4000 samples at 8000 per second last 500 ms, which is why playing is still 1 at tick 499 and
    // 0 at tick 500.
    const std::vector<uint8_t> good = wav(4000);  // half a second
    gvm_cus_sound_request r{good.data(), static_cast<uint32_t>(good.size()), 0, 0};
    EXPECT_EQ(play(&r), 1);
    EXPECT_EQ(read_all(sound / "sound1.wav"), std::string(good.begin(), good.end()));
    EXPECT_EQ(playing(0), 1);
    g_tick = 499;
    EXPECT_EQ(playing(0), 1);
    g_tick = 500;
    EXPECT_EQ(playing(0), 0) << "done once its samples have had their time";

    // The RIFF size claims two bytes more than the image holds; the request's own length is still
    // the true one.
    const std::vector<uint8_t> bad = wav(4000, 2);
    gvm_cus_sound_request b{bad.data(), static_cast<uint32_t>(bad.size()), 0, 0};
    EXPECT_EQ(play(&b), 0);
    // A refused prompt must leave no file behind.
    EXPECT_FALSE(fs::exists(sound / "sound2.wav"));
    const std::string said = stop();
    EXPECT_NE(said.find("CusDLL_PlaySound refused"), std::string::npos) << said;
}

}  // namespace
