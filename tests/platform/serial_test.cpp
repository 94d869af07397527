/*
 * Exercises the serial port calls on the slave end of a pseudo-terminal, while the test plays the
 * device on the master end. A port is opened by path, or by a number to which a path was tied
 * before. Bytes then go both ways, and failed opens, exclusive use, purging and the control lines
 * are checked.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// A pseudo-terminal pair stands in for a GPS receiver on a serial line.
struct pty_pair {
    // Stays -1 if the pair cannot be opened. The slave path is empty after any failed step, which
    // is what the tests check.
    int master = -1;
    std::string slave;
    pty_pair() {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after it is granted and unlocked. ptsname returns a buffer
        // the library may reuse, so the name is copied into the string.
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
    // The size leaves out the string's closing zero, which is not part of the sentence.
    ASSERT_EQ(write(p.master, nmea, sizeof nmea - 1), static_cast<ssize_t>(sizeof nmea - 1));
    std::string got;
    char buf[32];
    // The sentence has 70 bytes and the buffer 32, so at least three reads are needed, and each
    // may return less than it asked for.
    while (got.size() < sizeof nmea - 1) {
        int n = plat_serial_read(s, buf, sizeof buf, 2000);
        // 0 is a time-out and -1 an error; stopping on either keeps the loop from running forever.
        ASSERT_GT(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, nmea) << "raw mode: no line editing, CR kept";

    EXPECT_EQ(plat_serial_write(s, "PING", 4), 4);
    char back[8] = {};
    ssize_t n = 0;
    // The master may hand the four bytes over in pieces, so they are gathered at a growing offset.
    while (n < 4) {
        ssize_t k = read(p.master, back + n, static_cast<size_t>(4 - n));
        ASSERT_GT(k, 0);
        n += k;
    }
    EXPECT_EQ(std::string(back, 4), "PING");

    EXPECT_EQ(plat_serial_read(s, buf, sizeof buf, 0), 0) << "nothing waiting: 0 at once";
    plat_serial_close(s);
    // The number's path outlives the port, so it is cleared for later tests.
    plat_serial_set_device(3, nullptr);
}

TEST(Serial, OpenFailsCleanly) {
    plat_serial_status st = plat_serial_status::ok;
    EXPECT_EQ(plat_serial_open_path("/nonexistent/tty", 9600, &st), nullptr);
    EXPECT_EQ(st, plat_serial_status::cannot_open);
    // Set back to ok before each call, so every failure has to write the status itself.
    st = plat_serial_status::ok;
    EXPECT_EQ(plat_serial_open_path("/dev/null", 9600, &st), nullptr) << "not a terminal";
    EXPECT_EQ(st, plat_serial_status::cannot_open);
    st = plat_serial_status::ok;
    EXPECT_EQ(plat_serial_open(0, 9600, &st), nullptr);
    EXPECT_EQ(st, plat_serial_status::cannot_open);
    EXPECT_EQ(plat_serial_read(nullptr, nullptr, 1, 0), -1);
    EXPECT_FALSE(plat_serial_purge(nullptr));
    EXPECT_FALSE(plat_serial_set_lines(nullptr, true, true));
}

TEST(Serial, APortHasOneReaderAtATime) {
    pty_pair p;
    ASSERT_FALSE(p.slave.empty());
    plat_serial_status st = plat_serial_status::cannot_open;
    plat_serial* first = plat_serial_open_path(p.slave.c_str(), 4800, &st);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(st, plat_serial_status::ok);
    // The status still holds ok from the first open, so the refusal must overwrite it.
    EXPECT_EQ(plat_serial_open_path(p.slave.c_str(), 4800, &st), nullptr) << "held by the first reader";
    EXPECT_EQ(st, plat_serial_status::cannot_open);
    plat_serial_close(first);
    // The terminal's exclusive mode went with the close.
    plat_serial* again = plat_serial_open_path(p.slave.c_str(), 9600, &st);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(st, plat_serial_status::ok);
    plat_serial_close(again);
}

TEST(Serial, PurgeLinesAndErrorsOnAPseudoTerminal) {
    pty_pair p;
    ASSERT_FALSE(p.slave.empty());
    plat_serial* s = plat_serial_open_path(p.slave.c_str(), 9600);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(write(p.master, "stale bytes", 11), 11);
    char buf[32];
    usleep(100000);  // the terminal layer moves the bytes to the slave's queue on a worker of its own
    EXPECT_TRUE(plat_serial_purge(s));
    // Waits 50 ms rather than 0, so bytes that were only late would still be caught.
    EXPECT_EQ(plat_serial_read(s, buf, sizeof buf, 50), 0) << "what waited is gone";
    ASSERT_EQ(write(p.master, "new", 3), 3);
    // Purging drops what had arrived but does not stop the line: later bytes come through.
    EXPECT_EQ(plat_serial_read(s, buf, sizeof buf, 2000), 3);
    EXPECT_TRUE(plat_serial_set_lines(s, true, true)) << "no modem lines: nothing to set, no error";
    EXPECT_TRUE(plat_serial_set_lines(s, false, true));
    EXPECT_EQ(plat_serial_clear_errors(s), 0u) << "a pseudo-terminal counts no line errors";
    plat_serial_close(s);
}

}  // namespace
