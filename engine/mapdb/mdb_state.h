#pragma once
// The map database's one state record and its result codes.  The record sits
// at the start of the application's map-data buffer; the rest of the buffer
// is laid out behind it (cache tables, level scale table, patch working
// areas, then the engine memory pool).
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/dataset/map_records.h"

enum : int32_t {
    GVM_MDB_OK = 0,
    GVM_MDB_NOT_FOUND = 1,
    GVM_MDB_NO_MAP_FILE = 201,
    GVM_MDB_READ_FAILED = 202,
    GVM_MDB_ABSENT = 205,
    GVM_MDB_BAD_VERSION = 207,
    GVM_MDB_NO_MEMORY = 208,
    GVM_MDB_INFLATE_FAILED = 209,
    GVM_MDB_BAD_ARGUMENT = 210,
    GVM_MDB_INDEX_BAD = 211,
    GVM_MDB_LOCK_BUSY = 212,
    // 213: what the call looks for lies outside where it looks: not in the
    // patch tables (the block loader, the patch look-ups), or past the
    // window of a road walk.  One code, named for each place.
    GVM_MDB_NOT_IN_PATCH = 213,
    GVM_MDB_LEFT_WINDOW = GVM_MDB_NOT_IN_PATCH,
};

struct gvm_mdb_file;  // an open file of the data set (data_file.h)

constexpr int32_t GVM_MDB_CLASS_COUNT = 5;
constexpr int32_t GVM_MDB_SUBFILE_SLOTS = 50;
constexpr int32_t GVM_MDB_CACHE_CAPACITY = 256;
constexpr int32_t GVM_MDB_POOL_RECORDS = 512;
constexpr int32_t GVM_MDB_POOL_MIN = 512 * 1024;
constexpr int32_t GVM_MDB_PATCH_MAX = 8;
constexpr size_t GVM_MDB_PATH_MAX = 256;
// The read-through buffer of the district listings.
constexpr int32_t GVM_MDB_DISTRICT_BUFFER_SIZE = 8192;

constexpr size_t GVM_MDB_GROUP_TABLE_SIZE = 1944;  // 54 groups of 36 bytes
constexpr size_t GVM_MDB_LIST_SIZE = 13824;        // 384 page entries of 36 bytes
constexpr size_t GVM_MDB_PAGE_SIZE = 24832;
constexpr size_t GVM_MDB_SUBPAGE_SIZE = 392;

// Where the parcel index of one data class stands: what is in its buffers.
struct gvm_mdb_index_cursor {
    int32_t level = -1;
    int32_t group = -1;
    int32_t page_key = -1;
    int32_t subpage_offset = -1;
    const uint8_t* page_entry = nullptr;  // inside list, or null
};

struct gvm_mdb_class_area {
    std::array<uint8_t, GVM_MDB_LEVEL_DIR_SIZE> level_dir;
    std::array<uint8_t, GVM_MDB_GROUP_TABLE_SIZE> groups;
    std::array<uint8_t, GVM_MDB_LIST_SIZE> list;
    std::array<uint8_t, GVM_MDB_PAGE_SIZE> page;
    std::array<uint8_t, GVM_MDB_SUBPAGE_SIZE> subpage;
    gvm_mdb_index_cursor cursor;
    // How much of each buffer holds what was read, so that no look-up goes
    // past the bytes of the file whatever its counts say.
    int32_t dir_valid;      // 1 when the level directory was read
    int32_t group_count;    // group entries in groups
    int32_t list_count;     // page entries in list
    int32_t page_bytes;     // bytes of the page in page
    int32_t subpage_bytes;  // bytes of the sub-page in subpage
};

// One entry of the block cache.
struct gvm_mdb_cache_entry {
    uint32_t parcel_id;
    int8_t kind;
    uint8_t released;
    int16_t refs;
    uint32_t size;
    uint8_t* data;
    uint32_t load_clock;
    uint32_t use_clock;
    uint32_t flags;
    int32_t rank;
    uint32_t sorted_pos;
};

struct gvm_mdb_level_scale {
    uint32_t x_scale;
    uint32_t y_scale;
    uint32_t shift;
};

struct gvm_mdb_patch_entry {
    int16_t number;
    uint8_t class_index;  // 1 for A .. 6 for F
    char letter;
    int32_t work_size;
    void* work_area;
};

// The image sets of junction pictures: the image index (the sub-file that
// entry 3 of the map file's sub-file table names, opened with the data set)
// and the one image set file open at a time.  The map database opens the
// index and closes both; the image routines of the map view fill the rest.
constexpr int32_t GVM_MDB_IMAGE_INDEX_ENTRY = 3;
constexpr int32_t GVM_MDB_IMAGE_KEYS = 8;
constexpr int32_t GVM_MDB_IMAGE_HEADER_WORDS = 10;
struct gvm_mdb_image_state {
    gvm_mdb_file* index_file;  // null when the data set has none
    std::array<uint32_t, GVM_MDB_IMAGE_HEADER_WORDS> index_header;
    std::array<uint32_t, GVM_MDB_IMAGE_KEYS> keys;  // first word of each key table entry
    int16_t key_count;                              // at most GVM_MDB_IMAGE_KEYS
    uint32_t default_variant;
    int32_t set_id;      // -1 when no set is open
    uint16_t alternate;  // 1: the set's alternate file is open
    uint32_t scramble_key;
    gvm_mdb_file* image_file;
};

// The 3D model hooks: set by the map view's 3D model module while its model
// data are open, cleared by its close (which gvm_mdb_close reaches through
// the hook of gvm_mdb_set_model_close_hook).  The model block (engine pool,
// owner tag 20089) holds the parcel index area of "NAVI3D.BRV" and the
// model table's context (blocks/model_table.h).
struct gvm_mdb_model_hooks {
    uint8_t* block;                  // the model block, or null while closed
    gvm_mdb_class_area* index_area;  // in the block; null without "NAVI3D.BRV"
    gvm_mdb_file* data_file;         // "NAVI3D.BRV", or null
    void* table;                     // the model table's context, in the block
    uint32_t selector_a;
    uint32_t selector_b;
    uint32_t part_count;  // -1 at the start of each model load
};

struct gvm_mdb_state {
    // Engine memory pool over the tail of the map-data buffer.
    void* pool;
    uint32_t pool_size;

    // Block cache tables (laid out in the arena behind this record).
    gvm_mdb_cache_entry* cache;
    int32_t cache_capacity;
    int32_t cache_count;
    uint32_t* cache_order;
    gvm_mdb_level_scale* level_scales;

    gvm_mdb_file* map_file;
    std::array<uint8_t, GVM_MDB_HEADER_SIZE> header;
    std::array<gvm_mdb_file*, GVM_MDB_SUBFILE_SLOTS> subfiles;
    std::array<gvm_mdb_class_area, GVM_MDB_CLASS_COUNT> classes;
    std::array<gvm_mdb_file*, GVM_MDB_CLASS_COUNT> class_files;

    uint16_t lock_flag;
    uint16_t cache_changes;
    uint32_t use_clock;

    char data_root[GVM_MDB_PATH_MAX];
    char second_root[GVM_MDB_PATH_MAX];
    char separator[2];
    char path[3 * GVM_MDB_PATH_MAX];

    uint8_t* category_table;
    uint32_t category_size;
    gvm_mdb_file* district_file;
    uint8_t district_owned;  // opened by name, not one of the sub-file slots
    std::array<uint8_t, GVM_MDB_DISTRICT_HEADER_SIZE> district_header;
    // The search slot: the open index file and its state, the index kind
    // (0 none, 1 POI, 2 roads and crossings), the busy counter a running
    // keyword search holds, the cancel flag that asks it to stop (both only
    // through atomic access, search/poi_index.h) and the fold flag of the
    // name match.
    gvm_mdb_file* search_file;
    void* search_memory;
    int32_t search_kind;
    int16_t search_busy;
    uint16_t search_cancel;
    uint32_t search_fold;
    uint32_t province_mask[2];
    std::array<uint8_t, GVM_MDB_DISTRICT_BUFFER_SIZE> district_buffer;

    std::array<uint32_t, GVM_MDB_CACHE_CAPACITY> cache_sorted;
    int32_t cache_sorted_count;

    std::array<gvm_mdb_patch_entry, GVM_MDB_PATCH_MAX> patches;
    int32_t patch_count;
    uint8_t pair_enabled[3];  // class pairs A/B, C/D, E/F

    uint32_t byteswap;

    gvm_mdb_image_state image;

    gvm_mdb_model_hooks models;
};

// What the application hands to the map database: its map-data buffer, its
// data folder and the point-data state block (gvm_mdb_pt_state_size bytes,
// cleared, owned by the application).  Null in the calls below means the one
// given last.
struct gvm_mdb_context {
    uint8_t* map_buffer;
    size_t map_buffer_size;
    const char* data_folder;
    void* ptdata_state = nullptr;
};

// The open data set's state, or null while none is open.
gvm_mdb_state* gvm_mdb_current_state();
