// The guidance panels' contents over a guidance double: the large digits of
// the next-maneuver panel and their units, its text (road, via point,
// destination), the facility list's rows (facilities of the first three
// maneuvers, compounds by their first part) with their labels and
// distances; the traffic ticker's records and parts by drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/map_text.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/panels/guidance_panels.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/screens/map/panels/traffic_ticker.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "tests/hmi/screens/map/guidance_double.h"

namespace {

// The panel tests fill maneuver slots or loose summaries by hand, set the settings that matter and
// compare what the panel functions return. Map texts go in as raw UTF-16 bytes and come back as
// strings, which holds only while the map text encoding is the one the fixture sets. Slots,
// settings and route belong to the fixture's context, but the encoding and the layout set are
// shared with the rest of the program and are put back after use. The ticker test needs no
// context, since its whole state is the record it passes to each call.
std::string panel_utf8(const char16_t* s) {
    char out[256] = {};
    gvm_sys_utf16_to_utf8(s, sizeof out, out);
    return out;
}

// A map text field holding a UTF-16 text (the demo map's encoding).
template <size_t N>
void put_text(uint8_t (&field)[N], const std::u16string& text) {
    // Clearing first leaves no tail of a longer earlier text. The copy is cut at N bytes, so a
    // text that fills the field has no terminator, a case the road name test relies on.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size() * 2));
}

class GuidancePanels : public GuidanceDouble {
  protected:
    void SetUp() override {
        GuidanceDouble::SetUp();
        settings->show_next_maneuvers = 1;
        // 0 makes the map text readers take the fields as the UTF-16 that put_text writes;
        // TearDown goes back to -1.
        gvm_rg_set_map_text_encoding(0);
    }
    void TearDown() override {
        gvm_rg_set_map_text_encoding(-1);
        GuidanceDouble::TearDown();
    }
    // Overwrites one slot of the guidance state and returns a reference into it, so a test can go
    // on to fill the parts of a compound in place.
    gvm_rg_maneuver& put(int slot, uint32_t type, uint32_t sub, int32_t distance, const std::u16string& sign = u"") {
        gvm_rg_maneuver& m = st().slots[slot];
        m = {};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.active = 1;
        m.head.distance = distance;
        put_text(m.head.text, sign);
        // The counts only grow: slot 2 makes them at least 3, and refilling slot 0 later does not
        // lower them. A slot skipped on the way up is still counted.
        st().found_count = st().valid_count = static_cast<int8_t>(std::max<int>(st().valid_count, slot + 1));
        return m;
    }
    // A loose record for the functions that take a summary directly; the slots and their counts
    // stay as they are.
    static gvm_rg_maneuver_summary summary(uint32_t type, uint32_t sub, int32_t distance, const std::u16string& sign) {
        gvm_rg_maneuver_summary m{};
        m.type = type;
        m.sub_type = sub;
        m.distance = distance;
        put_text(m.text, sign);
        return m;
    }
};

// The digit images lie 8 ids apart, so digit 3 is GVM_SKIN_DIGITS + 24.
int digit(int d) { return GVM_SKIN_DIGITS + 8 * d; }

TEST_F(GuidancePanels, LargeDigitsAndTheirUnits) {
    constexpr int M = GVM_SKIN_READOUT_M, K = GVM_SKIN_READOUT_K, P = GVM_SKIN_READOUT_POINT;
    struct row {
        int32_t metres;
        int mode;
        std::vector<int> images;
    };
    // Below 1000 m the readout is whole metres without leading zeros (mode 0), from there
    // kilometres (mode 1). One decimal is shown up to 100 km and it is cut, not rounded: 12340
    // gives 12.3 and 99950 gives 99.9. From 100 km the decimal goes, so 123456 gives 123.
    const row rows[] = {
        {999, 0, {digit(9), digit(9), digit(9), M}},
        {7, 0, {digit(7), M}},
        {1000, 1, {digit(1), P, digit(0), K, M}},
        {12340, 1, {digit(1), digit(2), P, digit(3), K, M}},
        {99950, 1, {digit(9), digit(9), P, digit(9), K, M}},
        {100000, 1, {digit(1), digit(0), digit(0), K, M}},
        {123456, 1, {digit(1), digit(2), digit(3), K, M}},
    };
    for (const row& r : rows) {
        gvm_rg_maneuver_summary m{};
        m.distance = r.metres;
        // Starts at a value that is no mode, so a call that fails to set it is noticed.
        int mode = -1;
        const double value = gvm_hmi_panel_distance(m, &mode);
        EXPECT_EQ(mode, r.mode) << r.metres;
        EXPECT_EQ(gvm_hmi_distance_digit_images(value, mode), r.images) << r.metres;
    }
}

TEST_F(GuidancePanels, PanelTextNamesTheRoadOrTheRoutePoint) {
    char16_t out[64];
    gvm_rg_maneuver_summary turn = summary(GVM_RG_TYPE_TURN, 0, 300, u"");
    put_text(turn.next_road_name, u"人民路");
    gvm_hmi_maneuver_panel_text(&turn, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "人民路");
    // A road name filling its whole field without a terminator ends there.
    put_text(turn.next_road_name, std::u16string(40, u'路'));
    gvm_hmi_maneuver_panel_text(&turn, out, std::size(out));
    EXPECT_EQ(std::u16string(out), std::u16string(20, u'路'));
    // For an arrival the sub-type picks the point: 0 is the destination and 1 the first via point,
    // whose name is settings->via[0]. A point without a name gets a fixed word instead.
    gvm_rg_maneuver_summary via = summary(GVM_RG_TYPE_ARRIVAL, 1, 50, u"");
    gvm_hmi_maneuver_panel_text(&via, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "经由地") << "an unnamed via 1";
    // The count of 5 is four characters and the terminator; the destination name below is copied
    // the same way with 3 + 1.
    std::copy_n(u"东湖公园", 5, settings->via[0].name);
    gvm_hmi_maneuver_panel_text(&via, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "东湖公园");
    gvm_rg_maneuver_summary arrival = summary(GVM_RG_TYPE_ARRIVAL, 0, 50, u"");
    gvm_hmi_maneuver_panel_text(&arrival, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "目的地");
    std::copy_n(u"火车站", 4, settings->dest.name);
    gvm_hmi_maneuver_panel_text(&arrival, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "火车站");
    gvm_hmi_maneuver_panel_text(nullptr, out, std::size(out));
    EXPECT_EQ(panel_utf8(out), "火车站") << "no maneuver: the destination";
}

// The panel's texts stand on the map itself: by night, over the dark map,
// they take the inverse of the layout's (dark) colour, and by day it again.
TEST_F(GuidancePanels, PanelTextReadsOnTheNightMap) {
    // Sums the three 8-bit channels, so the order of the colours in the word does not matter.
    const auto brightness = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    gvm_layout_set& set = gvm_hmi_layout_set();
    // The layout set outlives this test, so its colour is kept here and written back at the end;
    // the EXPECT checks do not leave the function early.
    const uint32_t kept = set.TurnPanelLayout.text_colour;
    set.TurnPanelLayout.text_colour = 0x2E2A1F;
    settings->night_mode = 1;
    // Each channel is taken from 0xFF: 2E becomes D1, 2A becomes D5 and 1F becomes E0. Their sum
    // is 646, above the 384 asked for below.
    EXPECT_EQ(gvm_hmi_turn_panel_text_colour(), 0xD1D5E0u);
    EXPECT_GT(brightness(gvm_hmi_turn_panel_text_colour()), 3 * 0x80);
    settings->night_mode = 0;
    EXPECT_EQ(gvm_hmi_turn_panel_text_colour(), 0x2E2A1Fu);
    set.TurnPanelLayout.text_colour = kept;
}

TEST_F(GuidancePanels, FacilityRowLabelsAndDistances) {
    struct row {
        std::u16string sign;
        int32_t metres;
        const char* label;
        const char* distance;
    };
    // The label is the first non-empty part between semicolons, without its bracketed list. If
    // only the list is there, its first and last places are joined, and a single place stands
    // once. Distances change to kilometres at 1000 m and keep the decimal even at 150.0km, unlike
    // the large digits.
    const row rows[] = {
        {u"东湖服务区(北京,天津,上海);出口", 420, "东湖服务区", "420m"},
        {u"(北京,天津,上海)", 12340, "北京;上海", "12.3km"},
        {u"(北京)", 999, "北京", "999m"},
        {u";前方收费", 1000, "前方收费", "1.0km"},
        {u"", 150000, "", "150.0km"},
    };
    for (const row& r : rows) {
        const gvm_facility_row_texts t = gvm_hmi_facility_row_texts(summary(GVM_RG_TYPE_FACILITY, 0, r.metres, r.sign));
        EXPECT_EQ(panel_utf8(t.label), r.label) << r.metres;
        EXPECT_EQ(panel_utf8(t.distance), r.distance) << r.metres;
    }
}

TEST_F(GuidancePanels, FacilityListTakesFacilitiesOfTheFirstThreeManeuvers) {
    struct kind {
        uint32_t type, sub;
        int set;
    };
    // The third value is the row's image set, -1 for a maneuver that takes no row. For forks and
    // exits the sub-type decides: fork 4 gives set 3, exit 0 gives set 0 but exit 3 gives none.
    const kind kinds[] = {
        {GVM_RG_TYPE_EXIT, 0, 0},     {GVM_RG_TYPE_FORK, 5, 0},  {GVM_RG_TYPE_FACILITY, 1, 1},
        {GVM_RG_TYPE_FORK, 3, 2},     {GVM_RG_TYPE_FORK, 4, 3},  {GVM_RG_TYPE_FORK, 2, 4},
        {GVM_RG_TYPE_EXIT, 3, -1},    {GVM_RG_TYPE_TURN, 0, -1}, {GVM_RG_TYPE_SPECIAL, 1, -1},
        {GVM_RG_TYPE_ARRIVAL, 0, -1},
    };
    for (const kind& k : kinds) {
        EXPECT_EQ(gvm_hmi_facility_row_set(summary(k.type, k.sub, 0, u"")), k.set) << k.type << "/" << k.sub;
    }
    // A turn takes no row, yet it uses up one of the three maneuvers looked at.
    put(0, GVM_RG_TYPE_TURN, 0, 200);
    gvm_rg_maneuver& c = put(1, GVM_RG_TYPE_SPECIAL, 1, 800);  // a compound: its first part a toll station
    // The compound's own type has no set, so its row comes from subs[0], with that part's 900 m
    // and not the 800 m of the slot. The second part is a facility too, but adds no row.
    c.sub_count = 2;
    c.subs[0].head = summary(GVM_RG_TYPE_FORK, 4, 900, u"");
    c.subs[1].head = summary(GVM_RG_TYPE_FACILITY, 0, 1500, u"");
    put(2, GVM_RG_TYPE_FACILITY, 0, 3000, u"东湖服务区");
    put(3, GVM_RG_TYPE_EXIT, 0, 5000);  // the fourth is not looked at
    gvm_rg_maneuver_summary rows[3] = {};
    // Rows are packed from the front: slot 0 gives none, so the compound's part lands in rows[0]
    // and the facility of slot 2 in rows[1].
    ASSERT_EQ(gvm_hmi_facility_list_rows(rows), 2);
    EXPECT_EQ(rows[0].type, GVM_RG_TYPE_FORK);
    EXPECT_EQ(rows[0].distance, 900);
    EXPECT_EQ(rows[1].type, GVM_RG_TYPE_FACILITY);
    EXPECT_EQ(rows[1].distance, 3000);
    c.sub_count = 0;  // a compound whose parts cannot be read takes no row
    EXPECT_EQ(gvm_hmi_facility_list_rows(rows), 1);
    settings->show_next_maneuvers = 0;
    EXPECT_EQ(gvm_hmi_facility_list_rows(rows), 0) << "the list switched off";
}

}  // namespace

namespace {

// The ticker's choice per drawing: two records that fit stay 10 drawings
// each; a text in parts shows each part 3 drawings, all parts twice.
TEST(TrafficTicker, RecordsAndPartsStepByDrawing) {
    gvm_ticker_state st{};
    std::vector<int32_t> records;
    // The state carries the position from one call to the next, so each call is one drawing. 21
    // calls cover ten of record 0, ten of record 1 and the first one after the wrap.
    for (int i = 0; i < 21; ++i) records.push_back(gvm_hmi_ticker_advance(st, 2, 8, 1).record);
    std::vector<int32_t> want(10, 0);
    want.insert(want.end(), 10, 1);
    want.push_back(0);
    EXPECT_EQ(records, want) << "record 1 (1/2) for 10 drawings, then 2/2, then 1/2 again";
    // A zeroed state starts again at record 0 and its first part, whatever the calls above left
    // behind.
    st = {};
    std::vector<std::vector<int32_t>> seen;
    // Three parts for 3 drawings each, twice over, make 18; the 19th call shows the step to the
    // next record.
    for (int i = 0; i < 19; ++i) {
        const gvm_ticker_view v = gvm_hmi_ticker_advance(st, 2, 10, 3);
        seen.push_back({v.record, v.start, v.length});
    }
    std::vector<std::vector<int32_t>> parts;
    // A length of 10 in 3 parts gives 10 / 3 = 3 for each, and the last part takes the remainder:
    // it starts at 6 and is 4 long.
    for (int round = 0; round < 2; ++round)
        for (const std::vector<int32_t>& p : {std::vector<int32_t>{0, 0, 3}, {0, 3, 3}, {0, 6, 4}})
            for (int k = 0; k < 3; ++k) parts.push_back(p);
    parts.push_back({1, 0, 3});
    EXPECT_EQ(seen, parts);
    // With no records the call also sets the step back to 0, so the position reached above is not
    // carried on.
    EXPECT_EQ(gvm_hmi_ticker_advance(st, 0, 10, 1).record, -1) << "no records: nothing";
    EXPECT_EQ(st.step, 0);
}

}  // namespace
