#pragma once
// The JPEG decode thread and its requester side.  The user-interface thread
// copies a junction photograph into the decoder's input buffer and sets the
// request event; the decode thread decodes it into the backup surface and
// sets the done event when the picture is there.  One request at a time:
// the photo decode state says whether one is in hand.
#include <cstddef>
#include <cstdint>
#include <span>

struct gvm_app_context;
struct plat_thread;

// Photo decode state: 0 idle, 1 requested, 2 decoded (or failed).
enum gvm_photo_decode_state : int {
    GVM_PHOTO_IDLE = 0,
    GVM_PHOTO_REQUESTED = 1,
    GVM_PHOTO_DECODED = 2,
};

// Start-up, before the thread starts: the request and done events (manual
// reset).  0 when either cannot be made, else 1.
int gvm_hmi_create_jpeg_events();
// Start-up: the input buffer (GVM_JPEG_INPUT_SIZE bytes, owned by the
// caller until the thread has stopped) and the surface slot the pictures go
// to (the backup surface).
void gvm_hmi_set_jpeg_buffers(uint8_t* input, int output_slot);
// Starts the decode thread when none runs.
void gvm_hmi_start_jpeg_thread();
// Shutdown: asks the thread to end after the decode in hand and waits for
// it a bounded time.
void gvm_hmi_stop_jpeg_thread();
// Shutdown, after the stop: closes both events; 1.
int gvm_hmi_close_jpeg_events();
bool gvm_hmi_jpeg_thread_running();

// The thread procedure: waits for a request, decodes, signals.
void gvm_hmi_jpeg_thread(plat_thread* self, void* arg);
// Decodes the file handed over last: 0 when its header is refused (the
// reason in gvm_hmi_jpeg_error), else 1 with the picture in the output.
int gvm_hmi_decode_pending_jpeg();
const char* gvm_hmi_jpeg_error();

// Requester side, user-interface thread.  Hands `file` over when `photo_id`
// differs from the last photo handed over, the file is below
// GVM_JPEG_INPUT_SIZE bytes and no decode is in hand; the picture is decoded
// for the screen size and resolution class in force now.  1 when handed
// over, else 0.
int gvm_hmi_request_jpeg_decode(const gvm_app_context* ctx, int32_t photo_id, std::span<const uint8_t> file);
// True once the picture of the last request is in the backup surface (the
// done event, tested without waiting).
bool gvm_hmi_jpeg_decoded();
// Forgets the photo handed over last and resets the done event: the next
// request is handed over whatever its id, and no picture counts as ready.
void gvm_hmi_forget_jpeg_photo();
void gvm_hmi_set_photo_decode_state(int state);
int gvm_hmi_photo_decode_state();
