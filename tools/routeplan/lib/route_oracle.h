#pragma once
// The Dijkstra oracle: plain Dijkstra over the level-1 connections of every
// level-1 parcel of an open map data set (twin border nodes joined), with
// the planner's own link costs, turn penalties and admissibility (one-ways,
// banned turns, closed links, avoid flags and the request's link
// penalties).  It finds the cheapest route between two points and re-costs
// a planned route over the level-1 links its items stand for (upper-level
// items through the level-1 topology numbers), so both sides are measured
// with one weighting.  Linked by tests, benchmarks and navi-route only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct gvm_app_context;
struct gvm_rp_item;

// A level-1 link of a driven route: its parcel and link, and the positions
// where the route enters and leaves it.
struct route_oracle_link {
    uint32_t parcel = 0;
    uint16_t link = 0;
    std::pair<int32_t, int32_t> enter{}, leave{};
};

struct route_oracle_result {
    bool connected = false;
    uint64_t cost = 0;    // weighted metres: every link, turn penalties between them
    uint64_t length = 0;  // metres
    int32_t links = 0;
    int64_t explored = 0;  // labels settled
};

class route_oracle {
  public:
    // Reads every level-1 network of the map data set open in the map
    // database; the context gives the request (link penalties, x3 flag).
    explicit route_oracle(gvm_app_context* ctx);
    ~route_oracle();
    route_oracle(const route_oracle&) = delete;
    route_oracle& operator=(const route_oracle&) = delete;

    bool ok() const;
    int64_t connection_count() const;
    int32_t parcel_count() const;

    // The cheapest route from the start to the destination point, each
    // tied to its nearest level-1 link as the planner ties a short leg.
    route_oracle_result shortest(int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint32_t option, uint32_t avoid) const;
    // A planned leg driven link by link on level 1 (each upper item by the
    // level-1 links whose topology numbers name it, chained from where the
    // item before ended): its cost on the same weighting, whole first and
    // last links included.  Not connected when the items are no drivable
    // chain (a gap, a one-way against, a banned turn).
    route_oracle_result recost(const gvm_rp_item* items, int32_t count, uint32_t option) const;
    // The same leg measured as it is driven from the start point to the
    // destination point: the links an upper first item holds before the
    // level-1 link the start is tied to (as shortest ties it), and those of
    // the last item after the destination's link, are left out, so that both
    // sides count the same whole first and last links.
    route_oracle_result recost_from(const gvm_rp_item* items, int32_t count, uint32_t option, int32_t sx, int32_t sy,
                                    int32_t dx, int32_t dy) const;
    // The level-1 links of that drive in order; empty when the items are no
    // drivable chain.
    std::vector<route_oracle_link> driven_links(const gvm_rp_item* items, int32_t count, int32_t sx, int32_t sy,
                                                int32_t dx, int32_t dy) const;
    // The part of the level-1 network a route can both reach and leave the
    // road nearest to a point by: the largest strongly connected piece (a
    // route leads from each of its nodes to every other, one-ways and twin
    // nodes across parcel borders followed, turn bans not) of the connected
    // part the road lies in.  Its number, from 1, and its size in nodes;
    // {0, 0} when no road is near or the road's link has an end outside it.
    // Each part is walked once, when first asked for.
    std::pair<int32_t, int64_t> part_of(int32_t x, int32_t y) const;

    struct impl;

  private:
    std::unique_ptr<impl> d_;
};
