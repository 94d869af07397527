// The history track list: the last five finished tracks, oldest first.  A
// finished recording enters it under its default name (the local time of
// the fix, or "未命名" 1 to 5 without one) or a typed one; the sixth drops
// the oldest; a track without points is never kept.  Delete, rename and
// the shown flags the list screen writes back.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/text/string_utils.h"

namespace {

gvm_track_list_state g;

constexpr int k_name_units = 20;  // 19 characters and the terminator
constexpr int k_unnamed_last = 5;

// Copies a name of at most 19 characters; the rest of the field is zero.
void put_name(char16_t* dst, const char16_t* src) {
    int n = 0;
    for (; src && n < k_name_units - 1 && src[n]; ++n) dst[n] = src[n];
    std::fill(dst + n, dst + k_name_units, u'\0');
}

// Names compared within their 20 units, whatever their terminators.
bool same_name(const char16_t* a, const char16_t* b) {
    for (int i = 0; i < k_name_units; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

int16_t* count_word() { return gvm_hmi_screens_track_store().count; }

void set_count(int n) {
    if (int16_t* c = count_word()) *c = static_cast<int16_t>(n);
}

void clear_track(int i) {
    if (gvm_gps_track* t = gvm_hmi_history_track(i)) std::memset(t, 0, sizeof *t);
}

// Track i and its shown flag leave; the ones behind move down; the freed
// last record and its flag are cleared.
void remove_at(int i) {
    const int n = gvm_hmi_history_track_count();
    if (i < 0 || i >= n) return;
    for (int k = i; k + 1 < n; ++k) {
        std::memcpy(gvm_hmi_history_track(k), gvm_hmi_history_track(k + 1), sizeof(gvm_gps_track));
        g.shown[static_cast<size_t>(k)] = g.shown[static_cast<size_t>(k + 1)];
    }
    clear_track(n - 1);
    g.shown[static_cast<size_t>(n - 1)] = 0;
    set_count(n - 1);
}

void add_recording() {
    const gvm_gps_track* rec = gvm_hmi_recording_track();
    if (!rec || !gvm_hmi_history_track(0)) return;
    int n = gvm_hmi_history_track_count();
    if (n >= GVM_HISTORY_TRACKS) {
        remove_at(0);
        n = GVM_HISTORY_TRACKS - 1;
    }
    gvm_gps_track* t = gvm_hmi_history_track(n);
    std::memcpy(t, rec, sizeof *t);
    t->count = std::clamp<int16_t>(t->count, 0, GVM_GPS_TRACK_POINTS);
    t->flag = 0;
    t->name[k_name_units - 1] = 0;
    g.shown[static_cast<size_t>(n)] = 0;
    set_count(n + 1);
    for (int i = gvm_hmi_history_track_count() - 1; i >= 0; --i)
        if (gvm_hmi_history_track(i)->count <= 0) remove_at(i);
}

bool recording_has_points() {
    const gvm_gps_track* rec = gvm_hmi_recording_track();
    return rec && rec->count > 0;
}

}  // namespace

gvm_track_list_state& gvm_hmi_track_state() { return g; }

gvm_gps_track* gvm_hmi_history_track(int index) {
    const gvm_track_store s = gvm_hmi_screens_track_store();
    if (!s.tracks || index < 0 || index >= GVM_HISTORY_TRACKS) return nullptr;
    return reinterpret_cast<gvm_gps_track*>(s.tracks + sizeof(gvm_gps_track) * static_cast<size_t>(index));
}

int gvm_hmi_history_track_count() {
    const gvm_track_store s = gvm_hmi_screens_track_store();
    if (!s.tracks || !s.count) return 0;
    return std::clamp<int>(*s.count, 0, GVM_HISTORY_TRACKS);
}

gvm_gps_track* gvm_hmi_recording_track() {
    return reinterpret_cast<gvm_gps_track*>(gvm_hmi_screens_recording_track());
}

void gvm_hmi_default_track_name() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (s && s->fix_status == GVM_GPS_STATUS_VALID) {
        put_name(g.new_name, gvm_gps_format_local_time_name());
        return;
    }
    // The oldest of five is about to be dropped: its name is free again.
    const int n = gvm_hmi_history_track_count();
    const int first = n == GVM_HISTORY_TRACKS ? 1 : 0;
    for (int k = 1; k <= k_unnamed_last; ++k) {
        gvm_hmi_format_text(g.new_name, k_name_units, "%s%d", u"未命名", k);
        bool taken = false;
        for (int i = first; i < n && !taken; ++i) taken = same_name(gvm_hmi_history_track(i)->name, g.new_name);
        if (!taken) break;
    }
    g.new_name[k_name_units - 1] = 0;
}

void gvm_hmi_track_save_current() {
    if (!recording_has_points()) return;
    gvm_hmi_default_track_name();
    put_name(gvm_hmi_recording_track()->name, g.new_name);
    add_recording();
}

void gvm_hmi_track_save_current_as(const char16_t* name) {
    if (!recording_has_points()) return;
    put_name(gvm_hmi_recording_track()->name, name);
    add_recording();
}

void gvm_hmi_track_delete(uint16_t index) {
    const int n = gvm_hmi_history_track_count();
    const int i = index;
    if (i >= n) return;
    if (i < n - 1) {
        remove_at(i);
        g.shown[static_cast<size_t>(i)] = 1;
    } else {
        remove_at(i);
        if (i > 0) g.shown[static_cast<size_t>(i - 1)] = 1;
    }
    gvm_hmi_screens_save(GVM_SAVE_HISTORY_TRACKS);
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
    const int left = gvm_hmi_history_track_count();
    if (g.selected == left) g.selected = static_cast<int16_t>(left - 1);
    if (left == 0) {
        g.selected = GVM_NO_TRACK;
        g.focus = GVM_TRACKS_BACK;
    }
}

void gvm_hmi_track_write_shown() {
    const int n = gvm_hmi_history_track_count();
    for (int i = 0; i < n; ++i) gvm_hmi_history_track(i)->flag = g.shown[static_cast<size_t>(i)];
    if (gvm_gps_track* rec = gvm_hmi_recording_track()) rec->flag = g.recording;
    gvm_hmi_screens_save(GVM_SAVE_BOTH_TRACKS);
}

void gvm_hmi_track_rename_apply() {
    if (g.selected < 0 || g.selected >= gvm_hmi_history_track_count()) return;
    g.rename[k_name_units - 1] = 0;
    put_name(gvm_hmi_history_track(g.selected)->name, g.rename);
    if (const auto title = gvm_hmi_screen_hooks().save_track_title) title(g.selected);
}
