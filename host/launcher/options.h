#pragma once
// The launcher's command line.
#include <cstdint>
#include <string>
#include <vector>

struct launcher_options {
    std::string data_dir = ".";
    std::string program_dir;
    int width = 800;
    int height = 480;
    std::string backend;  // "" = sdl when a display is there
    std::string script;
    std::string frame_dir;
    std::string sound_dir;
    bool help = false;
    // Off by default: NMEA text can come from outside the program, and the
    // clock is the whole system's.
    bool set_clock = false;
    bool sending = false;
    std::string send_text;  // navigation command (UTF-8 on the command line)
    std::string send_nmea;
    std::string traffic;               // "HOST:PORT" of the traffic server; "" = no traffic
    bool traffic_without_fix = false;  // --traffic-no-fix
};

bool parse_launcher_options(int argc, const char* const* argv, launcher_options* out, std::string* error);
const char* launcher_usage();
// WM_COPYDATA payload for the outside-message socket: the data word, then
// the text as UTF-16LE.  Invalid UTF-8 bytes become U+FFFD.
std::vector<uint8_t> copydata_payload(uint32_t data_word, const std::string& utf8);
