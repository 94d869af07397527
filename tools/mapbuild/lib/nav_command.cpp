/*
 * Builds the text of a navigation command and the length-prefixed file that carries it. The map
 * file's header is read first, because each position is encoded against it; the text is then
 * joined from left to right, and *command is set only on success. Callers must pass a valid error
 * pointer, as failures write to it unchecked.
 */
#include "tools/mapbuild/lib/nav_command.h"

#include <fstream>
#include <iterator>

#include "engine/base/byte_order.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/command_coords.h"

namespace {

std::string position(const std::vector<uint8_t>& header, mapbuild_xy p, uint32_t part) {
    char text[GVM_MDB_COORD_TEXT_DIGITS + 1];
    gvm_mdb_encode_coord_text(header.data(), GVM_NAV_COMMAND_CALLER, part, p.x, p.y, text);
    return text;
}

}  // namespace

int32_t mapbuild_nav_command(const std::string& folder, int32_t mode, mapbuild_xy destination,
                             const std::vector<mapbuild_xy>& vias, std::string* command, std::string* error) {
    if (mode < -1 || mode > 4) {
        *error = "the route mode is -1 (show the point) or 0 to 4";
        return -1;
    }
    if (vias.size() > 2) {
        *error = "at most two via points";
        return -1;
    }
    std::ifstream in(folder + "/NAVIMAP.BRV", std::ios::binary);
    std::vector<uint8_t> header(GVM_MDB_HEADER_SIZE);
    // A file shorter than the header fails here just like a missing one.
    if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()))) {
        *error = "cannot read the map file NAVIMAP.BRV in " + folder;
        return -1;
    }
    // The key part varies with the points, so equal commands read alike.
    const auto part = [](mapbuild_xy p) { return static_cast<uint32_t>(p.x) * 31u + static_cast<uint32_t>(p.y); };
    std::string c = "(TNC,002," + std::to_string(mode) + "," + position(header, destination, part(destination));
    // Showing a point needs no route fields, so the command ends after the destination and the via
    // points are ignored.
    if (mode == -1) {
        *command = c + ")";
        return 0;
    }
    c += ",,0" + std::to_string(vias.size());
    // Both via places are written even when empty, so the later fields keep their position: a
    // single via P gives ",P,,,".
    for (size_t i = 0; i < 2; ++i) c += "," + (i < vias.size() ? position(header, vias[i], part(vias[i])) : "") + ",";
    *command = c + ",00,,,H)";
    return 0;
}

std::vector<uint8_t> mapbuild_dest_file(const std::string& command) {
    std::vector<uint8_t> bytes(4 + command.size());
    // The length counts the text alone, without these 4 bytes; no terminator follows the text.
    gvm_put_u32(bytes.data(), static_cast<uint32_t>(command.size()));
    std::copy(command.begin(), command.end(), bytes.begin() + 4);
    return bytes;
}
