// Opening and closing blocks: which data kinds a block type takes from the
// cache, filling the handle from their headers, loading the three data sets
// of the road network together, and rewriting upper-level link numbers after
// patches renumbered the links of the levels above.
#include "engine/mapdb/blocks/block_layer.h"

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"
#include "engine/mapdb/map_keys.h"

namespace {

// The network must stay first: load_road_network takes its absence as there being no road network,
// and its entry supplies the key the others are compared with.
constexpr int32_t k_road_network_kinds[3] = {GVM_KIND_NETWORK, GVM_KIND_ROAD_GEOMETRY, GVM_KIND_TOPOLOGY};

// The data kind of a block type, -1 for types that open nothing or type 5.
int32_t kind_of_type(uint32_t type) {
    switch (type) {
        case GVM_BLOCK_BACKGROUND1:
            return GVM_KIND_BACKGROUND1;
        case GVM_BLOCK_BACKGROUND2:
            return GVM_KIND_BACKGROUND2;
        case GVM_BLOCK_ROADS:
            return GVM_KIND_ROAD_GEOMETRY;
        case GVM_BLOCK_POI:
            return GVM_KIND_POI;
        case GVM_BLOCK_NETWORK:
            return GVM_KIND_NETWORK;
        case GVM_BLOCK_EXPANSION:
            return GVM_KIND_EXPANSION;
        case GVM_BLOCK_POINT_OBJECTS:
            return GVM_KIND_POINT_OBJECTS;
        case GVM_BLOCK_PICTURES:
            return GVM_KIND_PICTURES;
        case GVM_BLOCK_LINK_MAP:
            return GVM_KIND_LINK_MAP;
        case GVM_BLOCK_MODEL_INDEX:
            return GVM_KIND_MODEL_INDEX;
        case GVM_BLOCK_TRAFFIC1:
            return GVM_KIND_TRAFFIC1;
        case GVM_BLOCK_TRAFFIC2:
            return GVM_KIND_TRAFFIC2;
        default:
            return -1;
    }
}

// Offset 0 would be the header itself, so zero or less means the table is absent. Callers get null
// and test the pointer.
uint8_t* at_offset(uint8_t* data, int32_t offset) { return offset > 0 ? data + offset : nullptr; }

// Sets the rectangle and the scales that gvm_mdb_decode_point uses. A level out of range falls
// back to the scales in slot 0.
void set_parcel(const gvm_mdb_state* s, gvm_mdb_block* b, uint32_t id) {
    const int32_t level = gvm_mdb_grid_level_of_id(id);
    gvm_mdb_grid_parcel_rect(id, &b->min_x, &b->min_y, &b->max_x, &b->max_y);
    const gvm_mdb_level_scale& sc = s->level_scales[level >= 0 && level <= GVM_GRID_LEVELS ? level : 0];
    b->x_scale = sc.x_scale;
    b->y_scale = sc.y_scale;
    b->shift = static_cast<uint16_t>(sc.shift);
}

// The id must be the one the entries carry, which can differ from the one the caller asked to
// open. Type 5 gives back three references, other types one.
void release_kinds(gvm_mdb_state* s, uint32_t id, uint32_t type) {
    if (type == GVM_BLOCK_ROAD_NETWORK) {
        for (int32_t k : k_road_network_kinds) gvm_mdb_cache_release(s, id, k);
        return;
    }
    const int32_t kind = kind_of_type(type);
    if (kind >= 0) gvm_mdb_cache_release(s, id, kind);
}

// Only sets read from the map file are rewritten; those from patches or a provider are left as
// they came. The stamp at byte 48 lives in the cached bytes and marks a set already done, since
// renumbering twice would map new numbers as if they were old. The size test keeps that word
// inside the set.
bool needs_rewrite(gvm_mdb_state* s, uint32_t id, int32_t kind) {
    const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, id, kind);
    return e && (e->flags & 15u) == GVM_CACHE_SRC_MAP && e->size > 52 &&
           gvm_get_u32(e->data + 48) != GVM_MDB_REWRITE_STAMP;
}

// The link number map of parcel p: null when there is none, *result 208
// when there was no room for it.
const uint8_t* link_map(gvm_mdb_state* s, uint32_t p, uint32_t* words, int32_t* result) {
    // A map that is returned holds a reference, which the caller must give back. A missing map is
    // no error: null with GVM_MDB_OK means there is nothing to renumber.
    gvm_mdb_cache_entry* e = nullptr;
    const int32_t r = gvm_mdb_cache_load(s, p, GVM_KIND_LINK_MAP, &e);
    *result = r == GVM_MDB_NO_MEMORY ? r : GVM_MDB_OK;
    if (r != GVM_MDB_OK || !e) return nullptr;
    // Word 0 holds the word count; the data set holds at least that many words.
    const uint32_t n = gvm_get_u32(e->data);
    *words = n < e->size / 4 ? n : e->size / 4;
    return e->data;
}

// Replaces the link numbers of levels 2, 4 and 5 in each topology record with the new ones from
// the link maps of the parcels above. It needs topology_table and the rectangle already filled in
// the handle.
int32_t rewrite_topology(gvm_mdb_state* s, gvm_mdb_block* b, uint32_t requested) {
    gvm_mdb_cache_entry* topo = gvm_mdb_cache_find(s, b->parcel_id, GVM_KIND_TOPOLOGY);
    if (!topo || !needs_rewrite(s, b->parcel_id, GVM_KIND_TOPOLOGY)) return GVM_MDB_OK;
    // The data pointer is kept instead of the entry: loading link maps below may move entries,
    // while the data of a referenced set stays where it is.
    uint8_t* set = topo->data;
    const int16_t count = gvm_get_i16(set + 52 + 28);
    // Each row pairs a grid level with the byte offset, within a 24-byte topology record, of the
    // link number at that level.
    static constexpr struct {
        int32_t level;
        int32_t field;
    } k_levels[3] = {{2, 8}, {4, 12}, {5, 14}};
    for (const auto& lv : k_levels) {
        // The parcel above is the one that covers the minimum corner of this parcel's rectangle.
        const auto p = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(lv.level, b->min_x, b->min_y));
        uint32_t words = 0;
        int32_t r = GVM_MDB_OK;
        const uint8_t* map = link_map(s, p, &words, &r);
        if (r != GVM_MDB_OK) return r;
        if (!map) continue;
        // When the caller opened the level-2 parcel itself, the level-2 numbers are left as they
        // are.
        if (!(lv.level == 2 && p == requested)) {
            for (int32_t k = 1; k <= count; ++k) {
                uint8_t* f = b->topology_table + 24 * k + lv.field;
                const int16_t v = gvm_get_i16(f);
                // Link numbers start at 1 and index the map directly, because word 0 is its count.
                // Number 7 is replaced by the word at byte 28, provided the map has more than 7
                // words; numbers outside it stay unchanged.
                if (v >= 1 && static_cast<uint32_t>(v) < words)
                    gvm_put_u16(f, static_cast<uint16_t>(gvm_get_u32(map + 4 * v)));
            }
        }
        // This also runs when the level was skipped, because link_map took the reference either
        // way.
        gvm_mdb_cache_release(s, p, GVM_KIND_LINK_MAP);
    }
    gvm_put_u32(set + 48, GVM_MDB_REWRITE_STAMP);
    return GVM_MDB_OK;
}

// Renumbers the link of the next level up that each network link names. It relies on link_table
// and record_count from fill_extension, so it must run after that.
int32_t rewrite_network(gvm_mdb_state* s, gvm_mdb_block* b) {
    gvm_mdb_cache_entry* net = gvm_mdb_cache_find(s, b->parcel_id, GVM_KIND_NETWORK);
    if (!net || !needs_rewrite(s, b->parcel_id, GVM_KIND_NETWORK)) return GVM_MDB_OK;
    uint8_t* set = net->data;
    const int32_t level = gvm_mdb_grid_level_of_id(b->parcel_id);
    // Level 3 is not part of this chain: 1 leads to 2, 2 to 4 and 4 to 5. Other levels have
    // nothing above them to follow, and the set stays unstamped.
    const int32_t up = level == 1 ? 2 : level == 2 ? 4 : level == 4 ? 5 : 0;
    if (!up) return GVM_MDB_OK;
    const auto p = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(up, b->min_x, b->min_y));
    uint32_t words = 0;
    int32_t r = GVM_MDB_OK;
    const uint8_t* map = link_map(s, p, &words, &r);
    if (r != GVM_MDB_OK) return r;
    if (map && b->link_table) {
        for (int32_t k = 1; k <= b->record_count; ++k) {
            uint8_t* w0 = b->link_table + 12 * k;
            const uint32_t w = gvm_get_u32(w0);
            // The upper link number fills bits 17 to 31 of the first word; the lower 17 bits are
            // something else and must survive. For 0x000A0003 the old number is 5; if the map
            // gives 9, the word becomes 0x00120003.
            const uint32_t old = w >> 17;
            // A word below 0x20000 names no upper link, and a number outside the map has no
            // replacement.
            if (w < 0x20000u || old < 1 || old >= words) continue;
            const auto renumbered = static_cast<int16_t>(gvm_get_u32(map + 4 * old));
            gvm_put_u32(w0, (w & 0x1FFFFu) | (static_cast<uint32_t>(static_cast<int32_t>(renumbered)) << 17));
        }
    }
    // Without a map no reference was taken, so there is none to give back.
    if (map) gvm_mdb_cache_release(s, p, GVM_KIND_LINK_MAP);
    gvm_put_u32(set + 48, GVM_MDB_REWRITE_STAMP);
    return GVM_MDB_OK;
}

// Loads the network, road geometry and link topology sets of the parcel so
// that the three references are taken without entries moving in between.
// On success *key is the parcel id all three entries carry.
int32_t load_road_network(gvm_mdb_state* s, uint32_t id, uint32_t* key) {
    // The counter is cleared so that, after the three loads, a value other than zero means entries
    // moved during them.
    s->cache_changes = 0;
    int32_t last_failure = GVM_MDB_OK;
    uint32_t keys[3] = {};
    // A round in which entries moved or a load failed is undone and tried again, up to three
    // times.
    for (int32_t round = 0;; ++round) {
        bool loaded[3] = {};
        int32_t failures = 0;
        for (int32_t k = 0; k < 3; ++k) {
            gvm_mdb_cache_entry* e = nullptr;
            const int32_t r = gvm_mdb_cache_load(s, id, k_road_network_kinds[k], &e);
            // The network is loaded first and earlier rounds have released theirs, so no reference
            // is outstanding at this return.
            if (k == 0 && r == GVM_MDB_ABSENT) return r;
            loaded[k] = r == GVM_MDB_OK && e;
            // The entry may carry another parcel id than the one asked for, and a release must use
            // the id it carries.
            if (loaded[k]) keys[k] = e->parcel_id;
            if (!loaded[k]) {
                failures += 1;
                last_failure = r;
            }
        }
        const auto release = [&]() {
            for (int32_t k = 0; k < 3; ++k)
                if (loaded[k]) gvm_mdb_cache_release(s, keys[k], k_road_network_kinds[k]);
        };
        if (s->cache_changes == 0 && failures == 0) {
            // The three sets describe one road network only if they belong to the same parcel, so
            // differing ids are refused after the references are given back.
            if (keys[0] != keys[1] || keys[0] != keys[2]) {
                release();
                return GVM_MDB_INDEX_BAD;
            }
            *key = keys[0];
            return GVM_MDB_OK;
        }
        s->cache_changes = 0;
        release();
        // A damaged or missing set is reported as such rather than as no room.
        if (round + 1 >= 3) return failures && last_failure != GVM_MDB_OK ? last_failure : GVM_MDB_NO_MEMORY;
    }
}

// Reads the extension behind the header of a network set, so the caller must first have seen byte
// 45 set. Table slot 4 is not taken here; fill_road_network takes the link details from the
// topology set.
void fill_extension(gvm_mdb_block* b, uint8_t* set) {
    const gvm_mdb_extension x = gvm_mdb_read_extension(set + GVM_MDB_DATA_SET_HEADER_SIZE);
    b->record_count = x.link_count;
    b->node_count = x.node_count;
    b->ext32 = x.value32;
    b->ext34 = x.value34;
    b->ext38 = x.value38;
    for (int32_t i = 0; i < 4; ++i) {
        b->neighbour[i] = x.neighbour[i];
        b->ext40[i] = x.value40[i];
        b->side_split[i] = x.side_split[i];
        b->split_start[i] = x.split_start[i];
    }
    b->link_table = at_offset(set, x.table[0]);
    b->node_table = at_offset(set, x.table[1]);
    b->connection_table = at_offset(set, x.table[2]);
    b->fourth_table = at_offset(set, x.table[3]);
    b->border_table = at_offset(set, x.table[5]);
    b->split_table = at_offset(set, x.table[6]);
    b->node_text_table = at_offset(set, x.table[GVM_NODE_TEXT_TABLE]);
    // Node texts get a pointer of their own because, for type 5, text_area is later switched to
    // the geometry set.
    b->node_text_area = at_offset(set, gvm_mdb_read_data_set_header(set).text_offset);
}

void fill_common(gvm_mdb_block* b, uint8_t* set) {
    const gvm_mdb_data_set_header h = gvm_mdb_read_data_set_header(set);
    // The rectangle stated by the data set replaces the one set_parcel worked out from the id; the
    // scales stay.
    b->min_x = h.min_x;
    b->min_y = h.min_y;
    b->max_x = h.max_x;
    b->max_y = h.max_y;
    b->layer_count = h.layer_count;
    b->point_area = at_offset(set, h.point_offset);
    b->text_area = at_offset(set, h.text_offset);
}

void fill_by_type(gvm_mdb_block* b, uint8_t* set) {
    const gvm_mdb_data_set_header h = gvm_mdb_read_data_set_header(set);
    uint8_t* table = at_offset(set, h.table_offset);
    switch (b->type) {
        case GVM_BLOCK_ROADS:
            b->road_table = table;
            b->record_count = h.record_count;
            break;
        case GVM_BLOCK_EXPANSION:
            b->expansion_heads = table;
            // The entries follow the heads directly, and the heads have one slot more than the
            // record count. Three records give four heads of 8 bytes, so the entries start 32
            // bytes into the table.
            b->expansion_entries = table ? table + 8 * (h.record_count + 1) : nullptr;
            b->record_count = h.record_count;
            break;
        case GVM_BLOCK_PICTURES:
            b->picture_count = h.record_count;
            b->picture_table = table;
            // Picture data starts behind the 16-byte records, again with one extra slot: three
            // pictures put it at byte 64 of the table. With no pictures the pointer stays null.
            if (table && h.record_count > 0) b->picture_data = table + 16 * (h.record_count + 1);
            break;
        case GVM_BLOCK_MODEL_INDEX:
            b->model_count = h.record_count;
            b->model_table = table;
            break;
        default:
            break;
    }
}

// Type 5: roads and texts from the geometry set, topology from its own set,
// then the handle speaks for the geometry set.
int32_t fill_road_network(gvm_mdb_state* s, gvm_mdb_block* b) {
    gvm_mdb_cache_entry* geo = gvm_mdb_cache_find(s, b->parcel_id, GVM_KIND_ROAD_GEOMETRY);
    gvm_mdb_cache_entry* topo = gvm_mdb_cache_find(s, b->parcel_id, GVM_KIND_TOPOLOGY);
    // All sizes are tested before any header is read, and byte 45 must be set before the topology
    // extension is.
    if (!geo || !topo || geo->size <= GVM_MDB_NO_DATA_SIZE || topo->size <= GVM_MDB_NO_DATA_SIZE || !topo->data[45])
        return GVM_MDB_ABSENT;
    const gvm_mdb_data_set_header g = gvm_mdb_read_data_set_header(geo->data);
    b->road_table = at_offset(geo->data, g.table_offset);
    b->point_area = at_offset(geo->data, g.point_offset);
    b->text_area = at_offset(geo->data, g.text_offset);
    const gvm_mdb_extension x = gvm_mdb_read_extension(topo->data + GVM_MDB_DATA_SET_HEADER_SIZE);
    b->ext36 = x.value36;
    b->topology_table = at_offset(topo->data, x.table[0]);
    b->link_detail_table = at_offset(topo->data, x.table[4]);
    // The text begins right after the records, slot 0 included: with 10 links that is 11 * 24 =
    // 264 bytes into the table.
    if (b->topology_table) b->topology_text = b->topology_table + 24 * (x.link_count + 1);
    // From here on data and size describe the geometry set, while the link, node and topology
    // tables point into the other two. Their positions must not be checked against b->size.
    // record_count remains the link count of the network set.
    b->data = geo->data;
    b->size = static_cast<int32_t>(geo->size);
    b->layer_count = g.layer_count;
    return GVM_MDB_OK;
}

// Fills the handle; *held becomes true once the type's kinds are referenced
// under the handle's parcel id.
int32_t open_locked(gvm_mdb_state* s, uint32_t id, uint32_t type, gvm_mdb_block* b, bool* held) {
    // Id and type are stored first, since the later steps read them from the handle.
    b->parcel_id = id;
    b->type = type;
    set_parcel(s, b, id);
    if (type == 11 || type > GVM_BLOCK_TRAFFIC2) return GVM_MDB_ABSENT;
    uint32_t key = id;
    int32_t r = GVM_MDB_OK;
    // For type 5 the network entry is the one the handle is first filled from.
    int32_t first_kind = GVM_KIND_NETWORK;
    if (type == GVM_BLOCK_ROAD_NETWORK) {
        r = load_road_network(s, id, &key);
    } else {
        first_kind = kind_of_type(type);
        gvm_mdb_cache_entry* e = nullptr;
        r = gvm_mdb_cache_load(s, id, first_kind, &e);
        if (r == GVM_MDB_OK) key = e->parcel_id;
    }
    // load_road_network has already given back its references when it fails, so *held stays false
    // here.
    if (r != GVM_MDB_OK) return r;
    *held = true;
    // Later lookups and the release at closing use this id, so it must be the one the entries
    // carry.
    b->parcel_id = key;
    // A level-1 cell answered by its level-2 parcel takes that parcel's grid.
    if (key != id) set_parcel(s, b, key);
    // The entry is looked up afresh under the key because load_road_network hands back an id, not
    // an entry.
    const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, key, first_kind);
    if (!e) return GVM_MDB_INDEX_BAD;
    b->data = e->data;
    b->size = static_cast<int32_t>(e->size);
    // A set this small stands for a parcel without data. The reference is held by now, and
    // gvm_mdb_open_block gives it back on this and later failures.
    if (b->size <= GVM_MDB_NO_DATA_SIZE) return GVM_MDB_ABSENT;
    // Traffic tables come from the provider without the common header, so only data and size are
    // set for them.
    if (type == GVM_BLOCK_TRAFFIC1 || type == GVM_BLOCK_TRAFFIC2) return GVM_MDB_OK;
    uint8_t* set = b->data;
    const bool network = type == GVM_BLOCK_NETWORK || type == GVM_BLOCK_ROAD_NETWORK;
    if (network && !set[45]) return GVM_MDB_ABSENT;
    fill_common(b, set);
    if (network) fill_extension(b, set);
    fill_by_type(b, set);
    if (type == GVM_BLOCK_ROAD_NETWORK) {
        // This has to follow the fills above, since it overwrites their data, size, layer count
        // and point and text areas, and it must precede rewrite_topology, which needs
        // topology_table.
        r = fill_road_network(s, b);
        if (r != GVM_MDB_OK) return r;
        // Link numbers are rewritten only when patches are present, as they are what renumbers the
        // levels above. A failed rewrite fails the whole open.
        if (s->patch_count > 0) r = rewrite_topology(s, b, id);
        if (r != GVM_MDB_OK) return r;
    }
    if (network && s->patch_count > 0) r = rewrite_network(s, b);
    return r;
}

void clear_handle(gvm_mdb_block* b) {
    *b = gvm_mdb_block{};
    // Zero would read as a walk already standing on element 0; -1 marks one that has not started.
    b->cursor = -1;
    b->layer_kind = GVM_ELEM_NONE;
}

}  // namespace

// The handle is cleared before anything can fail, so it must not still be open: its references
// would be lost.
int32_t gvm_mdb_open_block(uint32_t parcel_id, uint32_t type, gvm_mdb_block* block) {
    if (!block) return GVM_MDB_BAD_ARGUMENT;
    clear_handle(block);
    if (parcel_id == 0 || parcel_id == UINT32_MAX) return GVM_MDB_BAD_ARGUMENT;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->cache) return GVM_MDB_ABSENT;
    // This is asked before the lock is taken because the called function takes and releases the
    // lock itself. Its errors, such as for a parcel that is not of level 1 or 2, come back from
    // here as GVM_MDB_ABSENT.
    if (type == GVM_BLOCK_ROAD_NETWORK) {
        int32_t flag = 0;
        if (gvm_mdb_road_network_at_level(parcel_id, &flag) != GVM_MDB_OK || !flag) return GVM_MDB_ABSENT;
    }
    const int32_t lock = gvm_mdb_lock(s);
    if (lock != GVM_MDB_OK) return lock;
    bool held = false;
    const int32_t r = open_locked(s, parcel_id, type, block, &held);
    if (r != GVM_MDB_OK) {
        // Whatever the open took is given back; the handle says nothing is open.
        if (held) release_kinds(s, block->parcel_id, type);
        clear_handle(block);
    }
    gvm_mdb_unlock(s);
    return r;
}

// The references to drop are found from the id and type in the handle, so holders must not alter
// them. Clearing it afterwards makes a second close do nothing. If the lock cannot be had, the
// handle stays open and can be closed again.
int32_t gvm_mdb_close_block(gvm_mdb_block* block) {
    if (!block || !block->data) return GVM_MDB_OK;  // a cleared handle holds nothing
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return GVM_MDB_OK;
    const int32_t lock = gvm_mdb_lock(s);
    if (lock != GVM_MDB_OK) return lock;
    release_kinds(s, block->parcel_id, block->type);
    gvm_mdb_unlock(s);
    clear_handle(block);
    return GVM_MDB_OK;
}

// Tells whether the road network is held at the level of the given id. The level-2 parcel over it
// decides: when it is split, the level-1 cells hold the network, otherwise the level-2 parcel
// does. Patches are consulted before the map file's index.
int32_t gvm_mdb_road_network_at_level(uint32_t parcel_id, int32_t* flag) {
    if (flag) *flag = 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return GVM_MDB_ABSENT;
    const int32_t level = gvm_mdb_grid_level_of_id(parcel_id);
    if (level != 1 && level != 2) return GVM_MDB_BAD_ARGUMENT;
    const int32_t lock = gvm_mdb_lock(s);
    if (lock != GVM_MDB_OK) return lock;
    const uint32_t p = gvm_mdb_grid_parcel_at_level(parcel_id, 2);
    int32_t r = GVM_MDB_OK;
    int32_t answer = 0;
    if (s->patch_count > 0 && gvm_mdb_patch_split_record(s, p, 1)) {
        answer = level == 1 ? 1 : 0;
    } else if (s->patch_count > 0 && gvm_mdb_patch_record_size(s, p, GVM_KIND_TOPOLOGY) > 0) {
        // A patch that brings topology for the undivided level-2 parcel gives 1 for both levels.
        answer = 1;
    } else {
        int32_t split = 0;
        r = gvm_mdb_index_split_flag(s, 1, p, &split);
        // A split flag of 1 answers 1 for a level-1 id and 0 for a level-2 id; a flag of 0 does
        // the opposite. When the index lookup fails, the answer stays 0 and the error is returned.
        if (r == GVM_MDB_OK) answer = level == 2 ? !split : split;
    }
    gvm_mdb_unlock(s);
    if (flag) *flag = answer;
    return r;
}
