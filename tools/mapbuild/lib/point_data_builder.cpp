/*
 * Turns a set of point packages into the bytes of an index and its package files, first in memory
 * and then on disk. Each package is checked, appended to the buffer of the file it names, and
 * entered in the index with the offset it got there. The index joins the map of files last, after
 * the final package has passed. Records are addressed by byte offsets, because the buffers grow
 * while they are filled.
 */
#include "tools/mapbuild/lib/point_data_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/out_bytes.h"

namespace {

constexpr size_t k_index_header = 160;
constexpr size_t k_entry = 84;
constexpr size_t k_package_header = 264;
// A name keeps 21 UTF-16 units, 42 bytes, so the last two bytes of its record are never written by
// the text.
constexpr size_t k_name = 44;
// The last fixed field, the value at 32, ends at byte 36; a smaller record size would let one
// point overwrite the next.
constexpr size_t k_point_fields = 36;
constexpr size_t k_link_fields = 24;
constexpr uint16_t k_further_sizes[8] = {60, 4, 12, 12, 52, 332, 4, 168};

bool check(const mapbuild_pt_package& p, std::string* error) {
    const std::string& f = p.file;
    // The index entry gives the file name 32 bytes, so 31 leaves one unwritten at the end.
    // Separators and dot names would lead out of the folder.
    if (f.empty() || f.size() > 31 || f == "." || f == ".." || f.find_first_of("/\\") != std::string::npos) {
        *error = "package file name \"" + f + "\" is not a plain name of at most 31 bytes";
        return false;
    }
    // The point count is stored in 16 bits; links are named by 16-bit numbers 0 to 65535, which
    // allows one more.
    if (p.points.size() > 0xFFFF || p.links.size() > 0x10000) {
        *error = "package " + std::to_string(p.id) + " has more than 65535 points or 65536 links";
        return false;
    }
    if (p.point_size < k_point_fields || p.link_size < k_link_fields) {
        *error = "record sizes below 36 (points) or 24 (links)";
        return false;
    }
    return true;
}

// Appends one package to its file; returns its offset there.
uint32_t put_package(std::vector<uint8_t>& file, const mapbuild_pt_package& p) {
    while (file.size() % 4) file.push_back(0);
    mapbuild_out_bytes w{file};
    const size_t start = w.reserve(k_package_header);
    // With two 48-byte points the tables start 264 (points), 360 (names) and 448 (links) bytes
    // after the package start.
    const size_t points = w.reserve(p.point_size * p.points.size());
    const size_t names = w.reserve(k_name * p.points.size());
    const size_t links = w.reserve(p.link_size * p.links.size());
    w.u16(start + 154, static_cast<uint32_t>(p.points.size()));
    w.u32(start + 184, static_cast<uint32_t>(points - start));
    w.u32(start + 188, static_cast<uint32_t>(names - start));
    w.u32(start + 192, static_cast<uint32_t>(links - start));
    w.u16(start + 240, p.point_size);
    w.u16(start + 242, p.link_size);
    for (size_t i = 0; i < 8; ++i) w.u16(start + 244 + 2 * i, k_further_sizes[i]);
    for (size_t i = 0; i < p.points.size(); ++i) {
        const mapbuild_pt_point& pt = p.points[i];
        const size_t at = points + p.point_size * i;
        w.u16(at, static_cast<uint16_t>(pt.kind));
        // The count is capped to stay positive as a signed 16-bit value. A point with 11 links
        // stores count 11 but only its first 8 numbers.
        w.u16(at + 2, static_cast<uint32_t>(std::min<size_t>(pt.links.size(), 0x7FFF)));
        for (size_t k = 0; k < pt.links.size() && k < 8; ++k) w.u16(at + 4 + 2 * k, pt.links[k]);
        w.u32(at + 24, static_cast<uint32_t>(pt.at.x));
        w.u32(at + 28, static_cast<uint32_t>(pt.at.y));
        w.u32(at + 32, pt.value);
        w.text(names + k_name * i, pt.name, 21);
    }
    for (size_t i = 0; i < p.links.size(); ++i) {
        const mapbuild_pt_link& l = p.links[i];
        const size_t at = links + p.link_size * i;
        w.u16(at, l.line_kind);
        w.u16(at + 2, l.line);
        w.u32(at + 4, l.value_a);
        w.u32(at + 8, l.value_b);
        w.u32(at + 12, l.before);
        w.u32(at + 16, l.after);
    }
    return static_cast<uint32_t>(start);
}

}  // namespace

bool mapbuild_point_data(const mapbuild_pt_set& set, std::map<std::string, std::vector<uint8_t>>* files,
                         std::string* error) {
    files->clear();
    std::vector<uint8_t> index;
    mapbuild_out_bytes w{index};
    w.reserve(k_index_header);
    w.text(0, set.title, 32);
    w.u32(148, static_cast<uint32_t>(set.packages.size()));
    w.u32(152, k_index_header);
    const size_t entries = w.reserve(k_entry * set.packages.size());
    for (size_t i = 0; i < set.packages.size(); ++i) {
        const mapbuild_pt_package& p = set.packages[i];
        if (!check(p, error)) return false;
        if (p.file == GVM_PT_INDEX_FILE) {
            *error = "a package cannot lie in the index file";
            return false;
        }
        // The first package naming a file creates its buffer; later ones are appended and get a
        // larger offset.
        const uint32_t offset = put_package((*files)[p.file], p);
        const size_t e = entries + k_entry * i;
        w.u32(e, p.id);
        w.u32(e + 4, offset);
        w.text(e + 12, p.name, 20);
        // Copied without a terminator into the entry's last 32 bytes, 52 to 83, which the reserve
        // above already made room for.
        std::copy(p.file.begin(), p.file.end(), index.begin() + static_cast<long>(e + 52));
    }
    (*files)[GVM_PT_INDEX_FILE] = std::move(index);
    return true;
}

int32_t mapbuild_write_point_data(const mapbuild_pt_set& set, const std::string& folder, std::string* error) {
    std::map<std::string, std::vector<uint8_t>> files;
    // Everything is laid out before the folder is touched, so a rejected package writes nothing.
    if (!mapbuild_point_data(set, &files, error)) return -1;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, data] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // A file that could not be opened also ends up here, since writing to it leaves the stream
        // failed. Files written earlier stay.
        if (!out) {
            *error = "cannot write " + folder + "/" + name;
            return -1;
        }
    }
    return 0;
}
