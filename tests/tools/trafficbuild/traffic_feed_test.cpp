// The traffic service side of the builder: snapshots the download accepts
// (stored or compressed, with descriptors and the update time), the
// requested zone read from a request line, and the command's --serve with
// --render downloading its own snapshot through the program's worker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "device/http/http_client.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/byte_order.h"
#include "tests/tools/command_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

namespace {

// Builds snapshots with trafficbuild_snapshot, feeds the bytes to gvm_tmc_check_snapshot and reads
// fields back from the unpacked buffer at fixed offsets. Request lines are checked as plain
// strings, with -1 for no usable zone. The last test runs the built command in a folder named
// after the running test, which is emptied first so files of an earlier run cannot satisfy its
// existence checks. The folder helper must be called from inside a test, as it takes the name from
// the current test.
std::filesystem::path plat_test_dir() {
    const char* o = std::getenv("GVM_TEST_OUT");
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path p =
        std::filesystem::path(o && *o ? o : std::filesystem::temp_directory_path().string()) / "trafficbuild" /
        info->name();
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

TEST(TrafficFeed, SnapshotsReadBackAsWritten) {
    std::vector<gvm_tmc_event> events;
    // Locations repeat in runs of 37 and speeds cycle through 0 to 96: i = 9999 gives parcel
    // 69994, location 40270, speed 8.
    for (uint32_t i = 0; i < 10000; ++i) events.push_back({i * 7 + 1, 40000 + i / 37, static_cast<uint8_t>(i % 97)});
    for (const bool compress : {true, false}) {
        trafficbuild_snapshot_contents contents;
        // Stored events get no help from compression in staying under the reply limit: at 28 bytes
        // each, 3000 take 84000 bytes where 10000 would take 280000.
        contents.events = compress ? events : std::vector<gvm_tmc_event>(events.begin(), events.begin() + 3000);
        contents.descriptors = {{5, 9, "Ring"}, {6, 9, std::string(80, 'n')}};
        contents.update_time = "202612161015";
        contents.compress = compress;
        const std::vector<uint8_t> s = trafficbuild_snapshot(contents);
        ASSERT_FALSE(s.empty());
        EXPECT_LT(s.size(), GVM_TMC_HTTP_BUFFER_SIZE) << "a reply the client takes";
        // The check receives no capacity for this buffer, so it has to be full size.
        std::vector<uint8_t> out(GVM_TMC_SNAPSHOT_SIZE);
        const gvm_tmc_snapshot_info info =
            gvm_tmc_check_snapshot(s.data(), static_cast<uint32_t>(s.size()), out.data());
        ASSERT_EQ(info.kind, gvm_tmc_reply_kind::snapshot) << compress;
        EXPECT_EQ(info.events, contents.events.size());
        EXPECT_EQ(info.descriptors, 2u);
        // Events start at byte 40, so the last of 3000 is at 40 + 2999 * 28 = 84012.
        const gvm_tmc_event last = gvm_tmc_read_event(out.data() + 40 + (info.events - 1) * 28);
        EXPECT_EQ(last.location_id, contents.events.back().location_id);
        // Byte 48 is 8 bytes into the first event's record.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 48), 12), "202612161015");
        // One descriptor size further skips "Ring" and lands on the entry with the 80-character
        // name.
        const uint8_t* d1 = out.data() + gvm_tmc_descriptor_offset(info.events) + GVM_TMC_DESCRIPTOR_SIZE;
        EXPECT_EQ(gvm_get_u32(d1), 6u);
        EXPECT_EQ(gvm_get_u32(d1 + GVM_TMC_DESC_AT_GROUP), 9u);
        EXPECT_EQ(d1[GVM_TMC_DESC_AT_NAME + 63], 0) << "the name is cut and terminated";
    }
    trafficbuild_snapshot_contents bad;
    bad.update_time = "2026-12-16";
    EXPECT_TRUE(trafficbuild_snapshot(bad).empty());
}

TEST(TrafficFeed, RequestedZoneOfARequestLine) {
    EXPECT_EQ(trafficbuild_requested_zone("GET http://h/tmc/x.ums?cdid=4101&cpid=1&verid=V HTTP/1.1\r\n"), 4101);
    // The header line's cdid=9 must not override the 7 of the request line.
    EXPECT_EQ(trafficbuild_requested_zone("GET /x?cpid=1&cdid=7 HTTP/1.1\r\nHost: cdid=9\r\n"), 7);
    EXPECT_EQ(trafficbuild_requested_zone("GET /x?cdid=&cpid=1 HTTP/1.1\r\n"), -1);
    // Trailing letters reject the value as a whole; it is not read as 12.
    EXPECT_EQ(trafficbuild_requested_zone("GET /x?cdid=12a HTTP/1.1\r\n"), -1);
    EXPECT_EQ(trafficbuild_requested_zone("GET /x HTTP/1.1\r\nX: ?cdid=5\r\n"), -1);
}

TEST(TrafficServe, DownloadsItsOwnSnapshotAndDrawsIt) {
    const std::filesystem::path dir = plat_test_dir();
    std::string error;
    ASSERT_TRUE(kit_copy::make(dir / "kit", &error)) << error;
    const command_result r = run_command(
        std::string(GVM_BIN_DIR) + "/navi-trafficbuild --map " + (dir / "kit").string() + " --out " +
        (dir / "democity").string() + " --jams 40 --seed 1 --serve 0 --life 60 --render " + (dir / "traffic").string());
    ASSERT_EQ(r.code, 0) << r.output;
    std::smatch m;
    // The 40 events are those asked for with --jams 40. This has to be an ASSERT: without a match
    // the drawn count is empty text and std::stoi would throw.
    ASSERT_TRUE(std::regex_search(
        r.output, m,
        std::regex("state 3 zone ([0-9]+) events 40 update [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} "
                   "drawn ([0-9]+)\n")))
        << r.output;
    EXPECT_GT(std::stoi(m[2].str()), 0) << r.output;
    // The --render value is a prefix, to which the picture names add _5000.png and _20000.png.
    EXPECT_TRUE(std::filesystem::exists(dir / "traffic_5000.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "traffic_20000.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "kit" / "TMC" / "filelist.brv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "kit" / "NaviParamsDH" / "TMC.brv"));
    std::filesystem::remove_all(dir / "kit");
}

}  // namespace
