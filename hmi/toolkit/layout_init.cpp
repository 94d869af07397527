// The layout initialisers of the eleven displays: the toolkit's side of the
// layout tables, which hands them what they read.
#include "hmi/toolkit/layout_init.h"

#include <cstdio>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"

namespace {
// All zero until the colour scheme selection fills it; each layout input refers to this storage,
// so a table sees the words held when it runs.
uint32_t g_scheme_colours[GVM_SCHEME_COLOUR_WORDS] = {};

// The size serves twice: run_table(480, 272) selects the table by the text "480x272" and passes
// the same numbers in its input.
void run_table(int width, int height) {
    char name[16];
    std::snprintf(name, sizeof name, "%dx%d", width, height);
    gvm_hmi_run_layout_table(name, gvm_hmi_layout_input(width, height));
}
}  // namespace

// Writing here alters no layout already set: the tables copy the colours, so an initialiser must
// run again afterwards.
uint32_t* gvm_hmi_scheme_colour_block() { return g_scheme_colours; }

uint32_t gvm_hmi_label_colour_3d() { return gvm_hmi_layout_apart().MapViewLayout.label_colour_3d; }

gvm_layout_input gvm_hmi_layout_input(int width, int height) {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_layout_input in;
    in.width = static_cast<int16_t>(width);
    in.height = static_cast<int16_t>(height);
    in.skin = gvm_hmi_skin_values();
    // Size 0 accompanies a null skin record, so pointer and size always agree.
    in.skin_size = in.skin ? GVM_SKIN_RECORD_SIZE : 0;
    in.colours = g_scheme_colours;
    in.colour_count = GVM_SCHEME_COLOUR_WORDS;
    in.cfg36 = cfg.layout_variant;
    in.orientation = cfg.orientation;
    in.cfg87 = cfg.fixed_toolbar;
    // Going through uint16_t stops sign extension: -1 arrives as 65535, not 4294967295.
    in.traffic = static_cast<uint32_t>(static_cast<uint16_t>(cfg.traffic));
    return in;
}

void gvm_hmi_init_layout_480x240() { run_table(480, 240); }
void gvm_hmi_init_layout_480x272() { run_table(480, 272); }
void gvm_hmi_init_layout_640x480() { run_table(640, 480); }
void gvm_hmi_init_layout_800x480() { run_table(800, 480); }
// Width comes first, so 240x320 and 320x240 select different tables.
void gvm_hmi_init_layout_240x320() { run_table(240, 320); }
void gvm_hmi_init_layout_240x400() { run_table(240, 400); }
void gvm_hmi_init_layout_480x640() { run_table(480, 640); }
void gvm_hmi_init_layout_320x240() { run_table(320, 240); }
void gvm_hmi_init_layout_400x240() { run_table(400, 240); }
void gvm_hmi_init_layout_400x234() { run_table(400, 234); }
void gvm_hmi_init_layout_480x234() { run_table(480, 234); }
