#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tests/shell/headless_run.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr size_t k_scale_level = 128 + 148;
constexpr size_t k_route_present = 128 + 21068;

}  // namespace

// The program saves its settings when it ends and takes them back at the
// next start; a damaged file is set aside and replaced by the defaults.
TEST_F(HeadlessRun, SettingsSurviveARestart) {
    data_present();
    const std::string main = dir_ + "/data/NaviParamsDH/NaviParams.brv";
    ASSERT_EQ(run("+500 quit\n").rc, 0);
    std::vector<uint8_t> f = read_all(main);
    ASSERT_EQ(f.size(), 24104u);
    EXPECT_EQ(f[k_scale_level], 2) << "the defaults";

    f[k_scale_level] = 5;
    write_all(main, f);
    headless_result r = run("+500 quit\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(read_all(main)[k_scale_level], 5) << "loaded at start and saved again at the end";
    EXPECT_FALSE(std::filesystem::exists(main + ".bad"));

    f[72] ^= 1;  // check value
    write_all(main, f);
    ASSERT_EQ(run("+500 quit\n").rc, 0);
    EXPECT_EQ(read_all(main + ".bad"), f);
    EXPECT_EQ(read_all(main)[k_scale_level], 2);
}

// A route stored in the main parameter file is loaded at start and saved
// again at the end, byte for byte.
TEST_F(HeadlessRun, RouteSurvivesARestart) {
    data_present();
    const std::string main = dir_ + "/data/NaviParamsDH/NaviParams.brv";
    ASSERT_EQ(run("+500 quit\n").rc, 0);
    std::vector<uint8_t> f = read_all(main);
    ASSERT_EQ(f.size(), 24104u);
    tb_route route;
    for (int leg = 0; leg < 2; ++leg) {
        tb_route_leg l;
        l.request_start_x = 410600000 + leg;
        for (int i = 0; i < 3 + leg; ++i) {
            tb_route_item it;
            it.link = static_cast<uint16_t>(10 * leg + i);
            it.length = 40;
            it.x = 410600000 + i * 300;
            it.y = 81160000;
            it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, it.x, it.y));
            l.items.push_back(it);
        }
        route.legs.push_back(l);
    }
    const std::vector<uint8_t> bytes = tb_write_route(route);
    f[k_route_present] = 1;
    f.insert(f.end(), bytes.begin(), bytes.end());
    write_all(main, f);
    headless_result r = run("+500 quit\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(read_all(main), f) << "loaded at start, saved again at the end";
}
