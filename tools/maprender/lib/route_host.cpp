// The route state and the route readers of the map tools.
#include "tools/maprender/lib/route_host.h"

#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/route/route_state.h"
#include "shell/start/route_readers.h"
#include "tools/cli_file.h"

// Lends the context a zeroed block of 64-bit words, rounded up to hold the route state, and
// installs the route hooks; loading is refused unless initialisation succeeded, and destruction
// undoes it all.
maprender_route_host::maprender_route_host(gvm_app_context* ctx) : ctx_(ctx), block_(GVM_RP_STATE_SIZE / 8 + 1) {
    ctx_->route_state = block_.data();
    ok_ = gvm_rp_init(ctx_) == GVM_RP_OK;
    gvm_hmi_install_route_hooks();
}

maprender_route_host::~maprender_route_host() {
    // The hooks go first, then the state is released while the context still points at it. The
    // pointers are cleared last, before the block itself is freed with the members.
    gvm_hmi_remove_route_hooks();
    if (ok_) gvm_rp_release(ctx_);
    ctx_->route_state = nullptr;
    ctx_->route_view = nullptr;
}

bool maprender_route_host::load(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (const std::string problem = gvm_cli_file_problem(path, &bytes); !problem.empty()) {
        *error = path + ": " + problem;
        return false;
    }
    return load(bytes, path, error);
}

bool maprender_route_host::load(const std::vector<uint8_t>& bytes, const std::string& name, std::string* error) {
    uint32_t read = 0;
    if (!ok_ || bytes.empty() ||
        gvm_rp_load_route(ctx_, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) != GVM_RP_OK) {
        *error = name + ": not a saved route of this map";
        return false;
    }
    return true;
}
