// The GPS port file is written by hand on the storage card: whatever its
// bytes, the reader stays within its line buffer and writes the connection
// block's port only as "COM%d:" (1..255) and its rate only within 1..4000000.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/gps/gps_port_file.h"

namespace {

void check_port(const char* port) {
    if (std::strcmp(port, "KEEP") == 0) return;
    unsigned n = 0;
    char tail = 0;
    if (std::sscanf(port, "COM%u%c", &n, &tail) != 2 || tail != ':' || n < 1 || n > 255) std::abort();
    char canonical[GVM_GPS_PORT_TEXT_SIZE];
    std::snprintf(canonical, sizeof canonical, "COM%u:", n);
    if (std::strcmp(port, canonical) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // an empty memory stream cannot be opened
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return 0;
    char port[GVM_GPS_PORT_TEXT_SIZE] = "KEEP";
    int32_t baud = -7;
    int r = gvm_gps_read_port_config_stream(f, port, &baud);
    std::fclose(f);
    if (r != 0 && r != 1) std::abort();
    if (port[GVM_GPS_PORT_TEXT_SIZE - 1] != 0) std::abort();
    check_port(port);
    if (baud != -7 && (baud < 1 || baud > static_cast<int32_t>(GVM_GPS_MAX_BAUD))) std::abort();
    return 0;
}
