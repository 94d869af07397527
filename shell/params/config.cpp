// The system configuration file: where it is found, how its scrambled text
// becomes 80-byte fields, and how the fields become the configuration values
// the rest of the program reads.  The layout and the scrambler are shared
// with the builder through shell/config_file.h.
#include "shell/params/config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/byte_order.h"
#include "engine/base/sys_port.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "platform/platform.h"
#include "shell/params/config_file.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

// The raw stored text and the unscrambled field text (one spare zero at the
// end so the last field is always terminated).
std::array<char, GVM_CONFIG_STORED_SIZE> g_stored;
std::array<uint8_t, GVM_CONFIG_TEXT_SIZE + 1> g_text;
bool g_text_valid = false;

// The host program's name part of the first file name.  The handheld took
// the 8 characters before a 4-character extension; our launcher may have no
// extension, so: the last 8 characters before the extension when there is
// one, else the last 8 of the file name, never reaching past a separator.
std::string host_name_part() {
    std::string path = plat_module_file_name();
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.size() > 8 ? name.substr(name.size() - 8) : name;
}

// Formats into a cleared path buffer; 0 (buffer left empty) when the result
// would not fit, so a long program folder never yields a cut name.
int format_path(char* path, size_t size, const char* folder, const char* a, const char* b) {
    std::memset(path, 0, size);
    int n = std::snprintf(path, size, "%s\\%s%s", folder, a, b);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        std::memset(path, 0, size);
        return 0;
    }
    return 1;
}

int second_file_path(char* path, size_t size) {
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    if (w < h) std::swap(w, h);
    char folder[32];
    std::snprintf(folder, sizeof folder, GVM_CONFIG_RES_FOLDER_FORMAT, w, h);
    return format_path(path, size, gvm_sys_get_program_folder(), folder,
                       (std::string("\\") + GVM_CONFIG_RES_FILE_NAME).c_str());
}

const uint8_t* field(int i) { return g_text.data() + GVM_CONFIG_FIELD_SIZE * static_cast<size_t>(i); }

// Parsed as atol does: leading blanks, an optional sign, digits up to the
// first non-digit; no digits gives 0.  Never reads past the field and
// saturates instead of overflowing.
int32_t number(int i) {
    const uint8_t* f = field(i);
    size_t p = 0;
    while (p < GVM_CONFIG_FIELD_SIZE && std::isspace(f[p])) ++p;
    bool negative = false;
    if (p < GVM_CONFIG_FIELD_SIZE && (f[p] == '+' || f[p] == '-')) negative = f[p++] == '-';
    int64_t v = 0;
    for (; p < GVM_CONFIG_FIELD_SIZE && f[p] >= '0' && f[p] <= '9'; ++p)
        if (v <= 0x80000000LL) v = v * 10 + (f[p] - '0');
    v = negative ? -v : v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

int16_t number16(int i) { return static_cast<int16_t>(number(i)); }

// The field's GBK text, cut at 79 bytes: a field without a terminator does
// not run into the next one.
void narrow_text(int i, char* dst, size_t capacity) {
    char cut[GVM_CONFIG_FIELD_SIZE];
    std::memcpy(cut, field(i), sizeof cut - 1);
    cut[sizeof cut - 1] = 0;
    gvm_hmi_strcpy(dst, capacity, cut, GVM_COPY_CUT);
}

void wide_text(int i, char16_t* dst, size_t capacity) {
    char cut[GVM_CONFIG_FIELD_SIZE];
    narrow_text(i, cut, sizeof cut);
    char16_t wide[GVM_CONFIG_FIELD_SIZE];
    gvm_sys_gbk_to_utf16(cut, wide);
    std::memset(dst, 0, capacity * sizeof(char16_t));
    gvm_hmi_wcsncpy(dst, wide, static_cast<int>(capacity) - 1);
}

void apply_gps_fields(gvm_config& c) {
    std::memcpy(c.gps_port, field(4), sizeof c.gps_port);
    int32_t v = number(5);
    c.gps_baud = v / 10 * 10;
    c.gps_port_entry_off = v == 0 || v % 10 == 1 ? 0 : 1;
    if (gvm_gps_connection* g = gvm_hmi_get_gps_connection()) {
        std::memcpy(g->port, c.gps_port, sizeof c.gps_port);
        g->baud = c.gps_baud;
    }
}

void apply_settings_start_values(gvm_config& c) {
    c.keyboard_start_option = static_cast<uint32_t>(number(45));
    c.settings_92 = static_cast<uint32_t>(number(46));
    c.cursor_distance_line = static_cast<uint8_t>(number(47));
    c.settings_72 = number16(48);
    // The text-input variant's demand on the two words is applied after
    // their start values, or the start values would undo it.
    if (c.text_input_variant <= 0) {
        c.keyboard_start_option = c.keyboard_start_option < 1 ? 1 : c.keyboard_start_option;
        c.settings_92 = c.settings_92 < 1 ? 1 : c.settings_92;
    }
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->keyboard_start_option = c.keyboard_start_option;
        s->cfg46 = c.settings_92;
        s->cursor_distance_line = c.cursor_distance_line;
        s->cfg48 = static_cast<uint16_t>(c.settings_72);
    }
}

void apply_fields_0_to_31(gvm_config& c) {
    c.field0 = number(0);
    c.device_code = number(1);
    c.volume_mode = number16(2);
    c.volume_mode32 = number(2);
    c.field3 = number16(3);
    apply_gps_fields(c);
    c.resolution_id = number(6);
    std::memcpy(c.field7, field(7), sizeof c.field7);
    c.customer_44 = number(8);
    c.clock_mode = number(9);
    c.debug = static_cast<int8_t>(number(11));
    c.splash = number(12);
    c.external_control = number(13);
    c.customer_28 = number16(14);
    c.customer_36 = number16(15);
    c.hourglass = number16(16);
    c.nmea_flag_b = number16(17);
    c.nmea_flag_a = number16(18);
    c.preferred_city = number16(19);
    c.preferred_city_code = number(20);
    wide_text(21, c.preferred_city_name, std::size(c.preferred_city_name));
    int16_t window = number16(22);
    c.gps_time_window = window >= 30 ? 30 : window;
    c.disclaimer_busy = number(23);
    c.reroute_prompt = number16(24);
    c.speech_available = number(25);
    c.point_x = number(26);
    c.point_y = number(27);
    wide_text(28, c.point_name, std::size(c.point_name));
    c.menu_button8 = number16(29);
    c.disclaimer_mode = number(30);
    int16_t mb = number16(31);
    c.map_data_mb = mb >= 3 && mb <= 6 ? mb : 4;
}

void apply_fields_32_to_61(gvm_config& c) {
    c.pen_pan_step = number16(32);
    c.arrow_step = number(32);
    c.button_pan_step = number16(33);
    c.input_panel_ms = number16(34);
    c.field35 = number16(35);
    c.layout_variant = number16(36);
    narrow_text(37, c.param_folder, sizeof c.param_folder);
    narrow_text(38, c.data_folder, sizeof c.data_folder);
    wide_text(39, c.customer_text, std::size(c.customer_text));
    c.customer_8 = number(40);
    c.customer_12 = number(41);
    c.customer_16 = number(42);
    c.gps_source = number16(43);
    int16_t input = number16(44);
    c.text_input_variant = input == 6 ? 0 : input;
    apply_settings_start_values(c);
    c.map_view_option = number(49);
    c.strict_press = number(50);
    c.drain_pen = number(51);
    c.field52 = number(52);
    c.colour_depth = number(53);
    c.colour_depth16 = number16(53);
    c.traditional_input = number16(54);
    c.field55 = number16(55);
    c.draw_while_panning = number16(56);
    c.immediate_save = number16(57);
    c.category_flag = number16(58);
    c.pen_down_is_tap = number16(59);
    if (c.pen_down_is_tap == 1) c.strict_press = 0;
    int32_t interval = number(60);
    c.pan_interval = interval <= 0 ? 200 : interval;
    c.nmea_override = number(61);
    if (c.nmea_override == 1)
        c.nmea_flag_a = 1;
    else if (c.nmea_override == 2)
        c.nmea_flag_b = 1;
    if (c.nmea_flag_a == 1) c.nmea_flag_b = 0;
}

void apply_fields_62_to_93(gvm_config& c) {
    wide_text(62, c.system_name, std::size(c.system_name));
    for (int p = 0; p < 3; ++p) {
        std::memset(c.presets[p], 0, sizeof c.presets[p]);
        std::memcpy(c.presets[p], field(64 + p), 40);
    }
    c.splash_ms = number(67);
    wide_text(68, gvm_hmi_shell().window_class, 40);
    wide_text(69, gvm_hmi_shell().window_title, 40);
    c.demo_flag_a = number(70);
    c.demo_flag_b = number(71);
    int a = c.demo_flag_a, b = c.demo_flag_b;
    c.demo_menu_variant = a == 0 && b == 0 ? 0 : a == 1 && b == 0 ? 1 : a == 0 && b == 1 ? 2 : 3;
    c.orientation = number16(72);
    if (c.orientation == -1) c.auto_rotation = 1;
    // The field is not a switch: traffic is on only with a traffic server
    // named on the launcher's command line.
    c.traffic = 0;
    if (const std::string& server = plat_get_config().traffic_server; !server.empty()) {
        if (gvm_tmc_set_server(server.c_str()))
            c.traffic = 1;
        else
            std::fprintf(stderr, "traffic server %s: wants HOST:PORT; traffic stays off\n", server.c_str());
    }
    gvm_tmc_set_works_without_fix(plat_get_config().traffic_without_fix);
    c.deferred_saving = number16(74);
    c.input_variant = number16(75);
    int32_t speech = number(76);
    c.speech_parameter = speech >= 32767 ? 0 : speech;
    c.point2_x = number(77);
    c.point2_y = number(78);
    wide_text(79, c.point2_name, std::size(c.point2_name));
    c.memory_mode = number16(80);
    int32_t colour = number(81);
    c.signal_colour = colour == 0 ? 0xFF00 : colour;
    c.window_position = number(82);
    c.window_size = number(83);
    c.volume_percent = number(84);
    c.single_step_pan = number16(85);
    c.early_rotation = number16(86);
    c.fixed_toolbar = number16(87);
    c.history_export = number16(88);
    c.nmea_parameter = number16(89);
    c.input_panel_option = number16(90);
    c.fast_tick = number16(91);
    c.calibration = number16(92);
    c.road_filter = number16(93);
}

void apply_key_codes(gvm_config& c) {
    int16_t table[GVM_CONFIG_KEY_COUNT];
    for (int k = 0; k < GVM_CONFIG_KEY_COUNT; ++k) {
        c.key_codes[k] = static_cast<uint16_t>(number(GVM_CONFIG_KEY_FIELD + k));
        table[k] = static_cast<int16_t>(c.key_codes[k]);
    }
    gvm_sys_set_key_table(table);
}

}  // namespace

int gvm_hmi_config_file_path(char* path, size_t size) {
    if (!path) return 0;
    return format_path(path, size, gvm_sys_get_program_folder(), host_name_part().c_str(), "CFG.dll");
}

void gvm_hmi_make_config_key(uint8_t key[GVM_CONFIG_KEY_SIZE]) { gvm_config_key_bytes(key); }

int gvm_hmi_hex_pair_value(const char* text, int position, int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        char ch = text[position + i];
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : 0;
        v = v * 16 + d;
    }
    return v;
}

uint8_t* gvm_hmi_descramble_config(const uint8_t* key, const char* stored, size_t length, uint8_t* output,
                                   size_t output_size) {
    size_t key_len = 0;
    while (key_len < GVM_CONFIG_KEY_SIZE && key[key_len] != 0) ++key_len;
    size_t pairs = length / 2;
    if (pairs == 0) return output;
    uint8_t previous = static_cast<uint8_t>(gvm_hmi_hex_pair_value(stored, 0, 2));
    size_t k = 0;
    for (size_t i = 1; i < pairs && i - 1 < output_size; ++i) {
        uint8_t pair = static_cast<uint8_t>(gvm_hmi_hex_pair_value(stored, static_cast<int>(2 * i), 2));
        output[i - 1] = gvm_config_unscramble(pair, key_len ? key[k] : 0, previous);
        k = key_len ? (k + 1) % key_len : 0;
        previous = pair;
    }
    return output;
}

int gvm_hmi_load_config_file() {
    gvm_hmi_config().field_count = 0;
    g_text_valid = false;
    char first[128] = {}, second[128] = {};
    FILE* f = nullptr;
    if (gvm_hmi_config_file_path(first, sizeof first)) f = plat_fopen(first, "rb");
    if (!f && second_file_path(second, sizeof second)) f = plat_fopen(second, "rb");
    // The program's own messages name no file; the person starting it learns
    // on stderr which files were looked for (the second one follows the
    // display size) or which one is damaged.
    std::string a, b;
    plat_map_path(first, &a);
    plat_map_path(second, &b);
    if (!f) {
        std::fprintf(stderr, "navi: no configuration file: neither %s nor %s\n", a.c_str(), b.c_str());
        return 0;
    }
    static std::array<uint8_t, GVM_CONFIG_HEADER_SIZE + GVM_CONFIG_STORED_SIZE> image;
    const size_t got = std::fread(image.data(), 1, image.size(), f);
    std::fclose(f);
    const int count = gvm_hmi_load_config_image(image.data(), got);
    if (count == 0) std::fprintf(stderr, "navi: the configuration file %s is damaged\n", (*second ? b : a).c_str());
    return count;
}

int gvm_hmi_load_config_image(const uint8_t* image, size_t size) {
    gvm_config& c = gvm_hmi_config();
    c.field_count = 0;
    g_text_valid = false;
    if (!image || size < GVM_CONFIG_HEADER_SIZE) return 0;
    const int32_t count = gvm_get_i32(image + 4);
    if (count > 250 || count == 0) return 0;
    // A file cut short would read its missing fields as empty: it must hold
    // the opening pair and two digits per byte of every field it counts.
    const int64_t need =
        int64_t{GVM_CONFIG_HEADER_SIZE} + 2 * (1 + int64_t{count} * static_cast<int64_t>(GVM_CONFIG_FIELD_SIZE));
    if (count < 0 || static_cast<int64_t>(size) < need) return 0;
    g_stored.fill(0);
    g_text.fill(0);
    const size_t stored = std::min(size - GVM_CONFIG_HEADER_SIZE, g_stored.size());
    std::memcpy(g_stored.data(), image + GVM_CONFIG_HEADER_SIZE, stored);
    uint8_t key[GVM_CONFIG_KEY_SIZE];
    gvm_hmi_make_config_key(key);
    gvm_hmi_descramble_config(key, g_stored.data(), g_stored.size(), g_text.data(), GVM_CONFIG_TEXT_SIZE);
    g_text_valid = true;
    c.field_count = static_cast<int16_t>(count);
    return c.field_count;
}

int32_t gvm_hmi_config_number(int index) {
    return g_text_valid && index >= 0 && index < GVM_CONFIG_MAX_FIELDS ? number(index) : 0;
}

const uint8_t* gvm_hmi_config_text() { return g_text_valid ? g_text.data() : nullptr; }

int gvm_hmi_apply_config() {
    gvm_config& c = gvm_hmi_config();
    if (c.field_count < 1 || !g_text_valid) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"配置文件不存在或被破坏！", u"提示", 0);
        return 0;
    }
    if (c.field_count != GVM_CONFIG_FIELD_COUNT) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"配置文件版本号不对！", u"提示", 0);
        return 0;
    }
    apply_fields_0_to_31(c);
    apply_fields_32_to_61(c);
    apply_fields_62_to_93(c);
    apply_key_codes(c);
    if (c.volume_mode32 == 3) c.customer_36 = 1;
    return 1;
}

void gvm_hmi_release_config() {}

int gvm_hmi_zoom_saves_settings() { return gvm_hmi_config().immediate_save != 0 ? 1 : 0; }
