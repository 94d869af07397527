// The HTTP client's socket-free pieces: the reply reader over replies held in
// memory (framing, bad lengths, cuts at every byte), the request text and
// the host forms it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/http/http_reply.h"
#include "tools/http-get/lib/memory_source.h"

namespace {

// Whole replies held in strings are fed to the reply reader, and its code, stored bytes and
// progress calls are compared with what the framing demands; the later tests check request text,
// targets, addresses and server settings the same way, by value. The helper read() wraps a string
// in a memory source that can deliver it in small pieces and end either closed or stalled.
// Progress comes through a plain function, so its calls reach the result through g_calls, which is
// set for the length of one read.
const std::string k_chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Letters repeat every 26 bytes, so a lost or doubled byte shifts the rest and shows in a
// comparison. A shorter body is a prefix of a longer one.
std::string body_of(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

struct progress_call {
    uint32_t total, received;
};
// Null outside read(); record() uses it unchecked, so the reader must not be given record anywhere
// else.
std::vector<progress_call>* g_calls = nullptr;
void record(const uint8_t*, uint32_t total, uint32_t received) { g_calls->push_back({total, received}); }

// Owns copies of everything, as the receive buffer is gone once read() returns.
struct read_result {
    gvm_http_reply reply;
    std::string body;
    std::vector<progress_call> calls;
};

// Here piece caps the bytes per receive, stall makes the end look like silence instead of a closed
// connection, and capacity is the size of the buffer the reader may fill.
read_result read(const std::string& reply, size_t piece = SIZE_MAX, bool stall = false,
                 size_t capacity = GVM_TMC_HTTP_BUFFER_SIZE) {
    std::vector<uint8_t> buf(capacity);
    gvm_http_memory_source m;
    m.data = {reinterpret_cast<const uint8_t*>(reply.data()), reply.size()};
    m.piece = piece;
    m.stall_at_end = stall;
    read_result r;
    g_calls = &r.calls;
    r.reply = gvm_tmc_http_read_reply(m.source(), buf, record);
    g_calls = nullptr;
    // Taken whatever the code is, so the part of a body that came before a failure can be checked
    // as well.
    r.body.assign(reinterpret_cast<const char*>(buf.data()), r.reply.length);
    return r;
}

// Progress starts at 0, grows, and never passes the length announced so far.
void expect_sound_progress(const read_result& r) {
    // A reply that fails before a length is known makes no progress calls, which is sound.
    if (r.calls.empty()) return;
    EXPECT_EQ(r.calls.front().received, 0u);
    for (size_t i = 0; i < r.calls.size(); ++i) {
        EXPECT_LE(r.calls[i].received, r.calls[i].total);
        if (i > 0) {
            EXPECT_GE(r.calls[i].received, r.calls[i - 1].received);
            // With chunks the total may grow as each new length is read, but it must not shrink.
            EXPECT_GE(r.calls[i].total, r.calls[i - 1].total);
        }
    }
    // The last call has to agree with the length in the reply, for failed reads too.
    EXPECT_EQ(r.calls.back().received, r.reply.length);
}

// The body is what must be in the buffer at the end, even next to an error code: a cut reply
// expects 1008 together with the bytes that arrived.
struct reply_case {
    const char* name;
    std::string reply;
    int32_t code;
    std::string body;
};

TEST(HttpReply, FramingAndMalformedReplies) {
    const std::string b416 = body_of(416), b5 = "hello";
    // Code 1005 stands for a reply that breaks the framing, 1006 for a well-formed one whose
    // status is outside the 200s, and 1008 for one that ends inside its body. Chunk lengths are
    // hexadecimal: 19000 is 65536 + 9*4096 = 102400, exactly the buffer, and 19001 is one too
    // many. Where lengths add up past the buffer, the first chunk stays stored and the second is
    // refused. A chunked reply counts as complete once its last chunk's length line is read, with
    // or without the closing empty line.
    const std::vector<reply_case> cases = {
        {"one chunk 1a0", k_chunked + "1a0\r\n" + b416 + "\r\n0\r\n\r\n", 0, b416},
        {"several chunks", k_chunked + "2\r\nhe\r\n3;ext=1\r\nllo\r\n0\r\n\r\n", 0, b5},
        {"upper-case hex, blanks, extension", k_chunked + "0005 ;x\r\nhello\r\n0\r\n\r\n", 0, b5},
        {"last chunk without trailer end", k_chunked + "5\r\nhello\r\n0\r\n", 0, b5},
        {"empty chunked body", k_chunked + "0\r\n\r\n", 0, ""},
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 0, b5},
        {"content length, blanks, any case", "HTTP/1.0 201 Created\r\ncontent-LENGTH:  5 \r\n\r\nhello", 0, b5},
        {"chunking wins over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         0, b5},
        {"no framing header reads a length line", "HTTP/1.1 200 OK\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, b5},
        {"status line without reason", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", 0, b5},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found", 1006, ""},
        {"500 chunked", "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 1006, ""},
        {"100 continue", "HTTP/1.1 100 Continue\r\n\r\n", 1006, ""},
        {"not HTTP", "FTP/1.1 200 OK\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 1005, ""},
        {"status not three digits", "HTTP/1.1 2000 OK\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 1005, ""},
        {"header without its empty line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nhello", 1005, ""},
        {"length ffffffff", k_chunked + "ffffffff\r\n" + b416, 1005, ""},
        {"length -1", k_chunked + "-1\r\n" + b416, 1005, ""},
        {"length zz", k_chunked + "zz\r\n" + b416, 1005, ""},
        {"length empty", k_chunked + "\r\n" + b416, 1005, ""},
        {"length 0x5", k_chunked + "0x5\r\nhello\r\n0\r\n\r\n", 1005, ""},
        {"length line over 1024 bytes", k_chunked + std::string(1030, '0') + "5\r\nhello\r\n0\r\n\r\n", 1005, ""},
        {"length over the buffer", k_chunked + "19001\r\n", 1005, ""},
        {"lengths adding up over the buffer", k_chunked + "19000\r\n" + body_of(102400) + "\r\n1\r\nx\r\n0\r\n\r\n",
         1005, body_of(102400)},
        {"content length over the buffer", "HTTP/1.1 200 OK\r\nContent-Length: 102401\r\n\r\n", 1005, ""},
        {"content length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", 1005, ""},
        {"content lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 1005,
         ""},
        {"chunk data not closed by CR LF", k_chunked + "2\r\nhello\r\n0\r\n\r\n", 1005, "he"},
        {"body cut", k_chunked + "1a0\r\n" + b416.substr(0, 208), 1008, b416.substr(0, 208)},
        {"cut before the next length line", k_chunked + "5\r\nhello\r\n", 1008, b5},
        {"cut in the closing CR LF", k_chunked + "5\r\nhello\r", 1008, b5},
        {"content length cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", 1008, b5},
        {"closed before the reply", "", 1005, ""},
    };
    for (const reply_case& c : cases) {
        SCOPED_TRACE(c.name);
        read_result whole = read(c.reply);
        EXPECT_EQ(whole.reply.code, c.code);
        EXPECT_EQ(whole.body, c.body);
        expect_sound_progress(whole);
        // Single-byte delivery splits every line end, length and chunk border across receives; the
        // outcome must not depend on how the bytes were grouped.
        read_result bytewise = read(c.reply, 1);
        EXPECT_EQ(bytewise.reply.code, c.code) << "delivered a byte at a time";
        EXPECT_EQ(bytewise.body, c.body);
    }
}

TEST(HttpReply, ProgressReportsEachPieceOfEveryChunk) {
    read_result r = read(k_chunked + "1a0\r\n" + body_of(416) + "\r\n0\r\n\r\n");
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].received, 0u);
    EXPECT_EQ(r.calls[1].received, 416u);
    EXPECT_EQ(r.calls[1].total, 416u);

    // 800 is hexadecimal for 2048. At 1024 bytes a piece that takes two receives or more, and with
    // the opening zero and the 3-byte chunk there are at least four calls.
    r = read(k_chunked + "800\r\n" + body_of(2048) + "\r\n3\r\nabc\r\n0\r\n\r\n");
    expect_sound_progress(r);
    ASSERT_GE(r.calls.size(), 4u) << "the receive goes in pieces of at most 1024 bytes";
    EXPECT_EQ(r.calls.front().total, 2048u) << "only the first chunk is known at the start";
    // The total grows to 2048 + 3 once the second length line has been read.
    EXPECT_EQ(r.calls.back().total, 2051u);
}

TEST(HttpReply, HeaderLimitIs1024BytesWithItsEmptyLine) {
    auto reply_with_header = [](size_t header_size) {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Pad: ";
        // Pads the header to the exact size, leaving 4 bytes for the closing line ends: 43 bytes
        // come before the padding, so 1024 takes 977 letters. A size below 47 would wrap the
        // unsigned subtraction.
        head += std::string(header_size - head.size() - 4, 'p') + "\r\n\r\n";
        EXPECT_EQ(head.size(), header_size);
        return head + "hello";
    };
    EXPECT_EQ(read(reply_with_header(1024)).reply.code, 0);
    EXPECT_EQ(read(reply_with_header(1025)).reply.code, 1005);
}

TEST(HttpReply, SilenceBeforeTheReplyIsNoReplyLaterSilenceCutsTheBody) {
    EXPECT_EQ(read("", SIZE_MAX, true).reply.code, 1007);
    // A server that stops inside its status line has not answered in time.
    EXPECT_EQ(read("HTTP/1.1 2", SIZE_MAX, true).reply.code, 1007);
    EXPECT_EQ(read("HTTP/1.1 200 OK\r", SIZE_MAX, true).reply.code, 1007);
    // One byte more than the case above completes the status line. From there on silence counts as
    // a broken header, 1005, and no longer as a missing reply, 1007.
    EXPECT_EQ(read("HTTP/1.1 200 OK\r\n", SIZE_MAX, true).reply.code, 1005);
    EXPECT_EQ(read("HTTP/1.1 2", SIZE_MAX, false).reply.code, 1005) << "closed, not stalled";
    // The length a is 10 and five bytes follow, so the silence falls inside the body.
    read_result r = read(k_chunked + "a\r\nhello", SIZE_MAX, true);
    EXPECT_EQ(r.reply.code, 1008);
    EXPECT_EQ(r.body, "hello");
}

TEST(HttpReply, NoByteLandsPastASmallBuffer) {
    // The announced 5 is checked against the capacity of 4 before anything is stored, hence length
    // 0 rather than four bytes of a refused chunk.
    read_result r = read(k_chunked + "5\r\nhello\r\n0\r\n\r\n", SIZE_MAX, false, 4);
    EXPECT_EQ(r.reply.code, 1005);
    EXPECT_EQ(r.reply.length, 0u);
    // A chunk that fills the buffer to its last byte is still accepted.
    r = read(k_chunked + "4\r\nhell\r\n0\r\n\r\n", SIZE_MAX, false, 4);
    EXPECT_EQ(r.reply.code, 0);
    EXPECT_EQ(r.body, "hell");
}

// Every cut of a good reply ends in 1005 before the first length is known,
// 1008 inside the body and 0 once the last chunk was announced; the bytes
// handed on are exactly the ones that arrived.
TEST(HttpReply, ReplyCutAtEveryByte) {
    const std::string body = body_of(40);
    const std::string head = k_chunked + "1e\r\n";
    // Two chunks, 1e = 30 bytes and a = 10 bytes, make up the 40; the second length line has an
    // extension, so cuts fall inside that as well.
    const std::string reply = head + body.substr(0, 30) + "\r\na;x\r\n" + body.substr(30) + "\r\n0\r\n\r\n";
    const size_t last = reply.size() - 2;  // "0\r\n" read: complete
    // Runs up to and including the full size, so the uncut reply is tested too.
    for (size_t cut = 0; cut <= reply.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Pieces of 7 bytes do not line up with the lines and chunks, so borders fall in the
        // middle of a receive.
        read_result r = read(reply.substr(0, cut), 7);
        // The head is 51 bytes and the reply 105, so last is 103: cuts 0 to 50 give 1005, 51 to
        // 102 give 1008, and 103 to 105 give 0. At 51 the length is known but no body byte has
        // come, which is already 1008.
        int32_t want = cut < head.size() ? 1005 : cut < last ? 1008 : 0;
        EXPECT_EQ(r.reply.code, want);
        // Compares the prefix of the length received; a wrong or misplaced byte fails at whichever
        // cut first lets it in.
        EXPECT_EQ(r.body, body.substr(0, r.body.size()));
        if (want == 0) {
            EXPECT_EQ(r.body, body);
        }
        expect_sound_progress(r);
    }
}

TEST(HttpRequest, TextByteForByte) {
    std::array<char, GVM_TMC_HTTP_REQUEST_SIZE> out;
    // The returned length leaves out the terminator, as the size checks below rely on.
    size_t n = gvm_tmc_http_build_request("traffic.example", "/tmc/x?a=1", out);
    EXPECT_EQ(std::string(out.data(), n),
              "GET /tmc/x?a=1 HTTP/1.1\r\nHost: traffic.example\r\nAccept: */*\r\nUser-Agent: GvmHttpApp\r\n"
              "Connection: Keep-Alive\r\n\r\n");
    // The text with its terminator fills the buffer exactly, one byte more does not fit.
    const size_t fixed = n - std::strlen("/tmc/x?a=1");
    // The slash and the padding together make out.size() - 1 - fixed characters, so the whole text
    // is out.size() - 1 long and its terminator takes the last byte.
    std::string path = "/" + std::string(out.size() - 1 - fixed - 1, 'p');
    EXPECT_EQ(gvm_tmc_http_build_request("traffic.example", path.c_str(), out), out.size() - 1);
    path += "p";
    // A text that does not fit gives 0 and not a shortened length, so a caller can tell it from a
    // usable request.
    EXPECT_EQ(gvm_tmc_http_build_request("traffic.example", path.c_str(), out), 0u);
}

TEST(HttpRequest, TargetsFitForARequestLine) {
    struct target_case {
        const char* host;
        const char* path;
        bool ok;
    };
    const target_case cases[] = {
        {"example.com", "/tmc/x", true},
        {"example.com", "http://example.com/tmc/get?cdid=1&cpid=2", true},
        {"", "/x", false},
        {nullptr, "/x", false},
        {"example.com", "", false},
        {"example.com", "tmc/x", false},
        {"example.com", "https://example.com/x", false},
        {"example.com", "/a b", false},
        {"example.com", "/a\r\nX-Injected: 1", false},
        {"example.com\r\nX-Injected: 1", "/x", false},
        {"exa mple.com", "/x", false},
        {"example.com", "/a\x7f", false},
        {"example.com", "/a\tb", false},
    };
    for (const target_case& c : cases) {
        // A null host cannot be turned into a std::string, so the label names it instead.
        SCOPED_TRACE(std::string(c.host ? c.host : "(null)") + " " + c.path);
        EXPECT_EQ(gvm_tmc_http_target_ok(c.host, c.path), c.ok);
    }
}

TEST(HttpRequest, DottedAddressesAreReadStrictly) {
    std::array<uint8_t, 4> a{};
    ASSERT_TRUE(gvm_tmc_http_parse_dotted("127.0.0.1", &a));
    EXPECT_EQ(a, (std::array<uint8_t, 4>{127, 0, 0, 1}));
    ASSERT_TRUE(gvm_tmc_http_parse_dotted("255.255.010.0", &a));
    // Read as octal, 010 would have been 8.
    EXPECT_EQ(a[2], 10) << "leading zeros are decimal";
    // Each part needs one to three digits and a value up to 255, with exactly four parts and
    // nothing after them. So 0004 is refused for its length, although its value would fit.
    for (const char* bad : {"256.0.0.1", "1.2.3.300", "1.2.3", "1.2.3.4.5", "1..3.4", "1.2.3.4 ", "1,2,3,4",
                            "1.2.3.0004", "a.b.c.d", "", "-1.2.3.4", "1.2.3.4/8"})
        EXPECT_FALSE(gvm_tmc_http_parse_dotted(bad, &a)) << bad;
}

TEST(HttpRequest, ServerSettingHostAndPort) {
    gvm_tmc_download_request r{};
    ASSERT_TRUE(gvm_tmc_http_parse_server("127.0.0.1:8080", &r));
    EXPECT_STREQ(r.host, "127.0.0.1");
    EXPECT_EQ(r.port, 8080u);
    EXPECT_EQ(r.numeric_host, 1u);
    // Uses the same struct as the parse above, so the port going from 8080 to 80 and numeric_host
    // from 1 to 0 shows that both are written even when the setting names no port.
    ASSERT_TRUE(gvm_tmc_http_parse_server("traffic.example", &r));
    EXPECT_STREQ(r.host, "traffic.example");
    EXPECT_EQ(r.port, 80u);
    EXPECT_EQ(r.numeric_host, 0u);
    for (const char* bad :
         {"", ":80", "host:", "host:0", "host:65536", "host:8x", "a b:80", "::1", "[::1]:80", "host:123456"}) {
        // A fresh struct with a known host for each setting: a refused one must leave the host
        // that was there before.
        gvm_tmc_download_request before{};
        std::strcpy(before.host, "kept");
        gvm_tmc_download_request after = before;
        EXPECT_FALSE(gvm_tmc_http_parse_server(bad, &after)) << bad;
        EXPECT_STREQ(after.host, "kept");
    }
    // The port is valid here, so the length of the host is what gets the setting refused.
    EXPECT_FALSE(gvm_tmc_http_parse_server((std::string(260, 'h') + ":80").c_str(), &r)) << "host too long";
}

}  // namespace
