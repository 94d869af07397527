// The main parameter file: layout, saving by parts, loading and checks.
#include "shell/params/main_params.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "device/customer/customer.h"
#include "engine/base/records/service_area.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/point_data.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_results.h"
#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "shell/params/config.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

// What a load read, held apart from the live records until it passes the
// plausibility check: a rejected file contributes nothing.
struct staged_params {
    gvm_settings settings;
    gvm_gps_connection gps;
    gvm_nav_state nav;
    // The undecoded tail of the file, from the route offset to its end. It is decoded only after
    // the fixed-size blocks have been accepted.
    std::vector<uint8_t> route;
};
// Filled by the load, judged by the validation and copied to the live records by the check, so
// those steps must run in that order.
staged_params g_staged;

// The file stores records exactly as they lie in memory, so changing a record's layout changes the
// file format. The span refers to the record itself and must not outlive it.
template <typename T>
std::span<const uint8_t> bytes_of(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

// Both date texts are copied with their terminating zero (9 bytes). The label is written as
// little-endian UTF-16: its last character, U+7248, goes to bytes 48 and 49 as 0x48, 0x72.
void put_header(std::vector<uint8_t>& image) {
    uint8_t h[GVM_MAIN_HEADER_SIZE] = {};
    std::memcpy(h, "20080830", 9);
    const char16_t label[] = u"5.0 \u7248";
    for (size_t i = 0; label[i]; ++i) {
        h[40 + 2 * i] = static_cast<uint8_t>(label[i]);
        h[41 + 2 * i] = static_cast<uint8_t>(label[i] >> 8);
    }
    std::memcpy(h + 76, "20081103", 9);
    gvm_hmi_image_put_bytes(image, 0, h);
    gvm_hmi_image_put_u32(image, GVM_MAIN_CHECK_OFFSET, gvm_hmi_main_params_check_value());
}

// The route-present flag follows the route the planner publishes: a route
// planned, loaded or dropped since the start is saved as it stands.
int16_t published_route_present() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const auto* view = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    // Only the low 16 bits are compared, so 0x20001 also counts as present. Without a published
    // view the shell's last known flag stands.
    if (view) gvm_hmi_shell().route_present = (view->present & 0xFFFF) == 1 ? 1 : 0;
    return gvm_hmi_shell().route_present;
}

void put_settings(std::vector<uint8_t>& image) {
    gvm_settings* s = gvm_hmi_get_settings();
    // The flag is refreshed in the live record first, so the copy in the file agrees with it.
    s->route_present = static_cast<uint16_t>(published_route_present());
    gvm_hmi_image_put_bytes(image, GVM_MAIN_SETTINGS_OFFSET, bytes_of(*s));
    // A 3D side that could not start cleared the transition switch for the
    // run; the file keeps the user's choice for a run where it starts.
    if (s->transition_effects == 0) {
        // Only the byte in the image is replaced; the live switch stays at 0 for the rest of this
        // run.
        const uint8_t kept = gvm_3d_cleared_transition();
        if (kept)
            gvm_hmi_image_put_bytes(image, GVM_MAIN_SETTINGS_OFFSET + offsetof(gvm_settings, transition_effects),
                                    {&kept, 1});
    }
}

// During a simulated drive the block keeps the real car position, which the
// settings record holds, not the simulated one.
void put_nav_state(std::vector<uint8_t>& image) {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (nav->simulation != GVM_SIM_DRIVE) {
        gvm_hmi_image_put_bytes(image, GVM_MAIN_NAV_OFFSET, bytes_of(*nav));
        return;
    }
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    // The simulated position is kept aside while the real one is written through the live block,
    // then put back so that the drive goes on from where it was.
    const gvm_car_state simulated = nav->car;
    nav->car.x = s->saved_x;
    nav->car.y = s->saved_y;
    nav->car.heading = static_cast<uint16_t>(s->saved_heading);
    ctx->start_x = s->saved_x;
    ctx->start_y = s->saved_y;
    ctx->start_heading = nav->car.heading;
    gvm_hmi_image_put_bytes(image, GVM_MAIN_NAV_OFFSET, bytes_of(*nav));
    nav->car = simulated;
}

void put_route(std::vector<uint8_t>& image) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const uint32_t size = gvm_rp_saved_size(ctx);
    // Room is made for the size the planner announces, then the image is trimmed to what was
    // really written. A failed save therefore ends the file at the route offset, and the next load
    // finds no route bytes. The trim also drops the tail of an older, longer route.
    image.resize(GVM_MAIN_ROUTE_OFFSET + size);
    uint32_t written = 0;
    if (gvm_rp_save_route(ctx, 0, image.data() + GVM_MAIN_ROUTE_OFFSET, size, &written) != GVM_RP_OK) written = 0;
    image.resize(GVM_MAIN_ROUTE_OFFSET + written);
}

void put_parts(std::vector<uint8_t>& image, uint32_t mask) {
    // The settings go out with the navigation state and the route too, because the route-present
    // flag is kept in the settings record. When no route is present, old route bytes may remain in
    // the image, but the cleared flag makes the load ignore them.
    if (mask & (GVM_SAVE_NAV_STATE | GVM_SAVE_SETTINGS | GVM_SAVE_ROUTE)) put_settings(image);
    if (mask & GVM_SAVE_GPS)
        gvm_hmi_image_put_bytes(image, GVM_MAIN_GPS_OFFSET, bytes_of(*gvm_hmi_get_gps_connection()));
    if (mask & GVM_SAVE_NAV_STATE) put_nav_state(image);
    if ((mask & GVM_SAVE_ROUTE) && published_route_present() == 1) put_route(image);
}

bool whole_and_current(std::span<const uint8_t> image) {
    // The size test comes first, as the check value can only be read from an image that reaches
    // that far. An image ending exactly at the route offset is whole: it just has no route.
    return image.size() >= GVM_MAIN_ROUTE_OFFSET &&
           gvm_hmi_image_get_u32(image, GVM_MAIN_CHECK_OFFSET) == gvm_hmi_main_params_check_value();
}

template <typename T>
T field(const void* record, size_t offset) {
    // Copying the bytes out avoids a misaligned or wrongly typed read, as the offset is a plain
    // byte count.
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

enum class width : uint8_t { i8, u8, i16, u16, i32, u32 };
// One allowed range for a value at a byte offset in its record; both ends are included.
struct range_rule {
    bool nav;  // navigation state block, else settings record
    uint16_t offset;
    width w;
    int64_t low;
    int64_t high;
};

// Values are widened to 64 bits so that one comparison serves signed and unsigned fields: a u32
// above 0x7FFFFFFF stays positive instead of turning negative.
int64_t value_at(const void* record, const range_rule& r) {
    switch (r.w) {
        case width::i8:
            return field<int8_t>(record, r.offset);
        case width::u8:
            return field<uint8_t>(record, r.offset);
        case width::i16:
            return field<int16_t>(record, r.offset);
        case width::u16:
            return field<uint16_t>(record, r.offset);
        case width::i32:
            return field<int32_t>(record, r.offset);
        case width::u32:
            return field<uint32_t>(record, r.offset);
    }
    return 0;
}

// Stands for no upper limit. With a low end of 0 on an i16, the rule only refuses negative values.
constexpr int64_t k_any = INT64_MAX;
constexpr int64_t k_x_low = GVM_SERVICE_MIN_X, k_x_high = GVM_SERVICE_MAX_X;
constexpr int64_t k_y_low = GVM_SERVICE_MIN_Y, k_y_high = GVM_SERVICE_MAX_Y;

// The offsets are tied to the memory layout of the two records and must be changed along with it.
// An offset may appear twice, in which case both rules must hold: navigation offset 304 has to be
// positive and also lie inside the service area.
constexpr range_rule k_rules[] = {
    {true, 304, width::i32, 1, k_any},
    {true, 308, width::i32, 1, k_any},
    {false, 64, width::i16, 1, 3},
    {false, 22, width::i16, 0, k_any},
    {false, 0, width::u8, 0, 1},
    {false, 4, width::u8, 0, 1},
    {false, 7, width::u8, 0, 1},
    {false, 10, width::u8, 0, 1},
    {false, 13, width::u8, 0, 1},
    {false, 19, width::u8, 0, 1},
    {false, 32, width::u16, 0, 1},
    {false, 36, width::u16, 0, 1},
    {false, 38, width::u16, 0, 1},
    {false, 40, width::u16, 0, 1},
    {false, 56, width::u16, 0, 1},
    {false, 60, width::u16, 0, 1},
    {false, 62, width::u16, 0, 1},
    {false, 68, width::u16, 0, 1},
    {false, 72, width::u16, 0, 1},
    {false, 48, width::i16, 1, k_any},
    {false, 50, width::u16, 0, 2},
    {false, 52, width::i16, 0, k_any},
    {false, 54, width::i16, 0, k_any},
    {false, 58, width::i16, 1, k_any},
    {false, 66, width::i16, 0, 2},
    {false, 70, width::i16, 0, 3},
    {false, 74, width::i16, 0, 1},
    {false, 76, width::i16, 0, 1},
    {false, 78, width::i16, 0, 1},
    {false, 80, width::i16, 0, 1},
    {false, 82, width::i16, 0, 1},
    {false, 88, width::i32, 0, k_any},
    {false, 92, width::i32, 0, k_any},
    {false, 96, width::i32, 0, k_any},
    {false, 100, width::i32, 0, k_any},
    {false, 104, width::i32, 0, 1},
    {false, 128, width::u32, 0, 65535},
    {false, 21070, width::i16, 0, 1},
    {false, 140, width::i32, k_x_low, k_x_high},
    {true, 304, width::i32, k_x_low, k_x_high},
    {false, 144, width::i32, k_y_low, k_y_high},
    {true, 308, width::i32, k_y_low, k_y_high},
    {false, 148, width::i16, 0, 12},
    {true, 128, width::i16, 0, 1},
    {true, 392, width::u8, 1, 4},
    {true, 400, width::i8, -1, 2},
};

// The defaults of a settings reset that are plain values.
struct setting_default {
    uint16_t offset;
    uint8_t size;
    uint32_t value;
};
// Each entry is byte offset, size in bytes, value. As with the range rules, the offsets follow the
// layout of gvm_settings. The 1210 at offset 21080 repeats k_default_poi_category, so the two must
// be changed together.
constexpr setting_default k_defaults[] = {
    {784, 2, 0},   {732, 2, 0},   {148, 2, 2}, {160, 2, 2},   {150, 2, 0},   {162, 2, 0},      {56, 2, 0},
    {16, 1, 0},    {48, 2, 200},  {20, 2, 0},  {22, 2, 0},    {17, 1, 0},    {18, 1, 0},       {19, 1, 0},
    {21940, 1, 1}, {21924, 4, 2}, {13, 1, 1},  {0, 1, 1},     {12, 1, 3},    {32, 2, 0},       {30, 2, 0},
    {34, 2, 60},   {26, 2, 1},    {120, 4, 0}, {21072, 4, 1}, {21076, 4, 1}, {21080, 4, 1210}, {44, 2, 120},
    {38, 2, 0},    {40, 2, 0},    {36, 2, 0},  {46, 2, 90},   {42, 2, 60},   {96, 4, 10000},   {100, 4, 10000},
    {132, 2, 7},   {134, 2, 0},   {138, 2, 0}, {136, 2, 19},  {58, 2, 100},  {7, 1, 1},        {60, 2, 1},
    {62, 2, 1},    {64, 2, 1},    {68, 2, 1},  {76, 2, 1},    {80, 2, 1},    {82, 2, 1},       {104, 4, 1},
    {84, 4, 1},    {70, 2, 0},    {78, 2, 0},  {21070, 2, 0}, {21880, 4, 1}, {21932, 4, 0},    {21936, 4, 0},
};

void put_default(gvm_settings* s, const setting_default& d) {
    auto* raw = reinterpret_cast<uint8_t*>(s);
    // Writes the low byte first and touches only d.size bytes, so neighbouring fields are kept.
    // For {96, 4, 10000} the value is 0x2710, and the bytes become 0x10, 0x27, 0, 0.
    for (uint8_t i = 0; i < d.size; ++i) raw[d.offset + i] = static_cast<uint8_t>(d.value >> (8 * i));
}

// The position is held in the planner context, the navigation state and twice in the settings.
// They are set together so that car, start point and map centre agree. The start point's name is
// left to the caller.
void set_centre(int32_t x, int32_t y) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    ctx->start_x = x;
    ctx->start_y = y;
    ctx->start_heading = 0;
    nav->car.x = x;
    nav->car.y = y;
    nav->car.heading = 0;
    s->map_centre_x = x;
    s->map_centre_y = y;
    s->start.x = x;
    s->start.y = y;
}

// The map POI category every reset lists (in the navigation state block and
// in the settings record's copy).
constexpr uint32_t k_default_poi_category = 1210;

void reset_nav_state() {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    nav->simulation = GVM_SIM_LIVE;
    std::memset(nav->screen_words, 0, 4);
    nav->tts_voice = cfg.speech_available == 0 ? 0 : 1;
    nav->route_option = 1;
    nav->route_request.fewest_tolls = 0;
    // Clears bits 0-3 and 8-11, the two groups the validation limits, and keeps the rest; then bit
    // 0 is set unless map_view_option is -1. For example 0x1234 becomes 0x1030, then 0x1031.
    uint32_t fields = nav->display.fields & ~0xF0Fu;
    nav->display.fields = fields | (cfg.map_view_option == -1 ? 0u : 1u);
    // The map's POI display: mode 3, the listed categories, here one.
    nav->display.poi_mode = 3;
    nav->poi_category_count = 1;
    nav->poi_categories[0] = k_default_poi_category;
    gvm_hmi_shell().route_present = 0;
}

// Check case 3: the configuration read and applied again, and the system
// name of the UI texts back to the table's own when the configuration
// leaves it empty.
void reload_configuration() {
    // The configuration is applied only when a file was loaded, since applying with no fields
    // would put up the error message box. The name refresh below runs in either case.
    if (gvm_hmi_load_config_file() > 0) gvm_hmi_apply_config();
    gvm_hmi_refresh_system_name();
}

// Check case 4: the route read back goes to the re-planning buffer (header
// at its start, items behind it); without a route nothing is copied.
constexpr uint32_t k_replanning_item_space = 0x40000;
void copy_route_to_replanning_buffer() {
    uint8_t* buffer = gvm_hmi_work_buffers().route_work;
    // Without the work buffer the copy is skipped.
    if (!buffer) return;
    gvm_rp_copy_route(gvm_hmi_get_app_context(), reinterpret_cast<gvm_rp_route_header*>(buffer),
                      reinterpret_cast<gvm_rp_item*>(buffer + GVM_RP_HEADER_SIZE), k_replanning_item_space);
}

}  // namespace

// The sum of the engine's state sizes marks which build layout a file belongs to: when it changes,
// older files are refused. A layout change that leaves the sum as it was is not noticed unless
// GVM_MAIN_CHECK_BASE changes too.
uint32_t gvm_hmi_main_params_check_value() {
    return gvm_md_state_size() + gvm_rp_state_size() + gvm_loc_state_size() + gvm_rg_state_size() +
           gvm_mdb_pt_state_size() + GVM_MAIN_CHECK_BASE;
}

// Saving reads the existing file, replaces the parts named by the mask and writes the whole image
// back, so parts outside the mask keep their stored values.
int gvm_hmi_save_main_params(uint32_t mask) {
    char path[GVM_PARAM_PATH_SIZE];
    char folder[GVM_PARAM_PATH_SIZE];
    if (int r = gvm_hmi_main_params_path(path, sizeof path); r != GVM_PARAM_OK) return r;
    // Checked before anything is read, because the parts below use the settings record without
    // testing it.
    if (!gvm_hmi_get_settings()) return GVM_PARAM_BAD_RECORDS;
    gvm_hmi_param_folder_path(folder, sizeof folder);
    std::vector<uint8_t> image;
    const int r = gvm_hmi_read_file(path, &image, GVM_MAIN_FILE_LARGEST);
    // A file that exists but cannot be read is left alone; going on would replace its contents
    // with a fresh image.
    if (r == GVM_PARAM_UNREADABLE) return r;
    // A new file, or one that would not load, is written whole so that what
    // is on the storage always loads.
    if (r == GVM_PARAM_NO_FILE || !whole_and_current(image)) {
        image.clear();
        put_header(image);
        // The mask is widened because the cleared image has nothing to keep for the parts that
        // were not asked for.
        mask |= GVM_MAIN_ALL;
    }
    put_parts(image, mask);
    return gvm_hmi_commit_file(path, image, folder);
}

// Fills only the staged copy. The live records stay unchanged until gvm_hmi_check_main_params
// accepts the result.
int gvm_hmi_load_main_params() {
    char path[GVM_PARAM_PATH_SIZE];
    if (int r = gvm_hmi_main_params_path(path, sizeof path); r != GVM_PARAM_OK) return r;
    std::vector<uint8_t> image;
    if (int r = gvm_hmi_read_file(path, &image, GVM_MAIN_FILE_LARGEST); r != GVM_PARAM_OK) return r;
    if (!whole_and_current(image)) return GVM_PARAM_DAMAGED;
    const uint8_t* p = image.data();
    std::memcpy(&g_staged.settings, p + GVM_MAIN_SETTINGS_OFFSET, sizeof g_staged.settings);
    // Starts from the live connection, which carries the configured port and speed. The stored
    // connection replaces it only when the configuration lacks one of the two.
    g_staged.gps = *gvm_hmi_get_gps_connection();
    const gvm_config& cfg = gvm_hmi_config();
    if (cfg.gps_port[0] == 0 || cfg.gps_baud == 0)
        std::memcpy(&g_staged.gps, p + GVM_MAIN_GPS_OFFSET, sizeof g_staged.gps);
    std::memcpy(&g_staged.nav, p + GVM_MAIN_NAV_OFFSET, sizeof g_staged.nav);
    // The size test above guarantees that the route offset is not past the end; with no route
    // stored this leaves the vector empty.
    g_staged.route.assign(image.begin() + GVM_MAIN_ROUTE_OFFSET, image.end());
    return GVM_PARAM_OK;
}

int gvm_hmi_validate_main_params() {
    const staged_params& st = g_staged;
    // The sixth byte of the port must be zero, so the port text ends within its first six bytes.
    if (st.gps.baud < 0 || st.gps.port[5] != 0) return GVM_PARAM_DAMAGED;
    for (const range_rule& r : k_rules) {
        int64_t v = value_at(r.nav ? static_cast<const void*>(&st.nav) : &st.settings, r);
        if (v < r.low || v > r.high) return GVM_PARAM_DAMAGED;
    }
    int16_t option = field<int16_t>(&st.nav, 380);
    // At least one of the low five bits must be set: 0x20 is refused, 0x21 passes.
    if (option < 0 || (option & 0x1F) == 0) return GVM_PARAM_DAMAGED;
    uint32_t display = st.nav.display.fields;
    // Bits 0-3 may hold 0 or 1 and bits 8-11 may hold 0 to 2, so 0x201 passes while 0x301 and
    // 0x202 are refused.
    if ((display & 0xF) > 1 || (display & 0xF00) > 0x200) return GVM_PARAM_DAMAGED;
    return GVM_PARAM_OK;
}

// Takes the result of the load and either puts the staged records into use or falls back to
// defaults. The result is returned even after the fallback, so the caller can tell that defaults
// are in force.
int gvm_hmi_check_main_params(int load_result) {
    // The staged records are examined only after a successful load; otherwise they may still hold
    // an earlier one.
    const int r = load_result == GVM_PARAM_OK ? gvm_hmi_validate_main_params() : load_result;
    if (r == GVM_PARAM_OK) {
        *gvm_hmi_get_settings() = g_staged.settings;
        *gvm_hmi_get_gps_connection() = g_staged.gps;
        *gvm_hmi_get_nav_state() = g_staged.nav;
        // This needs the live records already in place, and it must come before the copy to the
        // re-planning buffer because it is what loads the route into the planner.
        gvm_hmi_apply_loaded_params();
        copy_route_to_replanning_buffer();
        return GVM_PARAM_OK;
    }
    if (gvm_param_set_aside(r)) {
        char path[GVM_PARAM_PATH_SIZE];
        if (gvm_hmi_main_params_path(path, sizeof path) == GVM_PARAM_OK) gvm_hmi_set_aside_damaged(path);
    }
    // The configuration is reloaded before the defaults are set, as the map centre, volume and
    // display preset are taken from it.
    if (r == GVM_PARAM_DAMAGED || r == GVM_PARAM_UNREADABLE) reload_configuration();
    gvm_hmi_default_map_centre();
    if (r != GVM_PARAM_NO_FILE) copy_route_to_replanning_buffer();
    return r;
}

void gvm_hmi_apply_loaded_params() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    // The route is read back only now, from a file already accepted.
    int16_t present = 0;
    // The flag alone is not enough: the route counts as present only if there are bytes and the
    // planner accepts them. Both flags then take the real outcome, not the stored one.
    if (s->route_present == 1 && !g_staged.route.empty()) {
        const auto size = static_cast<uint32_t>(g_staged.route.size());
        present = gvm_rp_load_route(ctx, 0, -1, g_staged.route.data(), size, nullptr) == GVM_RP_OK ? 1 : 0;
    }
    s->route_present = static_cast<uint16_t>(present);
    gvm_hmi_shell().route_present = present;
    g_staged.route.clear();
    ctx->start_x = nav->car.x;
    ctx->start_y = nav->car.y;
    ctx->start_heading = nav->car.heading;
    ctx->start_calibration = nav->car.odometer_calibration;
    nav->gps_fix.gyro = 0;
    nav->gps_fix.pulses = 0;
    // Guidance restarts after the start position and calibration have been handed to the context,
    // and only when there is a route.
    if (present) gvm_rg_restart(ctx);
    // With a volume mode configured, the saved volume is sent to the device; with mode 0 the
    // device's own level is taken into the settings instead.
    if (gvm_hmi_config().volume_mode)
        gvm_hmi_set_volume(s->volume);
    else
        s->volume = static_cast<int32_t>(gvm_hmi_device_volume);
}

void gvm_hmi_default_map_centre() {
    gvm_config& cfg = gvm_hmi_config();
    // The map data's own default point, when the configuration names none.
    if (cfg.point_x == 0 && cfg.point_y == 0) gvm_mdb_default_position(&cfg.point_x, &cfg.point_y);
    int32_t x = cfg.point_x;
    int32_t y = cfg.point_y;
    // An x of 0 or -1 means there is still no usable point, and the built-in pair replaces both
    // coordinates.
    if (x == 0 || x == -1) {
        x = 410848720;
        y = 81360220;
    }
    // The centre is set before the reset, which moves it again only if the configuration has a
    // complete point with a name.
    set_centre(x, y);
    gvm_hmi_get_settings()->last_map_patch = 0;
    gvm_hmi_reset_settings();
}

void gvm_hmi_reset_settings() {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_settings* s = gvm_hmi_get_settings();
    // Without both coordinates and a name, the current centre and start point are kept.
    if (cfg.point_x && cfg.point_y && cfg.point_name[0]) {
        set_centre(cfg.point_x, cfg.point_y);
        // Clearing the name first and stopping one short of its size keeps it zero-terminated even
        // when the configured name is longer.
        std::memset(s->start.name, 0, sizeof s->start.name);
        for (size_t i = 0; i + 1 < std::size(s->start.name) && cfg.point_name[i]; ++i)
            s->start.name[i] = cfg.point_name[i];
    }
    // The address book keeps its points: it has a delete of its own, and a
    // count of 0 would make its next save drop every point.
    for (const setting_default& d : k_defaults) put_default(s, d);
    s->map_style = gvm_hmi_resolution_class() == 5 ? 0 : 1;
    s->camera_alert = static_cast<uint16_t>(gvm_hmi_map_data_is_listed());
    // Clamped to 0-100, then scaled to 0-65535: 50 gives 3276750 / 100 = 32767, and 100 gives
    // 65535.
    int32_t percent = cfg.volume_percent < 0 ? 0 : (cfg.volume_percent > 100 ? 100 : cfg.volume_percent);
    s->volume = percent * 65535 / 100;
    gvm_hmi_set_volume(s->volume);
    // Runs after the table of defaults, because the preset writes several settings itself and
    // reads prompt_distance_km from the record.
    gvm_hmi_apply_display_preset(1);
    gvm_md_set_label_styles();
    reset_nav_state();
}

// Drops route bytes left from a load that was not accepted; an accepted load has already cleared
// them.
void gvm_hmi_close_main_params() { g_staged.route.clear(); }
