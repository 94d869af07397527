// Font start-up and shutdown of the graphics layer: the bitmap font, the
// symbol font and the grey-level fonts from the program folder, freed in the
// reverse order.  A font that fails to load leaves only itself missing; the
// drawing falls back as font.h says.
#include "engine/base/font_setup.h"

#include <string>

#include "engine/base/font.h"
#include "platform/platform.h"

namespace {

// The folder of the program file, without trailing backslash.
std::string program_folder() {
    std::string module = plat_module_file_name();
    size_t cut = module.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : module.substr(0, cut);
}

}  // namespace

void gvm_gdi_load_fonts() {
    std::string folder = program_folder() + "\\";
    gvm_gdi_load_bitmap_fonts((folder + gvm_font::kBitmapName).c_str());
    gvm_gdi_load_symbol_font((folder + gvm_font::kSymbolName).c_str());
    gvm_gdi_load_prf_fonts(folder.c_str());
}

void gvm_gdi_free_fonts() {
    gvm_gdi_free_prf_fonts();
    gvm_gdi_free_symbol_font();
    gvm_gdi_free_bitmap_fonts();
}
