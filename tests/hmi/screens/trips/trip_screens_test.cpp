// The saved trips in process, over a trip list and an exchange file the
// test hands over as the shell would: the trip planning's working copy
// (the start named from the car, the avoid check in map units, a second
// via and the route mode carried into a saved trip), the save as trip's
// undo on a full list, the saved trips' selection rules and use, the
// import (new names in file order, overwrite all, skip, stop, the exact
// name clash, select all twice, the full list, a via count of 40) and the
// export's ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// Runs the trip planning, saved trips, import and export screens against a trip list and an
// exchange file held in this struct. The screens reach it through the hooks that the fixture
// installs, which read and write it by way of g_data. Each test fills the list, the file or the
// settings first, then opens a screen, sends button ids to its action function and looks at the
// resulting trips, saves and dialog requests. A dialog is answered by calling the callback from
// its request, after which the screen is made current and resumed. All of this state outlives a
// single test, so the fixture puts it back afterwards.
struct trip_data {
    // Plain bytes with room for the full list, because the hook hands the store over as a byte
    // pointer. Records go in and out by memcpy.
    std::vector<uint8_t> trips = std::vector<uint8_t>(GVM_TRIPS_MAX * sizeof(gvm_trip_record));
    int16_t count = 0;
    uint8_t selected[GVM_TRIPS_MAX] = {};
    // One mask for each save call, in order.
    std::vector<uint32_t> saves;
    std::vector<gvm_trip_record> file;
    uint32_t left_out = 0;
    // A copy of the tick flags for each export, taken at the moment of writing.
    std::vector<std::vector<uint8_t>> exports;
};
// The hook lambdas capture nothing and so cannot see the fixture; they find the test's data here.
// It is set in SetUp and null again after TearDown.
trip_data* g_data = nullptr;

// Stops at the first zero or after 20 characters, so a field without a closing zero is not read
// past its end.
std::u16string name_of(const char16_t* n) {
    std::u16string s;
    for (int i = 0; i < 20 && n[i]; ++i) s += n[i];
    return s;
}

// The field must have room for 20 characters (40 bytes). All of it is zeroed and at most 19 are
// copied, so it always ends in a zero and equal names are equal byte for byte.
void put_name(char16_t* out, const std::u16string& name) {
    std::memset(out, 0, 40);
    for (size_t i = 0; i < name.size() && i < 19; ++i) out[i] = name[i];
}

// With set at 0 the slot has a position and a name but does not count as a chosen point.
gvm_route_point_slot slot(int32_t x, int32_t y, const std::u16string& name, uint16_t set = 1) {
    gvm_route_point_slot s{};
    s.x = x;
    s.y = y;
    put_name(s.name, name);
    s.set = set;
    return s;
}

// The smallest usable trip: start and destination, no via or avoid point. Tests pass another route
// mode when they must tell two trips of the same name apart.
gvm_trip_record make_trip(const std::u16string& name, int32_t mode = 1) {
    gvm_trip_record r{};
    put_name(r.name, name);
    r.start = slot(410600000, 81160000, u"起点");
    r.dest = slot(410700000, 81160000, u"终点");
    r.route_mode = mode;
    return r;
}

// Holds one complete application context per test. What the process had before is kept in the
// *_before members and put back in TearDown.
class TripScreens : public ::testing::Test {
  protected:
    std::unique_ptr<trip_data> data = std::make_unique<trip_data>();
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> s = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    std::unique_ptr<gvm_car_state> car = std::make_unique<gvm_car_state>();
    gvm_route_request request{};
    gvm_app_context* hmi_before = nullptr;
    gvm_app_context* sys_before = nullptr;
    gvm_screen_hooks hooks_before{};
    gvm_route_engine engine_before{};
    int16_t keyboard_before = 0;

    void SetUp() override {
        g_data = data.get();
        // All old values are taken before anything is replaced. If the layout check below fails,
        // googletest skips the test body but still runs TearDown, which needs them.
        hmi_before = gvm_hmi_get_app_context();
        sys_before = gvm_sys_app_context();
        hooks_before = gvm_hmi_screen_hooks();
        engine_before = gvm_hmi_route_engine();
        keyboard_before = gvm_hmi_config().text_input_variant;
        ctx->settings = s.get();
        ctx->nav = nav.get();
        ctx->car = car.get();
        ctx->route_request = &request;
        // The table pointer leads into the context itself, so the two have the same lifetime.
        ctx->route_area_table = ctx->avoid;
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        gvm_hmi_set_app_context(ctx.get());
        gvm_sys_set_app_context(ctx.get());
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        // The layout must be there before any screen opens, as the buttons take their places from
        // it.
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        // Starts from the hooks already installed, so those not replaced below stay as they were.
        gvm_screen_hooks h = hooks_before;
        h.save_params = [](uint32_t mask) {
            g_data->saves.push_back(mask);
            return 0;
        };
        // Hands out pointers, not copies: what the screens insert, delete or tick lands directly
        // in the test's data. They are fetched anew at each call, so a test may replace the whole
        // data between runs.
        h.trip_store = [] { return gvm_trip_store{g_data->trips.data(), &g_data->count, g_data->selected}; };
        h.import_count = [] { return static_cast<uint32_t>(g_data->file.size()); };
        h.import_skipped = [] { return g_data->left_out; };
        // Past the end the answer is null. A returned pointer is good only as long as the test
        // leaves the file vector alone.
        h.import_record = [](uint32_t i) -> const uint8_t* {
            return i < g_data->file.size() ? reinterpret_cast<const uint8_t*>(&g_data->file[i]) : nullptr;
        };
        // Opening fails only when the file offers nothing at all; records that were left out are
        // enough to open it.
        h.open_route_import = [] { return g_data->file.empty() && g_data->left_out == 0 ? -1 : 0; };
        h.write_route_export = [] {
            g_data->exports.emplace_back(g_data->selected, g_data->selected + GVM_TRIPS_MAX);
            return 0;
        };
        h.close_import = [] {};
        gvm_hmi_set_screen_hooks(h);
        // The map names every point "某路" and plans nothing.
        gvm_route_engine e{};
        e.road_name = [](int32_t, int32_t, int16_t, char16_t* name, int32_t* distance) {
            put_name(name, u"某路");
            *distance = 5;
            return int32_t{1};
        };
        // Reports 1 without writing a name or a distance, so the "某路" the tests see comes from
        // road_name alone.
        e.named_place = [](int32_t, int32_t, int16_t, int16_t, char16_t*, int32_t*) { return int32_t{1}; };
        gvm_hmi_route_engine() = e;
        // 0 means no text entry: a new trip is saved at once under its suggested name. Tests that
        // need the rename button set it to 1.
        gvm_hmi_config().text_input_variant = 0;
        // The screens keep their state between tests, so it is cleared once the new context and
        // hooks are in place.
        gvm_hmi_reset_trip_screens();
    }
    // The screens are reset first, while the context and hooks are still the test's own. g_data
    // goes last, after the hooks that read it have been taken out.
    void TearDown() override {
        gvm_hmi_reset_trip_screens();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_config().text_input_variant = keyboard_before;
        gvm_hmi_route_engine() = engine_before;
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_sys_set_app_context(sys_before);
        gvm_hmi_set_app_context(hmi_before);
        g_data = nullptr;
    }

    // The caller keeps the count below GVM_TRIPS_MAX; there is no check here.
    void add(const gvm_trip_record& r) {
        std::memcpy(data->trips.data() + sizeof r * static_cast<size_t>(data->count), &r, sizeof r);
        ++data->count;
    }
    // Gives a copy, so later changes do not show in it. The index is not held against the count,
    // which lets a test look at a record just behind the list.
    gvm_trip_record trip(int i) const {
        gvm_trip_record r;
        std::memcpy(&r, data->trips.data() + sizeof r * static_cast<size_t>(i), sizeof r);
        return r;
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> n;
        for (int i = 0; i < data->count; ++i) n.push_back(name_of(trip(i).name));
        return n;
    }
    // Counts saves with exactly this mask; a save that combines it with other bits is not counted.
    int saves_of(uint32_t mask) const {
        return static_cast<int>(std::count(data->saves.begin(), data->saves.end(), mask));
    }
    // The main menu is given as the caller, and the plan remembers it.
    void open_plan() {
        gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_PLANNING);
        gvm_hmi_trip_plan_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    }
    void open_list() {
        gvm_hmi_set_current_screen(GVM_SCREEN_SAVED_TRIPS);
        gvm_hmi_trip_list_enter_from(GVM_SCREEN_TRIP_PLANNING, 0);
    }
    void open_import() {
        gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_IMPORT);
        gvm_hmi_trip_import_enter_from(GVM_SCREEN_SAVED_TRIPS, 0);
    }
    // The import run to its end, each clash answered by `answer`.
    int32_t import_all(void (*answer)(uint16_t)) {
        open_import();
        gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
        int32_t next = gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_RUN);
        // The loop runs as long as clashes come up. The guard of 600 lies above the 500 trips a
        // list can hold, so an answer that gets nowhere ends the test instead of hanging it.
        for (int guard = 0; next == GVM_SCREEN_CHOICE4_DIALOG && guard < 600; ++guard) {
            answer(gvm_hmi_choice4_request().parameter);
            // The dialog has closed, so the import is current again before it resumes. The resume
            // then moves on to the next question or to the screen where the run ends, and that is
            // read back as the current screen.
            gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_IMPORT);
            gvm_hmi_trip_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
            next = gvm_hmi_get_current_screen();
            if (next == GVM_SCREEN_TRIP_IMPORT && gvm_hmi_trip_import_view().policy == 4) break;
        }
        return next;
    }
    static std::u16string text(const char16_t* t) { return std::u16string(t); }
};

TEST_F(TripScreens, WithoutAStartTheCarStandsInNamedAndNotSet) {
    car->x = 410612345;
    car->y = 81161234;
    // Only the destination is set; the start is left empty so that the car has to stand in.
    s->dest = slot(410700000, 81160000, u"终点");
    open_plan();
    const gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    EXPECT_EQ(t.start.x, 410612345);
    EXPECT_EQ(t.start.y, 81161234);
    EXPECT_EQ(t.start.set, 0);
    EXPECT_EQ(name_of(t.start.name), u"某路");
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_SAVE);
    ASSERT_EQ(data->count, 1);
    EXPECT_EQ(trip(0).start.set, 0) << "the saved trip keeps the car's position unset";
    EXPECT_EQ(trip(0).start.x, 410612345);
    // The suggested name is the start's name, two dashes and the destination's name.
    EXPECT_EQ(name_of(trip(0).name), u"某路--终点");
    EXPECT_EQ(saves_of(GVM_SAVE_TRIPS), 1) << "without text entry the trip is saved at once";
}

TEST_F(TripScreens, TheAvoidCheckCountsMapUnits) {
    struct row {
        int32_t dx;
        // The limit itself is allowed: 7999 units away is refused and 8000 is not. -7999 shows
        // that the side does not matter.
        const char16_t* refused;
    } rows[] = {{7999, u"目的地与回避地太近!"}, {8000, nullptr}, {-7999, u"目的地与回避地太近!"}, {20000, nullptr}};
    for (const row& r : rows) {
        gvm_trip_working_copy t{};
        t.start = slot(410000000, 81000000, u"S", 0);
        t.dest = slot(410700000, 81160000, u"D");
        t.avoid = slot(410700000 + r.dx, 81160000, u"A");
        const char16_t* got = gvm_hmi_trip_avoid_check(t);
        // Null means the points are accepted; it is turned into an empty text so that both
        // outcomes compare as strings.
        EXPECT_EQ(got ? text(got) : u"", r.refused ? text(r.refused) : u"") << r.dx;
    }
    gvm_trip_working_copy t{};
    t.avoid = slot(0, 0, u"A");
    // Start and destination both lie too near, 100 and 50 units away. The start is named although
    // the destination is nearer, so the order of asking decides and not the distance.
    t.start = slot(0, 100, u"S", 1);
    t.dest = slot(0, 50, u"D");
    EXPECT_EQ(text(gvm_hmi_trip_avoid_check(t)), u"出发地与回避地太近!") << "the start is asked first";
    // The start keeps its near position, but with set at 0 it is passed over. The destination
    // moves out to 9000, which leaves the second via, 7000 away, as the one to be named.
    t.start.set = 0;
    t.dest.x = 9000;
    t.via2 = slot(0, 7000, u"V2");
    EXPECT_EQ(text(gvm_hmi_trip_avoid_check(t)), u"经由地2与回避地太近!");
    t.avoid.set = 0;
    EXPECT_EQ(gvm_hmi_trip_avoid_check(t), nullptr) << "no avoid point, no check";
}

TEST_F(TripScreens, ASecondViaAndTheShownModeGoIntoTheSavedTrip) {
    s->start = slot(410600000, 81160000, u"家");
    s->dest = slot(410700000, 81160000, u"公司");
    // The settings hold the vias as an array, the working copy as via1 and via2. The save has to
    // bring both back into the record's array in the same order.
    s->via[0] = slot(410650000, 81160000, u"经一");
    s->via[1] = slot(410660000, 81170000, u"经二");
    s->via_count = 2;
    nav->route_option = GVM_TRIP_MODE_SHORTEST;
    open_plan();
    // Changed after the screen was opened with the shortest mode, so the saved trip must take the
    // mode shown at the save and not the one read at opening.
    gvm_hmi_trip_route_mode() = GVM_TRIP_MODE_FEWEST_TOLLS;  // as the route settings set it
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_SAVE);
    ASSERT_EQ(data->count, 1);
    const gvm_trip_record r = trip(0);
    EXPECT_EQ(name_of(r.via[1].name), u"经二");
    EXPECT_EQ(r.via[1].set, 1);
    EXPECT_EQ(r.via_count, 2);
    EXPECT_EQ(r.route_mode, GVM_TRIP_MODE_FEWEST_TOLLS);
    EXPECT_EQ(name_of(r.name), u"家--公司");
}

TEST_F(TripScreens, CancellingANewTripOnAFullListGivesBackTheSameTrips) {
    // The index is written with its last digit first, three digits long, so all 500 names differ:
    // trip 498 is "T894".
    for (int i = 0; i < GVM_TRIPS_MAX; ++i) add(make_trip(u"T" + std::u16string(1, char16_t(u'0' + i % 10)) +
                                                          std::u16string(1, char16_t(u'0' + i / 10 % 10)) +
                                                          std::u16string(1, char16_t(u'0' + i / 100))));
    // The whole buffer is kept, so the comparison after the undo also finds a trip moved or
    // changed by a single byte.
    const std::vector<uint8_t> before = data->trips;
    for (bool refused_meanwhile : {false, true}) {
        data->saves.clear();
        // New trips go in at the front. On a full list this pushes the last one out, and the undo
        // has to bring it back.
        gvm_hmi_trip_insert_first(make_trip(u"新"));
        EXPECT_EQ(data->count, GVM_TRIPS_MAX);
        EXPECT_EQ(names().front(), u"新");
        EXPECT_TRUE(data->saves.empty()) << "nothing saved before the name is given";
        // Tells the trips that their file was written while the insertion was pending, so it
        // already holds the new trip. The undo then has to save once more; without such a note it
        // must not save at all.
        if (refused_meanwhile) gvm_hmi_trip_note_save(GVM_SAVE_TRIPS);
        gvm_hmi_trip_undo_insert();
        EXPECT_EQ(data->count, GVM_TRIPS_MAX);
        EXPECT_TRUE(data->trips == before) << "the 500 trips as they were";
        EXPECT_EQ(saves_of(GVM_SAVE_TRIPS), refused_meanwhile ? 1 : 0) << "the file put back only when it changed";
    }
    gvm_hmi_trip_undo_insert();
    EXPECT_TRUE(data->trips == before) << "an undo without an insertion does nothing";
    gvm_hmi_trip_insert_first(make_trip(u"新"));
    // Closes the insertion, so the undo that follows has nothing left to take back.
    gvm_hmi_trip_insert_done();
    gvm_hmi_trip_undo_insert();
    EXPECT_EQ(names().front(), u"新") << "a named trip stays";
    // Trip 499 fell off the end, which leaves trip 498 as the last.
    EXPECT_EQ(names().back(), name_of(make_trip(u"T894").name)) << "the oldest dropped";
}

TEST_F(TripScreens, UndoOnAShortListDropsTheNewTrip) {
    add(make_trip(u"A"));
    gvm_hmi_trip_insert_first(make_trip(u"B"));
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"B", u"A"}));
    gvm_hmi_trip_undo_insert();
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A"}));
    // The list is one trip long again, so index 1 is the place the undo has freed.
    EXPECT_EQ(trip(1).name[0], 0) << "the record after the list is cleared";
}

TEST_F(TripScreens, DeletingTheLastTripMovesTheSelection) {
    for (const char16_t* n : {u"A", u"B", u"C"}) add(make_trip(n));
    open_list();
    // Row ids begin two after the list's id; the second 2 is the row, trip C.
    gvm_hmi_trip_list_action(GVM_TRIPS_LIST + 2 + 2);
    EXPECT_EQ(gvm_hmi_trip_list_view().selected, 2);
    EXPECT_EQ(gvm_hmi_trip_list_action(GVM_TRIPS_DELETE), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"您确认要删除该行程吗?");
    // Stands in for the OK key: the callback gets the argument stored with the request.
    gvm_hmi_message_request().ok_callback(gvm_hmi_message_request().ok_argument);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"B"}));
    // C was the last trip, so the selection steps back from 2 to 1 and stays on a trip that
    // exists.
    EXPECT_EQ(gvm_hmi_trip_list_view().selected, 1);
    EXPECT_EQ(saves_of(GVM_SAVE_TRIPS), 1);
    gvm_hmi_trip_delete(7);
    EXPECT_EQ(data->count, 2) << "an index out of range does nothing";
}

TEST_F(TripScreens, DeleteAllDisablesFourButtons) {
    for (const char16_t* n : {u"A", u"B"}) add(make_trip(n));
    // With text entry the rename button is there too, so all four can be checked.
    gvm_hmi_config().text_input_variant = 1;
    open_list();
    gvm_hmi_trip_list_action(GVM_TRIPS_LIST + 2);
    // Drawing is what brings the button states up to date, so it comes before each look at them.
    gvm_hmi_trip_list_draw(nullptr);
    for (int b : {GVM_TRIPS_USE, GVM_TRIPS_DELETE, GVM_TRIPS_RENAME, GVM_TRIPS_CLEAR})
        EXPECT_NE(gvm_hmi_button(b)->state, GVM_BUTTON_DISABLED) << b;
    EXPECT_EQ(gvm_hmi_trip_list_action(GVM_TRIPS_CLEAR), GVM_SCREEN_CONFIRM_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"您是否要清空所有行程?");
    // OK runs first and the after callback second, as the request lays down.
    gvm_hmi_message_request().ok_callback(0);
    gvm_hmi_message_request().after_callback();
    gvm_hmi_trip_list_draw(nullptr);
    EXPECT_EQ(data->count, 0);
    for (int b : {GVM_TRIPS_USE, GVM_TRIPS_DELETE, GVM_TRIPS_RENAME, GVM_TRIPS_CLEAR})
        EXPECT_EQ(gvm_hmi_button(b)->state, GVM_BUTTON_DISABLED) << b;
    EXPECT_EQ(gvm_hmi_trip_list_action(GVM_TRIPS_EXPORT), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"无路径信息!");
}

TEST_F(TripScreens, UseReplacesEveryPointBothCountsAndTheMode) {
    gvm_trip_record r = make_trip(u"T", GVM_TRIP_MODE_HIGHWAYS);
    r.via[0] = slot(1, 2, u"V1");
    r.via[1] = slot(3, 4, u"V2");
    r.via_count = 2;
    r.avoid[0] = slot(5, 6, u"AV");
    r.avoid_count = 1;
    add(r);
    // An old destination and an old avoid point are in place, so a field that Use forgot would
    // show up below.
    s->dest = slot(9, 9, u"旧终点");
    s->avoid[0] = slot(8, 8, u"旧回避");
    s->avoid_count = 1;
    nav->route_option = GVM_TRIP_MODE_SHORTEST;
    // The plan is opened from the main menu first. Use has to return to this same opening: if it
    // entered the plan again from the list, the caller would no longer be the main menu.
    open_plan();
    open_list();
    EXPECT_EQ(gvm_hmi_trip_list_action(GVM_TRIPS_USE), GVM_SCREEN_MESSAGE_BOX) << "nothing selected";
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"请先选中一项!");
    // The message has taken the screen, so the list is made current again before the row is
    // pressed.
    gvm_hmi_set_current_screen(GVM_SCREEN_SAVED_TRIPS);
    gvm_hmi_trip_list_action(GVM_TRIPS_LIST + 2);
    EXPECT_EQ(gvm_hmi_trip_list_action(GVM_TRIPS_USE), GVM_SCREEN_TRIP_PLANNING);
    const gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    EXPECT_EQ(name_of(t.dest.name), u"终点");
    EXPECT_EQ(name_of(t.via1.name), u"V1");
    EXPECT_EQ(name_of(t.via2.name), u"V2");
    EXPECT_EQ(name_of(t.avoid.name), u"AV");
    EXPECT_EQ(t.via_count, 2);
    EXPECT_EQ(t.avoid_count, 1);
    EXPECT_EQ(t.route_mode, GVM_TRIP_MODE_HIGHWAYS);
    EXPECT_EQ(gvm_hmi_trip_plan_view().caller, GVM_SCREEN_MAIN_MENU) << "resumed, not entered again";
}

TEST_F(TripScreens, WithoutTextEntryTheKeysCloseTheGap) {
    add(make_trip(u"A"));
    const auto& L = gvm_hmi_layout_set().TripListLayout;
    // Both kinds run in one test, so the places moved for the first must be back at the layout's
    // own for the second.
    for (int16_t kind : {0, 1}) {
        gvm_hmi_config().text_input_variant = kind;
        // The buttons are placed when the list opens, so it is opened anew after each change of
        // the kind.
        open_list();
        const gvm_button* use = gvm_hmi_button(GVM_TRIPS_USE);
        const gvm_button* del = gvm_hmi_button(GVM_TRIPS_DELETE);
        if (kind == 0) {
            EXPECT_EQ(gvm_hmi_button(GVM_TRIPS_RENAME)->enabled, 0);
            // Without a rename button, Delete moves into its place, raised a little, and Use goes
            // halfway between the Open place and Delete's new one.
            EXPECT_EQ(del->left, L.rename_x);
            EXPECT_EQ(del->top, L.rename_y - GVM_TRIPS_DELETE_RAISE);
            EXPECT_EQ(use->left, (L.open_x + L.rename_x) / 2);
            EXPECT_EQ(use->top, (L.open_y + L.rename_y - GVM_TRIPS_DELETE_RAISE) / 2);
        } else {
            EXPECT_EQ(gvm_hmi_button(GVM_TRIPS_RENAME)->enabled, 1);
            EXPECT_EQ(del->left, L.delete_x);
            EXPECT_EQ(use->top, L.open_y);
        }
    }
}

// One import run with a fixed answer to every clash, and what the list must hold after it.
struct import_case {
    const char* what;
    std::vector<std::u16string> list;
    std::vector<std::u16string> file;
    int answer;  // 0 overwrite, 1 skip, 2 overwrite all, 3 stop
    std::vector<std::u16string> expected;
    int asked;           // questions asked
    int overwritten_at;  // a list index whose route mode must be the file's (2), -1 none
};

TEST_F(TripScreens, ImportTable) {
    using v = std::vector<std::u16string>;
    // In the stop case N is new and is appended before X clashes; the stop then keeps N, and M is
    // never reached. In the last case wide letters and a trailing space count as differences, so
    // all names are new.
    const import_case cases[] = {
        {"new names appended in file order", v{u"A"}, v{u"C", u"B", u"D"}, 0, v{u"A", u"C", u"B", u"D"}, 0, -1},
        {"overwrite all asks once", v{u"A", u"B"}, v{u"A", u"B", u"C"}, 2, v{u"A", u"B", u"C"}, 1, 1},
        {"overwrite keeps asking", v{u"A", u"B"}, v{u"A", u"B", u"C"}, 0, v{u"A", u"B", u"C"}, 2, 1},
        {"skip keeps asking", v{u"A", u"B"}, v{u"A", u"B", u"C"}, 1, v{u"A", u"B", u"C"}, 2, -1},
        {"stop keeps the earlier ones", v{u"X"}, v{u"N", u"X", u"M"}, 3, v{u"X", u"N"}, 1, -1},
        {"a clash only by exact name", v{u"abc", u"ＡＢＣ"}, v{u"ABC", u"abc "}, 0, v{u"abc", u"ＡＢＣ", u"ABC", u"abc "},
         0, -1},
    };
    for (const import_case& c : cases) {
        *data = trip_data{};
        // The data has just been replaced, so whatever the screens still hold from the case before
        // is dropped too.
        gvm_hmi_reset_trip_screens();
        // Listed trips have mode 1 and the file's trips the highway mode, so the mode tells whose
        // record stands in the list.
        for (const auto& n : c.list) add(make_trip(n, 1));
        for (const auto& n : c.file) data->file.push_back(make_trip(n, GVM_TRIP_MODE_HIGHWAYS));
        // Static, because the lambda is passed as a plain function pointer and can capture
        // nothing. That is also why both are set again for each case.
        static int answer;
        static int asked;
        answer = c.answer;
        asked = 0;
        const int32_t next = import_all([](uint16_t j) {
            ++asked;
            // The order follows the numbers of the answer field: 0 overwrite, 1 skip, 2 overwrite
            // all, 3 stop.
            void (*choice[4])(uint16_t) = {gvm_hmi_trip_import_overwrite, gvm_hmi_trip_import_skip,
                                           gvm_hmi_trip_import_overwrite_all, gvm_hmi_trip_import_stop};
            choice[answer](j);
        });
        EXPECT_EQ(names(), c.expected) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        // A stopped run does not go on to the saved trips, so its last screen is not checked here.
        if (c.answer != 3) {
            EXPECT_EQ(next, GVM_SCREEN_SAVED_TRIPS) << c.what;
        }
        if (c.overwritten_at >= 0) {
            EXPECT_EQ(trip(c.overwritten_at).route_mode, GVM_TRIP_MODE_HIGHWAYS) << c.what;
        }
        if (c.answer == 1) {
            EXPECT_EQ(trip(0).route_mode, 1) << "skipped";
        }
        // Even a skipped or stopped run has saved the list at least once.
        EXPECT_GE(saves_of(GVM_SAVE_TRIPS), 1) << c.what;
    }
}

TEST_F(TripScreens, TheClashQuestionNamesTheTripInQuotes) {
    add(make_trip(u"上班"));
    data->file = {make_trip(u"上班")};
    open_import();
    // Ticks just the first row, so the run meets this one clash.
    gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_LIST + 2);
    EXPECT_EQ(gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_RUN), GVM_SCREEN_CHOICE4_DIALOG);
    const gvm_choice4_request& q = gvm_hmi_choice4_request();
    EXPECT_EQ(text(q.text), u"\"上班\"已经存在,是否覆盖?");
    EXPECT_EQ(text(q.title), u"提示");
    EXPECT_EQ(q.choices[0], &gvm_hmi_trip_import_overwrite);
    EXPECT_EQ(q.choices[3], &gvm_hmi_trip_import_stop);
}

TEST_F(TripScreens, SelectAllTwiceClearsEveryTick) {
    data->file = {make_trip(u"A"), make_trip(u"B")};
    open_import();
    gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
    // All flags are set, not only the two that have a trip in the file. The pointer stays on the
    // view's own ticks, so the later count reads them after the second press.
    const uint8_t* ticks = gvm_hmi_trip_import_view().ticks;
    EXPECT_EQ(std::count(ticks, ticks + GVM_TRIPS_MAX, 1), GVM_TRIPS_MAX);
    gvm_hmi_trip_import_draw(nullptr);
    EXPECT_NE(gvm_hmi_button(GVM_TRIP_TRANSFER_RUN)->state, GVM_BUTTON_DISABLED);
    // With everything ticked, the same button takes all ticks away, and Import has nothing left to
    // run on.
    gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
    EXPECT_EQ(std::count(ticks, ticks + GVM_TRIPS_MAX, 0), GVM_TRIPS_MAX);
    gvm_hmi_trip_import_draw(nullptr);
    EXPECT_EQ(gvm_hmi_button(GVM_TRIP_TRANSFER_RUN)->state, GVM_BUTTON_DISABLED);
}

TEST_F(TripScreens, ImportedRecordsAreHeldToWhatTheScreensMayUse) {
    gvm_trip_record r = make_trip(u"坏");
    // Each value lies outside its range and is brought back in: 40 vias become 10, -3 avoid points
    // become 0, and mode 5 becomes 1.
    r.via_count = 40;
    r.avoid_count = -3;
    r.route_mode = 5;
    // Fills the name to the last character with no closing zero. The import must cut it to 19 and
    // end it, or whoever reads it would run on into the next field.
    for (char16_t& c : r.name) c = u'名';
    for (char16_t& c : r.dest.name) c = u'终';
    data->file = {r};
    open_import();
    gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
    EXPECT_EQ(gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_RUN), GVM_SCREEN_SAVED_TRIPS);
    ASSERT_EQ(data->count, 1);
    const gvm_trip_record got = trip(0);
    EXPECT_EQ(got.via_count, 10);
    EXPECT_EQ(got.avoid_count, 0);
    EXPECT_EQ(got.route_mode, 1);
    EXPECT_EQ(got.name[19], 0);
    EXPECT_EQ(name_of(got.name).size(), 19u);
    EXPECT_EQ(got.dest.name[19], 0);
}

TEST_F(TripScreens, AFullListEndsTheImportKeepingWhatCameBefore) {
    // One place is left free. Each name ends in a different character, so none can clash.
    for (int i = 0; i < GVM_TRIPS_MAX - 1; ++i) add(make_trip(u"L" + std::u16string(1, char16_t(0x4E00 + i))));
    // The first takes the last free place; the second finds the list full and ends the run with
    // the message.
    data->file = {make_trip(u"新一"), make_trip(u"新二")};
    data->left_out = 3;
    open_import();
    EXPECT_EQ(gvm_hmi_trip_import_view().left_out, 3);
    gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
    EXPECT_EQ(gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"路径列表已满!请删除部分路径后再导入!");
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_SAVED_TRIPS));
    EXPECT_EQ(data->count, GVM_TRIPS_MAX);
    EXPECT_EQ(names().back(), u"新一");
    // The trip that still fitted is saved although the run ended early, and with a single save.
    EXPECT_EQ(saves_of(GVM_SAVE_TRIPS), 1);
}

TEST_F(TripScreens, TheExportTicksTheListAndAsksForOne) {
    for (const char16_t* n : {u"A", u"B", u"C"}) add(make_trip(n));
    data->selected[1] = 1;
    gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_EXPORT);
    gvm_hmi_trip_export_enter_from(GVM_SCREEN_SAVED_TRIPS, 0);
    EXPECT_EQ(data->selected[1], 0) << "cleared at every opening";
    EXPECT_EQ(gvm_hmi_trip_export_action(GVM_TRIP_TRANSFER_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"请至少选择一条路径!");
    // With nothing ticked the message leads back to the export, where a trip can still be chosen;
    // after a successful export it leads to the saved trips.
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_TRIP_EXPORT));
    gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_EXPORT);
    gvm_hmi_trip_export_action(GVM_TRIP_TRANSFER_LIST + 2 + 0);
    gvm_hmi_trip_export_action(GVM_TRIP_TRANSFER_LIST + 2 + 2);
    EXPECT_EQ(gvm_hmi_trip_export_action(GVM_TRIP_TRANSFER_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"路径导出成功!");
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_SAVED_TRIPS));
    ASSERT_EQ(data->exports.size(), 1u);
    // The flags cover the whole list size, so only the three trips and the first empty place are
    // compared.
    EXPECT_EQ(std::vector<uint8_t>(data->exports[0].begin(), data->exports[0].begin() + 4),
              (std::vector<uint8_t>{1, 0, 1, 0}));
}

TEST_F(TripScreens, DeletingAViaOrTheAvoidPoint) {
    s->dest = slot(410700000, 81160000, u"终点");
    s->via[0] = slot(410650000, 81160000, u"经一");
    s->via_count = 1;
    s->avoid[0] = slot(410680000, 81160000, u"回避");
    s->avoid_count = 1;
    open_plan();
    gvm_hmi_trip_plan_draw(nullptr);
    // There are points to delete, but none is marked yet.
    EXPECT_EQ(gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state, GVM_BUTTON_DISABLED);
    // Marking picks the point that Delete will take, so only the avoid point may go and the via
    // has to stay.
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_AVOID_MARK);
    gvm_hmi_trip_plan_draw(nullptr);
    EXPECT_NE(gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state, GVM_BUTTON_DISABLED);
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_DELETE);
    const gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    EXPECT_EQ(t.avoid.set, 0);
    EXPECT_EQ(t.avoid_count, 0);
    EXPECT_EQ(t.via_count, 1);
    gvm_hmi_trip_plan_draw(nullptr);
    // With the point gone its mark can no longer be pressed, and the old marking must not leave
    // Delete enabled.
    EXPECT_EQ(gvm_hmi_button(GVM_TRIP_PLAN_AVOID_MARK)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_button(GVM_TRIP_PLAN_DELETE)->state, GVM_BUTTON_DISABLED);
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_VIA_MARK);
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_DELETE);
    EXPECT_EQ(t.via1.set, 0);
    // The slot is emptied along with its flag, so no old name stays behind.
    EXPECT_EQ(t.via1.name[0], 0);
    EXPECT_EQ(t.via_count, 0);
    EXPECT_EQ(s->via_count, 1) << "the settings record waits for the calculation";
}

TEST_F(TripScreens, NoDestinationNoCalculation) {
    // The settings are still empty, so the plan opens without a destination, and Start has to ask
    // for one and return here.
    open_plan();
    EXPECT_EQ(gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_START), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"请设置目的地");
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_TRIP_PLANNING));
}

}  // namespace
