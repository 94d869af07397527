#pragma once
// The command's frames of the map with the traffic layer.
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
