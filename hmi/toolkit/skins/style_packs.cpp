// The map style packs of the resolution folder: render and symbol style
// files paired by the text after their stems, numbered packs first.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "platform/platform.h"

namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which bytes above 127 have where char is
    // signed, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with_dll(const std::string& lowered) {
    // The size test comes first because size() - 4 would wrap for a shorter name.
    return lowered.size() >= 4 && lowered.compare(lowered.size() - 4, 4, ".dll") == 0;
}

// The text after the stem in a lower-cased name, or npos-marked false.
bool after_stem(const std::string& lowered, const char* stem, std::string* rest) {
    // The first occurrence counts and the stem may stand anywhere in the name. The rest keeps the
    // extension, so a stem followed by "_2day.dll" gives "_2day.dll".
    const size_t at = lowered.find(stem);
    if (at == std::string::npos) return false;
    *rest = lowered.substr(at + std::strlen(stem));
    return true;
}

struct candidate {
    // File names as the directory spells them, not lower-cased, since the paths are built from
    // them; number is -1 for a pack without one.
    std::string render, symbol;
    long number;
};

}  // namespace

// The context's stored screen size goes first; while either side is still zero, the display
// surface's size names the folder.
bool gvm_hmi_resolution_folder(char* out, size_t size) {
    int w = 0, h = 0;
    if (const gvm_app_context* ctx = gvm_hmi_get_app_context(); ctx && ctx->screen_width && ctx->screen_height) {
        w = ctx->screen_width;
        h = ctx->screen_height;
    } else {
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, 0);
        // The rectangle's right and bottom edges are inclusive: 0 to 479 is a width of 480.
        w = r.right - r.left + 1;
        h = r.bottom - r.top + 1;
    }
    char suffix[16];
    if (!gvm_hmi_format_resolution_suffix(w, h, suffix, sizeof suffix)) return false;
    // snprintf returns the length it needed, so a path that was cut is reported as false even
    // though out then holds its beginning.
    const int n = std::snprintf(out, size, "%s\\RES%s", gvm_hmi_install_folder_path(), suffix);
    return n > 0 && static_cast<size_t>(n) < size;
}

// The number must follow the render stem and an underscore directly: "_12night.dll" after the stem
// gives 12, "_night.dll" gives -1. A null name also gives -1.
long gvm_hmi_style_pack_number(const char* name) {
    const std::string l = lower(name ? name : "");
    const std::string stem = std::string(GVM_STYLE_RENDER_STEM) + "_";
    const size_t at = l.find(stem);
    if (at == std::string::npos) return -1;
    const char* digits = l.c_str() + at + stem.size();
    if (!std::isdigit(static_cast<unsigned char>(digits[0]))) return -1;
    long n = 0;
    // The bound stops after nine significant digits, so n stays at or below 999999999 and fits a
    // 32-bit long.
    for (const char* p = digits; std::isdigit(static_cast<unsigned char>(*p)) && n < 100000000; ++p)
        n = n * 10 + (*p - '0');
    return n;
}

// A list that is not null must have room for GVM_STYLE_PACK_MAX records, as all of them are
// cleared first; a null list only counts. The result is 0, with count untouched, when the folder
// cannot be listed or holds no .dll file. It is 1 with a count of 0 when there are such files but
// no pair.
int gvm_hmi_list_style_packs(gvm_style_pack* list, int16_t* count) {
    if (list) std::memset(list, 0, sizeof(gvm_style_pack) * GVM_STYLE_PACK_MAX);
    char folder[GVM_STYLE_PATH_BYTES];
    std::vector<plat_dir_entry> entries;
    if (!gvm_hmi_resolution_folder(folder, sizeof folder) || !plat_list_directory(folder, &entries)) return 0;
    // The platform lists by name; the pairing must not depend on it.
    std::sort(entries.begin(), entries.end(),
              [](const plat_dir_entry& a, const plat_dir_entry& b) { return a.name < b.name; });
    std::vector<std::string> renders, symbols;
    bool any = false;
    for (const plat_dir_entry& e : entries) {
        const std::string l = lower(e.name);
        if (e.is_dir || !ends_with_dll(l)) continue;
        any = true;
        // The render stem is tested first, so a name holding both stems counts as a render file.
        if (l.find(GVM_STYLE_RENDER_STEM) != std::string::npos)
            renders.push_back(e.name);
        else if (l.find(GVM_STYLE_SYMBOL_STEM) != std::string::npos)
            symbols.push_back(e.name);
    }
    if (!any) return 0;
    std::vector<candidate> found;
    // Each render file takes the first symbol file, in name order, with the same text after its
    // stem. One without a partner is dropped.
    for (const std::string& r : renders) {
        std::string a, b;
        after_stem(lower(r), GVM_STYLE_RENDER_STEM, &a);
        for (const std::string& s : symbols)
            if (after_stem(lower(s), GVM_STYLE_SYMBOL_STEM, &b) && b == a) {
                found.push_back({r, s, gvm_hmi_style_pack_number(r.c_str())});
                break;
            }
    }
    // Numbered packs by number, then the others by name (stable: by name
    // within one number).
    std::stable_sort(found.begin(), found.end(), [](const candidate& x, const candidate& y) {
        // Without this test the -1 of unnumbered packs would sort them to the front; numbers 10,
        // -1 and 2 come out as 2, 10, -1.
        if ((x.number < 0) != (y.number < 0)) return x.number >= 0;
        return x.number < y.number;
    });
    int16_t n = 0;
    for (const candidate& c : found) {
        // n counts only the packs kept, so one skipped below for its path length does not use up a
        // place.
        if (n >= GVM_STYLE_PACK_MAX) break;
        gvm_style_pack p{};
        const int a = std::snprintf(p.render_path, sizeof p.render_path, "%s\\%s", folder, c.render.c_str());
        const int b = std::snprintf(p.symbol_path, sizeof p.symbol_path, "%s\\%s", folder, c.symbol.c_str());
        // A path that does not fit its field would name another file.
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= sizeof p.render_path ||
            static_cast<size_t>(b) >= sizeof p.symbol_path)
            continue;
        if (list) list[n] = p;
        ++n;
    }
    if (count) *count = n;
    return 1;
}
