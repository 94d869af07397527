#pragma once
// The planned route drawn over a kit's map by the renderer's frame: a saved
// route loaded into the route state, a car placed on it, and frames of the
// route whole and from the car, drawn as separate pieces and joined with
// arrows, in the three view modes at the scales of the road levels.  The
// helpers also serve the route drawing's tests and benchmark.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/types.h"

struct gvm_app_context;

// The middle of the context's current route: the place halfway along it
// (as maprender_route_car finds it), or where its links cannot be read the
// centre of the box round its legs' ends and its items' nodes; false
// without a route.
bool maprender_route_middle(gvm_app_context* ctx, gvm_point* at);

// A matched car on the route at the fraction of its length (by the items'
// lengths; halfway by default): the item there taken down level by level
// to the level-1 link at that fraction of its expansion (the links counted
// alike), the car on the middle of the shape segment there, travelling as
// the route does (match class 1, the direction bit, the level-2 chain bit).
// false when the route or its links cannot be read.
bool maprender_route_car(gvm_app_context* ctx, gvm_car_state* car, double fraction = 0.5);

// The route's points in travel order: per leg its start, its items'
// nodes and its end.
std::vector<gvm_point> maprender_route_nodes(gvm_app_context* ctx);

// How the frame draws the route: from the car on (follow_car 1) or whole
// (0), as separate pieces (continuous 0) or joined into one polyline with
// arrows (1).
void maprender_set_route_display(gvm_app_context* ctx, uint32_t follow_car, uint32_t continuous);

// The command's run: the kit's map with the route of the file, frames named
// MODE_SCALE_(whole|car)_(direct|joined).png in out, one line per frame in
// *log (its name, the route layer's time, the counts of the drawing).  0,
// or -1 with the reason in *error.
int32_t maprender_route_run(const std::string& kit, const std::string& route_file, const std::string& out,
                            std::string* log, std::string* error);

// The route of the file over the kit's map with numbered points (the
// maneuvers of a drive, numbered from 1 in their order), as one PNG: the
// route whole, north up, at the smallest scale that holds it; then, for
// each group of points drawn too close together to be told apart there, a
// frame at the scale that holds the group.  Frames are laid out two
// abreast, each captioned.  0, or -1 with the reason in *error.
int32_t maprender_route_marks_run(const std::string& kit, const std::string& route_file,
                                  const std::vector<gvm_point>& points, const std::string& png, std::string* log,
                                  std::string* error);
