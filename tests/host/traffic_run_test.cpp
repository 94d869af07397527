// The program fetches traffic only with the launcher's --traffic option:
// headless runs on the demo kit with the receiver stand-in replaying the
// kit's drive, against the loopback traffic server of the kit's zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "tests/host/headless_run.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

class TrafficRun : public headless_run::HeadlessRun {
  protected:
    TrafficRun() : HeadlessRun("traffic-run") {}
    void TearDown() override {
        unsetenv("GVM_COM1");
        HeadlessRun::TearDown();
    }
};

TEST_F(TrafficRun, FetchesAfterTheFirstFixOnlyWithTheOption) {
    const std::string kit = (dir_ / "kit").string();
    std::string error;
    const int64_t zone = trafficbuild_kit_zone(kit, &error);
    ASSERT_GT(zone, 0) << error;
    // Forty jams around the map's default position, as the builder makes them.
    std::vector<gvm_tmc_event> jams;
    ASSERT_EQ(trafficbuild_with_map(
                  kit,
                  [&] {
                      trafficbuild_data data;
                      std::string why;
                      if (trafficbuild_collect(&data, &why) != 0) return -1;
                      int32_t x = 0, y = 0;
                      gvm_mdb_default_position(&x, &y);
                      jams = trafficbuild_jams(data, 40, 1, x, y);
                      return 0;
                  },
                  &error),
              0)
        << error;
    trafficbuild_snapshot_contents contents;
    contents.events = jams;
    trafficbuild_server server(static_cast<uint32_t>(zone), trafficbuild_snapshot(contents),
                               {trafficbuild_answer::snapshot}, 20, 300000);
    ASSERT_TRUE(server.listening());
    setenv("GVM_COM1", (dir_ / "kit" / DATAKIT_DEMO_DRIVE).c_str(), 1);
    const std::string script = "+2000 tap " + std::to_string(headless_run::k_accept_x) + " " +
                               std::to_string(headless_run::k_accept_y) + "\n+20000 frame map\n+100 quit\n";

    ASSERT_EQ(run(script), 0);
    EXPECT_EQ(server.served(), 0u) << "no server is contacted without --traffic";

    ASSERT_EQ(run(script, "--traffic 127.0.0.1:" + std::to_string(server.port())), 0);
    // The worker holds the clock until its request is sent, so the request
    // is on its way before the run quits; the server's thread may still be
    // reading it when navi has ended.
    ASSERT_TRUE(server.wait_served(1, 10000)) << "fetched after the first valid fix";
    EXPECT_EQ(trafficbuild_requested_zone(server.requests()[0]), zone);
    // The frame is not compared: the reply is read in real time on the
    // worker while the headless clock jumps from event to event, so when the
    // snapshot arrives within the script's virtual time depends on the load.
}

}  // namespace
