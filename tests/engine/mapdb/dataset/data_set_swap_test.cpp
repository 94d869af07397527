#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/mapdb/dataset/map_records.h"

namespace {

// A small road-geometry data set written field by field in either byte
// order: one layer of two kind-3 elements, one layer of a kind-5 road with
// two points in the point area, and a two-unit text area.
std::vector<uint8_t> road_data_set(bool big) {
    std::vector<uint8_t> d(52 + 40 + 16 + 24 + 8 + 6, 0);
    auto put = [&](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (big ? width - 1 - i : i);
            d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
        }
    };
    put(4, 1000, 4);
    put(16, 0x01020304, 4);
    put(32, 52 + 40 + 16 + 24, 4);      // point area
    put(36, 52 + 40 + 16 + 24 + 8, 4);  // text area
    put(40, 2, 2);                      // layers
    d[44] = 2;                          // road geometry
    put(46, 52, 2);                     // layer table
    put(52, 7, 4);                      // layer 0: id 7, kind 3, 2 elements from 92
    put(56, 3, 2);
    put(60, 2, 4);
    put(68, 92, 4);
    put(72, 8, 4);  // layer 1: kind 5, 1 element at 108
    put(76, 5, 2);
    put(80, 1, 4);
    put(88, 108, 4);
    put(92, 0xAABBCCDD, 4);  // kind 3: u32, u16, u16
    put(96, 0x1122, 2);
    put(98, 0x3344, 2);
    put(100, 0x55667788, 4);
    put(104, 0x99AA, 2);
    put(106, 0xBBCC, 2);
    put(108, 0x0102, 2);  // kind 5: u16, point count 2, ...
    put(110, 2, 2);
    put(124, 0, 4);  // first point at unit 0
    put(128, 0x0506, 2);
    put(132, 100, 2);  // points (100, 200), (300, 400)
    put(134, 200, 2);
    put(136, 300, 2);
    put(138, 400, 2);
    put(140, u'路', 2);
    put(142, u'A', 2);
    return d;
}

TEST(DataSetSwap, BigEndianSetBecomesTheLittleEndianOne) {
    auto big = road_data_set(true);
    const auto little = road_data_set(false);
    ASSERT_NE(big, little);
    EXPECT_EQ(gvm_mdb_swap_data_set(big.data(), static_cast<int32_t>(big.size())), 132);
    EXPECT_EQ(big, little);
}

TEST(DataSetSwap, DamagedCountsAndOffsetsStayInsideTheData) {
    std::mt19937 rng(7);
    const auto base = road_data_set(false);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> d = base;
        if (round % 3 == 0) {
            d.resize(rng() % 200);
            for (auto& b : d) b = static_cast<uint8_t>(rng());
        } else {
            for (int k = 0; k < 6; ++k) d[rng() % d.size()] = static_cast<uint8_t>(rng());
            d[44] = static_cast<uint8_t>(2 + rng() % 6);
            d[45] = static_cast<uint8_t>(rng() % 2);
            d.resize(d.size() - rng() % 40);
        }
        std::vector<uint8_t> guarded(d.size() + 64, 0xEE);
        std::copy(d.begin(), d.end(), guarded.begin());
        gvm_mdb_swap_data_set(guarded.data(), static_cast<int32_t>(d.size()));
        for (size_t i = d.size(); i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xEE) << round;
    }
}

}  // namespace
