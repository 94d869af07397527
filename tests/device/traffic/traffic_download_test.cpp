// The traffic download through the loopback traffic server: the request,
// snapshots accepted and refused, the state codes, the failure count and
// the switch-off, a zone change during a download, the age, and the
// look-ups of the loaded events.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_file_list.h"
#include "device/traffic/traffic_module.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/byte_order.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_expansion.h"
#include "platform/plat_fixture.h"
#include "tools/http-get/lib/loopback_server.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "traffic_fixture.h"

namespace traffic_test {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// What the hooks saw.
struct download_trace {
    int redraws = 0;
    int saves = 0;
    std::vector<std::u16string> messages;
    // Copies of the texts and notices, because the pointers given to the hooks are used only
    // during the call.
    std::vector<std::vector<uint8_t>> notices;
    // What the module is told is the current screen: by default one on which failures are
    // reported. Tests assign a quiet screen to change that.
    int32_t screen = 650100;
    int32_t map_screen = 1;
};
// The hooks are plain functions without captures, so they reach the current test's trace through
// this pointer. It is set before the hooks are installed and valid until TearDown.
download_trace* g_download = nullptr;

class TrafficDownload : public TrafficZoneTest {
  protected:
    download_trace seen;
    std::filesystem::path root;

    void SetUp() override {
        TrafficTest::SetUp();
        root = plat_test::out_dir("root", "traffic");
        plat_config c;
        c.backend = "headless";
        c.width = 320;
        c.height = 240;
        c.data_dir = root.string();
        c.runtime_dir = plat_test::out_dir("run", "traffic").string();
        std::filesystem::permissions(c.runtime_dir, std::filesystem::perms::owner_all);
        c.frame_dir = plat_test::out_dir("frames", "traffic").string();
        ASSERT_EQ(plat_init(&c), 0);
        plat_test::recorder::log.clear();
        // The download moves forward through window messages. The HTTP client is asked first, and
        // 1 means that it has dealt with the message; the others go on to the default handling.
        plat_test::recorder::hook = [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (gvm_tmc_http_on_message(m, wp, lp) == 1) return 0;
            return plat_def_window_proc(w, m, wp, lp);
        };
        ASSERT_NE(plat_create_window("TEST_CLASS", "Test", &plat_test::recorder::proc), nullptr);
        // Both modules keep their state outside the fixture, so it is reset here lest the failure
        // count or the loaded events of an earlier test leak into this one.
        gvm_tmc_http_reset_module();
        gvm_tmc_reset_download_module();
        g_download = &seen;
        place_in_zone();
        // The file list gives the name of the zone's location file, through which a loaded
        // snapshot gets its overlay without the test opening the file itself.
        std::ofstream(dir / "TMC" / "filelist.brv") << trafficbuild_file_list(zone);
        gvm_tmc_hooks h;
        h.current_screen = [] { return g_download->screen; };
        h.is_map_screen = [] { return g_download->map_screen; };
        h.full_redraw = [] { ++g_download->redraws; };
        h.save_zone_table = [] { ++g_download->saves; };
        h.show_message = [](const char16_t* text) { g_download->messages.emplace_back(text); };
        h.notify = [](const uint8_t* r) { g_download->notices.emplace_back(r, r + GVM_TMC_NOTIFY_SIZE); };
        h.tick_seconds = 3;
        gvm_tmc_set_hooks(h);
        gvm_tmc_clear_events();
    }
    void TearDown() override {
        // The modules are reset while the trace and the platform still exist, since the hooks use
        // g_download without checking it. The platform is shut down only after that.
        gvm_tmc_http_reset_module();
        gvm_tmc_reset_download_module();
        ctx->traffic_service = nullptr;
        ctx->car = nullptr;
        g_download = nullptr;
        plat_test::recorder::hook = nullptr;
        plat_shutdown();
        TrafficTest::TearDown();
    }

    uint32_t word(uint32_t at) const { return gvm_get_u32(table.data() + at); }

    // Runs the window's messages until the predicate holds or the time is up.
    bool pump_until(const std::function<bool()>& done, milliseconds limit = milliseconds(20000)) {
        // The deadline uses the steady clock, so a change of the system time cannot shorten or
        // extend the wait.
        const auto end = steady_clock::now() + limit;
        plat_msg m;
        while (!done()) {
            // Looked at only after the predicate, so a condition that already holds returns true
            // without any message being handled.
            if (steady_clock::now() >= end) return false;
            if (plat_peek_message(&m, 0, 0, true))
                plat_dispatch_message(&m);
            else
                plat_wait_message(10);
        }
        return true;
    }
    // One download from the server, to its finished callback.
    void fetch(uint16_t port) {
        const std::string server = "127.0.0.1:" + std::to_string(port);
        ASSERT_TRUE(gvm_tmc_set_server(server.c_str()));
        gvm_tmc_start_download();
        ASSERT_TRUE(gvm_tmc_download_started());
        // The request starts only while messages are pumped. A very quick one may have ended
        // before it was seen running, so a state other than idle is accepted as well. An ASSERT
        // that fails in here leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(pump_until([] { return gvm_tmc_http_running(); }, milliseconds(2000)) ||
                    gvm_tmc_get_state() != GVM_TMC_IDLE);
        ASSERT_TRUE(pump_until([] { return !gvm_tmc_http_running(); }));
        // The periodic timer stays armed; the next download starts only at it.
        gvm_tmc_pause_download();
    }

    // A snapshot of events on the city's first locations.
    std::vector<gvm_tmc_event> city_events(size_t n, uint8_t speed) const {
        std::vector<gvm_tmc_event> list;
        for (size_t i = 0; i < n && i < city().data.locations.size(); ++i) {
            // Steps through the locations seven at a time, wrapping round at the end, so that the
            // events are spread out and not taken from neighbours in the list.
            const trafficbuild_location& l = city().data.locations[i * 7 % city().data.locations.size()];
            list.push_back({l.location_id, l.parcel_id, speed});
        }
        return list;
    }
    std::vector<uint8_t> snapshot_of(const std::vector<gvm_tmc_event>& events, bool compress = true) const {
        trafficbuild_snapshot_contents contents;
        contents.events = events;
        // Two descriptors belong to the zone and one to zone 5, so a count over all records
        // differs from a count within the zone.
        contents.descriptors = {{7, zone, "Ring"}, {9, zone, "Centre"}, {11, 5, "Elsewhere"}};
        contents.compress = compress;
        return trafficbuild_snapshot(contents);
    }
};

TEST_F(TrafficDownload, SnapshotIsRequestedLoadedAndDrawn) {
    const std::vector<uint8_t> snap = snapshot_of(city_events(40, 10));
    ASSERT_FALSE(snap.empty());
    // The reply has to fit the client's receive buffer, otherwise the test would check the buffer
    // limit and not the loading.
    ASSERT_LT(snap.size(), GVM_TMC_HTTP_BUFFER_SIZE);
    trafficbuild_server server(zone, snap, {trafficbuild_answer::snapshot}, 4, 20000);
    ASSERT_TRUE(server.listening());
    fetch(server.port());
    ASSERT_EQ(server.requests().size(), 1u);
    // The whole request is compared byte for byte. The server was set with a port, yet neither the
    // request line nor the Host header carries it.
    EXPECT_EQ(server.requests()[0],
              "GET http://127.0.0.1/tmc/get_zone_traffic_snapshoot.ums?cdid=" + std::to_string(zone) +
                  "&cpid=1&verid=GVMNAVI01.00&zlibcomp=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Accept: */*\r\nUser-Agent: GvmHttpApp\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
    const uint8_t* events = nullptr;
    int32_t n = 0;
    ASSERT_EQ(gvm_tmc_get_payload(&events, &n), 0);
    EXPECT_EQ(n, 40);
    EXPECT_STREQ(gvm_tmc_format_update_time(), "2026-12-16 10:15");
    // All three descriptors are kept, but the look-ups by zone count only the zone's own: index 0
    // is id 7, index 1 is "Centre", and index 2 lies past the end and answers 0.
    EXPECT_EQ(gvm_tmc_get_record_count(), 3);
    EXPECT_EQ(gvm_tmc_count_area_records(zone), 2);
    EXPECT_STREQ(gvm_tmc_area_record_name(zone, 1), "Centre");
    EXPECT_EQ(gvm_tmc_area_record_id(zone, 0), 7u);
    EXPECT_EQ(gvm_tmc_area_record_id(zone, 2), 0u);
    EXPECT_EQ(settings->map_changed, 1);
    EXPECT_EQ(seen.redraws, 1) << "a map screen is current";
    // The file list named the zone's location file: the overlay draws.
    ASSERT_GT(gvm_tmc_event_index_count(ctx.get()), 0);
    const gvm_view_record v = record(20000, 0);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), 0);
    EXPECT_GT(gvm_tmc_last_draw_counts().lines, 0);
}

TEST_F(TrafficDownload, RefusedRepliesKeepTheLoadedEvents) {
    const std::vector<uint8_t> good = snapshot_of(city_events(12, 10));
    // One byte short of the 40 bytes a reply needs at least.
    std::vector<uint8_t> short_reply(good.begin(), good.begin() + 39);
    // The checksum sits in the first 4 bytes and covers everything from byte 4 on. It is computed
    // anew after each change, because otherwise every row would be refused for its CRC and the
    // check it is meant for would never be reached.
    auto with_crc = [](std::vector<uint8_t> s) {
        gvm_put_u32(s.data(), static_cast<uint32_t>(crc32(0, s.data() + 4, static_cast<uInt>(s.size() - 4))));
        return s;
    };
    std::vector<uint8_t> size_27 = good;
    gvm_put_u16(size_27.data() + GVM_TMC_SNAP_AT_EVENT_SIZE, 27);
    std::vector<uint8_t> long_stream = good;
    // The stream length is set to the size of the whole reply. As the stream begins only behind
    // the 40-byte header, it claims 40 bytes more than there are.
    gvm_put_u32(long_stream.data() + GVM_TMC_SNAP_AT_STREAM_LENGTH, static_cast<uint32_t>(good.size()));
    std::vector<uint8_t> more_events = good;
    // The stream inflates to 12 events while the header now promises 13.
    gvm_put_u16(more_events.data() + GVM_TMC_SNAP_AT_EVENT_COUNT, 13);
    std::vector<uint8_t> raw = snapshot_of(city_events(12, 10), false);
    std::vector<uint8_t> raw_cut(raw.begin(), raw.end() - 1);
    struct row {
        const char* what;
        std::vector<uint8_t> reply;
        trafficbuild_answer answer;
    };
    const row rows[] = {
        {"CRC mismatch", good, trafficbuild_answer::bad_crc},
        {"under 40 bytes", with_crc(short_reply), trafficbuild_answer::snapshot},
        {"event size 27", with_crc(size_27), trafficbuild_answer::snapshot},
        {"stream beyond the reply", with_crc(long_stream), trafficbuild_answer::snapshot},
        {"more events than inflated", with_crc(more_events), trafficbuild_answer::snapshot},
        {"raw data cut short", with_crc(raw_cut), trafficbuild_answer::snapshot},
    };
    // First a snapshot of 20 events, loaded and drawn.
    {
        // Twenty events, while the refused replies are built from 12. A count of 20 after each
        // refusal can therefore only be the old data.
        trafficbuild_server server(zone, snapshot_of(city_events(20, 10)), {trafficbuild_answer::snapshot}, 1, 20000);
        fetch(server.port());
        ASSERT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
    }
    // A copy, because the pointer leads to the live index, and comparing that with itself after a
    // refused reply would prove nothing.
    const std::vector<gvm_tmc_index_entry> index(gvm_tmc_event_index(ctx.get()),
                                                 gvm_tmc_event_index(ctx.get()) + gvm_tmc_event_index_count(ctx.get()));
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        trafficbuild_server server(zone, r.reply, {r.answer}, 1, 20000);
        fetch(server.port());
        // A refused reply ends as finished and not as loaded. The transfer itself worked, so it
        // does not count towards the failures that switch traffic off.
        EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_FINISHED);
        const uint8_t* events = nullptr;
        int32_t n = 0;
        ASSERT_EQ(gvm_tmc_get_payload(&events, &n), 0);
        EXPECT_EQ(n, 20);
        EXPECT_EQ(gvm_tmc_failure_count(), 0) << "data came: not a failed connection";
        ASSERT_EQ(gvm_tmc_event_index_count(ctx.get()), static_cast<int32_t>(index.size()));
        for (size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(gvm_tmc_event_index(ctx.get())[i].parcel_id, index[i].parcel_id);
        }
    }
    // Stored as it stands (stream length 0): used from offset 40.
    trafficbuild_server server(zone, raw, {trafficbuild_answer::snapshot}, 1, 20000);
    fetch(server.port());
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
    int32_t n = 0;
    ASSERT_EQ(gvm_tmc_get_payload(nullptr, &n), 0);
    EXPECT_EQ(n, 12);
}

// An update time that is not twelve digits is shown as nothing; the
// snapshot itself still loads.
TEST_F(TrafficDownload, AnUpdateTimeOfOtherBytesShowsNothing) {
    // Each string is exactly twelve bytes long and has one byte that is not a digit: a dash, a
    // control character and a space.
    const char* const times[] = {"2026-1216101", "20261216101\x01", "2026121610 5"};
    for (const char* bad : times) {
        SCOPED_TRACE(bad);
        std::vector<uint8_t> raw = snapshot_of(city_events(6, 10), false);
        // Only the twelve bytes are copied, without the terminating zero, because the field in the
        // header has a fixed width. The CRC is then renewed so that the reply is still accepted.
        std::memcpy(raw.data() + GVM_TMC_SNAP_AT_UPDATE_TIME, bad, GVM_TMC_UPDATE_TIME_DIGITS);
        gvm_put_u32(raw.data(), static_cast<uint32_t>(crc32(0, raw.data() + 4, static_cast<uInt>(raw.size() - 4))));
        trafficbuild_server server(zone, raw, {trafficbuild_answer::snapshot}, 1, 20000);
        fetch(server.port());
        EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
        EXPECT_STREQ(gvm_tmc_format_update_time(), "");
    }
    // A good time after the bad ones is shown again, so an empty text does not stick.
    trafficbuild_server server(zone, snapshot_of(city_events(6, 10), false), {trafficbuild_answer::snapshot}, 1, 20000);
    fetch(server.port());
    EXPECT_STREQ(gvm_tmc_format_update_time(), "2026-12-16 10:15");
}

TEST_F(TrafficDownload, StatusTextAndAnotherZone) {
    // The car outside every district: the zone stays as the table has it.
    car.x = car.y = 0;
    // A zone the server does not serve: its 4-byte status text.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, zone + 1);
    trafficbuild_server server(zone, snapshot_of(city_events(5, 10)), {trafficbuild_answer::snapshot}, 2, 20000);
    fetch(server.port());
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_FINISHED);
    // No snapshot has been loaded in this test yet, so there is no payload to keep. The map is
    // redrawn all the same.
    EXPECT_EQ(gvm_tmc_get_payload(nullptr, nullptr), -1);
    EXPECT_EQ(seen.redraws, 1);
    EXPECT_STREQ(gvm_tmc_format_update_time(), "");
    // The entry at the index is not the current zone: states 7, then 8.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, zone);
    // The table's current zone is served again, but the entry the index points to now names a
    // different one, and it is this mismatch that gvm_tmc_requested_is_current reports.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ENTRIES + GVM_TMC_ZE_AT_ZONE, zone + 1);
    EXPECT_FALSE(gvm_tmc_requested_is_current());
    gvm_tmc_set_centre_rule(false);
    fetch(server.port());
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED_OTHER);
}

TEST_F(TrafficDownload, EleventhFailureSwitchesTrafficOff) {
    const uint16_t closed = gvm_loopback_closed_port();
    // Ten failed connections in a row each leave the state idle and send one notice, without a
    // message to the user or a change to the table.
    for (int i = 1; i <= 10; ++i) {
        fetch(closed);
        EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_IDLE) << i;
    }
    ASSERT_EQ(seen.notices.size(), 10u);
    EXPECT_EQ(gvm_get_u32(seen.notices[9].data()), 1u);
    EXPECT_EQ(gvm_get_u32(seen.notices[9].data() + 4), 30u);
    EXPECT_TRUE(seen.messages.empty());
    // The eleventh failure sets the off word, saves the table once and shows the message. The last
    // notice consists of zeros only, unlike the earlier ones.
    fetch(closed);
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_UNAVAILABLE);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 1u);
    EXPECT_EQ(seen.saves, 1);
    ASSERT_EQ(seen.messages.size(), 1u);
    // The escapes spell the Chinese words for "error code", so the check looks for the code 2
    // inside the text and leaves the rest of the wording open.
    EXPECT_NE(seen.messages[0].find(u"(\u9519\u8bef\u4ee3\u7801:2)"), std::u16string::npos) << "no connection: 2";
    ASSERT_EQ(seen.notices.size(), 11u);
    EXPECT_EQ(seen.notices[10], std::vector<uint8_t>(GVM_TMC_NOTIFY_SIZE, 0));
    // Off: nothing is started, the state cannot be set.
    gvm_tmc_start_download();
    EXPECT_FALSE(gvm_tmc_download_started());
    // Once traffic is off the state is locked, and a later attempt to set it to loaded has no
    // effect.
    gvm_tmc_set_state(GVM_TMC_LOADED);
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_UNAVAILABLE);
}

TEST_F(TrafficDownload, FailuresOnTheQuietScreensOnlyNotify) {
    const uint16_t closed = gvm_loopback_closed_port();
    seen.screen = GVM_TMC_QUIET_SCREEN_2;
    // Twelve failures would be enough to switch traffic off on an ordinary screen.
    for (int i = 1; i <= 12; ++i) fetch(closed);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 0u);
    EXPECT_TRUE(seen.messages.empty());
    seen.screen = 650100;
    // One more failure on an ordinary screen switches off at once, so the failures on the quiet
    // screen were counted even though they had no effect there.
    fetch(closed);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_OFF), 1u);
}

TEST_F(TrafficDownload, ZoneChangedDuringADownloadIsFetchedNext) {
    // The car is in the zone; the table names another one.  The first
    // download (trickled) asks for the old zone; its start selects the car's
    // zone, and the new request runs right after.
    const uint32_t old_zone = zone + 1;
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, old_zone);
    // The table now has two entries, the car's zone at index 0 and the old one at index 1, and the
    // index is set to the old one. Zone and index have to agree for the first request to ask for
    // the old zone.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_COUNT, 2);
    uint8_t* second = table.data() + GVM_TMC_ZT_AT_ENTRIES + GVM_TMC_ZONE_ENTRY_SIZE;
    gvm_put_u32(second + GVM_TMC_ZE_AT_ZONE, old_zone);
    gvm_put_u32(second + GVM_TMC_ZE_AT_PROVIDER, 1);
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, 1);
    // Without a district at the centre the car selects no zone, so the change this test waits for
    // could not happen.
    if (gvm_tmc_zone_at(k_x, k_y) <= 0) GTEST_SKIP() << "the city map has no district at its centre";
    trafficbuild_server server(zone, snapshot_of(city_events(8, 10)),
                               {trafficbuild_answer::trickle, trafficbuild_answer::snapshot}, 2, 20000);
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(gvm_tmc_set_server(name.c_str()));
    gvm_tmc_start_download();
    // Both conditions are needed: between the two requests the client may be idle for a moment,
    // and the second one counts as served before its reply has been handled. The helper fetch is
    // not used, since it pauses the download after the first request.
    ASSERT_TRUE(pump_until([&] { return server.served() == 2 && !gvm_tmc_http_running(); }, milliseconds(30000)));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(trafficbuild_requested_zone(server.requests()[0]), int64_t{old_zone});
    EXPECT_EQ(trafficbuild_requested_zone(server.requests()[1]), int64_t{zone});
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), zone);
    // The index follows the zone back to entry 0, and the change is saved once, not once per
    // download.
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 0u);
    EXPECT_EQ(seen.saves, 1);
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
}

TEST_F(TrafficDownload, AgeAndStaleness) {
    gvm_tmc_set_state(GVM_TMC_LOADED);
    // More ticks than the 1200 that the finished state allows, so the data would be stale by now
    // if the age were running.
    for (int i = 0; i < 2000; ++i) gvm_tmc_age_tick(0);
    EXPECT_EQ(gvm_tmc_is_stale(), 0) << "state 3 keeps the age at 0";
    gvm_tmc_set_state(GVM_TMC_FINISHED);
    for (int i = 1; i <= 1200; ++i) gvm_tmc_age_tick(0);
    EXPECT_EQ(gvm_tmc_is_stale(), 0);
    // Cleared just before the deciding tick, so that the 1 found afterwards was set by the change
    // to stale.
    settings->map_changed = 0;
    gvm_tmc_age_tick(0);
    EXPECT_EQ(gvm_tmc_is_stale(), 1) << "the 1201st tick";
    EXPECT_EQ(settings->map_changed, 1);
    EXPECT_EQ(gvm_tmc_download_state().age, GVM_TMC_STALE_VALUE);
    gvm_tmc_age_tick(0);
    // The age stops at the stale value and does not count on, so it cannot run over however long
    // the data stays old.
    EXPECT_EQ(gvm_tmc_download_state().age, GVM_TMC_STALE_VALUE);
    gvm_tmc_set_state(GVM_TMC_LOADED);
    // A tick in the loaded state clears the staleness again, as fresh data would.
    gvm_tmc_age_tick(0);
    EXPECT_EQ(gvm_tmc_is_stale(), 0);
    gvm_tmc_age_tick(-1);
    EXPECT_EQ(gvm_tmc_is_stale(), 1) << "-1 makes the data stale";
}

TEST_F(TrafficDownload, LinkEventsAtAPlaceAnswerTheLowestClass) {
    // The road nearest the city's centre and its traffic links.
    int16_t link = -1;
    uint32_t parcel = 0;
    int32_t kind = 0;
    ASSERT_EQ(gvm_mdb_nearest_road(1, k_x, k_y, 400, &link, &parcel, &kind), 0);
    gvm_rp_traffic_link pairs[GVM_TMC_LINK_PAIRS];
    const int32_t n = gvm_rp_list_traffic_links(parcel, link, pairs, GVM_TMC_LINK_PAIRS);
    ASSERT_GT(n, 0);
    int32_t sx = 0, sy = 0;
    {
        // Room for 256 points of two numbers each. np passes that capacity in, and it counts
        // points, not array elements.
        int32_t pts[512];
        int32_t np = 256;
        ASSERT_GT(gvm_mdb_road_shape(parcel, link, &np, pts), 1);
        // The middle of its first segment: no other road meets there.
        sx = pts[0] + (pts[2] - pts[0]) / 2;
        sy = pts[1] + (pts[3] - pts[1]) / 2;
    }
    // Classes 2 (speed 80) and 0 (speed 10) on the place's road, and a
    // free road elsewhere in its parcel.
    const std::vector<gvm_tmc_event> events = {{pairs[0].road_id, pairs[0].parcel, 80},
                                               {pairs[0].road_id + 100000, pairs[0].parcel, 5},
                                               {pairs[0].road_id, pairs[0].parcel, 10}};
    trafficbuild_server server(zone, snapshot_of(events), {trafficbuild_answer::snapshot}, 1, 20000);
    fetch(server.port());
    ASSERT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
    EXPECT_EQ(gvm_tmc_lookup_link_events(sx, sy), 0);
    EXPECT_EQ(gvm_tmc_lookup_link_events(sx + 5000000, sy), -1) << "no road there";
    // Makes the data stale with the events still loaded. The place that answered 0 a moment ago
    // now gives -1, the same answer as a place without a road.
    gvm_tmc_age_tick(-1);
    EXPECT_EQ(gvm_tmc_lookup_link_events(sx, sy), -1) << "stale";
}

}  // namespace traffic_test
