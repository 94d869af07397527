#pragma once
// Label placement: while the layers of a frame are drawn, names are not
// drawn at once but placed in three fixed lists of the view state (point
// names with their icons, road names, route-number shields) when their box
// is free of the labels they compete with.  The drawing pass
// (label_pass.h) draws the lists after the layers; a frame that shows the
// same view only moved carries them over.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_view_record;
struct gvm_view_state;

constexpr int32_t GVM_MD_MAX_LABELS = 200;     // per list
constexpr int32_t GVM_MD_LABEL_TEXT = 18;      // code units kept of a label's text
constexpr int32_t GVM_MD_MEASURE_TEXT = 40;    // code units measured of a text (with its terminator)
constexpr int32_t GVM_MD_MAX_SHIELD_TEXT = 9;  // code units of a route number shown on a shield
constexpr int32_t GVM_MD_ROUTE_NO_BYTES = 40;  // read of a road's route number

enum gvm_md_label_list : int32_t {
    GVM_LABELS_ROAD = 0,
    GVM_LABELS_POINT = 1,
    GVM_LABELS_SHIELD = 2,
};

struct gvm_label_record {
    gvm_rect box;  // screen box, inclusive
    int32_t anchor_x;
    int32_t anchor_y;
    uint32_t text_colour;    // 0x00BBGGRR
    uint32_t second_colour;  // background or halo, 0xFFFFFFFF none
    uint32_t class_code;     // of the labelled feature; 0 for road names and shields
    int16_t band;            // perspective band; shields: the road class code
    uint8_t size_code;
    uint8_t icon;   // point labels: drawn with an icon; road labels: on a plate
    uint8_t drawn;  // set by the drawing pass for that pass only
    uint8_t kind;   // gvm_md_label_list
    char16_t text[GVM_MD_LABEL_TEXT + 1];
};

struct gvm_icon_slot {
    int32_t x;
    int32_t y;
    uint32_t class_code;
};

// What the placement keeps of the frame whose labels the lists hold.
struct gvm_label_view_key {
    int32_t scale;
    int16_t angle;
    int16_t mode;
    uint16_t display_mode;
    uint16_t valid;
};

// What the last frame's placement and drawing pass did with the labels:
// names and shields moved along their road to fit inside the view, labels
// not placed because no place of theirs fits inside it, labels drawn, and
// labels the pass left out because their box would leave the window.
struct gvm_label_counts {
    uint16_t moved;
    uint16_t off_screen;
    uint16_t drawn;
    uint16_t dropped;
};

// The lists in the view state's label share; counts in label_counts[0..2]
// (point, road, shield).
struct gvm_label_lists {
    gvm_label_record point[GVM_MD_MAX_LABELS];
    gvm_label_record road[GVM_MD_MAX_LABELS];
    gvm_label_record shield[GVM_MD_MAX_LABELS];
    gvm_icon_slot icons[GVM_MD_MAX_LABELS];
    int16_t icon_count;
    gvm_label_view_key key;
    uint32_t refused;  // labels not placed since the frame set-up
    gvm_label_counts counts;
};

gvm_label_lists* gvm_md_label_lists(gvm_view_state* st);
// The list of a kind and its count in the view state; null for another kind.
gvm_label_record* gvm_md_label_list(gvm_view_state* st, int32_t kind, int16_t** count);
// Label i of the walk over all lists: point labels, then shields, then
// road names; null past the end.
gvm_label_record* gvm_md_label_at(gvm_view_state* st, int32_t i);
int32_t gvm_md_label_total(gvm_view_state* st);

// Priority of two classes: -1 a ranks first, 1 b does, 0 neither (the
// user's classes first, then the built-in table unless the display
// settings' priority mode is 1).
int32_t gvm_md_compare_label_priority(uint32_t a, uint32_t b);
int32_t gvm_md_compare_labels(const void* a, const void* b);
int32_t gvm_md_label_has_icon(uint32_t class_code);

// Boxes around a screen point (halving by arithmetic shift).
void gvm_md_text_box(gvm_rect* out, int32_t width, int32_t height, int32_t x, int32_t y, int32_t icon_height,
                     int32_t with_icon);
// The plate of a perspective band for a text length: 0, or -1 without one.
int32_t gvm_md_plate_box(const gvm_view_state* st, int32_t x, int32_t y, int32_t length, int32_t band, gvm_rect* out);
void gvm_md_midpoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t* x, int32_t* y);

// 0 free (index -1), else 1 point, 2 road, 3 shield list with the index of
// the first label whose box overlaps.
int32_t gvm_md_label_collides(const gvm_rect* box, int32_t* index, int32_t kind);
// 1 when the point list holds the text (its first 18 code units).
int32_t gvm_md_point_label_exists(const char16_t* text, int32_t count);
// What placement works out of a label at a screen point: its box, icon or
// plate flag, perspective band and the size code it is drawn with.  The
// text is measured once per label; a shape moved along a road keeps it.
struct gvm_md_label_shape {
    gvm_rect box{};
    int32_t x = 0, y = 0;  // the screen point the box belongs to
    uint8_t icon = 0;
    int32_t band = 0;
    int32_t size_code = 0;
};
// The shape of a label at a screen point: 0, or -1 when it cannot be placed
// at all (no view, a shield text too long).
int32_t gvm_md_label_shape_at(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                              int32_t size_code, uint32_t class_code, int32_t kind, gvm_md_label_shape* shape);
// The shape moved to another screen point: the box moves with it; only in
// another perspective band (another size) is the text measured again.
// `size_code`, `class_code` and `kind` are those the shape was made with.
int32_t gvm_md_move_label_shape(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                                int32_t size_code, uint32_t class_code, int32_t kind, gvm_md_label_shape* shape);
// The view's screen rectangle, inside which every placed label lies.
gvm_rect gvm_md_label_screen(const gvm_view_record* view);
// Places a label at a screen point: the record (new, or taken over from a
// lower-ranked point label), or null when not placed.  A label whose box
// would leave the view's screen is not placed: a cut name is a wrong
// picture (road names are first moved along their road, road_labels.h).
// The caller fills the anchor, colours and kind.
gvm_label_record* gvm_md_add_label(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                                   int32_t size_code, uint32_t class_code, int32_t kind);
// The same with the label's shape already worked out at its point.
gvm_label_record* gvm_md_add_shaped_label(const gvm_view_record* view, const gvm_md_label_shape* shape,
                                          const char16_t* text, uint32_t class_code, int32_t kind);

// Icon slots of the avoid-icon-overlap option.
gvm_icon_slot* gvm_md_reserve_icon_slot(const gvm_view_record* view, int32_t x, int32_t y, uint32_t class_code);
void gvm_md_clear_icon_slots(gvm_app_context* ctx);

void gvm_md_clear_labels(gvm_app_context* ctx);
// The labels of the last frame moved with the map into the new view, or
// cleared when scale, angle, projection or display mode changed.  The
// road-name mode 0 drops road names.  The icon slots start empty.
void gvm_md_carry_labels(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, int16_t slot,
                         const gvm_view_record* view, int16_t road_name_mode);
// Higher-ranked point labels first.
void gvm_md_sort_point_labels(gvm_app_context* ctx);
