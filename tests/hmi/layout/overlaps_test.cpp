// No two buttons a table places in one record overlap, on the eleven
// tables with the demo kit's skins in every configuration variant, unless
// the screens' design allows the pair (gvm_layout_overlaps_by_design:
// a label and its mark in one place, a panel under its buttons, the key
// sets of input methods never shown together, the pages of a paged
// screen); and each pair the design allows is one the tables place.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/layout/layout_elements.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

struct ov_variant {
    int cfg36, orientation, cfg87;
};
// The families whose groups the check holds on every table.  The map and
// route screens show their buttons by mode (ButtonsShownTogetherDoNotOver-
// printEachOther holds the sets shown together); a family joins here once
// its pairs by design are declared.
constexpr const char* k_ov_families[] = {"text-entry", "dialogs", "settings", "help", "addressbook", "history"};

bool ov_checked(const std::string& family) {
    for (const char* f : k_ov_families)
        if (family == f) return true;
    return false;
}

constexpr ov_variant k_ov_variants[] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, -1, 0}, {0, 1, 1}, {1, 0, 1}};

std::string ov_describe(const gvm_layout_element& e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " at (%d, %d) %d x %d", e.x, e.y, e.w, e.h);
    return e.name + buf;
}

}  // namespace

TEST(LayoutOverlaps, NoTwoElementsOfARecordOverlapButByDesign) {
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    ASSERT_EQ(ntables, 11u);
    std::set<const gvm_layout_overlap_rule*> used;
    for (size_t k = 0; k < ntables; ++k) {
        const gvm_layout_table_info& t = tables[k];
        const std::vector<uint8_t> record = layout_test::demo_record_of(t);
        const std::vector<uint32_t> colours(76, 0);
        std::set<std::string> reported;
        for (const ov_variant& v : k_ov_variants) {
            gvm_layout_input in = layout_test::input_over(t, record, colours);
            in.cfg36 = static_cast<int16_t>(v.cfg36);
            in.orientation = static_cast<int16_t>(v.orientation);
            in.cfg87 = static_cast<int16_t>(v.cfg87);
            gvm_layout_set set{};
            gvm_layout_apart apart{};
            t.run(in, set, apart);
            std::vector<gvm_layout_element> es = gvm_layout_elements(t, set, apart, in);
            std::erase_if(es, [](const gvm_layout_element& e) { return !ov_checked(e.family); });
            EXPECT_GT(es.size(), 100u) << t.name;
            for (const gvm_layout_overlap& o : gvm_layout_overlaps(es)) {
                const gvm_layout_element &a = es[o.a], &b = es[o.b];
                EXPECT_EQ(a.record, b.record);
                if (o.why) {
                    used.insert(o.why);
                    continue;
                }
                // Each pair once per table, with the first variant it shows in.
                if (!reported.insert(a.record + a.name + b.name).second) continue;
                ADD_FAILURE() << t.name << " " << a.record << ": " << ov_describe(a) << " and " << ov_describe(b)
                              << " (field 36 = " << v.cfg36 << ", field 72 = " << v.orientation
                              << ", field 87 = " << v.cfg87 << ")";
            }
        }
    }
    size_t nrules = 0;
    const gvm_layout_overlap_rule* rules = gvm_layout_overlaps_by_design(&nrules);
    for (size_t r = 0; r < nrules; ++r)
        EXPECT_TRUE(used.count(&rules[r])) << "no table places " << rules[r].group << " " << rules[r].a << " over "
                                           << rules[r].b << ": the declared overlap is stale";
}

// A declared pair allows only what it names: its group's elements, either
// way round, with `%` and `[=]` the same on both sides.
TEST(LayoutOverlaps, ADeclaredPairAllowsOnlyWhatItNames) {
    auto element = [](const char* group, const char* name, int x) {
        gvm_layout_element e;
        e.record = e.group = group;
        e.name = name;
        e.x = x, e.y = 10, e.w = 40, e.h = 20, e.has_size = e.from_image = true;
        return e;
    };
    struct ov_case {
        const char* what;
        std::vector<gvm_layout_element> es;
        int overlaps;
        bool allowed;
    };
    const ov_case cases[] = {
        {"a label over its own mark",
         {element("RouteSettingsLayout", "option_label[1]", 0), element("RouteSettingsLayout", "option_mark[1]", 20)},
         1,
         true},
        {"the mark first",
         {element("RouteSettingsLayout", "option_mark[2]", 0), element("RouteSettingsLayout", "option_label[2]", 20)},
         1,
         true},
        {"a label over another option's mark",
         {element("RouteSettingsLayout", "option_label[0]", 0), element("RouteSettingsLayout", "option_mark[1]", 20)},
         1,
         false},
        {"a switch's label over its tick",
         {element("SpeedAlertLayout", "high_label", 0), element("SpeedAlertLayout", "high_tick", 20)},
         1,
         true},
        {"a switch's label over another's tick",
         {element("SpeedAlertLayout", "high_label", 0), element("SpeedAlertLayout", "low_tick", 20)},
         1,
         false},
        {"the same names in another group",
         {element("SearchMenuLayout", "option_label[1]", 0), element("SearchMenuLayout", "option_mark[1]", 20)},
         1,
         false},
        {"two buttons side by side",
         {element("RouteSettingsLayout", "ok", 0), element("RouteSettingsLayout", "cancel", 40)},
         0,
         false},
        {"OK over cancel",
         {element("RouteSettingsLayout", "ok", 0), element("RouteSettingsLayout", "cancel", 39)},
         1,
         false},
    };
    for (const ov_case& c : cases) {
        const std::vector<gvm_layout_overlap> o = gvm_layout_overlaps(c.es);
        ASSERT_EQ(o.size(), static_cast<size_t>(c.overlaps)) << c.what;
        if (c.overlaps) {
            EXPECT_EQ(o[0].why != nullptr, c.allowed) << c.what;
        }
    }
}
