#pragma once
// A route state over an opened map data set (the item buffer comes from the
// engine memory pool), and routes written by the track builder's
// saved-route writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/trackbuild/lib/route_writer.h"

class RouteState : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        set_ = std::make_unique<mapdb_test::map_set>("route_state");
        ASSERT_EQ(set_->open(), 0);
    }
    static void TearDownTestSuite() { set_.reset(); }

    void SetUp() override { start(0); }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }

    // A fresh route state for a memory mode.
    void start(int16_t memory_mode) {
        if (ctx_.route_state) gvm_rp_release(&ctx_);
        block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        ctx_ = gvm_app_context{};
        ctx_.route_state = block_.data();
        ctx_.engine_memory_class = memory_mode;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), GVM_RP_OK);
    }
    gvm_rp_state& st() { return *gvm_rp_state_of(&ctx_); }

    // A valid level-1 item near Beijing; `tag` tells items apart.
    static tb_route_item item(uint32_t tag, uint32_t level = 1) {
        tb_route_item it;
        it.link = static_cast<uint16_t>(tag);
        it.node = static_cast<uint16_t>(tag + 1);
        it.connections = 3;
        it.length = 10 + tag;
        it.time = 100 + tag;
        it.direction = tag & 1;
        it.level = level;
        it.x = 419000000 + static_cast<int32_t>(tag) * 100;
        it.y = 143000000;
        it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(static_cast<int32_t>(level), it.x, it.y));
        it.link_bits = 5;
        it.node_bits = 2;
        return it;
    }
    // A route whose legs have the given item counts; items tagged from `first_tag`.
    static tb_route route(std::initializer_list<size_t> counts, uint32_t first_tag = 1) {
        tb_route r;
        r.option = 4;
        uint32_t tag = first_tag;
        for (size_t n : counts) {
            tb_route_leg leg;
            leg.request_start_x = 419000000 + static_cast<int32_t>(tag);
            leg.start_x = leg.request_start_x + 7;
            leg.end_point = static_cast<int32_t>(n);
            leg.border = 0x1234;
            for (size_t i = 0; i < n; ++i) leg.items.push_back(item(tag++));
            // The start 4 m into the first link, the end 3 m into the last.
            if (n > 0) leg.start_length = leg.items.front().length - 4;
            if (n > 0) leg.end_length = 3;
            r.legs.push_back(leg);
        }
        return r;
    }
    int32_t load(const std::vector<uint8_t>& bytes, int32_t kept = -1, uint32_t* read = nullptr) {
        return gvm_rp_load_route(&ctx_, 0, kept, bytes.data(), static_cast<uint32_t>(bytes.size()), read);
    }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> out(gvm_rp_saved_size(&ctx_));
        uint32_t written = 0;
        EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, out.data(), static_cast<uint32_t>(out.size()), &written), GVM_RP_OK);
        EXPECT_EQ(written, out.size());
        return out;
    }

    static inline std::unique_ptr<mapdb_test::map_set> set_;
    std::vector<uint64_t> block_;
    gvm_app_context ctx_{};
};
