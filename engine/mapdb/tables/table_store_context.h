#pragma once
// The table context that lives at the start of a caller's working area, and
// the page helpers shared by the reading and the insertion code.  Only the
// table store's own sources include this.
#include <cstdint>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_format.h"

namespace gvm_tbl {

struct path_step {
    uint32_t node;  // file offset of the upper node
    int32_t index;  // entry taken in it
};

// Where the current record is; the page buffers may have moved on since.
struct position {
    bool valid;
    uint32_t branch;  // branch page of its page group
    uint32_t leaf;    // its leaf page
    int32_t entry;    // the leaf's entry in the branch
    int32_t slot;     // the record's slot in the leaf
};

struct context {
    context* self;
    uint32_t area_size;
    char index_path[256];
    char data_path[256];
    int index_file;  // handles, -1 when not open
    int data_file;
    uint8_t* header;
    uint8_t* upper;
    uint32_t first_group;    // 4096 + U
    uint32_t branch_offset;  // of the loaded branch page, 0 when none
    uint32_t leaf_offset;    // of the loaded leaf page, 0 when none
    uint8_t* branch;
    uint8_t* leaf;
    uint8_t* spare;
    uint8_t* data_page;
    uint8_t* search_key;
    uint32_t data_offset;
    int32_t record_size;
    int32_t key_field;
    bool header_dirty, upper_dirty, branch_dirty, leaf_dirty, data_dirty;
    bool writable;
    bool has_variable;
    position cur;
    int32_t ordinal;
    uint32_t prefix_len;
    path_step path[MAX_DEPTH];
    int32_t depth;
    // A descent for an insertion marks the last entries it passed with a
    // key below the new one (bit d: path level d; and the branch page); the
    // keys are raised only once the insertion is sure to go ahead.
    uint32_t raise_levels;
    bool raise_branch;
    // The table's shape, checked at open.
    uint32_t key_size, key_offset, fanout, page_size, upper_size, group_size, node_size;
    int32_t field_count;
    uint32_t max_nodes;
    uint32_t leaf_capacity;  // records that fit a leaf page
};
static_assert(sizeof(context) <= CONTEXT_ALLOWANCE);

// The context in an area, or null when the area holds no open table.
context* ctx_of(void* area);

// Header fields of the copy in the context.
inline uint32_t hget(const context* c, uint32_t off) { return gvm_get_u32(c->header + off); }
inline void hset(context* c, uint32_t off, uint32_t v) {
    gvm_put_u32(c->header + off, v);
    c->header_dirty = true;
}

// Page access.  Offsets are validated against the table's shape; a bad one
// is reported as damage (false).
bool is_upper_node(const context* c, uint32_t off);
bool valid_node(const context* c, uint32_t off);
bool valid_branch(const context* c, uint32_t off);
bool valid_leaf(const context* c, uint32_t branch, uint32_t off);
bool load_branch(context* c, uint32_t off);
bool load_leaf(context* c, uint32_t off);
bool write_page(context* c, uint32_t off, const uint8_t* page);
bool read_page(context* c, uint32_t off, uint8_t* page);
bool flush_all(context* c);

// Page contents.
inline uint8_t* node_at(context* c, uint32_t off) { return c->upper + (off - HEADER_SIZE); }
inline int32_t node_count(const uint8_t* node) { return int16_t(gvm_get_u16(node + NODE_COUNT)); }
inline void set_node_count(uint8_t* node, int32_t n) { gvm_put_u16(node + NODE_COUNT, uint16_t(n)); }
inline uint8_t* entry_at(const context* c, uint8_t* node, int32_t i) {
    return node + NODE_ENTRIES + uint32_t(i) * (c->key_size + 4);
}
inline int32_t branch_count(const context* c) { return node_count(c->branch); }
void set_branch_count(context* c, uint8_t* branch, int32_t n);
inline uint32_t branch_next(const context* c, const uint8_t* branch) {
    return gvm_get_u32(branch + c->page_size - BRANCH_TRAILER + 4);
}
inline void set_branch_next(const context* c, uint8_t* branch, uint32_t next) {
    gvm_put_u32(branch + c->page_size - BRANCH_TRAILER + 4, next);
}
inline int32_t leaf_count(const context* c, const uint8_t* leaf) {
    return int16_t(gvm_get_u16(leaf + c->page_size - LEAF_TRAILER + 8));
}
void set_leaf_count(const context* c, uint8_t* leaf, int32_t n);
inline uint8_t* record_at(const context* c, uint8_t* leaf, int32_t slot) {
    return leaf + uint32_t(slot) * uint32_t(c->record_size);
}
inline const uint8_t* record_key(const context* c, const uint8_t* rec) { return rec + c->key_offset; }

// A branch page with no entries: F entries of all-0xFF keys naming the
// group's pages 1 .. F, no next group.  An empty leaf: zeros and a trailer
// {0, P - 12, 0, 0}.
void init_branch(const context* c, uint8_t* branch, uint32_t group);
void init_leaf(const context* c, uint8_t* leaf);

// Lower bound over the entries of an upper node or branch page: the first
// entry whose key is not below `key`; the count when every key is below.
int32_t node_lower_bound(const context* c, uint8_t* node, int32_t count, const uint8_t* key);

// Descends from the root to the leaf for `key`, filling the path.  With
// `insert` set, a key above every entry takes the last entry on the way and
// marks it to be raised (raise_insert_keys).
// Answers 0 with the branch and leaf loaded and `*entry` the leaf's branch
// entry; 1 when the key is above every key (reading only); else a code.
int descend(context* c, const uint8_t* key, bool insert, int32_t* entry);

// Raises the entries a descent for `key` marked; their pages become dirty.
void raise_insert_keys(context* c, const uint8_t* key);

// Makes the current record's pages the loaded ones; its address or null.
uint8_t* current_record(context* c);
void set_current(context* c, int32_t entry, int32_t slot);

}  // namespace gvm_tbl
