/*
 * Converts between map coordinates and parcel ids on a grid of nested levels, and lists the
 * parcels of an area. Each level numbers its cells row by row from a first id of its own, so an id
 * alone leads back to a level and a rectangle; neighbours and changes of level are worked out by
 * going through coordinates. For data classes 0 to 2 at level 1, a listing can hold either the
 * level-1 cell or the level-2 cell around it, as the patch tables or the class's index say.
 * gvm_mdb_parcels_in_rect holds the state's lock during its work, while gvm_mdb_walk_cells takes
 * none itself.
 */
#include "engine/mapdb/dataset/parcel_grid.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_index.h"

namespace {

// One level: cell size, cells per row, id of the cell at the grid's minimum corner, and page size.
// Level 6 has 9 cells per row and 6 rows, so it uses ids 1 to 54 and level 5 starts at 55. A
// change of cell size therefore moves the first ids of all finer levels.
struct grid_level {
    int32_t width;
    int32_t height;
    int32_t per_row;
    uint32_t first_id;
    int32_t page_width;
    int32_t page_height;
};

// Level 0 exists only so that its ids read back; nothing creates one.
constexpr std::array<grid_level, 8> k_levels = {{
    {28125, 18750, 46080, 94371805, 1296000000, 576000000},
    {112500, 75000, 11520, 5898205, 3600000, 2400000},
    {450000, 300000, 2880, 368605, 14400000, 9600000},
    {1800000, 1200000, 720, 23005, 54000000, 36000000},
    {7200000, 4800000, 180, 1405, 216000000, 144000000},
    {28800000, 19200000, 45, 55, 432000000, 288000000},
    {144000000, 96000000, 9, 1, 1296000000, 576000000},
    {1296000000, 576000000, 1, 1, 1296000000, 576000000},
}};

constexpr int64_t k_grid_width = int64_t{GVM_GRID_MAX_X} - GVM_GRID_MIN_X;
constexpr int64_t k_grid_height = int64_t{GVM_GRID_MAX_Y} - GVM_GRID_MIN_Y;

// The cell (page, group) of an offset from the grid's edge along one axis.
// The grid's far edge is part of the grid but starts no cell of its own: it
// belongs to the last one, not to the first cell of the next row.
int64_t cell_along(int64_t offset, int64_t size, int64_t span) {
    // With a span of 1296000000 and cells of 144000000 the last cell is 8. An offset on the far
    // edge divides to 9 and is brought back to 8.
    const int64_t last = (span - 1) / size;
    const int64_t cell = offset / size;
    return cell < last ? cell : last;
}

// Level 0 is also answered with the top level here, although the table has an entry for it.
const grid_level& level_or_top(int32_t level) {
    return (level >= 1 && level <= 7) ? k_levels[static_cast<size_t>(level)] : k_levels[7];
}

// Both edges count as inside; cell_along gives the far one to the last cell.
bool on_grid(int32_t x, int32_t y) {
    return x >= GVM_GRID_MIN_X && x <= GVM_GRID_MAX_X && y >= GVM_GRID_MIN_Y && y <= GVM_GRID_MAX_Y;
}

void put(int32_t* out, int32_t v) {
    if (out) *out = v;
}

// Adds an id unless it is listed already or the list is full.
bool add_unique(uint32_t* list, int32_t* count, int32_t capacity, uint32_t id) {
    // Repeats are normal in a level-1 listing: a level-2 cell is 4 by 4 level-1 cells, so up to
    // sixteen of them can resolve to the same id.
    for (int32_t i = 0; i < *count; ++i)
        if (list[i] == id) return false;
    if (*count >= capacity) return false;
    list[(*count)++] = id;
    return true;
}

// The level-1 cell a or its level-2 cell b, as the class's index says.
void resolve_level1(gvm_mdb_state* state, int32_t data_class, uint32_t a, uint32_t b, uint32_t* list, int32_t* count,
                    int32_t capacity) {
    // The patch tables decide first when one holds a class split record of b.
    int32_t patched = 0;
    if (gvm_mdb_patch_class_split(state, b, data_class, &patched) && add_unique(list, count, capacity, patched ? a : b))
        return;
    gvm_mdb_file* file = state->class_files[static_cast<size_t>(data_class)];
    // Without a class file there is no index to ask, so the coarser cell is listed.
    if (!file) {
        add_unique(list, count, capacity, b);
        return;
    }
    int32_t split = 0;
    // When the index cannot be read, nothing is listed for this cell, and the walk goes on with
    // the next.
    if (gvm_mdb_index_split_flag(state, data_class, b, &split) != GVM_MDB_OK) return;
    add_unique(list, count, capacity, split ? a : b);
}

// The class range also guards the index into class_files in resolve_level1, and it matches the
// classes that have split codes in the patch tables.
bool resolves(int32_t level, int32_t data_class) { return level == 1 && data_class >= 0 && data_class <= 2; }

}  // namespace

int32_t gvm_mdb_grid_level_count() { return GVM_GRID_LEVELS; }

void gvm_mdb_grid_cell_size(int32_t level, int32_t* width, int32_t* height) {
    const auto& l = level_or_top(level);
    put(width, l.width);
    put(height, l.height);
}

int32_t gvm_mdb_grid_parcel_id(int32_t level, int32_t x, int32_t y) {
    if (level < 1 || level > 7 || !on_grid(x, y)) return -1;
    const auto& l = k_levels[static_cast<size_t>(level)];
    // Offsets are taken in 64 bits, since the distance between two 32-bit coordinates may not fit
    // in 32. Example at level 6: offsets 200000000 and 100000000 give column 1 and row 1, so the
    // id is 1 * 9 + 1 + 1 = 11.
    const int64_t column = cell_along(int64_t{x} - GVM_GRID_MIN_X, l.width, k_grid_width);
    const int64_t row = cell_along(int64_t{y} - GVM_GRID_MIN_Y, l.height, k_grid_height);
    return static_cast<int32_t>(row * l.per_row + column + l.first_id);
}

int32_t gvm_mdb_parcel_id(int32_t level, int32_t x, int32_t y, uint32_t* out_id) {
    const int32_t id = gvm_mdb_grid_parcel_id(level, x, y);
    // On failure the output receives -1 as unsigned, that is UINT32_MAX, so it must not be used
    // without a look at the result.
    if (out_id) *out_id = static_cast<uint32_t>(id);
    return id;
}

// The limits repeat the first ids of k_levels and must change with them. Id 1 belongs to both
// level 7 and the first cell of level 6; it is reported as level 7.
int32_t gvm_mdb_grid_level_of_id(uint32_t id) {
    if (id < 1) return -1;
    if (id < 2) return 7;
    if (id < 55) return 6;
    if (id < 1405) return 5;
    if (id < 23005) return 4;
    if (id < 368605) return 3;
    if (id < 5898205) return 2;
    if (id < 94371805) return 1;
    if (id < 1509949405) return 0;
    return -1;
}

int32_t gvm_mdb_grid_parcel_rect(uint32_t id, int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y) {
    const int32_t level = gvm_mdb_grid_level_of_id(id);
    // Invalid ids and level-0 ids yield the whole grid as rectangle. Only the return value, -1 or
    // 0, tells them from a real level-7 parcel.
    if (level < 1 || level > 7) {
        put(min_x, GVM_GRID_MIN_X);
        put(min_y, GVM_GRID_MIN_Y);
        put(max_x, GVM_GRID_MAX_X);
        put(max_y, GVM_GRID_MAX_Y);
        return level;
    }
    const auto& l = k_levels[static_cast<size_t>(level)];
    // Reverses the numbering: id 11 at level 6 has index 10, hence row 1 and column 1. The maximum
    // edges equal the minimum edges of the next cells.
    const int64_t index = int64_t{id} - l.first_id;
    const int64_t row = index / l.per_row;
    const int64_t column = index - row * l.per_row;
    const int64_t x0 = column * l.width + GVM_GRID_MIN_X;
    const int64_t y0 = row * l.height + GVM_GRID_MIN_Y;
    put(min_x, static_cast<int32_t>(x0));
    put(min_y, static_cast<int32_t>(y0));
    put(max_x, static_cast<int32_t>(x0 + l.width));
    put(max_y, static_cast<int32_t>(y0 + l.height));
    return level;
}

// Besides the parcel holding the point, reports the ones it touches when it lies less than 3 units
// from that parcel's minimum edges. Nearness to the maximum edges is not reported. A neighbour
// beyond the grid stays -1.
int32_t gvm_mdb_grid_parcels_at_point(int32_t level, int32_t x, int32_t y, int32_t* id1, int32_t* id2, int32_t* id3) {
    put(id1, -1);
    put(id2, -1);
    put(id3, -1);
    const int32_t p = gvm_mdb_grid_parcel_id(level, x, y);
    if (p < 0) return p;
    int32_t mx = 0;
    int32_t my = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(p), &mx, &my, nullptr, nullptr);
    const int64_t dx = std::llabs(int64_t{x} - mx);
    const int64_t dy = std::llabs(int64_t{y} - my);
    if (dx >= 3 && dy < 3) {
        put(id1, gvm_mdb_grid_parcel_id(level, x, my - 3));
    } else if (dx < 3 && dy >= 3) {
        put(id1, gvm_mdb_grid_parcel_id(level, mx - 3, y));
    } else if (dx < 3 && dy < 3) {
        // At the corner three more cells meet: the one below, the diagonal one and the one to the
        // left, in that order.
        put(id1, gvm_mdb_grid_parcel_id(level, mx + 3, my - 3));
        put(id2, gvm_mdb_grid_parcel_id(level, mx - 3, my - 3));
        put(id3, gvm_mdb_grid_parcel_id(level, mx - 3, my + 3));
    }
    return p;
}

int32_t gvm_mdb_grid_neighbour(uint32_t id, int32_t direction) {
    if (direction < 0 || direction > 8) return -1;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int32_t level = gvm_mdb_grid_parcel_rect(id, &x0, &y0, &x1, &y1);
    if (level < 1) return -1;
    if (direction == 8) return static_cast<int32_t>(id);
    // Directions 0 to 7 go round the cell, starting with the neighbour toward larger y and turning
    // toward larger x. Direction 2, {3, 0}, takes x = max + 3 and y = min + 3, a point just inside
    // the next cell of the same row.
    static constexpr int k_corner[8][2] = {{0, 3}, {3, 3}, {3, 0}, {3, 2}, {0, 2}, {2, 2}, {2, 0}, {2, 3}};
    // Per direction, for x and y: 0 min + 3, 2 min - 3, 3 max + 3.
    const auto pick = [](int sel, int32_t lo, int32_t hi) -> int64_t {
        switch (sel) {
            case 0:
                return int64_t{lo} + 3;
            case 2:
                return int64_t{lo} - 3;
            default:
                return int64_t{hi} + 3;
        }
    };
    const int64_t x = pick(k_corner[direction][0], x0, x1);
    const int64_t y = pick(k_corner[direction][1], y0, y1);
    // The grid does not wrap round: a cell at the edge has no neighbour beyond it.
    if (x < GVM_GRID_MIN_X || x > GVM_GRID_MAX_X || y < GVM_GRID_MIN_Y || y > GVM_GRID_MAX_Y) return -1;
    return gvm_mdb_grid_parcel_id(level, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The minimum corner decides. Because cells nest, a coarser level gives the cell that contains
// this one, and a finer level gives the first of its parts. An invalid id is treated as the whole
// grid and yields the first cell of the level, so callers have to check the id beforehand.
uint32_t gvm_mdb_grid_parcel_at_level(uint32_t id, int32_t level) {
    if (gvm_mdb_grid_level_of_id(id) == level) return id;
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(id, &x0, &y0, nullptr, nullptr);
    return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, x0, y0));
}

void gvm_mdb_grid_bounds(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y) {
    put(min_x, GVM_GRID_MIN_X);
    put(min_y, GVM_GRID_MIN_Y);
    put(max_x, GVM_GRID_MAX_X);
    put(max_y, GVM_GRID_MAX_Y);
}

void gvm_mdb_grid_page_size(int32_t level, int32_t* width, int32_t* height) {
    const auto& l = level_or_top(level);
    put(width, l.page_width);
    put(height, l.page_height);
}

uint32_t gvm_mdb_grid_page_key(int32_t level, int32_t x, int32_t y) {
    const auto& l = level_or_top(level);
    const auto column = static_cast<uint32_t>(cell_along(int64_t{x} - GVM_GRID_MIN_X, l.page_width, k_grid_width));
    const auto row = static_cast<uint32_t>(cell_along(int64_t{y} - GVM_GRID_MIN_Y, l.page_height, k_grid_height));
    // Packs the three numbers into decimal places: level 1, column 12, row 34 give 100120034.
    // Level 1 has the most pages, 360 by 240, so column and row stay below 10000.
    return (static_cast<uint32_t>(level) * 10000u + column) * 10000u + row;
}

void gvm_mdb_grid_group_size(int32_t* width, int32_t* height) {
    put(width, GVM_GRID_GROUP_W);
    put(height, GVM_GRID_GROUP_H);
}

// Off the grid both outputs become -1, so an old value is not left behind.
int32_t gvm_mdb_grid_group_of_point(int32_t x, int32_t y, int32_t* column, int32_t* row) {
    if (!on_grid(x, y)) {
        put(column, -1);
        put(row, -1);
        return -1;
    }
    put(column, static_cast<int32_t>(cell_along(int64_t{x} - GVM_GRID_MIN_X, GVM_GRID_GROUP_W, k_grid_width)));
    put(row, static_cast<int32_t>(cell_along(int64_t{y} - GVM_GRID_MIN_Y, GVM_GRID_GROUP_H, k_grid_height)));
    return 0;
}

// With both count and list, *count is the capacity on entry and the number listed on return.
// Otherwise cells are only counted, before any are merged into level-2 cells, so the count may be
// higher than the length of the matching list.
int32_t gvm_mdb_parcels_in_rect(int32_t data_class, int32_t level, int32_t min_x, int32_t min_y, int32_t max_x,
                                int32_t max_y, int32_t* count, uint32_t* list) {
    const bool listing = count && list;
    int32_t capacity = 0;
    if (listing) {
        capacity = *count;
        if (capacity < 1) return -1;
        std::memset(list, 0, sizeof(uint32_t) * static_cast<size_t>(capacity));
        *count = 0;
    }
    // Class 2 is walked in level-1 cells even when level 2 is asked for, so that split cells are
    // found; cells that are not split still come out as level-2 ids.
    if (level == 2 && data_class == 2) level = 1;
    if (min_x > max_x || min_y > max_y) return -1;
    if (level < 1 || level > 7) return -1;
    gvm_mdb_state* state = gvm_mdb_current_state();
    // From here on each return has to release the lock first.
    if (!state || gvm_mdb_lock(state) != GVM_MDB_OK) return -1;

    int32_t listed = 0;
    // A point is answered without the walk, which wants a cell to start at least 3 units before
    // the far edge and would miss a point closer than that to its cell's minimum edge.
    if (min_x == max_x && min_y == max_y) {
        if (listing) {
            const int32_t id = gvm_mdb_grid_parcel_id(level, min_x, min_y);
            if (id > 0 && resolves(level, data_class)) {
                const int32_t b = gvm_mdb_grid_parcel_id(2, min_x, min_y);
                resolve_level1(state, data_class, static_cast<uint32_t>(id), static_cast<uint32_t>(b), list, &listed,
                               capacity);
            } else if (id > 0) {
                list[listed++] = static_cast<uint32_t>(id);
            }
            *count = listed;
        } else {
            listed = 1;
        }
        gvm_mdb_unlock(state);
        return listed;
    }

    listed = gvm_mdb_walk_cells(state, data_class, level, min_x, min_y, max_x, max_y, nullptr, nullptr,
                                listing ? list : nullptr, capacity);
    if (listing) *count = listed;
    gvm_mdb_unlock(state);
    return listed;
}

// Goes through the cells column by column, with y rising inside each. The test sees a cell's
// rectangle before any look-up is made, so rejected cells cost no patch or index access.
int32_t gvm_mdb_walk_cells(gvm_mdb_state* state, int32_t data_class, int32_t level, int32_t min_x, int32_t min_y,
                           int32_t max_x, int32_t max_y, gvm_mdb_cell_test test, const void* context, uint32_t* list,
                           int32_t capacity) {
    if (level < 1 || level > 7 || (list && capacity < 1)) return 0;
    int32_t w = 0;
    int32_t h = 0;
    gvm_mdb_grid_cell_size(level, &w, &h);
    // Starts on the edge of the cell that holds the minimum: at level 1 an offset of 500000 gives
    // 500000 / 112500 = 4 and so 450000. A minimum outside the grid starts at the grid's edge.
    const int64_t x_start =
        min_x < GVM_GRID_MIN_X ? GVM_GRID_MIN_X : GVM_GRID_MIN_X + (int64_t{min_x} - GVM_GRID_MIN_X) / w * w;
    const int64_t y_start =
        min_y < GVM_GRID_MIN_Y ? GVM_GRID_MIN_Y : GVM_GRID_MIN_Y + (int64_t{min_y} - GVM_GRID_MIN_Y) / h * h;
    int32_t listed = 0;
    bool full = false;
    // A cell has to reach at least 3 units into the rectangle at its far side: with a far edge at
    // offset 450002 the cell starting at 450000 is left out, with 450003 it is taken.
    for (int64_t x = x_start; !full && x <= int64_t{max_x} - 3 && x < GVM_GRID_MAX_X; x += w) {
        for (int64_t y = y_start; y <= int64_t{max_y} - 3 && y < GVM_GRID_MAX_Y; y += h) {
            const auto cx = static_cast<int32_t>(x);
            const auto cy = static_cast<int32_t>(y);
            // Cells start inside the grid and are at most one grid wide, so
            // their far edges stay within 32 bits.
            if (test && !test(context, cx, cy, cx + w, cy + h)) continue;
            const int32_t id = gvm_mdb_grid_parcel_id(level, cx, cy);
            if (!list) {
                ++listed;
            } else if (resolves(level, data_class)) {
                const int32_t b = gvm_mdb_grid_parcel_id(2, cx, cy);
                resolve_level1(state, data_class, static_cast<uint32_t>(id), static_cast<uint32_t>(b), list, &listed,
                               capacity);
                // Ends both loops once the list is full, so the plain store in the other branch
                // never writes past the capacity.
                if (listed >= capacity) full = true;
            } else {
                list[listed++] = static_cast<uint32_t>(id);
                if (listed >= capacity) full = true;
            }
            if (full) break;
        }
    }
    if (list) gvm_mdb_parcels_cached_first(state, list, listed);
    return listed;
}

// Puts parcels already in the cache in front. Cached ids keep their order, the others end up
// reversed: 1, 2, 3, 4 with 2 and 4 cached becomes 2, 4, 3, 1. Each id scans the whole cache at
// worst, so the cost grows with both sizes.
void gvm_mdb_parcels_cached_first(gvm_mdb_state* state, uint32_t* list, int32_t count) {
    if (!state || !list || count < 2) return;
    const auto cached = [state](uint32_t id) {
        if (!state->cache) return false;
        // Released entries are passed over, even when they still carry the parcel's id.
        for (int32_t k = 0; k < state->cache_count; ++k)
            if (!state->cache[k].released && state->cache[k].parcel_id == id) return true;
        return false;
    };
    int32_t i = 0;
    int32_t j = count - 1;
    // Everything before i is cached and everything after j is not. Each step moves one of the two,
    // so every id is tested once.
    while (i <= j) {
        if (cached(list[i])) {
            ++i;
            continue;
        }
        const uint32_t moved = list[i];
        std::memmove(&list[i], &list[i + 1], sizeof(uint32_t) * static_cast<size_t>(j - i));
        list[j] = moved;
        --j;
    }
}
