#pragma once
// What every gallery page that draws through the toolkit stands on: a
// headless display of a size over the kit (with an input script when the
// page has one), the settings and application context of that display,
// the drawing surfaces and bitmap buffers, and optionally a main window,
// the kit's fonts and its colour scheme file.  Ending the host undoes all
// of it, so that the next page or size starts from nothing.
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "platform/platform.h"

namespace gallery {

constexpr int k_page_slot = 2;  // the surface slot the pages draw into

struct host_options {
    std::string kit;
    std::string name = "page";  // part of the runtime folder's name
    int width = 800, height = 480;
    // The drawing surfaces' size when it is not the display's (sheets).
    int surface_width = 0, surface_height = 0;
    std::string script;                  // a headless input script; empty: none
    const char* window_class = nullptr;  // a main window of this class; null: none
    plat_wndproc window_proc = nullptr;  // its procedure (null: the default one)
    bool fonts = false;                  // the kit's bitmap and PRF fonts
    bool colour_schemes = false;         // the kit's colour scheme file
    int backup_slot = 0;                 // the context's backup surface slot
};

// A fixture screen's host: its main window, the kit's fonts and colour
// schemes, the page's script.
inline host_options screen_host(const std::string& kit, const char* name, int width, int height,
                                const std::string& script, const char* window_class, plat_wndproc proc) {
    host_options o;
    o.kit = kit;
    o.name = name;
    o.width = width;
    o.height = height;
    o.script = script;
    o.window_class = window_class;
    o.window_proc = proc;
    o.fonts = true;
    o.colour_schemes = true;
    return o;
}

struct page_host {
    gvm_settings settings{};
    gvm_app_context ctx{};
    std::string runtime;
    plat_window* window = nullptr;
    bool up = false;     // everything asked for started
    bool fonts = false;  // the kit had the bitmap fonts

    page_host(const host_options& o, std::string* error);
    ~page_host();
    page_host(const page_host&) = delete;
    page_host& operator=(const page_host&) = delete;
};

// Loads skin `skin` of the display's pack as the program does at start-up:
// the portrait skin (and with it the portrait layouts) on a display higher
// than wide, else the landscape skin.  1 when it loaded.
int load_display_skin(int skin, int width, int height);

// Writes the top-left width x height of the page slot as folder/name.png
// and adds the path to `frames`; nothing when folder is empty.
bool save_page_slot(const std::string& folder, const std::string& name, int width, int height,
                    std::vector<std::string>* frames, std::string* error);

}  // namespace gallery
