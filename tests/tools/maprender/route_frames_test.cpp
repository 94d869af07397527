// navi-maprender's route frames over the demo city with a route the planner
// made along the G4: every frame is written and reported, the car lies on
// the route travelling its way, and a route file that cannot be read is
// refused with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_cache.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"
#include "tests/tools/command_run.h"
#include "tests/tools/maprender/png_picture.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_frames.h"
#include "tools/maprender/lib/route_host.h"
#include "tools/routeplan/lib/route_batch.h"

namespace {

namespace fs = std::filesystem;

// Draws a planned route over the demo city by three ways in: the library's route run, a render
// host driven by hand, and the built command. Suite set-up writes the city's map files under kit()
// and has the planner save a route to route(); the tests read these two and do not rebuild them.
// The frame tests check files, log lines and pixel colours, while the car test loads the route
// into a host and compares positions with the route's ends. Output goes into separate folders
// under dir_, which is deleted with the suite.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo city's map data set and the planner's route south along the G4,
// made once for the suite.
class RouteFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = new fs::path(fs::path(out && *out ? out : fs::temp_directory_path().string()) /
                            ("maprender_route_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(kit(), &report, &error), 0) << error;
        // Both ends lie at x = 4.5 km, so the way south has falling y and nearly the same x. The
        // car test repeats these two points and relies on them being equal to these.
        const mapbuild_xy from = mapbuild_city_km(4.5, -7), to = mapbuild_city_km(4.5, -139);
        routeplan_batch_options o;
        o.map = kit();
        o.pairs.push_back({from.x, from.y, {}, to.x, to.y});
        // The saved file is the only form in which the planned route reaches the tests.
        o.save_file = route();
        std::ostringstream text, err;
        ASSERT_EQ(routeplan_batch(o, text, err), 0) << err.str() << text.str();
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }
    // This and route() dereference dir_, so they can be called only between suite set-up and
    // tear-down.
    static std::string kit() { return (*dir_ / "kit").string(); }
    static std::string route() { return (*dir_ / "g4.route").string(); }
    static inline fs::path* dir_ = nullptr;
};

TEST_F(RouteFrames, EveryFrameIsWrittenAndReported) {
    const fs::path out = *dir_ / "frames";
    std::string log, error;
    ASSERT_EQ(maprender_route_run(kit(), route(), out.string(), &log, &error), 0) << error;
    EXPECT_TRUE(has(log, ", car ")) << "the car was placed on the route\n" << log;
    // Three modes, five scales, two places and two drawings make 60 frames.
    for (const char* mode : {"north_up", "rotated_30", "perspective"})
        for (const char* scale : {"5000", "20000", "200000", "1000000", "5000000"})
            for (const char* place : {"whole", "car"})
                for (const char* drawing : {"direct", "joined"}) {
                    const std::string name = std::string(mode) + "_" + scale + "_" + place + "_" + drawing + ".png";
                    ASSERT_TRUE(fs::exists(out / name)) << name;
                    EXPECT_GT(fs::file_size(out / name), 1000u) << name;
                    // Its line: the drawing's counts; joined frames draw
                    // their pieces as polylines, direct ones piece by piece.
                    const size_t at = log.find("\n" + name + " route ");
                    // The newline in front of the searched text ties the name to the start of a
                    // line.
                    ASSERT_NE(at, std::string::npos) << name << "\n" << log;
                    // at is the newline before the name, so the text starts one further on. With
                    // newlines at 10 and 50 it takes the 39 characters from 11 to 49. If no
                    // newline follows, substr stops at the end of the log.
                    const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
                    unsigned pieces = 0, points = 0, polylines = 0;
                    const size_t counts = line.find("pieces ");
                    ASSERT_NE(counts, std::string::npos) << line;
                    ASSERT_EQ(std::sscanf(line.c_str() + counts, "pieces %u, points %u, polylines %u", &pieces, &points,
                                          &polylines),
                              3)
                        << line;
                    EXPECT_GT(pieces, 0u) << line;
                    // A piece needs two ends, so 5 pieces call for 10 points or more.
                    EXPECT_GE(points, 2 * pieces) << line;
                    if (std::string(drawing) == "joined") {
                        EXPECT_GE(polylines, 1u) << line;
                    } else {
                        EXPECT_EQ(polylines, 0u) << line;
                    }
                }
}

TEST_F(RouteFrames, TheCarLiesOnTheRouteTravellingItsWay) {
    const mapbuild_xy from = mapbuild_city_km(4.5, -7), to = mapbuild_city_km(4.5, -139);
    std::string log, error;
    const int32_t r = maprender_with_kit(
        kit(), (*dir_ / "car").string(),
        [&](maprender_host& host) {
            gvm_app_context* ctx = host.context();
            maprender_route_host loaded(ctx);
            // The callback returns a value, and GoogleTest's ASSERT macros compile only in
            // functions returning void, hence EXPECT here and a written-out return after
            // ADD_FAILURE.
            EXPECT_TRUE(loaded.load(route(), &error)) << error;
            gvm_point middle{};
            // With the ends 7 km and 139 km south of the centre, the middle is expected about 73
            // km south. The 5 % allowed of the 132 km between them is about 6.6 km either way.
            EXPECT_TRUE(maprender_route_middle(ctx, &middle));
            // Halfway down the G4 within 5 % of the route (the links under an
            // upper-level item are counted alike).
            EXPECT_NEAR(middle.y, (int64_t{from.y} + to.y) / 2, 5 * (from.y - to.y) / 100);
            gvm_car_state car{};
            ctx->car = &car;
            if (!maprender_route_car(ctx, &car)) {
                ADD_FAILURE() << "no car on the route";
                return -1;
            }
            // On the expressway, between the route's ends, heading south.
            EXPECT_NEAR(car.x, from.x, 100);
            EXPECT_LT(car.y, from.y);
            EXPECT_GT(car.y, to.y);
            // South is 270 here, which fits angles counted anticlockwise from east; as a compass
            // bearing it would be 180.
            EXPECT_NEAR(car.heading, 270, 1);
            EXPECT_EQ((car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT, 1u);
            // The car's link is on the route, and the direction bit says the
            // way its shape runs south.
            auto* cache = reinterpret_cast<gvm_rp_link_cache*>(gvm_md_view_state(ctx)->link_cache);
            // Reduces the flag bit to 1 or 0, the form in which it is passed to the lookup and
            // compared with the shape below.
            const int32_t travel = (car.flags & GVM_CAR_DIRECTION) ? 1 : 0;
            uint16_t leg = 0, item = 0;
            EXPECT_EQ(gvm_rp_locate_link_on_route(ctx, cache, car.parcel, car.link, travel, &leg, &item), 0);
            EXPECT_EQ(leg, 0);
            // Room for 4096 points stored as x, y pairs. count goes in as that capacity in points
            // and comes back as the number of points read.
            std::vector<int32_t> shape(2 * 4096);
            int32_t count = 4096;
            EXPECT_GT(gvm_mdb_road_shape(car.parcel, car.link, &count, shape.data()), 0);
            // Fewer than two points give no direction, and with none the index of the last y would
            // be negative.
            if (count >= 2) {
                // The y values sit at odd indexes: with 3 points the shape fills 0 to 5, the first
                // y is at 1 and the last at 5.
                const int32_t first_y = shape[1], last_y = shape[static_cast<size_t>(2 * count - 1)];
                // y grows northwards. If the shape goes from y 500 to y 200 it runs south like the
                // car, so travel must be 1; from 200 to 500 the car drives against it and travel
                // must be 0.
                EXPECT_EQ(travel == 1, last_y < first_y) << "first " << first_y << " last " << last_y;
            }
            // car is local to this callback, so its address is taken out of the context before
            // this return.
            ctx->car = nullptr;
            return 0;
        },
        &log, &error);
    EXPECT_EQ(r, 0) << error;
}

// The route pen's colour (the line symbol of the route's style key 10001)
// of a host's style tables, by day.
uint32_t route_colour(gvm_app_context* ctx) {
    // Set before the colour is read, so that the result is the daytime colour.
    gvm_md_set_day_night(0);
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, 10001, 0, 1);
    const gvm_line_symbol* line = r ? gvm_md_line_symbol(ctx, r->line_symbol) : nullptr;
    // The all-ones value stands for no pen. Picture colours have a zero top byte, so it equals
    // none of them.
    return line ? gvm_md_class_colour(line->colour) : 0xFFFFFFFF;
}

// Counts with the tolerance of near(), because the frame's colours have been through 16-bit
// pixels. A picture that could not be read has no rows and gives 0.
int32_t pixels_of(const picture& p, uint32_t colour) {
    int32_t n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += near(p.at(x, y), colour) ? 1 : 0;
    return n;
}

TEST_F(RouteFrames, TheRouteIsDrawnInItsPenAndOnlyWithARoute) {
    const fs::path out = *dir_ / "colour";
    std::string log, error;
    // This run makes the route frames that are counted at the end of the test; the bare frames are
    // saved into the same folder afterwards.
    ASSERT_EQ(maprender_route_run(kit(), route(), out.string(), &log, &error), 0) << error;
    uint32_t colour = 0;
    const fs::path bare = out / "bare.png";
    std::vector<std::string> bare_frames;
    ASSERT_EQ(maprender_with_kit(
                  kit(), out.string(),
                  [&](maprender_host& host) {
                      gvm_app_context* ctx = host.context();
                      // The colour is looked up while the host is there, since the style tables
                      // are reached through its context.
                      colour = route_colour(ctx);
                      // The same places and scales with the route loaded but
                      // out of the frame's sight.
                      maprender_route_host loaded(ctx);
                      EXPECT_TRUE(loaded.load(route(), &error)) << error;
                      gvm_point middle{};
                      EXPECT_TRUE(maprender_route_middle(ctx, &middle));
                      // The route stays loaded and only the context's pointer to its view is taken
                      // away. It is put back after the loop, before loaded is destroyed at the end
                      // of the callback.
                      void* const view = ctx->route_view;
                      ctx->route_view = nullptr;
                      for (const int32_t scale : {5000, 20000, 200000, 1000000, 5000000}) {
                          maprender_frame(ctx, middle.x, middle.y, scale, 0, 0, 2);
                          const std::string name = "bare_" + std::to_string(scale) + ".png";
                          // Checking the save matters for the later zero count, which an absent
                          // file would also give.
                          EXPECT_EQ(host.save(2, (out / name).string()), 0);
                          bare_frames.push_back(name);
                      }
                      ctx->route_view = view;
                      return 0;
                  },
                  &log, &error),
              0)
        << error;
    // This has to come before the counting: near() looks at the low 24 bits only, so the no-pen
    // value would match white pixels.
    ASSERT_NE(colour, 0xFFFFFFFFu) << "no route pen in the style tables";
    for (const std::string& name : bare_frames)
        EXPECT_EQ(pixels_of(read_png(out / name), colour), 0) << name << ": route colour without a route";
    // Every frame shows the route: a few hundred pixels of the 6-pixel pen
    // at least.
    std::string counts;
    // Frames that fall short are counted, not failed one by one, so a single message lists the
    // pixel counts of all 60.
    int32_t missing = 0;
    for (const char* mode : {"north_up", "rotated_30", "perspective"})
        for (const char* scale : {"5000", "20000", "200000", "1000000", "5000000"})
            for (const char* place : {"whole", "car"})
                for (const char* drawing : {"direct", "joined"}) {
                    const std::string name = std::string(mode) + "_" + scale + "_" + place + "_" + drawing + ".png";
                    const int32_t n = pixels_of(read_png(out / name), colour);
                    counts += name + " " + std::to_string(n) + "\n";
                    missing += n < 100 ? 1 : 0;
                }
    EXPECT_EQ(missing, 0) << counts;
}

TEST_F(RouteFrames, TheCommandDrawsTheRouteIntoTheOutFolder) {
    const std::string command = std::string(GVM_BIN_DIR) + "/navi-maprender --data " + kit() + " --route " + route();
    const std::string out = (*dir_ / "command").string();
    const command_result r = run_command(command + " --out " + out);
    ASSERT_EQ(r.code, 0) << r.output;
    // One frame's log line and another frame's file stand for the whole set, which the library
    // tests above go through name by name.
    EXPECT_TRUE(has(r.output, "\nperspective_1000000_car_joined.png route ")) << r.output;
    EXPECT_TRUE(fs::exists(fs::path(out) / "north_up_20000_whole_direct.png"));
    // The route's frames want a folder, and neither the style sheet nor the
    // POI layers beside them.
    for (const std::string& bad :
         {std::string(""), " --out " + out + " --style-sheet", " --out " + out + " --poi-mode 4"})
        EXPECT_EQ(run_command(command + bad).code, 2) << bad;
}

TEST_F(RouteFrames, ARouteFileThatCannotBeReadIsRefused) {
    const fs::path bad = *dir_ / "bad.route";
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement.
    std::ofstream(bad, std::ios::binary) << "not a route";
    struct row {
        std::string file;
        const char* says;
    };
    // The first file exists but has the wrong content; the second cannot be opened, and its reason
    // is the system's own error text.
    const row rows[] = {{bad.string(), "not a saved route"},
                        {(*dir_ / "missing.route").string(), "No such file or directory"}};
    for (const row& r : rows) {
        std::string log, error;
        EXPECT_EQ(maprender_route_run(kit(), r.file, (*dir_ / "refused").string(), &log, &error), -1) << r.file;
        EXPECT_TRUE(has(error, r.says)) << error;
    }
    // The command that fails leaves no output folder, nor any frame in one
    // that was there.
    const fs::path out = *dir_ / "refused-command", kept = *dir_ / "kept";
    // With the one folder removed and the other made empty beforehand, whatever is found in them
    // later was put there by the command.
    fs::remove_all(out);
    fs::create_directories(kept);
    const std::string command =
        std::string(GVM_BIN_DIR) + "/navi-maprender --data " + kit() + " --route " + bad.string();
    // Exit code 1 is expected for a run that failed, unlike the 2 that the test above expects for
    // unsuitable options.
    command_result c = run_command(command + " --out " + out.string());
    EXPECT_EQ(c.code, 1) << c.output;
    EXPECT_FALSE(fs::exists(out)) << c.output;
    c = run_command(command + " --out " + kept.string());
    EXPECT_EQ(c.code, 1) << c.output;
    EXPECT_TRUE(fs::is_empty(kept)) << c.output;
    // The scan covers dir_ itself and does not descend, so it finds leftovers with this mark lying
    // beside the output folders.
    for (const fs::directory_entry& e : fs::directory_iterator(*dir_))
        EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
}

}  // namespace
