#pragma once
#include <cstdio>
#include <string>

// Appends "*hh" and CR LF to a sentence body that starts with '$'.
inline std::string nmea(const std::string& body) {
    unsigned sum = 0;
    for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}
