#pragma once
// The built-in style tables, installed when the style files are missing or
// damaged.  The palettes are shared with the style-file builder, which
// writes them into the kit's symbol file.
#include <array>
#include <cstdint>

#include "engine/render/style/style_tables.h"

// Day and night palettes (0x00BBGGRR).
extern const std::array<uint32_t, GVM_PALETTE_SIZE> gvm_md_builtin_day_palette;
extern const std::array<uint32_t, GVM_PALETTE_SIZE> gvm_md_builtin_night_palette;

// Fill the tables of the symbol file (palettes, line, area and point
// symbols) or of the render file (render records, area and point class
// entries) with the built-in values; other tables are left alone.
void gvm_md_fill_default_symbols(gvm_style_tables* t);
void gvm_md_fill_default_render_tables(gvm_style_tables* t);

// The same on the installed context's view state.
void gvm_md_install_default_symbols();
void gvm_md_install_default_render_tables();
