// The keypad dictionary "tatotblx.pak": the entry table of the districts,
// the index of the selected district's block and the data run of one first
// character at a time.  Every lookup stays inside what was actually read
// from the file: a damaged run answers nothing instead of reading past it.
#include "hmi/toolkit/input/keypad_dictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "engine/base/sys_port.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/stroke_table.h"

namespace {

struct index_record {
    uint32_t data_offset;
    char16_t first;
    uint16_t table_at;  // k: the offset table starts at unit 2k
    uint16_t pairs;
};

struct dictionary_state {
    FILE* file = nullptr;
    std::vector<uint8_t> image;  // the bytes behind a file opened from memory
    uint32_t file_size = 0;
    uint8_t* entries = nullptr;  // entry_count x 88 bytes
    uint32_t entry_count = 0;
    // The selected entry's block.
    bool ready = false;
    uint32_t block_offset = 0;
    uint16_t index_count = 0;  // as stored: the data area follows all of them
    uint16_t record_size = 0;
    uint32_t records_held = 0;
    // Both buffers hold what the file could give at most: their full sizes,
    // or the file's size when that is smaller.
    std::unique_ptr<uint8_t[]> index;  // index_capacity bytes
    uint32_t index_capacity = 0;
    // The data run of the cached first character.
    bool cached = false;
    char16_t cached_first = 0;
    index_record cached_record{};
    std::unique_ptr<uint16_t[]> run;  // run_capacity bytes
    uint32_t run_capacity = 0;
    size_t run_units = 0;
    std::vector<gvm_dict_item> items;
};

dictionary_state g_dict;

bool tag_is(const uint8_t* field, const char* tag) { return std::memcmp(field, tag, std::strlen(tag) + 1) == 0; }

void forget_selection() {
    g_dict.ready = false;
    g_dict.cached = false;
}

void close_file() {
    gvm_sys_file_close(g_dict.file);
    g_dict.file = nullptr;
    g_dict.image.clear();
    forget_selection();
}

uint32_t read_at(uint64_t position, void* buffer, uint32_t n) {
    if (!g_dict.file || position > INT32_MAX) return 0;
    if (gvm_sys_file_seek(g_dict.file, static_cast<int32_t>(position)) != 0) return 0;
    return gvm_sys_file_read(buffer, n, g_dict.file);
}

// Reads the entry table; the count must fit in the file before anything is
// allocated for it.
int read_entries(const uint8_t* header) {
    uint32_t count = gvm_get_u32(header + GVM_DICT_ENTRY_COUNT_AT);
    uint64_t room = g_dict.file_size > GVM_DICT_HEADER_SIZE ? g_dict.file_size - GVM_DICT_HEADER_SIZE : 0;
    if (count > room / GVM_DICT_ENTRY_SIZE) return GVM_DICT_DAMAGED;
    if (count == 0) return GVM_DICT_OPENED;
    size_t bytes = static_cast<size_t>(count) * GVM_DICT_ENTRY_SIZE;
    auto* table = static_cast<uint8_t*>(gvm_sys_alloc(bytes));
    if (!table) return GVM_DICT_NO_MEMORY;
    if (gvm_sys_file_read(table, static_cast<uint32_t>(bytes), g_dict.file) != bytes) {
        gvm_sys_free(table);
        return GVM_DICT_NO_MEMORY;
    }
    g_dict.entries = table;
    g_dict.entry_count = count;
    return GVM_DICT_OPENED;
}

// Every entry's block header and index records lie inside the file, and so
// does a stroke section the header states: a file cut short is refused
// whole rather than listing districts that then answer nothing.  A block
// whose header text is wrong is left to the selection, which closes the
// file for the run.
bool whole(const uint8_t* header) {
    const uint64_t size = g_dict.file_size;
    const uint64_t stroke_at = gvm_get_u32(header + GVM_DICT_STROKE_OFFSET_AT);
    const uint64_t stroke_size = gvm_get_u32(header + GVM_DICT_STROKE_SIZE_AT);
    if (stroke_size != 0 && stroke_at + stroke_size > size) return false;
    for (uint32_t i = 0; i < g_dict.entry_count; ++i) {
        const uint64_t block = gvm_get_u32(g_dict.entries + size_t{i} * GVM_DICT_ENTRY_SIZE + GVM_DICT_ENTRY_BLOCK_AT);
        if (block + GVM_DICT_BLOCK_HEADER_SIZE > size) return false;
        uint8_t b[GVM_DICT_BLOCK_HEADER_SIZE] = {};
        if (read_at(block, b, sizeof b) != sizeof b) return false;
        if (!tag_is(b, GVM_DICT_BLOCK_TAG)) continue;
        const uint64_t index =
            uint64_t{gvm_get_u16(b + GVM_DICT_INDEX_COUNT_AT)} * gvm_get_u16(b + GVM_DICT_RECORD_SIZE_AT);
        if (block + GVM_DICT_BLOCK_HEADER_SIZE + index > size) return false;
    }
    return true;
}

void free_entries() {
    gvm_sys_free(g_dict.entries);
    g_dict.entries = nullptr;
    g_dict.entry_count = 0;
}

void load_strokes(const uint8_t* header) {
    uint32_t at = gvm_get_u32(header + GVM_DICT_STROKE_OFFSET_AT);
    uint32_t size = gvm_get_u32(header + GVM_DICT_STROKE_SIZE_AT);
    if (size == 0 || size > GVM_DICT_STROKE_SECTION_MAX || at > g_dict.file_size || size > g_dict.file_size - at)
        return;
    std::vector<uint8_t> section(size);
    if (read_at(at, section.data(), size) != size) return;
    gvm_hmi_stroke_table_load(section);
}

int open_file(FILE* file, uint32_t size) {
    g_dict.file = file;
    g_dict.file_size = size;
    uint8_t header[GVM_DICT_HEADER_SIZE] = {};
    if (gvm_sys_file_read(header, sizeof header, file) != sizeof header || !tag_is(header, GVM_DICT_FILE_TAG)) {
        close_file();
        return GVM_DICT_BAD_TAG;
    }
    g_dict.index_capacity = std::min<uint32_t>(size, GVM_DICT_INDEX_BYTES_MAX);
    g_dict.run_capacity = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{size} + 1, GVM_DICT_RUN_BYTES_MAX) & ~1u);
    g_dict.index.reset(new (std::nothrow) uint8_t[g_dict.index_capacity]);
    g_dict.run.reset(new (std::nothrow) uint16_t[g_dict.run_capacity / 2]);
    if (!g_dict.index || !g_dict.run) return GVM_DICT_NO_MEMORY;
    if (int r = read_entries(header); r != GVM_DICT_OPENED) {
        if (r == GVM_DICT_DAMAGED) close_file();
        return r;
    }
    if (!whole(header)) {
        free_entries();
        close_file();
        return GVM_DICT_DAMAGED;
    }
    load_strokes(header);
    return GVM_DICT_OPENED;
}

const uint8_t* entry_at(uint32_t i) { return g_dict.entries + static_cast<size_t>(i) * GVM_DICT_ENTRY_SIZE; }

// Halving search on the signed key.
const uint8_t* find_entry(int32_t key) {
    uint32_t lo = 0, hi = g_dict.entry_count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        int32_t k = static_cast<int32_t>(gvm_get_u32(entry_at(mid) + GVM_DICT_ENTRY_KEY_AT));
        if (k == key) return entry_at(mid);
        if (k < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

index_record record_at(uint32_t i) {
    const uint8_t* p = g_dict.index.get() + static_cast<size_t>(i) * g_dict.record_size;
    return {gvm_get_u32(p + GVM_DICT_RECORD_DATA_AT), gvm_get_u16(p + GVM_DICT_RECORD_CHAR_AT),
            gvm_get_u16(p + GVM_DICT_RECORD_TABLE_AT), gvm_get_u16(p + GVM_DICT_RECORD_PAIRS_AT)};
}

bool find_record(char16_t first, index_record* out) {
    uint32_t lo = 0, hi = g_dict.records_held;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        index_record r = record_at(mid);
        if (r.first == first) {
            *out = r;
            return true;
        }
        if (r.first < first)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

// Brings the data run of a first character into the cache.
bool load_run(char16_t first) {
    if (g_dict.cached && g_dict.cached_first == first) return true;
    index_record r{};
    if (!find_record(first, &r)) return false;
    uint64_t at = uint64_t{g_dict.block_offset} + GVM_DICT_BLOCK_HEADER_SIZE +
                  uint64_t{g_dict.index_count} * g_dict.record_size + r.data_offset;
    g_dict.cached = false;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(g_dict.run.get());
    uint32_t got = read_at(at, bytes, g_dict.run_capacity);
    // The run is kept as host-order units.
    for (uint32_t u = 0; u < got / 2; ++u) g_dict.run[u] = gvm_get_u16(bytes + 2 * u);
    g_dict.run_units = got / 2;
    g_dict.cached = true;
    g_dict.cached_first = first;
    g_dict.cached_record = r;
    return true;
}

// The pairs of the cached run, empty when they do not all lie in what was read.
std::span<const uint16_t> cached_pairs() {
    size_t units = size_t{g_dict.cached_record.pairs} * 2;
    if (units > g_dict.run_units) return {};
    return {g_dict.run.get(), units};
}

bool lookups_ready() { return g_dict.entries && g_dict.file && g_dict.ready; }

// One item per run of pairs with the same second character, most pairs
// first; ties keep character order.
const std::vector<gvm_dict_item>& one_char_items() {
    std::vector<gvm_dict_item>& items = g_dict.items;
    items.clear();
    std::span<const uint16_t> pairs = cached_pairs();
    for (size_t i = 0; i < pairs.size(); i += 2) {
        char16_t second = pairs[i];
        if (!items.empty() && items.back().character == second) {
            items.back().count++;
            continue;
        }
        if (items.size() == GVM_DICT_ONE_CHAR_ITEMS_MAX) break;
        items.push_back({second, 1});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const gvm_dict_item& a, const gvm_dict_item& b) { return a.count > b.count; });
    return items;
}

// The third characters of the pairs that start with the second character.
std::vector<char16_t> two_char_result(char16_t second) {
    std::vector<char16_t> out;
    std::span<const uint16_t> pairs = cached_pairs();
    size_t i = 0;
    while (i < pairs.size() && pairs[i] != second) i += 2;
    for (; i < pairs.size() && pairs[i] == second; i += 2) out.push_back(pairs[i + 1]);
    return out;
}

// The list of fourth characters of the pair (second, third).
std::vector<char16_t> three_char_result(char16_t second, char16_t third) {
    std::span<const uint16_t> pairs = cached_pairs();
    size_t j = 0;
    while (j < pairs.size() && !(pairs[j] == second && pairs[j + 1] == third)) j += 2;
    if (j >= pairs.size()) return {};
    const index_record& r = g_dict.cached_record;
    size_t slot = 2 * size_t{r.table_at} + j / 2;
    if (slot >= g_dict.run_units) return {};
    size_t start = gvm_dict_list_area(r.table_at, r.pairs) + g_dict.run[slot];
    const uint16_t* run = g_dict.run.get();
    size_t end = start;
    while (end < g_dict.run_units && run[end] != 0) ++end;
    if (end >= g_dict.run_units) return {};  // no terminator inside the run
    return std::vector<char16_t>(run + start, run + end);
}

int write_result(const char16_t* found, size_t n, int capacity, char16_t* output, int* out_count) {
    size_t written = std::min(n, static_cast<size_t>(capacity - 1));
    std::copy(found, found + written, output);
    output[written] = 0;
    if (out_count) *out_count = static_cast<int>(n);
    return static_cast<int>(written);
}

}  // namespace

int gvm_hmi_open_input_dictionary(const char* path) {
    gvm_hmi_close_input_dictionary();
    uint32_t size = 0;
    FILE* f = gvm_sys_file_open(path, 1, &size);
    if (!f) return GVM_DICT_MISSING;
    return open_file(f, size);
}

int gvm_hmi_open_input_dictionary_image(const uint8_t* data, size_t size) {
    gvm_hmi_close_input_dictionary();
    if (!data || size > UINT32_MAX) return GVM_DICT_MISSING;
    if (size < GVM_DICT_HEADER_SIZE) return GVM_DICT_BAD_TAG;
    g_dict.image.assign(data, data + size);
    FILE* f = fmemopen(g_dict.image.data(), size, "rb");
    if (!f) {
        g_dict.image.clear();
        return GVM_DICT_MISSING;
    }
    return open_file(f, static_cast<uint32_t>(size));
}

int gvm_hmi_open_input_dictionary_stream(FILE* file) {
    gvm_hmi_close_input_dictionary();
    if (!file) return GVM_DICT_MISSING;
    // The program's own sizes: 0 past what 32 bits hold.
    uint32_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        size = end > 0 && end <= 0xFFFFFFFFL ? static_cast<uint32_t>(end) : 0;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        gvm_sys_file_close(file);
        return GVM_DICT_MISSING;
    }
    return open_file(file, size);
}

const char* gvm_hmi_dictionary_problem(int code) {
    switch (code) {
        case GVM_DICT_OPENED:
            return "opened";
        case GVM_DICT_MISSING:
            return "cannot be opened";
        case GVM_DICT_NO_MEMORY:
            return "no memory for its entry table";
        case GVM_DICT_BAD_TAG:
            return "not a keypad dictionary (wrong format tag)";
        case GVM_DICT_DAMAGED:
            return "damaged: cut short, or an entry count, block or stroke section the file cannot hold";
        default:
            return "not opened";
    }
}

void gvm_hmi_close_input_dictionary() {
    close_file();
    free_entries();
    g_dict.index.reset();
    g_dict.run.reset();
    g_dict.items = {};
    gvm_hmi_stroke_table_unload();
}

const uint8_t* gvm_hmi_select_dictionary_entry(int32_t key) {
    forget_selection();
    if (!g_dict.entries || !g_dict.file) return nullptr;
    const uint8_t* entry = find_entry(key);
    if (!entry) return nullptr;
    uint32_t block = gvm_get_u32(entry + GVM_DICT_ENTRY_BLOCK_AT);
    uint8_t header[GVM_DICT_BLOCK_HEADER_SIZE] = {};
    read_at(block, header, sizeof header);
    if (!tag_is(header, GVM_DICT_BLOCK_TAG)) {
        // A damaged block: nothing of this file is trusted for the rest of the run.
        close_file();
        return nullptr;
    }
    uint16_t count = gvm_get_u16(header + GVM_DICT_INDEX_COUNT_AT);
    uint16_t record_size = gvm_get_u16(header + GVM_DICT_RECORD_SIZE_AT);
    if (record_size < GVM_DICT_RECORD_SIZE) return nullptr;
    uint32_t wanted = std::min<uint32_t>(count, g_dict.index_capacity / record_size);
    uint32_t got = gvm_sys_file_read(g_dict.index.get(), wanted * record_size, g_dict.file);
    g_dict.block_offset = block;
    g_dict.index_count = count;
    g_dict.record_size = record_size;
    g_dict.records_held = got / record_size;
    g_dict.ready = true;
    g_dict.cached = false;
    return entry + GVM_DICT_ENTRY_NAME_AT;
}

int gvm_hmi_dictionary_following(const char16_t* prefix, int capacity, char16_t* output, int* out_count) {
    if (out_count) *out_count = 0;
    if (!lookups_ready() || capacity < 2 || !prefix || !output) return 0;
    size_t length = 0;
    while (length < 4 && prefix[length] != 0) ++length;
    if (length < 1 || length > 3 || !load_run(prefix[0])) return 0;
    std::vector<char16_t> found;
    if (length == 1) {
        for (const gvm_dict_item& item : one_char_items()) found.push_back(item.character);
    } else if (length == 2) {
        found = two_char_result(prefix[1]);
    } else {
        found = three_char_result(prefix[1], prefix[2]);
    }
    return write_result(found.data(), found.size(), capacity, output, out_count);
}

int gvm_hmi_dictionary_following_items(char16_t first, gvm_dict_item* items, int capacity, int* out_count) {
    if (out_count) *out_count = 0;
    if (!lookups_ready() || !items || capacity < 1 || first == 0 || !load_run(first)) return 0;
    const std::vector<gvm_dict_item>& all = one_char_items();
    size_t written = std::min(all.size(), static_cast<size_t>(capacity));
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(written), items);
    if (out_count) *out_count = static_cast<int>(all.size());
    return static_cast<int>(written);
}
