// Compound maneuvers over the junction kit with junction pictures from a
// table installed through the hooks: the sub-maneuvers up to the picture's
// link, the checks that drop a compound (a lone facility, a lone special
// link, a first exit out of a junction complex), a picture without a name,
// the 1000 m limit and a failure of the picture index passed on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

// The picture table the hooks answer from: one junction (parcel, node)
// with its road ids, the picture number and attribute word of every
// picture, and its name.
struct cm_picture_table {
    uint32_t parcel = 0, node = 0;
    std::vector<uint32_t> road_ids;
    int32_t keys_result = 0;  // non-zero: the index fails with it
    int32_t record_result = 0;
    uint32_t picture_number = 315000100;
    uint32_t attributes = 0x00340012;
    std::u16string name = u"甲路@东城*乙路@西城";
};
cm_picture_table cm_table;

int32_t cm_keys(uint32_t parcel, uint32_t node, int32_t* count, uint32_t* ids) {
    if (cm_table.keys_result) return cm_table.keys_result;
    if (parcel != cm_table.parcel || node != cm_table.node || cm_table.road_ids.empty()) return 205;
    if (static_cast<int32_t>(cm_table.road_ids.size()) > *count) return 208;
    *count = static_cast<int32_t>(cm_table.road_ids.size());
    std::copy(cm_table.road_ids.begin(), cm_table.road_ids.end(), ids);
    return 0;
}
int32_t cm_picture(uint32_t parcel, uint32_t node, uint32_t road_id, void* record) {
    if (cm_table.record_result) return cm_table.record_result;
    if (parcel != cm_table.parcel || node != cm_table.node) return 205;
    auto* r = static_cast<uint8_t*>(record);
    std::memset(r, 0, 360);
    gvm_put_u32(r + 4, cm_table.picture_number);
    gvm_put_u32(r + 356, cm_table.attributes);
    gvm_put_u32(r + 8, road_id);
    return 0;
}
int32_t cm_name(const void* /*record*/, void* name) {
    auto* n = static_cast<uint8_t*>(name);
    std::memset(n, 0, 284);
    for (size_t i = 0; i < cm_table.name.size() && i < 126; ++i) gvm_put_u16(n + 2 * i, cm_table.name[i]);
    return 0;
}

class CompoundManeuver : public guidance_test::kit_suite {
  protected:
    void SetUp() override {
        cm_table = {};
        gvm_rg_hooks h;
        h.junction_picture_keys = cm_keys;
        h.junction_picture = cm_picture;
        h.junction_picture_name = cm_name;
        gvm_rg_set_hooks(h);
    }
    void TearDown() override { gvm_rg_set_hooks(gvm_rg_hooks{}); }

    // The ring of the kit junction's route, from its start.
    void fill(const mapbuild_kit_junction& j) { kit_suite::fill(rc, j); }
    gvm_rg_ring& ring() { return gvm_rg_state_of(rc.ctx())->ring; }
    // Pictures at the far node of the entry into `at` for these roads.
    const gvm_rg_ring_entry* pictures_at(const mapbuild_xy& at, std::vector<int32_t> roads, int32_t kind = -1) {
        const gvm_rg_ring_entry* j = guidance_test::entry_into(rc.ctx(), at, kind);
        EXPECT_NE(j, nullptr);
        if (!j) return nullptr;
        gvm_mdb_link_attr a{};
        EXPECT_EQ(gvm_mdb_read_link_attributes(j->parcel, static_cast<int32_t>(gvm_rg_ring_link(*j)), &a), 0);
        cm_table.parcel = j->parcel;
        cm_table.node = gvm_rg_ring_direction(*j) ? a.start_node : a.end_node;
        for (int32_t r : roads) cm_table.road_ids.push_back(static_cast<uint32_t>(r + 1));
        return j;
    }
    // The first ring entry after j of the road.
    const gvm_rg_ring_entry* first_of_road(const gvm_rg_ring_entry* j, int32_t road) {
        for (const gvm_rg_ring_entry* e = gvm_rg_ring_next(&ring(), j); e; e = gvm_rg_ring_next(&ring(), e)) {
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) == 0 &&
                a.road_id == static_cast<uint32_t>(road + 1))
                return e;
        }
        return nullptr;
    }
    int32_t detect(const gvm_rg_ring_entry* j, gvm_rg_maneuver* m) {
        return gvm_rg_detect_compound(rc.ctx(), j, nullptr, nullptr, 0, 0, m);
    }
    int32_t road_of(const mapbuild_kit_junction& j, size_t arm) { return j.arms[arm].road; }

    guidance_test::route_context rc;
};

// From the surface road over the entry ramp onto the expressway, the
// picture at the expressway: the sub-maneuvers run up to it.
TEST_F(CompoundManeuver, SubManeuversRunUpToThePictureLink) {
    const mapbuild_kit_junction& j = *kit->find("interchange-entry");
    fill(j);
    const mapbuild_xy below = j.path[1];
    const int32_t main = road_of(j, 1);
    const gvm_rg_ring_entry* e = pictures_at(below, {main});
    ASSERT_NE(e, nullptr);
    const gvm_rg_ring_entry* p = first_of_road(e, main);
    ASSERT_NE(p, nullptr);
    gvm_rg_maneuver m{};
    m.head.distance = 400;
    m.head.time = 300;
    ASSERT_EQ(detect(e, &m), 0);
    EXPECT_TRUE(gvm_rg_is_compound_maneuver(&m));
    EXPECT_EQ(m.head.active, 1u);
    EXPECT_EQ(m.head.gap, 0);
    EXPECT_EQ(m.head.distance, 400);
    const int16_t ie = gvm_rg_ring_index_of(&ring(), e), ip = gvm_rg_ring_index_of(&ring(), p);
    EXPECT_EQ(m.compound_first_index, ie);
    EXPECT_EQ(m.tail.junction_index, ip - 1);
    EXPECT_GE(m.tail.exit_index, ip);
    EXPECT_EQ(m.picture_parcel, cm_table.parcel);
    EXPECT_EQ(m.picture_node, cm_table.node);
    EXPECT_EQ(m.picture_road_id, static_cast<uint32_t>(main + 1));
    EXPECT_EQ(m.picture_attr_low, 0x0012u);
    EXPECT_EQ(m.picture_attr_high, 0x0034);
    EXPECT_EQ(m.sign_entries[0].link, gvm_rg_ring_link(*p));
    EXPECT_EQ(m.sign_entry_count, 1u);
    // The region: the links from the junction up to the picture's link.
    int32_t region = 0;
    for (const gvm_rg_ring_entry* w = gvm_rg_ring_next(&ring(), e);; w = gvm_rg_ring_next(&ring(), w)) {
        region += static_cast<int32_t>(gvm_rg_ring_length(*w));
        if (w == p) break;
    }
    EXPECT_EQ(m.tail.pending_length, region);
    // The last sub-maneuver enters the expressway; each lies after the one before.
    ASSERT_GE(m.sub_count, 1);
    ASSERT_LE(m.sub_count, GVM_RG_MAX_SUBS);
    const gvm_rg_sub_maneuver& last = m.subs[m.sub_count - 1];
    EXPECT_EQ(last.head.type, GVM_RG_TYPE_ENTRY);
    EXPECT_EQ(last.head.sub_type & 0x1FF, 0u);
    EXPECT_EQ(m.tail.start_index, last.tail.junction_index);
    EXPECT_EQ(m.subs[0].head.gap, m.subs[0].head.distance);
    EXPECT_EQ(m.subs[0].head.distance, 400);
    for (int16_t k = 1; k < m.sub_count; ++k) {
        EXPECT_GT(m.subs[k].tail.junction_index, m.subs[k - 1].tail.junction_index);
        EXPECT_EQ(m.subs[k].head.gap, m.subs[k].head.distance - m.subs[k - 1].head.distance);
    }
    // Not entering a complex: the close-branch flag, and the turn from the
    // entering link to the picture's link.
    EXPECT_EQ(m.tail.close_branch, 1u);
    EXPECT_NE(m.head.turn_class, GVM_RG_TURN_CLASS_NONE);
}

// The service area's only sub-maneuver is the facility: dropped unless
// option 3 keeps it.
TEST_F(CompoundManeuver, ALoneFacilityIsDroppedUnlessOption3) {
    const mapbuild_kit_junction& j = *kit->find("service-area");
    fill(j);
    const gvm_rg_ring_entry* e = pictures_at(j.at, {road_of(j, 1)});
    ASSERT_NE(e, nullptr);
    gvm_rg_maneuver m{};
    EXPECT_EQ(detect(e, &m), -1);
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 3, 1), 0);
    ASSERT_EQ(detect(e, &m), 0);
    ASSERT_EQ(m.sub_count, 1);
    EXPECT_EQ(m.subs[0].head.type, GVM_RG_TYPE_FACILITY);
}

// A special picture at a plain junction: its only sub-maneuver is the
// special link, kept while option 106 is on.
TEST_F(CompoundManeuver, ALoneSpecialLinkNeedsOption106) {
    const mapbuild_kit_junction& j = *kit->find("t-junction");
    fill(j);
    const gvm_rg_ring_entry* e = pictures_at(j.at, {road_of(j, 1)});
    ASSERT_NE(e, nullptr);
    cm_table.picture_number = 315000213;
    gvm_rg_maneuver m{};
    ASSERT_EQ(detect(e, &m), 0);
    ASSERT_EQ(m.sub_count, 1);
    EXPECT_EQ(m.subs[0].head.type, GVM_RG_TYPE_SPECIAL);
    EXPECT_EQ(m.subs[0].head.sub_type & 0x1FF, 5u);
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 106, 0), 0);
    EXPECT_EQ(detect(e, &m), -1);
    // An ordinary picture there: the sub-maneuver is the turn.
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 106, 1), 0);
    cm_table.picture_number = 315000100;
    ASSERT_EQ(detect(e, &m), 0);
    ASSERT_EQ(m.sub_count, 1);
    EXPECT_EQ(m.subs[0].head.type, GVM_RG_TYPE_TURN);
    EXPECT_EQ(m.head.turn_class, GVM_RG_TURN_CLASS_RIGHT);
}

// Leaving a roundabout first: no compound maneuver.
TEST_F(CompoundManeuver, AFirstExitOutOfAComplexGivesNone) {
    const mapbuild_kit_junction& j = *kit->find("roundabout");
    fill(j);
    const mapbuild_xy out = j.path[3];
    const gvm_rg_ring_entry* e = pictures_at(out, {road_of(j, 1)}, 10);
    ASSERT_NE(e, nullptr);
    gvm_rg_maneuver m{};
    EXPECT_EQ(detect(e, &m), -1);
}

TEST_F(CompoundManeuver, PictureFailures) {
    const mapbuild_kit_junction& j = *kit->find("t-junction");
    fill(j);
    const gvm_rg_ring_entry* e = pictures_at(j.at, {road_of(j, 1)});
    ASSERT_NE(e, nullptr);
    gvm_rg_maneuver m{};
    cm_table.name.clear();
    EXPECT_EQ(detect(e, &m), GVM_RG_DETECT_NO_PICTURE) << "a picture without a name";
    cm_table.name = u"甲路@东城";
    cm_table.record_result = 205;
    EXPECT_EQ(detect(e, &m), GVM_RG_DETECT_NO_PICTURE) << "the picture record refused";
    cm_table.record_result = 0;
    cm_table.keys_result = 210;
    EXPECT_EQ(detect(e, &m), 210) << "the index's failure passed on";
    // The engine's chain takes any answer but 15 as none and goes on.
    gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
    uint16_t count = 0, exit = 0, close = 0;
    const gvm_rg_ring_entry* x = nullptr;
    ASSERT_EQ(gvm_rg_analyse_junction(rc.ctx(), e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close), 0);
    const char* which = nullptr;
    EXPECT_EQ(gvm_rg_run_detector_chain(rc.ctx(), GVM_RG_CHAIN_ENGINE, e, x, arms, count, exit, 0, &m, &which), 0);
    EXPECT_STREQ(which, "turn");
    cm_table.keys_result = 0;
    cm_table.name.clear();
    EXPECT_EQ(gvm_rg_run_detector_chain(rc.ctx(), GVM_RG_CHAIN_ENGINE, e, x, arms, count, exit, 0, &m, &which),
              GVM_RG_DETECT_NO_PICTURE);
    // Without hooks: no picture data.
    gvm_rg_set_hooks(gvm_rg_hooks{});
    EXPECT_EQ(detect(e, &m), 205);
}

// The picture's link must lie within 1000 m of the junction: the
// expressway after a ramp of 900 m, not after one of 1100 m.
TEST_F(CompoundManeuver, ThePictureLinkWithin1000Metres) {
    const mapbuild_kit_junction& j = *kit->find("ramp-900");
    fill(j);
    const gvm_rg_ring_entry* e = pictures_at(j.at, {j.arms[1].road + 1});
    ASSERT_NE(e, nullptr);
    gvm_rg_maneuver m{};
    ASSERT_EQ(detect(e, &m), 0);
    ASSERT_GE(m.sub_count, 1);
    EXPECT_EQ(m.subs[0].head.type, GVM_RG_TYPE_ENTRY);
}

TEST_F(CompoundManeuver, ThePictureLinkBeyond1000MetresGivesNone) {
    const mapbuild_kit_junction& j = *kit->find("ramp-1100");
    fill(j);
    const gvm_rg_ring_entry* e = pictures_at(j.at, {j.arms[1].road + 1});
    ASSERT_NE(e, nullptr);
    gvm_rg_maneuver m{};
    EXPECT_EQ(detect(e, &m), -1);
}

}  // namespace
