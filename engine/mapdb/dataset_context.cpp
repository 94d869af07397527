// The map data set as the application starts it: from the application
// context's map-data buffer and data folder.
#include "engine/mapdb/map_dataset.h"
#include "shell/records.h"

namespace {

gvm_mdb_context from_app(gvm_app_context* app) {
    if (!app) app = gvm_hmi_get_app_context();
    if (!app) return {nullptr, 0, nullptr};
    return {app->map_data, app->map_data_size, app->data_folder};
}

}  // namespace

int32_t gvm_mdb_open(gvm_app_context* context) {
    const gvm_mdb_context c = from_app(context);
    return gvm_mdb_open(&c);
}

int32_t gvm_mdb_open_extra_data(gvm_app_context* context) {
    const gvm_mdb_context c = from_app(context);
    return gvm_mdb_open_extra_data(&c);
}
