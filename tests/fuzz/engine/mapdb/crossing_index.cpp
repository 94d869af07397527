// Fuzzes the road and crossing index.  A map data set that lists
// "RDCRS11.BRV" without a check value is opened once (in a memory-backed
// folder); each input replaces that file (raw bytes, or a built index with
// byte patches anywhere or in its first 4 KB, or cut short).  Then the index
// is opened, road names are typed as a user types them (UTF-16 or narrow,
// with or without an area code), road results fetched, and the crossings of
// every hit listed with filters from the input and fetched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/keyword_search.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/crossing_index_builder.h"

namespace {

// Both paths are set once at start-up and stay fixed for the run. The process id in the name keeps
// parallel fuzzing processes out of each other's folders.
std::string g_map_folder;
std::string g_poi_folder;
// The undamaged index. Each input patches a copy, so damage never carries over from one input to
// the next.
std::vector<uint8_t> g_built;

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads bytes 0 to 2 unchecked, so the caller must pass at least three bytes. Byte 0 steers: low
// two bits zero means raw contents, 0x10 widens the patch range, 0x20 cuts the file.
std::vector<uint8_t> index_file(const uint8_t* data, size_t size) {
    if ((data[0] & 3) == 0) return std::vector<uint8_t>(data + 1, data + size);
    std::vector<uint8_t> file = g_built;
    const size_t span = data[0] & 0x10 ? file.size() : std::min<size_t>(file.size(), 4096);
    // Items of three bytes start at byte 3, after the control byte and the cut length: a 16-bit
    // position, low byte first, then the new value. The limit of 96 allows at most 31 patches.
    for (size_t i = 3; i + 2 < size && i < 96; i += 3) {
        // Multiplying by 131 lets a 16-bit value reach far beyond 64 KB, and the modulo folds it
        // back into range. With a span of 4096, a value of 16 lands at 2096 and 32 (4192) wraps to
        // 96.
        const size_t at = ((size_t{data[i]} | size_t{data[i + 1]} << 8) * 131) % span;
        file[at] = data[i + 2];
    }
    // The modulo by size plus one gives a length from zero to the full size, so this step can
    // shorten the file but never grow it. Bytes 0x10 0x00 give 16 * 8 = 128 bytes kept in a larger
    // file.
    if (data[0] & 0x20) file.resize((size_t{data[1]} | size_t{data[2]} << 8) * 8 % (file.size() + 1));
    return file;
}

// Twelve characters, mostly taken from the names in roads() so that typed text can match; 很 is in
// none of them. The literal 12 in the modulos below must follow this count, or the terminator
// could be picked.
constexpr char16_t k_name_characters[] = u"大人民路街光明和平東长很";

void crossings(const uint8_t* data, size_t size, int32_t hits) {
    for (int32_t h = 0; h < hits && h < 4; ++h) {
        gvm_srch_result r{};
        gvm_srch_road_result(h, &r);
        // Zero-filled and longer than the 36 units written below, so both filters stay terminated
        // even when the loop fills every place.
        char16_t wide[40] = {};
        char narrow[80] = {};
        for (size_t i = 0; i < 36 && i + 8 < size; ++i) {
            // A byte with its high bit set becomes a name character and any other byte becomes 0,
            // which ends the filter there. 0x85 is 133, and 133 % 12 = 1 picks 人.
            wide[i] = (data[i + 4] & 0x80) ? k_name_characters[data[i + 4] % 12] : 0;
            narrow[i] = static_cast<char>(data[i + 5] | 0x80);
        }
        const bool use_narrow = data[size - 4] & 1;
        // Bit 1 passes no filter at all, which is a different case from an empty one. The last
        // argument must agree with the character type of the buffer passed.
        const int32_t n = gvm_srch_crossing_roads(
            h, (data[size - 4] & 2) ? nullptr : (use_narrow ? static_cast<const void*>(narrow) : wide),
            use_narrow ? 1 : 0);
        for (int32_t c = 0; c < n && c < 8; ++c) gvm_srch_crossing_result(c, &r);
        // Also asks for index n, which the loop above never reaches.
        gvm_srch_crossing_result(n, &r);
    }
}

// Settings come from the end of the input, while index_file takes its patches from the start. The
// index is closed only after a successful open.
void searches(const uint8_t* data, size_t size) {
    if (size < 12) return;
    const uint8_t options = data[size - 1];
    gvm_srch_query q;
    q.district = 110100;
    q.max_hits = 1 + data[size - 2] % 12;
    // The shift keeps seven bits, so the width and area flags also affect which of the three modes
    // comes out: 0x40 alone gives 32 % 3 = 2.
    q.match.fallback = static_cast<uint8_t>((options >> 1) % 3);
    if (gvm_srch_open_crossing_index(&q) != 0) return;
    std::u16string typed;
    std::string narrow;
    const bool wide = (options & 0x40) == 0;
    const uint32_t area = (options & 0x80) ? 110102 : 0;
    // Walks backwards from just before the four setting bytes. Stopping below 5 keeps i - 2 in
    // range and the unsigned index from wrapping. A skipped zero character still counts towards
    // the four steps.
    for (size_t i = size - 5, n = 0; i >= 5 && n < 4; i -= 2, ++n) {
        const uint8_t pick = data[i];
        char16_t c = k_name_characters[pick % 12];
        if (pick >= 0xF0) c = static_cast<char16_t>(data[i - 1] | data[i - 2] << 8);
        if (!c) continue;
        typed += c;
        narrow += static_cast<char>('a' + pick % 5);
        // Searches after each added character, so the keyword grows as it would under typing. Only
        // the wide form passes the area code.
        const int32_t hits = wide ? gvm_srch_road_keyword(typed.c_str(), GVM_SRCH_KEYWORD_WIDE, area ? 1 : 0, &area)
                                  : gvm_srch_road_keyword(narrow.c_str(), GVM_SRCH_KEYWORD_NARROW, 0, nullptr);
        crossings(data, size, hits);
    }
    gvm_srch_close_index();
}

// Makes ten roads in each of three districts, 110101 to 110103, so area 110102 in searches()
// selects the middle one.
std::vector<mapbuild_indexed_road> roads() {
    std::vector<mapbuild_indexed_road> out;
    const char16_t* places[] = {u"大华", u"人民", u"光明", u"和平", u"東風", u"长江"};
    for (uint32_t d = 0; d < 3; ++d)
        for (uint32_t i = 0; i < 10; ++i) {
            mapbuild_indexed_road r;
            r.district = 110101 + d;
            // Six places end in 路 and the first four come again with 大街, which keeps the ten names
            // in a district distinct.
            r.name = std::u16string(places[i % 6]) + (i < 6 ? u"路" : u"大街");
            r.at = {418187240 + static_cast<int32_t>(i) * 500, 143673120 + static_cast<int32_t>(d) * 500};
            // Gives zero to four crossings per road, so roads without crossings are covered too:
            // road 5 has none and road 9 has four.
            for (uint32_t k = 0; k < i % 5; ++k)
                r.crossings.push_back({{r.at.x + static_cast<int32_t>(k), r.at.y}, std::u16string(places[k]) + u"街"});
            out.push_back(r);
        }
    // Sorts by district, then by name in UTF-16 code unit order, not in the order the loops made
    // them.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.district != b.district ? a.district < b.district : a.name < b.name;
    });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string pid = std::to_string(::getpid());
    const std::filesystem::path shm =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    g_map_folder = (shm / ("fuzz_crossmap_" + pid)).string();
    g_poi_folder = g_map_folder + "/POI_DATA";
    std::filesystem::create_directories(g_poi_folder);
    mapbuild_model model = mapbuild_demo_model();
    mapbuild_crossing_index_options options;
    options.scramble_mode = model.scramble_mode;
    options.block_roads = 4;
    mapbuild_crossing_index index;
    std::string error;
    mapbuild_crossing_index_bytes(roads(), options, &index, &error);
    g_built = index.bytes;
    model.province_files["RDCRS11.BRV"] = g_built;
    // Inputs overwrite the index after the set is written, so a stored check value would no longer
    // match.
    model.province_files_unchecked = true;
    mapbuild_report report;
    mapbuild_write(model, g_map_folder, &report);
    gvm_mdb_context ctx{};
    fuzz_map::open(g_map_folder, 2u << 20, &ctx);
    // Must point at the folder LLVMFuzzerTestOneInput writes to, and be set before the extra data
    // is opened.
    ctx.data_folder = g_poi_folder.c_str();
    gvm_mdb_open_extra_data(&ctx);
    // Registered after the global strings were constructed, so it runs before they are destroyed
    // and can still use the path.
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_map_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The file must be in place before searches() opens the index, which happens anew for each
    // input.
    write_file(g_poi_folder + "/RDCRS11.BRV", index_file(data, size));
    searches(data, size);
    return 0;
}
