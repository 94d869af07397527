// A level-1 link located on a route written by the saved-route writer: a
// U-turn decided by the travel direction, the via-point link by the car's
// position on it, passed legs skipped; the plain item search.
#include <memory>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/route_state.h"
#include "expansion_fixture.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

class RouteLookup : public expansion_test::network_on<expansion_test::expressway> {
  protected:
    void SetUp() override {
        // The division rounds down, so one more word covers the remainder; 64-bit words also give
        // the state its alignment.
        block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = block_.data();
        ctx_.car = &car_;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), GVM_RP_OK);
        gvm_rp_clear_link_cache(cache_.get());
        // The expressway's first level-1 link with two shape points apart.
        for (const mapbuild_net_parcel* p : parcels(1))
            for (size_t k = 1; k < p->links.size() && !parcel_; ++k)
                if (roads_->at(static_cast<size_t>(p->links[k].road)).kind == 0) {
                    // Setting parcel_ ends the search, since the inner loop runs only while it is
                    // 0. Parcel 0 thus stands for "none found", which the ASSERT below catches.
                    parcel_ = p->parcel;
                    link_ = static_cast<int32_t>(k);
                    shape_ = p->links[k].points;
                }
        ASSERT_NE(parcel_, 0u);
    }
    gvm_rp_state& st() { return *gvm_rp_state_of(&ctx_); }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }
    // The node is put at the last shape point whatever the direction, so items made here differ
    // only in link and direction.
    tb_route_item item(int32_t link, uint32_t direction) const {
        tb_route_item it;
        it.link = static_cast<uint16_t>(link);
        it.node = 1;
        it.length = 100;
        it.time = 50;
        it.direction = direction;
        it.level = 1;
        it.x = shape_.back().x;
        it.y = shape_.back().y;
        it.parcel = parcel_;
        return it;
    }
    void load(const tb_route& r) {
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        ASSERT_EQ(gvm_rp_load_route(&ctx_, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read), 0);
    }
    // Folds the result code and both outputs into one pair, with (-1, -1) for a link that is not
    // on the open part of the route.
    std::pair<int32_t, int32_t> locate(int32_t travel) {
        uint16_t leg = 0, it = 0;
        const int32_t r = gvm_rp_locate_link_on_route(&ctx_, cache_.get(), parcel_, link_, travel, &leg, &it);
        if (r != 0) return {-1, -1};
        return {leg, it};
    }

    std::vector<uint64_t> block_;
    gvm_app_context ctx_{};
    gvm_car_state car_{};
    std::unique_ptr<gvm_rp_link_cache> cache_ = std::make_unique<gvm_rp_link_cache>();
    uint32_t parcel_ = 0;
    int32_t link_ = 0;
    std::vector<mapbuild_xy> shape_;
};

TEST_F(RouteLookup, AUTurnOnOneLinkIsAnsweredByTheTravelDirection) {
    tb_route r;
    tb_route_leg leg;
    leg.items = {item(link_, 0), item(link_, 1)};
    r.legs = {leg};
    load(r);
    // The two values run opposite ways: travel 1 is answered by the item with direction 0, and
    // travel 0 by the item with direction 1.
    EXPECT_EQ(locate(1), std::pair(0, 0)) << "along the link: the item travelled along";
    EXPECT_EQ(locate(0), std::pair(0, 1)) << "against it: the way back";
    uint16_t lg = 0, it = 0;
    // The plain search compares the item's own direction, so a 1 here finds the second item, which
    // locate() gives for travel 0.
    EXPECT_EQ(gvm_rp_find_route_item(st(), &st().view.header, parcel_, link_, 1, &lg, &it), 0);
    EXPECT_EQ(std::pair(lg, it), (std::pair<uint16_t, uint16_t>(0, 1)));
    EXPECT_EQ(gvm_rp_find_route_item(st(), &st().view.header, parcel_, link_ + 1, 1, &lg, &it), -1);
    EXPECT_EQ(lg, 65535);
}

TEST_F(RouteLookup, PassedLegsAreSkipped) {
    tb_route r;
    tb_route_leg passed, open;
    passed.state = GVM_RP_LEG_PASSED;
    passed.items = {item(link_, 0)};
    open.items = {item(link_ + 1, 0), item(link_, 0)};
    r.legs = {passed, open};
    load(r);
    // Leg 0 holds the same link in the same direction but is passed, so the answer is the second
    // item of leg 1.
    EXPECT_EQ(locate(1), std::pair(1, 1));
    uint16_t lg = 0, it = 0;
    EXPECT_EQ(gvm_rp_find_route_item(st(), &st().view.header, parcel_, link_, 0, &lg, &it), 0);
    EXPECT_EQ(std::pair(lg, it), (std::pair<uint16_t, uint16_t>(0, 0))) << "the plain search takes passed legs too";
    // r.legs holds copies, so the state is changed there and not in the local variable; with both
    // legs passed nothing is left to find.
    r.legs[1].state = GVM_RP_LEG_PASSED;
    load(r);
    EXPECT_EQ(locate(1), std::pair(-1, -1));
}

TEST_F(RouteLookup, TheViaPointLinkIsAnsweredByTheCarsPosition) {
    ASSERT_GE(shape_.size(), 2u);
    const mapbuild_xy a = shape_[0], b = shape_[1];
    // Halfway along the first shape segment, so a car at 0.45 is still before the via point and
    // one at 0.55 is past it.
    const mapbuild_xy via{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    tb_route r;
    tb_route_leg first, second;
    first.items = {item(link_, 0)};
    first.end_point = 0;
    first.end_x = via.x;
    first.end_y = via.y;
    // Both legs hold the same link in the same direction, so direction cannot tell them apart and
    // only the car's position decides: leg 0 up to the via point, leg 1 after it.
    second.items = {item(link_, 0)};
    r.legs = {first, second};
    load(r);
    struct at_case {
        double t;  // along a - b
        std::pair<int32_t, int32_t> want;
    };
    for (const at_case& c : {at_case{0.2, {0, 0}}, at_case{0.45, {0, 0}}, at_case{0.55, {1, 0}}, at_case{0.9, {1, 0}}}) {
        car_.x = a.x + static_cast<int32_t>((b.x - a.x) * c.t);
        car_.y = a.y + static_cast<int32_t>((b.y - a.y) * c.t);
        EXPECT_EQ(locate(1), c.want) << "car at " << c.t;
        // No item has the opposite direction, yet the link is still found and the position still
        // picks the leg.
        EXPECT_EQ(locate(0), c.want) << "whichever way it faces";
    }
}

}  // namespace
