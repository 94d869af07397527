// The JPEG decode thread and the handshake with its requester.  The
// requester writes the input buffer and the request record only while no
// decode is in hand (state not 1), and reads the picture only after the done
// event; the thread touches both only between its wait and setting the
// state to 2.
#include "hmi/toolkit/jpeg/jpeg_thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {

// A decode is bounded (rows past the output are not decoded), so a thread
// that has not ended by then is stuck.
constexpr uint32_t k_stop_wait_ms = 5000;

// What the requester hands over with the file.
struct jpeg_request {
    size_t length;
    size_t scan_bound;
    gvm_jpeg_output out;
};

struct jpeg_thread_state {
    plat_event* request = nullptr;
    plat_event* done = nullptr;
    plat_thread* thread = nullptr;
    uint8_t* input = nullptr;
    int output_slot = 1;
    int32_t last_photo = -1;
    jpeg_request pending{};
    std::atomic<int> photo_state{GVM_PHOTO_IDLE};
    bool tables_built = false;
    gvm_jpeg_decoder decoder;
};

jpeg_thread_state g_jpeg;

void build_tables_once() {
    if (g_jpeg.tables_built) return;
    gvm_jpeg_init(g_jpeg.decoder);
    g_jpeg.tables_built = true;
}

// The output for a picture shown now: the backup surface's pixels, at most
// one screen of them and never past the surface's buffer.
gvm_jpeg_output output_for(const gvm_app_context& ctx) {
    gvm_jpeg_output out{gvm_gdi_get_surface_pixels(g_jpeg.output_slot), 0, gvm_hmi_resolution_class()};
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(g_jpeg.output_slot);
    if (!out.pixels || !s) return {nullptr, 0, out.resolution_class};
    size_t capacity = (gvm_gdi_slot_buffer_pixels(g_jpeg.output_slot) - GVM_GDI_GUARD_ROWS * size_t(s->width)) * 2;
    size_t screen = size_t(ctx.screen_width) * ctx.screen_height * 2;
    out.limit_bytes = std::min(screen, capacity);
    return out;
}

}  // namespace

int gvm_hmi_create_jpeg_events() {
    // Both made signalled, then reset: no request is waiting and no picture
    // is ready.
    g_jpeg.request = plat_event_create(true, true);
    g_jpeg.done = plat_event_create(true, true);
    if (!g_jpeg.request || !g_jpeg.done) {
        gvm_hmi_close_jpeg_events();
        return 0;
    }
    plat_event_reset(g_jpeg.request);
    plat_event_reset(g_jpeg.done);
    return 1;
}

void gvm_hmi_set_jpeg_buffers(uint8_t* input, int output_slot) {
    g_jpeg.input = input;
    g_jpeg.output_slot = output_slot;
}

void gvm_hmi_start_jpeg_thread() {
    if (g_jpeg.thread || !g_jpeg.request) return;
    build_tables_once();
    g_jpeg.photo_state.store(GVM_PHOTO_IDLE);
    g_jpeg.last_photo = -1;
    g_jpeg.thread = plat_thread_start(gvm_hmi_jpeg_thread, nullptr);
}

void gvm_hmi_stop_jpeg_thread() {
    if (!g_jpeg.thread) return;
    plat_thread_request_stop(g_jpeg.thread);
    plat_event_set(g_jpeg.request);
    // A thread that does not end keeps its handle (and the events stay), so
    // nothing it still uses is freed under it.
    if (plat_thread_join(g_jpeg.thread, k_stop_wait_ms)) g_jpeg.thread = nullptr;
}

int gvm_hmi_close_jpeg_events() {
    if (g_jpeg.thread) return 1;
    plat_event_destroy(g_jpeg.request);
    plat_event_destroy(g_jpeg.done);
    g_jpeg.request = g_jpeg.done = nullptr;
    return 1;
}

bool gvm_hmi_jpeg_thread_running() { return g_jpeg.thread && plat_thread_running(g_jpeg.thread); }

void gvm_hmi_jpeg_thread(plat_thread* self, void*) {
    while (!plat_thread_should_stop(self)) {
        if (!plat_event_wait(g_jpeg.request, PLAT_INFINITE)) continue;
        if (plat_thread_should_stop(self)) break;
        // Reset before the decode, so that a request made while it runs is
        // not lost.
        plat_event_reset(g_jpeg.request);
        if (gvm_hmi_decode_pending_jpeg()) plat_event_set(g_jpeg.done);
        gvm_hmi_set_photo_decode_state(GVM_PHOTO_DECODED);
    }
}

int gvm_hmi_decode_pending_jpeg() {
    build_tables_once();
    gvm_jpeg_decoder& d = g_jpeg.decoder;
    const jpeg_request& r = g_jpeg.pending;
    std::span<const uint8_t> file(g_jpeg.input, g_jpeg.input ? r.length : 0);
    if (!gvm_jpeg_parse(d, file, r.scan_bound)) return 0;
    gvm_jpeg_decode_scan(d, r.out);
    return 1;
}

const char* gvm_hmi_jpeg_error() { return g_jpeg.decoder.error; }

int gvm_hmi_request_jpeg_decode(const gvm_app_context* ctx, int32_t photo_id, std::span<const uint8_t> file) {
    if (!ctx || !g_jpeg.input || !g_jpeg.request || !g_jpeg.thread) return 0;
    if (photo_id == g_jpeg.last_photo || file.size() >= GVM_JPEG_INPUT_SIZE) return 0;
    if (gvm_hmi_photo_decode_state() == GVM_PHOTO_REQUESTED) return 0;
    std::memcpy(g_jpeg.input, file.data(), file.size());
    g_jpeg.last_photo = photo_id;
    size_t bound = gvm_hmi_bitmap_buffer_size();
    g_jpeg.pending = {file.size(), bound ? bound : GVM_JPEG_INPUT_SIZE, output_for(*ctx)};
    // The state and the done event before the request: the thread's answer
    // comes after both.
    gvm_hmi_set_photo_decode_state(GVM_PHOTO_REQUESTED);
    plat_event_reset(g_jpeg.done);
    plat_event_set(g_jpeg.request);
    return 1;
}

void gvm_hmi_forget_jpeg_photo() {
    g_jpeg.last_photo = -1;
    if (g_jpeg.done) plat_event_reset(g_jpeg.done);
}

bool gvm_hmi_jpeg_decoded() { return g_jpeg.done && plat_event_wait(g_jpeg.done, 0); }

void gvm_hmi_set_photo_decode_state(int state) { g_jpeg.photo_state.store(state, std::memory_order_release); }

int gvm_hmi_photo_decode_state() { return g_jpeg.photo_state.load(std::memory_order_acquire); }
