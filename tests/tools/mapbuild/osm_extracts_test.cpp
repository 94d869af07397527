// The OpenStreetMap extracts of the shared test data through both imports
// (the extract and its road list): every link carries a link kind from its
// class; the OSM import's roundabouts, ramps and slip roads carry their
// forms in the written map, metre for metre against the extract's own tags
// (counted here with libosmium on their own); its turn restrictions are
// banned turns at their nodes of the map; its map routes as the lists'
// maps do.  Malta, a whole country, imports both ways and routes over 2-20
// and 20-60 km; drive logs are written along routes on Krems and Malta.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm.hpp>
#include <osmium/visitor.hpp>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/tools/mapbuild/map_reading.h"
#include "tests/tools/real_roads.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/mapbuild/lib/roads/road_import.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_track.h"

namespace {

// What the extract's own tags say: metres of car ways by form.
struct tag_census {
    double roundabout_m = 0, ramp_m = 0, slip_m = 0;
    std::unordered_map<int64_t, std::vector<int64_t>> way_nodes;  // car ways
    std::unordered_map<int64_t, osmium::Location> at;
};

bool tag_is(const osmium::TagList& t, const char* k, const char* v) {
    const char* x = t[k];
    return x && std::strcmp(x, v) == 0;
}

struct tag_counter : osmium::handler::Handler {
    tag_census* c = nullptr;
    std::unordered_map<int64_t, int> form;  // 1 roundabout, 2 ramp, 3 slip
    void way(const osmium::Way& w) {
        const char* hw = w.tags()["highway"];
        if (!hw) return;
        static const std::set<std::string> k_car = {"motorway",      "trunk",        "primary",     "secondary",
                                                    "tertiary",      "unclassified", "residential", "road",
                                                    "living_street", "service"};
        static const std::set<std::string> k_linked = {"motorway", "trunk", "primary", "secondary", "tertiary"};
        std::string base = hw;
        const bool link = base.size() > 5 && base.compare(base.size() - 5, 5, "_link") == 0;
        if (link) base.resize(base.size() - 5);
        if (link ? !k_linked.count(base) : !k_car.count(base)) return;
        if (tag_is(w.tags(), "access", "no") || tag_is(w.tags(), "access", "private") ||
            tag_is(w.tags(), "area", "yes"))
            return;
        std::vector<int64_t>& nodes = c->way_nodes[w.id()];
        for (const osmium::NodeRef& n : w.nodes()) nodes.push_back(n.ref());
        if (tag_is(w.tags(), "junction", "roundabout") || tag_is(w.tags(), "junction", "circular"))
            form[w.id()] = 1;
        else if (link)
            form[w.id()] = base == "motorway" || base == "trunk" ? 2 : 3;
    }
    void node(const osmium::Node& n) {
        if (n.location().valid()) c->at[n.id()] = n.location();
    }
};

double haversine_m(osmium::Location a, osmium::Location b) {
    const double r = 6371008.8, p = 3.14159265358979 / 180;
    const double dlat = (b.lat() - a.lat()) * p, dlon = (b.lon() - a.lon()) * p;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(a.lat() * p) * std::cos(b.lat() * p) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * r * std::asin(std::sqrt(h));
}

tag_census count_tags(const std::string& file) {
    tag_census c;
    tag_counter h;
    h.c = &c;
    osmium::io::Reader ways{file, osmium::osm_entity_bits::way};
    osmium::apply(ways, h);
    ways.close();
    osmium::io::Reader nodes{file, osmium::osm_entity_bits::node};
    osmium::apply(nodes, h);
    nodes.close();
    for (const auto& [id, f] : h.form) {
        const std::vector<int64_t>& n = c.way_nodes[id];
        double m = 0;
        for (size_t i = 0; i + 1 < n.size(); ++i) {
            const auto a = c.at.find(n[i]), b = c.at.find(n[i + 1]);
            if (a != c.at.end() && b != c.at.end()) m += haversine_m(a->second, b->second);
        }
        (f == 1 ? c.roundabout_m : f == 2 ? c.ramp_m : c.slip_m) += m;
    }
    return c;
}

// The extract read once and written as navi-mapbuild --import-osm does.
int32_t import_extract(const std::filesystem::path& extract, const std::filesystem::path& folder,
                       mapbuild_road_import* in) {
    mapbuild_osm_counts counts;
    if (!mapbuild_read_osm(extract.string(), 0, in, &counts)) {
        ADD_FAILURE() << in->error.text;
        return -1;
    }
    mapbuild_road_import written = *in;
    std::ostringstream out, err;
    const int32_t r =
        mapbuild_write_import(extract.string(), written, folder.string(), std::chrono::steady_clock::now(), out, err);
    EXPECT_EQ(r, 0) << err.str();
    return r;
}

// The four drive logs along a route of a few km on the map (the last of
// ten random pairs routed, the first seed whose route turns somewhere to
// take a wrong turn and drives a kind-1 road): as driven, a wrong turn,
// dropouts on a kind-1 road and a standstill, written as track
// descriptions.
void expect_drive_logs(const std::filesystem::path& map) {
    routeplan_drive_logs logs;
    std::ostringstream err;
    bool made = false;
    for (uint32_t seed = 1; seed <= 5 && !made; ++seed) {
        routeplan_batch_options o;
        o.map = map.string();
        o.random = 10;
        o.min_km = 4;
        o.max_km = 8;
        o.seed = seed;
        o.save_file = (map / "drive-route.brv").string();
        std::ostringstream routes, progress;
        ASSERT_EQ(routeplan_batch(o, routes, progress), 0) << progress.str();
        made = routeplan_make_drive_logs(map.string(), o.save_file, &logs, err) == 0;
    }
    ASSERT_TRUE(made) << err.str();
    ASSERT_EQ(routeplan_write_drive_logs(logs, (map / "logs").string(), err), 0) << err.str();
    for (const char* name : {"as-driven", "wrong-turn", "dropouts", "standstill"})
        EXPECT_TRUE(std::filesystem::exists(map / "logs" / (std::string(name) + ".track"))) << name;
    EXPECT_GE(logs.dropout_at, 0);
}

struct extract_case {
    const char* name;
    const char* file;
};

class OsmExtracts : public ::testing::TestWithParam<extract_case> {
  protected:
    void SetUp() override {
        extract_ = real_roads_folder() / "extracts" / GetParam().file;
        list_ = real_roads_folder() / (std::string(GetParam().name) + ".roads");
        if (!std::filesystem::exists(extract_) || !std::filesystem::exists(list_))
            GTEST_SKIP() << "no extract or road list at " << extract_ << " (shared test data absent)";
        dir_ = real_roads_scratch(std::string("osm_extracts_") + GetParam().name);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path extract_, list_, dir_;
};

// The census of a written map over the import's nodes.
mapbuild_test::level1_census census_of(const std::string& folder, const mapbuild_road_import& in) {
    mapbuild_xy lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (const mapbuild_road& r : in.roads)
        for (const mapbuild_xy& p : r.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    mapbuild_test::opened_set set(folder);
    return mapbuild_test::census_level1(lo, hi);
}

TEST_P(OsmExtracts, BothImportsCarryTheFormsAndBansOfTheExtractsTags) {
    // The road list: link kinds from the classes, never 0.
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_road_list(list_.string(), (dir_ / "list").string(), out, err), 0) << err.str();
    {
        std::string text;
        std::ifstream f(list_, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(f), {});
        mapbuild_road_import list;
        ASSERT_TRUE(mapbuild_read_road_list(text, &list)) << list.error.text;
        const mapbuild_test::level1_census c = census_of((dir_ / "list").string(), list);
        EXPECT_EQ(c.links.count(0), 0u) << "no link of kind 0";
        EXPECT_GT(c.links.count(1) + c.links.count(2), 0u);
    }
    // The extract: its forms metre for metre, its bans.
    mapbuild_road_import in;
    ASSERT_EQ(import_extract(extract_, dir_ / "osm", &in), 0);
    const mapbuild_test::level1_census c = census_of((dir_ / "osm").string(), in);
    EXPECT_EQ(c.links.count(0), 0u) << "no link of kind 0";
    const tag_census tags = count_tags(extract_.string());
    const auto metres = [&](uint32_t kind) {
        return c.metres.count(kind) ? static_cast<double>(c.metres.at(kind)) : 0.0;
    };
    const auto near = [](double got, double want) { return std::abs(got - want) <= 0.01 * want + 20; };
    EXPECT_TRUE(near(metres(MAPBUILD_LINK_ROUNDABOUT), tags.roundabout_m))
        << metres(MAPBUILD_LINK_ROUNDABOUT) << " m of kind 10, roundabout ways " << tags.roundabout_m << " m";
    EXPECT_TRUE(near(metres(MAPBUILD_LINK_RAMP) + metres(MAPBUILD_LINK_EXIT_RAMP), tags.ramp_m))
        << metres(MAPBUILD_LINK_RAMP) + metres(MAPBUILD_LINK_EXIT_RAMP) << " m of kinds 3 and 5, ramps " << tags.ramp_m
        << " m";
    EXPECT_TRUE(near(metres(MAPBUILD_LINK_SLIP), tags.slip_m))
        << metres(MAPBUILD_LINK_SLIP) << " m of kind 8, slip roads " << tags.slip_m << " m";
    EXPECT_GE(c.bans, in.counts.bans) << "every banned turn of the model is in the level-1 network";

    // Every banned turn of the model lies at a node of the map that holds it.
    {
        mapbuild_test::opened_set set((dir_ / "osm").string());
        for (const mapbuild_turn_ban& b : in.bans)
            EXPECT_GT(mapbuild_test::bans_at(b.at), 0) << "no banned turn at " << b.at.x << "," << b.at.y;
    }
    // Routed as the lists are: every pair the oracle connects, nearly
    // every one as cheap as the oracle's best.  The pairs lie on the
    // network's largest connected part, not on the roads cut off at the
    // extract's edges, so the oracle connects every one.
    expect_routes_as_oracle((dir_ / "osm").string(), 2, 20, 50, 95, 50);
    if (std::string(GetParam().name) == "krems") expect_drive_logs(dir_ / "osm");
}

// Malta, a whole country through both imports: its roads route over 2-20
// and 20-60 km, and the drive logs are written along a route on it.
TEST(OsmExtractsMalta, ACountryImportsAndRoutes) {
    const auto folder = real_roads_folder();
    const auto extract = folder / "extracts" / "malta.osm.pbf", list = folder / "malta.roads";
    if (!std::filesystem::exists(extract) || !std::filesystem::exists(list))
        GTEST_SKIP() << "no extract or road list at " << extract << " (shared test data absent)";
    const auto dir = real_roads_scratch("osm_extracts_malta");
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_road_list(list.string(), (dir / "list").string(), out, err), 0) << err.str();
    mapbuild_road_import in;
    ASSERT_EQ(import_extract(extract, dir / "osm", &in), 0);
    EXPECT_GT(in.counts.roundabout_roads, 500);
    EXPECT_GT(in.counts.restrictions_held, 150);
    // Gozo is an island of its own: no pair joins it to Malta.
    expect_routes_as_oracle((dir / "osm").string(), 2, 20, 50, 95, 50);
    expect_routes_as_oracle((dir / "osm").string(), 20, 60, 50, 95, 50);
    expect_drive_logs(dir / "osm");
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Extracts, OsmExtracts,
    ::testing::Values(extract_case{"andorra", "andorra.osm.pbf"}, extract_case{"campo-grande", "campo-grande.osm.gz"},
                      extract_case{"harrisburg", "harrisburg.osm.pbf"}, extract_case{"krems", "krems.osm.gz"},
                      extract_case{"liechtenstein", "liechtenstein.osm.pbf"}, extract_case{"monaco", "monaco.osm.gz"},
                      extract_case{"north-bayreuth", "north-bayreuth.osm.gz"}),
    [](const ::testing::TestParamInfo<extract_case>& i) {
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

}  // namespace
