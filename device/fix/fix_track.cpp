// Track recording and the default track name.
#include <cstdio>

#include "device/fix/fix_state.h"
#include "device/gps/gps_clock.h"
#include "engine/base/geometry/trigonometry.h"

using namespace gvm_fix;

namespace {

// Shared by all calls of gvm_gps_format_local_time_name(), so a returned name lasts only until the
// next call and must be copied to be kept.
char16_t g_time_name[32];

bool same_point(const gvm_point& p, int32_t x, int32_t y) { return p.x == x && p.y == y; }

// The recording track under the default name (the fix time).
void name_by_time(gvm_gps_track& track) {
    // The rest of the field is zeroed after the copy, which ends the text and removes the tail of
    // a longer earlier name.
    const char16_t* name = gvm_gps_format_local_time_name();
    size_t i = 0;
    for (; i + 1 < std::size(track.name) && name[i]; ++i) track.name[i] = name[i];
    for (; i < std::size(track.name); ++i) track.name[i] = 0;
}

// Any non-null name, even an empty one, goes to the save-as hook. Otherwise the track must get its
// name first, as the plain save hook is passed none.
void store(gvm_gps_track& track, const char16_t* name) {
    if (name) {
        if (hooks().track_save_current_as) hooks().track_save_current_as(name);
        return;
    }
    name_by_time(track);
    if (hooks().track_save_current) hooks().track_save_current();
}

void begin_at_car(gvm_gps_track& track, const gvm_car_state& car) {
    track.points[0] = {car.x, car.y};
    track.count = 1;
}

// name: null for the default name.
void record(const char16_t* name) {
    gvm_app_context* ctx = context();
    gvm_gps_track* track = hooks().recording_track ? hooks().recording_track() : nullptr;
    if (!ctx || !track) return;
    const gvm_car_state& car = *ctx->car;
    const gvm_route_point_slot& start = ctx->settings->start;
    // Nothing is recorded or stored while the car stands exactly on the start point.
    if (car.x == start.x && car.y == start.y) return;
    // A count read from a damaged file is taken within the record.
    int16_t n = track->count < 0 ? 0 : (track->count > GVM_GPS_TRACK_POINTS ? GVM_GPS_TRACK_POINTS : track->count);
    track->count = n;
    // With the flag at 0 no point is added. A track of two or more points is stored unless it
    // already was, and the default path then empties it so that the next call finds nothing to
    // store.
    if (track->flag == 0) {
        if (n > 1 && !gvm_gps_track_is_saved()) store(*track, name);
        // The name input keeps the stored track in place.
        if (!name) track->count = 0;
        return;
    }
    // A full track is stored and restarted at the car, which also keeps the append below within
    // the array.
    if (n >= GVM_GPS_TRACK_POINTS) {
        store(*track, name);
        begin_at_car(*track, car);
        return;
    }
    if (ctx->settings->fix_status != GVM_GPS_STATUS_VALID) return;
    if (n == 0) {
        begin_at_car(*track, car);
        return;
    }
    const gvm_point& last = track->points[n - 1];
    // Cut to whole metres before the comparison, so 9.9 m counts as 9.
    const auto metres = static_cast<int32_t>(gvm_geo_distance_double(last.x, last.y, car.x, car.y));
    if (metres < GVM_GPS_TRACK_STEP_M) return;
    // The stored track already holds this one, so the next point opens a new track instead of
    // extending it.
    if (gvm_gps_track_is_saved()) {
        begin_at_car(*track, car);
        return;
    }
    track->points[n] = {car.x, car.y};
    track->count = static_cast<int16_t>(n + 1);
    if (track->count % GVM_GPS_TRACK_SAVE_EVERY == 0) save(GVM_GPS_SAVE_RECORDING_TRACK);
}

}  // namespace

void gvm_gps_record_track_point() { record(nullptr); }
// Null becomes an empty name, because record() takes null as the request for the default name.
void gvm_gps_record_track_point_named(const char16_t* name) { record(name ? name : u""); }

int gvm_gps_track_is_saved() {
    const gvm_gps_track* track = hooks().recording_track ? hooks().recording_track() : nullptr;
    const gvm_gps_track* stored = hooks().newest_stored_track ? hooks().newest_stored_track() : nullptr;
    if (!track || !stored || track->count < 1 || stored->count < 1) return 0;
    // Only the first points are compared, so a track that has grown since it was stored still
    // counts as saved.
    return same_point(stored->points[0], track->points[0].x, track->points[0].y) ? 1 : 0;
}

const char16_t* gvm_gps_format_local_time_name() {
    gvm_gps_local_time t{};
    gvm_hmi_get_gps_local_time(&t, nullptr);
    char narrow[std::size(g_time_name)];
    // Numbers are not padded: 5 March 2024, 08:07:09 gives "2024_3_5_8_7_9".
    const int n = std::snprintf(narrow, sizeof narrow, "%d_%d_%d_%d_%d_%d", t.year, t.month, t.day, t.hour, t.minute,
                                t.second);
    int i = 0;
    // snprintf returns the full length even when it cut the text, hence the second bound; a
    // negative result leaves an empty name.
    for (; i < n && i + 1 < static_cast<int>(std::size(g_time_name)); ++i) g_time_name[i] = static_cast<char16_t>(narrow[i]);
    g_time_name[i] = 0;
    return g_time_name;
}
