// The list-item preview 660300 and the search-result preview 660400 over a
// fixture result list: the item shown and stepped through, the naming rule
// (the item's own name until the map is panned, the 1500-unit rule of the
// result preview), the pick variant's writes into the trip planning's
// working copy, the titles, the nearby centre given back on the way out,
// the route-mode question first, the route options out of reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/screens/route/route_fixture.h"

namespace {

using route_test::RouteContext;
using route_test::script;

// Copies a name into a fixed field and zeroes the units after it. A name as long as the field or
// longer is cut at the field's end and leaves no terminator, so fixture names must stay shorter
// than the field.
void name_into(char16_t* out, size_t units, const std::u16string& text) {
    for (size_t i = 0; i < units; ++i) out[i] = i < text.size() ? text[i] : 0;
}

// Fields other than the id, the position and the name stay zero.
gvm_srch_result result_at(int32_t x, int32_t y, const std::u16string& name, uint32_t id = 1201) {
    gvm_srch_result r{};
    r.id = id;
    r.x = x;
    r.y = y;
    name_into(r.name, std::size(r.name), name);
    return r;
}

// The fixture fills the global result list and opens the screens through their own entry points.
// The screens keep their state in globals, so what a test changes beyond the route context has to
// be put back in TearDown.
class Previews : public RouteContext {
  protected:
    void SetUp() override {
        RouteContext::SetUp();
        nav->car.x = k_x;
        nav->car.y = k_y;
        // The scripted road name is what a point named from the map is expected to carry. It
        // differs from the result names, so a name check tells which source was used.
        script().road = u"长江街";
        // Drops an earlier name search caller. A leftover trip planning caller would turn the list
        // preview into its pick variant.
        gvm_hmi_reset_name_search();
        // A pan by key moves one step and ends (no input comes to end it).
        saved_single_step = gvm_hmi_config().single_step_pan;
        gvm_hmi_config().single_step_pan = 1;
        // The items lie 20000 units apart on x: A at k_x + 20000, B at k_x + 40000, C at k_x +
        // 60000. The map centre alone therefore shows which item the cursor is on.
        for (int i = 0; i < 3; ++i)
            gvm_hmi_search_results()[i] = result_at(k_x + 20000 * (i + 1), k_y, u"加油站" + std::u16string(1, u'A' + i));
    }
    // Undoes the changes to the shared state before the base fixture goes. The nearby results are
    // emptied because ResultPreview points them at an array that dies with the fixture.
    void TearDown() override {
        gvm_hmi_config().single_step_pan = saved_single_step;
        gvm_hmi_trip_working_copy() = {};
        gvm_hmi_reset_name_search();
        gvm_hmi_nearby_results().count = 0;
        gvm_hmi_nearby_results().selected = -1;
        RouteContext::TearDown();
    }
    decltype(gvm_hmi_config().single_step_pan) saved_single_step{};
    // Opens the preview as a calling list would: count and index first, then the point, the entry,
    // the current screen and a draw. The button checks read the states this draw leaves behind.
    void open_list(int32_t from, int32_t param, int16_t count, int16_t index) {
        gvm_hmi_preview_item_count() = count;
        gvm_hmi_preview_item_index() = index;
        // An index outside the list builds no point, so the preview point keeps its earlier
        // content. Tests that open with -1 or 7 must not read preview_name() as if it belonged to
        // the list.
        if (index >= 0 && index < count) gvm_hmi_build_map_preview_point(index);
        gvm_hmi_list_item_map_enter_from(from, param);
        gvm_hmi_set_current_screen(GVM_SCREEN_LIST_ITEM_PREVIEW);
        gvm_hmi_list_item_map_draw(nullptr);
    }
    static uint8_t state(int i) { return gvm_hmi_button(i)->state; }
    static std::u16string preview_name() { return gvm_hmi_map_preview_point().name; }
    // The input handler is a parameter, so the same helper drives the list-item preview and the
    // result preview.
    static int32_t key(int k, int32_t (*input)(gvm_input_event*)) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(k), 0, 0};
        return input(&ev);
    }
};

TEST_F(Previews, TheSearchMenusPickHasNoItemAndNamesFromTheMap) {
    // Set before opening and away from the car's position, so a cursor moved by the entry or the
    // draw would be noticed.
    s->map_centre_x = k_x + 5000;
    open_list(GVM_SCREEN_SEARCH_MENU, GVM_LIST_PREVIEW_NAMELESS, 0, -1);
    const gvm_list_preview_view v = gvm_hmi_list_preview_view();
    EXPECT_EQ(v.item, -1);
    EXPECT_EQ(v.label, 0) << "no callout";
    EXPECT_EQ(state(GVM_LIST_PREVIEW_PREVIOUS), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_NEXT), GVM_BUTTON_DISABLED);
    EXPECT_EQ(s->map_centre_x, k_x + 5000) << "the cursor stays where the opener put it";
    char16_t name[20];
    gvm_hmi_list_preview_point_name(name);
    EXPECT_EQ(std::u16string(name), u"长江街");
}

TEST_F(Previews, StepsThroughTheListAndStopsAtItsEnds) {
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 0);
    EXPECT_EQ(gvm_hmi_list_preview_view().label, 1);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_PREVIOUS), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_NEXT), GVM_BUTTON_NORMAL);
    EXPECT_EQ(gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_PREVIOUS), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(gvm_hmi_list_preview_view().item, 0) << "nothing before the first";
    // Three steps from item 0 go to 1, then to 2, and the third finds no item 3 and stays on 2.
    for (int i = 1; i <= 3; ++i) gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_NEXT);
    EXPECT_EQ(gvm_hmi_list_preview_view().item, 2) << "nothing after the last";
    EXPECT_EQ(preview_name(), u"加油站C");
    EXPECT_EQ(s->map_centre_x, k_x + 60000) << "the cursor on the item";
    // The screen is drawn again before the states are read, so the check covers what the user sees
    // after stepping.
    gvm_hmi_list_item_map_draw(nullptr);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_NEXT), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_PREVIOUS), GVM_BUTTON_NORMAL);
    // A single item: both steps disabled.
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 1, 0);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_PREVIOUS), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_NEXT), GVM_BUTTON_DISABLED);
    // An index past the list shows no item.
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 7);
    EXPECT_EQ(gvm_hmi_list_preview_view().item, -1);
    EXPECT_EQ(state(GVM_LIST_PREVIEW_NEXT), GVM_BUTTON_DISABLED);
}

TEST_F(Previews, AStationIsReadAgainThroughItsLocator) {
    gvm_hmi_search_results()[1] = result_at(k_x, k_y, u"地铁站", GVM_STATION_RESULT_ID);
    gvm_hmi_item_locators()[1] = {99999, 7};  // no such package: the record as listed
    EXPECT_EQ(gvm_hmi_build_map_preview_point(1), 1);
    EXPECT_EQ(preview_name(), u"地铁站");
    EXPECT_EQ(gvm_hmi_map_preview_point().category, GVM_STATION_RESULT_ID);
    // The index is refused on both sides of the table: -1 and GVM_SEARCH_RESULTS, the first value
    // past the last slot, return 0.
    EXPECT_EQ(gvm_hmi_build_map_preview_point(-1), 0);
    EXPECT_EQ(gvm_hmi_build_map_preview_point(GVM_SEARCH_RESULTS), 0);
}

TEST_F(Previews, ThePointIsNamedFromTheMapOncePannedUntilOpenedAgain) {
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 0);
    char16_t name[20];
    gvm_hmi_list_preview_point_name(name);
    EXPECT_EQ(std::u16string(name), u"加油站A");
    EXPECT_EQ(key(2, gvm_hmi_list_item_map_input), GVM_SCREEN_LIST_ITEM_PREVIEW);  // a pan by key
    EXPECT_EQ(gvm_hmi_list_preview_view().moved, 1);
    // The step puts the cursor on item B, but the moved mark from the pan stays. Navigating
    // therefore takes the position of the map centre and the road's name, not B's name.
    gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_NEXT);
    EXPECT_EQ(gvm_hmi_list_preview_view().moved, 1) << "stepping keeps it";
    // With the route-mode question off, navigating writes the destination at once, so the slot can
    // be checked right after the action.
    s->ask_route_mode = 0;
    EXPECT_NE(gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_NAVIGATE), GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(std::u16string(s->dest.name), u"长江街");
    EXPECT_EQ(s->dest.x, s->map_centre_x);
    // Opened again: the item's own name.
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 1);
    EXPECT_EQ(gvm_hmi_list_preview_view().moved, 0);
    gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_NAVIGATE);
    EXPECT_EQ(std::u16string(s->dest.name), u"加油站B");
    EXPECT_EQ(s->dest.set, 1);
    EXPECT_EQ(s->start.set, 1);
}

TEST_F(Previews, ResumeKeepsAPannedCursorAndReadsTheItemAgain) {
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 1);
    // Stands for a pan of 777 units made before another screen covered the preview. Item 1 is at
    // k_x + 40000, so the cursor must still be at k_x + 40777 after the resume.
    s->map_centre_x += 777;
    // The replacement keeps the position and changes only the name, so the new name proves the
    // record was read again.
    gvm_hmi_search_results()[1] = result_at(k_x + 40000, k_y, u"加油站新");
    gvm_hmi_list_item_map_resume(680003);
    EXPECT_EQ(s->map_centre_x, k_x + 40000 + 777);
    EXPECT_EQ(preview_name(), u"加油站新");
}

TEST_F(Previews, ThePickVariantWritesTheTripsSlotsAndGoesBack) {
    // Must come before open_list: the preview becomes the pick variant because the name search
    // behind it was opened from the trip planning. Parameter 2 selects the first via slot;
    // parameter 1, used further down, selects the start.
    gvm_hmi_name_search_enter_from(GVM_SCREEN_TRIP_PLANNING, 2);
    open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 0);
    ASSERT_TRUE(gvm_hmi_list_preview_view().pick);
    // A right edge of 0 shows that the layout gave the button no area in this variant.
    EXPECT_EQ(gvm_hmi_button(GVM_LIST_PREVIEW_NAVIGATE)->right, 0) << "the route buttons stay empty";
    // A reference to the live working copy, so the checks below see what each action wrote.
    gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    t = {};
    EXPECT_EQ(gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_USE), GVM_SCREEN_TRIP_PLANNING);
    EXPECT_EQ(t.via1.set, 1);
    EXPECT_EQ(std::u16string(t.via1.name), u"加油站A");
    EXPECT_EQ(t.via_count, 1) << "an empty slot raises the count";
    // Entered again with via1 already set by the first use. The second use overwrites the slot,
    // and the count stays at 1 instead of going to 2.
    gvm_hmi_list_item_map_enter_from(GVM_SCREEN_NAME_SEARCH, 0);
    gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_USE);
    EXPECT_EQ(t.via_count, 1) << "a set slot does not";
    // Out of range: nothing written, still back.
    gvm_hmi_name_search_enter_from(GVM_SCREEN_TRIP_PLANNING, 9);
    // A full copy taken before the action, so a write to any slot or to the count would show, not
    // just one to the start or via1.
    const gvm_trip_working_copy before = t;
    gvm_hmi_list_item_map_enter_from(GVM_SCREEN_NAME_SEARCH, 0);
    EXPECT_EQ(gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_USE), GVM_SCREEN_TRIP_PLANNING);
    EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
}

// Every action names the point from the map once the map was panned, also
// after a step to another item, and by the item's own name once the screen
// is opened again: navigate here, set as start, save point and (in the pick
// variant, for the trip planning's start) use this point.
TEST_F(Previews, EveryActionNamesAPannedPointFromTheMap) {
    s->ask_route_mode = 0;
    // One row per action. The name is fetched through a function because each action writes to a
    // different place and the value must be read after the action ran.
    struct row {
        const char* what;
        int button;
        bool pick;
        const char16_t* (*name)();
    };
    const row rows[] = {
        {"navigate", GVM_LIST_PREVIEW_NAVIGATE, false,
         []() -> const char16_t* { return gvm_hmi_get_settings()->dest.name; }},
        {"start", GVM_LIST_PREVIEW_START, false,
         []() -> const char16_t* { return gvm_hmi_get_settings()->start.name; }},
        {"save", GVM_LIST_PREVIEW_SAVE, false, []() -> const char16_t* { return gvm_hmi_addr_state().edited.name; }},
        {"use", GVM_LIST_PREVIEW_USE, true, []() -> const char16_t* { return gvm_hmi_trip_working_copy().start.name; }},
    };
    for (const row& r : rows) {
        // The reset makes each row begin without a caller; only the pick row then enters from the
        // trip planning. The assertion on pick confirms the variant before the action is tried.
        gvm_hmi_reset_name_search();
        if (r.pick) gvm_hmi_name_search_enter_from(GVM_SCREEN_TRIP_PLANNING, 1);
        open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 0);
        ASSERT_EQ(gvm_hmi_list_preview_view().pick, r.pick) << r.what;
        key(4, gvm_hmi_list_item_map_input);  // a pan by key
        gvm_hmi_list_item_map_action(GVM_LIST_PREVIEW_NEXT);
        gvm_hmi_list_item_map_action(r.button);
        EXPECT_EQ(std::u16string(r.name()), u"长江街") << r.what << ": panned, then stepped";
        // Opening again clears the moved mark, so the same button now takes item B's own name.
        // This also replaces the road name the first half left in the slot.
        open_list(GVM_SCREEN_NAME_SEARCH, 0, 3, 1);
        gvm_hmi_list_item_map_action(r.button);
        EXPECT_EQ(std::u16string(r.name()), u"加油站B") << r.what << ": opened again";
    }
}

// ---- the result preview ---------------------------------------------------------

class ResultPreview : public Previews {
  protected:
    // The nearby results refer to this array instead of owning the records, so it has to outlive
    // every draw and action of a test.
    gvm_srch_result records[12]{};
    // 3000 units off the car and not on any record's x, so a restored centre cannot be mistaken
    // for the car or a result.
    static constexpr int32_t k_centre_x = k_x - 3000;
    void SetUp() override {
        Previews::SetUp();
        for (int i = 0; i < 12; ++i)
            records[i] = result_at(k_x + 10000 * i, k_y + 5000, u"餐厅" + std::u16string(1, u'A' + i));
        gvm_hmi_nearby_request().centre = {k_centre_x, k_y};
    }
    // Sets the results before the entry, which takes the selected one from them. The caller id
    // 776655 is what the back button must return.
    void open_results(int count, int16_t selected) {
        gvm_hmi_nearby_results() = {records, count, selected};
        gvm_hmi_result_map_enter_from(776655, 0);
        gvm_hmi_set_current_screen(GVM_RESULT_PREVIEW_IDS[0]);
        gvm_hmi_result_map_draw(nullptr);
    }
};

TEST_F(ResultPreview, TheTitles) {
    struct row {
        int32_t metres;
        std::u16string title;
    };
    for (const row& r : {row{999, u" 3/12 约999m"}, row{1000, u" 3/12 约1.0km"}, row{12345, u" 3/12 约12.3km"}}) {
        char16_t title[48];
        // The index counts from 0 and the title from 1, so index 2 of 12 reads 3/12. Distances
        // below 1000 are shown in metres; from 1000 on in kilometres with one decimal, so 12345
        // gives 12.3km.
        gvm_hmi_result_title(2, 12, r.metres, title, 48);
        EXPECT_EQ(std::u16string(title), r.title);
    }
}

TEST_F(ResultPreview, ASingleResultDisablesBothStepsAndFocusesPrevious) {
    open_results(1, 0);
    EXPECT_EQ(state(GVM_RESULT_PREVIEW_PREVIOUS), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_RESULT_PREVIEW_NEXT), GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_result_preview_view().focus, GVM_RESULT_PREVIEW_PREVIOUS);
}

TEST_F(ResultPreview, StepsWithinTheResultsAndTheEndsChangeNothing) {
    open_results(12, 0);
    EXPECT_EQ(s->map_centre_x, records[0].x);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_PREVIOUS);
    EXPECT_EQ(gvm_hmi_result_preview_view().index, 0);
    // The step button at the end of the list is disabled, so the focus moves to the one that still
    // works; at index 11 it is the other way round.
    EXPECT_EQ(gvm_hmi_result_preview_view().focus, GVM_RESULT_PREVIEW_NEXT);
    open_results(12, 11);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_NEXT);
    EXPECT_EQ(gvm_hmi_result_preview_view().index, 11);
    EXPECT_EQ(gvm_hmi_result_preview_view().focus, GVM_RESULT_PREVIEW_PREVIOUS);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_PREVIOUS);
    EXPECT_EQ(gvm_hmi_result_preview_view().index, 10);
    EXPECT_EQ(s->map_centre_x, records[10].x);
    EXPECT_EQ(gvm_hmi_result_preview_view().reference_x, k_centre_x) << "measured from the nearby centre";
}

TEST_F(ResultPreview, TheNamingRuleAt1500And1501Units) {
    s->ask_route_mode = 0;
    struct row {
        int32_t dx;
        bool result;
    };
    for (const row& r : {row{1500, true}, row{-1500, true}, row{1501, false}}) {
        open_results(12, 2);
        s->map_centre_x = records[2].x + r.dx;
        // The y distance sits exactly at the limit in every row, so the first two rows show that
        // 1500 is still inside on both axes, and the third fails on x alone.
        s->map_centre_y = records[2].y - 1500;
        gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_NAVIGATE);
        // Within the limit the destination snaps to the record's own position and name. At 1501 it
        // takes the cursor's position and the road's name.
        EXPECT_EQ(s->dest.x, r.result ? records[2].x : records[2].x + r.dx) << r.dx;
        EXPECT_EQ(std::u16string(s->dest.name), r.result ? u"餐厅C" : u"长江街") << r.dx;
        EXPECT_EQ(s->dest.set, 1);
    }
}

TEST_F(ResultPreview, TheCentreComesBackOnMainMapAndBackOnly) {
    s->ask_route_mode = 0;
    open_results(12, 3);
    EXPECT_EQ(gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_BACK), 776655);
    EXPECT_EQ(s->map_centre_x, k_centre_x);
    // Opened again for each action because the one before has moved the map centre or left the
    // screen.
    open_results(12, 3);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_MAIN_MAP);
    EXPECT_EQ(s->map_centre_x, k_centre_x);
    open_results(12, 3);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_NAVIGATE);
    EXPECT_EQ(s->map_centre_x, records[3].x) << "navigate keeps the cursor";
    open_results(12, 3);
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_START);
    EXPECT_EQ(s->map_centre_x, records[3].x) << "set as start too";
    EXPECT_EQ(s->start.x, records[3].x);
    EXPECT_EQ(std::u16string(s->start.name), u"餐厅D");
}

TEST_F(ResultPreview, TheRouteModeQuestionComesFirst) {
    s->ask_route_mode = 1;
    open_results(12, 3);
    // Copied before the action, so the comparison shows that asking the question leaves the whole
    // slot as it was.
    const gvm_route_point_slot dest = s->dest;
    EXPECT_EQ(gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_NAVIGATE), 99999905);
    EXPECT_EQ(std::memcmp(&dest, &s->dest, sizeof dest), 0) << "the destination is not set here";
}

TEST_F(ResultPreview, TheRouteOptionsAreOutOfReach) {
    open_results(12, 3);
    const gvm_button& b = *gvm_hmi_button(GVM_RESULT_PREVIEW_ROUTE_OPTIONS);
    EXPECT_EQ(b.state, GVM_BUTTON_DISABLED);
    // The middle of the button's own area, so the pen surely lands on it and the refusal comes
    // from its disabled state.
    gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>((b.left + b.right) / 2),
                         static_cast<int16_t>((b.top + b.bottom) / 2)};
    gvm_hmi_result_map_input(&down);
    EXPECT_NE(gvm_hmi_result_preview_view().focus, GVM_RESULT_PREVIEW_ROUTE_OPTIONS) << "not by pen";
    // The direction keys walk the focus around; it never lands on it.
    open_results(12, 3);
    // Eight keys over six rounds give 48 moves, checked after each one, so a brief stop on the
    // disabled button would also be caught.
    for (int round = 0; round < 6; ++round)
        for (int k = 2; k <= 9; ++k) {
            key(k, gvm_hmi_result_map_input);
            EXPECT_NE(gvm_hmi_result_preview_view().focus, GVM_RESULT_PREVIEW_ROUTE_OPTIONS) << round << " " << k;
        }
    // Even when the action is called directly, past the pen and the focus, the screen stays where
    // it is.
    EXPECT_EQ(gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_ROUTE_OPTIONS), GVM_RESULT_PREVIEW_IDS[0]);
}

}  // namespace
