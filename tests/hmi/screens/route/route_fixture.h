/*
 * Gives route tests a complete context held in memory and an engine that answers from a script.
 * SetUp links fresh state objects into one context, makes it the current one and installs the
 * engine and the screen hooks, so the code under test reaches them all through its usual global
 * accessors. The engine functions take their answers from script() and note there what they were
 * asked; a test sets a field before an action and reads the counts after it. TearDown puts the
 * earlier context and hooks back before the fixture's objects are freed.
 */
#pragma once
// A context for the route point and route request operations without a
// map: the settings, the navigation state, the route request and a route
// state, and the engine services answered by the test (a planner that
// answers a chosen code, roads and districts by table).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "device/fix/fix_handling.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/seam_trace.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace route_test {

// What the test's engine answers, and what it saw.
struct engine_script {
    // With 0 the planner marks the route as present. Another value is returned as it is, and the
    // route state is not touched.
    int32_t plan_result = 0;
    int plans = 0;
    // Copied before the result is decided, so the request of a failed plan can be read as well.
    gvm_route_request last{};
    int32_t roads_per_point = 0;  // roads listed near each fixed point
    bool alloc_refused = false;
    int32_t district = 0;  // of every point (0: none)
    std::u16string road;   // the nearest road's name ("" none)
    int32_t road_distance = 0;
    int32_t place_result = 1;  // 0 found
    std::u16string place;
    int32_t place_distance = 0;
    // Counts up over all calls, so no two listed roads of a test share a parcel number.
    uint32_t next_parcel = 1000;
    std::vector<uint32_t> saves;  // save masks
};
// One object for the whole program, which engine functions and hooks without captures can reach.
// SetUp resets it for each test.
inline engine_script& script() {
    static engine_script s;
    return s;
}

// Fills the whole field: the text, then zeros, with the last unit zero in any case. 20 units hold
// at most 19 characters. The field must have at least one unit.
inline void copy_text(char16_t* out, const std::u16string& text, size_t units) {
    for (size_t i = 0; i < units; ++i) out[i] = i < text.size() ? text[i] : 0;
    out[units - 1] = 0;
}

inline gvm_route_engine test_engine() {
    gvm_route_engine e{};
    e.calculate = [](gvm_route_request* rq) {
        engine_script& s = script();
        ++s.plans;
        s.last = *rq;
        if (s.plan_result == 0) {
            // The state is found through the current context, so a context with a route state must
            // be set before a plan runs.
            gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
            st->view.header.leg_count = static_cast<uint32_t>(rq->point_count);
            st->view.present = 1;
            st->items_in_use = 1;
        }
        return s.plan_result;
    };
    e.list_roads = [](int32_t, int32_t, int32_t, gvm_md_road_hit* out, int32_t capacity) {
        // Cut to the room the caller gives, so a test may ask for more roads than fit.
        const int32_t n = std::min(script().roads_per_point, capacity);
        for (int32_t i = 0; i < n; ++i) out[i].parcel = script().next_parcel++;
        return n;
    };
    e.link_info = [](uint32_t parcel, int32_t link, gvm_rp_link_info* out) {
        *out = {};
        // The link comes back unchanged as its own level 1 link, so a test can compare with the
        // numbers it put in.
        out->level1_parcel = parcel;
        out->level1_link = static_cast<uint16_t>(link);
        return 0;
    };
    e.avoid_point_record = [](int32_t x, int32_t, gvm_link_penalty* out) {
        *out = {};
        // The point's x becomes the parcel number, which shows in the finished request which avoid
        // point a record came from.
        out->parcel[0] = static_cast<uint32_t>(x);
        out->factor = 7;
        out->direction = 2;
        return 1;
    };
    e.district_at = [](int32_t, int32_t, int32_t* code) {
        *code = script().district;
        // District 0 counts as a failed lookup, so a test that sets nothing sees points without a
        // district.
        return script().district ? 0 : -1;
    };
    e.district_parent = [](uint32_t, uint32_t*) { return -1; };
    // Must pair with release below: memory from operator new goes back through operator delete. A
    // refusal is a null pointer and not an exception.
    e.alloc = [](int32_t size) -> void* { return script().alloc_refused ? nullptr : ::operator new(size); };
    e.release = [](void* p) { ::operator delete(p); };
    e.road_name = [](int32_t, int32_t, int16_t, char16_t* name, int32_t* distance) {
        copy_text(name, script().road, 20);
        *distance = script().road.empty() ? INT32_MAX : script().road_distance;
        return script().road.empty() ? 0 : 1;
    };
    e.named_place = [](int32_t, int32_t, int16_t, int16_t units, char16_t* text, int32_t* distance) {
        copy_text(text, script().place, static_cast<size_t>(units));
        *distance = script().place_distance;
        return script().place_result;
    };
    return e;
}

// The first x east of (x, y) at least `metres` away (by the ground
// distance, or by the Gauss-Krueger distance the 50 m check uses).
inline int32_t east_of(int32_t x, int32_t y, double metres,
                       double (*distance)(int32_t, int32_t, int32_t, int32_t) = gvm_geo_distance_double) {
    // Binary search for the smallest offset that is far enough. It relies on the distance growing
    // with the offset: offsets below lo are too near, and hi is far enough or still the upper end.
    // If even 10000000 units are too near, that end is what comes back.
    int32_t lo = 0, hi = 10000000;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (distance(x, y, x + mid, y) >= metres)
            hi = mid;
        else
            lo = mid + 1;
    }
    return x + lo;
}

class RouteContext : public ::testing::Test {
  protected:
    static constexpr int32_t k_x = 410600000, k_y = 81160000;
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> s = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    std::unique_ptr<gvm_rp_state> st = std::make_unique<gvm_rp_state>();
    std::unique_ptr<gvm_car_state> car = std::make_unique<gvm_car_state>();
    gvm_route_request request{};
    gvm_rp_item items[8] = {};
    std::vector<uint8_t> copy = std::vector<uint8_t>(GVM_RP_HEADER_SIZE + 64 * GVM_RP_ITEM_SIZE);
    std::vector<uint8_t> recording = std::vector<uint8_t>(sizeof(gvm_gps_track));
    // The stored history tracks a plan while recording stores into.
    std::vector<uint8_t> stored = std::vector<uint8_t>(5 * sizeof(gvm_gps_track));
    int16_t stored_count = 0;
    gvm_app_context* before = nullptr;
    gvm_screen_hooks hooks_before{};

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        hooks_before = gvm_hmi_screen_hooks();
        script() = {};
        *ctx = {};
        *s = {};
        *nav = {};
        *st = {};
        *car = {};
        request = {};
        std::fill(recording.begin(), recording.end(), 0);
        std::fill(stored.begin(), stored.end(), 0);
        stored_count = 0;
        // The items live in the fixture and are only lent to the state. This must follow the
        // clearing of the state above, and the capacity must match the array's 8.
        st->items = items;
        st->item_capacity = 8;
        ctx->settings = s.get();
        ctx->nav = nav.get();
        ctx->route_state = st.get();
        ctx->car = car.get();
        ctx->route_request = &request;
        // Points into the context itself, so it must be set again after the context is cleared.
        ctx->route_area_table = ctx->avoid;
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        ctx->view_size[0] = ctx->view_size[1] = 180;
        for (int i = 0; i < GVM_SCALE_LEVELS; ++i) ctx->scale_table[i] = 1000u << i;
        nav->route_option = GVM_ROUTE_OPTION_1;
        s->show_route_overview = 1;
        s->fix_status = GVM_GPS_STATUS_NO_FIX;
        car->x = k_x;
        car->y = k_y;
        put(s->start, k_x, k_y, u"起点");
        put(s->dest, east_of(k_x, k_y, 5000), k_y, u"终点");
        // The map centre lies between the start and the destination, 5000 m apart, so a point
        // placed at the centre can be told from both.
        s->map_centre_x = east_of(k_x, k_y, 2000);
        s->map_centre_y = k_y;
        gvm_hmi_set_app_context(ctx.get());
        gvm_hmi_route_engine() = test_engine();
        gvm_hmi_set_route_copy(copy.data(), static_cast<uint32_t>(copy.size()));
        gvm_hmi_route_points() = {};
        gvm_screen_hooks h;
        h.save_params = [](uint32_t mask) {
            // Only notes the mask and reports success, so a test can check which saves were asked
            // for, and in which order, without files.
            script().saves.push_back(mask);
            return 0;
        };
        // The hook cannot capture the fixture, so it goes through a static pointer that SetUp
        // fills and TearDown clears.
        h.recording_track = []() -> uint8_t* { return g_recording; };
        g_recording = recording.data();
        h.track_store = [] { return g_stored_tracks; };
        g_stored_tracks = {stored.data(), &stored_count, nullptr, nullptr};
        gvm_hmi_set_screen_hooks(h);
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_seam().tracing = true;
        gvm_seam().trace.clear();
    }
    void TearDown() override {
        gvm_seam().tracing = false;
        gvm_seam().trace.clear();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_hmi_set_route_copy(nullptr, 0);
        gvm_hmi_reset_route_engine();
        gvm_hmi_route_points() = {};
        // The fixture's context is freed right after this function, so it must not stay the
        // current one.
        gvm_hmi_set_app_context(before);
        g_recording = nullptr;
        g_stored_tracks = {};
    }
    static inline uint8_t* g_recording = nullptr;
    static inline gvm_track_store g_stored_tracks{};

    // Clears the slot first, so nothing of an earlier point stays in it. A name longer than 19
    // characters is cut.
    static void put(gvm_route_point_slot& slot, int32_t x, int32_t y, const std::u16string& name = u"") {
        slot = {};
        slot.x = x;
        slot.y = y;
        copy_text(slot.name, name, 20);
        slot.set = GVM_SLOT_SET_POINT;
    }
    static std::u16string text_of(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }
    std::u16string box_text() const { return text_of(gvm_hmi_message_request().text); }
    // Looks for an entry equal to the whole name. The trace covers the running test alone, since
    // SetUp empties it.
    bool traced(const std::string& name) const {
        for (const auto& e : gvm_seam().trace)
            if (e == name) return true;
        return false;
    }
    bool route_present() const { return gvm_rp_route_present(*st); }
};

}  // namespace route_test
