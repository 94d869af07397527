#pragma once
// The GPS port file "NAVICONFIG.txt" in the install folder: two lines of the
// form key=value, in either order, that give the GPS connection block its
// port ("COMMPORT", e.g. COM2:) and rate ("BAUDRATE", decimal) at start-up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// The connection block's port text: "COM%d:" and its terminator.
constexpr size_t GVM_GPS_PORT_TEXT_SIZE = 8;
// A line of the file keeps at most 49 characters.
constexpr size_t GVM_GPS_CONFIG_LINE_SIZE = 50;
// The highest rate the file may name.
constexpr uint32_t GVM_GPS_MAX_BAUD = 4000000;

// Reads the file at a program path (install folder, "\", "NAVICONFIG.txt").
// Returns 1 when the second line held one of the two keys, 0 otherwise (no
// file, fewer than two lines, another key in either line; line 1 is applied
// even then).  A port value other than COM1: to COM255: (any letter case,
// written back as "COM%d:") or a rate other than a decimal from 1 to
// GVM_GPS_MAX_BAUD leaves its field as it was; the key still counts.
int gvm_gps_read_port_config(const char* path, char* port_out, int32_t* baud_out);
// The same over an open text stream, from its current position.
int gvm_gps_read_port_config_stream(std::FILE* f, char* port_out, int32_t* baud_out);

// One line into line (at most 49 characters, without up to two trailing CR
// or LF); the rest of a longer line is read and dropped.  False at the end of
// the stream.
bool gvm_gps_read_config_line(std::FILE* f, char (&line)[GVM_GPS_CONFIG_LINE_SIZE]);
// The token without its leading blanks, cut at the first blank after it.
std::string_view gvm_gps_trim_token(std::string_view text);
// Splits at the first '=' and trims both sides; no '=' gives an empty value.
void gvm_gps_split_key_value(std::string_view line, std::string_view* key, std::string_view* value);
