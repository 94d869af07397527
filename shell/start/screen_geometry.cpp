// The first start-up step: the records, the image work buffers and the
// configuration, then the screen size of the configured resolution.
#include <utility>

#include "engine/base/seam_trace.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/params/config_file.h"
#include "shell/start/records.h"

int gvm_hmi_init_screen_geometry(int16_t* width, int16_t* height) {
    gvm_hmi_alloc_app_context();
    gvm_hmi_alloc_bitmap_buffers();
    int count = gvm_hmi_load_config_file();
    gvm_config& cfg = gvm_hmi_config();
    int id = count >= 1 ? gvm_hmi_config_number(6) : 100;
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    for (const gvm_config_resolution& r : GVM_CONFIG_RESOLUTIONS)
        if (r.id == id) {
            w = r.width;
            h = r.height;
        }
    if ((cfg.orientation == 0 && w > h) || (cfg.orientation == 1 && w < h)) std::swap(w, h);
    *width = static_cast<int16_t>(w);
    *height = static_cast<int16_t>(h);
    if (id == 100)
        gvm_hmi_detect_resolution_class(w, h);
    else
        gvm_hmi_set_resolution_class(id);
    return 1;
}
