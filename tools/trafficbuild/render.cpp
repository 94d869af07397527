// Frames of the kit's map with the traffic layer drawn from the renderer's
// after-layer callback, as the map screen draws it.
#include <cstdio>
#include <filesystem>

#include "device/traffic/traffic_overlay.h"
#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/label_pass.h"
#include "engine/render/view/view_state.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/trafficbuild/lib/trafficbuild.h"
#include "tools/trafficbuild/render.h"

namespace {

// Carries the overlay's answer from draw_traffic to the log line; the callback's parameters offer
// no place for a caller's own data.
int32_t g_layer_result = 0;

// Acts only on the roads layer and only with a view, so the overlay is drawn once the roads are
// down. It returns 0 even if the overlay fails; the failure is visible only through
// g_layer_result.
int draw_traffic(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) g_layer_result = gvm_tmc_draw_overlay(gvm_sys_app_context(), view, slot);
    return 0;
}

}  // namespace

int32_t trafficbuild_render(const std::string& kit, const std::string& location_file,
                            const std::vector<gvm_tmc_event>& events, const std::string& prefix, std::string* log,
                            std::string* error) {
    std::filesystem::path p(prefix);
    // A bare prefix such as "frame" has no parent and yields ".", while "out/frame" yields "out".
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    return maprender_with_kit(
        kit, folder,
        [&](maprender_host& host) {
            gvm_app_context* ctx = host.context();
            // The overlay state lives in this vector, and the context only borrows it. Using
            // uint64_t elements gives zeroed storage with 8-byte alignment.
            std::vector<uint64_t> block(GVM_TMC_OVERLAY_STATE_SIZE / 8);
            ctx->traffic_overlay = block.data();
            gvm_tmc_init_overlay(ctx);
            gvm_tmc_init_overlay_levels();
            // Releases the overlay on each way out, including the early return below. It is
            // declared after block and so is destroyed first, while the state memory still exists;
            // clearing the pointer keeps the context from holding freed memory.
            struct release {
                gvm_app_context* c;
                ~release() {
                    gvm_tmc_release_overlay(c);
                    c->traffic_overlay = nullptr;
                }
            } releaser{ctx};
            const int32_t opened = gvm_tmc_open_location_file(ctx, std::filesystem::absolute(location_file).c_str());
            if (opened != 0) {
                *error = location_file + ": the overlay did not open it (" + std::to_string(opened) + ")";
                return -1;
            }
            std::vector<uint8_t> bytes = trafficbuild_event_bytes(events);
            // The count is in events, not bytes: three events are 84 bytes but are passed as 3.
            gvm_tmc_set_overlay_events(ctx, bytes.data(), static_cast<int32_t>(events.size()));
            int32_t cx = 0, cy = 0;
            gvm_mdb_default_position(&cx, &cy);
            gvm_view_state* st = gvm_md_view_state(ctx);
            // The view state belongs to the context, so both callbacks are saved here and put back
            // after the loop.
            const gvm_md_layer_callback before = st->before_layers, after = st->after_layer;
            st->after_layer = draw_traffic;
            int32_t result = 0;
            for (const int32_t scale : {5000, 20000}) {
                // The corners are inclusive: 0 to 799 and 0 to 479 make 800 x 480 pixels, with
                // 400, 240 as the centre.
                const gvm_screen_rect_record screen{0, 0, 799, 479, 400, 240};
                // Reset for each scale, so a frame whose callback never drew reports -1 and not
                // the previous frame's answer.
                g_layer_result = -1;
                const uint32_t r = gvm_md_render_map(ctx, cx, cy, &screen, scale, 0, 0, 2, 1);
                gvm_md_draw_labels(ctx, &st->main_view, &screen, 2, 0);
                const gvm_tmc_draw_counts c = gvm_tmc_last_draw_counts();
                const std::string path = prefix + "_" + std::to_string(scale) + ".png";
                // The frame is saved only if rendering answered 0, since the || stops early.
                if (r != 0 || host.save(2, path) != 0) {
                    *error = path + ": the frame answered " + std::to_string(r) + " or could not be written";
                    result = -1;
                    // Leaves the loop instead of returning, so that the saved callbacks are
                    // restored.
                    break;
                }
                char line[160];
                std::snprintf(line, sizeof line, "%s: events %zu parcels %d drawn %d lines %d (layer %d)\n",
                              path.c_str(), events.size(), gvm_tmc_event_index_count(ctx), c.events, c.lines,
                              g_layer_result);
                *log += line;
            }
            st->before_layers = before;
            st->after_layer = after;
            return result;
        },
        log, error);
}
