// The file list, the zone selection by district and the congestion added
// near the route, without a server: replies go to the finished callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_file_list.h"
#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/roads/road_records.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "traffic_fixture.h"

namespace traffic_test {

// The texts begin with the number of providers and the number of zones, followed by that many
// entries of an id and a name. A refused text must leave both lists empty, so a caller never sees
// half a list.
TEST(TrafficFileList, ReadWithinItsTextAndNamesFitForAPath) {
    struct row {
        const char* what;
        std::string text;
        bool ok;
    };
    const std::string max_name(32, 'a');
    // The counts announce 101 providers and no zones, and exactly 101 entries follow, from #0 P0
    // to #100 P100. The counts therefore agree with the entries, and the number of providers alone
    // is the ground for refusal.
    std::string many = "x#101 0";
    for (int i = 0; i < 101; ++i) many += " #" + std::to_string(i) + " P" + std::to_string(i);
    // In the short rows "#1 1" asks for one provider and one zone. "#1 2 #1 DEMO #2 CITY" asks for
    // two zones and holds one, so it is refused. Names are refused when they hold a separator or
    // are "..", as they become part of a path. The id 4294967295 is the last that fits in 32 bits.
    const row rows[] = {
        {"the builder's list", trafficbuild_file_list(4101), true},
        {"names end at any blank", "list#1,2\n#1 DEMO\t#7 CITY #8 TOWN", true},
        {"a name of 32", "#1 1 #1 DEMO #2 " + max_name, true},
        {"a name of 33", "#1 1 #1 DEMO #2 " + max_name + "b", false},
        {"a name running into the next entry", "#1 1 #1 DEMO#2 CITY", false},
        {"a path in a name", "#1 1 #1 .. #2 CITY", false},
        {"a separator in a name", "#1 1 #1 DE\\MO #2 CITY", false},
        {"a slash in a name", "#1 1 #1 DEMO #2 a/b", false},
        {"an empty name", "#1 1 #1  #2 CITY", false},
        {"fewer entries than counted", "#1 2 #1 DEMO #2 CITY", false},
        {"no counts", "no hash here", false},
        {"an id beyond 32 bits", "#1 1 #4294967296 DEMO #2 CITY", false},
        {"the largest id", "#1 1 #4294967295 DEMO #2 CITY", true},
        {"101 providers", many, false},
        {"the text ends in the counts", "#1", false},
    };
    for (const row& r : rows) {
        gvm_tmc_file_list list;
        EXPECT_EQ(gvm_tmc_parse_file_list(r.text.data(), r.text.size(), &list), r.ok) << r.what;
        if (!r.ok) {
            EXPECT_TRUE(list.providers.empty() && list.zones.empty()) << r.what;
        }
    }
    gvm_tmc_file_list list;
    const std::string text = "list#1,2\n#1 DEMO\t#7 CITY #8 TOWN";
    ASSERT_TRUE(gvm_tmc_parse_file_list(text.data(), text.size(), &list));
    ASSERT_EQ(list.zones.size(), 2u);
    EXPECT_EQ(list.zones[1].id, 8u);
    EXPECT_EQ(list.zones[1].name, "TOWN");
    // Only the bytes given are read: the same list cut before its last name.
    EXPECT_FALSE(gvm_tmc_parse_file_list(text.data(), text.size() - 4, &list));
}

// Adds the download module to the zone fixture. The base comes up first, because place_in_zone
// needs its context, settings and folder. On the way down the pointers to table and car are
// cleared before the base goes, as both belong to the fixture.
class TrafficZones : public TrafficZoneTest {
  protected:
    void SetUp() override {
        TrafficTest::SetUp();
        gvm_tmc_reset_download_module();
        place_in_zone();
        gvm_tmc_clear_events();
    }
    void TearDown() override {
        gvm_tmc_reset_download_module();
        ctx->traffic_service = nullptr;
        ctx->car = nullptr;
        TrafficTest::TearDown();
    }
    uint32_t word(uint32_t at) const { return gvm_get_u32(table.data() + at); }
    // Hands a snapshot built in memory to the finished callback in place of a reply. Its bytes
    // last only until this function returns, while the tests use the events afterwards. A failed
    // ASSERT here leaves only this helper, not the test.
    void load(const std::vector<gvm_tmc_event>& events) {
        trafficbuild_snapshot_contents contents;
        contents.events = events;
        const std::vector<uint8_t> s = trafficbuild_snapshot(contents);
        gvm_tmc_on_download_finished(s.data(), static_cast<uint32_t>(s.size()), GVM_HTTP_STATUS_DATA);
        ASSERT_EQ(gvm_tmc_get_state(), GVM_TMC_LOADED);
    }
};

TEST_F(TrafficZones, FileListOpensTheZonesLocationFile) {
    EXPECT_EQ(gvm_tmc_read_file_list(), -1) << "no list";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "TMC" / "filelist.brv") << trafficbuild_file_list(zone + 1);
    EXPECT_EQ(gvm_tmc_read_file_list(), -1) << "the list names another zone";
    std::ofstream(dir / "TMC" / "filelist.brv", std::ios::trunc) << trafficbuild_file_list(zone);
    EXPECT_EQ(gvm_tmc_read_file_list(), 0);
    // Adding one lets a count of zero pass and fails for -1.
    EXPECT_GT(gvm_tmc_event_index_count(ctx.get()) + 1, 0);
    // Read as a signed index this is -1. The areas can still be asked for after the failed
    // reading.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, UINT32_MAX);
    EXPECT_EQ(gvm_tmc_read_file_list(), -1) << "no current zone index";
    uint32_t id = 0;
    const char* name = nullptr;
    ASSERT_EQ(gvm_tmc_area_count(), 1);
    ASSERT_EQ(gvm_tmc_area_entry(0, &id, &name), 0);
    EXPECT_EQ(id, zone);
    EXPECT_STREQ(name, "CITY");
    EXPECT_EQ(gvm_tmc_area_entry(1, &id, &name), -1);
}

TEST_F(TrafficZones, ZoneFollowsTheCarAndTheMapCentre) {
    // Without a district here place_in_zone falls back to zone 4101, which no lookup by position
    // would give.
    if (gvm_tmc_zone_at(k_x, k_y) <= 0) GTEST_SKIP() << "the city map has no district at its centre";
    // The table holds another zone at index 0 and the city's at index 1.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_COUNT, 2);
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ENTRIES + GVM_TMC_ZE_AT_ZONE, zone + 1);
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ENTRIES + GVM_TMC_ZONE_ENTRY_SIZE + GVM_TMC_ZE_AT_ZONE, zone);
    // The current zone starts out wrong, so the first selection has something to change: it
    // answers 1 for a change, 0 when the zone already fits and -1 when none is known.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, zone + 1);
    // Car and map centre in the city: the entry of the centre's zone.
    EXPECT_EQ(gvm_tmc_select_zone(), 1);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), zone);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 1u);
    EXPECT_EQ(gvm_tmc_select_zone(), 0);
    // The map centre outside every district: the car's zone.
    settings->map_centre_x = settings->map_centre_y = 0;
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE, zone + 1);
    // Zone and index both go back to the wrong entry, so that the move seen below comes from this
    // call.
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ZONE_INDEX, 0);
    EXPECT_EQ(gvm_tmc_select_zone(), 1);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE), zone);
    EXPECT_EQ(word(GVM_TMC_ZT_AT_ZONE_INDEX), 1u) << "the index moves to the entry carrying the zone";
    // The car outside: no zone known, whatever the map centre.
    car.x = car.y = 0;
    settings->map_centre_x = k_x;
    settings->map_centre_y = k_y;
    EXPECT_EQ(gvm_tmc_select_zone(), -1);
    ctx->traffic_service = nullptr;
    EXPECT_EQ(gvm_tmc_select_zone(), -1);
    // Without a table the state is idle, unlike a table that is switched off, which gives
    // unavailable.
    EXPECT_EQ(gvm_tmc_get_state(), GVM_TMC_IDLE) << "traffic off";
    ctx->traffic_service = table.data();
}

// Follows events from a loaded snapshot to the route's penalty list. Applying appends entries
// behind the user's own and raises avoid_count; restoring lowers it again. The cases then take
// away one condition at a time: the switch, the distance to the route points, the car's nearness
// and the age of the data.
TEST_F(TrafficZones, CongestionNearTheCarGoesToTheRoute) {
    // A congested and a free event on roads of the city; the car at the
    // first point of the congested road's first link.
    const trafficbuild_location* jam = nullptr;
    std::vector<gvm_mdb_link_ref> links(GVM_TMC_LINK_PAIRS);
    int32_t count = 0;
    for (const trafficbuild_location& l : city().data.locations) {
        // The count goes in as the room in links and comes back as the number found, so it is set
        // again for each location.
        count = GVM_TMC_LINK_PAIRS;
        if (gvm_mdb_links_of_road_id(l.parcel_id, l.location_id, &count, links.data()) == 0 && count >= 1) {
            jam = &l;
            break;
        }
    }
    ASSERT_NE(jam, nullptr);
    int32_t pts[512];
    // Room for 256 points, each an x and a y, which fills the 512 values.
    int32_t np = 256;
    ASSERT_GT(gvm_mdb_road_shape(links[0].parcel, links[0].link, &np, pts), 0);
    car.x = pts[0];
    car.y = pts[1];
    const trafficbuild_location& other = city().data.locations.back();
    load({{jam->location_id, jam->parcel_id, 10}, {other.location_id, other.parcel_id, 90}});
    ctx->avoid_count = 3;  // the user's avoid entries come first
    gvm_tmc_apply_to_route();
    EXPECT_EQ(ctx->avoid_count, 3) << "the route switch is off";
    gvm_put_u32(table.data() + GVM_TMC_ZT_AT_ROUTE_SWITCH, 1);
    gvm_tmc_apply_to_route();
    ASSERT_GT(ctx->avoid_count, 3);
    const gvm_link_penalty* list = gvm_tmc_route_events();
    ASSERT_EQ(ctx->route_area_table, list);
    // Entries 0 to 2 count as the user's, so the added ones start at 3.
    for (int32_t i = 3; i < ctx->avoid_count; ++i) {
        EXPECT_EQ(list[i].factor, 7);
        EXPECT_EQ(list[i].direction, 2);
    }
    const uint16_t added = ctx->avoid_count;
    gvm_tmc_restore_route_event_count();
    EXPECT_EQ(ctx->avoid_count, 3);
    // A second restore must not take off the user's entries.
    gvm_tmc_restore_route_event_count();
    EXPECT_EQ(ctx->avoid_count, 3) << "given back once";
    // The start point, the destination or via point 1 within 100 m of the
    // link's first point keeps the link out.
    for (gvm_route_point_slot* slot : {&settings->start, &settings->dest, &settings->via[0]}) {
        slot->x = pts[0];
        slot->y = pts[1];
        slot->set = 1;
        gvm_tmc_apply_to_route();
        // Fewer, not none: other links of the same road may begin farther from the slot and stay
        // in.
        EXPECT_LT(ctx->avoid_count, added);
        gvm_tmc_restore_route_event_count();
        // Cleared so that the next slot is tried alone.
        slot->set = 0;
    }
    // The car more than 1000 m away.
    car.x = pts[0] + 200000;
    gvm_tmc_apply_to_route();
    EXPECT_EQ(ctx->avoid_count, 3);
    gvm_tmc_restore_route_event_count();
    // Stale data adds nothing.
    car.x = pts[0];
    gvm_tmc_age_tick(-1);
    gvm_tmc_apply_to_route();
    EXPECT_EQ(ctx->avoid_count, 3);
}

}  // namespace traffic_test
