/*
 * Puts one preset, a line already split into words, into the running program's own records and
 * then saves the parameter part they belong to. The first word picks the branch in write_preset;
 * the words after it are read by position. Kinds that add to a list write the record behind the
 * last one and then raise the count, while the others overwrite a fixed place. The helpers change
 * memory only, and the save comes last in each branch, so a kind that adds many records saves
 * once.
 */
#include "tools/screens/lib/preset_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/render/3d/renderer_3d.h"
#include "hmi/toolkit/app_context.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "tools/screens/lib/presets.h"

namespace screens {
namespace {

// Offsets in the stored records that the presets fill.
constexpr size_t k_point_name = 8, k_point_icon = 52, k_point_group = 54;
constexpr size_t k_place_name = 8;
constexpr size_t k_group_name = 4;
constexpr size_t k_track_flag = 2, k_track_name = 4, k_track_points = 44;
// A saved route holds its name first, then ten via slots with their count, the start, the
// destination, ten avoid slots with their count, and the route mode. A slot takes 52 bytes: 604 +
// 52 = 656 for the destination, and 656 + 52 = 708 for the avoid points.
constexpr size_t k_trip_via = 80, k_trip_via_count = 600, k_trip_start = 604, k_trip_dest = 656;
constexpr size_t k_trip_avoid = 708, k_trip_avoid_count = 1228, k_trip_route_mode = 1232;
// Twenty UTF-16 units, the last of them for the terminator.
constexpr size_t k_name_bytes = 40;
// Generated user points stand this far apart east of the map centre.
constexpr int32_t k_point_spacing = 3000;

// Reading stops at the first character that is not part of a number, so a word without leading
// digits gives 0.
int32_t number(const std::string& s) { return static_cast<int32_t>(std::strtoll(s.c_str(), nullptr, 10)); }

// Puts a name back together that was split at its spaces: the words "Main" and "Street" from index
// 4 on give "Main Street". When no word is left the name is empty.
std::string joined(const std::vector<std::string>& w, size_t from) {
    std::string out;
    for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
}

// A UTF-16 name of at most 19 characters, zero-padded to 40 bytes.
void put_name(uint8_t* at, const std::string& name) {
    char16_t units[k_name_bytes / 2] = {};
    gvm_sys_utf8_to_utf16(name.c_str(), std::size(units), units);
    // All 20 units are written, zeros included, so a shorter name leaves nothing of a longer one
    // that stood there before.
    for (size_t i = 0; i < std::size(units); ++i) gvm_put_u16(at + 2 * i, units[i]);
}

// Clears the slot before filling it, so nothing of an earlier point remains. The set mark written
// last is what set_slots counts; a slot without it does not count as a point.
void put_slot(uint8_t* at, int32_t x, int32_t y, const std::string& name) {
    std::memset(at, 0, sizeof(gvm_route_point_slot));
    gvm_put_u32(at + offsetof(gvm_route_point_slot, x), static_cast<uint32_t>(x));
    gvm_put_u32(at + offsetof(gvm_route_point_slot, y), static_cast<uint32_t>(y));
    put_name(at + offsetof(gvm_route_point_slot, name), name);
    gvm_put_u16(at + offsetof(gvm_route_point_slot, set), 1);
}

// A saved route after those there: start, destination, no via or avoid
// point, the recommended route mode.
bool add_trip(int32_t sx, int32_t sy, const std::string& start, int32_t dx, int32_t dy, const std::string& dest,
              const std::string& name, std::string* why) {
    gvm_user_data& d = gvm_hmi_user_data();
    // The cast turns a negative count into a huge one, so the same test also refuses it before it
    // is used to find the record.
    if (static_cast<size_t>(d.route_count) >= GVM_SAVED_ROUTES_MAX) return *why = "the saved routes are full", false;
    uint8_t* r = d.routes.data() + static_cast<size_t>(d.route_count) * GVM_SAVED_ROUTE_SIZE;
    // Zeroing the whole record also leaves the ten via and ten avoid slots unset, which agrees
    // with the two zero counts below.
    std::memset(r, 0, GVM_SAVED_ROUTE_SIZE);
    put_name(r, name);
    put_slot(r + k_trip_start, sx, sy, start);
    put_slot(r + k_trip_dest, dx, dy, dest);
    gvm_put_u32(r + k_trip_via_count, 0);
    gvm_put_u32(r + k_trip_avoid_count, 0);
    gvm_put_u32(r + k_trip_route_mode, 1);
    // Ties the offsets to the real slot size: 80 + 10 * 52 = 600 and 708 + 10 * 52 = 1228. A slot
    // that changes size stops the build here instead of shifting the fields unnoticed.
    static_assert(k_trip_via + 10 * sizeof(gvm_route_point_slot) == k_trip_via_count);
    static_assert(k_trip_avoid + 10 * sizeof(gvm_route_point_slot) == k_trip_avoid_count);
    // Raised only once the record is complete; a refused trip leaves both list and count as they
    // were. Saving is left to the caller.
    ++d.route_count;
    return true;
}

// The lookup gives the field and the index within it that the name stands for. A name that is not
// in the table leaves the record untouched.
void put_field(uint8_t* record, const std::vector<preset_field>& fields, const std::string& name,
               const std::string& value) {
    int index = 0;
    std::string unused;
    if (const preset_field* f = find_preset_field(fields, name, &index, &unused))
        put_preset_field(record, *f, index, value);
}

// A track record: its point count, its flag word (a stored track: shown;
// the track being recorded: recording on), its name and its points.
void put_track(uint8_t* t, const std::vector<std::string>& w, uint16_t flag = 0) {
    std::memset(t, 0, GVM_TRACK_SIZE);
    // The words are the kind, the name, then x and y in pairs: eight words give three points, and
    // an odd word at the end is dropped. There must be at least the kind and the name, as the
    // subtraction is unsigned and would wrap.
    const size_t points = (w.size() - 2) / 2;
    gvm_put_u16(t, static_cast<uint32_t>(points));
    gvm_put_u16(t + k_track_flag, flag);
    put_name(t + k_track_name, w[1]);
    for (size_t i = 0; i < points; ++i) {
        // Each point takes 8 bytes, x then y, so the third one starts at 44 + 16 = 60.
        gvm_put_u32(t + k_track_points + 8 * i, static_cast<uint32_t>(number(w[2 + 2 * i])));
        gvm_put_u32(t + k_track_points + 8 * i + 4, static_cast<uint32_t>(number(w[3 + 2 * i])));
    }
}

// Appends one point to the address book in memory and leaves saving to the caller, so a run of
// points is saved once. The book may not exist yet, so the pointer is tested before the count.
bool add_user_point(int32_t x, int32_t y, int group, const std::string& name, std::string* why, int16_t icon = 0) {
    gvm_user_data& d = gvm_hmi_user_data();
    uint8_t* points = gvm_hmi_user_points();
    if (!points) return *why = "the program has no address book yet", false;
    if (static_cast<size_t>(d.user_point_count) >= GVM_USER_POINTS_MAX) return *why = "the address book is full", false;
    uint8_t* p = points + static_cast<size_t>(d.user_point_count) * GVM_USER_POINT_SIZE;
    std::memset(p, 0, GVM_USER_POINT_SIZE);
    gvm_put_u32(p, static_cast<uint32_t>(x));
    gvm_put_u32(p + 4, static_cast<uint32_t>(y));
    put_name(p + k_point_name, name);
    gvm_put_u16(p + k_point_group, static_cast<uint32_t>(group));
    gvm_put_u16(p + k_point_icon, static_cast<uint16_t>(icon));
    ++d.user_point_count;
    return true;
}

// The route point slot of the settings record that SLOT names.
gvm_route_point_slot* settings_slot(gvm_settings* s, const std::string& slot) {
    // Via and avoid slots are numbered from 1: "via3" skips three letters and gives via[2],
    // "avoid1" skips five and gives avoid[0]. Any name that is not start, dest or via is taken as
    // an avoid point, so the caller must pass a valid one.
    if (slot == "start") return &s->start;
    if (slot == "dest") return &s->dest;
    const bool via = slot.rfind("via", 0) == 0;
    const int i = std::atoi(slot.c_str() + (via ? 3 : 5)) - 1;
    return via ? &s->via[i] : &s->avoid[i];
}

// Counts afresh instead of adding one, so writing the same slot twice still counts it once.
uint16_t set_slots(const gvm_route_point_slot* slots, size_t n) {
    return static_cast<uint16_t>(
        std::count_if(slots, slots + n, [](const gvm_route_point_slot& s) { return s.set != 0; }));
}

// Turns a save code into the bool and reason that write_preset returns; why is left alone on
// success.
bool saved(int r, const char* what, std::string* why) {
    if (r == GVM_PARAM_OK) return true;
    *why = std::string("saving ") + what + " failed (code " + std::to_string(r) + ")";
    return false;
}

}  // namespace

// False with the reason in why when the records are not there, a list is full or the save fails.
// The number of words is not checked here, so w must hold all the words its kind reads. A kind
// that no branch matches is handled as a trip. Memory is changed before the save, so after a
// failed save the running program still has the new values.
bool write_preset(const std::vector<std::string>& w, std::string* why) {
    gvm_settings* settings = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!settings || !nav) return *why = "the program has no settings record", false;
    gvm_user_data& d = gvm_hmi_user_data();
    const std::string& kind = w[0];
    if (kind == "setting") {
        put_field(reinterpret_cast<uint8_t*>(settings), preset_setting_fields(), w[1], w[2]);
        // A preset is the user's choice: it replaces the transition switch
        // a 3D side that could not start kept for the parameter file.
        if (w[1] == "transition_effects") gvm_3d_forget_cleared_transition();
        return saved(gvm_hmi_save_params(GVM_SAVE_SETTINGS), "the settings", why);
    }
    if (kind == "nav") {
        put_field(reinterpret_cast<uint8_t*>(nav), preset_nav_fields(), w[1], w[2]);
        return saved(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), "the navigation state", why);
    }
    if (kind == "route-point") {
        // The name is everything from the fifth word on, so it may contain spaces.
        put_slot(reinterpret_cast<uint8_t*>(settings_slot(settings, w[1])), number(w[2]), number(w[3]), joined(w, 4));
        // Both counts are refreshed whichever slot was written; for a start or destination they
        // come out as the number of slots already set.
        settings->via_count = set_slots(settings->via, std::size(settings->via));
        settings->avoid_count = set_slots(settings->avoid, std::size(settings->avoid));
        return saved(gvm_hmi_save_params(GVM_SAVE_SETTINGS), "the settings", why);
    }
    if (kind == "history") {
        // The count is tested for a negative value too, as it becomes the index of the new entry.
        if (settings->history_count < 0 || static_cast<size_t>(settings->history_count) >= GVM_HISTORY_ENTRIES)
            return *why = "the destination history is full", false;
        gvm_history_entry& e = settings->history[settings->history_count];
        auto* raw = reinterpret_cast<uint8_t*>(&e);
        std::memset(raw, 0, sizeof e);
        gvm_put_u32(raw + offsetof(gvm_history_entry, x), static_cast<uint32_t>(number(w[2])));
        gvm_put_u32(raw + offsetof(gvm_history_entry, y), static_cast<uint32_t>(number(w[3])));
        put_name(raw + offsetof(gvm_history_entry, name), joined(w, 4));
        // Set after the name, so this byte is 0 whatever put_name wrote there.
        raw[offsetof(gvm_history_entry, name_end)] = 0;
        // Only the first letter of the word is stored as the kind.
        e.kind = w[1][0];
        ++settings->history_count;
        return saved(gvm_hmi_save_params(GVM_SAVE_SETTINGS), "the settings", why);
    }
    if (kind == "user-point") {
        if (!add_user_point(number(w[1]), number(w[2]), number(w[3]), joined(w, 4), why)) return false;
        return saved(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), "the address book", why);
    }
    if (kind == "user-point-icon") {
        // The fourth word is the icon here, not the group as in user-point; the group is fixed at
        // 0.
        if (!add_user_point(number(w[1]), number(w[2]), 0, joined(w, 4), why, static_cast<int16_t>(number(w[3]))))
            return false;
        return saved(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), "the address book", why);
    }
    if (kind == "user-points") {
        // Points are numbered from 1 and start one step away from the map centre: with 3000
        // between them, "Point 3" lies 9000 east at the centre's height.
        const int n = number(w[1]);
        for (int i = 1; i <= n; ++i)
            if (!add_user_point(settings->map_centre_x + i * k_point_spacing, settings->map_centre_y, 0,
                                "Point " + std::to_string(i), why))
                return false;
        return saved(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), "the address book", why);
    }
    if (kind == "group") {
        if (static_cast<size_t>(d.group_count) >= GVM_GROUPS_MAX) return *why = "the address groups are full", false;
        uint8_t* g = d.groups.data() + static_cast<size_t>(d.group_count) * GVM_GROUP_SIZE;
        std::memset(g, 0, GVM_GROUP_SIZE);
        // A new group's number: one past the highest there.
        uint32_t id = 0;
        // Numbers 0 and 4 give 5, and the first group of an empty list gets 0. The count is raised
        // only after this, so the loop does not read the new record itself.
        for (int16_t i = 0; i < d.group_count; ++i)
            id = std::max(id, gvm_get_u32(d.groups.data() + static_cast<size_t>(i) * GVM_GROUP_SIZE) + 1);
        gvm_put_u32(g, id);
        put_name(g + k_group_name, joined(w, 1));
        ++d.group_count;
        return saved(gvm_hmi_save_params(GVM_SAVE_ADDRESS_GROUPS), "the address groups", why);
    }
    if (kind == "place") {
        // Places are numbered from 1 and have no count: place 2 is the second record, overwritten
        // where it stands. Only position and name are written, so the rest of the record keeps its
        // content.
        uint8_t* p = d.places.data() + static_cast<size_t>(number(w[1]) - 1) * GVM_PLACE_SIZE;
        gvm_put_u32(p, static_cast<uint32_t>(number(w[2])));
        gvm_put_u32(p + 4, static_cast<uint32_t>(number(w[3])));
        put_name(p + k_place_name, joined(w, 4));
        // Frequent places have no bit of their own: the editor saves part 3.
        return saved(gvm_hmi_save_addr_params(3), "the frequent places", why);
    }
    if (kind == "track" || kind == "shown-track") {
        uint8_t* tracks = gvm_hmi_stored_tracks();
        if (!tracks) return *why = "the program has no track list yet", false;
        if (static_cast<size_t>(d.track_count) >= GVM_TRACKS_MAX) return *why = "the track list is full", false;
        // The two kinds differ only in the flag word, which is 1 for a track that is shown.
        put_track(tracks + static_cast<size_t>(d.track_count) * GVM_TRACK_SIZE, w, kind == "shown-track" ? 1 : 0);
        ++d.track_count;
        return saved(gvm_hmi_save_params(GVM_SAVE_STORED_TRACKS), "the history tracks", why);
    }
    if (kind == "recording") {
        // There is one recording track, so it is replaced as a whole, with no list to fill up and
        // no count to raise.
        put_track(d.recording_track.data(), w, 1);
        return saved(gvm_hmi_save_params(GVM_SAVE_RECORDING_TRACK), "the track being recorded", why);
    }
    // trips: N saved routes "Trip 1" to "Trip N" from the map centre to a
    // point 3000 map units further east each.
    if (kind == "trips") {
        // All trips start at the map centre and only the destination moves: "Trip 2" ends 6000
        // units east of it.
        const int n = number(w[1]);
        for (int i = 1; i <= n; ++i) {
            const std::string name = "Trip " + std::to_string(i);
            if (!add_trip(settings->map_centre_x, settings->map_centre_y, "Start " + std::to_string(i),
                          settings->map_centre_x + i * k_point_spacing, settings->map_centre_y,
                          "Dest " + std::to_string(i), name, why))
                return false;
        }
        return saved(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), "the saved routes", why);
    }
    // trip: a saved route at the end of the list, named as the trip planning
    // screen names the trips it makes.
    if (!add_trip(number(w[1]), number(w[2]), w[3], number(w[4]), number(w[5]), w[6], w[3] + "--" + w[6], why))
        return false;
    // Start and destination names are single words here, w[3] and w[6], because numbers stand
    // between them; "Home" and "Work" give a trip named "Home--Work".
    return saved(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), "the saved routes", why);
}

}  // namespace screens
