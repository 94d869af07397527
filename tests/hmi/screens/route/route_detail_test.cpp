// The route detail list 701000 over a scripted turn list: paging, the
// rows' steps and states, the step texts (via 2 for an unset via 1), the
// row and total texts, the avoided road's slot, the failing save and plan.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/app_context.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_images.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "tests/hmi/screens/route/route_fixture.h"

namespace {

using route_test::script;

// The scripted turn list: `count` steps, the last the destination.
struct itinerary_script {
    int count = 0;
    int opens = 0;
    int closes = 0;
    bool open_fails = false;
    bool link_fails = false;
    // May be shorter than count. Steps beyond its end are answered as empty steps with a made-up
    // distance and position.
    std::vector<gvm_rg_itinerary_step> steps;
};
// The source's callbacks are lambdas without captures, so they can reach the script only through a
// function like this one. It outlives each test, which is why SetUp resets it.
itinerary_script& its() {
    static itinerary_script s;
    return s;
}
// The callbacks do not read the cursor. It only gives open an address to hand out.
gvm_rg_itinerary_cursor g_cursor{};

// Answers the four calls of a turn list from the script, so a test changes the list by changing
// its() and needs no new source.
gvm_itinerary_source scripted_source() {
    gvm_itinerary_source src{};
    src.open = [](gvm_app_context*, uint16_t, gvm_rg_itinerary_cursor** out) {
        ++its().opens;
        if (its().open_fails) return -1;
        *out = &g_cursor;
        return 0;
    };
    src.close = [](gvm_rg_itinerary_cursor*) {
        ++its().closes;
        return 0;
    };
    src.step = [](gvm_rg_itinerary_cursor*, int16_t i, gvm_rg_itinerary_step* out) {
        *out = {};
        if (i < 0 || i >= its().count) return -1;
        // A scripted step replaces the empty one first, then the lines below fill in the rest. A
        // distance of 0 becomes 100 * i, and the position is overwritten in each case: step 2 lies
        // at x 410602000 whatever the script says.
        if (static_cast<size_t>(i) < its().steps.size()) *out = its().steps[static_cast<size_t>(i)];
        out->distance = out->distance ? out->distance : 100 * i;
        out->x = 410600000 + 1000 * i;
        out->y = 81160000;
        // Only the last step reports the destination: step 19 of a list of 20.
        return i == its().count - 1 ? GVM_RG_ITINERARY_DESTINATION : 0;
    };
    // The parcel number carries the step index, so a test can tell which step was avoided: step 1
    // gives parcel 5001, link 7.
    src.step_link = [](gvm_rg_itinerary_cursor*, int16_t i, uint32_t* parcel, uint32_t* link) {
        if (its().link_fails) return -1;
        *parcel = 5000u + static_cast<uint32_t>(i);
        *link = 7u;
        return 0;
    };
    src.totals = [](int32_t* length, int32_t* time) {
        *length = 12345;
        *time = 30;
        return 0;
    };
    return src;
}

std::u16string row_of(const gvm_rg_itinerary_step& s, const char16_t* text) {
    char16_t out[GVM_ROW_TEXT_UNITS] = {};
    gvm_hmi_format_step_row(s, text, out, GVM_ROW_TEXT_UNITS);
    return out;
}

// Opens the detail list on a route that is present, with 20 scripted steps and four rows a page.
// Tests press buttons through the action function, then draw before they look at button states.
class RouteDetail : public route_test::RouteContext {
  protected:
    void SetUp() override {
        RouteContext::SetUp();
        // The script must be reset and the source installed before the screen is entered below, or
        // the screen would open its list from the wrong source.
        its() = {};
        its().count = 20;
        // The layout set is shared by the whole process, so the section is copied before it is
        // changed and put back in TearDown.
        layout_before = gvm_hmi_layout_set().RouteDetailLayout;
        gvm_hmi_layout_set().RouteDetailLayout.rows = 4;
        gvm_hmi_layout_set().RouteDetailLayout.row_limit = 8;
        gvm_hmi_itinerary_source() = scripted_source();
        st->view.present = 1;
        st->view.header.leg_count = 1;
        gvm_hmi_route_detail_enter_from(698068, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
    }
    void TearDown() override {
        // The context belongs to the fixture and is freed with it, so the system layer must let go
        // of it first.
        gvm_sys_set_app_context(nullptr);
        // The root is set only by parameter_folder(), so the platform is shut down only in tests
        // that started it.
        if (!root.empty()) {
            plat_shutdown();
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
        gvm_hmi_route_detail_free();
        gvm_hmi_reset_itinerary_source();
        gvm_hmi_layout_set().RouteDetailLayout = layout_before;
        RouteContext::TearDown();
    }
    // The type is taken from the member itself, so the fixture need not name it.
    decltype(gvm_layout_set{}.RouteDetailLayout) layout_before{};
    std::filesystem::path root;
    // A parameter folder for the temporary route file, and the engine's
    // context on this route state.
    void parameter_folder() {
        // The process id keeps test processes running side by side apart. The removal below clears
        // what an earlier process with the same id may have left.
        root = std::filesystem::temp_directory_path() / ("gvm-route-detail-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "NaviParamsDH");
        std::filesystem::create_directories(root / "run");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        ASSERT_EQ(plat_init(&c), 0);
        // This context is set apart from the one the base fixture gives to the screens. Both point
        // to the same object, so saving and restoring work on the route state the test looks at.
        gvm_sys_set_app_context(ctx.get());
    }
    // The program's folder is the root's top: its parameter folder is there.
    std::filesystem::path temp_file() const { return root / "NaviParamsDH" / "RouteTemp.brv"; }
    // Gives the state as last set. After an action it is current only once draw() has run.
    static uint8_t state(int i) { return gvm_hmi_button(i)->state; }
    static int16_t step() { return gvm_hmi_route_detail_step_index(); }
    // The button states as the next frame draws them.
    static void draw() { gvm_hmi_route_detail_draw(nullptr); }
};

TEST(RouteDetailPaging, LastStepOfThePage) {
    struct row {
        int32_t index, rows, last;
    };
    // The last step of a page is (index / rows + 1) * rows - 1, whether or not the list has that
    // many steps: index 6 with 4 rows is on page 1, which ends at 7, and index 23 with 10 rows
    // gives 29.
    for (const row& r : {row{0, 3, 2}, row{2, 3, 2}, row{3, 3, 5}, row{6, 4, 7}, row{23, 10, 29}}) {
        EXPECT_EQ(gvm_hmi_detail_page_last(r.index, r.rows), r.last) << r.index << " " << r.rows;
    }
}

TEST_F(RouteDetail, FirstPageHasNoPreviousAndPagingReopensTheTurnList) {
    const int R = gvm_hmi_route_detail_rows();
    draw();
    EXPECT_EQ(state(GVM_DETAIL_PREVIOUS), GVM_BUTTON_DISABLED);
    EXPECT_NE(state(GVM_DETAIL_NEXT), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_DETAIL_SHOW), GVM_BUTTON_DISABLED);
    EXPECT_EQ(state(GVM_DETAIL_AVOID), GVM_BUTTON_DISABLED);
    // Entering the screen has opened the list already, so the count is taken here and only the
    // paging's own openings are compared.
    const int opened = its().opens;
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_NEXT), GVM_SCREEN_ROUTE_DETAIL);
    // Paging makes the first step of the new page current without selecting a row.
    EXPECT_EQ(step(), R);
    draw();
    EXPECT_NE(state(GVM_DETAIL_PREVIOUS), GVM_BUTTON_DISABLED);
    gvm_hmi_route_detail_action(GVM_DETAIL_PREVIOUS);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(its().opens, opened + 1) << "back on the first page the list is opened again";
    draw();
    EXPECT_EQ(state(GVM_DETAIL_PREVIOUS), GVM_BUTTON_DISABLED);
}

TEST_F(RouteDetail, LastPageHasNoNextAndRowsWithoutStepsAreDisabled) {
    const int R = gvm_hmi_route_detail_rows();
    // One step more than a page holds: with four rows the second page shows step 4 alone, in its
    // first row. The screen is entered again to start from the changed list.
    its().count = R + 1;
    gvm_hmi_route_detail_enter_from(698068, 0);
    gvm_hmi_route_detail_action(GVM_DETAIL_NEXT);
    draw();
    EXPECT_EQ(state(GVM_DETAIL_NEXT), GVM_BUTTON_DISABLED);
    EXPECT_NE(state(GVM_DETAIL_FIRST_ROW), GVM_BUTTON_DISABLED);
    // With a single row a page there is no second row to look at.
    if (R > 1) {
        EXPECT_EQ(state(GVM_DETAIL_FIRST_ROW + 1), GVM_BUTTON_DISABLED);
    }
    gvm_hmi_route_detail_action(GVM_DETAIL_NEXT);
    EXPECT_EQ(step(), R) << "no page beyond the last";
}

TEST_F(RouteDetail, SelectingARowMakesItsStepCurrent) {
    ASSERT_EQ(gvm_hmi_route_detail_rows(), 4);
    gvm_hmi_route_detail_action(GVM_DETAIL_NEXT);
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 2);
    EXPECT_EQ(step(), 6) << "row 2 of the second page with four rows a page";
    // Rows count from the start of the page and not from the step selected before: 4 + 1 = 5,
    // although step 6 was current.
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(gvm_hmi_route_detail_selected_row(), 1);
    draw();
    EXPECT_EQ(state(GVM_DETAIL_FIRST_ROW + 1), GVM_BUTTON_FOCUSED);
    EXPECT_NE(state(GVM_DETAIL_SHOW), GVM_BUTTON_DISABLED);
    EXPECT_NE(state(GVM_DETAIL_AVOID), GVM_BUTTON_DISABLED);
}

TEST_F(RouteDetail, AWaypointCannotBeAvoided) {
    // Only step 1 matters here. The other steps stay plain road steps, and the list keeps its 20.
    its().steps.resize(3);
    its().steps[1].kind = GVM_RG_STEP_ROUTE_POINT;
    its().steps[1].turn_code = 1;
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    draw();
    EXPECT_EQ(state(GVM_DETAIL_AVOID), GVM_BUTTON_DISABLED);
    // The action refuses by itself and does not rely on the button being drawn disabled.
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_AVOID), GVM_SCREEN_ROUTE_DETAIL);
    EXPECT_EQ(script().plans, 0);
}

TEST_F(RouteDetail, StepTextsOfRoutePoints) {
    // Via 1 stays unset on purpose, so that the step with code 1 has to look further.
    put(s->via[1], 1, 2, u"二号");
    its().steps.resize(6);
    // For a route point the turn code tells which one it is: 0xFFFF the start, 1 and 2 the via
    // points, 3 here the destination.
    auto point = [](int i, uint16_t code) {
        its().steps[static_cast<size_t>(i)].kind = GVM_RG_STEP_ROUTE_POINT;
        its().steps[static_cast<size_t>(i)].turn_code = code;
    };
    point(0, 0xFFFF);
    point(1, 1);
    point(2, 2);
    point(3, 3);
    char16_t text[GVM_STEP_TEXT_UNITS] = {};
    gvm_rg_itinerary_step out{};
    EXPECT_EQ(gvm_hmi_itinerary_step_text(0, text, &out), 0);
    EXPECT_EQ(std::u16string(text), u"起点");
    gvm_hmi_itinerary_step_text(1, text, &out);
    EXPECT_EQ(std::u16string(text), u"二号") << "via 2 stands in for an unset via 1";
    // Now via 1 is set but has no name, so it no longer borrows from via 2 and gets its numbered
    // text.
    put(s->via[0], 1, 2);
    gvm_hmi_itinerary_step_text(1, text, &out);
    EXPECT_EQ(std::u16string(text), u"经由地1");
    s->via[1].name[0] = 0;
    gvm_hmi_itinerary_step_text(2, text, &out);
    EXPECT_EQ(std::u16string(text), u"经由地2");
    gvm_hmi_itinerary_step_text(3, text, &out);
    EXPECT_EQ(std::u16string(text), u"终点");
    // Without a name the start falls back to a general word. The "起点" read above was the name the
    // fixture gave it.
    s->start.name[0] = 0;
    gvm_hmi_itinerary_step_text(0, text, &out);
    EXPECT_EQ(std::u16string(text), u"出发地");
    gvm_hmi_itinerary_step_text(4, text, &out);
    EXPECT_EQ(std::u16string(text), u"岔路口") << "a road step without a name";
    // Step 99 lies outside the 20 steps. The failure shows in three places: the return value, the
    // x of the step handed out, and an empty text.
    EXPECT_EQ(gvm_hmi_itinerary_step_text(99, text, &out), -10);
    EXPECT_EQ(out.x, -10);
    EXPECT_EQ(text[0], 0);
}

TEST_F(RouteDetail, AStepNameFillingItsFieldIsReadWithinIt) {
    its().steps.resize(1);
    // Each byte of the field is filled, so no terminator is left in it and a reader has to stop at
    // the field's size.
    std::memset(its().steps[0].name, 'A', sizeof its().steps[0].name);
    char16_t text[GVM_STEP_TEXT_UNITS];
    // The marker shows units that were never written: a Z inside the resulting string would mean
    // the text was ended too late.
    std::fill(std::begin(text), std::end(text), u'Z');
    gvm_rg_itinerary_step out{};
    gvm_hmi_itinerary_step_text(0, text, &out);
    const std::u16string got(text);
    EXPECT_LE(got.size(), GVM_STEP_TEXT_UNITS - 1);
    EXPECT_EQ(got.find(u'Z'), std::u16string::npos);
}

TEST(RouteDetailTexts, RowsAndTotals) {
    gvm_rg_itinerary_step s{};
    // The unit and the decimals follow the size: 50 gives "50.0m", 850 gives "850m" and 12340
    // gives "12.3km".
    s.distance = 50;
    EXPECT_EQ(row_of(s, u"中山路"), u"50.0m 中山路");
    s.distance = 850;
    EXPECT_EQ(row_of(s, u"中山路"), u"850m 中山路");
    s.distance = 12340;
    s.link_kind = 6;
    EXPECT_EQ(row_of(s, u"中山路"), u"12.3km 中山路辅道");
    // The link kind is still 6 here, yet a route point's row shows neither a distance nor the
    // side-road suffix.
    s.kind = GVM_RG_STEP_ROUTE_POINT;
    s.turn_code = 0xFFFF;
    EXPECT_EQ(row_of(s, u"起点"), u"起点");

    char16_t out[64] = {};
    gvm_hmi_format_route_length(12345, out, 64);
    EXPECT_EQ(std::u16string(out), u"总距离:12.3km");
    gvm_hmi_format_route_length(850, out, 64);
    EXPECT_EQ(std::u16string(out), u"总距离:850m");
    // The decimal goes for long routes: 12345 gives "12.3km" but 123456 gives "123km".
    gvm_hmi_format_route_length(123456, out, 64);
    EXPECT_EQ(std::u16string(out), u"总距离:123km");
    struct row {
        int32_t seconds;
        const char16_t* text;
    };
    // Hours and minutes with a floor of one minute, so 0 and 59 seconds both read 00:01. 4200
    // seconds give 01:10, and 39900 give 11:05.
    for (const row& r : {row{0, u"总时间:00:01"}, row{59, u"总时间:00:01"}, row{3600 + 600, u"总时间:01:10"},
                         row{11 * 3600 + 5 * 60, u"总时间:11:05"}, row{36000 + 720, u"总时间:10:12"}}) {
        gvm_hmi_format_route_time(r.seconds, out, 64);
        EXPECT_EQ(std::u16string(out), r.text) << r.seconds;
    }
}

TEST(RouteDetailIcons, ByKindAndClass) {
    gvm_rg_itinerary_step s{};
    struct row {
        uint32_t kind, turn_class;
        uint16_t code;
        int image;
    };
    // Kinds 0 and 3 go by turn class, and class 5 takes the default image while class 6 takes
    // entry 5 of the table. Kind 7 goes by its code, kind 10 has an image for 0x0104 but none for
    // 6, and 0 means no icon.
    for (const row& r : {row{0, 0, 0, GVM_SKIN_STEP_TURN_CLASSES[0]}, row{3, 6, 0, GVM_SKIN_STEP_TURN_CLASSES[5]},
                         row{0, 5, 0, GVM_SKIN_STEP_TURN_DEFAULT}, row{4, 0, 0, GVM_SKIN_STEP_KINDS[0]},
                         row{6, 0, 0, GVM_SKIN_STEP_KINDS[2]}, row{7, 0, 1, GVM_SKIN_STEP_VIA_A},
                         row{7, 0, 0xFFFF, GVM_SKIN_STEP_VIA_B}, row{7, 0, 9, GVM_SKIN_STEP_DESTINATION},
                         row{10, 0, 0x0104, GVM_SKIN_STEP_RAMPS[1]}, row{10, 0, 6, 0}, row{8, 0, 0, 0}}) {
        s.kind = r.kind;
        s.turn_class = r.turn_class;
        s.turn_code = r.code;
        EXPECT_EQ(gvm_hmi_step_icon(s), r.image) << r.kind << " " << r.turn_class << " " << r.code;
    }
}

// The avoided road goes into the next avoid slot, slot 1 without an avoid
// point; eleven slots in use take no more but still plan.
TEST_F(RouteDetail, AvoidingARoadFillsTheNextSlot) {
    // Avoiding a road writes the kept route to a file first, so it needs a folder to write to.
    parameter_folder();
    struct row {
        uint16_t count_before;
        uint16_t count_after;
        int slot;
    };
    // From 0 the road skips slot 0 and takes slot 1, so the count jumps to 2. From 3 it takes slot
    // 3 and the count becomes 4. At 11 nothing changes, and -1 skips the slot checks.
    for (const row& r : {row{0, 2, 1}, row{3, 4, 3}, row{11, 11, -1}}) {
        SCOPED_TRACE(r.count_before);
        s->avoid_count = r.count_before;
        // Emptied each round, so a slot found set was filled in this round.
        for (auto& a : s->avoid) a = {};
        st->view.present = 1;
        // The scripted planner overwrites the leg count with the request's point count, so each
        // round sets it again.
        st->view.header.leg_count = 1;
        script().plans = 0;
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
        gvm_hmi_route_detail_enter_from(698068, 0);
        gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
        gvm_hmi_route_detail_action(GVM_DETAIL_AVOID);
        EXPECT_EQ(script().plans, 1) << "eleven slots in use still plan";
        EXPECT_TRUE(std::filesystem::exists(temp_file()));
        EXPECT_EQ(s->avoid_count, r.count_after);
        if (r.slot >= 0) {
            EXPECT_EQ(s->avoid[r.slot].set, GVM_SLOT_SET_ROAD);
            // A road slot holds parcel and link in x and y instead of a position: row 1 is step 1,
            // hence 5000 + 1 and 7.
            EXPECT_EQ(s->avoid[r.slot].x, 5001);
            EXPECT_EQ(s->avoid[r.slot].y, 7);
        }
        if (r.count_before == 0) {
            EXPECT_EQ(s->avoid[0].set, 0) << "the avoid point slot stays empty";
        }
        EXPECT_EQ(gvm_hmi_route_temp_saved(), 0) << "a new route replaces the kept one";
    }
}

// A failing calculation puts the kept route and its points back; a damaged
// file is refused and leaves no route, the points put back all the same.
TEST_F(RouteDetail, AFailedPlanPutsTheKeptRouteBack) {
    parameter_folder();
    const gvm_route_point_slot dest_before = s->dest;
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    // The scripted planner treats a value other than 0 as a failure: it returns the code and
    // leaves the route state as it is.
    script().plan_result = 0x80040001;
    gvm_hmi_route_detail_action(GVM_DETAIL_AVOID);
    EXPECT_EQ(script().plans, 1);
    EXPECT_TRUE(route_present()) << "the kept route came back";
    EXPECT_EQ(s->avoid_count, 0) << "the points as the kept route had them";
    // Slot 1 is where the road would have gone with no avoid points set, so the slot is checked as
    // well as the count.
    EXPECT_EQ(s->avoid[1].set, 0);
    EXPECT_EQ(s->dest.x, dest_before.x);

    // Once more with the kept file cut short before the restore reads it.
    gvm_hmi_route_detail_enter_from(698068, 0);
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    // Saved directly and not through the avoid button, so that the file can be damaged between
    // saving and restoring.
    ASSERT_EQ(gvm_hmi_save_route_temp(), 1);
    std::filesystem::resize_file(temp_file(), 3);
    // Changed after the save, so the 0 below shows that the points were put back. They cannot come
    // from the three bytes left of the file.
    s->avoid_count = 5;
    EXPECT_EQ(gvm_hmi_restore_route_temp(), 0);
    EXPECT_FALSE(route_present()) << "a damaged file gives no route";
    EXPECT_EQ(s->avoid_count, 0) << "the points put back";
    // A failed restore uses up the kept route too, so it cannot be tried a second time.
    EXPECT_EQ(gvm_hmi_route_temp_saved(), 0);
}

TEST_F(RouteDetail, WithoutALinkNothingHappens) {
    // The row can still be selected. Only the avoid action needs the link, and without one it
    // stays on this screen.
    its().link_fails = true;
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_AVOID), GVM_SCREEN_ROUTE_DETAIL);
    EXPECT_EQ(s->avoid_count, 0);
    EXPECT_EQ(script().plans, 0);
}

// The route cannot be kept (no parameter folder to write to): the avoid
// stops with a message and plans nothing.
TEST_F(RouteDetail, AFailedSaveStopsBeforePlanning) {
    parameter_folder();
    // Removed only after the platform has started, so the start succeeds and the write is what
    // fails.
    std::filesystem::remove_all(root / "NaviParamsDH");
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 1);
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_AVOID), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(script().plans, 0);
    EXPECT_EQ(s->avoid_count, 0) << "no slot taken for a road not avoided";
    EXPECT_EQ(gvm_hmi_route_temp_saved(), 0);
}

TEST_F(RouteDetail, ButtonsLeadWhereTheyShould) {
    its().count = 20;
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_BACK), 698068);
    // Entered again with another caller, so that the map button is seen to go to the main map and
    // not back to the caller.
    gvm_hmi_route_detail_enter_from(836766, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_MAP), GVM_SCREEN_MAIN_MAP);
    gvm_hmi_route_detail_enter_from(836766, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
    // Entering again clears the selection, so the button has no step to show.
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_SHOW), GVM_SCREEN_ROUTE_DETAIL) << "no row selected";
    gvm_hmi_route_detail_action(GVM_DETAIL_FIRST_ROW + 2);
    EXPECT_EQ(gvm_hmi_route_detail_action(GVM_DETAIL_SHOW), GVM_SCREEN_MANEUVER_MAP);
    EXPECT_EQ(gvm_hmi_maneuver_map_view().caller, GVM_SCREEN_ROUTE_DETAIL);
    // Row 2 of the first page is step 2, which the scripted list puts 2000 units east of the
    // first.
    EXPECT_EQ(s->map_centre_x, 410600000 + 2000) << "the maneuver map is centred on the step";
}

TEST_F(RouteDetail, ResumeWithoutARouteGoesToTheMap) {
    // The route goes away while another screen is on top, so it is the resume that has to notice
    // and leave the list.
    st->view.present = 0;
    gvm_hmi_route_detail_resume(800001);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP);
}

}  // namespace
