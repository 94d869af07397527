// libFuzzer target: junction pictures over damaged bytes.  The input picks
// and damages one of the image index, the image set and the parcel's
// junction picture table of a small set built by the picture builder; then
// every junction is listed, every listed key (and a few others) resolved,
// its background and arrow loaded by day and night, and the names read.
// Nothing may be read outside a buffer or a file.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"
#include "tools/mapbuild/lib/pictures/picture_fixtures.h"

namespace {

mapbuild_picture_fixture g_fixture;
mapbuild_report g_report;
std::string g_folder;
std::vector<uint8_t> g_table;
gvm_mdb_context g_ctx{};

void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(g_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool set_up() {
    g_folder = (std::filesystem::temp_directory_path() / ("fuzz_junction_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(g_folder);
    g_fixture = mapbuild_make_picture_fixture();
    g_fixture.model.image_files_unchecked = true;
    if (mapbuild_write(g_fixture.model, g_folder, &g_report) != 0) return false;
    g_table = g_fixture.model.classes[4].parcels[g_fixture.parcel][0];
    const bool opened = fuzz_map::open(g_folder, 4u << 20, &g_ctx) == 0;
    // Registered after the open, so it runs before the map buffer it
    // releases is destroyed at exit.
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(g_folder);
    });
    return opened;
}

void exercise(uint32_t parcel) {
    std::vector<uint8_t> buffer(4096);
    for (int32_t j = 0; j <= 8; ++j) {
        uint32_t keys[64];
        int32_t n = 64;
        gvm_md_list_junction_picture_keys(parcel, j, &n, keys);
        std::vector<uint32_t> tries(keys, keys + n);
        tries.insert(tries.end(), {0u, 101u, 0xFFFFFFFFu});
        for (uint32_t key : tries) {
            gvm_md_junction_picture rec{};
            if (gvm_md_get_junction_picture(parcel, j, key, &rec) != 0) continue;
            for (int32_t mode : {0, 1, 2})
                for (int32_t kind : {1, 2}) {
                    gvm_md_image_descriptor d{};
                    d.buffer = buffer.data();
                    d.buffer_size = static_cast<int32_t>(buffer.size());
                    gvm_md_load_junction_image(&rec, mode, kind, &d);
                }
            gvm_md_picture_name name{};
            gvm_md_get_junction_picture_name(&rec, &name);
        }
    }
    for (int32_t id = 0; id < 8; ++id) {
        gvm_md_picture_name name{};
        gvm_md_read_picture_name(id, &name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size < 4) return 0;
    const std::string index_name = MAPBUILD_IMAGE_INDEX_NAME;
    const std::string set_name = mapbuild_image_set_name(1, false);
    const int which = data[0] % 3;
    write(index_name, which == 0 ? fuzz_files::damaged(g_report.files[index_name], data + 1, size - 1)
                                 : g_report.files[index_name]);
    write(set_name,
          which == 1 ? fuzz_files::damaged(g_report.files[set_name], data + 1, size - 1) : g_report.files[set_name]);
    if (gvm_mdb_open(&g_ctx) != 0) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    bool held = false;
    if (which == 2) {
        const std::vector<uint8_t> set = fuzz_map::data_set(GVM_KIND_PICTURES, g_table, data + 1, size - 1);
        if (set.empty()) return 0;
        held = fuzz_map::hold(s, g_fixture.parcel, GVM_KIND_PICTURES, set);
        if (!held) return 0;
    }
    gvm_md_open_image_file(800, 480);
    exercise(g_fixture.parcel);
    if (held) {
        gvm_mdb_cache_release(s, g_fixture.parcel, GVM_KIND_PICTURES);
        if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_fixture.parcel, GVM_KIND_PICTURES))
            gvm_mdb_cache_give_up(s, e);
    }
    return 0;
}
