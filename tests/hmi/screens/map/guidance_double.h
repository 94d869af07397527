#pragma once
// A guidance double for the map screens' panel tests: an application
// context with settings, the navigation state and a guidance state whose
// maneuver slots a test fills, and a planned route present.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance/guidance_state.h"
#include "hmi/toolkit/app_context.h"

class GuidanceDouble : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    std::vector<uint64_t> guidance = std::vector<uint64_t>(GVM_RG_STATE_SIZE / 8 + 1);
    gvm_rp_route_view route{};
    gvm_app_context* before = nullptr;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->car = &nav->car;
        ctx->guidance_state = guidance.data();
        route.present = 1;
        route.header.leg_count = 1;
        ctx->route_view = &route;
        gvm_hmi_set_app_context(ctx.get());
    }
    void TearDown() override { gvm_hmi_set_app_context(before); }
    gvm_rg_state& st() { return *reinterpret_cast<gvm_rg_state*>(guidance.data()); }
};
