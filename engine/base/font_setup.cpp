// Font start-up and shutdown of the graphics layer.  The surfaces never
// depend on the fonts, so until the font files are read here the graphics
// layer starts with no fonts, as it does when the files are missing.
#include "engine/base/font_setup.h"

void gvm_gdi_load_fonts() {}

void gvm_gdi_free_fonts() {}
