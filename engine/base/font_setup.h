#pragma once
// Loading and freeing of the fonts and the keypad dictionary, called by the
// graphics start-up and shutdown.  The font module fills these in: the bitmap
// fonts "GVMFONT.BIN", the symbol font "GVMFNSYM.BIN", the keypad dictionary
// "tatotblx.pak" and the grey-level fonts, all from the program folder, each
// one allowed to fail on its own.

void gvm_gdi_load_fonts();
void gvm_gdi_free_fonts();
