// The replay command's library: a log file and a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/gps/nmea_fixture.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

// Replays a small recorded log through the replay library, from a file and through a
// pseudo-terminal, and compares the printed text with one expected report. Both tests capture
// output with the same helper, so file and serial input must print identical text. The GSV
// sentence comes first because a satellite group closes only when another sentence follows, here
// the GGA.
const std::string k_log = nmea("$GPGSV,1,1,02,07,45,120,33,09,10,200,") +
                          nmea("$GPGGA,123519,2232.1234,N,11402.5000,E,1,08,0.9,545.4,M,46.9,M,,") +
                          nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,5.2,084.4,150324,,") +
                          nmea("$GPRMC,123520,V,,,,,,,150324,,");

// Latitude 2232.1234 is 22 + 32.1234/60 = 22.53539 degrees, and 5.2 knots x 1.852 gives 9.63 km/h.
// The void second RMC zeroes the speed but keeps the earlier altitude and course; its flags gain
// bit 3, so 0x1 becomes 0x9.
const char* k_expected =
    "fix 12:35:19 lat 22.5353900 lon 114.0416667 alt 545 m speed 9.63 km/h course 84 used 8 flags 0x1 status 0\n"
    "satellites 2 with-signal 1 7/45/120/33 9/10/200/0\n"
    "fix 12:35:20 no-position alt 545 m speed 0.00 km/h course 84 used 8 flags 0x9 status 1\n"
    "satellites 2 with-signal 1 7/45/120/33 9/10/200/0\n";

std::string run(const gvm_nmea_replay_options& opt, int* rc) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    *rc = gvm_nmea_replay(opt, out);
    // Closing flushes the stream and settles buf and len, so it must come before they are read;
    // the buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

std::filesystem::path out_dir() {
    const char* d = std::getenv("GVM_TEST_OUT");
    std::filesystem::path p = d ? d : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace

TEST(NmeaReplay, LogInAnyDeliverySizeAndMode) {
    std::filesystem::path log = out_dir() / "replay_test.log";
    // The temporary stream closes at the end of this statement, so the log is complete on disk
    // before the replay opens it.
    std::ofstream(log, std::ios::binary) << k_log;
    // One and seven bytes split sentences across deliveries; 4096 holds the whole log in one.
    for (uint32_t chunk : {1u, 7u, 4096u}) {
        gvm_nmea_replay_options opt;
        opt.path = log.string();
        opt.chunk = chunk;
        int rc = -1;
        EXPECT_EQ(run(opt, &rc), k_expected) << chunk;
        EXPECT_EQ(rc, 0);
    }
    // Mode 2 with one sentence per delivery posts each fix.
    std::filesystem::path one = out_dir() / "replay_one.log";
    std::ofstream(one, std::ios::binary) << nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,5.2,084.4,150324,,");
    gvm_nmea_replay_options opt;
    opt.path = one.string();
    opt.feed_mode = 2;
    int rc = -1;
    std::string out = run(opt, &rc);
    EXPECT_EQ(out.rfind("fix 12:35:19 lat 22.5353900", 0), 0u) << out;

    opt.path = (out_dir() / "no-such.log").string();
    run(opt, &rc);
    EXPECT_EQ(rc, 2) << "a log that cannot be read is a missing input";
}

TEST(NmeaReplay, PseudoTerminalThroughThePlatformSerialPort) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave_path = ptsname(master);
    // Keep the slave open in raw mode so the text written now waits for the reader.
    int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Raw mode stops echo and CR translation, which would alter the CR LF line ends.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    ASSERT_EQ(write(master, k_log.data(), k_log.size()), static_cast<ssize_t>(k_log.size()));

    gvm_nmea_replay_options opt;
    opt.path = slave_path;
    opt.baud = 9600;
    // The open terminal gives no end of file, so the count of the log's two RMC sentences ends the
    // replay.
    opt.max_fixes = 2;
    int rc = -1;
    EXPECT_EQ(run(opt, &rc), k_expected);
    EXPECT_EQ(rc, 0);
    close(slave);
    close(master);
}
