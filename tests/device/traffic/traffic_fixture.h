#pragma once
// The demo city's roads opened over a map-data buffer with the surfaces of an 800 x
// 480 screen (layer_fixture.h), the traffic overlay's state block in the
// context, and the city's traffic location file written by the data
// builder (built once per test program, opened per test).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/traffic/location_file.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_event.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/layers/layer_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace traffic_test {

using layer_test::k_x;
using layer_test::k_y;

// The city's location data and file bytes, collected once.
struct city_traffic {
    trafficbuild_data data;
    std::vector<uint8_t> bytes;
};

class TrafficTest : public layer_test::CityTest {
  protected:
    std::vector<uint64_t> overlay = std::vector<uint64_t>(GVM_TMC_OVERLAY_STATE_SIZE / 8);
    std::filesystem::path file;

    void SetUp() override {
        layer_test::CityTest::SetUp();
        ASSERT_FALSE(city_folder().empty());
        buffer.assign((gvm_mdb_fixed_size() + (8u << 20)) / 8, 0);
        const std::string folder = city_folder().string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        std::filesystem::create_directories(dir);
        ctx->traffic_overlay = overlay.data();
        ASSERT_EQ(gvm_tmc_init_overlay(ctx.get()), 0);
        file = dir / "DEMOCITY";
        ASSERT_FALSE(city().bytes.empty());
    }
    void TearDown() override {
        gvm_tmc_release_overlay(ctx.get());
        ctx->traffic_overlay = nullptr;
        layer_test::CityTest::TearDown();
    }

    // The city's map data set, written once for the test program.
    static const std::filesystem::path& city_folder() {
        static const struct folder {
            std::filesystem::path path;
            folder() {
                path = std::filesystem::temp_directory_path() / ("traffic_city_" + std::to_string(::getpid()));
                // The city's road network of 6 x 6 km: its ring, avenues,
                // collectors and streets, quick to build under the sanitizers.
                mapbuild_model model;
                mapbuild_report report;
                std::string error;
                std::filesystem::create_directories(path);
                if (mapbuild_demo_city_model(&model, &error, 3.0) != 0 ||
                    mapbuild_write(model, path.string(), &report) != 0) {
                    ADD_FAILURE() << error << report.error;
                    path.clear();
                }
            }
            ~folder() {
                std::error_code ec;
                if (!path.empty()) std::filesystem::remove_all(path, ec);
            }
        } f;
        return f.path;
    }
    static const city_traffic& city() {
        static city_traffic c = [] {
            city_traffic t;
            std::string error;
            EXPECT_EQ(trafficbuild_collect(&t.data, &error), 0) << error;
            t.bytes = trafficbuild_encode(t.data, &error);
            EXPECT_FALSE(t.bytes.empty()) << error;
            return t;
        }();
        return c;
    }
    void write(const std::vector<uint8_t>& bytes) const {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    int32_t open(const std::vector<uint8_t>& bytes) {
        write(bytes);
        return gvm_tmc_open_location_file(ctx.get(), file.c_str());
    }
    void open_city_file() { ASSERT_EQ(open(city().bytes), 0); }

    // Events laid out as a snapshot holds them; kept alive by the fixture.
    std::vector<uint8_t> events;
    int32_t set_events(const std::vector<gvm_tmc_event>& list) {
        events = trafficbuild_event_bytes(list);
        return gvm_tmc_set_overlay_events(ctx.get(), events.data(), static_cast<int32_t>(list.size()));
    }
    gvm_tmc_event event_at(int32_t i) const { return gvm_tmc_read_event(events.data() + i * GVM_TMC_EVENT_SIZE); }
};

// The car and the map centre in the city's traffic zone, that zone's table
// as the traffic service, and the city's location file in the data folder's
// traffic folder, where the downloads look for it.
class TrafficZoneTest : public TrafficTest {
  protected:
    std::vector<uint8_t> table;
    gvm_car_state car{};
    uint32_t zone = 0;

    void place_in_zone() {
        const int32_t z = gvm_tmc_zone_at(k_x, k_y);
        zone = z > 0 ? static_cast<uint32_t>(z) : 4101u;
        table = trafficbuild_zone_table(zone, 5);
        ctx->traffic_service = table.data();
        car.x = k_x;
        car.y = k_y;
        ctx->car = &car;
        settings->map_centre_x = k_x;
        settings->map_centre_y = k_y;
        const std::string folder = dir.string();
        std::snprintf(ctx->data_folder, sizeof ctx->data_folder, "%s", folder.c_str());
        std::filesystem::create_directories(dir / "TMC");
        file = dir / "TMC" / "DEMOCITY";
        write(city().bytes);
    }
};

}  // namespace traffic_test
