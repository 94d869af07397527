/*
 * Turns a parsed manifest into the pictures of a pack and, for the demo kit, into finished files
 * on disk. build_pack walks the entries once for the pack picture and the strips and then once per
 * skin, and each image goes through build_image, which finds the size, fills the pixels and stamps
 * them last. The resolution class matters only for the sizes, so write_demo_packs can build once
 * per distinct set of sizes and write the same bytes into several folders. Failures return false
 * with the reason in error and may leave the output partly filled.
 */
#include "tools/packbuild/lib/pack_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "shell/params/config_file.h"
#include "tools/packbuild/lib/art.h"
#include "tools/packbuild/lib/png_io.h"

namespace packbuild {
namespace {

// Images of a run lie 8 bytes apart, so image 2 of a run at 100 is stamped 116. The picture and
// the strips have no record offset and get reserved numbers instead.
uint16_t stamp_offset(const manifest_entry& e, int k) {
    if (e.what == entry_kind::picture) return STAMP_PICTURE;
    if (e.what == entry_kind::strip) return static_cast<uint16_t>(STAMP_STRIP + e.strip);
    return static_cast<uint16_t>(e.at + 8 * k);
}

std::string image_name(const manifest_entry& e, int k) {
    if (e.what == entry_kind::image) return e.names[static_cast<size_t>(k)];
    return std::to_string(k);
}

bool value_entry(const manifest_entry& e, skin& s, std::string* error) {
    std::vector<uint8_t> bytes(static_cast<size_t>(e.value_bytes));
    // A 2-byte value is signed (-32768 to 32767), any other width takes the unsigned 32-bit range.
    const int64_t lo = e.value_bytes == 2 ? INT16_MIN : 0, hi = e.value_bytes == 2 ? INT16_MAX : UINT32_MAX;
    if (e.value < lo || e.value > hi) {
        *error = "manifest line " + std::to_string(e.line) + ": value out of range";
        return false;
    }
    // Lowest byte first. Going through uint64_t keeps the shift defined for negative values: -2 in
    // two bytes becomes FE FF.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(uint64_t(e.value) >> (8 * i));
    s.values[e.at] = bytes;
    return true;
}

// Goes through the manifest in order, so for values too the last entry at an offset stands.
// Picture and strip entries are skipped here because build_pack handles them once for the whole
// pack.
bool build_skin(const std::vector<manifest_entry>& m, const build_options& o, uint32_t id, uint32_t kind, skin* s,
                std::string* error) {
    s->id = id;
    s->kind = kind;
    for (const manifest_entry& e : m) {
        if (e.what == entry_kind::value && !value_entry(e, *s, error)) return false;
        if (e.what != entry_kind::image) continue;
        for (int k = 0; k < e.count; ++k) {
            image img;
            if (!build_image(e, k, o.resolution_class, id, kind, o.source_folder, &img, error, o.fixture)) return false;
            // A later declaration of the same slot wins.
            s->images[e.at + 8 * k] = std::move(img);
        }
    }
    return true;
}

}  // namespace

// The pixels come from the first source that applies: the fixture colour (images only), the PNG,
// then the generator. The picture and the strips keep their real art even with fixture set.
bool build_image(const manifest_entry& e, int k, int resolution_class, uint32_t skin_id, uint32_t kind,
                 const std::string& source_folder, image* out, std::string* error, bool fixture) {
    const std::string where = "manifest line " + std::to_string(e.line) + ": ";
    if (!size_for(e, resolution_class, kind, &out->width, &out->height)) {
        *error = where + "no size for resolution class " + std::to_string(resolution_class);
        return false;
    }
    const std::string name = image_name(e, k);
    if (fixture && e.what == entry_kind::image) {
        const uint16_t colour = fixture_colour(e.at + 8 * k);
        // Layout pixels take 3 bytes each, so a 10x4 image needs 120. The 16-bit colour goes low
        // byte first: 0x1234 gives 31, 0x34, 0x12.
        out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height) * 3);
        for (size_t i = 0; i < out->pixels.size(); i += 3) {
            out->pixels[i] = 31;
            out->pixels[i + 1] = static_cast<uint8_t>(colour);
            out->pixels[i + 2] = static_cast<uint8_t>(colour >> 8);
        }
    } else if (!e.png.empty()) {
        rgba_image src;
        const std::filesystem::path path = std::filesystem::path(source_folder) / e.png;
        if (!read_png(path.string(), &src, error)) return false;
        out->pixels = layout_from_rgba(src, out->width, out->height);
    } else {
        art_request r;
        r.generator = e.generator;
        r.params = e.params;
        r.name = name;
        r.index = k;
        r.width = out->width;
        r.height = out->height;
        r.skin = static_cast<int>(skin_id);
        r.kind = kind;
        if (!render_art(r, &out->pixels, error)) {
            *error = where + *error;
            return false;
        }
    }
    // Has to come after all three ways of filling the pixels, since each of them would overwrite
    // the stamp.
    write_stamp(out->pixels, {stamp_offset(e, k), static_cast<uint8_t>(skin_id), static_cast<uint8_t>(kind), name});
    return true;
}

// Skins are stored kind by kind: with the default options landscape 0 to 3 come first, then
// portrait 0 to 3, eight in all. Picture and strips belong to no skin and are built as skin 0,
// landscape.
bool build_pack(const std::vector<manifest_entry>& m, const build_options& o, pack* out, std::string* error) {
    *out = {};
    for (const manifest_entry& e : m) {
        if (e.what == entry_kind::picture &&
            !build_image(e, 0, o.resolution_class, 0, GVM_SKIN_KIND_LANDSCAPE, o.source_folder, &out->picture, error))
            return false;
        if (e.what != entry_kind::strip) continue;
        // Strips are numbered from 1 in the manifest, so e.strip must be 1 or 2 here; strip 2 goes
        // to index 1.
        icon_strip& s = out->strips[static_cast<size_t>(e.strip - 1)];
        s.icons.assign(GVM_STRIP_ICONS, {});
        for (int k = 0; k < GVM_STRIP_ICONS; ++k)
            if (!build_image(e, k, o.resolution_class, 0, GVM_SKIN_KIND_LANDSCAPE, o.source_folder,
                             &s.icons[static_cast<size_t>(k)], error))
                return false;
        // All icons come from one entry with the same class and kind, so the first one's size
        // holds for the strip; write_strip refuses a strip of mixed sizes.
        s.icon_width = s.icons[0].width;
        s.icon_height = s.icons[0].height;
    }
    for (uint32_t kind : o.kinds)
        for (uint32_t id : o.skin_ids) {
            out->skins.emplace_back();
            if (!build_skin(m, o, id, kind, &out->skins.back(), error)) return false;
        }
    return true;
}

std::vector<resolution_folder> resolution_folders() {
    std::vector<resolution_folder> out;
    std::set<std::string> seen;
    for (const gvm_config_resolution& r : GVM_CONFIG_RESOLUTIONS) {
        char name[32];
        // The longer side comes first, so 800x480 and 480x800 give the same name and the set below
        // keeps only the first, with its class.
        std::snprintf(name, sizeof name, GVM_CONFIG_RES_FOLDER_FORMAT, std::max(r.width, r.height),
                      std::min(r.width, r.height));
        if (seen.insert(name).second) out.push_back({name, r.id});
    }
    return out;
}

namespace {

// The sizes a class gives every entry: classes with equal sizes get equal
// packs.
std::string size_signature(const std::vector<manifest_entry>& m, int resolution_class) {
    // An image of 40x30 in landscape and 30x40 in portrait adds "40x30,30x40,". Both kinds must be
    // in the key because a pack holds skins of both. If build_image ever uses the class for more
    // than the size, this key has to grow too.
    std::string s;
    for (const manifest_entry& e : m)
        for (uint32_t kind : {GVM_SKIN_KIND_LANDSCAPE, GVM_SKIN_KIND_PORTRAIT}) {
            int w = 0, h = 0;
            if (e.what != entry_kind::value) size_for(e, resolution_class, kind, &w, &h);
            s += std::to_string(w) + "x" + std::to_string(h) + ",";
        }
    return s;
}

}  // namespace

bool write_demo_packs(const std::string& out, bool with_cache, std::vector<std::string>* written, std::string* error,
                      const std::vector<std::string>& only, bool fixture) {
    std::vector<manifest_entry> m;
    if (!parse_manifest(demo_manifest(), &m, error)) return false;
    // Classes with equal sizes share their files; only the written bytes are
    // kept between classes, each class's pictures are let go once written.
    struct written_pack {
        std::vector<uint8_t> bytes, cache;
    };
    std::map<std::string, written_pack> built;
    for (const resolution_folder& f : resolution_folders()) {
        if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
        written_pack& w = built[size_signature(m, f.resolution_class)];
        // Empty bytes mark a signature not built yet; a written pack has at least its header and
        // is never empty.
        if (w.bytes.empty()) {
            build_options o;
            o.resolution_class = f.resolution_class;
            o.fixture = fixture;
            pack p;
            if (!build_pack(m, o, &p, error) || !write_pack(p, {}, &w.bytes, error)) return false;
            if (with_cache) {
                std::vector<cache_entry> entries;
                // These ids and the kind must be among the skins build_pack made from the default
                // options, or write_cache_file fails.
                for (uint32_t id = 0; id < 4; ++id) entries.push_back({id, GVM_SKIN_KIND_LANDSCAPE});
                if (!write_cache_file(p, entries, &w.cache, error)) return false;
            }
        }
        const std::filesystem::path dir = std::filesystem::path(out) / f.name;
        std::error_code ec;
        // An existing folder is fine. If it cannot be made, write_file below fails and names the
        // path.
        std::filesystem::create_directories(dir, ec);
        const std::string path = (dir / GVM_PACK_FILE_NAME).string();
        if (!write_file(path, w.bytes, error)) return false;
        written->push_back(path);
        if (!with_cache) continue;
        const std::string cache = (dir / GVM_BITMAP_CACHE_FILE_NAME).string();
        if (!write_file(cache, w.cache, error)) return false;
        written->push_back(cache);
    }
    return true;
}

}  // namespace packbuild
