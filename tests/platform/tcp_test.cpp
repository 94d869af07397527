/*
 * Tests the TCP client calls against a listener in the same process. The system completes
 * connections into the listener's backlog, so a client can connect before anyone accepts, or
 * without it. A time-out, a cancelled wait and the peer's close all make a receive return 0;
 * plat_tcp_closed tells the last from the other two.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// A listener on a free loopback port.
struct listener {
    int fd = -1;
    uint16_t port = 0;
    listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind lets the system pick a free one, which getsockname
        // then reports in network byte order.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~listener() { close(fd); }
};

TEST(Tcp, ExchangesBytesAndTimesOut) {
    listener l;
    std::thread server([&] {
        int c = accept(l.fd, nullptr, nullptr);
        char buf[16];
        ssize_t n = read(c, buf, sizeof buf);
        // A failed read gives -1, which would become a huge length as size_t; it is taken as no
        // bytes.
        std::string reply = "GOT " + std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        write(c, reply.data(), reply.size());
        close(c);
    });
    plat_socket* s = plat_tcp_connect("localhost", l.port, 2000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(plat_tcp_send(s, "GET", 3, 1000), 3);
    std::string got;
    char buf[16];
    // TCP keeps no message borders, so the reply may come in pieces; the server's close ends the
    // loop.
    for (;;) {
        int n = plat_tcp_recv(s, buf, sizeof buf, 2000);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    server.join();
    EXPECT_EQ(got, "GOT GET");
    EXPECT_TRUE(plat_tcp_closed(s)) << "the peer closed";
    plat_tcp_close(s);
}

TEST(Tcp, ReceiveTimesOutWithNothingSent) {
    listener l;
    plat_socket* s = plat_tcp_connect("127.0.0.1", l.port, 2000);  // sits in the backlog, never answered
    ASSERT_NE(s, nullptr);
    char c;
    EXPECT_EQ(plat_tcp_recv(s, &c, 1, 10), 0);
    EXPECT_FALSE(plat_tcp_closed(s));
    plat_tcp_close(s);
}

TEST(Tcp, ConnectFailures) {
    uint16_t port;
    {
        // Borrows a free port number and gives it up at the end of the block, so the connection is
        // refused.
        listener l;
        port = l.port;
    }  // closed: nothing listens there now
    plat_tcp_failure why = plat_tcp_failure::none;
    EXPECT_EQ(plat_tcp_connect("127.0.0.1", port, 1000, &why), nullptr);
    EXPECT_EQ(why, plat_tcp_failure::connect) << "refused";
    EXPECT_EQ(plat_tcp_connect("", 80, 1000, &why), nullptr);
    EXPECT_EQ(why, plat_tcp_failure::lookup);
    // The .invalid ending is reserved and never resolves.
    EXPECT_EQ(plat_tcp_connect("no-such-host.invalid", 80, 1000, &why), nullptr);
    EXPECT_EQ(why, plat_tcp_failure::lookup);
}

TEST(Tcp, CancelWordEndsEveryWait) {
    listener l;
    // The receives below are not given this word, yet obey it: the socket keeps its address from
    // the connect, so it must outlive the socket.
    uint32_t cancel = 0;
    // Starts as a failure, so success has to write none.
    plat_tcp_failure why = plat_tcp_failure::lookup;
    plat_socket* s = plat_tcp_connect("127.0.0.1", l.port, 2000, &why, &cancel);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(why, plat_tcp_failure::none);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        plat_atomic_store(&cancel, 1);
    });
    char c;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(plat_tcp_recv(s, &c, 1, PLAT_INFINITE), 0) << "cancelled reads as a time-out";
    // The store comes after about 50 ms; the wide limit allows for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(plat_tcp_closed(s));
    stopper.join();
    // Ending one wait does not clear the word, so even an endless wait returns at once.
    EXPECT_EQ(plat_tcp_recv(s, &c, 1, PLAT_INFINITE), 0) << "the word stays set";
    plat_tcp_close(s);
}

}  // namespace
