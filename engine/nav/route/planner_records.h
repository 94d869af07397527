#pragma once
// The route planner's working records inside the route state: the leg
// request, the endpoint sets, the search-window table, the node cache over
// the planner arena, the node heap, the search labels and the stage
// statistics.  In memory only; nothing here is saved.
//
// Sizes: labels are 8 bytes, cache and heap entries name a label by cache
// slot and index (never by pointer), so a 64-bit build keeps the handheld's
// memory budget.
#include <cstddef>
#include <cstdint>

// Stage codes (the key of the window table).
enum : uint32_t {
    GVM_STAGE_LEVEL2 = 0,          // level-2 main search
    GVM_STAGE_LEVEL4 = 1,          // level-4 main search
    GVM_STAGE_LEVEL5 = 2,          // level-5 main search
    GVM_STAGE_UP_TO_4 = 3,         // level 2 up to the level-4 entries
    GVM_STAGE_DOWN_FROM_4 = 4,     // level 2 down from the level-4 exits
    GVM_STAGE_UP_TO_5 = 5,         // level 4 up to the level-5 entries
    GVM_STAGE_DOWN_FROM_5 = 6,     // level 4 down from the level-5 exits
    GVM_STAGE_START_APPROACH = 7,  // level 1 from the start to level-2 transfer nodes
    GVM_STAGE_DEST_APPROACH = 8,   // level 1 backwards from the destination
    GVM_STAGE_DIRECT = 9,          // level-1 direct search
    GVM_STAGE_COUNT = 10,
};

enum : int32_t {
    GVM_RP_MISSING_TABLES = static_cast<int32_t>(0x80041101),
    GVM_RP_BAD_ARGUMENT = static_cast<int32_t>(0x80041103),
    GVM_RP_NO_ROUTE = static_cast<int32_t>(0x80041104),
    GVM_RP_HEAP_FULL = static_cast<int32_t>(0x80041105),
    GVM_RP_NO_REJOIN = static_cast<int32_t>(0x80041106),
    GVM_RP_NO_CANDIDATE = static_cast<int32_t>(0x80041107),
};

// A planner result in words, for reports and tools: "routed", the failure's
// name, or "unknown result".
inline const char* gvm_rp_result_name(int32_t code) {
    switch (code) {
        case 0:
            return "routed";
        case GVM_RP_MISSING_TABLES:
            return "missing tables";
        case GVM_RP_BAD_ARGUMENT:
            return "bad argument";
        case GVM_RP_NO_ROUTE:
            return "no route";
        case GVM_RP_HEAP_FULL:
            return "search heap full";
        case GVM_RP_NO_REJOIN:
            return "no rejoin";
        case GVM_RP_NO_CANDIDATE:
            return "no road near a point";
        default:
            return "unknown result";
    }
}

// ---------------------------------------------------------------------------
// Endpoints: where a stage's searches start or end.
constexpr int32_t GVM_RP_ENDPOINTS = 32;

struct gvm_rp_endpoint {
    uint32_t search_parcel;  // the parcel whose network holds the node on the searched level
    int32_t x;
    int32_t y;
    uint16_t node;          // of a start or destination endpoint
    uint16_t reached_node;  // of a node appended or reached by a search
    uint32_t cost_word;     // bits 0-29 cost or sort key, 30-31 GVM_RP_ENDPOINT_*
    uint16_t arrival;       // the connection (label index) a search arrived by
    uint16_t arrival_link;
    uint16_t at_node;  // 1: the start or destination coincides with this node
    uint16_t candidate_connection;
    uint16_t candidate_link;
    uint16_t continuing;      // the connection the search goes on by
    uint32_t own_parcel;      // the node's parcel on the level of the set
    uint32_t remaining_cost;  // destination side: from the node to the destination
};
static_assert(sizeof(gvm_rp_endpoint) == 40);

constexpr uint32_t GVM_RP_ENDPOINT_COST_BITS = 0x3FFFFFFF;
constexpr uint32_t GVM_RP_ENDPOINT_STATE_SHIFT = 30;
constexpr uint32_t GVM_RP_ENDPOINT_REACHED = 1;

struct gvm_rp_endpoint_set {
    int16_t count;
    int16_t reached;
    gvm_rp_endpoint entries[GVM_RP_ENDPOINTS];
};

// The eight sets by role.
enum : int32_t {
    GVM_SET_START = 0,        // A
    GVM_SET_DEST = 1,         // B
    GVM_SET_START_LINKS = 2,  // C: level-2 transfer nodes of the start approach
    GVM_SET_L4_ENTRIES = 3,   // D
    GVM_SET_L5_ENTRIES = 4,   // E
    GVM_SET_L5_EXITS = 5,     // F
    GVM_SET_L4_EXITS = 6,     // G
    GVM_SET_DEST_LINKS = 7,   // H: level-2 transfer nodes of the destination approach
    GVM_SET_COUNT = 8,
};

// ---------------------------------------------------------------------------
// The leg being planned and the current stage.
struct gvm_rp_leg_request {
    int32_t window_min_x, window_min_y, window_max_x, window_max_y;
    int32_t start_x, start_y;
    int32_t start_link_x, start_link_y;  // the start projected onto its link
    uint32_t start_metres;               // from the projected start to the end of its link
    uint16_t start_link;                 // 65535: none
    uint8_t leg_index;
    uint8_t source_on_level1;
    uint32_t start_parcel;
    gvm_rp_endpoint_set* source;
    uint32_t source_stage;
    int32_t dest_x, dest_y;
    int32_t dest_link_x, dest_link_y;
    gvm_rp_endpoint_set* target;
    uint32_t target_stage;
    uint32_t dest_metres;
    uint16_t dest_link;
    uint8_t target_on_level1;
};

// ---------------------------------------------------------------------------
// Search-window table: the half-sizes of each stage's window, map units.
constexpr int32_t GVM_RP_WINDOWS = 16;
struct gvm_rp_window {
    uint32_t stage;
    int32_t half_width;
    int32_t half_height;
};

// ---------------------------------------------------------------------------
// Search label: one per connection of a loaded parcel, at the connection's
// own index (entry 0 unused); all zero means never seen.  The cost has a
// whole word: seeds of later stages carry the earlier stages' costs.
struct gvm_rp_label {
    uint32_t cost;  // weighted metres so far, saturating
    uint32_t bits;  // GVM_LABEL_* fields
};
static_assert(sizeof(gvm_rp_label) == 8);

constexpr uint32_t GVM_LABEL_STATE_BITS = 3;  // 0 unseen, 1 open, 2 closed
constexpr uint32_t GVM_LABEL_OPEN = 1;
constexpr uint32_t GVM_LABEL_CLOSED = 2;
constexpr uint32_t GVM_LABEL_FAR_BORDER = 1u << 2;
constexpr uint32_t GVM_LABEL_FAR_SIDE_SHIFT = 3;
constexpr uint32_t GVM_LABEL_NEAR_BORDER = 1u << 5;
constexpr uint32_t GVM_LABEL_NEAR_SIDE_SHIFT = 6;
constexpr uint32_t GVM_LABEL_PRED_SHIFT = 9;  // predecessor connection, 15 bits (a label count is an i16)
constexpr uint32_t GVM_LABEL_PRED_BITS = 0x7FFFu << 9;
constexpr uint32_t GVM_LABEL_FACTOR_SHIFT = 29;  // link penalty factor, 3 bits

inline uint32_t gvm_rp_label_state(const gvm_rp_label& l) { return l.bits & GVM_LABEL_STATE_BITS; }
inline uint32_t gvm_rp_label_factor(const gvm_rp_label& l) { return l.bits >> GVM_LABEL_FACTOR_SHIFT; }
inline uint32_t gvm_rp_label_pred(const gvm_rp_label& l) {
    return (l.bits & GVM_LABEL_PRED_BITS) >> GVM_LABEL_PRED_SHIFT;
}

// ---------------------------------------------------------------------------
// Node cache: the parcels a stage has loaded.  Slots 0-63 are found by
// parcel id & 63, the overflow slots after them are filled in order.  It
// holds more parcels than the largest stage limit (160), so every limit can
// be reached.
constexpr int32_t GVM_RP_CACHE_HOME = 64;
constexpr int32_t GVM_RP_CACHE_PARCELS = 176;
constexpr int32_t GVM_RP_CACHE_SLOTS = GVM_RP_CACHE_HOME + GVM_RP_CACHE_PARCELS;

struct gvm_rp_cache_entry {
    uint32_t parcel;      // 0: free
    int16_t label_count;  // connections + 1
    uint8_t reused;       // asked for again by the stage
    uint8_t level;
    uint32_t label_offset;  // of the label array in the arena
};
static_assert(sizeof(gvm_rp_cache_entry) == 12);

struct gvm_rp_node_cache {
    gvm_rp_cache_entry entries[GVM_RP_CACHE_SLOTS];
    int16_t cached;
    int16_t overflow;
};

// ---------------------------------------------------------------------------
// Node heap: a binary min-heap of open labels by cost plus estimate.  Its
// first 4000 entries lie in the route state; past them it moves into the
// arena.  A lowered cost is pushed again; the older entry is recognised by
// its cost and skipped when it comes up.
constexpr uint32_t GVM_RP_HEAP_START = 4000;

struct gvm_rp_heap_entry {
    uint32_t label;  // cache slot << 16 | label index
    uint32_t key;    // cost plus estimate, saturating
    uint32_t cost;   // the label's cost when pushed
};
static_assert(sizeof(gvm_rp_heap_entry) == 12);

constexpr uint32_t gvm_rp_label_ref(int32_t slot, int32_t index) {
    return static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(index);
}
constexpr int32_t gvm_rp_ref_slot(uint32_t ref) { return static_cast<int32_t>(ref >> 16); }
constexpr int32_t gvm_rp_ref_index(uint32_t ref) { return static_cast<int32_t>(ref & 0xFFFF); }

struct gvm_rp_heap {
    uint32_t capacity;
    uint32_t count;
    gvm_rp_heap_entry* entries;
};

// ---------------------------------------------------------------------------
// What each stage did (reset with the search storage).
struct gvm_rp_stage_stats {
    uint32_t popped;
    uint32_t pushed;
    uint32_t stale;  // re-keyed entries skipped on pop
    uint32_t heap_high;
    uint32_t arena_high;
    uint32_t parcels_loaded;
    uint32_t refused_limit;
    uint32_t refused_memory;
    uint32_t refused_error;
    uint32_t block_opens;
    uint32_t heap_dropped;  // labels a full heap could not take
    uint32_t set_full;      // arrivals a full endpoint set could not take
};

// What the stages of the calculations since the caller cleared it did:
// counts summed, high-water marks the highest, and which stages ran, met a
// limit or failed (a bit per stage code).
struct gvm_rp_run_totals {
    gvm_rp_stage_stats stats;
    uint32_t stages_run;
    uint32_t limit_stages;
    uint32_t failed_stages;
    uint32_t items_full;  // legs refused by the item capacity
};

// A level of the level plans (2, 4 and 5).
struct gvm_rp_level_descriptor {
    int16_t level;
    int16_t reserved;
};

// Everything of the planner that lives in the route state.
struct gvm_rp_planner {
    gvm_rp_leg_request leg;
    gvm_rp_endpoint_set sets[GVM_SET_COUNT];
    gvm_rp_window windows[GVM_RP_WINDOWS];
    gvm_rp_level_descriptor levels[3];
    gvm_rp_node_cache cache;
    gvm_rp_heap heap;
    gvm_rp_stage_stats stats;
    gvm_rp_run_totals totals;
    uint32_t leg_items;  // items made for the leg being assembled
    uint8_t* arena;
    uint32_t arena_size;
    uint32_t arena_used;
    uint8_t* work;
    uint32_t work_size;
    uint32_t backup_size;
    gvm_rp_heap_entry heap_entries[GVM_RP_HEAP_START];
};
