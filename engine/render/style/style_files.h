#pragma once
// Loading the style files ("symbol.dll" and "render.dll", see
// style_format.h) into the view state's style tables, and the level group
// table derived after every load.  Loads are all or nothing: when either
// file is missing, of another version or damaged, both built-in tables are
// installed (style_defaults.h) and the view keeps drawing.
//
// Readers' codes: 0 success; -1 no application context; -2 file not opened
// (also a path that does not fit); -3 version date not the current one (a
// file shorter than its header, an older file); -4 damaged: the directory
// cannot be read, or a table promises more records than the file holds.
#include <cstdint>
#include <cstdio>

struct gvm_app_context;

constexpr int GVM_STYLE_TABLE_DAMAGED = -5;
constexpr int GVM_STYLE_TABLE_ABSENT = -6;
// The render records are not grouped by scale group in ascending order with
// group 0 first, as the file's format lays them out (a zeroed stretch of
// the file reads so).
constexpr int GVM_STYLE_RECORDS_OUT_OF_ORDER = -7;
// The reader's code in words, after the file's name ("is damaged: ...").
const char* gvm_md_style_file_problem(int code);

// Reads both files under their default names in the data folder (the
// maker-prefixed names first); either failing installs the built-ins.
// Derives the level groups and points the canvas at the palette; always 0.
// A null context means the installed one.
int gvm_md_load_default_style_files(gvm_app_context* ctx);
// The two files of a colour scheme.  Either path null: -1 and nothing
// changes.  0 when both loaded; else the built-ins are installed and -1.
int gvm_md_load_style_files(const char* symbol_path, const char* render_path);
// The same over two open files (read from their start; neither closed).
int gvm_md_load_style_streams(gvm_app_context* ctx, FILE* symbol, FILE* render);

// One file: a path, or null for the default names.
int gvm_md_read_symbol_file(const char* path);
int gvm_md_read_render_file(const char* path);
// The tables of an open file: 0, -2 (no file), -4, -5 or -6.
int gvm_md_read_symbol_tables(FILE* file);
int gvm_md_read_render_tables(FILE* file);

// Rebuilds the level group table from the render records and the level
// scales the application context holds now.
void gvm_md_derive_scale_groups();
void gvm_md_derive_scale_groups_of(gvm_app_context* ctx);
// Sets the application context's scale levels (count, flat and perspective
// scales; a null table keeps its values) and derives the level groups from
// them again, so every road class finds its own render record whatever the
// order of view initialisation and level set-up.  -1 without a context.
int32_t gvm_md_set_scale_levels(gvm_app_context* ctx, int32_t count, const uint32_t* flat, const uint32_t* perspective);

// Points the canvas at the palette of the display mode (day or night);
// after every load and every switch.
void gvm_md_apply_palette(gvm_app_context* ctx);
