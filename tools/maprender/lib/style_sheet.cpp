// Style sheets and style descriptions from the kit's style files.
#include "tools/maprender/lib/style_sheet.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/fonts/font.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/render/layers/dashed_lines.h"
#include "engine/render/layers/direction_arrows.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_files.h"
#include "engine/render/style/style_format.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tools/maprender/lib/maprender.h"

namespace {

// The size is shared by the platform, the frame host, the pattern canvas and the wrapping of the
// point samples, so all four change together.
constexpr uint16_t k_sheet_width = 1024;
constexpr uint16_t k_sheet_height = 768;
// Drawing, clearing and saving all name this slot; a call with another one would not show up in
// the saved sheet.
constexpr int16_t k_slot = 2;
// Indexed by flat level, so level 3 is 1:20000. The loops over levels and the context's level
// count use the literal 13 and must follow any change in length.
constexpr uint32_t k_flat_scales[13] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                        500000, 1000000, 5000000, 15000000, 50000000, 102400000};
// Palette colours are 0x00BBGGRR with a zero top byte, so this value cannot be mistaken for one of
// them.
constexpr uint32_t k_no_colour = 0xFFFFFFFF;

// The kit as the program's data folder, its style files loaded over a frame
// host with the flat level scales.
class style_session {
  public:
    // Brings up the platform, then the frame host, then the context's scale table, and loads the
    // style files last. Failures are not thrown: they leave loaded_ false and a text in problem_,
    // so callers must test loaded() before drawing.
    explicit style_session(const std::string& kit) {
        const std::string root = plat_absolute_path(kit);
        // The process id keeps concurrent runs apart. Two sessions alive in one process would
        // share the folder, and the first to end would remove it, so sessions follow one another.
        run_ = (std::filesystem::temp_directory_path() / ("maprender-run-" + std::to_string(::getpid()))).string();
        std::error_code ec;
        std::filesystem::create_directories(run_, ec);
        plat_config c;
        c.backend = "headless";
        c.width = k_sheet_width;
        c.height = k_sheet_height;
        c.data_dir = root;
        c.runtime_dir = run_;
        c.frame_dir = root;
        platform_ = plat_init(&c) == 0;
        host_ = std::make_unique<maprender_host>(k_sheet_width, k_sheet_height);
        ctx_ = gvm_sys_app_context();
        ctx_->scale_level_count = 13;
        for (int i = 0; i < 13; ++i) ctx_->scale_table[i] = k_flat_scales[i];
        // Evaluation stops at the first failure, so the style files are not touched unless both
        // the platform and the host came up.
        loaded_ = platform_ && host_->ok() &&
                  gvm_md_load_style_files(GVM_SYMBOL_FILE_NAMES[1], GVM_RENDER_FILE_NAMES[1]) == 0;
        if (!loaded_) problem_ = "the style files of " + kit + " did not load";
        // The file that failed and why, in the readers' words.
        if (!loaded_ && platform_) {
            // The joint load gives no more than success or failure here, so each file is read
            // again with its own reader and the first non-zero code supplies the message. If both
            // now read without an error, the general text set above stays.
            const std::pair<const char*, int (*)(const char*)> files[] = {
                {GVM_SYMBOL_FILE_NAMES[1], gvm_md_read_symbol_file},
                {GVM_RENDER_FILE_NAMES[1], gvm_md_read_render_file}};
            for (const auto& [name, read] : files) {
                const int code = read(name);
                if (code == 0) continue;
                problem_ = "the style file " + (std::filesystem::path(kit) / name).string() + " " +
                           gvm_md_style_file_problem(code) + " (" + std::to_string(code) + ")";
                break;
            }
        }
    }
    // The host is released by hand because members are destroyed only after this body, which would
    // be after the platform had shut down. The run folder goes last, once nothing is left running
    // on it.
    ~style_session() {
        host_.reset();
        gvm_gdi_free_bitmap_fonts();
        if (platform_) plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(run_, ec);
    }
    // A session owns one platform start and one run folder; a copy would shut down and remove them
    // a second time.
    style_session(const style_session&) = delete;
    style_session& operator=(const style_session&) = delete;

    bool loaded() const { return loaded_; }
    // Empty when the load succeeded.
    const std::string& problem() const { return problem_; }
    gvm_app_context* ctx() const { return ctx_; }
    const maprender_host& host() const { return *host_; }

  private:
    std::string run_;
    bool platform_ = false;
    std::unique_ptr<maprender_host> host_;
    gvm_app_context* ctx_ = nullptr;
    bool loaded_ = false;
    std::string problem_;
};

// The palette index and its colour as #RRGGBB (palettes hold 0x00BBGGRR).
std::string colour_text(int32_t index) {
    // Red sits in the low byte, so the bytes are printed from low to high: 0x00C08040 becomes
    // #4080C0.
    const uint32_t c = gvm_md_class_colour(index);
    char b[48];
    std::snprintf(b, sizeof b, "%d (#%02" PRIX32 "%02" PRIX32 "%02" PRIX32 ")", index, c & 0xFF, (c >> 8) & 0xFF,
                  (c >> 16) & 0xFF);
    return b;
}

// A null symbol gives "none" and drops the index, so callers can pass a lookup result straight in.
std::string symbol_text(const char* what, int32_t index, const gvm_line_symbol* s) {
    if (!s) return std::string(what) + ": none\n";
    return std::string(what) + " " + std::to_string(index) + ": colour " + colour_text(s->colour) + ", width " +
           std::to_string(s->width) + ", style " + std::to_string(s->style) + "\n";
}

// First record of a scale group (0 when none has it), as the frame set-up
// keeps it for the layers.
int32_t group_start(const gvm_style_tables* t, int32_t group) {
    // A linear search, where the first match wins. The fallback 0 is also a valid index, so a
    // caller cannot tell "not found" from "first record" and has to compare the group of the
    // record it ends up with.
    for (int32_t i = 0; i < t->record_count; ++i)
        if (static_cast<int32_t>(t->records[i].scale_group) == group) return i;
    return 0;
}

// Does nothing for a missing symbol or a width of zero or less, which lets callers pass lookups
// unchecked.
void stroke(const gvm_line_symbol* s, int x0, int x1, int y) {
    if (!s || s->width <= 0) return;
    // The line call carries only coordinates and the slot, so colour and width must be set on the
    // slot beforehand.
    gvm_gdi_set_draw_style(gvm_md_class_colour(s->colour), k_no_colour, static_cast<uint16_t>(s->width), k_slot);
    gvm_gdi_draw_line(x0, y, x1, y, k_slot);
}

void text(int x, int y, const std::u16string& s, uint32_t colour, uint32_t background = k_no_colour, int size = 1) {
    gvm_gdi_draw_text(x, y, s.c_str(), colour, background, size, k_slot);
}

// Widens byte by byte, which is right for ASCII only; a multi-byte UTF-8 character would break
// into several units. That is why the Chinese sample in draw_points is a u"" literal.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Every road kind of every scale group the levels use, one column a group.
void draw_roads(gvm_app_context* ctx, uint32_t ink) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    int32_t previous = -1;
    int column = 0;
    for (int32_t level = 0; level < 13; ++level) {
        const int32_t group = gvm_md_level_group(ctx, level);
        // Only neighbouring levels with the same group are merged: groups 4, 4, 6 give two
        // columns, at x 120 and 194. A group that returned after another one would get a further
        // column.
        if (group == previous) continue;
        previous = group;
        const int x = 120 + column++ * 74;
        text(x, 32, wide(std::to_string(group)), ink);
        const int32_t start = group_start(t, group);
        for (int32_t kind = 0; kind < GVM_ROAD_KINDS; ++kind) {
            const auto cls = static_cast<int32_t>(gvm_road_kind_class(0, static_cast<uint32_t>(kind)));
            // The search may answer with a fallback record, so group and class are compared
            // afterwards and a mismatch leaves the cell blank. The class is the last two digits of
            // the code: 1203 counts as class 3.
            const gvm_render_record* r = gvm_md_find_render_record(ctx, start, cls, level, 5);
            if (!r || static_cast<int32_t>(r->scale_group) != group || static_cast<int32_t>(r->class_code % 100) != cls)
                continue;
            // Kind 3 lands at y 140, and its label below is placed 8 pixels higher, at 132, to sit
            // beside the stroke.
            const int y = 62 + kind * 26;
            // The outline goes first so that the line painted over it leaves only the edges
            // visible.
            if (r->outline_switch != 0) stroke(gvm_md_line_symbol(ctx, r->outline_symbol), x, x + 60, y);
            stroke(gvm_md_line_symbol(ctx, r->line_symbol), x, x + 60, y);
        }
    }
    for (int32_t kind = 0; kind < GVM_ROAD_KINDS; ++kind)
        text(8, 54 + kind * 26, wide(GVM_ROAD_KIND_NAMES[static_cast<size_t>(kind)]), ink);
}

void draw_areas(gvm_app_context* ctx, uint32_t ink) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    // Fourteen swatches are what fits in one row: the last starts at 8 + 13 * 72 = 944 and ends at
    // 1007, inside the 1024 pixel sheet.
    for (int32_t i = 0; i < t->area_class_count && i < 14; ++i) {
        const gvm_area_symbol* a = gvm_md_area_symbol_for_key(ctx, t->area_classes[i].key);
        // The position comes from the class index, so a class without a symbol leaves a gap and
        // the others do not shift.
        if (!a) continue;
        const int x = 8 + i * 72, y = 490;
        gvm_gdi_draw_rect(x, y, x + 63, y + 31, a->outline_width, gvm_md_class_colour(a->outline),
                          gvm_md_class_colour(a->fill), k_slot);
        text(x, y + 36, wide(std::to_string(t->area_classes[i].key)), ink);
    }
}

void draw_points(gvm_app_context* ctx) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    int x = 8, y = 590;
    for (int32_t i = 0; i < t->point_class_count; ++i) {
        int32_t index = 0;
        gvm_md_point_symbol_index(ctx, t->point_classes[i].key, &index);
        const auto* p = static_cast<const gvm_point_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_POINT, index));
        if (!p) continue;
        const std::u16string sample = wide(std::to_string(t->point_classes[i].key) + " Aa ") + u"\u4EBA\u6C11\u8DEF";
        // A negative second colour means the text has no background of its own.
        const uint32_t background = p->second_colour >= 0 ? gvm_md_class_colour(p->second_colour) : k_no_colour;
        int w = 0, h = 0;
        // Measured with the same size code as it is drawn with, since the wrapping and the next x
        // both depend on this width.
        gvm_gdi_text_extent(p->size_code, sample.c_str(), &w, &h);
        // Wraps before drawing: at x 900 a sample 130 wide would reach 1030, past the limit of
        // 1016, so it moves to x 8 one row down.
        if (x + w > k_sheet_width - 8) {
            x = 8;
            y += 40;
        }
        text(x, y, sample, gvm_md_class_colour(p->colour), background, p->size_code);
        x += w + 24;
    }
}

// The line patterns and direction arrows on a bent line, right of the roads.
void draw_patterns(gvm_app_context* ctx, uint32_t ink, uint16_t background) {
    // This is the view state's own canvas, not a copy, so the size, clip, background and pen set
    // here stay in it after the function returns.
    gvm_canvas* c = &gvm_md_view_state(ctx)->canvas;
    gvm_gdi_canvas_set_size(c, k_sheet_width, k_sheet_height);
    gvm_gdi_canvas_set_clip(c, 0, 0, k_sheet_width, k_sheet_height);
    c->background_colour = background;
    struct row {
        const char* name;
        int16_t style;
    };
    // The style number also selects the painter below: 1 takes the plain dashed call, higher
    // numbers the _aa call, and 0 a solid polyline with arrows.
    const row rows[] = {{"dashed 1", 1}, {"two-tone 20", 20}, {"dash-gap 7", 7}, {"arrows", 0}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const int y = 62 + static_cast<int>(i) * 64;
        text(836, y - 14, wide(rows[i].name), ink);
        const gvm_screen_point pts[4] = {{836, y + 16}, {900, y + 16}, {940, y + 36}, {1010, y + 6}};
        const gvm_line_symbol symbol{1, 3, rows[i].style, -1};
        // Style 20 gets a fixed dark grey in place of the ink, and style 1 a pen of 2 where the
        // others have 3.
        gvm_gdi_canvas_set_pen_rgb(c, rows[i].style == 20 ? 0x303030 : ink, rows[i].style == 1 ? 2 : 3, 0, 0xF0F0F0, 1);
        if (rows[i].style == 1) {
            gvm_md_draw_dashed_line(k_slot, nullptr, 4, pts, &symbol);
        } else if (rows[i].style > 1) {
            gvm_md_draw_dashed_line_aa(k_slot, nullptr, 4, pts, &symbol);
        } else {
            gvm_gdi_canvas_draw_polyline(c, k_slot, pts, 4, 0);
            // The arrows are stamped after the polyline so that they lie on top of it, in a dark
            // red (0x0000C0 has its red in the low byte) that stands out from the ink.
            gvm_gdi_set_draw_style(0x0000C0, 0x0000C0, 1, k_slot);
            gvm_md_stamp_direction_arrows(k_slot, pts, 4, 6, 12, GVM_ARROWS_PLAIN);
        }
    }
}

}  // namespace

// Both sheets come from one session, with the display mode switched between them. A missing font
// is only logged, and the sheets are still written.
int32_t maprender_style_sheet(const std::string& kit, const std::string& out, std::string* log, std::string* error) {
    style_session session(kit);
    if (!session.loaded()) {
        *error = session.problem();
        return -1;
    }
    const bool fonts = gvm_gdi_load_bitmap_fonts("GVMFONT.BIN") == 0;
    if (!fonts) *log += "no bitmap font in the kit: the sheets carry no texts\n";
    gvm_app_context* ctx = session.ctx();
    // Background and ink are looked up inside the loop, after the mode switch, because the palette
    // colours depend on the mode.
    for (int16_t mode : {0, 1}) {
        gvm_md_set_day_night(mode);
        const gvm_area_symbol* bg = gvm_md_area_symbol_for_key(ctx, 20001);
        // The slot is cleared with an RGB565 value, hence the conversion. Without a symbol for the
        // background class, colour 0 (black) is used.
        session.host().clear(k_slot, gvm_gdi_colour_to_rgb565(bg ? gvm_md_class_colour(bg->fill) : 0));
        const uint32_t ink = gvm_md_class_colour(1);  // black by day, white at night
        text(8, 8, mode == 1 ? u"night styles" : u"day styles", ink, k_no_colour, 3);
        draw_roads(ctx, ink);
        draw_areas(ctx, ink);
        draw_points(ctx);
        draw_patterns(ctx, ink, gvm_gdi_colour_to_rgb565(bg ? gvm_md_class_colour(bg->fill) : 0));
        const char* name = mode == 1 ? "style_night.png" : "style_day.png";
        const std::string path = (std::filesystem::path(out) / name).string();
        // If the night sheet fails, the day sheet already written and its log line remain.
        if (session.host().save(k_slot, path) != 0) {
            *error = "cannot write " + path;
            return -1;
        }
        *log += std::string(name) + " written\n";
    }
    return 0;
}

// The description is assigned only once a render record has been found, so *out keeps its earlier
// content on failure. On success it is replaced, not appended to.
int32_t maprender_describe_style(const std::string& kit, int32_t class_code, int32_t level, bool night,
                                 std::string* out, std::string* error) {
    style_session session(kit);
    if (!session.loaded()) {
        *error = session.problem();
        return -1;
    }
    // Has to precede the lookups, as level later indexes the 13-entry scale table.
    if (level < 0 || level > 12) {
        *error = "level " + std::to_string(level) + " is not 0..12";
        return -1;
    }
    gvm_app_context* ctx = session.ctx();
    gvm_md_set_day_night(night ? 1 : 0);
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    // Pseudo-classes (the route, the junction views) are styled without a
    // level, roads by the group of the level.
    const int32_t group = gvm_md_level_group(ctx, level);
    // Codes from 100 to 10000 are roads and the rest pseudo-classes: 1203 is a road, 20001 is not.
    // Roads are looked up with 5, the same value draw_roads passes.
    const bool pseudo = class_code < 100 || class_code > 10000;
    const int32_t kind = pseudo ? 1 : 5;
    const gvm_render_record* r = gvm_md_find_render_record(ctx, group_start(t, group), class_code, level, kind);
    if (!r) {
        *error = "no render records";
        return -1;
    }
    std::string& s = *out;
    s = "class " + std::to_string(class_code) + " at level " + std::to_string(level) + " (scale " +
        std::to_string(ctx->scale_table[level]) + ", group " + std::to_string(group) + "), " +
        (night ? "night" : "day") + "\n";
    // Tells a record of the class's own from a fallback. A pseudo-class must match in full, while
    // a road needs the group and the last two digits, so a record coded 203 in the right group is
    // exact for 1203.
    const bool exact = pseudo ? static_cast<int32_t>(r->class_code) == class_code
                              : static_cast<int32_t>(r->scale_group) == group &&
                                    static_cast<int32_t>(r->class_code % 100) == class_code % 100;
    // The pointer difference gives the record's index, which relies on r pointing into t->records.
    s += "record " + std::to_string(r - t->records) + ": class " + std::to_string(r->class_code) + ", group " +
         std::to_string(r->scale_group) + (exact ? "" : " (no record of its own: the fallback style)") + "\n";
    const gvm_line_symbol* line = gvm_md_line_symbol(ctx, r->line_symbol);
    // With the switch off the outline counts as absent even if the record names a symbol, so the
    // text says "none" and the pen below receives colour -1 and width 0.
    const gvm_line_symbol* outline = r->outline_switch != 0 ? gvm_md_line_symbol(ctx, r->outline_symbol) : nullptr;
    s += symbol_text("line symbol", r->line_symbol, line);
    s += symbol_text("outline symbol", r->outline_symbol, outline);
    s += symbol_text("perspective symbol", r->perspective_symbol, gvm_md_line_symbol(ctx, r->perspective_symbol));
    if (line) {
        gvm_canvas& c = gvm_md_view_state(ctx)->canvas;
        // The pen values are read back from the canvas after this call, so the text shows what the
        // setter stored and not merely what the symbol asked for.
        gvm_gdi_canvas_set_pen(&c, static_cast<uint16_t>(line->colour), line->width, static_cast<uint16_t>(line->style),
                               outline ? outline->colour : -1, outline ? outline->width : 0);
        char b[128];
        std::snprintf(b, sizeof b, "pen: colour 0x%04X, width %u, style %u, outline colour 0x%04X, outline width %d\n",
                      c.pen_colour, c.pen_width, c.line_style, c.outline_colour, c.outline_width);
        s += b;
    } else {
        s += "pen: unchanged (no line symbol)\n";
    }
    return 0;
}
