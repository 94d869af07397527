// External navigation commands.  A command is one line of GBK text:
// "(TNC,<version>,<mode>,<destination>,<name>,<via count>,<via 1>,<name>,
// <via 2>,<name>,<avoid count>,<avoid>,<name>,H...)", positions as 22-digit
// texts of the data set's coordinate code.  Commands come only from the
// user's own programs (the outside-message socket, which the platform keeps
// to the user) and only while configuration field 13 is 1; a position
// outside the service area refuses the command like a malformed one, and a
// refused command leaves the route points as they were.
#include "shell/events/external_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/gps/gps_port_scan.h"
#include "engine/base/records/service_area.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/command_coords.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/ui_text.h"
#include "platform/platform.h"

namespace {

constexpr int k_ui_bad_format = 227;  // 无效格式
constexpr int k_ui_warning = 228;     // 警告
constexpr int32_t k_screen_point_map = 660001;
constexpr int32_t k_screen_serial_port = 800004;
constexpr int32_t k_field_room = 1024;
constexpr const char* k_dest_file = "dest.brv";

int8_t g_ready = 0;
uint8_t g_pending = GVM_NAV_PENDING_NONE;
char16_t g_pending_text[k_field_room / 2];

// The fields of a command, read one after another.
struct field_reader {
    const char* at;
    char field[k_field_room];

    // The next field (up to the comma, or the ")" that ends the last one);
    // false when the text has ended.
    bool next() {
        field[0] = 0;
        if (!at) return false;
        size_t n = 0;
        while (*at && *at != ',') {
            if (n + 1 < sizeof field) field[n++] = *at;
            ++at;
        }
        field[n] = 0;
        at = *at == ',' ? at + 1 : nullptr;
        // The ")" that closes the command is not part of its last field.
        if (!at && n > 0 && field[n - 1] == ')') field[n - 1] = 0;
        return true;
    }
};

// Every field is checked whole: a field with anything more or less than
// its form is a malformed command, never read as its first characters.
bool is_hex_text(const char* text, size_t digits) {
    if (std::strlen(text) != digits) return false;
    for (size_t i = 0; i < digits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// A whole decimal number with an optional minus sign, small enough to
// compare; false for "", "x", "0x3", "3 ", "1e2".
bool whole_number(const char* text, long* out) {
    const char* p = text[0] == '-' ? text + 1 : text;
    const size_t n = std::strlen(p);
    if (n == 0 || n > 9) return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    *out = std::strtol(text, nullptr, 10);
    return true;
}

// A route point from a position text: false when it is no position (22
// hexadecimal digits, no more) or lies outside the service area.
bool decode(const char* text, int32_t* x, int32_t* y) {
    int32_t px = 0, py = 0;
    if (!is_hex_text(text, GVM_MDB_COORD_TEXT_DIGITS) ||
        gvm_mdb_decode_coord_text(GVM_NAV_COMMAND_CALLER, text, &px, &py) != 0 || !gvm_in_service_area(px, py))
        return false;
    *x = px;
    *y = py;
    return true;
}

bool set_slot(gvm_route_point_slot* slot, const char* text) {
    int32_t x = 0, y = 0;
    if (!decode(text, &x, &y)) return false;
    slot->x = x;
    slot->y = y;
    gvm_hmi_point_to_name(x, y, slot->name);
    return true;
}

uint32_t route_option_of(int32_t mode) {
    switch (mode) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 16;
        case 4:
            return 8;
        default:
            return 1;  // 0, and below -1
    }
}

// The count of a via or avoid count field: 2 decimal digits, the number
// in the second ("01"); -1 for any other field ("1", "-1", "中").
int32_t count_of(const char* field) {
    if (std::strlen(field) != 2 || field[0] < '0' || field[0] > '9' || field[1] < '0' || field[1] > '9') return -1;
    return field[1] - '0';
}

void show_bad_format() {
    gvm_hmi_message_box(gvm_hmi_get_main_window(), gvm_hmi_ui_text(k_ui_bad_format), gvm_hmi_ui_text(k_ui_warning), 0);
}

void bring_to_front() {
    if (plat_window* w = plat_main_window()) plat_raise_window(w);
}

// What a command does to the screen it arrives on before the map takes over.
void leave_screen(int32_t current) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (current == GVM_SCREEN_MAP_BROWSE || current == GVM_SCREEN_TRACK_REPLAY) {
        if (current == GVM_SCREEN_MAP_BROWSE) {
            gvm_hmi_map_browse_word() = 0;
            gvm_hmi_stop_demo_drive();
            gvm_hmi_kill_timer(static_cast<uint32_t>(GVM_SCREEN_MAP_BROWSE));
        } else {
            gvm_hmi_stop_track_replay();
            gvm_hmi_replay_interpolation_counter() = 0;
        }
        gvm_loc_reset_match_state();
        if (ctx) gvm_rg_restart(ctx);
        if (s) s->map_changed = 1;
        gvm_hmi_return_to_map(current);
    } else if (current == k_screen_serial_port) {
        gvm_gps_stop_port_scan();
    }
}

// UTF-16 text to GBK, cut to the command buffer.
std::string gbk_of(const char16_t* text) {
    const size_t n = gvm_sys_wcslen(text);
    std::vector<char> out(2 * n + 1, 0);
    gvm_sys_utf16_to_gbk(text, out.data());
    std::string s(out.data());
    if (s.size() > GVM_NAV_CMD_MAX) s.resize(GVM_NAV_CMD_MAX);
    return s;
}

}  // namespace

int8_t& gvm_hmi_nav_command_ready() { return g_ready; }
uint8_t& gvm_hmi_nav_command_pending() { return g_pending; }

void gvm_hmi_backup_route_points(gvm_route_backup* b) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!b || !s) return;
    b->ask_route_mode = s->ask_route_mode;
    b->via_count = s->via_count;
    b->avoid_count = s->avoid_count;
    b->start = s->start;
    b->dest = s->dest;
    std::memcpy(b->via, s->via, sizeof b->via);
    std::memcpy(b->avoid, s->avoid, sizeof b->avoid);
    b->route_option = nav ? nav->route_option : 0;
}

void gvm_hmi_restore_route_points(const gvm_route_backup* b) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!b || !s) return;
    s->ask_route_mode = b->ask_route_mode;
    s->via_count = b->via_count;
    s->avoid_count = b->avoid_count;
    s->start = b->start;
    s->dest = b->dest;
    std::memcpy(s->via, b->via, sizeof b->via);
    std::memcpy(s->avoid, b->avoid, sizeof b->avoid);
    if (nav) nav->route_option = b->route_option;
}

int32_t gvm_hmi_parse_nav_command(const char* text) {
    if (!text || !text[0]) return GVM_NAV_CMD_NO_TEXT;
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return GVM_NAV_CMD_NO_TEXT;
    field_reader f{text, {}};
    if (text[0] != '(' || !f.next() || std::strcmp(f.field, "(TNC") != 0) return GVM_NAV_CMD_NOT_TNC;
    f.next();  // the version
    f.next();
    long mode = 0;
    if (!whole_number(f.field, &mode) || mode > 4) return GVM_NAV_CMD_BAD_MODE;
    f.next();
    if (mode == -1) {
        int32_t x = 0, y = 0;
        if (!decode(f.field, &x, &y)) return GVM_NAV_CMD_BAD_POINT;
        s->map_centre_x = x;
        s->map_centre_y = y;
        return GVM_NAV_CMD_CENTRE;
    }
    nav->route_option = route_option_of(static_cast<int32_t>(mode));
    if (!set_slot(&s->dest, f.field)) return GVM_NAV_CMD_BAD_POINT;
    f.next();  // the destination's name: named from the map instead
    f.next();
    const int32_t vias = count_of(f.field);
    if (vias < 0) return GVM_NAV_CMD_BAD_VIAS;
    s->via[0].set = 0;
    s->via[1].set = 0;
    s->via_count = 0;
    for (int32_t i = 0; i < 2; ++i) {
        f.next();
        if (i < vias) {
            if (!set_slot(&s->via[i], f.field)) return GVM_NAV_CMD_BAD_POINT;
            s->via[i].set = 1;
            s->via_count = static_cast<uint16_t>(i + 1);
        }
        f.next();  // its name
    }
    f.next();
    const int32_t avoids = count_of(f.field);
    if (avoids < 0) return GVM_NAV_CMD_BAD_AVOIDS;
    s->avoid[0].set = 0;
    s->avoid_count = 0;
    f.next();
    if (avoids >= 1) {
        if (!set_slot(&s->avoid[0], f.field)) return GVM_NAV_CMD_BAD_POINT;
        s->avoid[0].set = 1;
        s->avoid_count = 1;
    }
    f.next();  // its name
    f.next();  // the trailing "H...)" field
    s->dest.set = 1;
    return GVM_NAV_CMD_ROUTE;
}

int32_t gvm_hmi_run_nav_command(const char16_t* text) {
    const int32_t current = gvm_hmi_get_current_screen();
    const std::string gbk = text ? gbk_of(text) : std::string();
    gvm_route_backup backup{};
    gvm_hmi_backup_route_points(&backup);
    const int32_t r = gvm_hmi_parse_nav_command(text ? gbk.c_str() : nullptr);
    if (r != GVM_NAV_CMD_ROUTE && r != GVM_NAV_CMD_CENTRE) {
        gvm_hmi_restore_route_points(&backup);
        show_bad_format();
        return current;
    }
    leave_screen(current);
    if (r == GVM_NAV_CMD_CENTRE) {
        gvm_hmi_point_map_enter_from(GVM_SCREEN_MAIN_MAP, -1);
        return k_screen_point_map;
    }
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    s->start.x = nav->car.x;
    s->start.y = nav->car.y;
    s->start.set = 1;
    gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    const int32_t planned = gvm_hmi_plan_route(current, 0);
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    uint16_t route_items = 0;
    if (ctx && ctx->route_view) std::memcpy(&route_items, ctx->route_view, sizeof route_items);
    if (route_items != 0) {
        gvm_hmi_main_map_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        return GVM_SCREEN_MAIN_MAP;
    }
    return planned;
}

int32_t gvm_hmi_store_copydata_command(const plat_copydata* data) {
    if (!data || data->data != 1) return 0;
    const uint32_t bytes = data->size < GVM_NAV_COPYDATA_MAX ? data->size : GVM_NAV_COPYDATA_MAX;
    std::memset(g_pending_text, 0, sizeof g_pending_text);
    if (data->bytes) std::memcpy(g_pending_text, data->bytes, bytes);
    g_pending = GVM_NAV_PENDING_COPYDATA;
    return g_pending;
}

int32_t gvm_hmi_on_copydata_command(uintptr_t, const plat_copydata* data) {
    const int32_t current = gvm_hmi_get_current_screen();
    if (!data || !data->bytes || data->size == 0) return current;
    if (!g_ready) {
        g_pending = GVM_NAV_PENDING_NONE;
        gvm_hmi_store_copydata_command(data);
        return current;
    }
    if (data->data != 1) return current;
    char16_t text[k_field_room / 2] = {};
    const uint32_t bytes = data->size < GVM_NAV_COPYDATA_MAX ? data->size : GVM_NAV_COPYDATA_MAX;
    std::memcpy(text, data->bytes, bytes);
    const int32_t shown = gvm_hmi_run_nav_command(text);
    bring_to_front();
    return shown;
}

int32_t gvm_hmi_run_copydata_request(int32_t kind) {
    if (kind != GVM_NAV_PENDING_COPYDATA) return gvm_hmi_get_current_screen();
    g_pending = GVM_NAV_PENDING_NONE;
    const int32_t shown = gvm_hmi_run_nav_command(g_pending_text);
    bring_to_front();
    return shown;
}

namespace {

bool is_command_text(const char* text) {
    return text[0] == '(' && (text[1] | 0x20) == 't' && (text[2] | 0x20) == 'n' && (text[3] | 0x20) == 'c' &&
           text[4] == ',';
}

// Why a request's text is not the whole command its length field
// announces, or null.  A command ends at its ")"; only line ends and zero
// bytes may follow it (a writer that counted its terminator).
const char* request_problem(uint32_t length, const char* text, size_t got) {
    if (got < length && got < static_cast<size_t>(GVM_NAV_DEST_FILE_MAX))
        return "its length field announces more text than the file holds";
    if (length > static_cast<uint32_t>(GVM_NAV_DEST_FILE_MAX)) return "its text is longer than a request may be";
    size_t end = got;
    while (end > 0 && (text[end - 1] == 0 || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    if (std::memchr(text, 0, end)) return "its text holds a zero byte";
    if (end == 0 || text[end - 1] != ')') return "its command does not end with \")\" (cut short, or followed by more)";
    return nullptr;
}

}  // namespace

// A request whose text is not whole (a file cut short, a length field past
// the file, text after the command's end) is refused with the reason and
// left as it is, for the program that wrote it to see.
int32_t gvm_hmi_run_dest_file_request(const char* folder) {
    const int32_t current = gvm_hmi_get_current_screen();
    char path[512];
    std::snprintf(path, sizeof path, "%s%s%s", folder ? folder : "", "\\", k_dest_file);
    FILE* f = gvm_hmi_fopen(path, "r+b");
    if (!f) return current;
    uint8_t head[4] = {};
    if (std::fread(head, 1, 4, f) != 4) {
        std::fclose(f);
        return current;
    }
    const uint32_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    if (length == 0) {
        std::fclose(f);
        return current;
    }
    char text[GVM_NAV_DEST_FILE_MAX + 1] = {};
    const size_t want = length < GVM_NAV_DEST_FILE_MAX ? length : GVM_NAV_DEST_FILE_MAX;
    const size_t got = std::fread(text, 1, want, f);
    text[got] = 0;
    if (is_command_text(text)) {
        if (const char* problem = request_problem(length, text, got)) {
            std::fclose(f);
            std::fprintf(stderr, "navi: the request file %s is refused: %s; it is left as it is\n", path, problem);
            show_bad_format();
            bring_to_front();
            return current;
        }
    }
    const uint8_t consumed[4] = {};
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(consumed, 1, 4, f);
    std::fclose(f);
    char16_t wide[GVM_NAV_DEST_FILE_MAX + 1] = {};
    gvm_sys_gbk_to_utf16(text, wide);
    int32_t shown = current;
    if (is_command_text(text)) shown = gvm_hmi_run_nav_command(wide);
    bring_to_front();
    return shown;
}
