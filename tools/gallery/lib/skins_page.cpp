/*
 * Shows a kit's skins as text lines and PNG files: the style pack and skin lists, a swatch sheet
 * per colour scheme, the start-up pictures, icon sheets at two display sizes and, on request,
 * frames of the program itself. run_skins_page runs the parts in that order and stops at the first
 * failure. The parts that use the toolkit directly each work inside a page_host that ends before
 * the next one starts, because they share the toolkit's state. Most pictures are drawn into the
 * page slot and saved from there, while the colour sheets have a canvas of their own. All parts
 * add to one result.
 */
#include "tools/gallery/lib/skins_page.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/gallery/lib/page_host.h"
#include "tools/packbuild/lib/art_canvas.h"
#include "tools/packbuild/lib/png_io.h"
#include "tools/screens/lib/runner.h"
#include "tools/screens/lib/steps.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;
constexpr int k_slot = k_page_slot;

// The toolkit on a headless display of w x h over the kit, the surfaces
// `sheet_w` x `sheet_h`.
host_options skins_host(const std::string& kit, int w, int h, int sheet_w, int sheet_h) {
    // Window, script, fonts and colour schemes keep their defaults, which is none; run_skins_page
    // loads the colour schemes itself for the part that shows them.
    host_options o;
    o.kit = kit;
    o.name = "skins";
    o.width = w;
    o.height = h;
    o.surface_width = sheet_w;
    o.surface_height = sheet_h;
    return o;
}

// Goes from GBK through UTF-16 to UTF-8. The first conversion is given no buffer size, so a name
// must fit in 127 units and a terminator; those need at most 127 * 3 = 381 of the 400 bytes.
std::string utf8(const char* gbk) {
    char16_t wide[128] = {};
    char narrow[400] = {};
    gvm_sys_gbk_to_utf16(gbk, wide);
    gvm_sys_utf16_to_utf8(wide, sizeof narrow, narrow);
    return narrow;
}

// Only a backslash separates here: `a\b.bin` gives `b.bin`, and a path without one comes back
// whole.
std::string base_name(const char* path) {
    const std::string p = path;
    const size_t at = p.find_last_of('\\');
    return at == std::string::npos ? p : p.substr(at + 1);
}

// Writes w * h pixels as one unbroken run, so w must be the surface's full width, not just that of
// the part to be saved.
void fill(uint16_t colour, int w, int h) {
    uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
    std::fill(p, p + static_cast<size_t>(w) * h, colour);
}

bool save(const skins_page_options& o, const std::string& name, int w, int h, skins_page_result* r,
          std::string* error) {
    return save_page_slot(o.out, name, w, h, &r->frames, error);
}

// The style packs and the skin descriptions of the 800x480 folder.
void describe(skins_page_result* r) {
    // Reads the shared lists that run_skins_page fills just before the call; without that step
    // there would be nothing of this kit to print.
    const gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    char line[1400];
    std::snprintf(line, sizeof line, "style packs: %d", l.count);
    r->lines.push_back(line);
    for (int i = 0; i < l.count; ++i) {
        // The strings made by utf8 and base_name live until the end of the full statement, so
        // their c_str pointers hold through the call. The name column is padded in bytes: two
        // Chinese characters take 6 and get 2 spaces.
        std::snprintf(line, sizeof line, "  %d %-8s %s + %s", i, utf8(l.packs[i].display_name).c_str(),
                      base_name(l.packs[i].render_path).c_str(), base_name(l.packs[i].symbol_path).c_str());
        r->lines.push_back(line);
    }
    r->lines.push_back("skins: id name pack style key");
    const gvm_skin_description* d = gvm_hmi_skin_descriptions();
    for (int i = 0; i < GVM_SKIN_DESCRIPTIONS; ++i) {
        std::snprintf(line, sizeof line, "  %2u %-8s %u %-8s %s", d[i].skin_id, utf8(d[i].skin_name).c_str(),
                      d[i].pack_index, utf8(d[i].display_name).c_str(), d[i].style_key[0] ? d[i].style_key : "-");
        r->lines.push_back(line);
    }
    r->lines.push_back("colour schemes: " + std::to_string(gvm_hmi_colour_scheme_count()));
}

bool splash_frames(const skins_page_options& o, skins_page_result* r, std::string* error) {
    // Two orientations, two skins and two stages make eight pictures, for example
    // disclaimer_portrait_skin2. Each orientation needs a new host because the display size is
    // fixed when the host starts.
    for (const bool landscape : {true, false}) {
        const int w = landscape ? 800 : 480, h = landscape ? 480 : 800;
        page_host x(skins_host(o.kit, w, h, w, h), error);
        if (!x.up) return false;
        gvm_hmi_config().orientation = landscape ? 1 : 0;
        for (int skin : {1, 2})
            for (int stage : {0, 1}) {
                // No skin is loaded in this loop; the number is only written to the settings the
                // application context points at.
                x.settings.skin = static_cast<uint16_t>(skin);
                // Clears the slot so that no pixels of the previous picture are left in this one.
                fill(0, w, h);
                gvm_hmi_set_full_redraw(1);
                const int code = gvm_hmi_show_splash(stage);
                char name[64];
                std::snprintf(name, sizeof name, "%s_%s_skin%d", stage == 0 ? "startup" : "disclaimer",
                              landscape ? "landscape" : "portrait", skin);
                // Zero is success here, unlike the skin loaders, which return 1. The name is built
                // before this test so that the error can tell which picture failed.
                if (code != 0) {
                    *error = std::string("start-up picture ") + name + ": code " + std::to_string(code);
                    return false;
                }
                if (!save(o, name, w, h, r, error)) return false;
            }
    }
    return true;
}

// Icons of one style in rows, then the cameras, the markers and the plates.
bool icon_sheets(const skins_page_options& o, int w, int h, skins_page_result* r, std::string* error) {
    // The sheet is the same size for every display; w and h only decide the resolution the skin is
    // loaded for, and with it the icon size.
    constexpr int k_sheet_w = 800, k_sheet_h = 600;
    page_host x(skins_host(o.kit, w, h, k_sheet_w, k_sheet_h), error);
    if (!x.up) return false;
    if (gvm_hmi_load_landscape_skin(1) != 1) {
        *error = "skin 1 of " + std::to_string(w) + "x" + std::to_string(h) + " does not load";
        return false;
    }
    const int size = gvm_hmi_map_icon_size(), step = size + 6;
    // With icons of 32, say, the step is 38 and a row holds 790 / 38 = 20. Icon 23 then stands in
    // column 3 of row 1, centred at x = 24 + 3 * 38 = 138 and y = 24 + 38 = 62.
    const int per_row = (k_sheet_w - 10) / step;
    for (int style = 0; style < 3; ++style) {
        fill(0xE71C, k_sheet_w, k_sheet_h);
        int drawn = 0;
        for (int e = 0; e < GVM_MAP_ICON_COUNT; ++e) {
            const int cx = 8 + size / 2 + (e % per_row) * step, cy = 8 + size / 2 + (e / per_row) * step;
            // Set inside the loops because the camera row further down leaves the view mode at
            // north up, and the next style would otherwise begin with that.
            x.settings.view_mode = GVM_VIEW_MODE_3D;  // cameras from the table here
            drawn += gvm_hmi_draw_map_icon(cx, cy, gvm_hmi_map_icon_code(e), style, k_slot);
        }
        // Rounds the rows up so that a part-filled last row is counted: 45 icons at 20 a row give
        // (45 + 19) / 20 = 3.
        int y = 16 + ((GVM_MAP_ICON_COUNT + per_row - 1) / per_row) * step;
        x.settings.view_mode = GVM_VIEW_MODE_NORTH_UP;
        for (int c = 0; c < 6; ++c) gvm_hmi_draw_map_icon(27 + c * (size + 12), y + 19, 2210 + 10 * c, style, k_slot);
        y += size + 12;
        for (int kind = 0; kind <= 7; ++kind) gvm_hmi_draw_route_point_marker(12 + kind * 48, y + 40, kind, k_slot);
        y += 50;
        int px = 8;
        for (int length : {4, 8, 12}) {
            for (int kind : {0, 2}) {
                // The pen moves on by the plate's own width, and only when one was drawn, so a
                // missing plate leaves no gap.
                if (gvm_hmi_draw_road_shield_background(px, y, kind, length, k_slot) == 1)
                    px += gvm_hmi_skin_image(gvm_hmi_plate_image(kind, length)).width + 6;
            }
        }
        char name[64];
        std::snprintf(name, sizeof name, "icons_%dx%d_style%d", w, h, style);
        // Cuts the picture off below the plates, as y depends on the icon size, but never past the
        // surface: y = 500 saves 545 rows, y = 570 saves 600.
        if (!save(o, name, k_sheet_w, std::min(k_sheet_h, y + 45), r, error)) return false;
        r->lines.push_back(std::string(name) + ": " + std::to_string(drawn) + " icons");
    }
    return true;
}

// The 76 words of each scheme as labelled swatches.
bool colour_sheets(const skins_page_options& o, skins_page_result* r, std::string* error) {
    for (int i = 0; i < gvm_hmi_colour_scheme_count(); ++i) {
        const gvm_colour_scheme* s = gvm_hmi_colour_scheme(i);
        constexpr int k_cols = 8, k_cell_w = 96, k_cell_h = 40;
        // The 76 words in 8 columns need (76 + 7) / 8 = 10 rows, so the canvas is 768 x 400.
        packbuild::canvas c(k_cols * k_cell_w, ((76 + k_cols - 1) / k_cols) * k_cell_h);
        c.rounded_rect(0, 0, float(c.width()), float(c.height()), 0, {1, 1, 1});
        for (int word = 0; word < 76; ++word) {
            const float x = float((word % k_cols) * k_cell_w), y = float((word / k_cols) * k_cell_h);
            const uint32_t v = s->colours[word];
            // Red is the lowest byte and blue the third, each scaled to 0..1: 0x00FF8000 becomes
            // red 0, green 128 / 255, blue 1.
            const packbuild::colour col{float(v & 0xFF) / 255, float((v >> 8) & 0xFF) / 255,
                                        float((v >> 16) & 0xFF) / 255};
            c.rounded_rect(x + 4, y + 4, x + 40, y + k_cell_h - 4, 3, col);
            c.text(std::to_string(word), x + 46, y + 14, 2, {0.1f, 0.1f, 0.1f});
        }
        const std::vector<uint8_t> lb = c.layout_bitmap();
        const packbuild::rgba_image img = packbuild::rgba_from_layout(lb.data(), c.width(), c.height());
        if (!o.out.empty()) {
            // Named after the scheme's id and not the loop index, so the file name does not depend
            // on the order the schemes were sorted into.
            const std::string path =
                (fs::path(o.out) / ("colours_skin" + std::to_string(s->scheme_id) + ".png")).string();
            if (!packbuild::write_png(path, img, error)) return false;
            r->frames.push_back(path);
        }
    }
    return true;
}

// The program itself on a copy of the kit (the screen test runner): its
// first frames on skin 1 and on skin 2, and a rotation to the other
// orientation and back with the orientation following the display.
const char k_switch_config[] = "config 72 -1\n";
const char k_switch_steps[] = R"(frame skin1
rotate 90
wait 1000
frame rotated
rotate 0
wait 1000
frame back
restart
preset setting skin 2
wait 500
frame skin2
)";

bool program_frames(const skins_page_options& o, skins_page_result* r, std::string* error) {
    screens::steps_file steps;
    // The steps are read once, so a mistake in them ends the page before any run, and the same
    // steps serve each size.
    if (!screens::read_steps(skins_program_steps(o), "skins", &steps, error)) return false;
    std::vector<std::pair<int, int>> sizes = o.sizes;
    // The sizes asked for matter only to this part; the icon sheets keep their two fixed ones.
    if (sizes.empty()) sizes.emplace_back(800, 480);
    for (const auto& [w, h] : sizes) {
        screens::run_options ro;
        ro.kit = o.kit;
        ro.out = (fs::path(o.out) / "program").string();
        ro.width = w;
        ro.height = h;
        ro.check_rules = false;
        screens::size_run run;
        if (!screens::run_steps(steps, ro, &run, error)) return false;
        r->lines.push_back("program " + std::to_string(w) + "x" + std::to_string(h) + ":");
        // The records go in before run.ok is tested, so the lines of a failed run still show how
        // far it got.
        for (const screens::step_record& s : run.steps) r->lines.push_back(screens::format_record(s));
        if (!run.ok) {
            *error = "the program's run at " + std::to_string(w) + "x" + std::to_string(h) + ": " + run.error;
            return false;
        }
        r->frames.insert(r->frames.end(), run.frames.begin(), run.frames.end());
    }
    return true;
}

}  // namespace

std::string skins_program_steps(const skins_page_options& o) {
    std::string text = k_switch_config;
    for (const std::string& f : o.settings) {
        // Only the first equals sign splits: `72=1` becomes `config 72 1`, while text without one
        // is passed on whole. These lines follow the built-in setting and come before the first
        // frame.
        const size_t eq = f.find('=');
        text += "config " + (eq == std::string::npos ? f : f.substr(0, eq) + " " + f.substr(eq + 1)) + "\n";
    }
    return text + k_switch_steps;
}

bool run_skins_page(const skins_page_options& o, skins_page_result* result, std::string* error) {
    if (!fs::is_directory(o.kit)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    std::error_code ec;
    if (!o.out.empty()) fs::create_directories(o.out, ec);
    {
        // The braces end this host before splash_frames starts its own; otherwise its shutdown
        // would pull down the toolkit under the later one.
        page_host x(skins_host(o.kit, 800, 480, 800, 480), error);
        if (!x.up) return false;
        gvm_style_pack_list& l = gvm_hmi_style_pack_list();
        // Fills the toolkit's own list in place, which is where describe reads it back.
        gvm_hmi_list_style_packs(l.packs, &l.count);
        // Has to follow the host's start, which resets the colour schemes, and come before
        // describe and colour_sheets, which count them.
        gvm_hmi_load_colour_schemes("");
        gvm_hmi_sort_colour_schemes();
        describe(result);
        if (!colour_sheets(o, result, error)) return false;
    }
    // The chain stops at the first false, so the program is run only when asked for and after the
    // other parts have succeeded.
    return splash_frames(o, result, error) && icon_sheets(o, 800, 480, result, error) &&
           icon_sheets(o, 320, 240, result, error) && (!o.program || program_frames(o, result, error));
}

}  // namespace gallery
