/*
 * Builds one map model per test suite from a junction kit's roads, then opens it for each test
 * with a route state and guidance hooks. A test first calls script_junction, which loads a route
 * through the junction and fills g_script; draw then starts the view, and the hooks answer from
 * g_script. The hook functions keep their answers in globals, so SetUp resets these and TearDown
 * takes the hooks out again. The compound fixture adds a range hook and a guidance state, and its
 * ring_into must run before g_compound can be given ring indices.
 */
#pragma once
// The junction kit's road network written into a map data set, a route
// state that takes the kit's saved routes with the shell's route readers,
// the view state over an 800 x 480 screen, and a scripted guidance: the
// maneuver at a kit junction answered through the map view's guidance
// hooks (the view mode, the next maneuver and the incoming road) as
// guidance answers them while the car is matched (phase 2, class 1), with
// the route and border walks of the guidance engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_fixture.h"
#include "shell/start/route_readers.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace junction_view_test {

// What the scripted guidance answers.
struct script {
    // Reported while the car flags show a match; the tests also set 2 for the facility picture and
    // 4 for the compound view.
    int32_t mode = 1;
    gvm_rg_incoming_road in{};
    gvm_rg_maneuver_summary maneuver{};
    int32_t answers = 0;  // incoming-road questions asked
};
inline script g_script;

// Gives 0 without a car or unless the phase is 2 and the match class 1. Flags holding just the
// match class leave the phase at 0, so the mode is 0 whatever g_script says.
inline int32_t scripted_mode(gvm_app_context* ctx) {
    const gvm_car_state* car = ctx ? ctx->car : nullptr;
    if (!car) return 0;
    const uint32_t phase = (car->flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT;
    const uint32_t match = (car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    return phase == 2 && match == 1 ? g_script.mode : 0;
}
inline int32_t scripted_incoming(gvm_app_context* ctx, gvm_rg_incoming_road* out) {
    // Counted before the check, so refused questions count as well.
    ++g_script.answers;
    if (scripted_mode(ctx) == 0) return -1;
    *out = g_script.in;
    return 0;
}
// Index 0 agrees with the one slot that scripted_maneuver answers.
inline int32_t scripted_next_index(gvm_app_context*, int16_t* index) {
    *index = 0;
    return 0;
}
inline int32_t scripted_maneuver(gvm_app_context*, int32_t slot, gvm_rg_maneuver_summary* out) {
    if (slot != 0) return -1;
    *out = g_script.maneuver;
    return 0;
}
// Hands out the address of the script's maneuver, not a copy: a later change to g_script shows
// through the pointer.
inline int32_t scripted_next(gvm_app_context*, const void** record) {
    *record = &g_script.maneuver;
    return 0;
}
// Cuts the name to capacity - 1 characters and ends it with a zero: capacity 3 turns "Ring Road"
// into "Ri". The zero is written in every case, so capacity must be at least 1.
inline int32_t scripted_sign_name(const void*, int32_t which, int32_t capacity, char16_t* out) {
    const char16_t* name = which == 0 ? u"G4" : u"Ring Road";
    int32_t i = 0;
    for (; name[i] && i < capacity - 1; ++i) out[i] = name[i];
    out[i] = 0;
    return 0;
}

class JunctionViewTest : public view_test::SurfaceTest {
  protected:
    // A derived fixture hides this function with its own to build another kit.
    static void SetUpTestSuite() { build(mapbuild_make_junction_kit()); }
    // The junctions' network into the demo model in place of its level-1
    // roads.
    static void build(mapbuild_junction_kit kit) {
        // The network is made from kit_->roads, so the kit must be in place first. An ASSERT that
        // fails below leaves build early with the later pointers still null.
        kit_ = new mapbuild_junction_kit(std::move(kit));
        net_ = new mapbuild_road_network(mapbuild_build_road_network(kit_->roads, kit_->options));
        ASSERT_TRUE(net_->error.empty()) << net_->error;
        model_ = new mapbuild_model(mapbuild_demo_model());
        model_->classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(kit_->roads, *net_, model_, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        delete model_;
        delete net_;
        delete kit_;
        // Fixtures derived from this class share these pointers; nulling them lets the next suite
        // build its own set.
        model_ = nullptr;
        net_ = nullptr;
        kit_ = nullptr;
    }

    void SetUp() override {
        view_test::SurfaceTest::SetUp();
        // Both tables have one entry per level in rising order, and are copied whole, so the
        // context's arrays need room for GVM_SCALE_LEVELS values of 32 bits.
        constexpr uint32_t scales[GVM_SCALE_LEVELS] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                                       500000, 1000000, 5000000, 15000000, 50000000, 102400000};
        constexpr uint32_t scales_3d[GVM_SCALE_LEVELS] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                          27000, 48000, 85500, 152200, 271000, 482400};
        ctx->scale_level_count = GVM_SCALE_LEVELS;
        std::memcpy(ctx->scale_table, scales, sizeof scales);
        std::memcpy(ctx->scale_table_3d, scales_3d, sizeof scales_3d);
        set_ = std::make_unique<blocks_test::blocks_set>("junction_view", *model_, 6u << 20);
        // Whole 8-byte words, zeroed. The division rounds down and the extra word makes up for it:
        // 20 bytes would give 2 + 1 words, or 24 bytes. The context keeps the raw pointer, so the
        // vector must not be resized during a test.
        route_block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx->route_state = route_block_.data();
        ctx->route_request = &request_;
        ctx->car = &nav->car;
        ASSERT_EQ(gvm_rp_init(ctx.get()), GVM_RP_OK);
        gvm_hmi_install_route_hooks();
        g_script = {};
        // Phase 2 and match class 1, the pair scripted_mode asks for.
        nav->car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);
        gvm_md_guidance_hooks g;
        g.junction_view_mode = scripted_mode;
        g.maneuver = scripted_maneuver;
        g.next_maneuver_index = scripted_next_index;
        g.next_maneuver = scripted_next;
        g.incoming_road = scripted_incoming;
        g.maneuver_sign_name = scripted_sign_name;
        g.guidance_state = gvm_rg_get_guidance_state;
        g.ring_entry = gvm_rg_get_ring_entry;
        g.find_route_exit_link = gvm_rg_find_route_exit_link;
        g.twin_node = gvm_rg_get_twin_node;
        gvm_md_set_guidance_hooks(g);
        // The junction view's slot is its own, the whole screen.
        ctx->junction_slot = 3;
        // Being different from the junction slot lets an unforced second draw come from the cache;
        // with equal slots the cache test expects each call to draw.
        ctx->render_slot = 1;
    }
    // The picture of a failed test is saved while the surfaces still exist. The route state is
    // released and the map set closed before the base class takes down the context. The UI hooks
    // are cleared because single tests install them.
    void TearDown() override {
        if (HasFailure())
            save(3, std::string("junction_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvm_md_set_guidance_hooks({});
        gvm_md_set_ui_hooks({});
        gvm_hmi_remove_route_hooks();
        gvm_rp_release(ctx.get());
        set_.reset();
        view_test::SurfaceTest::TearDown();
    }

    // Loads the kit junction's route and scripts its maneuver: the incoming
    // road is the route's link that ends at the junction.  False when the
    // route or the link is not there.
    bool script_junction(const mapbuild_kit_junction& j) {
        // Writes the route to bytes and loads it back, so the test runs on what the readers make
        // of a saved route.
        const tb_route r = mapbuild_kit_route(*kit_, j, *net_);
        if (r.legs.empty()) return false;
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        if (gvm_rp_load_route(ctx.get(), 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) != 0)
            return false;
        gvm_rp_state* st = gvm_rp_state_of(ctx.get());
        request_.start_x = st->view.header.legs[0].request_start_x;
        request_.start_y = st->view.header.legs[0].request_start_y;
        for (uint32_t leg = 0; leg < st->view.header.leg_count; ++leg) {
            const gvm_rp_item* items = gvm_rp_items_of_leg(*st, st->view.header.legs[leg]);
            const auto n = static_cast<int32_t>(gvm_rp_leg_item_count(st->view.header.legs[leg]));
            for (int32_t i = 0; items && i < n; ++i) {
                gvm_mdb_link_attr a{};
                if (gvm_mdb_read_link_attributes(items[i].parcel, items[i].link, &a) != 0) continue;
                // A link driven against its direction is left at its start node: from node 5 to
                // node 9, the far node is then 5.
                const bool against = (items[i].time_word & GVM_RP_ITEM_DIRECTION) != 0;
                const uint16_t far = against ? a.start_node : a.end_node;
                gvm_mdb_node_pos p{};
                // The node must lie exactly on the kit's junction. The first match in leg and item
                // order wins, so a route that comes by twice is scripted for its first arrival.
                if (gvm_rg_get_node(a.parcel, far, &p) != 0 || p.x != j.at.x || p.y != j.at.y) continue;
                std::vector<int32_t> pts(2 * 4096);
                int32_t count = 4096;
                gvm_mdb_road_shape(a.parcel, a.link, &count, pts.data());
                if (count < 2) return false;
                // e is the shape point at the junction and b its neighbour on the link. With 5
                // points driven forwards they are 4 and 3, against the direction 0 and 1.
                const size_t e = against ? 0 : static_cast<size_t>(count - 1);
                const size_t b = against ? 1 : static_cast<size_t>(count - 2);
                // The values follow the record's field order, so a change to that order must be
                // made here too.
                g_script.in = {far,
                               a.parcel,
                               p.x,
                               p.y,
                               a.link,
                               static_cast<int16_t>(leg),
                               static_cast<int16_t>(i),
                               arrival_heading(pts[2 * e], pts[2 * e + 1], pts[2 * b], pts[2 * b + 1])};
                // Sets the position alone; other maneuver fields, such as sub_type, keep what the
                // test last gave them.
                g_script.maneuver.x = p.x;
                g_script.maneuver.y = p.y;
                return true;
            }
        }
        return false;
    }

    // The arrival heading as guidance gives it: the direction from the
    // junction back along the arriving link, in degrees counter-clockwise
    // from east (the road network's headings).
    static int32_t arrival_heading(int32_t jx, int32_t jy, int32_t px, int32_t py) {
        // Coordinates count 3,600,000 to the degree. The cosine shrinks the east-west difference
        // to true proportion: at 60 degrees north, 200 east and 100 north give 45 degrees.
        const double lat = jy / 3600000.0 * 3.14159265358979 / 180.0;
        double deg = std::atan2(static_cast<double>(py - jy), (px - jx) * std::cos(lat)) * 180.0 / 3.14159265358979;
        if (deg < 0) deg += 360.0;
        // Rounding can reach 360, which the remainder turns into 0, so the result is 0 to 359. A
        // link arriving from due south gives -90, then 270, for which the view angle test expects
        // 0.
        return static_cast<int32_t>(std::lround(deg)) % 360;
    }

    int32_t draw(int16_t force = 1) {
        // Edges are inclusive and the centre is (400, 240); the tests' pixel rectangles are laid
        // out around that point.
        const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
        return gvm_md_draw_vector_junction_view(ctx.get(), scripted_mode(ctx.get()), &r, force, 1,
                                                static_cast<int16_t>(ctx->junction_slot));
    }
    // Rows lie one after another with no range check, so x and y must be inside the slot's
    // surface.
    uint16_t pixel(int x, int y, int slot) const { return pixels(slot)[y * width(slot) + x]; }
    gvm_md_junction_stats stats() { return *gvm_md_junction_stats_of(ctx.get()); }

    // Counts the used pool records tagged -1. Tests compare the count before and after a draw, and
    // an equal count means that the draw kept no such block.
    static int held_engine_blocks() {
        const void* pool = gvm_mdb_current_state()->pool;
        const gvm_pool_header* h = gvm_sys_pool_header(pool);
        const gvm_pool_record* r = gvm_sys_pool_records(pool);
        int n = 0;
        for (int32_t i = 0; i < h->count; ++i) n += r[i].state == GVM_POOL_USED && r[i].tag == -1;
        return n;
    }

    static mapbuild_junction_kit* kit_;
    static mapbuild_road_network* net_;
    static mapbuild_model* model_;
    std::unique_ptr<blocks_test::blocks_set> set_;
    std::vector<uint64_t> route_block_;
    gvm_route_request request_{};
};
inline mapbuild_junction_kit* JunctionViewTest::kit_ = nullptr;
inline mapbuild_road_network* JunctionViewTest::net_ = nullptr;
inline mapbuild_model* JunctionViewTest::model_ = nullptr;

// The compound view's range scripted; guidance's ring filled from the
// junction's route.
struct compound_script {
    // Ring indices, both ends included: when the arriving link is at 4, the range {5, 6} takes the
    // next two links and needs at least 7 live entries.
    int32_t first = 0, last = 0;
};
inline compound_script g_compound;
inline int32_t scripted_range(gvm_app_context*, int32_t slot, int32_t* first, int32_t* last) {
    if (slot != 0) return -1;
    *first = g_compound.first;
    *last = g_compound.last;
    return 0;
}

class CompoundViewTest : public JunctionViewTest {
  protected:
    void SetUp() override {
        JunctionViewTest::SetUp();
        guidance_block_.assign(gvm_rg_state_size() / 8 + 1, 0);
        ctx->guidance_state = guidance_block_.data();
        // Starts from the hooks the base SetUp has just installed and changes two, so the base
        // must run first. The mode is now 4 whatever the car flags say, but scripted_incoming
        // still goes by scripted_mode.
        gvm_md_guidance_hooks g = gvm_md_guidance();
        g.compound_range = scripted_range;
        g.junction_view_mode = [](gvm_app_context*) { return 4; };
        gvm_md_set_guidance_hooks(g);
        g_compound = {};
    }
    // The kit junction's route in guidance's ring; the ring index of the
    // link that reaches the junction, -1 when none.
    int32_t ring_into(const mapbuild_kit_junction& j) {
        // The route has to be loaded before the ring is filled from it. The entry is then found by
        // parcel and link together, as a link number is read within its parcel.
        if (!script_junction(j)) return -1;
        if (gvm_rg_init(ctx.get()) != 0 || gvm_rg_ring_refill(ctx.get(), 1) != 0) return -1;
        gvm_rg_ring& r = gvm_rg_state_of(ctx.get())->ring;
        for (int16_t i = 0; i < r.live_count; ++i) {
            const gvm_rg_ring_entry* e = gvm_rg_get_ring_entry(ctx->guidance_state, i);
            if (e && e->parcel == g_script.in.parcel && gvm_rg_ring_link(*e) == g_script.in.link) return i;
        }
        return -1;
    }
    int32_t live() { return gvm_rg_state_of(ctx.get())->ring.live_count; }
    int32_t draw_compound(int16_t force = 1) {
        const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
        // Slot 3 is written out here and must stay equal to the junction_slot set in SetUp.
        return gvm_md_draw_compound_junction_view(ctx.get(), 4, &r, force, 3);
    }
    std::vector<uint64_t> guidance_block_;
};

}  // namespace junction_view_test
