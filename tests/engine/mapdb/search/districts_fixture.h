#pragma once
// A small map data set with a district file and a category table, written
// by the map builder and opened over a map-data buffer.
//
// Districts (map units from X0, Y0 in steps of S):
//   110000 北京 (level 1)  [0,10]x[0,20]
//   120000 天津 (1)        [10,20]x[0,20]
//   110100 北京市 (2)      [0,10]x[0,10]
//   120100 天津市 (2)      [10,20]x[0,10]
//   110101 东城区 (3)      [0,10]x[0,10] with a hole [4,6]x[4,6]
//   110102 西城区 (3)      the hole, an enclave
//   120101 和平区 (3)      an L: [10,20]x[0,5] and [15,20]x[5,10]; no centre
//   220000 吉林 (1)        a ring of 3 points: never found
// Categories: 20001 餐饮 {1101 中餐馆, 1102 西餐厅 (exclusion 2)}, 20009 交通
// {1905 地铁站, 1919 公交站, 1925 品牌 {2901, 2902 (name outside)}}.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "tests/engine/mapdb/mapdb_fixture.h"

namespace district_test {

constexpr int32_t X0 = 400000000;
constexpr int32_t Y0 = 100000000;
constexpr int32_t S = 10000;

inline mapbuild_xy at(int32_t x, int32_t y) { return {X0 + x * S, Y0 + y * S}; }
inline std::vector<mapbuild_xy> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
}

inline mapbuild_category district(uint32_t code, uint32_t parent, uint8_t level, const char16_t* name,
                                  const char* initials, const char* pinyin, std::vector<std::vector<mapbuild_xy>> rings,
                                  bool centre = true) {
    mapbuild_category c{code, parent, level, name};
    c.initials = initials;
    c.pinyin = pinyin;
    c.rings = std::move(rings);
    c.has_centre = centre;
    if (centre && !c.rings.empty()) c.centre = c.rings[0][0];
    return c;
}

inline std::vector<mapbuild_category> test_districts() {
    return {
        district(110000, 0, 1, u"北京", "BJ", "beijing", {box(0, 0, 10, 20)}),
        district(120000, 0, 1, u"天津", "TJ", "tianjin", {box(10, 0, 20, 20)}),
        district(110100, 110000, 2, u"北京市", "BJS", "beijingshi", {box(0, 0, 10, 10)}),
        district(120100, 120000, 2, u"天津市", "TJS", "tianjinshi", {box(10, 0, 20, 10)}),
        district(110101, 110100, 3, u"东城区", "DCQ", "dongchengqu", {box(0, 0, 10, 10), box(4, 4, 6, 6)}),
        district(110102, 110100, 3, u"西城区", "XCQ", "xichengqu", {box(4, 4, 6, 6)}),
        district(120101, 120100, 3, u"和平区", "HPQ", "hepingqu",
                 {{at(10, 0), at(20, 0), at(20, 10), at(15, 10), at(15, 5), at(10, 5)}}, false),
        district(220000, 0, 1, u"吉林", "JL", "jilin", {{at(30, 0), at(40, 10)}}),
    };
}

inline std::vector<mapbuild_category> test_categories() {
    auto cat = [](uint32_t code, uint32_t parent, uint8_t level, const char16_t* name, const char* pinyin) {
        mapbuild_category c{code, parent, level, name};
        c.pinyin = pinyin;
        return c;
    };
    std::vector<mapbuild_category> v = {
        cat(20001, 0, 1, u"餐饮", "canyin"),
        cat(20009, 0, 1, u"交通", "jiaotong"),
        cat(1101, 20001, 2, u"中餐馆", "zhongcanguan"),
        cat(1102, 20001, 2, u"西餐厅", "xicanting"),
        cat(1905, 20009, 2, u"地铁站", "ditiezhan"),
        cat(1919, 20009, 2, u"公交站", "gongjiaozhan"),
        cat(1925, 20009, 2, u"品牌", "pinpai"),
        cat(2901, 1925, 3, u"品牌一", "pinpaiyi"),
        cat(2902, 1925, 3, u"品牌二", "pinpaier"),
    };
    v[3].exclude2 = 1;
    v[8].gbk_outside = true;
    return v;
}

struct district_set : mapdb_test::map_set {
    explicit district_set(const std::string& name, std::vector<mapbuild_category> districts = test_districts())
        : map_set(name, with(std::move(districts))) {}
    static mapbuild_model with(std::vector<mapbuild_category> districts) {
        mapbuild_model m = mapbuild_demo_model();
        m.districts = std::move(districts);
        m.categories = test_categories();
        return m;
    }
    // Opens both stages.
    int32_t open_all() {
        const int32_t r = open();
        if (r != 0) return r;
        const auto ctx = context();
        return gvm_mdb_open_extra_data(&ctx);
    }
    // File offset of the record at a position of the district file.
    size_t record_at(int32_t position) const {
        const auto& f = report.files.at("NAVIDIST.BRV");
        return gvm_get_u32(f.data() + 4) + 124u * static_cast<size_t>(position);
    }
};

inline std::vector<uint32_t> codes(const gvm_district_info* infos, int32_t n) {
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(infos[i].code);
    return v;
}

}  // namespace district_test
