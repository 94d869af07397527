#pragma once
// Frames of the map view without the renderer: the roads of a map data set
// and a kilometre grid, drawn through view records with the map view's
// projections and its screen polylines, and a pan sequence through the
// redraw (the host paints the render surface from the layer callback).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/view/view_record.h"

struct gvm_app_context;

// One polyline in map units (x, y pairs) and its pen.
struct maprender_line {
    uint32_t colour;  // 0x00BBGGRR
    int16_t width;
    std::vector<int32_t> points;
};

// Roads of the open map data set whose level-1 parcels meet the rectangle,
// coloured by road kind.  0, or -1 with the reason in *error.
int32_t maprender_read_roads(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                             std::vector<maprender_line>* out, std::string* error);

// North-south and east-west lines every kilometre, half_km kilometres to
// each side of the centre (map units per kilometre at the centre's
// latitude).
std::vector<maprender_line> maprender_grid(int32_t centre_x, int32_t centre_y, int32_t half_km);

// Draws the lines onto the slot as the view places them: every point
// projected in the flat views, runs cut at the near depth in the perspective
// view.  The number of lines that left at least one segment on the slot.
int32_t maprender_draw(const gvm_view_record& view, const std::vector<maprender_line>& lines, int16_t slot);

// An application context of a width x height screen (180 dots per inch)
// with its view state and the surfaces of the layout "2110" (render surface
// of twice the screen in slot 1, map display 2, junction surface 3),
// installed while the frame host lives.
class maprender_host {
  public:
    maprender_host(uint16_t width, uint16_t height);
    ~maprender_host();
    maprender_host(const maprender_host&) = delete;
    maprender_host& operator=(const maprender_host&) = delete;

    bool ok() const { return ok_; }
    // The host's application context (the shell's scale tables set).
    gvm_app_context* context() const;
    // The view record of the whole screen, centred.
    gvm_view_record view(int32_t centre_x, int32_t centre_y, int32_t scale, int16_t angle, uint16_t perspective,
                         int16_t tilt) const;
    void clear(int16_t slot, uint16_t rgb565) const;
    // 0, or -1 when the file could not be written.
    int32_t save(int16_t slot, const std::string& path) const;

  private:
    struct parts;
    std::unique_ptr<parts> p_;
    bool ok_ = false;
};

// What the frame hosts made from now on draw as points: the display
// settings' POI mode (names on) and the point-object switch (the frame
// command's --poi-mode), with the toolkit's POI icons and marker.
void maprender_set_points(uint8_t poi_mode, uint8_t point_objects);

// The frame commands' set-up: creates the folder out, opens the kit's map
// data set over a buffer of its own, loads the kit's bitmap font for the
// labels (the log says when there is none) and hands a frame host of
// 800 x 480 to draw, whose answer it returns.  -1 with the reason in *error
// when any of it fails.
using maprender_kit_fn = std::function<int32_t(maprender_host& host)>;
int32_t maprender_with_kit(const std::string& kit, const std::string& out, const maprender_kit_fn& draw,
                           std::string* log, std::string* error);

// The kit's 3D configuration file, whole; false with the reason in *error
// (missing, or too short to be one).
bool maprender_read_kit_config(const std::string& kit, std::vector<uint8_t>* bytes, std::string* error);

// "the 3D side is not ready" (followed by `where`, " on OpenGL ES 2"), with
// what stopped it: the file and what is wrong with it, or the step.
std::string maprender_3d_not_ready(const std::string& where = "");

// The whole run: opens the map data set of the kit, writes north_up.png,
// rotated_30.png, perspective.png and pan_00.png .. pan_NN.png into out.
// One line per frame goes to *log.  0, or -1 with the reason in *error.
int32_t maprender_run(const std::string& kit, const std::string& out, std::string* log, std::string* error);
