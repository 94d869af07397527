// Fuzzes the history track list over stored records: random bytes become
// the five track records, their count and the track being recorded, as the
// shell's load lets them through (point counts 0..1000, names cut to 19
// characters, five tracks at most); then the list opens, rows are pressed
// (a track shown), a track is renamed, the recording is stored and a track
// deleted at a random index.  The count must stay within 0..5, every name
// end inside its field and no stored track be without points after a
// recording with points was stored.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"

namespace {

gvm_gps_track g_tracks[GVM_HISTORY_TRACKS];
gvm_gps_track g_recording, g_displayed;
int16_t g_count = 0;
uint8_t g_selected[GVM_HISTORY_TRACKS];
gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "track_records: %s\n", what);
    std::abort();
}

void setup() {
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_car;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_screen_hooks h;
    h.save_params = [](uint32_t) { return 0; };
    h.track_store = [] {
        gvm_track_store t;
        t.tracks = reinterpret_cast<uint8_t*>(g_tracks);
        t.count = &g_count;
        t.displayed = reinterpret_cast<uint8_t*>(&g_displayed);
        t.selected = g_selected;
        return t;
    };
    h.recording_track = [] { return reinterpret_cast<uint8_t*>(&g_recording); };
    h.save_track_title = [](int) { return 0; };
    gvm_hmi_set_screen_hooks(h);
}

// What the shell's load keeps of a record: a count within 0..1000 and a
// name cut to 19 characters.
void as_loaded(gvm_gps_track& t) {
    t.count = static_cast<int16_t>(std::clamp<int>(t.count, 0, GVM_GPS_TRACK_POINTS));
    t.name[19] = 0;
}

void check() {
    if (g_count < 0 || g_count > GVM_HISTORY_TRACKS) fail("the track count left 0..5");
    for (const gvm_gps_track& t : g_tracks)
        if (std::find(std::begin(t.name), std::end(t.name), u'\0') == std::end(t.name)) fail("a name runs on");
    const gvm_track_list_state& s = gvm_hmi_track_state();
    if (s.selected < 0 || s.selected > GVM_NO_TRACK) fail("the selection left its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 8) return 0;
    std::memset(g_tracks, 0, sizeof g_tracks);
    std::memset(&g_recording, 0, sizeof g_recording);
    const uint8_t count = data[0] % (GVM_HISTORY_TRACKS + 1);
    const uint8_t row = data[1], other = data[2], removed = data[3];
    g_settings.fix_status = data[4] & 1;
    data += 8;
    size -= 8;
    // The records' heads (count, flag, name) and a few points from the bytes.
    constexpr size_t head = 44 + 16;
    gvm_gps_track* records[GVM_HISTORY_TRACKS + 1] = {&g_tracks[0], &g_tracks[1], &g_tracks[2],
                                                       &g_tracks[3], &g_tracks[4], &g_recording};
    for (gvm_gps_track* t : records) {
        const size_t n = std::min(size, head);
        std::memcpy(t, data, n);
        data += n;
        size -= n;
        as_loaded(*t);
    }
    g_count = count;
    gvm_hmi_reset_track_screens();
    gvm_hmi_track_list_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    gvm_hmi_track_list_action(GVM_TRACKS_LIST + 2 + row % 6);
    gvm_hmi_track_list_action(GVM_TRACKS_LIST + 2 + other % 6);
    check();
    gvm_hmi_track_write_shown();
    std::memcpy(gvm_hmi_track_state().rename, g_recording.name, sizeof g_recording.name);
    gvm_hmi_track_rename_apply();
    const bool stores = g_recording.count > 0;
    gvm_hmi_track_save_current();
    check();
    for (int i = 0; stores && i < g_count; ++i)
        if (g_tracks[i].count <= 0) fail("a track without points was kept");
    gvm_hmi_track_delete(removed);
    check();
    gvm_hmi_track_list_action(GVM_TRACKS_RECORD);
    gvm_hmi_track_list_action(GVM_TRACKS_RECORD);
    check();
    return 0;
}
