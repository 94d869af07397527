// The route detail list 701000, the route-mode choice 99999905 and the
// route options 836766 on the eleven tables with the demo kit's skins:
// the buttons each screen shows together lie on the screen and never
// overprint one another (on 320x240 the list's page buttons lay over its
// show and avoid buttons), and each mode's mark stays at the left end of its
// button, which the button's label keeps clear (the marks covered the
// labels' first letters).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/layout/layout_elements.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

using layout_test::element;

bool route_or_shared(const std::string& family) { return family == "route" || family == "shared"; }

std::string where(const element& e) {
    return e.name + " at (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ") " + std::to_string(e.w) + " x " +
           std::to_string(e.h);
}

bool apart(const element& a, const element& b) {
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

const element* find(const std::vector<element>& all, const std::string& name) {
    for (const element& e : all)
        if (e.name == name) return &e;
    return nullptr;
}

// The part of a mode button its label leaves free, as the demo art draws
// the label: from 0.85 times the button's height on.
constexpr double k_label_clear = 0.85;

}  // namespace

TEST(RouteScreenTables, ButtonsShownTogetherStayApartAndOnTheScreen) {
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    ASSERT_EQ(ntables, 11u);
    for (size_t k = 0; k < ntables; ++k) {
        const gvm_layout_table_info& t = tables[k];
        SCOPED_TRACE(t.name);
        const std::vector<uint8_t> record = layout_test::demo_record_of(t);
        const std::vector<uint32_t> colours(76, 0);
        const gvm_layout_input in = layout_test::input_over(t, record, colours);
        auto set = std::make_unique<gvm_layout_set>();
        gvm_layout_apart separate{};
        t.run(in, *set, separate);
        std::vector<element> all = layout_test::positioned_elements(t, *set, separate, record, route_or_shared);

        // The list's rows below its first one, as the screen places them.
        const auto& D = set->RouteDetailLayout;
        std::vector<element> detail;
        if (const element* row = find(all, "RouteDetailLayout.row"))
            for (int r = 0; r < D.rows; ++r) {
                element e = *row;
                e.name = "RouteDetailLayout.row " + std::to_string(r);
                e.y += r * (row->h + D.row_gap);
                detail.push_back(e);
            }
        for (const char* n : {"RouteDetailLayout.back", "RouteDetailLayout.map", "RouteDetailLayout.button[2]",
                              "RouteDetailLayout.button[3]", "RouteDetailLayout.button[6]",
                              "RouteDetailLayout.button[7]"})
            if (const element* e = find(all, n)) detail.push_back(*e);
        std::vector<element> modes, options;
        for (int i = 0; i <= 6; ++i)
            if (const element* e = find(all, "RouteModeLayout.button[" + std::to_string(i) + "]")) modes.push_back(*e);
        for (int i = 1; i <= 6; ++i)
            if (const element* e = find(all, "RouteOptionsLayout.button[" + std::to_string(i) + "]"))
                options.push_back(*e);
        for (const char* n : {"CommonMenuButtonsLayout.back_button", "CommonMenuButtonsLayout.map_button"})
            if (const element* e = find(all, n)) options.push_back(*e);
        EXPECT_EQ(detail.size(), 6u + D.rows);
        EXPECT_EQ(modes.size(), 7u);
        EXPECT_EQ(options.size(), 8u);

        for (const std::vector<element>* screen : {&detail, &modes, &options})
            for (size_t i = 0; i < screen->size(); ++i) {
                const element& a = (*screen)[i];
                EXPECT_GT(a.w, 0) << where(a);
                EXPECT_TRUE(a.on_screen(t.width, t.height)) << where(a);
                for (size_t j = i + 1; j < screen->size(); ++j)
                    EXPECT_TRUE(apart(a, (*screen)[j])) << where(a) << " and " << where((*screen)[j]);
            }

        // Marks 7 to 10 of modes 0 to 3, mark 11 of the ask-again switch 4.
        for (int m = 0; m < 5; ++m) {
            const element* mark = find(all, "RouteModeLayout.button[" + std::to_string(7 + m) + "]");
            const element* button = find(all, "RouteModeLayout.button[" + std::to_string(m) + "]");
            ASSERT_TRUE(mark && button) << m;
            EXPECT_TRUE(mark->x >= button->x && mark->y >= button->y && mark->y + mark->h <= button->y + button->h &&
                        mark->x + mark->w <= button->x + k_label_clear * button->h)
                << where(*mark) << " over the label of " << where(*button);
        }
    }
}
