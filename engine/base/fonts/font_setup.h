#pragma once
// Loading and freeing of the fonts and the keypad dictionary, called by the
// graphics start-up and shutdown: the bitmap fonts "GVMFONT.BIN", the symbol
// font "GVMFNSYM.BIN", the keypad dictionary "tatotblx.pak" and the
// grey-level fonts, all from the program folder, each one allowed to fail
// on its own.

void gvm_gdi_load_fonts();
void gvm_gdi_free_fonts();

// The keypad dictionary belongs to the HMI toolkit, above this layer: the
// shell installs its open and close here before the graphics start-up.
// `open` gets the program folder (without trailing backslash) and returns
// the dictionary's result code.  Either may be null.
struct gvm_gdi_dictionary_hooks {
    int (*open)(const char* program_folder);
    void (*close)();
};
void gvm_gdi_set_dictionary_hooks(const gvm_gdi_dictionary_hooks& hooks);
// The result of the last opening (-1 when no hook ran).
int gvm_gdi_dictionary_result();
