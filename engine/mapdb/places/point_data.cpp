/*
 * Reads numbered points, with their links and names, from package files listed in an index file.
 * gvm_mdb_pt_init has to come first: it takes the state from the context, sets the folder and the
 * read buffer, and opens the index, which in turn tries package 0. Point numbers refer to the
 * package open at the moment, and gvm_mdb_pt_open_package changes it. Point, link and name reads
 * go through one buffered window on that package's file. Calls without a context work on the state
 * used last, until gvm_mdb_pt_close clears it.
 */
#include <cstdio>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data_state.h"

namespace {

gvm_pt_state* g_state = nullptr;

// Record sizes of a package header before any package is open.
constexpr uint16_t k_default_sizes[10] = {48, 32, 60, 4, 12, 12, 52, 332, 4, 168};

// A context that carries a state makes it the current one for later calls without a context. A
// null context, or one without a state, falls back to the state used last.
gvm_pt_state* state_of(const gvm_mdb_context* context) {
    if (context && context->ptdata_state) g_state = static_cast<gvm_pt_state*>(context->ptdata_state);
    return g_state;
}

uint32_t u32_at(const uint8_t* p, int32_t at) { return gvm_get_u32(p + at); }
uint16_t u16_at(const uint8_t* p, int32_t at) { return gvm_get_u16(p + at); }

// Start of the open package within its file; the table offsets in the package header count from
// here.
uint32_t package_offset(const gvm_pt_state* s) { return u32_at(s->entry, 4); }

// folder + separator + name in path; false when it does not fit.
bool join(const gvm_pt_state* s, const char* name, char* path, size_t size) {
    // A folder holding a '/' is joined with '/'; any other, a bare name or an empty folder
    // included, gets a backslash.
    const char* separator = std::strchr(s->folder, '/') ? "/" : "\\";
    const int n = std::snprintf(path, size, "%s%s%s", s->folder, separator, name);
    return n > 0 && static_cast<size_t>(n) < size;
}

// A package file is named by the index: a plain name of the point-data
// folder, never a path out of it.
bool plain_name(const uint8_t* field, char* name) {
    const void* end = std::memchr(field, 0, GVM_PT_FILE_NAME);
    if (!end) return false;
    std::memcpy(name, field, GVM_PT_FILE_NAME);
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool read_entry(const gvm_pt_state* s, int32_t n, uint8_t* entry) {
    const auto count = static_cast<int64_t>(u32_at(s->index_header, GVM_PT_INDEX_COUNT));
    // The number must survive the cut to 16 bits, or 65536 would read entry 0.
    const auto number = static_cast<int16_t>(n);
    if (!s->index_file || number != n || number < 0 || number >= count) return false;
    const int64_t at = int64_t{u32_at(s->index_header, GVM_PT_INDEX_ENTRIES)} + int64_t{GVM_PT_ENTRY} * number;
    return gvm_mdb_read_at(entry, s->index_file, at, GVM_PT_ENTRY) == 1;
}

void close_files(gvm_pt_state* s) {
    if (s->package_file) gvm_mdb_close_file(s->package_file);
    if (s->index_file) gvm_mdb_close_file(s->index_file);
    s->package_file = nullptr;
    s->index_file = nullptr;
    s->open = 0;
}

int32_t open_index(gvm_pt_state* s) {
    if (s->index_file) return 0;
    char path[3 * GVM_MDB_PATH_MAX];
    if (!join(s, GVM_PT_INDEX_FILE, path, sizeof path)) return -1;
    s->index_file = gvm_mdb_file_open(path, "rb");
    if (!s->index_file) return -1;
    if (!gvm_mdb_read_at(s->index_header, s->index_file, 0, GVM_PT_INDEX_HEADER)) {
        gvm_mdb_close_file(s->index_file);
        s->index_file = nullptr;
        return -1;
    }
    // The result is ignored: the index counts as open even when package 0 cannot be opened, and
    // there are then no points until another package opens.
    gvm_mdb_pt_open_package(0);
    return 0;
}

}  // namespace

gvm_pt_state* gvm_pt_current() { return g_state; }

int32_t gvm_pt_point_count(const gvm_pt_state* s) {
    return s && s->open ? u16_at(s->package_header, GVM_PT_POINT_COUNT) : 0;
}

bool gvm_pt_valid_point(const gvm_pt_state* s, int32_t n) {
    return s && s->open && n >= 0 && n != 0xFFFF && n < gvm_pt_point_count(s);
}

// With the package at 1000, its point table at 200 and records of 48 bytes, point 3 lies at 1000 +
// 200 + 144 = 1344. The sum is 64-bit, so large offsets do not wrap.
int64_t gvm_pt_point_at(const gvm_pt_state* s, int32_t n) {
    return int64_t{package_offset(s)} + u32_at(s->package_header, GVM_PT_POINT_TABLE) +
           int64_t{u16_at(s->package_header, GVM_PT_RECORD_SIZES)} * n;
}

int64_t gvm_pt_name_at(const gvm_pt_state* s, int32_t n) {
    return int64_t{package_offset(s)} + u32_at(s->package_header, GVM_PT_NAME_TABLE) +
           int64_t{GVM_MDB_PT_NAME_SIZE} * n;
}

// Serves a read from the window when the whole range lies in it: a window at 1000 holding 500
// bytes serves 100 bytes at 1400, but not 101. Otherwise the window is refilled from at on. Reads
// larger than the buffer go straight to the file.
bool gvm_pt_read(gvm_pt_state* s, int64_t at, void* out, int32_t n) {
    if (!s->package_file || n < 0 || at < 0) return false;
    if (!s->buffer || static_cast<uint32_t>(n) > s->buffer_size) return gvm_mdb_read_at(out, s->package_file, at, n);
    const bool held =
        s->held > 0 && s->buffer_offset >= 0 && at >= s->buffer_offset && at + n <= int64_t{s->buffer_offset} + s->held;
    if (!held) {
        // The window is dropped before the read, so that a failed read cannot leave the old range
        // marked as held.
        s->held = 0;
        s->buffer_offset = -1;
        const int64_t left = int64_t{s->package_file_size} - at;
        const int64_t want = left < s->buffer_size ? left : s->buffer_size;
        // want is below n when the range runs past the file's end. The start must also fit the
        // signed 32-bit buffer_offset.
        if (want < n || at > INT32_MAX) return false;
        if (!gvm_mdb_read_at(s->buffer, s->package_file, at, static_cast<int32_t>(want))) return false;
        s->buffer_offset = static_cast<int32_t>(at);
        s->held = static_cast<uint32_t>(want);
    }
    s->position = static_cast<uint32_t>(at - s->buffer_offset);
    std::memcpy(out, s->buffer + s->position, static_cast<size_t>(n));
    s->position += static_cast<uint32_t>(n);
    return true;
}

// A point record holds its kind at 0, the number of links at 2, the 16-bit link numbers from 4 on
// and the position at 24 and 28. The result is left untouched when the record cannot be read; a
// negative link count gives no entries.
bool gvm_pt_load_point(gvm_pt_state* s, int32_t n, gvm_mdb_pt_result* result) {
    uint8_t rec[GVM_PT_POINT_READ];
    if (!gvm_pt_read(s, gvm_pt_point_at(s, n), rec, sizeof rec)) return false;
    *result = gvm_mdb_pt_result{};
    result->kind = gvm_get_i16(rec);
    result->number = static_cast<uint32_t>(n);
    int32_t links = gvm_get_i16(rec + 2);
    if (links > GVM_PT_MAX_LINKS) links = GVM_PT_MAX_LINKS;
    const int64_t link_table = int64_t{package_offset(s)} + u32_at(s->package_header, GVM_PT_LINK_TABLE);
    const int64_t link_size = u16_at(s->package_header, GVM_PT_RECORD_SIZES + 2);
    for (int32_t i = 0; i < links && result->count < 16; ++i) {
        const uint16_t m = gvm_get_u16(rec + 4 + 2 * i);
        uint8_t link[GVM_PT_LINK_READ];
        // An unreadable link is left out and the entries stay packed: three links with the second
        // one bad give count 2, and the point still loads.
        if (!gvm_pt_read(s, link_table + link_size * m, link, sizeof link)) continue;
        gvm_mdb_pt_entry& e = result->entries[result->count++];
        e.value_a = gvm_get_u32(link + 4);
        e.value_b = gvm_get_u32(link + 8);
        e.link = m;
        e.kind = static_cast<uint16_t>(result->kind);
    }
    result->x = gvm_get_i32(rec + 24);
    result->y = gvm_get_i32(rec + 28);
    return true;
}

uint32_t gvm_mdb_pt_state_size() { return GVM_MDB_PT_STATE_SIZE; }

// The state must arrive zeroed on the first start, since its index file, buffer and folder are
// tested before they are set. A folder already set stays until gvm_mdb_pt_close empties it.
// Returns -1 for a missing state, a folder name too long or an index that cannot be opened, and -2
// without buffer memory.
int32_t gvm_mdb_pt_init(const gvm_mdb_context* context) {
    gvm_pt_state* s = state_of(context);
    if (!s || !context || !context->ptdata_state) return -1;
    // A second start over an open index keeps its package (its header
    // holds that package's record sizes).
    if (!s->index_file) {
        s->open = 0;
        for (int32_t i = 0; i < 10; ++i)
            gvm_put_u16(s->package_header + GVM_PT_RECORD_SIZES + 2 * i, k_default_sizes[i]);
    }
    s->filter = 1;
    if (!s->folder[0]) {
        const char* folder = context->data_folder ? context->data_folder : "";
        if (std::strlen(folder) >= sizeof s->folder) return -1;
        std::strcpy(s->folder, folder);
    }
    const uint16_t probe = 1;
    s->host_big_endian = *reinterpret_cast<const uint8_t*>(&probe) == 0;
    if (s->buffer) gvm_mdb_free(s->buffer);
    s->buffer = static_cast<uint8_t*>(gvm_mdb_alloc(GVM_PT_BUFFER_SIZE));
    s->held = 0;
    s->buffer_offset = -1;
    s->position = 0;
    // With no buffer gvm_pt_read goes straight to the file, so a package left open by an earlier
    // start stays readable.
    if (!s->buffer) {
        s->buffer_size = 0;
        return -2;
    }
    s->buffer_size = GVM_PT_BUFFER_SIZE;
    return open_index(s);
}

// Releases the buffer and both files but not the state itself. Clearing the folder lets the next
// start take its own, and clearing g_state makes calls without a context fail.
void gvm_mdb_pt_close(const gvm_mdb_context* context) {
    gvm_pt_state* s = state_of(context);
    if (!s) return;
    if (s->buffer) gvm_mdb_free(s->buffer);
    s->buffer = nullptr;
    s->buffer_size = 0;
    s->held = 0;
    s->buffer_offset = -1;
    close_files(s);
    s->folder[0] = 0;
    g_state = nullptr;
}

namespace {

// Why a package cannot be read whole, or null: its point records and its
// name records must lie inside its file, and its link table must start
// there (its length is not stated; each link read is checked).  A package
// cut short would otherwise open and list stations without names or lines.
const char* package_problem(const uint8_t* entry, const uint8_t* header, int64_t size) {
    if (size < 0 || size > UINT32_MAX) return "cannot be measured";
    // gvm_pt_load_point reads these fixed lengths whatever the header states, so smaller records
    // would make it read into the following ones.
    if (u16_at(header, GVM_PT_RECORD_SIZES) < GVM_PT_POINT_READ ||
        u16_at(header, GVM_PT_RECORD_SIZES + 2) < GVM_PT_LINK_READ)
        return "states record sizes below those it must hold";
    const int64_t base = u32_at(entry, 4);
    const int64_t count = u16_at(header, GVM_PT_POINT_COUNT);
    const int64_t points = base + u32_at(header, GVM_PT_POINT_TABLE);
    // Ending exactly at the file's end is allowed: points at 1200 with 10 records of 48 bytes need
    // a file of at least 1680 bytes.
    if (points + count * u16_at(header, GVM_PT_RECORD_SIZES) > size)
        return "its point records run past the end of the file";
    const int64_t names = base + u32_at(header, GVM_PT_NAME_TABLE);
    if (names + count * GVM_MDB_PT_NAME_SIZE > size) return "its name records run past the end of the file";
    if (base + u32_at(header, GVM_PT_LINK_TABLE) > size) return "its link table starts past the end of the file";
    return nullptr;
}

}  // namespace

// Works on the current state and needs an open index. Every failure returns before the state is
// changed, so the package open until then stays usable.
int32_t gvm_mdb_pt_open_package(int32_t n) {
    gvm_pt_state* s = g_state;
    uint8_t entry[GVM_PT_ENTRY];
    if (!s || !s->index_file || !read_entry(s, n, entry)) return -1;
    char name[GVM_PT_FILE_NAME];
    char path[3 * GVM_MDB_PATH_MAX];
    if (!plain_name(entry + GVM_PT_ENTRY_FILE, name) || !join(s, name, path, sizeof path)) return -1;
    gvm_mdb_file* file = gvm_mdb_file_open(path, "rb");
    if (!file) return -1;
    // The new package is read and checked before the old one goes.
    uint8_t header[GVM_PT_PACKAGE_HEADER];
    const int64_t size = gvm_mdb_file_size(file);
    const char* problem = size >= 0 && gvm_mdb_read_at(header, file, u32_at(entry, 4), GVM_PT_PACKAGE_HEADER)
                              ? package_problem(entry, header, size)
                              : "has no whole package header at its offset";
    if (problem) {
        std::fprintf(stderr, "navi: the point data package %s (package %d) is damaged: %s\n", path, n, problem);
        gvm_mdb_close_file(file);
        return -1;
    }
    if (s->package_file) gvm_mdb_close_file(s->package_file);
    s->package_file = file;
    s->package_file_size = static_cast<uint32_t>(size);
    std::memcpy(s->entry, entry, sizeof entry);
    std::memcpy(s->package_header, header, sizeof header);
    s->package = static_cast<int16_t>(n);
    s->open = 1;
    // The window holds bytes of the previous file, which would otherwise be served for the same
    // offsets in the new one.
    s->held = 0;
    s->buffer_offset = -1;
    return 0;
}

// Answers from the index alone, so the open package stays as it is.
int32_t gvm_mdb_pt_package_info(const gvm_mdb_context* context, int32_t n, gvm_mdb_pt_package* out) {
    gvm_pt_state* s = state_of(context);
    uint8_t entry[GVM_PT_ENTRY];
    if (!s || !out || !read_entry(s, n, entry)) return -1;
    out->id = u32_at(entry, 0);
    for (int32_t i = 0; i < 20; ++i) out->name[i] = static_cast<char16_t>(u16_at(entry, GVM_PT_ENTRY_NAME + 2 * i));
    return 0;
}

int32_t gvm_mdb_pt_package_count(const gvm_mdb_context* context) {
    const gvm_pt_state* s = state_of(context);
    return s && s->index_file ? static_cast<int32_t>(u32_at(s->index_header, GVM_PT_INDEX_COUNT)) : 0;
}

int32_t gvm_mdb_pt_record_count(const gvm_mdb_context* context) {
    const gvm_pt_state* s = state_of(context);
    return s && s->index_file ? gvm_pt_point_count(s) : 0;
}

int32_t gvm_mdb_pt_read_record(int32_t n, void* buffer, int32_t size) {
    gvm_pt_state* s = g_state;
    if (!buffer || size < 1 || !gvm_pt_valid_point(s, n)) return -1;
    uint8_t name[GVM_MDB_PT_NAME_SIZE];
    if (!gvm_pt_read(s, gvm_pt_name_at(s, n), name, sizeof name)) return -1;
    // Bytes 42 and 43 are the 22nd 16-bit unit, zeroed to end a name that fills the record. A
    // smaller buffer gets just the first size bytes.
    name[42] = name[43] = 0;
    std::memcpy(buffer, name, static_cast<size_t>(size < GVM_MDB_PT_NAME_SIZE ? size : GVM_MDB_PT_NAME_SIZE));
    return 0;
}

int32_t gvm_mdb_pt_read_point(int32_t n, gvm_mdb_pt_result* result) {
    gvm_pt_state* s = g_state;
    if (!result || !gvm_pt_valid_point(s, n) || !gvm_pt_load_point(s, n, result)) return -1;
    // The filter acts after loading, so a refused point has already overwritten *result. The kind
    // is read as signed: a stored 0xFFFF is -1 and 0xFFFE is -2.
    if (s->filter && (result->kind == -1 || result->kind == -2)) return -1;
    return 0;
}
