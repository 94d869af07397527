// Fuzzes the map data set's opener and parcel-index walk.  The demo set is
// built once; each input damages its main file or its road file (byte
// patches, a cut, or a whole new main file), then the set is opened, every
// block of the demo is looked up and read, and a few parcel lists are made.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace {

std::string g_folder;
mapbuild_report g_report;
std::vector<uint64_t> g_buffer;

std::vector<uint8_t> g_file;  // the damaged copy, its room kept from input to input

void write_file(const std::string& name, const uint8_t* data, size_t n) {
    fuzz_files::put(g_folder + "/" + name, data, n);
}

void walk() {
    gvm_mdb_state* s = gvm_mdb_current_state();
    for (const auto& b : g_report.blocks) {
        gvm_mdb_cell_entry cell{};
        const int32_t r = gvm_mdb_grid_level_of_id(b.parcel) == 1
                              ? gvm_mdb_index_level1_cell(s, b.data_class, b.parcel, &cell)
                              : gvm_mdb_index_parcel_cell(s, b.data_class, b.parcel, &cell);
        if (r != 0) continue;
        int64_t offset = cell.offset;
        for (int32_t k = 0; k < b.slot; ++k) offset += cell.stored[k] > 0 ? cell.stored[k] : 0;
        const int32_t S = cell.stored[b.slot];
        const int32_t D = cell.data[b.slot];
        if (S <= 0 || D <= 0 || S > (1 << 20) || D > (1 << 20)) continue;
        std::vector<uint8_t> scratch(static_cast<size_t>(S));
        std::vector<uint8_t> data(static_cast<size_t>(D));
        gvm_mdb_read_block(s, s->class_files[static_cast<size_t>(b.data_class)], offset, data.data(), D, scratch.data(),
                           S);
    }
    uint32_t list[64];
    for (int32_t c = 0; c < 3; ++c) {
        int32_t n = 64;
        gvm_mdb_parcels_in_rect(c, 1, 419000000, 143600000, 420500000, 143900000, &n, list);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = fuzz_files::work_folder("mapdb");
    mapbuild_write(mapbuild_demo_model(), g_folder, &g_report);
    g_buffer.resize((gvm_mdb_fixed_size() + (1u << 20)) / 8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t how = data[0];
    const std::string name = (how & 1) ? "NAVIROAD.BRV" : "NAVIMAP.BRV";
    std::vector<uint8_t>& file = g_file;
    file = g_report.files[name];
    if (how & 4) {
        file.assign(data + 1, data + size);
    } else {
        for (size_t i = 3; i + 2 < size; i += 3) {
            const size_t at = (static_cast<size_t>(data[i]) | (static_cast<size_t>(data[i + 1]) << 8) |
                               (static_cast<size_t>(how & 0xF0) << 12)) %
                              file.size();
            file[at] = data[i + 2];
        }
        if (how & 2)
            file.resize((static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8)) % (file.size() + 1));
    }
    write_file(name, file.data(), file.size());

    gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(g_buffer.data()), g_buffer.size() * 8, g_folder.c_str()};
    if (gvm_mdb_open(&ctx) == 0) {
        gvm_mdb_open_extra_data(&ctx);
        walk();
    }
    gvm_mdb_release_buffer();
    const auto& original = g_report.files[name];
    write_file(name, original.data(), original.size());
    return 0;
}
