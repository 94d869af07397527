/*
 * Builds the made-up content of two demo cities: areas with boundary rings, the tree of POI
 * categories, transit stations and POIs. Positions are written in kilometres from the demo city's
 * centre and turned into map units by mapbuild_city_km; those of the search city have its west
 * edge added. Stations on lines go through station_builder, which numbers points and links by
 * their place in the package, so the order of calls fixes indices and names. The general POI list
 * is derived from the search city's list.
 */
#include "tools/mapbuild/lib/demo/demo_places.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

// A name part with its initials and pinyin.
struct part {
    const char16_t* name;
    const char* initials;
    const char* pinyin;
};

// An area with a boundary. The parts are joined in all three spellings, so 鹏城 and 市 give the
// initials PCS and the pinyin pengchengshi. A further ring inside the first cuts a hole, as
// inside() counts crossings over all rings.
mapbuild_category place(uint32_t code, uint32_t parent, uint8_t level, part a, part b, mapbuild_xy centre,
                        std::vector<std::vector<mapbuild_xy>> rings) {
    mapbuild_category c{code, parent, level, std::u16string(a.name) + b.name};
    c.initials = std::string(a.initials) + b.initials;
    c.pinyin = std::string(a.pinyin) + b.pinyin;
    c.has_centre = true;
    c.centre = centre;
    c.rings = std::move(rings);
    return c;
}

// The ring stays open: the last point doesn't repeat the first, and inside() joins the two.
std::vector<mapbuild_xy> km_ring(std::initializer_list<std::pair<double, double>> points) {
    std::vector<mapbuild_xy> ring;
    for (const auto& [x, y] : points) ring.push_back(mapbuild_city_km(x, y));
    return ring;
}

std::vector<mapbuild_xy> km_box(double x0, double y0, double x1, double y1) {
    return km_ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Level 4 and without rings, so mapbuild_demo_district_at passes over it and points there get the
// district above.
mapbuild_category neighbourhood(uint32_t code, uint32_t parent, part a, part b, mapbuild_xy centre) {
    mapbuild_category c{code, parent, 4, std::u16string(a.name) + b.name};
    c.initials = std::string(a.initials) + b.initials;
    c.pinyin = std::string(a.pinyin) + b.pinyin;
    c.has_centre = true;
    c.centre = centre;
    return c;
}

mapbuild_category category(uint32_t code, uint32_t parent, uint8_t level, const char16_t* name, const char* initials,
                           const char* pinyin) {
    mapbuild_category c{code, parent, level, name};
    c.initials = initials;
    c.pinyin = pinyin;
    return c;
}

// Even-odd over every ring: holes (and enclaves cut from them) fall out.
bool inside(const std::vector<std::vector<mapbuild_xy>>& rings, mapbuild_xy p) {
    bool in = false;
    // j trails i by one and starts at the last point, which closes the ring. For an empty ring j
    // wraps round, but the inner loop then doesn't run.
    for (const auto& ring : rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const mapbuild_xy a = ring[i], b = ring[j];
            // An edge counts when just one of its ends lies above p, so level edges drop out and
            // the division never meets zero. The product is taken in double, as it could overflow
            // 32 bits. At km (1.5, 1.5) the rings of 990101 are crossed at x = 3 and x = 2.5,
            // which leaves the point outside; at (0, 0) only x = 3 counts and the point is inside.
            if ((a.y > p.y) != (b.y > p.y) &&
                p.x < a.x + static_cast<double>(b.x - a.x) * (p.y - a.y) / static_cast<double>(b.y - a.y))
                in = !in;
        }
    return in;
}

}  // namespace

// The result points into districts, so the caller must keep that vector alive and unchanged while
// using it. The level test is needed because province and city hold the same points and stand
// earlier in the demo city's list. Where rings overlap, the first match wins.
const mapbuild_category* mapbuild_demo_district_at(const std::vector<mapbuild_category>& districts, mapbuild_xy p) {
    for (const auto& d : districts)
        if (d.level == 3 && inside(d.rings, p)) return &d;
    return nullptr;
}

// The seven level-3 areas fill the 16 by 16 km city without gap or overlap: 32 + 4 + 95 + 15 + 30
// + 40 + 40 = 256 square km in list order, 990101 being 36 less the 4 of its hole. Move a shared
// border in both districts at once: a point in a gap has no district, and mapbuild_demo_city_pois
// drops the place there.
std::vector<mapbuild_category> mapbuild_demo_city_districts() {
    constexpr part k_qu{u"区", "Q", "qu"};
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    return {
        place(MAPBUILD_CITY_PROVINCE, 0, 1, {u"岭南", "LN", "lingnan"}, {u"省", "S", "sheng"}, centre,
              {km_box(-20, -150, 20, 20)}),
        place(MAPBUILD_CITY_CODE, MAPBUILD_CITY_PROVINCE, 2, {u"鹏城", "PC", "pengcheng"}, {u"市", "S", "shi"}, centre,
              {km_box(-8, -8, 8, 8)}),
        place(990101, MAPBUILD_CITY_CODE, 3, {u"中心", "ZX", "zhongxin"}, k_qu, centre,
              {km_box(-3, -3, 3, 3), km_box(0.5, 0.5, 2.5, 2.5)}),
        place(990102, MAPBUILD_CITY_CODE, 3, {u"金沙", "JS", "jinsha"}, k_qu, mapbuild_city_km(1.5, 1.5),
              {km_box(0.5, 0.5, 2.5, 2.5)}),
        place(990103, MAPBUILD_CITY_CODE, 3, {u"北岸", "BA", "beian"}, k_qu, mapbuild_city_km(0, 5.5),
              {km_ring({{-8, 3}, {3, 3}, {3, 0}, {8, 0}, {8, 8}, {-8, 8}})}),
        place(990104, MAPBUILD_CITY_CODE, 3, {u"东湖", "DH", "donghu"}, k_qu, mapbuild_city_km(5.5, -1.5),
              {km_box(3, -3, 8, 0)}),
        place(990105, MAPBUILD_CITY_CODE, 3, {u"西山", "XS", "xishan"}, k_qu, mapbuild_city_km(-5.5, 0),
              {km_box(-8, -3, -3, 3)}),
        place(990106, MAPBUILD_CITY_CODE, 3, {u"南城", "NC", "nancheng"}, k_qu, mapbuild_city_km(-4, -5.5),
              {km_box(-8, -8, 0, -3)}),
        place(990107, MAPBUILD_CITY_CODE, 3, {u"新港", "XG", "xingang"}, k_qu, mapbuild_city_km(4, -5.5),
              {km_box(0, -8, 8, -3)}),
        // A neighbourhood below a district: a centre, no boundary of its own
        // (the district's holds its points).
        neighbourhood(MAPBUILD_CITY_NEIGHBOURHOOD, 990102, {u"金沙湾", "JSW", "jinshawan"}, {u"社区", "SQ", "shequ"},
                      mapbuild_city_km(1.5, 2)),
    };
}

// Parents stand before their children and are tied to them by the parent code alone; the number
// range is no guide, as 2401 lies below 20014 but 2501 below 20012. Initials aren't unique, ZS
// being both 住宿 and 诊所, so tell entries apart by code.
std::vector<mapbuild_category> mapbuild_demo_categories() {
    std::vector<mapbuild_category> v = {
        // Top level: the groups the category screens open with.
        category(20001, 0, 1, u"餐饮", "CY", "canyin"),
        category(20002, 0, 1, u"汽车服务", "QCFW", "qichefuwu"),
        category(20003, 0, 1, u"体育场馆", "TYCG", "tiyuchangguan"),
        category(20004, 0, 1, u"购物", "GW", "gouwu"),
        category(20005, 0, 1, u"住宿", "ZS", "zhusu"),
        category(20006, 0, 1, u"医疗", "YL", "yiliao"),
        category(20007, 0, 1, u"金融", "JR", "jinrong"),
        category(20009, 0, 1, u"交通出行", "JTCX", "jiaotongchuxing"),
        category(20010, 0, 1, u"教育", "JY", "jiaoyu"),
        category(20011, 0, 1, u"政府机构", "ZFJG", "zhengfujigou"),
        category(20012, 0, 1, u"旅游景点", "LYJD", "lvyoujingdian"),
        category(20014, 0, 1, u"生活服务", "SHFW", "shenghuofuwu"),
        // The kinds, grouped by their parent in the order above.
        category(1101, 20001, 2, u"中餐厅", "ZCT", "zhongcanting"),
        category(1102, 20001, 2, u"西餐厅", "XCT", "xicanting"),
        category(1103, 20001, 2, u"火锅店", "HGD", "huoguodian"),
        category(1104, 20001, 2, u"小吃店", "XCD", "xiaochidian"),
        category(1105, 20001, 2, u"快餐店", "KCD", "kuaicandian"),
        category(1106, 20001, 2, u"咖啡厅", "KFT", "kafeiting"),
        category(1107, 20001, 2, u"茶馆", "CG", "chaguan"),
        category(1108, 20001, 2, u"酒吧", "JB", "jiuba"),
        category(1109, 20001, 2, u"甜品店", "TPD", "tianpindian"),
        category(1110, 20001, 2, u"面包店", "MBD", "mianbaodian"),
        category(1201, 20002, 2, u"加油站", "JYZ", "jiayouzhan"),
        category(1202, 20002, 2, u"停车场", "TCC", "tingchechang"),
        category(1210, 20002, 2, u"加气站", "JQZ", "jiaqizhan"),
        category(1305, 20003, 2, u"体育馆", "TYG", "tiyuguan"),
        category(1306, 20003, 2, u"奥运场馆", "AYCG", "aoyunchangguan"),
        category(1401, 20004, 2, u"购物中心", "GWZX", "gouwuzhongxin"),
        category(1403, 20004, 2, u"超市", "CS", "chaoshi"),
        category(1409, 20004, 2, u"便利店", "BLD", "bianlidian"),
        category(1417, 20004, 2, u"家电商场", "JDSC", "jiadianshangchang"),
        category(1504, 20005, 2, u"星级酒店", "XJJD", "xingjijiudian"),
        category(1509, 20005, 2, u"快捷酒店", "KJJD", "kuaijiejiudian"),
        category(1514, 20005, 2, u"旅馆", "LG", "lvguan"),
        category(1701, 20006, 2, u"综合医院", "ZHYY", "zongheyiyuan"),
        category(1702, 20006, 2, u"诊所", "ZS", "zhensuo"),
        category(1703, 20006, 2, u"药店", "YD", "yaodian"),
        category(1801, 20007, 2, u"银行", "YH", "yinhang"),
        category(1806, 20007, 2, u"自动取款机", "ZDQKJ", "zidongqukuanji"),
        category(1903, 20009, 2, u"火车站", "HCZ", "huochezhan"),
        category(1905, 20009, 2, u"地铁站", "DTZ", "ditiezhan"),
        category(1912, 20009, 2, u"停车区", "TCQ", "tingchequ"),
        category(1919, 20009, 2, u"公交站", "GJZ", "gongjiaozhan"),
        category(1920, 20009, 2, u"高速服务区", "GSFWQ", "gaosufuwuqu"),
        category(1921, 20009, 2, u"机场", "JC", "jichang"),
        category(1922, 20009, 2, u"长途汽车站", "CTQCZ", "changtuqichezhan"),
        category(1923, 20009, 2, u"汽车维修", "QCWX", "qicheweixiu"),
        category(1954, 20009, 2, u"码头", "MT", "matou"),
        category(1955, 20009, 2, u"出租车站", "CZCZ", "chuzuchezhan"),
        category(1956, 20009, 2, u"收费站", "SFZ", "shoufeizhan"),
        category(1957, 20009, 2, u"货运站", "HYZ", "huoyunzhan"),
        // The brands come last among their siblings; the lists show them first.
        category(1925, 20009, 2, u"品牌汽车服务店", "PPQCFWD", "pinpaiqichefuwudian"),
        category(2004, 20010, 2, u"学校", "XX", "xuexiao"),
        category(2101, 20011, 2, u"政府机关", "ZFJG", "zhengfujiguan"),
        category(2308, 20012, 2, u"公园", "GY", "gongyuan"),
        // The venue kinds of the venue page.
        category(2501, 20012, 2, u"展览场馆", "ZLCG", "zhanlanchangguan"),
        category(2502, 20012, 2, u"交通设施", "JTSS", "jiaotongsheshi"),
        category(2503, 20012, 2, u"休闲观光", "XXGG", "xiuxianguanguang"),
        category(2504, 20012, 2, u"其它场所", "QTCS", "qitachangsuo"),
        category(2401, 20014, 2, u"邮局", "YJ", "youju"),
        category(2407, 20014, 2, u"公共厕所", "GGCS", "gonggongcesuo"),
        // Brands of car services, their names behind the records.
        category(2901, 1925, 3, u"安达汽车", "ADQC", "andaqiche"),
        category(2902, 1925, 3, u"宝途汽车", "BTQC", "baotuqiche"),
        category(2903, 1925, 3, u"长风汽车", "CFQC", "changfengqiche"),
        category(2904, 1925, 3, u"东岳汽车", "DYQC", "dongyueqiche"),
        category(2905, 1925, 3, u"飞腾汽车", "FTQC", "feitengqiche"),
        category(2919, 1925, 3, u"久远汽车", "JYQC", "jiuyuanqiche"),
        category(2930, 1925, 3, u"华通汽车", "HTQC", "huatongqiche"),
        // A car-service kind under the brands that is no brand of its own.
        category(2880, 1925, 3, u"汽车配件城", "QCPJC", "qichepeijiancheng"),
    };
    // Flags follow from level and code once the table is built, so a new level-3 row gets
    // gbk_outside by itself. These are the eight rows below 1925, 2880 among them.
    for (auto& c : v) {
        if (c.level == 3) c.gbk_outside = true;
        // Freight stations stay out of the category lists; parking out of
        // the lists that leave out the first flag.
        if (c.code == 1957) c.exclude2 = 1;
        if (c.code == 1202) c.exclude1 = 1;
    }
    return v;
}

namespace {

// First halves of the station names. station() repeats the lengths of this table and the next as
// plain 16 and 17, so a change of length must be made there too.
const part k_first[] = {{u"人民", "RM", "renmin"},    {u"解放", "JF", "jiefang"},    {u"建设", "JS", "jianshe"},
                        {u"中山", "ZS", "zhongshan"}, {u"东风", "DF", "dongfeng"},   {u"胜利", "SL", "shengli"},
                        {u"和平", "HP", "heping"},    {u"新华", "XH", "xinhua"},     {u"文化", "WH", "wenhua"},
                        {u"光明", "GM", "guangming"}, {u"朝阳", "CY", "chaoyang"},   {u"友谊", "YY", "youyi"},
                        {u"青年", "QN", "qingnian"},  {u"长江", "CJ", "changjiang"}, {u"黄河", "HH", "huanghe"},
                        {u"振兴", "ZX", "zhenxing"}};
const char16_t* const kSecond[] = {u"花园", u"广场", u"新村", u"路口", u"大厦", u"公园", u"小区", u"市场", u"学校",
                                   u"医院", u"中心", u"北站", u"南站", u"东站", u"西站", u"桥头", u"码头"};

// Stations of one package, found again by their grid position (metres).
struct station_builder {
    mapbuild_pt_package& package;
    std::map<std::pair<long, long>, uint16_t> at{};
    int32_t named = 0;

    // Gives the index of the station at this place, making it on the first call. Kind and ending
    // count only then: a later line that meets the same key gets the existing station whatever it
    // asks for, so stations of different kinds need different keys.
    uint16_t station(double x_km, double y_km, int16_t kind, const char16_t* ending) {
        // Rounding to whole metres makes positions reached by different sums compare equal, such
        // as 0.1 and -7.4 plus five steps of 1.5.
        const auto key = std::make_pair(std::lround(x_km * 1000), std::lround(y_km * 1000));
        const auto it = at.find(key);
        if (it != at.end()) return it->second;
        const auto n = static_cast<uint16_t>(package.points.size());
        mapbuild_pt_point p{kind, mapbuild_city_km(x_km, y_km), n};
        // The first part changes with each name, the second every 16: with named at 17 the name
        // starts 解放广场. The 16 * 17 = 272 pairs cover the 265 bus stations on lines; the 21 metro
        // stations run past the end, but their own ending keeps them distinct.
        p.name = std::u16string(k_first[named % 16].name) + kSecond[(named / 16) % 17] + ending;
        ++named;
        package.points.push_back(p);
        at.emplace(key, n);
        return n;
    }

    // A line through the stations at the given points, in order.
    void line(int16_t kind, uint16_t number, const std::vector<std::pair<double, double>>& stops,
              const char16_t* ending) {
        // All stops are resolved first, because a link needs the index of the stop after it.
        std::vector<uint16_t> stations;
        for (const auto& [x, y] : stops) stations.push_back(station(x, y, kind, ending));
        for (size_t i = 0; i < stations.size(); ++i) {
            mapbuild_pt_link l{static_cast<uint16_t>(kind), number, kind * GVM_PT_LINE_ID_STEP + number,
                               static_cast<uint32_t>(i + 1)};
            if (i > 0) l.before = stations[i - 1];
            // The station notes its link just before the push, when the size of links is the index
            // the link will get. A station on two lines ends up with two.
            if (i + 1 < stations.size()) l.after = stations[i + 1];
            package.points[stations[i]].links.push_back(static_cast<uint16_t>(package.links.size()));
            package.links.push_back(l);
        }
    }
};

std::vector<std::pair<double, double>> along(bool north_south, double at, double from, double to, double step) {
    std::vector<std::pair<double, double>> v;
    // The small margin keeps the last stop when summed steps overshoot by rounding. From -7.5 to
    // 7.5 by 0.75 gives 21 stops, from -7.4 to 7.6 by 1.5 gives 11.
    for (double t = from; t <= to + 1e-9; t += step)
        v.push_back(north_south ? std::make_pair(at, t) : std::make_pair(t, at));
    return v;
}

}  // namespace

mapbuild_pt_set mapbuild_demo_city_stations() {
    mapbuild_pt_set set;
    set.title = u"演示公交地铁站点";
    set.packages.push_back({MAPBUILD_CITY_CODE, u"鹏城市", "ptpack01.brv"});
    // Holds a reference into packages, so the package must be there first, and another push_back
    // on packages could leave it dangling.
    station_builder b{set.packages[0]};
    // Runs on through both loops: the bus lines are 1 to 18, ten on the avenues and eight on the
    // collectors.
    uint16_t number = 1;
    // Bus lines along the avenues (every 3 km) and the collectors between them.
    for (double k = -6; k <= 6; k += 3) {
        b.line(GVM_PT_KIND_BUS, number++, along(true, k, -7.5, 7.5, 0.75), u"公交站");
        b.line(GVM_PT_KIND_BUS, number++, along(false, k, -7.5, 7.5, 0.75), u"公交站");
    }
    for (double k = -4.5; k <= 4.5; k += 3) {
        // All bus stops fall on multiples of 0.75 km, so each crossing becomes one shared station:
        // 10 * 21 + 8 * 17 = 346 stops, less 81 crossings, leave 265 stations.
        b.line(GVM_PT_KIND_BUS, number++, along(true, k, -6, 6, 0.75), u"公交站");
        b.line(GVM_PT_KIND_BUS, number++, along(false, k, -6, 6, 0.75), u"公交站");
    }
    // Two metro lines crossing at the centre, beside the bus stops.
    b.line(GVM_PT_KIND_METRO, 1, along(false, 0.1, -7.4, 7.6, 1.5), u"地铁站");
    // Both lines reach (0.1, 0.1) at their sixth stop, which station() turns into one interchange
    // with two links. The shift of 0.1 km keeps the metro keys off those of the bus stops.
    b.line(GVM_PT_KIND_METRO, 2, along(true, 0.1, -7.4, 7.6, 1.5), u"地铁站");
    // A bus stop named after the filling station beside it.
    mapbuild_pt_point stop{GVM_PT_KIND_BUS, mapbuild_city_km(0.6, -0.6),
                           static_cast<uint32_t>(b.package.points.size())};
    stop.name = u"玉兰明珠加油站公交站";
    b.package.points.push_back(stop);
    // Two closed stations: missing points.
    for (double x : {-7.2, 7.2}) {
        // The kind -2 marks the point as closed. Like the stop above it bypasses station(), so it
        // has no links, and its number is still its index.
        mapbuild_pt_point gone{-2, mapbuild_city_km(x, 7.2), static_cast<uint32_t>(b.package.points.size())};
        gone.name = u"停用公交站";
        b.package.points.push_back(gone);
    }
    return set;
}

namespace {

// The district is taken as given, not worked out from the position; phone, address and extra texts
// keep their defaults.
mapbuild_poi search_poi(uint32_t district, uint32_t kind, std::u16string name, double x_km, double y_km) {
    mapbuild_poi p;
    p.kind = kind;
    p.district = district;
    p.name = std::move(name);
    p.at = mapbuild_city_km(x_km, y_km);
    return p;
}

}  // namespace

std::vector<mapbuild_category> mapbuild_demo_search_city_districts() {
    constexpr double x = MAPBUILD_SEARCH_CITY_EAST_KM;
    // The districts hang directly below a level-1 city, with no level 2 between. The 16 km square
    // is halved at x + 8, an edge both boxes share.
    return {
        place(MAPBUILD_SEARCH_CITY, 0, 1, {u"海川", "HC", "haichuan"}, {u"市", "S", "shi"}, mapbuild_city_km(x + 8, 0),
              {km_box(x, -8, x + 16, 8)}),
        place(MAPBUILD_SEARCH_CITY_EAST, MAPBUILD_SEARCH_CITY, 3, {u"东城", "DC", "dongcheng"}, {u"区", "Q", "qu"},
              mapbuild_city_km(x + 12, 0), {km_box(x + 8, -8, x + 16, 8)}),
        place(MAPBUILD_SEARCH_CITY_WEST, MAPBUILD_SEARCH_CITY, 3, {u"西城", "XC", "xicheng"}, {u"区", "Q", "qu"},
              mapbuild_city_km(x + 4, 0), {km_box(x, -8, x + 8, 8)}),
    };
}

std::vector<mapbuild_poi> mapbuild_demo_search_city_pois(bool venues) {
    constexpr double x = MAPBUILD_SEARCH_CITY_EAST_KM;
    constexpr uint32_t east = MAPBUILD_SEARCH_CITY_EAST, west = MAPBUILD_SEARCH_CITY_WEST;
    // Offsets below 8 lie in the west district, those above in the east one. All eight names
    // contain 明珠, so that one word matches POIs of several kinds.
    std::vector<mapbuild_poi> v = {
        search_poi(east, 1201, u"海川明珠加油站", x + 10, 1),   search_poi(east, 1210, u"海川明珠加气站", x + 11, 1),
        search_poi(east, 1403, u"海川明珠超市", x + 12, 2),     search_poi(east, 2407, u"海川明珠公共厕所", x + 13, 2),
        search_poi(west, 1201, u"明珠湾加油站", x + 3, -2),     search_poi(west, 1801, u"明珠广场银行", x + 4, -3),
        search_poi(west, 2407, u"西城明珠公共厕所", x + 5, -3), search_poi(west, 1101, u"明珠湾酒家", x + 6, 3),
    };
    // Car services: one under the brand category itself, the brand 2919
    // and the kind grouped with it.
    v.push_back(search_poi(east, 1925, u"海川汽车服务中心", x + 13, 4));
    v.push_back(search_poi(east, 2919, u"久远汽车海川店", x + 14, 4));
    v.push_back(search_poi(west, 2994, u"久远汽车服务站", x + 2, 4));
    if (venues) {
        v.push_back(search_poi(east, 2501, u"海川会展中心", x + 11, 5));
        v.push_back(search_poi(west, 2501, u"海川博物馆", x + 5, 5));
        v.push_back(search_poi(west, 2502, u"海川火车站", x + 3, 6));
    }
    // Enough convenience stores that one keyword fills the result list.
    for (int i = 0; i < MAPBUILD_SEARCH_CITY_STORES; ++i) {
        const std::string n = std::to_string(i + 1);
        // 15 columns, with the row from whole-number division, 1 km apart: the last store has i =
        // 209, so column 14 and row 13, and lies at x + 14.5, 6.
        const double col = i % 15, row = i / 15;
        v.push_back(search_poi(i % 2 ? east : west, 1409, u"海川便利店" + std::u16string(n.begin(), n.end()) + u"号店",
                               x + 0.5 + col, -7 + row));
    }
    return v;
}

mapbuild_pt_package mapbuild_demo_search_city_stations() {
    constexpr double x = MAPBUILD_SEARCH_CITY_EAST_KM;
    mapbuild_pt_package p{MAPBUILD_SEARCH_CITY, u"海川市", "ptpack03.brv"};
    const struct {
        int16_t kind;
        const char16_t* name;
        double x_km, y_km;
    } stops[] = {
        {GVM_PT_KIND_METRO, u"明珠路地铁站", x + 9, 0},   {GVM_PT_KIND_BUS, u"明珠路公交站", x + 9, 0.2},
        {GVM_PT_KIND_METRO, u"明珠湾轻轨站", x + 4, 1},   {GVM_PT_KIND_BUS, u"明珠虚拟公交站", x + 4, 1.2},
        {GVM_PT_KIND_BUS, u"明珠湾公交枢纽站", x + 3, 2}, {GVM_PT_KIND_BUS, u"海川便利店公交站", x + 2, 2},
    };
    // The number is the index, as in the demo city. The kind comes from the table, not from the
    // name's ending, and the points get no links.
    for (const auto& s : stops) {
        mapbuild_pt_point point{s.kind, mapbuild_city_km(s.x_km, s.y_km), static_cast<uint32_t>(p.points.size())};
        point.name = s.name;
        p.points.push_back(point);
    }
    return p;
}

std::vector<mapbuild_poi> mapbuild_demo_general_pois() {
    constexpr double x = MAPBUILD_SEARCH_CITY_EAST_KM;
    std::vector<mapbuild_poi> v;
    // Without the 210 stores 14 POIs remain; the three below make 17.
    for (const mapbuild_poi& p : mapbuild_demo_search_city_pois(true))
        if (p.kind != 1409) v.push_back(p);
    // Names in Latin letters, as the brands write them.
    v.push_back(search_poi(MAPBUILD_SEARCH_CITY_EAST, 1105, u"KFC海川店", x + 12, -1));
    v.push_back(search_poi(MAPBUILD_SEARCH_CITY_WEST, 1403, u"KFC明珠湾店", x + 4, -1));
    v.push_back(search_poi(990101, 1801, u"ICBC鹏城支行", 0.4, 0.4));
    // Must come last: it replaces the districts given above, which don't reach the result.
    for (mapbuild_poi& p : v) p.district = MAPBUILD_GENERAL_INDEX;
    return v;
}

// All three lie within about 160 m of km (6, -6), inside the box of 990107; moving them out of it
// means changing the district by hand.
std::vector<mapbuild_poi> mapbuild_demo_city_car_services() {
    return {
        search_poi(990107, 1925, u"鹏城汽车服务中心", 6.05, -5.95),
        search_poi(990107, 2919, u"久远汽车鹏城店", 5.95, -6.05),
        search_poi(990107, 2994, u"久远汽车维修站", 6.05, -6.15),
    };
}
