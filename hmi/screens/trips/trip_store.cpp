// The saved trips in the shell's buffers: records read with their counts,
// names and route mode held to what the screens may use, appended, put,
// found by name, and the save as trip's insertion at the head of the list
// with its undo.
#include <algorithm>
#include <cstring>
#include <string>

#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trip_screens.h"

namespace {

constexpr size_t k_record = sizeof(gvm_trip_record);
constexpr int k_name_units = 20;

// The insertion the name input may still cancel: whether one is pending,
// whether the list was full before it (its last record kept), whether a
// save of the trips came after it.
struct insert_state {
    bool pending = false;
    bool was_full = false;
    bool saved = false;
    gvm_trip_record kept{};
};
insert_state g_insert;

void end_name(char16_t* name) { name[k_name_units - 1] = 0; }

void end_slot(gvm_route_point_slot& s) { end_name(s.name); }

int16_t* count_word() { return gvm_hmi_screens_trip_store().count; }

uint8_t* table() { return gvm_hmi_screens_trip_store().trips; }

}  // namespace

uint16_t gvm_hmi_trip_mode_or_default(int32_t mode) {
    switch (mode) {
        case GVM_TRIP_MODE_RECOMMENDED:
        case GVM_TRIP_MODE_HIGHWAYS:
        case GVM_TRIP_MODE_SHORTEST:
        case GVM_TRIP_MODE_FEWEST_TOLLS:
            return static_cast<uint16_t>(mode);
        default:
            return GVM_TRIP_MODE_RECOMMENDED;
    }
}

gvm_trip_record gvm_hmi_trip_sanitized(const uint8_t* bytes) {
    gvm_trip_record r{};
    if (!bytes) return r;
    std::memcpy(&r, bytes, k_record);
    end_name(r.name);
    for (gvm_route_point_slot& s : r.via) end_slot(s);
    for (gvm_route_point_slot& s : r.avoid) end_slot(s);
    end_slot(r.start);
    end_slot(r.dest);
    r.via_count = std::clamp<int32_t>(r.via_count, 0, GVM_TRIP_VIAS);
    r.avoid_count = std::clamp<int32_t>(r.avoid_count, 0, GVM_TRIP_AVOIDS);
    r.route_mode = gvm_hmi_trip_mode_or_default(r.route_mode);
    return r;
}

int gvm_hmi_trip_count() {
    const int16_t* n = count_word();
    return n && table() ? std::clamp<int>(*n, 0, GVM_TRIPS_MAX) : 0;
}

uint8_t* gvm_hmi_trip_bytes(int i) {
    uint8_t* t = table();
    if (!t || i < 0 || i >= gvm_hmi_trip_count()) return nullptr;
    return t + static_cast<size_t>(i) * k_record;
}

bool gvm_hmi_trip_get(int i, gvm_trip_record* out) {
    const uint8_t* b = gvm_hmi_trip_bytes(i);
    if (!b || !out) return false;
    *out = gvm_hmi_trip_sanitized(b);
    return true;
}

void gvm_hmi_trip_put(int i, const gvm_trip_record& record) {
    if (uint8_t* b = gvm_hmi_trip_bytes(i)) std::memcpy(b, &record, k_record);
}

bool gvm_hmi_trip_append(const gvm_trip_record& record) {
    int16_t* n = count_word();
    uint8_t* t = table();
    const int count = gvm_hmi_trip_count();
    if (!n || !t || count >= GVM_TRIPS_MAX) return false;
    std::memcpy(t + static_cast<size_t>(count) * k_record, &record, k_record);
    *n = static_cast<int16_t>(count + 1);
    return true;
}

int gvm_hmi_trip_find_name(const char16_t* name) {
    if (!name) return -1;
    char16_t wanted[k_name_units] = {};
    std::copy_n(name, k_name_units, wanted);
    end_name(wanted);
    const size_t units = std::char_traits<char16_t>::length(wanted);
    for (int j = 0; j < gvm_hmi_trip_count(); ++j) {
        char16_t have[k_name_units];
        std::memcpy(have, gvm_hmi_trip_bytes(j), sizeof have);
        end_name(have);
        if (std::char_traits<char16_t>::length(have) == units && std::equal(have, have + units, wanted)) return j;
    }
    return -1;
}

uint8_t* gvm_hmi_trip_ticks() { return table() ? gvm_hmi_screens_trip_store().selected : nullptr; }

void gvm_hmi_trip_insert_first(const gvm_trip_record& record) {
    int16_t* n = count_word();
    uint8_t* t = table();
    if (!n || !t) return;
    const int count = gvm_hmi_trip_count();
    g_insert = {};
    g_insert.pending = true;
    g_insert.was_full = count >= GVM_TRIPS_MAX;
    if (g_insert.was_full) std::memcpy(&g_insert.kept, t + (GVM_TRIPS_MAX - 1) * k_record, k_record);
    const int moved = std::min(count, GVM_TRIPS_MAX - 1);
    std::memmove(t + k_record, t, static_cast<size_t>(moved) * k_record);
    std::memcpy(t, &record, k_record);
    *n = static_cast<int16_t>(std::min(count + 1, GVM_TRIPS_MAX));
}

void gvm_hmi_trip_note_save(uint32_t mask) {
    if (g_insert.pending && (mask & GVM_SAVE_TRIPS) != 0) g_insert.saved = true;
}

void gvm_hmi_trip_insert_done() { g_insert = {}; }

void gvm_hmi_trip_undo_insert() {
    if (!g_insert.pending) return;
    int16_t* n = count_word();
    uint8_t* t = table();
    const insert_state was = g_insert;
    g_insert = {};
    const int count = gvm_hmi_trip_count();
    if (!n || !t || count < 1) return;
    std::memmove(t, t + k_record, static_cast<size_t>(count - 1) * k_record);
    if (was.was_full) {
        std::memcpy(t + (GVM_TRIPS_MAX - 1) * k_record, &was.kept, k_record);
    } else {
        std::memset(t + static_cast<size_t>(count - 1) * k_record, 0, k_record);
        *n = static_cast<int16_t>(count - 1);
    }
    // The file got the inserted trip while the name was refused: it gets
    // the list as it was again.
    if (was.saved) gvm_hmi_screens_save(GVM_SAVE_TRIPS);
}

void gvm_hmi_reset_trip_screens() {
    g_insert = {};
    gvm_hmi_reset_trip_plan();
    gvm_hmi_reset_trip_list();
    gvm_hmi_reset_trip_transfer();
}
