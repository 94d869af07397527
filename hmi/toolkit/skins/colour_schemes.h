#pragma once
// The three faces of a skin besides its images: the map style packs of the
// resolution folder (a render and a symbol style file each), the colour
// scheme file with the skin names, the ten skin descriptions that tie skin
// ids to style packs, and the current scheme colour block; and the start-up
// picture.  File layouts: skin_files_format.h.
#include <cstddef>
#include <cstdint>

constexpr int GVM_STYLE_PACK_MAX = 10;
constexpr int GVM_SKIN_DESCRIPTIONS = 10;
constexpr int GVM_SKIN_NAMES_MAX = 10;
constexpr int GVM_COLOUR_SCHEMES_MAX = 10;
constexpr size_t GVM_SKIN_TEXT_BYTES = 64;    // GBK, terminated
constexpr size_t GVM_STYLE_PATH_BYTES = 512;  // GBK, terminated

inline constexpr char GVM_STYLE_RENDER_STEM[] = "brenvoranavirender";
inline constexpr char GVM_STYLE_SYMBOL_STEM[] = "brenvoranavisymbol";

struct gvm_style_pack {
    char display_name[GVM_SKIN_TEXT_BYTES];
    char render_path[GVM_STYLE_PATH_BYTES];
    char symbol_path[GVM_STYLE_PATH_BYTES];
};

// The style packs of the resolution folder as start-up listed them; the
// settings' style pack index (offset 66) names the selected one.
struct gvm_style_pack_list {
    int16_t count;
    gvm_style_pack packs[GVM_STYLE_PACK_MAX];
};
gvm_style_pack_list& gvm_hmi_style_pack_list();

// Fills `list` (GVM_STYLE_PACK_MAX entries, cleared first) with the pairs
// of "brenvoranavirender<A>.dll" and "brenvoranavisymbol<A>.dll" of the
// resolution folder, A compared without regard to case, as full paths:
// the numbered packs ("..._<N>...") by ascending N, then the others by
// name, at most ten.  1 with *count set when the folder could be searched
// and holds a ".dll" file; 0 otherwise (*count unchanged).
int gvm_hmi_list_style_packs(gvm_style_pack* list, int16_t* count);
// The number a render file name carries (the decimal digits right after
// "brenvoranavirender_"), -1 for none.
long gvm_hmi_style_pack_number(const char* name);

struct gvm_skin_description {
    uint32_t skin_id;
    char skin_name[GVM_SKIN_TEXT_BYTES];
    uint32_t pack_index;
    char display_name[GVM_SKIN_TEXT_BYTES];
    char style_key[GVM_SKIN_TEXT_BYTES];  // lower-case ASCII, may be empty
};
// The ten descriptions (built-in values until the colour scheme file
// rewrites them).
const gvm_skin_description* gvm_hmi_skin_descriptions();

struct gvm_skin_name_entry {
    int16_t skin_id;
    char16_t name[33];
};
// The skin name entries of the colour scheme file and their count.
const gvm_skin_name_entry* gvm_hmi_skin_names(int* count);

struct gvm_colour_scheme {
    int16_t scheme_id;
    uint32_t colours[76];
};
int gvm_hmi_colour_scheme_count();
const gvm_colour_scheme* gvm_hmi_colour_scheme(int index);

// Reads "<folder>\NaviColoh.dll": skin names, style names (which rename
// descriptions and listed packs) and colour schemes (an id already in the
// table is not added again).  1 when read, 0 when the file is absent.
int gvm_hmi_load_colour_schemes(const char* folder);
// Sorts the descriptions by skin id and ties each with a style key to the
// first listed pack whose render path holds it.
void gvm_hmi_sort_colour_schemes();
// Copies the colour block of the skin's scheme into the current scheme
// colour block (layout_init.h); without one the block stays as it was.
void gvm_hmi_select_scheme_colours(int skin);
// Hands the selected style pack's files to the renderer when packs were
// listed: the renderer's result, or 1 when there is none to load.
int gvm_hmi_load_selected_style_pack();
// Back to the start of a run: built-in descriptions, no names, no schemes,
// no packs (tests and tools that start the toolkit more than once).
void gvm_hmi_reset_colour_schemes();

// Draws the start-up picture of `stage` (0 start-up, 1 the disclaimer's
// background) at (0, 0) of the screens' surface: 0 when drawn or when no
// full repaint is pending, -1 no file, -2 no entries, -3 the entry is not a
// picture, -4 the file ends before the entry.
int gvm_hmi_show_splash(int stage);
// The resolution folder "<install>\RES<suffix>" of the screen size.
bool gvm_hmi_resolution_folder(char* out, size_t size);
