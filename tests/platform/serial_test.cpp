#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// A pseudo-terminal pair stands in for a GPS receiver on a serial line.
struct pty_pair {
    int master = -1;
    std::string slave;
    pty_pair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    }
    ~pty_pair() {
        if (master >= 0) close(master);
    }
};

TEST(Serial, PseudoTerminalCarriesBytesAtASetBaudRate) {
    pty_pair p;
    ASSERT_FALSE(p.slave.empty());
    plat_serial_set_device(3, p.slave.c_str());
    plat_serial* s = plat_serial_open(3, 4800);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(plat_serial_get_baud(s), 4800u);
    for (uint32_t rate : {9600u, 115200u, 250000u, 31250u}) {  // the last two have no termios constant
        EXPECT_TRUE(plat_serial_set_baud(s, rate)) << rate;
        EXPECT_EQ(plat_serial_get_baud(s), rate);
    }

    const char nmea[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    ASSERT_EQ(write(p.master, nmea, sizeof nmea - 1), static_cast<ssize_t>(sizeof nmea - 1));
    std::string got;
    char buf[32];
    while (got.size() < sizeof nmea - 1) {
        int n = plat_serial_read(s, buf, sizeof buf, 2000);
        ASSERT_GT(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, nmea) << "raw mode: no line editing, CR kept";

    EXPECT_EQ(plat_serial_write(s, "PING", 4), 4);
    char back[8] = {};
    ssize_t n = 0;
    while (n < 4) {
        ssize_t k = read(p.master, back + n, static_cast<size_t>(4 - n));
        ASSERT_GT(k, 0);
        n += k;
    }
    EXPECT_EQ(std::string(back, 4), "PING");

    EXPECT_EQ(plat_serial_read(s, buf, sizeof buf, 0), 0) << "nothing waiting: 0 at once";
    plat_serial_close(s);
    plat_serial_set_device(3, nullptr);
}

TEST(Serial, OpenFailsCleanly) {
    EXPECT_EQ(plat_serial_open_path("/nonexistent/tty", 9600), nullptr);
    EXPECT_EQ(plat_serial_open_path("/dev/null", 9600), nullptr) << "not a terminal";
    EXPECT_EQ(plat_serial_open(0, 9600), nullptr);
    EXPECT_EQ(plat_serial_read(nullptr, nullptr, 1, 0), -1);
}

}  // namespace
