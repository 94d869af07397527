// The GPS port file reader.
//
// The file is written by hand on the device, so its values are checked
// before they reach the connection block: a port the customer library
// cannot name or a rate no line runs at keeps what the configuration set.
#include "device/gps/gps_port_file.h"

#include <strings.h>

#include <charconv>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr std::string_view k_port_key = "COMMPORT";
constexpr std::string_view k_baud_key = "BAUDRATE";
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Editors on the desktop start a UTF-8 file with a byte-order mark.
void skip_byte_order_mark(std::FILE* f) {
    long start = std::ftell(f);
    char head[3] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    if (std::string_view(head, n) != k_byte_order_mark) std::fseek(f, start, SEEK_SET);
}

// A decimal without sign or blanks, wholly within [lo, hi].
bool parse_decimal(std::string_view text, uint32_t lo, uint32_t hi, uint32_t* out) {
    uint32_t v = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parse_port(std::string_view value, char* port_out) {
    if (value.size() < 5 || value.back() != ':' || strncasecmp(value.data(), "COM", 3) != 0) return false;
    std::string_view digits = value.substr(3, value.size() - 4);
    uint32_t n = 0;
    if (digits.empty() || digits[0] == '0' || !parse_decimal(digits, 1, 255, &n)) return false;
    std::snprintf(port_out, GVM_GPS_PORT_TEXT_SIZE, "COM%u:", n);
    return true;
}

// Applies one line; true when its key was one of the two.
bool apply_line(const char* line, char* port_out, int32_t* baud_out) {
    std::string_view key, value;
    gvm_gps_split_key_value(line, &key, &value);
    if (key == k_port_key) {
        char port[GVM_GPS_PORT_TEXT_SIZE];
        if (port_out && parse_port(value, port)) std::memcpy(port_out, port, sizeof port);
        return true;
    }
    if (key == k_baud_key) {
        uint32_t baud = 0;
        if (baud_out && parse_decimal(value, 1, GVM_GPS_MAX_BAUD, &baud)) *baud_out = static_cast<int32_t>(baud);
        return true;
    }
    return false;
}

}  // namespace

std::string_view gvm_gps_trim_token(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && is_blank(text[b])) ++b;
    size_t e = b;
    while (e < text.size() && !is_blank(text[e])) ++e;
    return text.substr(b, e - b);
}

void gvm_gps_split_key_value(std::string_view line, std::string_view* key, std::string_view* value) {
    size_t eq = line.find('=');
    *key = gvm_gps_trim_token(line.substr(0, eq));
    *value = eq == std::string_view::npos ? std::string_view() : gvm_gps_trim_token(line.substr(eq + 1));
}

bool gvm_gps_read_config_line(std::FILE* f, char (&line)[GVM_GPS_CONFIG_LINE_SIZE]) {
    size_t n = 0;
    bool any = false;
    for (int c; (c = std::getc(f)) != EOF;) {
        any = true;
        if (c == '\n') break;
        if (n < GVM_GPS_CONFIG_LINE_SIZE - 1) line[n++] = static_cast<char>(c);
    }
    for (int cut = 0; cut < 2 && n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'); ++cut) --n;
    line[n] = 0;
    return any;
}

int gvm_gps_read_port_config_stream(std::FILE* f, char* port_out, int32_t* baud_out) {
    if (!f) return 0;
    skip_byte_order_mark(f);
    char line[GVM_GPS_CONFIG_LINE_SIZE];
    if (!gvm_gps_read_config_line(f, line) || !apply_line(line, port_out, baud_out)) return 0;
    if (!gvm_gps_read_config_line(f, line)) return 0;
    return apply_line(line, port_out, baud_out) ? 1 : 0;
}

int gvm_gps_read_port_config(const char* path, char* port_out, int32_t* baud_out) {
    if (!path) return 0;
    std::FILE* f = plat_fopen(path, "r");
    if (!f) return 0;
    int r = gvm_gps_read_port_config_stream(f, port_out, baud_out);
    std::fclose(f);
    return r;
}
