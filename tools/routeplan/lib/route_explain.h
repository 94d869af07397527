#pragma once
// The planner's set-up of one leg on a map data set, printed: the distance,
// the top level and memory class, the windows and parcel limits of the
// level plan's stages, the start and destination sets with the connections
// the searches start by, and the transfer candidates of the upper levels.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

class route_oracle;

struct routeplan_leg {
    int32_t start_x = 0, start_y = 0;
    int32_t dest_x = 0, dest_y = 0;
};

struct routeplan_options {
    std::string map;      // folder of the map data set
    bool random = false;  // pick legs instead of taking `leg`
    int32_t count = 1;    // random legs
    int32_t min_km = 0, max_km = 0;
    uint32_t seed = 1;
    routeplan_leg leg;
    uint32_t route_option = 1;
    uint32_t buffer_mb = 16;  // map-data buffer: the planner's arena is a fifth of it
};

// A leg whose ends lie min..max km apart, both near a road, around the
// map's default position (the map open in the map database): one road
// search per try, for a few legs.
bool routeplan_pick_leg(std::mt19937& rng, int32_t min_km, int32_t max_km, routeplan_leg* leg);

// Legs whose ends lie min..max km apart, both near a road, around the map's
// default position (the map open in the map database).  Points near roads
// are found once, into a pool that grows (reaching further out where roads
// are sparse) only when no leg of the length joins two of them; each leg
// then costs a pass over the pool, not a road search per try.  Given the
// oracle's parts, legs join only points on the largest connected part of
// the network met so far: a map cut from a larger one (an extract) has
// pieces cut off at its edges, and islands, that no route reaches.
class routeplan_leg_picker {
  public:
    // progress, when given, hears how the pool grows.
    routeplan_leg_picker(std::mt19937& rng, int32_t min_km, int32_t max_km, std::ostream* progress = nullptr,
                         const route_oracle* parts = nullptr);
    // False when no such leg is found within about 750 km of the centre.
    bool next(routeplan_leg* leg);
    size_t pool_size() const { return pool_.size(); }
    int64_t road_searches() const { return searches_; }

  private:
    struct point {
        int32_t x, y;
        int32_t part;
    };
    bool grow(size_t wanted);

    std::mt19937& rng_;
    int32_t min_km_, max_km_;
    std::ostream* progress_;
    int32_t cx_ = 0, cy_ = 0;
    double base_x_ = 1, base_y_ = 1, most_ = 1;
    int64_t searches_ = 0, misses_ = 0;
    std::vector<point> pool_;
    const route_oracle* parts_;
    int32_t largest_ = 0;  // the largest part met, and its size in nodes
    int64_t largest_links_ = 0;
};

// 0; 1 when the map cannot be opened or no leg of the asked length is found
// (the reason is printed).
int32_t routeplan_explain(const routeplan_options& options, std::ostream& out);
