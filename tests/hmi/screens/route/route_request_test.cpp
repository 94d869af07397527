// The screens' route request on the ladder: the request comes from the
// route point slots (an empty via slot skipped), the route is calculated
// and copied out, the map marked changed; each result has its message.
#include "hmi/screens/route/route_request.h"

#include <memory>

#include "hmi/toolkit/app_context.h"
#include "tests/engine/nav/route/grid_fixture.h"

namespace {

using planner_test::grid_place;

class ScreenRoute : public planner_test::route_on<grid_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        settings_ = std::make_unique<gvm_settings>();
        nav_ = std::make_unique<gvm_nav_state>();
        nav_->route_option = 4;
        ctx_.settings = settings_.get();
        ctx_.nav = nav_.get();
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_set_route_copy(copy_.data(), static_cast<uint32_t>(copy_.size()));
    }
    void TearDown() override {
        gvm_hmi_set_route_copy(nullptr, 0);
        gvm_hmi_set_app_context(nullptr);
        route_on::TearDown();
    }
    static void put(gvm_route_point_slot& slot, mapbuild_xy at) {
        slot.x = at.x;
        slot.y = at.y;
        slot.set = 1;
    }
    std::unique_ptr<gvm_settings> settings_;
    std::unique_ptr<gvm_nav_state> nav_;
    std::vector<uint8_t> copy_ = std::vector<uint8_t>(GVM_RP_HEADER_SIZE + 100 * GVM_RP_ITEM_SIZE);
};

TEST_F(ScreenRoute, SlotsMakeTheRequestAndTheRouteIsCopiedOut) {
    put(settings_->start, grid_place::mid(k_.A(), k_.B()));
    settings_->via_count = 2;  // the first via slot is empty
    put(settings_->via[1], grid_place::mid(k_.C(), k_.F()));
    put(settings_->dest, grid_place::mid(k_.E(), k_.F()));
    ASSERT_EQ(gvm_hmi_request_route(), 0);
    EXPECT_EQ(request_.point_count, 2);
    EXPECT_EQ(request_.points[0].x, settings_->via[1].x);
    EXPECT_EQ(request_.points[1].x, settings_->dest.x);
    EXPECT_EQ(request_.route_option, 4u) << "the route mode setting";
    const auto* copied = reinterpret_cast<const gvm_rp_route_header*>(copy_.data());
    EXPECT_EQ(copied->leg_count, 2u);
    EXPECT_EQ(std::memcmp(copied, &header(), sizeof *copied), 0);
    const auto* items = reinterpret_cast<const gvm_rp_item*>(copy_.data() + GVM_RP_HEADER_SIZE);
    EXPECT_EQ(std::memcmp(items, st().items, static_cast<size_t>(st().items_in_use) * GVM_RP_ITEM_SIZE), 0);
}

// The map view renders again only when told: a planned route, or one that
// failed and left none, must reach the next map refresh.
TEST_F(ScreenRoute, EveryOutcomeMarksTheMapChanged) {
    put(settings_->start, grid_place::mid(k_.A(), k_.B()));
    put(settings_->dest, grid_place::mid(k_.E(), k_.F()));
    ASSERT_EQ(gvm_hmi_request_route(), 0);
    EXPECT_EQ(settings_->map_changed, 1) << "a route planned";
    settings_->map_changed = 0;
    settings_->dest.set = 0;
    EXPECT_NE(gvm_hmi_request_route(), 0);
    EXPECT_EQ(settings_->map_changed, 1) << "the route dropped";
}

TEST(ScreenRouteText, EveryResultHasItsMessage) {
    EXPECT_EQ(gvm_hmi_route_result_text(0), nullptr);
    struct m {
        int32_t result;
        std::u16string text;
    };
    for (const m& c :
         {m{3, u"内存不足!"}, m{4, u"请将目的地设在附近的道路上!"}, m{5, u"请将起始地设在附近的道路上!"},
          m{26, u"搜索失败!"}, m{GVM_RP_BUFFER_TOO_SMALL, u"搜索失败!"}, m{GVM_RP_HEAP_FULL, u"搜索失败!"}})
        EXPECT_EQ(gvm_hmi_route_result_text(c.result), c.text) << c.result;
}

}  // namespace
