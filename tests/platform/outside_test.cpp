#include "plat_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace plat_test;

namespace {

class Outside : public headless_window {};

// Connects without the platform's client (the folder through a descriptor,
// so long test paths fit the socket address).
int raw_connect(const std::string& path) {
    auto slash = path.find_last_of('/');
    int dir = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY);
    std::string via = "/proc/self/fd/" + std::to_string(dir) + path.substr(slash);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, via.c_str(), sizeof a.sun_path - 1);
    int r = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(dir);
    if (r != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs the UI loop until `count` messages of id `msg` arrived.
void pump_until(uint32_t msg, size_t count) {
    while (recorder::of(msg).size() < count) {
        plat_msg m;
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
        if (recorder::of(msg).size() < count) plat_wait_message(PLAT_INFINITE);
    }
}

TEST_F(Outside, SocketIsPrivateToTheUser) {
    std::string path = plat_outside_socket_path();
    ASSERT_FALSE(path.empty());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may enter the folder";
}

TEST_F(Outside, CopyDataAndNmeaReachTheWindow) {
    struct got_copy {
        uintptr_t data;
        std::string bytes;
    } copy{};
    std::string nmea;
    recorder::hook = [&](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_COPYDATA) {
            auto* cd = reinterpret_cast<const plat_copydata*>(lp);
            copy.data = cd->data;
            copy.bytes.assign(static_cast<const char*>(cd->bytes), cd->size);
        }
        if (m == PLAT_WM_NMEA_TEXT) nmea.assign(reinterpret_cast<const char*>(lp), wp);
        return plat_def_window_proc(w, m, wp, lp);
    };
    int r1 = -9, r2 = -9;
    std::thread client([&] {
        const char cmd[] = "\x01\x00\x00\x00(\0T\0N\0C\0,\0";
        r1 = plat_outside_send(PLAT_OUTSIDE_COPYDATA, cmd, sizeof cmd - 1);
        r2 = plat_outside_send(PLAT_OUTSIDE_NMEA, "$GPGGA,1*00\r\n", 13);
    });
    pump_until(PLAT_WM_NMEA_TEXT, 1);
    client.join();
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(copy.data, 1u);
    EXPECT_EQ(copy.bytes, std::string("(\0T\0N\0C\0,\0", 10));
    EXPECT_EQ(nmea, "$GPGGA,1*00\r\n");
}

TEST_F(Outside, OversizedFramesAreRefused) {
    std::vector<char> big(PLAT_OUTSIDE_MAX_FRAME + 1, 'x');
    EXPECT_EQ(plat_outside_send(PLAT_OUTSIDE_NMEA, big.data(), big.size()), -2);

    // A client that claims a longer frame is cut off unread.
    int fd = raw_connect(plat_outside_socket_path());
    ASSERT_GE(fd, 0);
    uint8_t head[8] = {2, 0, 0, 0, 0, 0, 0, 0};
    uint32_t len = PLAT_OUTSIDE_MAX_FRAME + 1;
    std::memcpy(head + 4, &len, 4);
    ASSERT_EQ(write(fd, head, 8), 8);
    char c;
    EXPECT_EQ(read(fd, &c, 1), 0) << "the listener closed the connection";
    close(fd);

    // A frame of an unknown kind is answered 1 and nothing is delivered;
    // the listener still serves the next client.
    std::thread client([] {
        EXPECT_EQ(plat_outside_send(77, "abc", 3), -3);
        EXPECT_EQ(plat_outside_send(PLAT_OUTSIDE_NMEA, "ok", 2), 0);
    });
    pump_until(PLAT_WM_NMEA_TEXT, 1);
    client.join();
    EXPECT_EQ(recorder::of(PLAT_WM_NMEA_TEXT).size(), 1u);
    EXPECT_TRUE(recorder::of(PLAT_WM_COPYDATA).empty());
}

// A peer that sends half a frame, or trickles one byte at a time, holds up
// nobody: another sender is served at once, and the slow ones are cut off
// when their frame's time (about 2 s) is up.
TEST_F(Outside, StalledPeersHoldUpNobody) {
    using clock = std::chrono::steady_clock;
    const std::string path = plat_outside_socket_path();
    const int stalled = raw_connect(path);
    ASSERT_GE(stalled, 0);
    const uint8_t half[3] = {2, 0, 0};
    ASSERT_EQ(write(stalled, half, sizeof half), 3);
    const int trickler = raw_connect(path);
    ASSERT_GE(trickler, 0);
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const uint8_t head[8] = {2, 0, 0, 0, 100, 0, 0, 0};
        for (int i = 0; trickling && i < 30; ++i) {
            if (send(trickler, head + i % 8, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const auto start = clock::now();
    int sent = -9;
    auto took = clock::duration{};
    std::thread client([&] {
        sent = plat_outside_send(PLAT_OUTSIDE_NMEA, "$GPRMC*00\r\n", 11);
        took = clock::now() - start;
    });
    pump_until(PLAT_WM_NMEA_TEXT, 1);
    client.join();
    EXPECT_EQ(sent, 0);
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "served beside the stalled peers";
    // Both slow peers find their connection closed within the frame time.
    for (int fd : {stalled, trickler}) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        char c;
        EXPECT_LE(recv(fd, &c, 1, 0), 0);
    }
    EXPECT_LT(clock::now() - start, std::chrono::milliseconds(3500));
    trickling = false;
    trickle.join();
    close(stalled);
    close(trickler);
}

TEST_F(Outside, SecondInstanceIsToldAndCanRaiseTheFirst) {
    EXPECT_EQ(plat_instance_lock("_TEMPLATEDLG_EXE_MUTEX_NAVI"), plat_instance::first);
    std::atomic<bool> done{false};
    bool raised = false;
    // A second process opens the lock file anew; so does this thread.
    std::thread second([&] {
        int fd = open((runtime / "_TEMPLATEDLG_EXE_MUTEX_NAVI.lock").c_str(), O_RDWR);
        EXPECT_GE(fd, 0);
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is held";
        close(fd);
        raised = plat_raise_running_instance();
        done = true;
    });
    while (!done) plat_wait_message(5);  // answers the raise request when it comes
    second.join();
    EXPECT_TRUE(raised);
    EXPECT_TRUE(recorder::log.empty()) << "the raise request is the platform's own, not the program's";
    EXPECT_EQ(plat_instance_lock("bad/name"), plat_instance::failed);
}

}  // namespace
