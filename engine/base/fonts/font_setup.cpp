// Font and dictionary start-up and shutdown of the graphics layer: the
// bitmap font, the symbol font, the keypad dictionary and the grey-level
// fonts from the program folder, freed in the reverse order.  A font that
// fails to load leaves only itself missing; the drawing falls back as font.h
// says.
#include "engine/base/fonts/font_setup.h"

#include <string>

#include "engine/base/fonts/font.h"
#include "platform/platform.h"

namespace {

gvm_gdi_dictionary_hooks g_dictionary{};
int g_dictionary_result = -1;

// The folder of the program file, without trailing backslash.
std::string program_folder() {
    std::string module = plat_module_file_name();
    size_t cut = module.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : module.substr(0, cut);
}

void open_dictionary(const std::string& program) {
    g_dictionary_result = g_dictionary.open ? g_dictionary.open(program.c_str()) : -1;
}

}  // namespace

void gvm_gdi_set_dictionary_hooks(const gvm_gdi_dictionary_hooks& hooks) { g_dictionary = hooks; }

int gvm_gdi_dictionary_result() { return g_dictionary_result; }

void gvm_gdi_load_fonts() {
    std::string program = program_folder();
    std::string folder = program + "\\";
    gvm_gdi_load_bitmap_fonts((folder + gvm_font::k_bitmap_name).c_str());
    gvm_gdi_load_symbol_font((folder + gvm_font::k_symbol_name).c_str());
    open_dictionary(program);
    gvm_gdi_load_prf_fonts(folder.c_str());
}

void gvm_gdi_free_fonts() {
    gvm_gdi_free_prf_fonts();
    if (g_dictionary.close) g_dictionary.close();
    gvm_gdi_free_symbol_font();
    gvm_gdi_free_bitmap_fonts();
}
