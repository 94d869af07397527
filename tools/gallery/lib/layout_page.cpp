// The `layouts` page: loads a skin of the kit's pack for each table
// through the navigator's own loader (the portrait skin for a table higher
// than wide), runs the table through the toolkit's initialiser input, and
// draws one frame per layout group: each positioned
// element from its skin image (or a labelled outline where it has only a
// size, or a marker where it has none), colours as swatches, size codes as
// sample text.
#include "tools/gallery/lib/layout_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/layout/layout_elements.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/art_canvas.h"
#include "tools/packbuild/lib/png_io.h"
#include "tools/packbuild/lib/skin_host.h"

namespace gallery {
namespace {

namespace fs = std::filesystem;
using packbuild::colour;

// Orders by group first, then instance, so a map keyed on it keeps the instances of one group side
// by side; an empty instance stands for a group without one and sorts before its named ones.
struct record_key {
    std::string group, instance;
    bool operator<(const record_key& o) const { return group != o.group ? group < o.group : instance < o.instance; }
};

// Elements stay in the order gvm_layout_elements returned them, and same_places and the overlap
// indices rely on that order. Colours and fonts pair a field's name with its raw value.
struct record_view {
    std::string family;
    std::vector<gvm_layout_element> elements;
    std::vector<std::pair<std::string, uint32_t>> colours;
    std::vector<std::pair<std::string, int>> fonts;
};

// Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives r 0, g 128/255 (about
// 0.5) and b 1.
colour from_u32(uint32_t c) {  // 0x00BBGGRR
    return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>((c >> 16) & 0xFF) / 255.0f};
}

// Draws four strips one pixel thick, all inside the rectangle: x 10 with w 5 puts the right edge
// in column 14. Width and height are raised to at least 1, and the predicates accept every point,
// so each strip is filled whole.
void outline(packbuild::canvas& cv, int x, int y, int w, int h, colour c) {
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + std::max(w, 1)), y1 = static_cast<float>(y + std::max(h, 1));
    cv.fill(x0, y0, x1, y0 + 1, c, 1, [](float, float) { return true; });
    cv.fill(x0, y1 - 1, x1, y1, c, 1, [](float, float) { return true; });
    cv.fill(x0, y0, x0 + 1, y1, c, 1, [](float, float) { return true; });
    cv.fill(x1 - 1, y0, x1, y1, c, 1, [](float, float) { return true; });
}

// Lower case becomes upper case, an underscore becomes a space, and whatever is outside the listed
// set is dropped: "gps_x" becomes "GPS X" and "a#1" becomes "A1".
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : (c == '_' ? ' ' : c));
    std::string out;
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ':' || c == '/' ||
            c == '-' || c == '+')
            out += c;
    return out;
}

// The skin image an element is drawn from (0: an outline), where its size
// is its image's.
uint32_t handle_of(const gvm_layout_element& e) { return e.from_image ? gvm_hmi_skin_image(e.image).handle : 0; }

// Paints the element's image at its own place and size. The caller makes sure that the handle is
// not 0 and that both sides are positive.
void blit(packbuild::canvas& cv, const gvm_layout_element& e) {
    const uint32_t handle = handle_of(e);
    const int kind = gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
    const uint8_t* px = gvm_hmi_layout_bitmap_of(handle, e.w, e.h, kind, 1);
    // With no pixels to show nothing is painted here; draw_record still adds the element's outline
    // and label in its later pass.
    if (!px) return;
    const packbuild::rgba_image img = packbuild::rgba_from_layout(px, e.w, e.h);
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            // Four bytes a pixel, row after row: in an image 10 wide, x 3 and y 2 start at byte (2
            // * 10 + 3) * 4 = 92.
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * e.w + x) * 4];
            if (p[3]) cv.paint(e.x + x, e.y + y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, p[3] / 255.0f);
        }
}

// The group records of the set as the table left them: the colours and
// size codes the table assigns, and the positioned elements.
std::map<record_key, record_view> collect(const gvm_layout_table_info& table, const gvm_layout_input& in) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    const gvm_layout_set& set = gvm_hmi_layout_set();
    const gvm_layout_apart& apart = gvm_hmi_layout_apart();
    std::map<record_key, record_view> out;
    // A field may be named by more than one assigned row. Its value is read once, from the set
    // after the run, so a second row must not add a second swatch or sample.
    std::vector<bool> seen(count, false);
    for (size_t i = 0; i < table.assigned_count; ++i) {
        const size_t f = table.assigned[i].field;
        const gvm_layout_field_info& fi = fields[f];
        if (seen[f] || (fi.role != GVM_LAYOUT_COLOUR && fi.role != GVM_LAYOUT_FONT)) continue;
        seen[f] = true;
        // The first access creates the record, so a group with colours or size codes but no
        // positioned element still gets one, with an empty element list.
        record_view& rv = out[{fi.group, fi.instance}];
        rv.family = fi.family;
        const int64_t v = gvm_layout_field_value(set, apart, f);
        if (fi.role == GVM_LAYOUT_COLOUR)
            rv.colours.emplace_back(fi.field, static_cast<uint32_t>(v));
        else
            rv.fonts.emplace_back(fi.field, static_cast<int>(v));
    }
    for (gvm_layout_element& e : gvm_layout_elements(table, set, apart, in)) {
        record_view& rv = out[{e.group, e.instance}];
        rv.family = e.family;
        // Moved last: the key and the family are copied out of e above, and e must not be read
        // after this.
        rv.elements.push_back(std::move(e));
    }
    return out;
}

bool off_screen(const gvm_layout_element& e, int w, int h) { return !gvm_layout_element_on_screen(e, w, h); }

// Builds the name used in the missing list. Group G, instance 2, field pos, index 3 and part 1
// give "G#2.pos[3].y"; a negative index or part, or an empty instance, leaves its piece out.
std::string field_name(const gvm_layout_field_info& f) {
    std::string n = std::string(f.group) + (f.instance[0] ? "#" + std::string(f.instance) : "") + "." + f.field;
    if (f.index >= 0) n += "[" + std::to_string(f.index) + "]";
    if (f.part >= 0) n += f.part ? ".y" : ".x";
    return n;
}

// Compares by position in the list, not by name, and looks at place and size alone: a variant that
// changes just an image or a colour counts as the same.
bool same_places(const record_view& a, const record_view& b) {
    if (a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (a.elements[i].x != b.elements[i].x || a.elements[i].y != b.elements[i].y ||
            a.elements[i].w != b.elements[i].w || a.elements[i].h != b.elements[i].h)
            return false;
    return true;
}

// Paints in layers: background, images, outlines with labels, legend, title. The folder of `path`
// must already exist, and the result is that of writing the PNG.
bool draw_record(const std::string& path, const record_key& key, const record_view& rv, int W, int H,
                 std::string* error) {
    packbuild::canvas cv(W, H);
    cv.fill(0, 0, static_cast<float>(W), static_cast<float>(H), {0.16f, 0.18f, 0.22f}, 1,
            [](float, float) { return true; });
    const colour label{0.95f, 0.85f, 0.3f}, box{0.3f, 0.85f, 0.95f}, bad{1.0f, 0.25f, 0.25f};
    // Larger elements first (a dialog's background under its buttons),
    // then every outline and label over all images.
    std::vector<gvm_layout_element> order = rv.elements;
    // Sorts a copy by falling area, so 800x480 (384000) is painted before 100x50 (5000). The sort
    // is stable, so elements of equal area keep their order in the record.
    std::stable_sort(order.begin(), order.end(),
                     [](const gvm_layout_element& a, const gvm_layout_element& b) { return a.w * a.h > b.w * b.h; });
    for (const gvm_layout_element& e : order)
        if (handle_of(e) && e.w > 0 && e.h > 0) blit(cv, e);
    for (const gvm_layout_element& e : order) {
        const bool off = off_screen(e, W, H);
        if (!e.has_size || e.w <= 0 || e.h <= 0) {
            // No extent: a cross marks the corner.
            cv.segment({static_cast<float>(e.x - 4), static_cast<float>(e.y)},
                       {static_cast<float>(e.x + 4), static_cast<float>(e.y)}, 0.7f, off ? bad : label);
            cv.segment({static_cast<float>(e.x), static_cast<float>(e.y - 4)},
                       {static_cast<float>(e.x), static_cast<float>(e.y + 4)}, 0.7f, off ? bad : label);
        } else {
            // Red marks an element off the screen, grey one with an image, and light blue one that
            // has a size but no image.
            outline(cv, e.x, e.y, e.w, e.h, off ? bad : (handle_of(e) ? colour{0.5f, 0.5f, 0.55f} : box));
        }
        // The clamp keeps the label's start inside the frame even when the element is not: at W
        // 800 an element at x 900 gets its label at 792. std::clamp needs low <= high, so W and H
        // must be at least 8.
        cv.text(upper(e.name), static_cast<float>(std::clamp(e.x + 2, 0, W - 8)),
                static_cast<float>(std::clamp(e.y + 2, 0, H - 8)), 1, off ? bad : label);
    }
    // Colours as swatches and size codes as sample text (cell = code),
    // in a legend at the bottom left.
    const float row = 13;
    // The height is summed before drawing because the legend grows upwards from the bottom. The
    // steps added here must match those the two loops below take, or the rows run out of their
    // backing box.
    float legend = static_cast<float>(rv.colours.size()) * row;
    for (const auto& f : rv.fonts)
        legend += packbuild::canvas::text_height(static_cast<float>(std::clamp(f.second, 1, 3))) + 4;
    // With H 480 and three colours the legend is 39 high: rows start at 427, the backing box spans
    // 424 to 468, and the title goes below it at 470.
    float y = static_cast<float>(H) - 14 - legend;
    if (legend > 0)
        cv.fill(0, y - 3, 230, static_cast<float>(H) - 12, {0, 0, 0}, 0.7f, [](float, float) { return true; });
    for (const auto& [name, c] : rv.colours) {
        cv.rounded_rect(4, y, 18, y + 10, 2, from_u32(c));
        cv.text(upper(name), 22, y + 2, 1, label);
        y += row;
    }
    for (const auto& [name, code] : rv.fonts) {
        // The cell is held to 1 to 3, as in the height sum, while the text prints the code itself:
        // code 7 is drawn at cell 3 but reads 7.
        const float cell = static_cast<float>(std::clamp(code, 1, 3));
        cv.text(upper(name) + " " + std::to_string(code), 4, y, cell, label);
        y += packbuild::canvas::text_height(cell) + 4;
    }
    std::string title = key.group + (key.instance.empty() ? "" : " " + key.instance);
    cv.text(upper(title), 4, static_cast<float>(H) - 10, 1, {1, 1, 1});
    const std::vector<uint8_t> bmp = cv.layout_bitmap();
    return packbuild::write_png(path, packbuild::rgba_from_layout(bmp.data(), W, H), error);
}

// Loads skin `skin` of the kit's pack for W x H into the toolkit, runs
// `body`, and takes everything down again.  A table higher than wide takes
// the pack's portrait skin, as the portrait family's loader does.
template <typename Body>
bool with_skin(const std::string& kit, int W, int H, int skin, std::string* error, Body body) {
    char suffix[16];
    gvm_hmi_format_resolution_suffix(W, H, suffix, sizeof suffix);
    // Checked before loading, so that a size the kit lacks is reported with its size and folder
    // rather than as a skin load code.
    if (!fs::exists(fs::path(kit) / ("RES" + std::string(suffix)) / GVM_PACK_FILE_NAME)) {
        *error = "no resource pack for " + std::to_string(W) + "x" + std::to_string(H) + " in " + kit;
        return false;
    }
    // The comparison is strict, so a square table counts as landscape; 480x800 takes the portrait
    // kind.
    const int kind = static_cast<int>(W < H ? GVM_SKIN_KIND_PORTRAIT : GVM_SKIN_KIND_LANDSCAPE);
    // The body runs inside this callback and only after a successful load, since the elements it
    // places and draws take their images from the loaded skin.
    return packbuild::with_skin(fs::absolute(kit).string(), W, H, skin, kind, "gvm-gallery", error, [&](int load) {
        if (load != GVM_SKIN_LOADED) {
            *error = "skin " + std::to_string(skin) + " did not load (" + std::to_string(load) + ")";
            return false;
        }
        return body();
    });
}

// The configuration variants a table run reads: the text-entry panel side
// (field 36), the orientation (field 72) and field 87 (the sound settings'
// voice options).  The first is the frames' own; the others get a frame of
// their own where a group's places differ (`Group_<suffix>.png`), and the
// coverage checks all of them.
struct variant {
    int cfg36, orientation, cfg87;
    // Empty means that no frame is written for the variant; its run still counts in the off-screen
    // check.
    const char* suffix;
};
// The order matters: run_layout_page takes the first row's run for the main frames and matches the
// other runs to these rows by index. The row with orientation -1 has no suffix and so serves the
// coverage alone.
constexpr variant k_variants[] = {
    {0, 1, 0, ""}, {1, 1, 0, "left"}, {0, 0, 0, "orientation0"}, {0, -1, 0, ""}, {0, 1, 1, "cfg87"}};

// The group records of table `t` run alone over the loaded skin in variant v.
std::map<record_key, record_view> run_variant(const gvm_layout_table_info& t, const variant& v) {
    gvm_layout_input in = gvm_hmi_layout_input(t.width, t.height);
    in.cfg36 = static_cast<int16_t>(v.cfg36);
    in.orientation = static_cast<int16_t>(v.orientation);
    in.cfg87 = static_cast<int16_t>(v.cfg87);
    // Both blocks are shared by all runs, so they are cleared first; otherwise a field this table
    // leaves unassigned would still hold the value of an earlier table or variant.
    gvm_hmi_layout_set() = gvm_layout_set{};
    gvm_hmi_layout_apart() = gvm_layout_apart{};
    gvm_hmi_run_layout_table(t.name, in);
    // Must happen before the next run, which clears the blocks these values are read from.
    return collect(t, in);
}

}  // namespace

// For each chosen table and skin: load the skin, run the table in all variants, gather the
// coverage if asked for, then write the frames. It stops at the first failure, and whatever was
// already added to `result` stays there.
bool run_layout_page(const layout_page_options& o, layout_page_result* result, std::string* error) {
    size_t ntables = 0;
    const gvm_layout_table_info* tables = gvm_layout_tables(&ntables);
    std::vector<const gvm_layout_table_info*> chosen;
    for (size_t t = 0; t < ntables; ++t)
        if (o.table == "all" || o.table == tables[t].name) chosen.push_back(&tables[t]);
    if (chosen.empty()) {
        *error = "no table " + o.table;
        return false;
    }
    size_t nfields = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&nfields);
    auto wanted = [&](const std::string& family) {
        return o.families.empty() || std::find(o.families.begin(), o.families.end(), family) != o.families.end();
    };
    const std::vector<int> skins = o.skins.empty() ? std::vector<int>{1} : o.skins;
    for (const gvm_layout_table_info* t : chosen)
        for (const int skin : skins) {
            const bool ok = with_skin(o.kit, t->width, t->height, skin, error, [&]() {
                // Without a colour scheme loaded the block is empty: show each
                // word as a colour of its own so that the swatches tell them apart.
                uint32_t* block = gvm_hmi_scheme_colour_block();
                // One word that is not zero is enough to leave the whole block as it is. The
                // filling comes before the runs, whose colours are collected for the swatches.
                if (std::all_of(block, block + GVM_SCHEME_COLOUR_WORDS, [](uint32_t v) { return v == 0; }))
                    for (size_t k = 0; k < GVM_SCHEME_COLOUR_WORDS; ++k) {
                        // The hue moves on by 47 a word (0, 47, 94 and so on), which keeps
                        // neighbouring words well apart.
                        const colour c = packbuild::hsv(static_cast<float>(k) * 47.0f, 0.6f, 0.95f);
                        // Packed with red lowest, the layout from_u32 unpacks: a component of 0.95
                        // is stored as 242.
                        block[k] = static_cast<uint32_t>(c.r * 255) | static_cast<uint32_t>(c.g * 255) << 8 |
                                   static_cast<uint32_t>(c.b * 255) << 16;
                    }
                std::vector<std::map<record_key, record_view>> runs;
                // Filled in step with k_variants, so runs[v] belongs to k_variants[v]. The vector
                // does not grow after this loop, which keeps the reference to its front valid.
                for (const variant& v : k_variants) runs.push_back(run_variant(*t, v));
                const std::map<record_key, record_view>& records = runs.front();
                // Gathered for the first skin of the list, so that further skins do not repeat the
                // table's lines.
                if (o.coverage && skin == skins.front()) {
                    std::map<std::string, coverage_line> by_family;
                    // -1 means that no row assigns the field; where several rows do, the tag of
                    // the last one stands.
                    std::vector<int> tag(nfields, -1);
                    for (size_t i = 0; i < t->assigned_count; ++i) tag[t->assigned[i].field] = t->assigned[i].tag;
                    std::vector<bool> kept(nfields, false);
                    for (size_t i = 0; i < t->kept_count; ++i) kept[t->kept[i]] = true;
                    const bool named = !o.families.empty();
                    // Each field lands in exactly one of the five counters, so for a family they
                    // add up to its number of fields. An assigned tag goes before the kept mark.
                    for (size_t f = 0; f < nfields; ++f) {
                        coverage_line& c = by_family[fields[f].family];
                        c.table = t->name, c.family = fields[f].family;
                        if (tag[f] == GVM_LAYOUT_GIVEN)
                            ++c.given;
                        else if (tag[f] == GVM_LAYOUT_RULE)
                            ++c.rule;
                        else if (tag[f] == GVM_LAYOUT_GAP)
                            ++c.gap;
                        else if (kept[f])
                            ++c.kept;
                        else {
                            ++c.missing;
                            // Single names are listed just when families were chosen; without a
                            // choice the counters alone tell of missing fields.
                            if (named && wanted(fields[f].family))
                                result->missing.push_back(std::string(t->name) + " " + field_name(fields[f]));
                        }
                    }
                    // Off the screen in any variant, each element once.
                    std::set<std::string> seen;
                    for (const std::map<record_key, record_view>& run : runs)
                        for (const auto& [key, rv] : run) {
                            const std::string group = key.group + (key.instance.empty() ? "" : "#" + key.instance);
                            for (const gvm_layout_element& e : rv.elements) {
                                // The order of the two tests matters: a name enters `seen` only
                                // once it is found off the screen. Were it inserted first, an
                                // element on the screen in the first variant would hide that it
                                // leaves the screen in a later one.
                                if (!off_screen(e, t->width, t->height) || !seen.insert(group + "." + e.name).second)
                                    continue;
                                ++by_family[rv.family].off_screen;
                                if (named && wanted(rv.family))
                                    (e.given ? result->given_off_screen : result->off_screen)
                                        .push_back(std::string(t->name) + " " + group + "." + e.name);
                            }
                        }
                    // Overlaps are looked for in the first variant's records alone, unlike the
                    // off-screen check above.
                    for (const auto& [key, rv] : records) {
                        const std::string group = key.group + (key.instance.empty() ? "" : "#" + key.instance);
                        if (!named || !wanted(rv.family)) continue;
                        // l.a and l.b are indices into the very list passed in, so the names must
                        // be taken from rv.elements in its unsorted order.
                        for (const gvm_layout_overlap& l : gvm_layout_overlaps(rv.elements)) {
                            const std::string line = std::string(t->name) + " " + group + ": " + rv.elements[l.a].name +
                                                     " and " + rv.elements[l.b].name;
                            // A reason attached to the pair marks an overlap the design allows; a
                            // null one puts the pair in the plain list.
                            if (l.why)
                                result->overlaps_by_design.push_back(line + " (" + l.why->reason + ")");
                            else
                                result->overlaps.push_back(line);
                        }
                    }
                    // The map yields the families in name order. Families not wanted were counted
                    // too, but are dropped here.
                    for (auto& [family, line] : by_family)
                        if (wanted(family)) result->coverage.push_back(line);
                }
                // An empty folder asks for no frames, so a run for coverage alone ends here as a
                // success.
                if (o.out.empty()) return true;
                // Frame names carry neither table nor skin, so subfolders keep them from
                // overwriting each other: with "all" and two skins a frame goes to
                // <out>/800x480/skin2/.
                fs::path dir = o.table == "all" ? fs::path(o.out) / t->name : fs::path(o.out);
                if (skins.size() > 1) dir /= "skin" + std::to_string(skin);
                std::error_code ec;
                // The error code form does not throw; if the folder cannot be made, writing the
                // first PNG into it fails and ends the run.
                fs::create_directories(dir, ec);
                for (const auto& [key, rv] : records) {
                    // Groups that have colours or size codes but no positioned element get no
                    // frame.
                    if (!wanted(rv.family) || rv.elements.empty()) continue;
                    const std::string base = key.group + (key.instance.empty() ? "" : "_" + key.instance);
                    if (!draw_record((dir / (base + ".png")).string(), key, rv, t->width, t->height, error))
                        return false;
                    result->frames.push_back((dir / (base + ".png")).string());
                    // Starts at 1 because variant 0 was just drawn as the main frame.
                    for (size_t v = 1; v < runs.size(); ++v) {
                        if (!*k_variants[v].suffix) continue;
                        const auto other = runs[v].find(key);
                        // A group the variant's run did not produce, or one whose places all
                        // match, gets no extra frame.
                        if (other == runs[v].end() || same_places(other->second, rv)) continue;
                        // For group MapButtonsLayout in the variant with cfg36 at 1 this gives
                        // MapButtonsLayout_left.png, next to the main frame.
                        const fs::path path = dir / (base + "_" + k_variants[v].suffix + ".png");
                        if (!draw_record(path.string(), key, other->second, t->width, t->height, error)) return false;
                        result->frames.push_back(path.string());
                    }
                }
                return true;
            });
            if (!ok) return false;
        }
    return true;
}

}  // namespace gallery
