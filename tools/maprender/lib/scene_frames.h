#pragma once
// The 3D map's frames: the demo city's downtown in perspective through the
// redraw (whose scene callback draws the buildings) and the 3D frame step
// (gvm_3d_blit_scene_to_screen, which composites them), at the 3D scale
// levels 0 to 3 on OpenGL ES 1 and 2 with the kit's 3D configuration.
#include <cstdint>
#include <string>
#include <vector>

// One composited frame's figures.
struct maprender_scene_frame {
    int32_t scale = 0;
    int32_t redraw_result = 0;
    int32_t blit_result = 0;
    double redraw_ms = 0;  // the whole redraw, the scene included
    double scene_ms = 0;   // the scene callback: query, loads, drawing
    double blit_ms = 0;    // read-back and blend (and the sky band)
    double readback_ms = 0;
    double blend_ms = 0;
    int32_t listed = 0, drawn = 0, shadowed = 0, skipped = 0, list_full = 0;
    int32_t textures_made = 0, textures_purged = 0, draw_calls = 0;
};

struct maprender_scene_options {
    int es = 2;
    int32_t centre_x = 410600000;  // the downtown, seen from its south side
    int32_t centre_y = 81160000 - 10000;
    int16_t angle = 0;
    int repeat = 1;  // frames drawn at each scale (the first apart)
};

class maprender_host;
// The frames of one pipeline (o.es, 1 or 2) over the kit in a frame host,
// written as scene_esE_SCALE.png into out (unless out is empty); their
// figures appended to *frames.  0, or -1 with *error.
int32_t maprender_scene_pipeline(maprender_host& host, const std::string& kit, const maprender_scene_options& o,
                                 const std::string& out, std::vector<maprender_scene_frame>* frames,
                                 std::string* error);
std::string maprender_scene_line(int es, const maprender_scene_frame& f);

// Writes scene_esE_SCALE.png (E 1 and 2; SCALE 450, 850, 1500, 2700) into
// out and one line per frame to *log: its model counts and times.  0, or -1
// with the reason in *error.
int32_t maprender_scene_frames(const std::string& kit, const std::string& out, std::string* log, std::string* error);
