#pragma once
// The view state: the map view's module state block.  It holds everything
// the map drawing keeps between two frames: the drawing switches the screens
// set (day or night, flat or perspective, camera values), the view records
// of the last frames, the label lists, the style tables, the canvas of the
// rasterisers, the callbacks into the screens and the 3D scene, and the
// expanded-link cache of the route drawing.
//
// The shell allocates exactly gvm_md_state_size() bytes, keeps the block in
// the application context and frees it at exit; the size also enters the
// check value of the main parameter file, so it stays 254784.  The block is
// memory only: pointers are full width.
#include <cstddef>
#include <cstdint>

#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/records/host_transform.h"
#include "engine/render/layers/frame_state.h"
#include "engine/render/layers/route_drawing_state.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_record.h"

struct gvm_app_context;

constexpr uint32_t GVM_MD_STATE_SIZE = 254784;

// Callbacks into the screens, installed at start-up.
// Layer callback: (surface slot, view record or null, layer id); the
// renderer calls it with its frame's record and the layer just drawn, the
// redraw with the map display slot, no record and 8 (window copied), 0
// (frame complete) or -1 (frame cancelled).
using gvm_md_layer_callback = int (*)(int16_t slot, const gvm_view_record* view, int32_t layer);
// Offered every direction arrow stamped along a polyline: (x, y, arrow
// width, arrow length, direction sine and cosine x 1024, surface slot) ->
// nonzero when the built-in arrow head is to be drawn as well.
using gvm_md_arrow_callback = int (*)(int x, int y, int width, int length, int sine, int cosine, int slot);
// Offered every point feature before the built-in drawing; nonzero replaces it.
using gvm_md_point_hook = int (*)(void* feature, int cls, int x, int y);

// What the redraw hands the 3D scene renderer once per frame.
struct gvm_scene_view {
    uint8_t kind;        // 0
    uint8_t projection;  // 0 north-up, 1 rotated, 2 perspective
    uint16_t reserved;
    uint16_t field_of_view;
    int16_t focal;
    int16_t camera_height;
    int16_t far_value;
    int16_t tilt;
    int16_t angle;
    int16_t ground_u;
    int16_t ground_v;
    int32_t centre_x;
    int32_t centre_y;
    int32_t scale;
    float units_x;
    float units_y;
    float metres_x;
    float metres_y;
    gvm_rect visible;  // min x, min y, max x, max y
};
using gvm_md_scene_callback = int (*)(gvm_app_context* ctx, const gvm_scene_view* view);

// Margin and size of the junction view; read by the junction views.
struct gvm_junction_view_metrics {
    uint16_t margin;
    uint16_t size;
    uint32_t portrait;
};
static_assert(sizeof(gvm_junction_view_metrics) == 8);

struct gvm_size_pair {
    int16_t width;
    int16_t height;
};

constexpr int GVM_MD_SHIELD_SIZES = 10;

// Perspective size bands of the last perspective record built: band ends are
// row offsets below its top row, band values minimum road kinds.
struct gvm_size_bands {
    uint16_t mode;  // 0 one band (near), 1 middle and near, 2 or 3 all three
    int16_t band0_end;
    int16_t band0_value;
    int16_t band1_end;
    int16_t band1_value;
};

// Label styles per perspective band (0 far, 1 middle, 2 near).
struct gvm_plate_entry {
    int16_t max_length;
    int16_t text_offset;
    int16_t width;
    int16_t height;
};
struct gvm_plate_style {
    int16_t count;
    int16_t reserved;
    gvm_plate_entry entries[20];
};
struct gvm_label_style_block {
    uint32_t road_name_colour;   // 0x00BBGGRR, 0xFFFFFFFF none
    uint32_t size_codes[3];      // low byte, signed
    gvm_size_pair box_sizes[3];  // icons and label boxes
    gvm_plate_style plates[3];
};
static_assert(sizeof(gvm_label_style_block) == 520);

// Colours the anti-aliased brushes leave alone.
constexpr int GVM_MD_OVERLAY_COLOURS = 10;
struct gvm_overlay_colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t reserved;
    uint16_t rgb565;  // filled in on installation
    uint16_t reserved2;
};
struct gvm_overlay_colour_table {
    uint16_t count;
    uint16_t reserved;
    gvm_overlay_colour entries[GVM_MD_OVERLAY_COLOURS];
};
static_assert(sizeof(gvm_overlay_colour_table) == 84);

// Room kept for the parts of the view state that the renderer's layers, the
// label placement, the style tables, the junction views and the route
// drawing own.  Each later record must fit its share (static_assert there).
constexpr size_t GVM_MD_LABEL_AREA = 51200;       // three label lists, name and icon slot lists
constexpr size_t GVM_MD_STYLE_AREA = 30720;       // palettes, symbols, render records, class and level tables
constexpr size_t GVM_MD_LINK_CACHE_AREA = 15360;  // level-1 expansions of upper-level route links
constexpr size_t GVM_MD_ROUTE_DRAW_AREA = 1024;   // route drawing state and expansion scratch pointers
constexpr size_t GVM_MD_JUNCTION_AREA = 8192;     // junction-view cache fields

struct gvm_view_state {
    uint32_t dpi_x;  // copied from the application context at initialisation
    uint32_t dpi_y;
    uint8_t cancel;           // nonzero asks a running frame to stop
    uint8_t drawing_enabled;  // 1 once initialised
    uint8_t redraw;           // 1: render anew before the next copy
    uint8_t transform_ready;  // positioning's (see above)
    uint8_t display_mode;     // 0 day, 1 night
    uint8_t perspective;      // 1: the screens ask for the perspective view
    uint8_t road_filter;
    uint8_t line_order;
    int16_t perspective_trim;
    int16_t field_of_view;    // degrees
    int16_t camera_tilt;      // degrees
    int16_t label_counts[4];  // point, road, shield lists and the flat-view name list
    gvm_size_pair icon_size;  // flat views; 0 until set
    uint32_t arrow_spacing;   // bits 2-16 map, 17-31 junction; bit 1 for the parcel walk
    gvm_view_record main_view;
    gvm_view_record second_view;
    uint8_t labels[GVM_MD_LABEL_AREA];
    gvm_junction_view_metrics junction_metrics;
    gvm_style_tables styles;
    uint8_t styles_spare[GVM_MD_STYLE_AREA - sizeof(gvm_style_tables)];
    gvm_canvas canvas;
    gvm_md_layer_callback before_layers;
    gvm_md_layer_callback after_layer;
    int32_t drawing_flag;
    uint32_t line_mode;  // bit value 1: 2D lines with the thick-line rasteriser; 2: the same in perspective
    uint8_t junction_cache[GVM_MD_JUNCTION_AREA];
    gvm_md_point_hook point_hook;
    gvm_md_arrow_callback map_arrow;
    gvm_md_arrow_callback junction_arrow;
    gvm_md_scene_callback scene;
    gvm_size_pair shield_sizes[GVM_MD_SHIELD_SIZES];  // entry n: n + 1 characters
    uint16_t detail_level;                            // 3D detail level 1..6
    gvm_size_bands bands;
    gvm_label_style_block label_styles;
    gvm_mercator_scale mercator;
    gvm_overlay_colour_table overlay;
    alignas(8) uint8_t link_cache[GVM_MD_LINK_CACHE_AREA];  // route planning's cache record
    gvm_md_route_drawing route_drawing;                     // the route layer's (layers/route_drawing_state.h)
    uint8_t route_drawing_spare[GVM_MD_ROUTE_DRAW_AREA - sizeof(gvm_md_route_drawing)];
    gvm_span_table spans;      // the anti-aliased wide lines' row spans
    gvm_md_frame_state frame;  // the renderer's (layers/frame_state.h)
};
static_assert(sizeof(gvm_view_state) <= GVM_MD_STATE_SIZE);
static_assert(offsetof(gvm_view_state, transform_ready) == GVM_VIEW_TRANSFORM_READY_OFFSET);

// The view state of a context; null without one.
gvm_view_state* gvm_md_view_state(gvm_app_context* ctx);
// The view state of the installed application context.
gvm_view_state* gvm_md_current_view_state();

uint32_t gvm_md_state_size();
// Defaults of every field; 0, or -1 without a context or block.
int32_t gvm_md_init_state(gvm_app_context* ctx);

// Setters and getters.  Those with a context return -1 for a null context,
// record or callback as listed, and then change nothing.
void gvm_md_set_layer_callbacks(gvm_md_layer_callback before, gvm_md_layer_callback after);
int32_t gvm_md_set_day_night(int16_t mode);
// The tilt is kept at most 89 degrees and the field of view within 2..170.
int32_t gvm_md_set_perspective(uint8_t on, int16_t tilt, int16_t field_of_view, int16_t trim);
int32_t gvm_md_get_perspective(uint32_t* on, uint16_t* tilt, uint16_t* field_of_view, uint16_t* trim);
int32_t gvm_md_set_junction_view_metrics(const gvm_junction_view_metrics* metrics);
int32_t gvm_md_get_junction_view_metrics(gvm_junction_view_metrics* metrics);
int32_t gvm_md_set_point_draw_hook(gvm_app_context* ctx, gvm_md_point_hook hook);
void gvm_md_set_map_arrow_spacing(gvm_app_context* ctx, int32_t spacing);
void gvm_md_set_junction_arrow_spacing(gvm_app_context* ctx, int32_t spacing);
int32_t gvm_md_set_map_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb);
int32_t gvm_md_set_junction_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb);
// -1 for a negative count, one above 10 or a null table.
int32_t gvm_md_set_shield_sizes(gvm_app_context* ctx, int32_t count, const gvm_size_pair* sizes);
// Packed: width in the low half, height in the high half.
int32_t gvm_md_set_icon_size(gvm_app_context* ctx, uint32_t packed);
int32_t gvm_md_set_scene_callback(gvm_app_context* ctx, gvm_md_scene_callback cb);
int32_t gvm_md_set_label_style_block(gvm_app_context* ctx, const gvm_label_style_block* block);
int32_t gvm_md_set_road_filter_flag(gvm_app_context* ctx, int32_t value);
int32_t gvm_md_get_perspective_band(gvm_app_context* ctx, int32_t x, int32_t y);
// Copies the table and fills the RGB565 word of its first count entries (at
// most the 10 it holds); the canvas takes the converted colours.
int32_t gvm_md_set_overlay_colours(gvm_app_context* ctx, uint32_t unused, const gvm_overlay_colour_table* table);
