#pragma once
// The command's frames of the map with the traffic layer.
#include <functional>
#include <string>
#include <vector>

#include "device/traffic/traffic_event.h"

// The frames: the kit's map at 1:5000 and 1:20000 around its default
// position, 800 x 480, with the location file opened into the overlay, the
// events set (the start-up levels) and the traffic layer drawn from the
// renderer's after-layer callback (layer 2): PREFIX_5000.png and
// PREFIX_20000.png.  One line per scale: "scale S: events E parcels P drawn
// D lines L".  0, or -1 with the reason.
int32_t trafficbuild_render(const std::string& kit, const std::string& location_file,
                            const std::vector<gvm_tmc_event>& events, const std::string& prefix, std::string* log,
                            std::string* error);

// The same frames with the overlay's events put there by load (0, or -1
// with the reason) instead of a list; done runs after the frames, before
// the overlay is released.  events counts what the log lines report.
struct gvm_app_context;
using trafficbuild_render_step = std::function<int32_t(gvm_app_context* ctx, std::string* log, std::string* error)>;
int32_t trafficbuild_render_loaded(const std::string& kit, const std::string& location_file, size_t events,
                                   const trafficbuild_render_step& load, const trafficbuild_render_step& done,
                                   const std::string& prefix, std::string* log, std::string* error);
