#pragma once
// The junction views along a saved route (the kit's demo route without
// one): at every node of three or more links the route passes (two within
// 150 m: one compound view), the view drawn by day and by night on
// rectangles of 400 x 240 and 800 x 480, written as
// junction_NN_KIND_WxH_(day|night).png into out, with one line per view in
// *log (its kind, result, parcel and node, scale, roads drawn per pass,
// route links read, blocks opened and time).  0, or -1 with the reason in
// *error.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"

struct gvm_app_context;
class maprender_route_host;

int32_t maprender_junction_views(const std::string& kit, const std::string& route_file, const std::string& out,
                                 std::string* log, std::string* error);
// The same at the junction-view places (junction_view_places.h): their
// network written into a map of its own in a temporary folder, each place's
// route through it, files place_NAME_NN_KIND_WxH_(day|night).png.
int32_t maprender_junction_places(const std::string& out, std::string* log, std::string* error);

// One maneuver the views are drawn for: the view mode (1 vector, 4
// compound), the incoming road and, for a compound, its ring range.
struct maprender_junction_maneuver {
    int32_t mode = 0;
    gvm_rg_incoming_road in{};
    int32_t first = 0, last = 0;
};

// A saved route loaded into the context of a frame host over an open map
// data set, guidance's ring filled from it (the car matched), the map
// view's guidance hooks answering for one scripted maneuver at a time, and
// the maneuvers at the junctions the ring reaches; the context is given
// back as it was when the run goes.  What the frame command and the
// benchmarks share.
class maprender_junction_run {
  public:
    maprender_junction_run(gvm_app_context* ctx, const std::string& route_file, std::string* error);
    // The same from the saved route's bytes (name for the reason).
    maprender_junction_run(gvm_app_context* ctx, const std::vector<uint8_t>& route, const std::string& name,
                           std::string* error);
    ~maprender_junction_run();
    maprender_junction_run(const maprender_junction_run&) = delete;
    maprender_junction_run& operator=(const maprender_junction_run&) = delete;

    bool ok() const { return ok_; }
    const std::vector<maprender_junction_maneuver>& maneuvers() const { return maneuvers_; }
    // Junctions found and the ring links they were looked for on.
    int32_t junctions() const { return junctions_; }
    int32_t ring_links() const;
    // Scripts maneuver k and draws its view into the context's junction
    // slot on a rectangle of width x height at its top left: the view's
    // result.
    int32_t draw(size_t k, int32_t width, int32_t height, int16_t force) const;

  private:
    maprender_junction_run(gvm_app_context* ctx);
    void start(const std::string& name, std::string* error);

    gvm_app_context* ctx_;
    std::unique_ptr<maprender_route_host> routes_;
    std::vector<uint64_t> guidance_;
    std::unique_ptr<gvm_car_state> car_;
    std::vector<maprender_junction_maneuver> maneuvers_;
    int32_t junctions_ = 0;
    bool ok_ = false;
};
