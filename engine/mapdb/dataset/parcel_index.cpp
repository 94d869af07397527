/*
 * Finds where a parcel's map data lies in a data file by walking the index down from level
 * directory to page list to page to cell, with one more step through a sub-page for level-1
 * parcels. At level 2 the page list is reached through a group table. The class area holds the
 * last list, page and sub-page read, and its cursor says what they are, so neighbouring lookups
 * often need no file access. A page must be located before its cells are read, and the cell before
 * its sub-page. Calls on one area change these buffers and must not overlap.
 */
#include "engine/mapdb/dataset/parcel_index.h"

#include <climits>
#include <cstring>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/parcel_grid.h"

// Every count and size read from the index is checked against the buffer it
// lands in and against the bytes actually read before it is used: a damaged
// or hostile file gives 205 or 211, never a read outside a buffer.

namespace {

// Signed copies of the buffer limits, so that they compare with the signed sizes of the file
// entries without turning a negative size into a huge one.
constexpr int32_t k_list_max = static_cast<int32_t>(GVM_MDB_LIST_SIZE);
constexpr int32_t k_page_max = static_cast<int32_t>(GVM_MDB_PAGE_SIZE);
constexpr int32_t k_entry = static_cast<int32_t>(GVM_MDB_PAGE_ENTRY_SIZE);

// The buffers keep their old bytes; zero counts and sizes are what make later searches and size
// checks treat them as empty.
void reset_cursor(gvm_mdb_class_area* area) {
    area->cursor = gvm_mdb_index_cursor{};
    area->group_count = 0;
    area->list_count = 0;
    area->page_bytes = 0;
    area->subpage_bytes = 0;
}

// The directory is a 32-bit count followed by 32-byte entries, so entry 2 starts at byte 4 + 64 =
// 68. The count is tested before the loop because it sets how far the loop reads.
bool find_level(const gvm_mdb_class_area* area, int32_t level, gvm_mdb_level_entry* out) {
    if (!area->dir_valid) return false;
    const int32_t n = gvm_get_i32(area->level_dir.data());
    if (n < 0 || n > GVM_MDB_LEVEL_ENTRY_MAX) return false;
    for (int32_t i = 0; i < n; ++i) {
        const auto e = gvm_mdb_read_level_entry(area->level_dir.data() + 4 + 32 * i);
        if (e.level == level) {
            *out = e;
            return true;
        }
    }
    return false;
}

// The first match wins. The result points into the caller's buffer and goes stale once that buffer
// is loaded again.
const uint8_t* find_entry(const uint8_t* entries, int32_t count, uint32_t key) {
    for (int32_t i = 0; i < count; ++i)
        if (gvm_get_u32(entries + k_entry * i) == key) return entries + k_entry * i;
    return nullptr;
}

// Each row has an 8-byte head, then 8 bytes per slot of each column: 4 rows of 8 columns with 2
// slots take 4 * (8 + 128) = 544 bytes.
int64_t page_bytes_needed(int64_t rows, int64_t columns, int64_t slots) { return rows * (8 + columns * slots * 8); }

// Loads the level's page list (L >= 3) or group table (L = 2).
int32_t load_level(gvm_mdb_state* state, gvm_mdb_file* file, gvm_mdb_class_area* area, int32_t level) {
    reset_cursor(area);
    gvm_mdb_level_entry e{};
    if (!find_level(area, level, &e) || e.size > k_list_max) return GVM_MDB_ABSENT;
    // A level with no offset or size still loads with GVM_MDB_OK, but its count stays 0, so the
    // group or page search that follows answers GVM_MDB_ABSENT.
    if (e.offset > 0 && e.size > 0) {
        const int32_t limit = level == 2 ? static_cast<int32_t>(GVM_MDB_GROUP_TABLE_SIZE) : k_list_max;
        if (e.size > limit || e.count < 0 || int64_t{e.count} * k_entry > e.size) return GVM_MDB_INDEX_BAD;
        uint8_t* dest = level == 2 ? area->groups.data() : area->list.data();
        if (!gvm_mdb_read_at(dest, file, e.offset, e.size)) return GVM_MDB_READ_FAILED;
        // The swap is done once, straight after the read, because the buffer is kept and a second
        // swap would undo it.
        if (state->byteswap) gvm_mdb_swap_page_entries(dest, e.count);
        (level == 2 ? area->group_count : area->list_count) = e.count;
    }
    // Set last, so the cursor names the new level only after its table has been read completely.
    area->cursor.level = level;
    return GVM_MDB_OK;
}

// Loads the page list of a level-2 group into the list buffer.
int32_t load_group(gvm_mdb_state* state, gvm_mdb_file* file, gvm_mdb_class_area* area, int32_t group) {
    // Forget the old group before its list is overwritten; a failure further down then leaves no
    // group marked as loaded. The caller must already have cleared page_entry, which points into
    // this list.
    area->cursor.group = -1;
    area->list_count = 0;
    const uint8_t* raw = find_entry(area->groups.data(), area->group_count, static_cast<uint32_t>(group));
    if (!raw) return GVM_MDB_ABSENT;
    const auto g = gvm_mdb_read_page_entry(raw);
    if (g.offset <= 0 || g.size <= 0) return GVM_MDB_ABSENT;
    // The list holds one entry for each column and row of the group, so the entry count is their
    // product, formed in 64 bits before it is checked against the size.
    const int64_t n = int64_t{g.columns} * g.rows;
    if (g.columns < 0 || g.rows < 0 || g.size > k_list_max || n * k_entry > g.size) return GVM_MDB_INDEX_BAD;
    if (!gvm_mdb_read_at(area->list.data(), file, g.offset, g.size)) return GVM_MDB_INDEX_BAD;
    if (state->byteswap) gvm_mdb_swap_page_entries(area->list.data(), static_cast<int32_t>(n));
    area->list_count = static_cast<int32_t>(n);
    area->cursor.group = group;
    return GVM_MDB_OK;
}

int32_t load_page(gvm_mdb_state* state, gvm_mdb_file* file, gvm_mdb_class_area* area, uint32_t key) {
    const uint8_t* raw = find_entry(area->list.data(), area->list_count, key);
    if (!raw) return GVM_MDB_ABSENT;
    const auto p = gvm_mdb_read_page_entry(raw);
    if (p.size > k_page_max) return GVM_MDB_ABSENT;
    // Set before the page itself is read, so page_entry alone does not prove that a page is
    // loaded; page_bytes, still 0 after a failure, does.
    area->cursor.page_entry = raw;
    if (p.offset <= 0 || p.size <= 0) return GVM_MDB_ABSENT;
    if (p.columns < 1 || p.rows < 1 || p.slots < 1 || p.slots > 3 ||
        page_bytes_needed(p.rows, p.columns, p.slots) > p.size)
        return GVM_MDB_INDEX_BAD;
    if (!gvm_mdb_read_at(area->page.data(), file, p.offset, p.size)) return GVM_MDB_INDEX_BAD;
    if (state->byteswap) gvm_mdb_swap_page(area->page.data(), p.rows, p.columns, p.slots);
    area->page_bytes = p.size;
    area->cursor.page_key = static_cast<int32_t>(key);
    // A sub-page is read with the slot count of the page it belongs to, so a new page drops the
    // one held.
    area->cursor.subpage_offset = -1;
    return GVM_MDB_OK;
}

// Groups are numbered from 1, row by row: column 3 of row 2 is 2 * 9 + 3 + 1 = 22.
int32_t group_number(int32_t x, int32_t y) {
    int32_t column = 0;
    int32_t row = 0;
    gvm_mdb_grid_group_of_point(x, y, &column, &row);
    return row * GVM_GRID_GROUP_COLUMNS + column + 1;
}

// An offset of -1 marks an entry without a cell, as 0 is a value the offset sums can produce.
void clear_cell(gvm_mdb_cell_entry* out) {
    *out = gvm_mdb_cell_entry{};
    out->offset = -1;
}

// The cell's place in the page from the parcel's corner.
void cell_of(const gvm_mdb_class_area* area, uint32_t id, int32_t* column, int32_t* row) {
    // The distance from the page's low corner is divided by the parcel's own size: a parcel 1000
    // units wide starting 3000 units past min_x is in column 3. The id must be valid, since a
    // rectangle of zero width would divide by zero.
    const auto p = gvm_mdb_read_page_entry(area->cursor.page_entry);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gvm_mdb_grid_parcel_rect(id, &x0, &y0, &x1, &y1);
    *column = static_cast<int32_t>((int64_t{x0} - p.min_x) / (int64_t{x1} - x0));
    *row = static_cast<int32_t>((int64_t{y0} - p.min_y) / (int64_t{y1} - y0));
}

bool fits_i32(int64_t v) { return v >= 0 && v <= INT32_MAX; }

}  // namespace

// Makes the page that covers the parcel the current one in the area, reading only the tables that
// differ from those held. Callers may use the area's page only after GVM_MDB_OK.
int32_t gvm_mdb_index_locate(gvm_mdb_state* state, uint32_t parcel_id, gvm_mdb_file* file, gvm_mdb_class_area* area) {
    if (!state || !file || !area) return GVM_MDB_ABSENT;
    int32_t level = gvm_mdb_grid_level_of_id(parcel_id);
    if (level < 1) return GVM_MDB_ABSENT;
    // Level-1 cells have no pages of their own; they hang below level-2 cells, so the level-2 page
    // is the one to find.
    if (level < 2) level = 2;
    int32_t x = 0, y = 0;
    gvm_mdb_grid_parcel_rect(parcel_id, &x, &y, nullptr, nullptr);
    const uint32_t key = gvm_mdb_grid_page_key(level, x, y);
    auto& cur = area->cursor;
    if (cur.level != level) {
        const int32_t r = load_level(state, file, area, level);
        if (r != GVM_MDB_OK) return r;
    }
    if (cur.page_key != -1 && static_cast<uint32_t>(cur.page_key) == key) {
        // The held page came from the list of cursor.group, so a matching key with a point in
        // another group is a contradiction in the index.
        if (level == 2 && cur.group != group_number(x, y)) return GVM_MDB_INDEX_BAD;
        return GVM_MDB_OK;
    }
    // Cleared before any list is loaded, because page_entry points into the list buffer and would
    // otherwise describe a different page.
    cur.page_key = -1;
    cur.page_entry = nullptr;
    area->page_bytes = 0;
    if (level == 2) {
        const int32_t g = group_number(x, y);
        if (g != cur.group) {
            const int32_t r = load_group(state, file, area, g);
            if (r != GVM_MDB_OK) return r;
        }
    }
    const int32_t r = load_page(state, file, area, key);
    if (r != GVM_MDB_OK) return r;
    // The key is stored as a signed number with -1 for no page, so a key of 0xFFFFFFFF counts as
    // absent even after a successful read.
    return cur.page_key == -1 ? GVM_MDB_ABSENT : GVM_MDB_OK;
}

// Slots store sizes, not positions, so a cell's offset is the row's offset plus the sizes of all
// slots before it. With row offset 1000, two slots per cell and sizes 30 and 20 in column 0,
// column 1 starts at 1050; if its first slot is 40 long, last_offset is 1090. On an error the
// entry may be partly filled.
int32_t gvm_mdb_index_cell(gvm_mdb_class_area* area, int32_t column, int32_t row, gvm_mdb_cell_entry* out) {
    if (!area || !out) return GVM_MDB_BAD_ARGUMENT;
    clear_cell(out);
    if (!area->cursor.page_entry) return GVM_MDB_ABSENT;
    const auto p = gvm_mdb_read_page_entry(area->cursor.page_entry);
    if (column < 0 || row < 0 || column >= p.columns || row >= p.rows) return GVM_MDB_BAD_ARGUMENT;
    if (p.slots < 1 || p.slots > 3) return GVM_MDB_INDEX_BAD;
    // Also catches a page entry whose page was never read, as page_bytes is then 0.
    if (page_bytes_needed(p.rows, p.columns, p.slots) > area->page_bytes) return GVM_MDB_INDEX_BAD;
    const int64_t row_size = 8 + int64_t{p.columns} * p.slots * 8;
    const uint8_t* rp = area->page.data() + row_size * row;
    out->row_word = gvm_get_i32(rp);
    const int64_t row_offset = gvm_get_u32(rp + 4);
    int64_t running = 0;
    const uint8_t* slot = rp + 8;
    for (int32_t c = 0; c < column; ++c)
        for (int32_t k = 0; k < p.slots; ++k, slot += 8) running += gvm_get_u32(slot) & 0x7FFFFFFFu;
    if (!fits_i32(row_offset + running)) return GVM_MDB_INDEX_BAD;
    out->offset = static_cast<int32_t>(row_offset + running);
    for (int32_t k = 0; k < p.slots; ++k, slot += 8) {
        const uint32_t w1 = gvm_get_u32(slot);
        const auto stored = static_cast<int32_t>(w1 & 0x7FFFFFFFu);
        const auto data = gvm_get_i32(slot + 4);
        out->stored[k] = stored;
        out->data[k] = data;
        if (k == p.slots - 1) {
            // The top bit of the last slot's size word is the split flag, which is why the sums
            // mask it off. In a split cell the data word replaces the stored size in the answer,
            // while the running offset still uses the masked size.
            out->split = static_cast<int32_t>(w1 >> 31);
            if (out->split) out->stored[k] = data;
            if (!fits_i32(row_offset + running)) return GVM_MDB_INDEX_BAD;
            out->last_offset = static_cast<int32_t>(row_offset + running);
            out->last_data = out->data[k];
            out->last_stored = out->stored[k];
        }
        if (stored > 0) running += stored;
    }
    return GVM_MDB_OK;
}

// Reads one of the 4 by 4 level-1 cells in the sub-page at the given offset. The slot count comes
// from the current page entry, so the page of the split cell must still be the one located.
int32_t gvm_mdb_index_subcell(gvm_mdb_state* state, gvm_mdb_class_area* area, gvm_mdb_file* file, int32_t offset,
                              int32_t size, int32_t column, int32_t row, gvm_mdb_cell_entry* out) {
    if (!state || !area || !out) return GVM_MDB_BAD_ARGUMENT;
    clear_cell(out);
    if (!area->cursor.page_entry) return GVM_MDB_ABSENT;
    const auto p = gvm_mdb_read_page_entry(area->cursor.page_entry);
    if (p.slots < 1 || p.slots > 3) return GVM_MDB_INDEX_BAD;
    if (column < 0 || column > 3 || row < 0 || row > 3) return GVM_MDB_BAD_ARGUMENT;
    // One 8-byte head and 16 cells of 8-byte slots; with 2 slots that is 8 + 256 = 264 bytes.
    const int32_t need = 8 + 16 * p.slots * 8;
    if (size < need || size > static_cast<int32_t>(GVM_MDB_SUBPAGE_SIZE) || offset <= 0) return GVM_MDB_INDEX_BAD;
    if (area->cursor.subpage_offset != offset || area->subpage_bytes < need) {
        // Dropped before the read, so a failed read cannot leave a half-written buffer taken for
        // the old sub-page.
        area->cursor.subpage_offset = -1;
        area->subpage_bytes = 0;
        if (!gvm_mdb_read_at(area->subpage.data(), file, offset, size)) return GVM_MDB_INDEX_BAD;
        if (state->byteswap) gvm_mdb_swap_subpage(area->subpage.data(), p.slots);
        area->cursor.subpage_offset = offset;
        area->subpage_bytes = size;
    }
    const uint8_t* sp = area->subpage.data();
    out->row_word = gvm_get_i32(sp);
    const int64_t base = gvm_get_u32(sp + 4);
    int64_t running = 0;
    const uint8_t* slot = sp + 8;
    // Cells lie row by row, so row 1, column 2 skips 6 cells. Unlike in a page, the size words
    // carry no flag and are summed whole.
    for (int32_t cell = 0; cell < row * 4 + column; ++cell)
        for (int32_t k = 0; k < p.slots; ++k, slot += 8) running += gvm_get_u32(slot);
    if (!fits_i32(base + running)) return GVM_MDB_INDEX_BAD;
    out->offset = static_cast<int32_t>(base + running);
    for (int32_t k = 0; k < p.slots; ++k, slot += 8) {
        out->stored[k] = gvm_get_i32(slot);
        out->data[k] = gvm_get_i32(slot + 4);
        if (k == p.slots - 1) {
            if (!fits_i32(base + running)) return GVM_MDB_INDEX_BAD;
            out->last_offset = static_cast<int32_t>(base + running);
            out->last_data = out->data[k];
            out->last_stored = out->stored[k];
        }
        running += gvm_get_u32(slot);
    }
    return GVM_MDB_OK;
}

int32_t gvm_mdb_index_area_cell(gvm_mdb_state* state, gvm_mdb_class_area* area, gvm_mdb_file* file, uint32_t parcel_id,
                                gvm_mdb_cell_entry* out) {
    if (!state || !area || !out) return GVM_MDB_BAD_ARGUMENT;
    clear_cell(out);
    // Level 1 is refused because locating it would load the level-2 page, while the cell's place
    // would be computed with the smaller level-1 size.
    if (gvm_mdb_grid_level_of_id(parcel_id) < 2) return GVM_MDB_BAD_ARGUMENT;
    if (!file) return GVM_MDB_ABSENT;
    const int32_t r = gvm_mdb_index_locate(state, parcel_id, file, area);
    if (r != GVM_MDB_OK) return r;
    int32_t column = 0;
    int32_t row = 0;
    cell_of(area, parcel_id, &column, &row);
    return gvm_mdb_index_cell(area, column, row, out);
}

int32_t gvm_mdb_index_parcel_cell(gvm_mdb_state* state, int32_t data_class, uint32_t parcel_id,
                                  gvm_mdb_cell_entry* out) {
    if (!state || !out || data_class < 0 || data_class >= GVM_MDB_CLASS_COUNT) return GVM_MDB_BAD_ARGUMENT;
    return gvm_mdb_index_area_cell(state, &state->classes[static_cast<size_t>(data_class)],
                                   state->class_files[static_cast<size_t>(data_class)], parcel_id, out);
}

int32_t gvm_mdb_index_split_flag(gvm_mdb_state* state, int32_t data_class, uint32_t level2_id, int32_t* split) {
    gvm_mdb_cell_entry cell{};
    const int32_t r = gvm_mdb_index_parcel_cell(state, data_class, level2_id, &cell);
    // A failure also gives 0, so only the return value tells an unsplit cell from one that was not
    // found.
    if (split) *split = r == GVM_MDB_OK ? cell.split : 0;
    return r;
}

int32_t gvm_mdb_index_level1_cell(gvm_mdb_state* state, int32_t data_class, uint32_t parcel_id,
                                  gvm_mdb_cell_entry* out) {
    if (!out) return GVM_MDB_BAD_ARGUMENT;
    clear_cell(out);
    if (gvm_mdb_grid_level_of_id(parcel_id) != 1) return GVM_MDB_BAD_ARGUMENT;
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(parcel_id, &x0, &y0, nullptr, nullptr);
    // The level-2 cell holding the parcel's low corner is its parent.
    const int32_t p2 = gvm_mdb_grid_parcel_id(2, x0, y0);
    gvm_mdb_cell_entry cell{};
    const int32_t r = gvm_mdb_index_parcel_cell(state, data_class, static_cast<uint32_t>(p2), &cell);
    if (r != GVM_MDB_OK) return r;
    if (!cell.split) return GVM_MDB_ABSENT;
    int32_t px = 0, py = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(p2), &px, &py, nullptr, nullptr);
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    // The class number and state were checked by the parent's lookup above, so indexing comes only
    // after it.
    auto& area = state->classes[static_cast<size_t>(data_class)];
    // For a split cell the last slot describes the sub-page: last_offset is its position and
    // last_data its size. The parcel's distance from the parent's corner in level-1 cells gives
    // column and row, so two widths to the right is column 2.
    return gvm_mdb_index_subcell(state, &area, state->class_files[static_cast<size_t>(data_class)], cell.last_offset,
                                 cell.last_data, (x0 - px) / w, (y0 - py) / h, out);
}
