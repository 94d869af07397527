// The junction kit's networks and routes.  Each junction lies in a level-1
// cell of its own inside one level-2 cell (A) and the one north of it (B);
// the parcel-border junction lies on the edge between two of A's cells, the
// split-side junction on A's east edge, across which the unsplit cell C holds
// only that junction's east arm.
#include "tools/mapbuild/lib/roads/junction_kit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr double k_pi = 3.14159265358979;
// Map units per metre at the kit's latitude.
const double k_uy = 3600000.0 / 111319.49;
const double k_ux = k_uy / std::cos(MAPBUILD_CITY_Y / 3600000.0 * k_pi / 180.0);

// Cells of A with a junction each: columns 0-2 of rows 0-3 in A, then of
// rows 4-7 in B; column 3 holds the two border junctions.
constexpr int32_t k_columns = 3;

struct kit_grid {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    kit_grid() {
        const auto a = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
        gvm_mdb_grid_parcel_rect(a, &x0, &y0, nullptr, nullptr);
        gvm_mdb_grid_cell_size(1, &w, &h);
    }
    // Near the middle of cell (column, row), off the cell's edges.
    mapbuild_xy centre(int32_t column, int32_t row) const {
        return {x0 + column * w + w / 2 + 37, y0 + row * h + h / 2 + 41};
    }
    // A point on the west edge of cell (column, row), near its middle.
    mapbuild_xy west_edge(int32_t column, int32_t row) const { return {x0 + column * w, y0 + row * h + h / 2 + 41}; }
};

mapbuild_xy ray(const mapbuild_xy& o, double bearing, double metres) {
    const double r = bearing * k_pi / 180.0;
    return {o.x + static_cast<int32_t>(std::lround(std::cos(r) * metres * k_ux)),
            o.y + static_cast<int32_t>(std::lround(std::sin(r) * metres * k_uy))};
}

mapbuild_road street(std::vector<mapbuild_xy> pts, std::u16string name, uint8_t link_kind = MAPBUILD_LINK_MAIN,
                     uint8_t oneway = 0) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.kind = 3;
    r.road_class = 3;
    r.speed = 50;
    r.oneway = oneway;
    r.name = std::move(name);
    r.link_flags = link_kind;
    return r;
}

mapbuild_road expressway(std::vector<mapbuild_xy> pts, std::u16string name) {
    mapbuild_road r = street(std::move(pts), std::move(name), MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
    r.kind = 0;
    r.road_class = 0;
    r.speed = 100;
    return r;
}

mapbuild_road ramp(std::vector<mapbuild_xy> pts, std::u16string name, uint8_t link_kind,
                   std::vector<std::u16string> sign) {
    mapbuild_road r = street(std::move(pts), std::move(name), link_kind, 1);
    r.kind = 2;
    r.road_class = 2;
    r.speed = 60;
    r.sign = std::move(sign);
    return r;
}

// Builds the kit one junction at a time.
struct kit_maker {
    mapbuild_junction_kit kit;
    kit_grid g;
    int32_t next_cell = 0;

    mapbuild_xy next_centre() {
        const int32_t i = next_cell++;
        return g.centre(i % k_columns, i / k_columns);
    }
    int32_t add(mapbuild_road r) {
        kit.roads.push_back(std::move(r));
        return static_cast<int32_t>(kit.roads.size()) - 1;
    }
    mapbuild_kit_junction& junction(std::string name, const mapbuild_xy& at) {
        mapbuild_kit_junction j;
        j.name = std::move(name);
        j.at = at;
        kit.junctions.push_back(std::move(j));
        return kit.junctions.back();
    }
};

// The arrival from the south, 500 m long, drawn towards the junction.
int32_t arrival(kit_maker& k, const mapbuild_xy& at, const std::u16string& name = u"南来路") {
    return k.add(street({ray(at, 270, 500), at}, name));
}

void t_and_cross(kit_maker& k) {
    {
        const mapbuild_xy j = k.next_centre();
        const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), e = ray(j, 0, 500);
        const int32_t a = arrival(k, j);
        const int32_t m = k.add(street({w, j, e}, u"东西路"));
        mapbuild_kit_junction& t = k.junction("t-junction", j);
        t.path = {s, j, e};
        t.arms = {{a, s, 4}, {m, e, 2}, {m, w, 5}};
        t.maneuver = {0, 0, 2};
    }
    {
        const mapbuild_xy j = k.next_centre();
        const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), e = ray(j, 0, 500), n = ray(j, 90, 500);
        const int32_t a = arrival(k, j);
        const int32_t m = k.add(street({w, j, e}, u"东西路"));
        const int32_t nr = k.add(street({j, n}, u"北去路"));
        mapbuild_kit_junction& c = k.junction("cross", j);
        c.path = {s, j, w};
        c.arms = {{a, s, 4}, {m, w, 5}, {nr, n, 0}, {m, e, 2}};
        c.maneuver = {0, 0, 5};
    }
}

int32_t class_of(double angle) {
    double a = std::fmod(angle + 720.0, 360.0);
    if (a > 180) a -= 360;
    if (a >= -10 && a <= 10) return 0;
    if (a > 10 && a <= 45) return 6;
    if (a > 45 && a <= 155) return 5;
    if (a > 155) return 4;
    if (a < -10 && a >= -45) return 1;
    if (a < -45 && a >= -155) return 2;
    return 3;
}

// Three-arm forks, one per picture code: the exit e and the other branch o
// at these bearings, both signed, all of kind 1 with names apart.
void forks(kit_maker& k) {
    struct fork {
        int32_t code;
        double e, o;
        int32_t refined;
    };
    const fork cases[] = {{0, 90, 60, 6},  {1, 90, 120, 1}, {2, 115, 65, 6},
                          {3, 65, 115, 1}, {4, 120, 90, 6}, {5, 60, 90, 1}};
    for (const fork& f : cases) {
        const mapbuild_xy j = k.next_centre();
        const mapbuild_xy s = ray(j, 270, 500), e = ray(j, f.e, 500), o = ray(j, f.o, 500);
        const int32_t a = arrival(k, j);
        mapbuild_road er = street({j, e}, u"甲路");
        er.sign = {u"甲路(东城);东城"};
        mapbuild_road orr = street({j, o}, u"乙路");
        orr.sign = {u"乙路(西城);西城"};
        const int32_t ei = k.add(std::move(er)), oi = k.add(std::move(orr));
        mapbuild_kit_junction& x = k.junction("fork-" + std::to_string(f.code), j);
        x.path = {s, j, e};
        x.arms = {{a, s, 4}, {ei, e, class_of(f.e - 90)}, {oi, o, class_of(f.o - 90)}};
        x.maneuver = {0, 0, f.refined, f.code};
    }
}

// A slight right at 345 degrees beside a second slight right at 330 and a
// road to the left: refined to straight on, the close-branch flag set.
void slight_right(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), e = ray(j, 75, 500), o = ray(j, 60, 500), w = ray(j, 180, 500);
    const int32_t a = arrival(k, j);
    const int32_t ei = k.add(street({j, e}, u"甲路"));
    const int32_t oi = k.add(street({j, o}, u"乙路"));
    const int32_t wi = k.add(street({j, w}, u"丙路"));
    mapbuild_kit_junction& x = k.junction("slight-right-345", j);
    x.path = {s, j, e};
    x.arms = {{a, s, 4}, {ei, e, 1}, {oi, o, 1}, {wi, w, 5}};
    x.maneuver = {0, 0, 0};
}

// A divided road east: two opposite one-way carriageways with names apart,
// the given degrees apart, beside roads west and north.
void divided(kit_maker& k, double apart, const std::string& name, bool merged) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), out = ray(j, apart / 2, 600), in = ray(j, -apart / 2, 600);
    const mapbuild_xy w = ray(j, 180, 500), n = ray(j, 90, 500);
    const int32_t a = arrival(k, j);
    const int32_t oi = k.add(street({j, out}, u"东行道", MAPBUILD_LINK_MAIN, 1));
    const int32_t ii = k.add(street({in, j}, u"西行道", MAPBUILD_LINK_MAIN, 1));
    const int32_t wi = k.add(street({j, w}, u"西去路"));
    const int32_t ni = k.add(street({j, n}, u"北去路"));
    mapbuild_kit_junction& x = k.junction(name, j);
    x.path = {s, j, out};
    x.arms = {{a, s, 4}, {oi, out, 2}, {wi, w, 5}, {ni, n, 0}};
    if (!merged) x.arms.push_back({ii, in, 2});
    x.maneuver = {0, 0, 2};
}

// A crossing drawn as two nodes 20 m apart joined by a kind-8 connector:
// the arrival and a road west at the first, roads north and east at the
// second.  Without a branch number guidance follows the connector and lists
// the second node's arms; with one the connector is an arm.
void connector(kit_maker& k, bool branch) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy j2 = ray(j, 0, 20);
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), n = ray(j2, 90, 500), e = ray(j2, 0, 500);
    const int32_t a = arrival(k, j);
    const int32_t wi = k.add(street({j, w}, u"西去路"));
    mapbuild_road c = street({j, j2}, u"", MAPBUILD_LINK_SLIP);
    c.branch_no = branch ? 7 : 0;
    const int32_t ci = k.add(std::move(c));
    const int32_t ni = k.add(street({j2, n}, u"北去路"));
    const int32_t ei = k.add(street({j2, e}, u"东去路"));
    mapbuild_kit_junction& x = k.junction(branch ? "connector-branch" : "connector", j);
    x.path = {s, j, w};
    x.arms = {{a, s, 4}, {wi, w, 5}};
    if (branch)
        x.arms.push_back({ci, j2, 2});
    else
        x.arms.insert(x.arms.end(), {{ni, n, 0, j2}, {ei, e, 2, j2}});
    x.maneuver = {0, 0, 5};
}

// A bend: only two links meet; no turn, but a turn item of the bend's class.
void two_links(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), e = ray(j, 150, 500);
    const int32_t a = arrival(k, j);
    const int32_t ei = k.add(street({j, e}, u"弯路"));
    mapbuild_kit_junction& x = k.junction("two-links", j);
    x.path = {s, j, e};
    x.arms = {{a, s, 4}, {ei, e, 5}};
    x.maneuver = {8, 0, 5};
}

// The exit east is a chain of six 8 m links through simple nodes, then a
// long one: the exit arm merges the six.
void six_short(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500);
    const int32_t a = arrival(k, j);
    const int32_t wi = k.add(street({j, w}, u"西去路"));
    mapbuild_kit_junction& x = k.junction("six-short-links", j);
    std::vector<mapbuild_xy> path = {s, j};
    mapbuild_xy from = j;
    int32_t first = -1;
    for (int32_t i = 1; i <= 7; ++i) {
        const mapbuild_xy to = ray(j, 0, i <= 6 ? 8.0 * i : 548);
        const int32_t r = k.add(street({from, to}, u"东去路"));
        if (first < 0) first = r;
        path.push_back(to);
        from = to;
    }
    x.path = path;
    x.arms = {{a, s, 4}, {first, path[2], 2}, {wi, w, 5}};
    x.maneuver = {0, 0, 2};
}

// A junction on a parcel edge: the arrival from the south-west, the road
// west and east across the edge (the arrival's parcel holds the west arm).
void on_edge(kit_maker& k, const mapbuild_xy& j, const std::string& name) {
    const mapbuild_xy s = ray(j, 240, 500), w = ray(j, 180, 500), e = ray(j, 0, 500);
    const int32_t a = k.add(street({s, j}, u"西南来路"));
    const int32_t m = k.add(street({w, j, e}, u"东西路"));
    mapbuild_kit_junction& x = k.junction(name, j);
    x.path = {s, j, e};
    x.arms = {{a, s, 4}, {m, e, 2}, {m, w, 5}};
    x.maneuver = {0, 0, 2};
}

// Expressway west-east (class 3) with an exit ramp (kind 5) to the right at
// the first node and an entry ramp (kind 3) joining at the second, both with
// two-part signs.
void interchange(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy j1 = ray(j, 180, 300), j2 = ray(j, 0, 300);
    const mapbuild_xy w = ray(j1, 180, 500), e = ray(j2, 0, 500);
    const int32_t main = k.add(expressway({w, j1, j, j2, e}, u"京港澳高速"));
    const mapbuild_xy off = ray(j1, 335, 250), below = ray(j, 270, 400);
    const int32_t exit_ramp = k.add(ramp({j1, off, below}, u"", MAPBUILD_LINK_EXIT_RAMP,
                                         {u"京港澳高速(北京,广州);人民路", u"京港澳高速(广州,北京);机场"}));
    const mapbuild_xy on = ray(j2, 200, 250);
    const int32_t entry_ramp =
        k.add(ramp({below, on, j2}, u"", MAPBUILD_LINK_RAMP, {u"京港澳高速(广州);广州", u"京港澳高速(北京);北京"}));
    const int32_t surface = k.add(street({ray(below, 270, 500), below}, u"人民路"));
    mapbuild_kit_junction& x = k.junction("interchange-exit", j1);
    x.path = {w, j1, below};
    x.arms = {{main, w, 4}, {exit_ramp, below, 1}, {main, j2, 0}};
    x.maneuver = {5, 0, 1, 5};
    mapbuild_kit_junction& y = k.junction("interchange-entry", j2);
    y.path = {ray(below, 270, 500), below, j2, e};
    y.arms = {{entry_ramp, below, 4}, {main, e, 1}, {main, j1, 4}};
    y.maneuver = {4, 0, 1};
    (void)surface;
}

// A kind-10 roundabout of radius 40 m with five approaches 72 degrees
// apart, the arrival from the south; cut open, the ring misses its piece
// between the last two approaches.
void roundabout(kit_maker& k, bool cut) {
    const mapbuild_xy o = k.next_centre();
    const double bearings[5] = {270, 342, 54, 126, 198};
    mapbuild_xy node[5], far[5];
    int32_t approach[5];
    for (int32_t i = 0; i < 5; ++i) {
        node[i] = ray(o, bearings[i], 40);
        far[i] = ray(o, bearings[i], 540);
        approach[i] =
            k.add(street({far[i], node[i]}, std::u16string(u"环岛") + static_cast<char16_t>(u'一' + i) + u"路"));
    }
    for (int32_t i = 0; i < 5; ++i) {
        if (cut && i == 3) continue;
        const double mid = bearings[i] + 36;
        mapbuild_road r = street({node[i], ray(o, mid, 40), node[(i + 1) % 5]}, u"", MAPBUILD_LINK_ROUNDABOUT, 1);
        k.add(std::move(r));
    }
    mapbuild_kit_junction& x = k.junction(cut ? "roundabout-cut" : "roundabout", node[0]);
    x.path = {far[0], node[0], node[1], node[2], far[2]};
    // The complex's arms in ring order from the arrival.
    for (int32_t i = 0; i < 5; ++i) x.arms.push_back({approach[i], far[i], class_of(bearings[i] - 90), node[i]});
    std::swap(x.arms[1], x.arms[2]);
    x.maneuver = {4, 4, -1, -1, 2};
}

// A main road east with a kind-6 road of its own name branching right and
// running beside it.
void side_road(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy w = ray(j, 180, 500), e = ray(j, 0, 700);
    const mapbuild_xy b = ray(j, 340, 100), b2 = ray(b, 0, 600);
    const int32_t m = k.add(street({w, j, e}, u"建设大道"));
    const int32_t s = k.add(street({j, b, b2}, u"建设大道", MAPBUILD_LINK_SIDE_ROAD));
    mapbuild_kit_junction& x = k.junction("side-road", j);
    x.path = {w, j, b2};
    x.arms = {{m, w, 4}, {s, b2, 1}, {m, e, 0}};
    x.maneuver = {5, 3, 1};
}

// Arms of class nibble 3: the exit east is one.
void nibble3(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), e = ray(j, 0, 500);
    const int32_t a = arrival(k, j);
    mapbuild_road er = street({j, e}, u"东去路");
    er.link_type = 3;
    const int32_t ei = k.add(std::move(er));
    const int32_t wi = k.add(street({j, w}, u"西去路"));
    mapbuild_kit_junction& x = k.junction("nibble-3", j);
    x.path = {s, j, e};
    x.arms = {{a, s, 4}, {ei, e, 2}, {wi, w, 5}};
    x.maneuver = {2, 18, 2};
}

// Sixteen roads meet at one node, 22.5 degrees apart.
void sixteen(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    mapbuild_kit_junction x;
    x.name = "sixteen-links";
    x.at = j;
    int32_t exit = -1;
    std::vector<mapbuild_kit_arm> others;
    for (int32_t i = 0; i < 16; ++i) {
        const double b = 270 + 22.5 * i;
        const mapbuild_xy f = ray(j, b, 500);
        const int32_t r = k.add(street({j, f}, std::u16string(u"放射") + static_cast<char16_t>(u'甲' + i) + u"路"));
        if (i == 0) {
            x.arms.push_back({r, f, 4});
            x.path.push_back(f);
            x.path.push_back(j);
        } else if (i == 4) {
            exit = r;
            x.path.push_back(f);
            x.arms.push_back({r, f, 2});
        } else {
            others.push_back({r, f, class_of(b - 90)});
        }
    }
    (void)exit;
    x.arms.insert(x.arms.end(), others.begin(), others.end());
    x.maneuver = {0, 0, 2};
    k.kit.junctions.push_back(std::move(x));
}

// A dead end: the route turns back on its own road.
void dead_end(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500);
    const int32_t a = arrival(k, j, u"死胡同");
    mapbuild_kit_junction& x = k.junction("dead-end", j);
    x.path = {s, j, s};
    x.arms = {{a, s, 4}};
    x.maneuver = {0, 0, 4};
}

// The destination at the end of an 8 m kind-8 connector inside a junction.
void destination_on_connector(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy j2 = ray(j, 0, 8);
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), e = ray(j2, 0, 500), n = ray(j2, 90, 500);
    const int32_t a = arrival(k, j);
    const int32_t wi = k.add(street({j, w}, u"西去路"));
    k.add(street({j, j2}, u"", MAPBUILD_LINK_SLIP));
    const int32_t ni = k.add(street({j2, n}, u"北去路"));
    const int32_t ei = k.add(street({j2, e}, u"东去路"));
    mapbuild_kit_junction& x = k.junction("destination-on-connector", j);
    x.path = {s, j, j2};
    x.arms = {{a, s, 4}, {wi, w, 5}, {ni, n, 0, j2}, {ei, e, 2, j2}};
    x.maneuver = {7, 0, -1, -1, -1, 12};
}

// A T junction whose exit carries a via point on its middle shape point.
void via_mid_link(kit_maker& k) {
    const mapbuild_xy j = k.next_centre();
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), mid = ray(j, 0, 250), e = ray(j, 0, 500);
    const int32_t a = arrival(k, j);
    const int32_t m = k.add(street({w, j, mid, e}, u"东西路"));
    mapbuild_kit_junction& x = k.junction("via-mid-link", j);
    x.path = {s, j, e};
    x.via_after = 1;
    x.via = mid;
    x.arms = {{a, s, 4}, {m, e, 2}, {m, w, 5}};
    x.maneuver = {0, 0, 2};
}

// A road of the second rank (kind 2) from the south meets a kind-1 road:
// entering the kind-1 road east.
void kind1_entry(kit_maker& k, const mapbuild_xy& j) {
    const mapbuild_xy s = ray(j, 270, 500), w = ray(j, 180, 500), e = ray(j, 0, 500);
    const int32_t a = k.add(street({s, j}, u"南来路", MAPBUILD_LINK_MAIN_OTHER));
    const int32_t m = k.add(street({w, j, e}, u"东西路"));
    mapbuild_kit_junction& x = k.junction("kind-1-entry", j);
    x.path = {s, j, e};
    x.arms = {{a, s, 4}, {m, e, 2}, {m, w, 5}};
    x.maneuver = {3, 1, 7};
}

// An expressway east through a toll station (a special node of two links,
// named) and then a service area (a facility node, named) with its access
// road to the right, itself of class 3.
void toll_and_service(kit_maker& k, const mapbuild_xy& o) {
    const mapbuild_xy w = ray(o, 180, 1200), t = ray(o, 180, 600), f = o, e = ray(o, 0, 600);
    const mapbuild_xy a1 = ray(f, 330, 200), a2 = ray(a1, 0, 300);
    const int32_t main = k.add(expressway({w, t, f, e}, u"京港澳高速"));
    // The toll office's short road makes the toll station a node.
    const mapbuild_xy office = ray(t, 270, 100);
    const int32_t oi = k.add(street({t, office}, u""));
    mapbuild_road access = ramp({f, a1, a2}, u"", MAPBUILD_LINK_ACCESS | MAPBUILD_LINK_CLASS3, {});
    access.speed = 40;
    const int32_t ai = k.add(std::move(access));
    k.kit.options.node_kinds.push_back({t, MAPBUILD_NODE_SPECIAL, u"北山收费站"});
    k.kit.options.node_kinds.push_back({f, MAPBUILD_NODE_FACILITY, u"北山服务区"});
    mapbuild_kit_junction& x = k.junction("toll-station", t);
    x.path = {w, t, f};
    x.arms = {{main, w, 4}, {main, f, 0}, {oi, office, 2}};
    x.maneuver = {10, 4, 7};
    mapbuild_kit_junction& y = k.junction("service-area", f);
    y.path = {t, f, e};
    y.arms = {{main, t, 4}, {main, e, 0}, {ai, a2, 1}};
    y.maneuver = {6, 0};
    mapbuild_kit_junction& z = k.junction("service-area-access", f);
    z.path = {t, f, a2};
    z.arms = {{main, t, 4}, {ai, a2, 1}, {main, e, 0}};
    z.maneuver = {6, 1};
}

// The side road of the main road's name joins it from the right: entering
// the main road.
void side_road_join(kit_maker& k, const mapbuild_xy& j) {
    const mapbuild_xy w = ray(j, 180, 700), e = ray(j, 0, 500);
    const mapbuild_xy b2 = ray(j, 200, 600), b = ray(j, 200, 100);
    const int32_t m = k.add(street({w, j, e}, u"建设大道"));
    const int32_t s = k.add(street({b2, b, j}, u"建设大道", MAPBUILD_LINK_SIDE_ROAD));
    mapbuild_kit_junction& x = k.junction("side-road-join", j);
    x.path = {b2, j, e};
    x.arms = {{s, b2, 4}, {m, e, 1}, {m, w, 4}};
    // Its turn class follows the map data variant.
    x.maneuver = {4, 3};
}

// A kind-6 road of the main road's name turning off sharply to the left:
// no side-road pass, a turn.
void side_road_sharp_left(kit_maker& k, const mapbuild_xy& j) {
    const mapbuild_xy w = ray(j, 180, 500), e = ray(j, 0, 700);
    const mapbuild_xy b = ray(j, 160, 100), b2 = ray(b, 180, 600);
    const int32_t m = k.add(street({w, j, e}, u"建设大道"));
    const int32_t s = k.add(street({j, b, b2}, u"建设大道", MAPBUILD_LINK_SIDE_ROAD));
    mapbuild_kit_junction& x = k.junction("side-road-sharp-left", j);
    x.path = {w, j, b2};
    x.arms = {{m, w, 4}, {s, b2, 4}, {m, e, 0}};
    x.maneuver = {0, 0, 4};
}

// A street junction whose ramp (kind 3, one link of the given length with
// a bend) leads north to an expressway: onto the class-3 road through the
// ramp when it is at most 1000 m long.
void ramp_chain(kit_maker& k, const mapbuild_xy& j, double metres, const std::string& name, bool reaches) {
    const mapbuild_xy w = ray(j, 180, 400), e = ray(j, 0, 400);
    const mapbuild_xy bend = ray(j, 90, metres - 100), top = ray(bend, 0, 100);
    const mapbuild_xy xw = ray(top, 180, 400), xe = ray(top, 0, 400);
    const int32_t a = arrival(k, j);
    const int32_t m = k.add(street({w, j, e}, u"东西路"));
    const int32_t r = k.add(ramp({j, bend, top}, u"", MAPBUILD_LINK_RAMP, {}));
    // One carriageway, eastbound: the ramp's end leaves one way on.
    mapbuild_road x_way = expressway({xw, top, xe}, u"二环高速");
    x_way.oneway = 1;
    k.add(std::move(x_way));
    mapbuild_kit_junction& x = k.junction(name, j);
    x.path = {ray(j, 270, 500), j, top, xe};
    x.arms = {{a, ray(j, 270, 500), 4}, {r, top, 0}, {m, e, 2}, {m, w, 5}};
    // Too far to the expressway: nothing worth announcing at the junction.
    x.maneuver = reaches ? mapbuild_kit_maneuver{4, 0, 0} : mapbuild_kit_maneuver{};
}

}  // namespace

const mapbuild_kit_junction* mapbuild_junction_kit::find(const std::string& name) const {
    for (const auto& j : junctions)
        if (j.name == name) return &j;
    return nullptr;
}

mapbuild_xy mapbuild_kit_ray(const mapbuild_xy& o, double bearing, double metres) { return ray(o, bearing, metres); }

mapbuild_road mapbuild_kit_street(std::vector<mapbuild_xy> points, std::u16string name, uint8_t link_kind,
                                  uint8_t oneway) {
    return street(std::move(points), std::move(name), link_kind, oneway);
}

mapbuild_junction_kit mapbuild_make_junction_kit() {
    kit_maker k;
    t_and_cross(k);
    forks(k);
    slight_right(k);
    divided(k, 4, "divided-4", true);
    divided(k, 10, "divided-10", false);
    connector(k, false);
    connector(k, true);
    two_links(k);
    six_short(k);
    interchange(k);
    roundabout(k, false);
    roundabout(k, true);
    side_road(k);
    nibble3(k);
    sixteen(k);
    dead_end(k);
    destination_on_connector(k);
    via_mid_link(k);
    // Column 3 of A: a junction on the edge between two level-1 cells, and
    // one on A's east edge, across which the unsplit cell C starts.
    on_edge(k, k.g.west_edge(3, 0), "parcel-border");
    on_edge(k, k.g.west_edge(4, 2), "split-side");
    // Column 3's other cells, of A and of B.
    kind1_entry(k, k.g.centre(3, 1));
    toll_and_service(k, k.g.centre(3, 3));
    side_road_join(k, k.g.centre(3, 4));
    side_road_sharp_left(k, k.g.centre(3, 5));
    ramp_chain(k, k.g.centre(3, 6), 900, "ramp-900", true);
    ramp_chain(k, k.g.centre(3, 7), 1100, "ramp-1100", false);
    // A and B hold many links each (split); C only the split-side east arm.
    k.kit.options.split_links = 24;
    return std::move(k.kit);
}

namespace {

// The stored level-1 link (of a level-1 or combined parcel) between two
// nodes: its parcel, number and whether it is travelled against its
// digitisation.
struct found_link {
    const mapbuild_net_parcel* parcel = nullptr;
    int32_t link = 0;
    bool against = false;
};

found_link link_between(const mapbuild_road_network& net, const mapbuild_xy& a, const mapbuild_xy& b) {
    for (const mapbuild_net_parcel& P : net.stored) {
        if (P.level != 1 && P.role != MAPBUILD_NET_COMBINED) continue;
        for (size_t k = 1; k < P.links.size(); ++k) {
            const mapbuild_net_link& l = P.links[k];
            if (l.points.front() == a && l.points.back() == b) return {&P, static_cast<int32_t>(k), false};
            if (l.points.front() == b && l.points.back() == a) return {&P, static_cast<int32_t>(k), true};
        }
    }
    return {};
}

tb_route_item item_of(const mapbuild_junction_kit& kit, const found_link& f) {
    const mapbuild_net_link& l = f.parcel->links[static_cast<size_t>(f.link)];
    const mapbuild_road& r = kit.roads[static_cast<size_t>(l.road)];
    const int32_t end = f.against ? l.start_node : l.end_node;
    const mapbuild_net_node& n = f.parcel->nodes[static_cast<size_t>(end)];
    tb_route_item it;
    it.link = static_cast<uint16_t>(f.link);
    it.node = static_cast<uint16_t>(end);
    it.connections = static_cast<uint32_t>(n.links.size()) & 31u;
    it.length = l.length_m;
    const uint32_t speed = r.speed ? r.speed : 60u;
    it.time = std::min<uint32_t>(l.length_m * 36 / speed, 0xFFFF);
    it.direction = f.against ? 1 : 0;
    it.level = 1;
    it.x = n.at.x;
    it.y = n.at.y;
    it.parcel = f.parcel->parcel;
    it.link_bits = ((r.link_flags >> 4) & 1u) | ((r.link_flags & 0xFu) << 1);
    it.node_bits = n.kind & 15u;
    return it;
}

// Shape-point index of p on the link, as travelled; -1 when not on it.
int32_t point_index(const mapbuild_net_link& l, const mapbuild_xy& p) {
    for (size_t i = 0; i < l.points.size(); ++i)
        if (l.points[i] == p) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

tb_route mapbuild_kit_route(const mapbuild_junction_kit& kit, const mapbuild_kit_junction& j,
                            const mapbuild_road_network& net) {
    tb_route route;
    std::vector<found_link> links;
    for (size_t i = 0; i + 1 < j.path.size(); ++i) {
        const found_link f = link_between(net, j.path[i], j.path[i + 1]);
        if (!f.parcel) return {};
        links.push_back(f);
    }
    if (links.empty()) return {};
    const auto link_of = [](const found_link& f) -> const mapbuild_net_link& {
        return f.parcel->links[static_cast<size_t>(f.link)];
    };
    // Where a leg starts or ends on a link: the shape point's index and the
    // metres from the link's start (as digitised) to it.
    const auto metres_to = [&](const found_link& f, int32_t index) {
        const mapbuild_net_link& l = link_of(f);
        double m = 0;
        for (int32_t i = 0; i < index; ++i) {
            const mapbuild_xy a = l.points[static_cast<size_t>(i)], b = l.points[static_cast<size_t>(i + 1)];
            const double dx = (b.x - a.x) / k_ux, dy = (b.y - a.y) / k_uy;
            m += std::sqrt(dx * dx + dy * dy);
        }
        return static_cast<uint32_t>(std::lround(m));
    };
    struct cut {
        size_t first, last;  // link indices of the leg
        int32_t start_point, end_point;
    };
    std::vector<cut> legs;
    const found_link& a = links.front();
    const found_link& b = links.back();
    const int32_t a_start = a.against ? static_cast<int32_t>(link_of(a).points.size()) - 1 : 0;
    const int32_t b_end = b.against ? 0 : static_cast<int32_t>(link_of(b).points.size()) - 1;
    if (j.via_after >= 0 && static_cast<size_t>(j.via_after) < links.size()) {
        const auto v = static_cast<size_t>(j.via_after);
        const int32_t at = point_index(link_of(links[v]), j.via);
        if (at < 0) return {};
        legs.push_back({0, v, a_start, at});
        legs.push_back({v, links.size() - 1, at, b_end});
    } else {
        legs.push_back({0, links.size() - 1, a_start, b_end});
    }
    for (const cut& c : legs) {
        tb_route_leg leg;
        const found_link& f = links[c.first];
        const found_link& t = links[c.last];
        const mapbuild_net_link& fl = link_of(f);
        const mapbuild_net_link& tl = link_of(t);
        const mapbuild_xy s = fl.points[static_cast<size_t>(c.start_point)];
        const mapbuild_xy e = tl.points[static_cast<size_t>(c.end_point)];
        leg.request_start_x = leg.start_x = s.x;
        leg.request_start_y = leg.start_y = s.y;
        leg.request_end_x = leg.end_x = e.x;
        leg.request_end_y = leg.end_y = e.y;
        leg.start_point = c.start_point;
        leg.end_point = c.end_point;
        // Metres from the start to the first item's end, and from the last
        // item's beginning to the end, in the direction travelled.
        const uint32_t s_from = metres_to(f, c.start_point);
        leg.start_length = f.against ? s_from : fl.length_m - std::min(s_from, fl.length_m);
        const uint32_t e_from = metres_to(t, c.end_point);
        leg.end_length = t.against ? tl.length_m - std::min(e_from, tl.length_m) : e_from;
        const int32_t first_node = f.against ? fl.end_node : fl.start_node;
        const mapbuild_xy fn = f.parcel->nodes[static_cast<size_t>(first_node)].at;
        leg.node_x = fn.x;
        leg.node_y = fn.y;
        for (size_t i = c.first; i <= c.last; ++i) leg.items.push_back(item_of(kit, links[i]));
        route.legs.push_back(std::move(leg));
    }
    return route;
}
