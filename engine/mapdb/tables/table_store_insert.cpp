// Inserting into a table opened writable: the record goes into its leaf in
// key order; a full leaf splits inside its page group, a full page group
// splits into a new group at the end of the file, and full upper nodes split
// up to the root.  Everything that can refuse (a full leaf, no room for the
// new group's offset or for the upper nodes a split needs) is checked before
// the first change, so a refused insert leaves a table the reader still
// reads whole.
#include <cstring>

#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_context.h"
#include "engine/mapdb/tables/table_store_fields.h"
#include "engine/mapdb/tables/table_store_file.h"

namespace gvm_tbl {

namespace {

uint8_t* entry_key(const context* c, uint8_t* node, int32_t i) { return entry_at(c, node, i) + 4; }

void copy_key(const context* c, uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, c->key_size); }

// Opens a gap at entry i of a node or branch page holding n entries.
void open_entry(const context* c, uint8_t* node, int32_t i, int32_t n) {
    uint32_t es = c->key_size + 4;
    std::memmove(entry_at(c, node, i + 1), entry_at(c, node, i), uint32_t(n - i) * es);
}

// The first root, branch and leaf of a table that has no records yet.  The
// whole first page group is written so the file holds it as laid out.
int start_table(context* c, const uint8_t* key) {
    if (c->max_nodes < 1) return GVM_MDB_TBL_FAILED;
    if (hget(c, H_GROUP_COUNT) < 1) hset(c, H_GROUP_COUNT, 1);
    if (!flush_all(c)) return GVM_MDB_TBL_FAILED;
    init_leaf(c, c->spare);
    for (uint32_t j = 1; j < c->fanout; ++j)
        if (!write_page(c, c->first_group + j * c->page_size, c->spare)) return GVM_MDB_TBL_FAILED;

    uint8_t* root = node_at(c, HEADER_SIZE);
    std::memset(root, 0, c->node_size);
    root[0] = 1;
    gvm_put_u32(entry_at(c, root, 0), c->first_group);
    copy_key(c, entry_key(c, root, 0), key);
    set_node_count(root, 1);
    hset(c, H_NODE_COUNT, 1);
    hset(c, H_ROOT, HEADER_SIZE);
    c->upper_dirty = true;

    init_branch(c, c->branch, c->first_group);
    copy_key(c, entry_key(c, c->branch, 0), key);
    set_branch_count(c, c->branch, 1);
    c->branch_offset = c->first_group;
    c->branch_dirty = true;
    init_leaf(c, c->leaf);
    c->leaf_offset = c->first_group + c->page_size;
    c->leaf_dirty = true;
    c->path[0] = {HEADER_SIZE, 0};
    c->depth = 1;
    return GVM_MDB_TBL_OK;
}

// Upper nodes a page group split will add: the nodes from the deepest up
// that fill to F - 1 entries, plus a new root when the root fills.  -1 when
// a node on the path is already beyond what a split can take.
int32_t nodes_needed(context* c) {
    int32_t need = 0;
    for (int32_t d = c->depth - 1; d >= 0; --d) {
        int32_t n = node_count(node_at(c, c->path[d].node));
        if (uint32_t(n) >= c->fanout) return -1;
        if (uint32_t(n + 1) < c->fanout - 1) return need;
        ++need;
        if (d == 0) ++need;
    }
    return need;
}

int check_group_split(context* c) {
    if (c->depth < 1) return GVM_MDB_TBL_FAILED;
    uint64_t end = uint64_t{c->first_group} + uint64_t{hget(c, H_GROUP_COUNT) + 1} * c->group_size;
    if (end > 0xFFFFFFFFull) return GVM_MDB_TBL_FAILED;
    int32_t need = nodes_needed(c);
    if (need < 0) return GVM_MDB_TBL_BAD_NODE;
    if (hget(c, H_NODE_COUNT) + uint32_t(need) > c->max_nodes) return GVM_MDB_TBL_FAILED;
    if (need > c->depth && c->depth >= MAX_DEPTH) return GVM_MDB_TBL_FAILED;
    return GVM_MDB_TBL_OK;
}

void put_record(context* c, int32_t slot, const uint8_t* key) {
    int32_t n = leaf_count(c, c->leaf);
    uint32_t r = uint32_t(c->record_size);
    std::memmove(record_at(c, c->leaf, slot + 1), record_at(c, c->leaf, slot), uint32_t(n - slot) * r);
    uint8_t* rec = record_at(c, c->leaf, slot);
    std::memset(rec, 0, r);
    std::memcpy(rec + c->key_offset, key, c->key_size);
    set_leaf_count(c, c->leaf, n + 1);
    c->leaf_dirty = true;
    hset(c, H_RECORD_COUNT, hget(c, H_RECORD_COUNT) + 1);
    for (int32_t d = c->depth - 1; d >= 0; --d) {
        uint8_t* k = entry_key(c, node_at(c, c->path[d].node), c->path[d].index);
        if (gvm_mdb_tbl_compare(k, key, c->key_size) >= 0) break;
        copy_key(c, k, key);
        c->upper_dirty = true;
    }
}

// Splits the loaded leaf (entry `entry` of the loaded branch) into itself
// and the group's next free page; the current record follows its half.
int split_leaf(context* c, int32_t entry) {
    int32_t b = branch_count(c);
    int32_t n = leaf_count(c, c->leaf);
    int32_t h = n >> 1;
    uint32_t r = uint32_t(c->record_size);
    uint32_t page = c->branch_offset + uint32_t(b + 1) * c->page_size;

    init_leaf(c, c->spare);
    std::memcpy(c->spare, record_at(c, c->leaf, h), uint32_t(n - h) * r);
    set_leaf_count(c, c->spare, n - h);
    if (!write_page(c, page, c->spare)) return GVM_MDB_TBL_FAILED;

    std::memset(record_at(c, c->leaf, h), 0, uint32_t(n - h) * r);
    set_leaf_count(c, c->leaf, h);
    c->leaf_dirty = true;

    uint8_t* br = c->branch;
    open_entry(c, br, entry + 1, b);
    copy_key(c, entry_key(c, br, entry + 1), entry_key(c, br, entry));
    gvm_put_u32(entry_at(c, br, entry + 1), page);
    copy_key(c, entry_key(c, br, entry), record_key(c, record_at(c, c->leaf, h - 1)));
    set_branch_count(c, br, b + 1);
    c->branch_dirty = true;

    if (c->cur.slot >= h) {
        if (!write_page(c, c->leaf_offset, c->leaf)) return GVM_MDB_TBL_FAILED;
        c->leaf_dirty = false;
        std::memcpy(c->leaf, c->spare, c->page_size);
        c->leaf_offset = page;
        set_current(c, entry + 1, c->cur.slot - h);
    }
    return GVM_MDB_TBL_OK;
}

// Writes a fresh page group at the end of the file; its offset, or 0.
uint32_t add_group(context* c) {
    uint32_t groups = hget(c, H_GROUP_COUNT);
    uint32_t off = c->first_group + groups * c->group_size;
    init_branch(c, c->spare, off);
    if (!write_page(c, off, c->spare)) return 0;
    init_leaf(c, c->spare);
    for (uint32_t j = 1; j < c->fanout; ++j)
        if (!write_page(c, off + j * c->page_size, c->spare)) return 0;
    hset(c, H_GROUP_COUNT, groups + 1);
    return off;
}

// After the upper half of the loaded branch's leaves has left, moves the
// remaining leaves down to pages 1 .. h, re-pointing their entries, so the
// next leaf split finds page h + 1 free.  Follows the leaf of entry
// `track` (-1: none).
bool compact_group(context* c, int32_t h, int32_t track) {
    uint32_t base = c->branch_offset;
    for (int32_t s = 1; s <= h; ++s) {
        int32_t holder = -1, last = -1;
        uint32_t last_page = 0;
        for (int32_t i = 0; i < h; ++i) {
            uint32_t child = gvm_get_u32(entry_at(c, c->branch, i));
            if (!valid_leaf(c, base, child)) return false;
            uint32_t pg = (child - base) / c->page_size;
            if (pg == uint32_t(s)) holder = i;
            if (pg > last_page) last_page = pg, last = i;
        }
        if (holder >= 0) continue;
        if (last < 0 || last_page < uint32_t(s)) return true;
        uint32_t from = base + last_page * c->page_size, to = base + uint32_t(s) * c->page_size;
        if (!read_page(c, from, c->spare) || !write_page(c, to, c->spare)) return false;
        init_leaf(c, c->spare);
        if (!write_page(c, from, c->spare)) return false;
        gvm_put_u32(entry_at(c, c->branch, last), to);
        if (track == last) c->cur.leaf = to;
    }
    return true;
}

// Splits a full upper node at path level d; a split root gets a new root
// above it.  Keeps the path naming the node and entry that lead to the
// current record.
void split_node(context* c, int32_t d) {
    uint32_t off = c->path[d].node;
    uint8_t* node = node_at(c, off);
    int32_t n = node_count(node), h = n >> 1;
    uint32_t es = c->key_size + 4;

    uint32_t num = hget(c, H_NODE_COUNT);
    uint32_t new_off = HEADER_SIZE + num * c->node_size;
    hset(c, H_NODE_COUNT, num + 1);
    uint8_t* fresh = node_at(c, new_off);
    std::memset(fresh, 0, c->node_size);
    std::memcpy(entry_at(c, fresh, 0), entry_at(c, node, h), uint32_t(n - h) * es);
    set_node_count(fresh, n - h);
    set_node_count(node, h);
    std::memset(entry_at(c, node, h), 0, uint32_t(n - h) * es);
    c->upper_dirty = true;

    int32_t idx = c->path[d].index;
    bool moved = idx >= h;
    if (d == 0) {
        uint32_t rnum = hget(c, H_NODE_COUNT);
        uint32_t root_off = HEADER_SIZE + rnum * c->node_size;
        hset(c, H_NODE_COUNT, rnum + 1);
        uint8_t* root = node_at(c, root_off);
        std::memset(root, 0, c->node_size);
        gvm_put_u32(entry_at(c, root, 0), off);
        copy_key(c, entry_key(c, root, 0), entry_key(c, node, h - 1));
        gvm_put_u32(entry_at(c, root, 1), new_off);
        copy_key(c, entry_key(c, root, 1), entry_key(c, fresh, n - h - 1));
        set_node_count(root, 2);
        hset(c, H_ROOT, root_off);
        std::memmove(&c->path[1], &c->path[0], sizeof(path_step) * uint32_t(c->depth));
        ++c->depth;
        c->path[0] = {root_off, moved ? 1 : 0};
        c->path[1] = moved ? path_step{new_off, idx - h} : path_step{off, idx};
        return;
    }
    uint8_t* parent = node_at(c, c->path[d - 1].node);
    int32_t p = c->path[d - 1].index, pn = node_count(parent);
    open_entry(c, parent, p, pn);
    copy_key(c, entry_key(c, parent, p), entry_key(c, node, h - 1));
    gvm_put_u32(entry_at(c, parent, p + 1), new_off);
    set_node_count(parent, pn + 1);
    if (moved) {
        c->path[d] = {new_off, idx - h};
        c->path[d - 1].index = p + 1;
    }
}

// Moves the upper half of the loaded branch's leaves into a new page group
// chained after it, enters the new group in the deepest upper node and
// splits upper nodes that fill.
int split_group(context* c) {
    if (!flush_all(c)) return GVM_MDB_TBL_FAILED;
    uint32_t old_branch = c->branch_offset;
    int32_t b = branch_count(c), h = b >> 1;
    uint32_t group = add_group(c);
    if (!group) return GVM_MDB_TBL_FAILED;

    // Moved leaves first (through the spare page), then the new branch
    // built in the leaf buffer, which is clean after the flush.
    for (int32_t j = h; j < b; ++j) {
        uint32_t from = gvm_get_u32(entry_at(c, c->branch, j));
        if (!valid_leaf(c, old_branch, from) || !read_page(c, from, c->spare)) return GVM_MDB_TBL_FAILED;
        if (!write_page(c, group + uint32_t(j - h + 1) * c->page_size, c->spare)) return GVM_MDB_TBL_FAILED;
    }
    c->leaf_offset = 0;
    uint8_t* nb = c->leaf;
    init_branch(c, nb, group);
    for (int32_t j = h; j < b; ++j) copy_key(c, entry_key(c, nb, j - h), entry_key(c, c->branch, j));
    set_branch_count(c, nb, b - h);
    set_branch_next(c, nb, branch_next(c, c->branch));
    if (!write_page(c, group, nb)) return GVM_MDB_TBL_FAILED;

    path_step& deep = c->path[c->depth - 1];
    uint8_t* node = node_at(c, deep.node);
    int32_t e = deep.index, nn = node_count(node);
    open_entry(c, node, e, nn);
    gvm_put_u32(entry_at(c, node, e + 1), group);
    copy_key(c, entry_key(c, node, e), entry_key(c, c->branch, h - 1));
    set_node_count(node, nn + 1);
    c->upper_dirty = true;

    init_leaf(c, c->spare);
    for (int32_t j = h; j < b; ++j)
        if (!write_page(c, gvm_get_u32(entry_at(c, c->branch, j)), c->spare)) return GVM_MDB_TBL_FAILED;
    bool moved = c->cur.entry >= h;
    if (moved) {
        c->cur = {true, group, group + uint32_t(c->cur.entry - h + 1) * c->page_size, c->cur.entry - h, c->cur.slot};
        deep.index = e + 1;
    }
    if (!compact_group(c, h, moved ? -1 : c->cur.entry)) return GVM_MDB_TBL_FAILED;
    // Entries from h on go back to the all-0xFF filler of an empty branch.
    init_branch(c, c->spare, old_branch);
    uint32_t es = c->key_size + 4;
    std::memcpy(entry_at(c, c->branch, h), entry_at(c, c->spare, h), uint32_t(int32_t(c->fanout) - h) * es);
    set_branch_count(c, c->branch, h);
    set_branch_next(c, c->branch, group);
    if (!write_page(c, old_branch, c->branch)) return GVM_MDB_TBL_FAILED;
    c->branch_dirty = false;

    for (int32_t d = c->depth - 1; d >= 0; --d) {
        if (uint32_t(node_count(node_at(c, c->path[d].node))) < c->fanout - 1) break;
        split_node(c, d);
        if (d == 0) break;
    }
    if (!flush_all(c)) return GVM_MDB_TBL_FAILED;
    return current_record(c) ? GVM_MDB_TBL_OK : GVM_MDB_TBL_FAILED;
}

int32_t leaf_lower_bound(context* c, const uint8_t* key, bool* equal) {
    int32_t lo = 0, hi = leaf_count(c, c->leaf);
    *equal = false;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int cmp = gvm_mdb_tbl_compare(key, record_key(c, record_at(c, c->leaf, mid)), c->key_size);
        if (cmp == 0) {
            *equal = true;
            return mid;
        }
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

}  // namespace gvm_tbl

using namespace gvm_tbl;

int gvm_mdb_tbl_insert(void* table, const uint8_t* key) {
    context* c = ctx_of(table);
    if (!c || !key) return GVM_MDB_TBL_BAD_ARG;
    if (!c->writable) return GVM_MDB_TBL_FAILED;
    // Splits need a leaf that takes F - 1 records.
    if (c->leaf_capacity < c->fanout - 1) return GVM_MDB_TBL_FAILED;
    if (c->cur.valid && c->branch_offset == c->cur.branch && c->leaf_offset == c->cur.leaf &&
        c->cur.slot < leaf_count(c, c->leaf) &&
        gvm_mdb_tbl_compare(key, record_key(c, record_at(c, c->leaf, c->cur.slot)), c->key_size) == 0)
        return GVM_MDB_TBL_OK;

    int32_t entry = 0;
    c->raise_levels = 0;
    c->raise_branch = false;
    if (hget(c, H_ROOT) == NONE) {
        if (int rc = start_table(c, key)) return rc;
    } else if (int rc = descend(c, key, true, &entry)) {
        return rc;
    }
    bool equal = false;
    int32_t slot = leaf_lower_bound(c, key, &equal);
    if (equal) {
        set_current(c, entry, slot);
        c->ordinal = 1;
        return GVM_MDB_TBL_OK;
    }
    // Every refusal comes before the first change, so a refused insert
    // leaves the table as it was.
    if (uint32_t(leaf_count(c, c->leaf)) >= c->leaf_capacity) return GVM_MDB_TBL_FAILED;
    bool group_full = uint32_t(branch_count(c)) >= c->fanout - 2;
    if (group_full)
        if (int rc = check_group_split(c)) return rc;

    raise_insert_keys(c, key);
    put_record(c, slot, key);
    set_current(c, entry, slot);
    c->ordinal = 1;
    int rc = GVM_MDB_TBL_OK;
    if (group_full) {
        rc = split_group(c);
    } else {
        int32_t n = leaf_count(c, c->leaf);
        if (uint32_t(n) > c->fanout - 3 || uint32_t(n) >= c->leaf_capacity) rc = split_leaf(c, entry);
    }
    return rc;
}

int gvm_mdb_tbl_put_field(void* table, int field, const void* data, uint32_t size) {
    context* c = ctx_of(table);
    if (!c || field < 0 || field >= c->field_count || field == c->key_field || (!data && size))
        return GVM_MDB_TBL_BAD_ARG;
    if (!c->writable) return GVM_MDB_TBL_FAILED;
    field_info f = describe_field(c->header, field);
    uint8_t* rec = current_record(c);
    if (!rec) return GVM_MDB_TBL_FAILED;
    if (!is_variable(f.type)) {
        uint32_t n = size < f.size ? size : f.size;
        if (n) std::memcpy(rec + f.offset, data, n);
        std::memset(rec + f.offset + n, 0, f.size - n);
        c->leaf_dirty = true;
        return GVM_MDB_TBL_OK;
    }
    uint32_t off = 0;
    if (size) {
        // Values go after the data page, at the end of the data file.
        int64_t end = file_size(c->data_file);
        if (end < 0) return GVM_MDB_TBL_FAILED;
        uint64_t at = uint64_t(end) < c->page_size ? c->page_size : uint64_t(end);
        if (at + size > 0xFFFFFFFFull || !file_write(c->data_file, at, data, size)) return GVM_MDB_TBL_FAILED;
        off = uint32_t(at);
    }
    gvm_put_u32(rec + f.offset, off);
    gvm_put_u32(rec + f.offset + 4, size);
    c->leaf_dirty = true;
    return GVM_MDB_TBL_OK;
}
