#pragma once
// The traffic overlay: an engine module with its own state block in the
// application context.  It keeps the events of the loaded traffic snapshot
// sorted by parcel, opens the traffic location file (location_file.h) and
// draws the events of the current map view as coloured lines along their
// roads, one style per speed level.  The renderer calls the drawing as its
// traffic layer; the block cache reads the file's parcel blocks through the
// overlay as block type 12 (data kind 24) while a location file is open.
//
// Everything runs on the user-interface thread.  The state block holds the
// file header, the inline area (parcel index, style records), counts and
// levels; the file handle and the addresses of pool memory and of the
// events live in the module's own record, since 64-bit addresses do not fit
// the block's layout.
#include <cstdint>

struct gvm_app_context;
struct gvm_view_record;

constexpr uint32_t GVM_TMC_OVERLAY_STATE_SIZE = 98608;
constexpr int32_t GVM_TMC_MAX_LEVELS = 8;
constexpr int32_t GVM_TMC_MAX_LINE_POINTS = 2000;

// Results of the drawing.
constexpr int32_t GVM_TMC_NO_EVENTS = 4;
constexpr int32_t GVM_TMC_CANCELLED = static_cast<int32_t>(0x80041005u);
constexpr int32_t GVM_TMC_LINE_TOO_LONG = static_cast<int32_t>(0x80041002u);

// Overlay level: events whose speed value lies above the threshold of no
// earlier level draw with its render record (style id).
struct gvm_tmc_level {
    uint16_t threshold;
    uint16_t style_id;
};
static_assert(sizeof(gvm_tmc_level) == 4);

// Event index entry: a level-1 parcel and the index of its first event.
struct gvm_tmc_index_entry {
    uint32_t parcel_id;
    uint32_t first_event;
};
static_assert(sizeof(gvm_tmc_index_entry) == 8);

uint32_t gvm_tmc_overlay_state_size();
// Clears the state block and sets the three default levels; -1 without it.
int32_t gvm_tmc_init_overlay(gvm_app_context* ctx);
// Frees the event index and pooled style records, closes the location file.
void gvm_tmc_release_overlay(gvm_app_context* ctx);

// Levels: at most 8 are kept, sorted by threshold from high to low.
void gvm_tmc_set_overlay_levels(gvm_app_context* ctx, int32_t n, const gvm_tmc_level* levels);
// Copies min(n, count) levels and answers that number; the level count when
// n < 1 or levels is null.
int32_t gvm_tmc_get_overlay_levels(gvm_app_context* ctx, int32_t n, gvm_tmc_level* levels);
// The route classes of the installed context: {59, 10013}, {29, 10012},
// {0, 10014}.
void gvm_tmc_init_overlay_levels();
// Route class of a speed value with the first two levels t0 > t1: 0 up to
// t1, 2 above t0, else 1.
int32_t gvm_tmc_classify_speed(int32_t speed);

// Keeps the events (28-byte records, sorted here in place by parcel, then
// speed from high to low) and builds the event index.  0; 2 without an
// event index (no location file open).  Events of parcels the index has no
// room for are skipped (gvm_tmc_skipped_events counts them).
int32_t gvm_tmc_set_overlay_events(gvm_app_context* ctx, uint8_t* events, int32_t count);
int32_t gvm_tmc_event_index_count(gvm_app_context* ctx);
const gvm_tmc_index_entry* gvm_tmc_event_index(gvm_app_context* ctx);
int32_t gvm_tmc_skipped_events(gvm_app_context* ctx);

// The traffic layer: 0 drawn or nothing to draw, 4 no events, 0x80041005
// cancelled, or the error of the parcel listing.
int32_t gvm_tmc_draw_overlay(gvm_app_context* ctx, const gvm_view_record* view, int16_t slot);
// Counts of the last drawing: location lines drawn, events that found
// their location.
struct gvm_tmc_draw_counts {
    int32_t parcels;  // blocks opened with records
    int32_t events;   // events whose location was found
    int32_t lines;    // location records drawn
    int32_t refused;  // lines over 2000 points
};
gvm_tmc_draw_counts gvm_tmc_last_draw_counts();

// The location file: 0; 1 cannot open or read (also a zero word at 152 or
// no parcel entries); 2 not a location file; 3 too large or no memory; -1
// without the state block.  Every failure closes the file.
int32_t gvm_tmc_open_location_file(gvm_app_context* ctx, const char* path);
// Size of a parcel's location block, 0 when the file has none for it.
int32_t gvm_tmc_location_block_size(gvm_app_context* ctx, uint32_t parcel_id);
// Reads a parcel's block: 0; -1 no entry, no points or records, or a level
// outside 1..4; 3 a buffer smaller than the block; 2 a short read.
int32_t gvm_tmc_read_location_block(gvm_app_context* ctx, uint32_t parcel_id, uint8_t* buffer, int32_t capacity,
                                    int32_t* size);

// An open location block for drawing: its head with the records and points
// inside the block cache's data.
struct gvm_tmc_location_block {
    const uint8_t* records;
    const uint8_t* points;
    int32_t record_count;
    int32_t point_count;
};
struct gvm_mdb_block;
// The block of the level the scale class names that holds the parcel: 0,
// or -1 (no state, a class outside 1..4, no data, a block smaller than its
// counts) with the handle closed.
int32_t gvm_tmc_open_location_block(gvm_app_context* ctx, uint32_t parcel_id, int32_t scale_class,
                                    gvm_tmc_location_block* head, gvm_mdb_block* block);

// Internal calls, exposed for the tests.
// The parcel whose block of a level holds a parcel's locations: the parcel
// of that level holding it, or the parcel itself when its level is that or
// above (a level-2 parcel holding its cells' level-1 data).
uint32_t gvm_tmc_block_parcel(uint32_t parcel_id, int32_t level);
int32_t gvm_tmc_scale_class(int32_t scale);
uint16_t gvm_tmc_level_style(gvm_app_context* ctx, int32_t speed);
// Cells of the level-1 grid over the bounds (x0, y0, x1, y1): the event
// index's capacity.  -1 for inverted bounds.
int64_t gvm_tmc_location_cell_count(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Level-1 parcels with records in a block (runs of equal parcel ids).
int32_t gvm_tmc_subparcel_count(const gvm_tmc_location_block* head);
// The i-th of them: its parcel id, first record and record count; 0, or -1.
int32_t gvm_tmc_subparcel(const gvm_tmc_location_block* head, int32_t i, uint32_t* parcel_id, int32_t* first,
                          int32_t* count);
// The first record of (parcel, location) among records [first, first +
// count) by bisection; -1 when none.
int32_t gvm_tmc_find_location_entry(const gvm_tmc_location_block* head, int32_t first, int32_t count,
                                    uint32_t parcel_id, uint32_t location_id);
// One line: 0x80041002 over 2000 points, -1 under 2 (or two equal points
// after simplifying), 3 no memory, else 0.
struct gvm_line_symbol;
int32_t gvm_tmc_draw_event_line(int16_t slot, const gvm_view_record* view, const gvm_line_symbol* symbol,
                                const uint8_t* points, int32_t count, int32_t side);
int gvm_tmc_compare_events(void* context, const void* a, const void* b);
int gvm_tmc_compare_levels(void* context, const void* a, const void* b);
int gvm_tmc_compare_index(void* context, const void* key, const void* entry);
