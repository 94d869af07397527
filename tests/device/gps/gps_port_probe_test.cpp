// One probe: what the reader counts as a receiver, and when it gives up.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device/gps/port_scan_fixture.h"

using namespace scan_test;

// Checks the tag search on plain buffers, then whole probes of a port backed by a pseudo-terminal.
// A test creates the line, maps its slave to a port number and may script bytes for it; the probe
// opens the port, collects bytes and decides. It ends with a receiver found, with a full buffer,
// at the probe time, or at once when the port cannot be opened. The mapping must be in place
// before the probe runs.
TEST(PortProbeBuffer, FindsTheTagsOfEveryTalkerTheFeedReadsAfterOffset0) {
    struct row {
        std::string text;
        int32_t offset;
    };
    // The offset is that of the tag itself, one past the dollar sign: in "xx$GPRMC,1" the dollar
    // is at 2 and the answer 3. A match at 0 counts as none, but a later tag is still found. The
    // last row gives its length because a plain C string would end at the first zero byte.
    const row rows[] = {
        {"xx$GPRMC,1", 3},
        {"GPRMC at the very start", -1},
        {"GPRMC first, then $GPGSV,3", 19},
        {"$PSRFTXT,Version", 1},
        {"$GNRMC,", 1},
        {"$GLGSV,", 1},
        {"$GBRMC,", 1},
        {"$BDGSV,", 1},
        {"$GARMC,", 1},
        {"$GPGGA,$GPGSA,$GPVTG,", -1},
        {"$XXRMC,$GPRM", -1},
        {std::string("\0\0\xFF$GPGSV", 9), 4},  // bytes before the tag may be anything
    };
    for (const row& r : rows) EXPECT_EQ(gvm_gps_find_in_buffer(r.text), r.offset) << r.text;
}

namespace {

// A pseudo-terminal whose bytes the test writes once the probe has opened the
// slave (seen as the slave's rate changing from 50 baud to the probe's).
struct scripted_line {
    int master = -1;
    std::string slave;
    std::thread writer;

    // A failure leaves slave empty, which a test can check. Raw mode keeps the terminal from
    // echoing or translating the scripted bytes.
    scripted_line() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        // The 50 baud mark must differ from the rate given to play, or the writer would start
        // before the probe has opened the slave.
        cfsetspeed(&t, B50);
        tcsetattr(master, TCSANOW, &t);
    }
    // The writer uses master, so it is joined before the descriptor closes; destroying a joinable
    // thread would also end the program.
    ~scripted_line() {
        if (writer.joinable()) writer.join();
        if (master >= 0) close(master);
    }
    // Writes each part when the probe reads at `rate`, pausing pause_ms
    // between the parts.
    void play(uint32_t rate, std::vector<std::string> parts, int pause_ms) {
        // The parts are copied into the thread because play returns while it is still running.
        writer = std::thread([this, rate, parts, pause_ms] {
            // Bounds the wait, so a probe that never opens the port cannot hang the join in the
            // destructor.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (gvm_pty_slave_rate(master) != rate && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // past the open's purge
            for (size_t i = 0; i < parts.size(); ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                (void)!write(master, parts[i].data(), parts[i].size());
            }
        });
    }
};

// 0x9C is not an ASCII character, so junk cannot form or complete a tag.
std::string junk(size_t n) { return std::string(n, '\x9C'); }

class PortProbe : public PortScan {
  protected:
    void SetUp() override {
        PortScan::SetUp();
        // A copy: a test that shortens probe.settings leaves the fixture's own settings as they
        // were.
        probe.settings = settings;
        ASSERT_TRUE(gvm_gps_probe_create_events(probe));
    }
    void TearDown() override {
        gvm_gps_probe_close_events(probe);
        PortScan::TearDown();
    }
    int32_t run(int port, uint32_t rate) {
        const auto t0 = std::chrono::steady_clock::now();
        int32_t r = gvm_gps_probe_port(probe, port, rate);
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        return r;
    }
    gvm_gps_probe probe;
    long long ms = 0;
};

}  // namespace

TEST_F(PortProbe, ASentenceTagIsTakenOnlyOnce200BytesAreIn) {
    scripted_line line;
    ASSERT_FALSE(line.slave.empty());
    gvm_scan_harness_map_port(4, line.slave.c_str());
    // The first part is 150 + 7 = 157 bytes with the tag complete, still below the minimum. The
    // second, 400 ms later, brings 257, so an answer before 400 ms would mean the tag alone was
    // enough.
    line.play(9600, {junk(150) + "$GPRMC,", junk(100)}, 400);
    EXPECT_EQ(run(4, 9600), GVM_GPS_PROBE_FOUND);
    EXPECT_GE(probe.count, GVM_GPS_PROBE_MIN_BYTES);
    EXPECT_GE(ms, 400) << "157 bytes with the tag were not enough";
    std::string_view text(reinterpret_cast<const char*>(probe.buffer.data()), probe.count);
    // The dollar sign follows 150 junk bytes at offset 150, which puts the tag at 151.
    EXPECT_EQ(gvm_gps_find_in_buffer(text), 151);
}

TEST_F(PortProbe, JunkOrATagAtOffset0Fails1024BytesIn) {
    for (std::string start : {std::string(), std::string("GPRMC,")}) {
        scripted_line line;
        gvm_scan_harness_map_port(6, line.slave.c_str());
        // 1500 bytes are more than the buffer holds, so the probe must stop on a full buffer with
        // input left over.
        line.play(4800, {start + junk(1500)}, 0);
        EXPECT_EQ(run(6, 4800), GVM_GPS_PROBE_NO_RECEIVER) << start;
        EXPECT_EQ(probe.count, GVM_GPS_PROBE_BUFFER_SIZE) << "decided by the bytes, not the time";
        EXPECT_LT(ms, static_cast<long long>(settings.probe_ms));
    }
}

TEST_F(PortProbe, ASilentPortFailsAtTheProbeTime) {
    scripted_line line;
    // Nothing is played: the port opens, but no byte ever arrives.
    gvm_scan_harness_map_port(2, line.slave.c_str());
    probe.settings.probe_ms = 300;
    EXPECT_EQ(run(2, 9600), GVM_GPS_PROBE_NO_RECEIVER);
    EXPECT_GE(ms, 300);
    EXPECT_EQ(probe.count, 0u);
}

TEST_F(PortProbe, AnAbsentPortAnswers1WithoutWaiting) {
    EXPECT_EQ(run(7, 4800), GVM_GPS_PROBE_CANNOT_OPEN);
    EXPECT_LT(ms, static_cast<long long>(settings.probe_ms) / 2);
}

TEST_F(PortProbe, ProbesLeaveNoDescriptorOrThread) {
    scripted_line line;
    gvm_scan_harness_map_port(3, line.slave.c_str());
    // Counted after the line exists, so that its own master descriptor is part of the baseline.
    const int fds = open_descriptors(), thread_count = threads();
    probe.settings.probe_ms = 50;
    for (uint32_t rate : {4800u, 9600u, 38400u}) EXPECT_EQ(run(3, rate), GVM_GPS_PROBE_NO_RECEIVER);
    EXPECT_EQ(run(8, 4800), GVM_GPS_PROBE_CANNOT_OPEN);
    EXPECT_EQ(open_descriptors(), fds);
    EXPECT_EQ(threads(), thread_count);
    EXPECT_EQ(probe.port, nullptr);
    EXPECT_EQ(probe.reader, nullptr);
    // A wait of 0 ms only polls: the event must already be set when the probe returns.
    EXPECT_TRUE(plat_event_wait(probe.free, 0)) << "no probe holds the port";
}
