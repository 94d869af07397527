// Opening, flushing and closing table-store tables, and the page layer under
// the searches and the insertion: every offset taken from the file is checked
// against the table's shape before a page is read, so a damaged table gives
// a code instead of a stray read.
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_context.h"
#include "engine/mapdb/tables/table_store_fields.h"
#include "engine/mapdb/tables/table_store_file.h"

namespace gvm_tbl {

namespace {

// Index and data paths from a table name: the name itself when it holds
// ".TQX", else the name with the two extensions.
bool make_paths(context* c, const char* name) {
    size_t n = std::strlen(name);
    bool has_ext = std::strstr(name, ".TQX") != nullptr;
    // Reaching the array size exactly is refused as well, since the terminator needs a byte.
    if (n + (has_ext ? 0 : 4) >= sizeof c->index_path) return false;
    std::memcpy(c->index_path, name, n + 1);
    std::memcpy(c->data_path, name, n + 1);
    if (!has_ext) {
        std::memcpy(c->index_path + n, ".TQX", 5);
        std::memcpy(c->data_path + n, ".TQD", 5);
    }
    return true;
}

// The shape of the table from the header copy; false when it is damaged.
bool read_shape(context* c) {
    // Each size is range-checked before a later line divides by it or multiplies with it, so the
    // order of the checks matters. c->header must already point at the header copy.
    const uint8_t* h = c->header;
    c->field_count = int32_t(gvm_get_u32(h + H_FIELD_COUNT));
    c->key_size = gvm_get_u32(h + H_KEY_SIZE);
    c->key_offset = gvm_get_u32(h + H_KEY_OFFSET);
    c->group_size = gvm_get_u32(h + H_GROUP_SIZE);
    c->fanout = gvm_get_u32(h + H_FANOUT);
    c->page_size = gvm_get_u32(h + H_PAGE_SIZE);
    c->upper_size = gvm_get_u32(h + H_UPPER_SIZE);
    if (c->field_count < 1 || c->field_count > MAX_FIELDS) return false;
    if (c->page_size < MIN_PAGE_SIZE || c->page_size > MAX_PAGE_SIZE) return false;
    if (c->key_size < 1 || c->key_size > c->page_size) return false;
    if (c->fanout < MIN_FANOUT || c->fanout > c->page_size) return false;
    // A branch page has to hold fanout entries, each a 4-byte offset and a key, beside its count
    // and trailer. The 64-bit sum keeps huge file values from wrapping past the test.
    if (uint64_t{NODE_ENTRIES} + BRANCH_TRAILER + uint64_t{c->fanout} * (c->key_size + 4) > c->page_size) return false;
    // A group is one branch page followed by fanout - 1 leaf pages. With fanout 4 and 512-byte
    // pages it takes 2048 bytes, with leaves at 512, 1024 and 1536.
    if (uint64_t{c->group_size} != uint64_t{c->fanout} * c->page_size) return false;
    if (c->upper_size > uint32_t(MAX_AREA_SIZE)) return false;
    c->node_size = node_size(c->key_size, c->fanout);
    c->max_nodes = c->upper_size / c->node_size;
    c->first_group = HEADER_SIZE + c->upper_size;

    field_layout fl{};
    if (!record_layout(h, c->field_count, &fl)) return false;
    if (fl.record_size < 1 || fl.record_size > c->page_size - LEAF_TRAILER) return false;
    c->record_size = int32_t(fl.record_size);
    c->has_variable = fl.has_variable;
    // Rounded down: 500 usable bytes and 48-byte records give 10 to a leaf.
    c->leaf_capacity = (c->page_size - LEAF_TRAILER) / fl.record_size;
    c->key_field = -1;
    // The key has to coincide with one whole field in both offset and size; a key spanning two
    // fields leaves key_field at -1 and the table is refused.
    for (int i = 0; i < c->field_count; ++i) {
        field_info f = describe_field(h, i);
        if (f.offset == c->key_offset && f.size == c->key_size) {
            c->key_field = i;
            break;
        }
    }
    if (c->key_field < 0) return false;

    uint32_t groups = gvm_get_u32(h + H_GROUP_COUNT);
    // Page offsets are 32-bit, so the end of the last group must fit in 32 bits or later offset
    // sums could wrap.
    if (uint64_t{c->first_group} + uint64_t{groups} * c->group_size > 0xFFFFFFFFull) return false;
    if (gvm_get_u32(h + H_NODE_COUNT) > c->max_nodes) return false;
    // The walk counts records against this, so it must be one the pages
    // can hold.
    if (gvm_get_u32(h + H_RECORD_COUNT) > uint64_t{groups} * (c->fanout - 1) * c->leaf_capacity) return false;
    // valid_node and valid_branch use node_size, max_nodes, first_group and group_size, so these
    // two checks have to come last.
    uint32_t root = gvm_get_u32(h + H_ROOT);
    if (root != NONE && !valid_node(c, root)) return false;
    uint32_t first = gvm_get_u32(h + H_FIRST_GROUP);
    if (first != NONE && !valid_branch(c, first)) return false;
    return true;
}

// Carves the caller's area into consecutive buffers: header, upper nodes, four pages and the
// search key. area_need must count the same pieces; a buffer added here without it would run past
// the area. The header keeps the address load_table read it into.
void lay_out(context* c) {
    uint8_t* p = reinterpret_cast<uint8_t*>(c) + CONTEXT_ALLOWANCE;
    c->header = p;
    p += HEADER_SIZE;
    c->upper = p;
    p += c->upper_size;
    c->branch = p;
    p += c->page_size;
    c->leaf = p;
    p += c->page_size;
    c->spare = p;
    p += c->page_size;
    c->data_page = p;
    p += c->page_size;
    c->search_key = p;
}

// Both opens are tried even if the first fails; gvm_mdb_tbl_open_mode closes the handles when this
// reports failure.
int open_files(context* c, bool read_only) {
    bool index_writable = false, data_writable = false;
    c->index_file = file_open(c->index_path, !read_only, &index_writable);
    c->data_file = file_open(c->data_path, !read_only, &data_writable);
    // A table that fell back to reading must refuse inserts up front, not
    // change its pages in memory and fail at the write.
    c->writable = index_writable && data_writable;
    return c->index_file >= 0 && c->data_file >= 0 ? GVM_MDB_TBL_OK : GVM_MDB_TBL_NO_FILE;
}

int load_table(context* c) {
    // The header goes straight after the context; the rest of the layout
    // waits until the header says how big it is.
    c->header = reinterpret_cast<uint8_t*>(c) + CONTEXT_ALLOWANCE;
    if (!file_read(c->index_file, 0, c->header, HEADER_SIZE)) return GVM_MDB_TBL_FAILED;
    if (!read_shape(c)) return GVM_MDB_TBL_FAILED;
    // Must stay ahead of lay_out, whose pointers are only good if the area holds the whole layout.
    if (area_need(c->key_size, c->page_size, c->upper_size) > c->area_size) return GVM_MDB_TBL_BAD_ARG;
    lay_out(c);
    if (c->upper_size && !file_read(c->index_file, HEADER_SIZE, c->upper, c->upper_size)) return GVM_MDB_TBL_FAILED;
    // Done before the root is looked at, because both cases below rely on a first group. The
    // header is not marked dirty, so this alone causes no write.
    if (hget(c, H_FIRST_GROUP) == NONE) gvm_put_u32(c->header + H_FIRST_GROUP, c->first_group);

    // An empty table gets a blank branch and leaf in memory only. branch_offset and leaf_offset
    // stay 0, so neither buffer passes for a page loaded from the file.
    if (hget(c, H_ROOT) == NONE) {
        init_branch(c, c->branch, c->first_group);
        init_leaf(c, c->leaf);
    } else {
        uint32_t first = hget(c, H_FIRST_GROUP);
        // A group's first leaf is the page straight after its branch.
        if (!load_branch(c, first) || !load_leaf(c, first + c->page_size)) return GVM_MDB_TBL_FAILED;
    }
    // The data page has no meaning to the store; a data file shorter than
    // a page simply leaves the rest zero.
    std::memset(c->data_page, 0, c->page_size);
    file_read_some(c->data_file, 0, c->data_page, c->page_size);
    c->ordinal = 0;
    return GVM_MDB_TBL_OK;
}

// Returns -1 when there is no usable name or the index file does not open, 0 when the header is
// short, damaged or, for a named probe, belongs to another name, and otherwise the area size to
// allocate.
int32_t probe(const char* name, bool named) {
    if (!name || !*name) return -1;
    // A throwaway context on the stack: only its paths and shape are used, and its header points
    // at the local copy.
    context paths{};
    if (!make_paths(&paths, name)) return -1;
    int fd = file_open(paths.index_path, false);
    if (fd < 0) return -1;
    uint8_t head[HEADER_SIZE];
    bool ok = file_read(fd, 0, head, sizeof head);
    file_close(fd);
    if (!ok) return 0;
    int32_t size = int32_t(gvm_get_u32(head + H_AREA_SIZE));
    if (size < 1 || size > MAX_AREA_SIZE) return 0;
    // The working size callers lay out from this answer must be what the
    // table's shape needs: a damaged header asking for megabytes more
    // would crowd out the memory it is carved from.
    paths.header = head;
    if (!read_shape(&paths) || uint64_t(size) != area_need(paths.key_size, paths.page_size, paths.upper_size)) return 0;
    if (!named) return size;
    // The stored own name: its last path component up to the first dot.
    char own[OWN_NAME_SIZE + 1] = {};
    // The spare zero byte ends the string even when the stored name fills its whole field.
    std::memcpy(own, head + H_OWN_NAME, OWN_NAME_SIZE);
    const char* base = own;
    for (const char* p = own; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    char stem[OWN_NAME_SIZE + 1] = {};
    // A stored "DATA\ROAD.TQX" leaves "ROAD", which then need only occur somewhere in the name
    // asked for; an empty stem matches any name.
    for (size_t i = 0; base[i] && base[i] != '.'; ++i) stem[i] = base[i];
    return std::strstr(name, stem) ? size : 0;
}

}  // namespace

// self equals the area's own address only between a successful open and the close, so a closed
// table, or one whose bytes were copied elsewhere, gives null.
context* ctx_of(void* area) {
    if (!area) return nullptr;
    auto* c = static_cast<context*>(area);
    return c->self == c ? c : nullptr;
}

// The lower bound is tested first so that the unsigned subtraction cannot wrap.
bool is_upper_node(const context* c, uint32_t off) { return off >= HEADER_SIZE && off - HEADER_SIZE < c->upper_size; }

// The offset must fall on a node boundary, below both the header's node count and the number of
// nodes the upper area can hold.
bool valid_node(const context* c, uint32_t off) {
    if (!is_upper_node(c, off)) return false;
    uint32_t rel = off - HEADER_SIZE;
    return rel % c->node_size == 0 && rel / c->node_size < hget(c, H_NODE_COUNT) && rel / c->node_size < c->max_nodes;
}

// With the first group at 4096, groups of 2048 bytes and a count of 2, only 4096 and 6144 pass;
// 8192 would be a third group.
bool valid_branch(const context* c, uint32_t off) {
    if (off < c->first_group) return false;
    uint32_t rel = off - c->first_group;
    return rel % c->group_size == 0 && rel / c->group_size < hget(c, H_GROUP_COUNT);
}

// The strict comparison rules out the branch page itself. The branch offset must already have been
// checked.
bool valid_leaf(const context* c, uint32_t branch, uint32_t off) {
    return off > branch && off - branch < c->group_size && (off - branch) % c->page_size == 0;
}

bool read_page(context* c, uint32_t off, uint8_t* page) { return file_read(c->index_file, off, page, c->page_size); }

bool write_page(context* c, uint32_t off, const uint8_t* page) {
    return file_write(c->index_file, off, page, c->page_size);
}

// Makes off the one cached branch page, replacing the previous one, so pointers into c->branch do
// not survive a call for another offset. A failed write-back returns with the old page still
// cached and dirty, so no change is dropped.
bool load_branch(context* c, uint32_t off) {
    if (!valid_branch(c, off)) return false;
    if (c->branch_offset == off) return true;
    if (c->branch_dirty) {
        if (!write_page(c, c->branch_offset, c->branch)) return false;
        c->branch_dirty = false;
    }
    // 0 can never be a branch offset, as groups start after the header. Clearing it before the
    // read means a failed read or a bad count cannot leave the buffer passing for a cached page.
    c->branch_offset = 0;
    if (!read_page(c, off, c->branch)) return false;
    int32_t n = branch_count(c);
    // The count must stay below fanout, because a group has only fanout - 1 leaves.
    if (n < 0 || uint32_t(n) >= c->fanout) return false;
    c->branch_offset = off;
    return true;
}

// Works like load_branch but does not check the offset, so callers must pass one that valid_leaf
// would accept. A count equal to the capacity is allowed here: it is a full leaf.
bool load_leaf(context* c, uint32_t off) {
    if (c->leaf_offset == off) return true;
    if (c->leaf_dirty) {
        if (!write_page(c, c->leaf_offset, c->leaf)) return false;
        c->leaf_dirty = false;
    }
    c->leaf_offset = 0;
    if (!read_page(c, off, c->leaf)) return false;
    int32_t n = leaf_count(c, c->leaf);
    if (n < 0 || uint32_t(n) > c->leaf_capacity) return false;
    c->leaf_offset = off;
    return true;
}

// One failed write does not stop the others. A buffer's dirty flag is cleared only after its own
// write succeeds, so a later flush tries the failed ones again.
bool flush_all(context* c) {
    bool ok = true;
    if (c->header_dirty) {
        if (file_write(c->index_file, 0, c->header, HEADER_SIZE))
            c->header_dirty = false;
        else
            ok = false;
    }
    if (c->upper_dirty) {
        if (file_write(c->index_file, HEADER_SIZE, c->upper, c->upper_size))
            c->upper_dirty = false;
        else
            ok = false;
    }
    if (c->branch_dirty) {
        if (write_page(c, c->branch_offset, c->branch))
            c->branch_dirty = false;
        else
            ok = false;
    }
    if (c->leaf_dirty) {
        if (write_page(c, c->leaf_offset, c->leaf))
            c->leaf_dirty = false;
        else
            ok = false;
    }
    if (c->data_dirty) {
        if (file_write(c->data_file, c->data_offset, c->data_page, c->page_size))
            c->data_dirty = false;
        else
            ok = false;
    }
    return ok;
}

// The count is stored twice, at the head of the page and in its trailer; changing it through here
// keeps the two equal.
void set_branch_count(context* c, uint8_t* branch, int32_t n) {
    gvm_put_u16(branch + NODE_COUNT, uint16_t(n));
    gvm_put_u32(branch + c->page_size - BRANCH_TRAILER, uint32_t(n));
}

// The trailer holds bytes used, bytes free, the count and a zero. With 500 usable bytes, three
// 40-byte records give 120 used and 380 free. n must not exceed leaf_capacity, or the free figure
// wraps.
void set_leaf_count(const context* c, uint8_t* leaf, int32_t n) {
    uint8_t* t = leaf + c->page_size - LEAF_TRAILER;
    uint32_t used = uint32_t(n) * uint32_t(c->record_size);
    gvm_put_u32(t, used);
    gvm_put_u32(t + 4, c->page_size - LEAF_TRAILER - used);
    gvm_put_u16(t + 8, uint16_t(n));
    gvm_put_u16(t + 10, 0);
}

void init_branch(const context* c, uint8_t* branch, uint32_t group) {
    std::memset(branch, 0, c->page_size);
    // Entries are aimed at the group's leaves in advance although the count is 0: group 4096 with
    // 512-byte pages gives 4608, 5120 and so on. The last entry points just past the group, and it
    // stays out of use as long as the count is below fanout.
    for (uint32_t i = 0; i < c->fanout; ++i) {
        uint8_t* e = branch + NODE_ENTRIES + i * (c->key_size + 4);
        gvm_put_u32(e, group + (i + 1) * c->page_size);
        std::memset(e + 4, 0xFF, c->key_size);
    }
    // The cast is harmless to the context: only the page bytes change.
    set_branch_count(const_cast<context*>(c), branch, 0);
    set_branch_next(c, branch, NONE);
}

void init_leaf(const context* c, uint8_t* leaf) {
    std::memset(leaf, 0, c->page_size);
    set_leaf_count(c, leaf, 0);
}

// Finds the first entry whose key is not below the one sought, or count if there is none. For keys
// 10, 20, 30: 20 gives 1, 25 gives 2 and 35 gives 3. Keys start 4 bytes into an entry, after the
// child offset.
int32_t node_lower_bound(const context* c, uint8_t* node, int32_t count, const uint8_t* key) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int cmp = gvm_mdb_tbl_compare(key, entry_at(c, node, mid) + 4, c->key_size);
        if (cmp == 0) return mid;
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Walks from the root through the upper nodes to a branch and its leaf, leaving both loaded, with
// the chosen branch entry in *entry. An entry's key is the upper bound of its child, so a key
// above them all returns 1 in a lookup, while an insert goes down the last child and notes which
// levels need a higher key. A table without a root fails here, so an insert must deal with that
// beforehand.
int descend(context* c, const uint8_t* key, bool insert, int32_t* entry) {
    uint32_t off = hget(c, H_ROOT);
    if (off == NONE) return GVM_MDB_TBL_FAILED;
    c->depth = 0;
    c->raise_levels = 0;
    c->raise_branch = false;
    while (is_upper_node(c, off)) {
        if (!valid_node(c, off)) return GVM_MDB_TBL_FAILED;
        // Child offsets come from the file and could form a loop; the limit ends the walk and
        // keeps path within its array.
        if (c->depth >= MAX_DEPTH) return GVM_MDB_TBL_BAD_NODE;
        uint8_t* node = node_at(c, off);
        int32_t n = node_count(node);
        if (n < 1) return GVM_MDB_TBL_FAILED;
        // Checked before the binary search, which would otherwise read entries beyond the node.
        if (uint32_t(n) > c->fanout) return GVM_MDB_TBL_BAD_NODE;
        int32_t i = node_lower_bound(c, node, n, key);
        if (i == n) {
            if (!insert) return 1;
            i = n - 1;
            // Only a note is made; no key changes until raise_insert_keys, so an insert given up
            // after the descent leaves the bounds as they were.
            c->raise_levels |= 1u << c->depth;
        }
        // Bit d of raise_levels and path[d] describe the same level, so the bit has to be set
        // before depth moves on.
        c->path[c->depth++] = {off, i};
        // An offset outside the upper area ends the loop and must then be a branch, which
        // load_branch verifies.
        off = gvm_get_u32(entry_at(c, node, i));
    }
    if (!load_branch(c, off)) return GVM_MDB_TBL_FAILED;
    int32_t n = branch_count(c);
    if (n < 1) return GVM_MDB_TBL_FAILED;
    int32_t i = node_lower_bound(c, c->branch, n, key);
    if (i == n) {
        if (!insert) return 1;
        i = n - 1;
        c->raise_branch = true;
    }
    uint32_t leaf = gvm_get_u32(entry_at(c, c->branch, i));
    // A branch may only point to leaves of its own group; anything else is treated as damage.
    if (!valid_leaf(c, c->branch_offset, leaf) || !load_leaf(c, leaf)) return GVM_MDB_TBL_FAILED;
    *entry = i;
    return GVM_MDB_TBL_OK;
}

// Applies what descend noted: where the last key was 30 and 35 goes in, each flagged level's last
// key becomes 35. Call it before another descent or branch load, since it relies on path and on
// the branch still in the buffer.
void raise_insert_keys(context* c, const uint8_t* key) {
    for (int32_t d = 0; d < c->depth; ++d) {
        if (!(c->raise_levels & (1u << d))) continue;
        std::memcpy(entry_at(c, node_at(c, c->path[d].node), c->path[d].index) + 4, key, c->key_size);
        c->upper_dirty = true;
    }
    if (c->raise_branch) {
        std::memcpy(entry_at(c, c->branch, branch_count(c) - 1) + 4, key, c->key_size);
        c->branch_dirty = true;
    }
    // Cleared so that a second call cannot raise the keys again.
    c->raise_levels = 0;
    c->raise_branch = false;
}

// The cursor keeps file offsets, not pointers, because other calls may have replaced the cached
// pages. Both pages are reloaded if needed and the slot is tested against the present count. The
// result points into c->leaf and is good only until another leaf is loaded.
uint8_t* current_record(context* c) {
    if (!c->cur.valid) return nullptr;
    if (!load_branch(c, c->cur.branch) || !load_leaf(c, c->cur.leaf)) return nullptr;
    if (c->cur.slot < 0 || c->cur.slot >= leaf_count(c, c->leaf)) return nullptr;
    return record_at(c, c->leaf, c->cur.slot);
}

// Takes the offsets from the pages now cached, so the record's branch and leaf must be the loaded
// ones when this is called.
void set_current(context* c, int32_t entry, int32_t slot) {
    c->cur = {true, c->branch_offset, c->leaf_offset, entry, slot};
}

}  // namespace gvm_tbl

using namespace gvm_tbl;

int gvm_mdb_tbl_open(const char* name, void* area, int32_t area_size) {
    return gvm_mdb_tbl_open_mode(name, area, area_size, true);
}

int gvm_mdb_tbl_open_mode(const char* name, void* area, int32_t area_size, bool read_only) {
    if (!name || !*name || !area || area_size < 1) return GVM_MDB_TBL_BAD_ARG;
    // The context is built at the very start of the area, so the area must have its alignment.
    if (reinterpret_cast<uintptr_t>(area) % alignof(context) != 0) return GVM_MDB_TBL_BAD_ARG;
    // The least that lets the header be read; load_table checks the full need once the shape is
    // known.
    if (uint32_t(area_size) < CONTEXT_ALLOWANCE + HEADER_SIZE) return GVM_MDB_TBL_BAD_ARG;
    std::memset(area, 0, size_t(area_size));
    auto* c = new (area) context{};
    c->index_file = c->data_file = -1;
    c->area_size = uint32_t(area_size);
    if (!make_paths(c, name)) return GVM_MDB_TBL_BAD_ARG;
    int rc = open_files(c, read_only);
    if (rc == GVM_MDB_TBL_OK) rc = load_table(c);
    if (rc != GVM_MDB_TBL_OK) {
        // Nothing half-open is left behind: the area holds no table.
        file_close(c->index_file);
        file_close(c->data_file);
        return rc;
    }
    // Set last, as this is what makes ctx_of accept the area.
    c->self = c;
    return GVM_MDB_TBL_OK;
}

// After a failure the table stays open with its unwritten buffers still dirty, so the call can be
// repeated.
int gvm_mdb_tbl_flush(void* table) {
    context* c = ctx_of(table);
    if (!c) return GVM_MDB_TBL_BAD_ARG;
    return flush_all(c) ? GVM_MDB_TBL_OK : GVM_MDB_TBL_FAILED;
}

// The files are closed even if the flush fails, and what could not be written is then lost; call
// gvm_mdb_tbl_flush first where a retry matters. Closing null or an already closed table succeeds.
int gvm_mdb_tbl_close(void* table) {
    context* c = ctx_of(table);
    if (!c) return GVM_MDB_TBL_OK;
    bool ok = flush_all(c);
    file_close(c->index_file);
    file_close(c->data_file);
    c->self = nullptr;
    return ok ? GVM_MDB_TBL_OK : GVM_MDB_TBL_FAILED;
}

int32_t gvm_mdb_tbl_probe(const char* name) { return probe(name, false); }

int32_t gvm_mdb_tbl_probe_named(const char* name) { return probe(name, true); }

// This order decides where keys sit in nodes, so changing it would break searches in existing
// tables. Lengths 2 and 4 compare as one unsigned number, 8 and 12 as 32-bit words, and other
// lengths, 16 included, byte by byte.
int gvm_mdb_tbl_compare(const uint8_t* a, const uint8_t* b, uint32_t len) {
    // Compares instead of subtracting, since a 32-bit difference could wrap and give the wrong
    // sign.
    auto cmp32 = [](uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (len) {
        case 2:
            return cmp32(gvm_get_u16(a), gvm_get_u16(b));
        case 4:
            return cmp32(gvm_get_u32(a), gvm_get_u32(b));
        case 8:
        case 12:
            // The first word weighs most: (1, 9) sorts before (2, 0).
            for (uint32_t w = 0; w < len; w += 4)
                if (int r = cmp32(gvm_get_u32(a + w), gvm_get_u32(b + w))) return r;
            return 0;
        default:
            for (uint32_t i = 0; i < len; ++i)
                if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
            return 0;
    }
}
