#include "engine/mapdb/dataset/data_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/mapdb/map_keys.h"
#include "platform/platform.h"

struct gvm_mdb_file {
    FILE* f;
};

// The program's own paths ("\Storage Card\...", relative names) go through
// the platform, which maps them onto its data root and finds every component
// whatever its letter case.  Host paths (the platform's rule) are opened as
// they stand, as the shell, the data builders and their tests name them.
gvm_mdb_file* gvm_mdb_file_open(const char* path, const char* mode) {
    if (!path || !mode || !*path) return nullptr;
    FILE* f = plat_is_host_path(path) ? std::fopen(path, mode) : plat_fopen(path, mode);
    if (!f) return nullptr;
    return new gvm_mdb_file{f};
}

int32_t gvm_mdb_close_file(gvm_mdb_file* file) {
    if (!file) return -1;
    const int r = std::fclose(file->f);
    delete file;
    return r;
}

int64_t gvm_mdb_file_size(gvm_mdb_file* file) {
    if (!file || std::fseek(file->f, 0, SEEK_END) != 0) return -1;
    return std::ftell(file->f);
}

namespace {

// Reads up to n bytes at offset; returns how many arrived.
int32_t read_some(void* buffer, gvm_mdb_file* file, int64_t offset, int32_t n) {
    if (!file || !buffer || offset < 0 || n < 0) return 0;
    if (std::fseek(file->f, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(n), file->f));
}

// A name handed to the opener is a file name below the root, never a way
// out of it: names come from the map file itself.
bool name_is_safe(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// Tries the five letter-case forms of root + separator + name.
gvm_mdb_file* open_forms(gvm_mdb_state* state, const char* root, const char* name, const char* mode) {
    if (!root[0] || !name_is_safe(name)) return nullptr;
    char* path = state->path;
    const size_t cap = sizeof(state->path);
    const int n = std::snprintf(path, cap, "%s%s%s", root, state->separator, name);
    if (n < 0 || static_cast<size_t>(n) >= cap) return nullptr;
    const size_t rest = std::strlen(root);
    if (auto* f = gvm_mdb_file_open(path, mode)) return f;
    for (auto change : {gvm_mdb_str_lower, gvm_mdb_str_upper}) {
        std::snprintf(path, cap, "%s%s%s", root, state->separator, name);
        change(path);
        if (auto* f = gvm_mdb_file_open(path, mode)) return f;
        std::snprintf(path, cap, "%s%s%s", root, state->separator, name);
        change(path + rest);
        if (auto* f = gvm_mdb_file_open(path, mode)) return f;
    }
    // A name in yet another letter case ("Navimap.Brv") is found the way the
    // platform finds the program's own files: component by component.
    std::snprintf(path, cap, "%s%s%s", root, state->separator, name);
    std::string found;
    if (plat_is_host_path(path) && plat_find_host_path(path, &found)) return gvm_mdb_file_open(found.c_str(), mode);
    return nullptr;
}

// Finds a name in the map file's file table.
bool find_in_file_table(gvm_mdb_state* state, const char* name, uint16_t* check, uint32_t* size) {
    if (!state->map_file) return false;
    const auto desc = gvm_mdb_read_descriptor(state->header, GVM_MDB_DESC_FILE_TABLE);
    const int32_t count = gvm_get_i32(state->header.data() + GVM_MDB_HDR_FILE_TABLE_COUNT);
    uint8_t raw[GVM_MDB_ENTRY_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        // A damaged count stops at the first entry past the file's end.
        if (!gvm_mdb_read_at(raw, state->map_file, int64_t{desc.offset} + int64_t{i} * 32, 32)) return false;
        if (state->byteswap) gvm_mdb_swap_fields(raw, std::array<uint8_t, 8>{2, 2, 1, 1, 1, 1, 4, 20});
        const auto e = gvm_mdb_read_subfile_entry(raw);
        if (std::strcmp(e.name, name) == 0) {
            *check = e.check;
            *size = e.size;
            return true;
        }
    }
    return false;
}

gvm_mdb_tick_fn g_tick = plat_tick_ms;
gvm_mdb_sleep_fn g_sleep = plat_sleep;

}  // namespace

gvm_mdb_file* gvm_mdb_open_data_file(gvm_mdb_state* state, const char* name, const char* mode, int32_t second_root) {
    if (!state) return nullptr;
    return open_forms(state, second_root ? state->second_root : state->data_root, name, mode);
}

gvm_mdb_file* gvm_mdb_open_checked_file(gvm_mdb_state* state, const char* name, const char* mode, int32_t check_mode) {
    return gvm_mdb_open_checked_file_why(state, name, mode, check_mode, nullptr);
}

gvm_mdb_file* gvm_mdb_open_checked_file_why(gvm_mdb_state* state, const char* name, const char* mode,
                                            int32_t check_mode, int32_t* refused) {
    if (refused) *refused = 0;
    if (!state || !name) return nullptr;
    const char* root = check_mode == 1 ? state->second_root : state->data_root;
    gvm_mdb_file* f = open_forms(state, root, name, mode);
    if (!f && (std::strstr(name, "NAVIIMG") || std::strstr(name, "naviimg")) && std::strlen(name) >= 7) {
        char shortened[GVM_MDB_PATH_MAX];
        const int n = std::snprintf(shortened, sizeof shortened, "%.5s%s", name, name + 7);
        if (n > 0 && static_cast<size_t>(n) < sizeof shortened)
            f = open_forms(state, state->data_root, shortened, mode);
    }
    if (!f || check_mode == 0) return f;
    uint16_t check = 0;
    uint32_t size = 0;
    bool accept = false;
    if (find_in_file_table(state, name, &check, &size)) {
        if (static_cast<int32_t>(size) < 1)
            accept = check == GVM_MDB_NO_CHECK;
        else
            accept = static_cast<uint16_t>(gvm_mdb_file_check_value(f, size, nullptr, nullptr)) == check;
    }
    if (!accept) {
        gvm_mdb_close_file(f);
        if (refused) *refused = 1;
        return nullptr;
    }
    return f;
}

int32_t gvm_mdb_read_at(void* buffer, gvm_mdb_file* file, int64_t offset, int32_t n) {
    if (!file || n < 0) return 0;
    return read_some(buffer, file, offset, n) == n ? 1 : 0;
}

int32_t gvm_mdb_reader_init(gvm_mdb_file* file, uint8_t* buffer, int32_t size, gvm_mdb_reader* reader) {
    if (!file || !buffer || !reader || size < 1) return 0;
    *reader = {file, size, buffer, -1, -1, -1};
    return 1;
}

int32_t gvm_mdb_reader_fill(gvm_mdb_reader* r, int32_t offset, int32_t n) {
    if (!r || offset < 0 || n < 0) return 0;
    const int64_t want_end = int64_t{offset} + n;
    if (r->window_offset != -1 && offset >= r->window_offset &&
        want_end <= int64_t{r->window_offset} + r->window_length)
        return 1;
    if (n > r->size) return 0;
    const int32_t aligned = offset / r->size * r->size;
    int32_t start = aligned;
    int32_t length = r->size;
    if (int64_t{aligned} + r->size < want_end) {
        start = offset;
        length = n;
    }
    r->window_offset = -1;
    r->window_length = -1;
    const int32_t got = read_some(r->buffer, r->file, start, length);
    if (got <= 0) return 0;
    r->window_offset = start;
    r->window_length = got;
    r->next = start + got;
    return want_end <= int64_t{start} + got ? 1 : 0;
}

int32_t gvm_mdb_reader_copy(void* dest, gvm_mdb_reader* r, int32_t offset, int32_t n) {
    if (!dest || !r || n < 0) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    while (n > 0) {
        const int32_t piece = n > r->size ? r->size : n;
        if (!gvm_mdb_reader_fill(r, offset, piece)) return 0;
        std::memcpy(out, r->buffer + (offset - r->window_offset), static_cast<size_t>(piece));
        out += piece;
        offset += piece;
        n -= piece;
    }
    return 1;
}

const uint8_t* gvm_mdb_reader_pointer(gvm_mdb_reader* r, int32_t offset, int32_t n) {
    if (!gvm_mdb_reader_fill(r, offset, n)) return nullptr;
    return r->buffer + (offset - r->window_offset);
}

uint32_t gvm_mdb_file_check_value(gvm_mdb_file* file, int64_t size, uint32_t* second, int64_t* out_size) {
    uint8_t sample[512] = {};
    read_some(sample, file, 0, 64);
    for (int64_t k = 6; k >= 0; --k) {
        const int64_t end = size > 300000000 ? size - (size / 7) * k : size - k * size / 7;
        const int64_t start = end - 64;
        uint8_t* window = sample + 64 + (6 - k) * 64;
        // Bytes before the file's start count as zero; so do bytes past its end.
        const int64_t skip = start < 0 ? -start : 0;
        if (skip < 64) read_some(window + skip, file, start + skip, static_cast<int32_t>(64 - skip));
    }
    uint32_t sum = 0;
    uint32_t mix = 0;
    for (uint8_t b : sample) {
        sum += b;
        mix = gvm_mdb_check_mix(mix, b);
    }
    if (second) *second = mix;
    if (out_size) *out_size = size;
    return sum;
}

namespace {
template <typename Change>
void change_case(char* text, Change change) {
    if (!text) return;
    for (int i = 0; i < 2048 && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // The second byte of a two-byte character is not a letter.
            if (!text[i + 1]) break;
            ++i;
            continue;
        }
        text[i] = change(text[i]);
    }
}
}  // namespace

void gvm_mdb_str_lower(char* text) {
    change_case(text, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

void gvm_mdb_str_upper(char* text) {
    change_case(text, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

int32_t gvm_mdb_str_compare(const char* a, const char* b, int32_t exact) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    const size_t n = (la < lb ? la : lb) + 1;
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (!exact) {
            if (ca >= 'a' && ca <= 'z') ca -= 32;
            if (cb >= 'a' && cb <= 'z') cb -= 32;
        }
        if (ca != cb) return ca - cb;
    }
    return static_cast<int32_t>(la) - static_cast<int32_t>(lb);
}

void gvm_mdb_set_lock_clock(gvm_mdb_tick_fn tick, gvm_mdb_sleep_fn sleep) {
    g_tick = tick ? tick : plat_tick_ms;
    g_sleep = sleep ? sleep : plat_sleep;
}

int32_t gvm_mdb_lock(gvm_mdb_state* state) {
    if (!state) return GVM_MDB_ABSENT;
    uint32_t total = 0;
    while (state->lock_flag) {
        // At least 1 ms per round, so that a tick landing on 97 cannot spin.
        uint32_t wait = (g_tick() - 97u) % 200u;
        if (wait == 0) wait = 1;
        g_sleep(wait);
        total += wait;
        if (total > 2000) return GVM_MDB_LOCK_BUSY;
    }
    state->lock_flag = 1;
    return GVM_MDB_OK;
}

int32_t gvm_mdb_unlock(gvm_mdb_state* state) {
    if (state) state->lock_flag = 0;
    return GVM_MDB_OK;
}
