// navi-http-get's run: the loopback behaviours and a URL through the
// program's worker, message 3025 and finished callback.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "tools/http-get/lib/http_get_tool.h"
#include "tools/http-get/lib/loopback_server.h"

namespace {

// What one run of the tool leaves behind: its exit code and all it wrote to the two streams.
struct run_output {
    int rc;
    std::string out, err;
};

// Reads from the start, since the stream stands at its end after being written, and takes bytes by
// count, so zero bytes survive. It also closes the stream: the caller must not use or close `f`
// afterwards.
std::string read_all(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// The tool writes to temporary files, which vanish when read_all closes them.
run_output run(const gvm_http_get_options& opt) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int rc = gvm_http_get_run(opt, out, err);
    return {rc, read_all(out), read_all(err)};
}

TEST(NaviHttpGet, ServesChunkedAndFetchesItThroughTheWorker) {
    // With a behaviour named in the first field, the second is just the path to ask for; with the
    // first field empty, as in the next test, the second is a whole URL. The third names the
    // output file, empty for none.
    run_output r = run({"chunked", "/tmc/x", "", 0, 0});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "result 0 (ok), status 1 (data), 416 bytes, progress 0 416\n");
}

TEST(NaviHttpGet, FetchesAUrlFromAnyLocalServer) {
    gvm_loopback_server server({{gvm_loopback_kind::content_length, 416, ""}}, 1, 20000);
    // Checked before the port is used in the URL below.
    ASSERT_TRUE(server.listening());
    std::string body_file = ::testing::TempDir() + "navi-http-get-body";
    run_output r = run({"", "http://127.0.0.1:" + std::to_string(server.port()) + "/tmc/y?z=1", body_file, 0, 0});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "result 0 (ok), status 1 (data), 416 bytes, progress 0 416\n");
    ASSERT_EQ(server.requests().size(), 1u);
    // The request line up to its carriage return is 24 characters: 4 for "GET ", 10 for the path
    // with its query, 1 space, 8 for the version and the return itself. This shows that the query
    // is sent along.
    EXPECT_EQ(server.requests()[0].substr(0, 24), "GET /tmc/y?z=1 HTTP/1.1\r");
    std::FILE* f = std::fopen(body_file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string body = read_all(f);
    std::vector<uint8_t> want = gvm_loopback_body(416);
    EXPECT_EQ(body, std::string(want.begin(), want.end()));
    std::remove(body_file.c_str());
}

// A download that fails half way writes nothing: the file named by -o
// keeps what it held, and no partial file is left beside it.
TEST(NaviHttpGet, AFailedDownloadLeavesTheOutputAsItWas) {
    namespace fs = std::filesystem;
    // The folder belongs to this test alone, because the count of its entries below must be 1, the
    // body file itself.
    const fs::path dir = fs::path(::testing::TempDir()) / "navi-http-get-failed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path body = dir / "body";
    std::FILE* f = std::fopen(body.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    // Closing flushes "old" to the disk before the tool runs.
    std::fclose(f);
    // One download breaks off within the body, the other gets a status that is not 2xx. The second
    // pass starts from the file as the first left it.
    for (const char* behaviour : {"cut-half", "404"}) {
        SCOPED_TRACE(behaviour);
        const run_output r = run({behaviour, "/x", body.string(), 0, 0});
        EXPECT_EQ(r.rc, 1) << r.err;
        f = std::fopen(body.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_all(f), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file";
    }
    fs::remove_all(dir);
}

// Exit code 1 stands for a download that failed and still prints its result line; 2 is for
// arguments refused beforehand, with nothing on the output stream.
TEST(NaviHttpGet, FailuresAndBadArguments) {
    run_output r = run({"404", "/x", "", 0, 0});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "result 1006 (status not 2xx), status 0 (failed), 0 bytes, progress\n");
    r = run({"", "http://127.0.0.1:" + std::to_string(gvm_loopback_closed_port()) + "/x", "", 0, 0});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "result 1002 (connect failed), status 2 (no connection), 0 bytes, progress\n");
    // In turn: another scheme, no host, port 0, a space in the host, and no scheme at all.
    for (const char* bad : {"ftp://host/x", "http://", "http://host:0/x", "http://a b/x", "127.0.0.1/x"}) {
        r = run({"", bad, "", 0, 0});
        EXPECT_EQ(r.rc, 2) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
    }
    r = run({"no-such-behaviour", "/x", "", 0, 0});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("no-such-behaviour"), std::string::npos);
}

}  // namespace
