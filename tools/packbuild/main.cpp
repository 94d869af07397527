// navi-packbuild: resource packs from a manifest, and their dump.
//
//   navi-packbuild --kit FOLDER [--cache] [--fixture]
//       the demo packs into every resolution folder under FOLDER, with the
//       colour scheme file and the start-up pictures
//   navi-packbuild --out FILE [--manifest FILE] [--class N] [--skins 0,1,..]
//                  [--raw] [--fixture] [--cache FILE] [--damage NAME[:OFFSET]]
//       one pack for a resolution class (the demo manifest unless given)
//   --fixture: every skin image one opaque colour naming its record offset
//       (offset / 8 as RGB565), for the screen tests' frame checks
//   navi-packbuild --dump PACK --skin N --kind K --out FOLDER
//       loads skin N of kind K (1 landscape, 2 portrait) with the navigator's
//       loader and writes its images and image tables as PNG
//   navi-packbuild --help-pack DESC --out FOLDER [--skin N] [--damaged]
//       the help pack "NaviHelp_<N>.dll" (skin 1 unless given) of a text
//       description into FOLDER; with --damaged also every damaged variant
//       the reader's tests walk, as "<damage>.dll"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/screens/help/help_pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/packbuild/lib/help_pack_builder.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_dump.h"
#include "tools/packbuild/lib/skin_files.h"

namespace {

using namespace packbuild;

// The defaults serve a wrong call: text on stderr and the bad-usage code. --help passes stdout and
// 0 instead, so its text can be piped and counts as success.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-packbuild --kit FOLDER [--cache] [--fixture]\n"
                 "       navi-packbuild --out FILE [--manifest FILE] [--class N] [--skins 0,1,..] [--raw]\n"
                 "                      [--fixture] [--cache FILE] [--damage NAME[:OFFSET]]\n"
                 "       navi-packbuild --dump PACK --skin N --kind 1|2 --out FOLDER\n"
                 "       navi-packbuild --help-pack DESC --out FOLDER [--skin N] [--damaged]\n");
    return code;
}

// For work that failed after the command line was accepted; exit code 1 keeps it apart from the 2
// returned for an input file that cannot be read.
int fail(const std::string& why) {
    std::fprintf(stderr, "navi-packbuild: %s\n", why.c_str());
    return 1;
}

// Leaves *out untouched on failure, so a default already there survives. The bounds must fit an
// int, or the cast below would cut the value.
bool number(const std::string& text, long long lo, long long hi, int* out) {
    long long v = 0;
    if (!gvm_cli_number(text.c_str(), lo, hi, v)) return false;
    *out = static_cast<int>(v);
    return true;
}

// Reads NAME or NAME:OFFSET: "bad_record:64" sets the fault bad_record and damage_at 64. Without a
// colon, substr gets npos and takes the whole text as the name, and damage_at keeps its default 0.
// The fault is already set when a bad offset makes this return false, so *o counts only on true.
bool parse_damage(const std::string& text, write_options* o) {
    static const std::map<std::string, damage> k_names = {{"bad_tag", damage::bad_tag},
                                                          {"bad_image_flag", damage::bad_image_flag},
                                                          {"bad_picture_flag", damage::bad_picture_flag},
                                                          {"bad_picture_length", damage::bad_picture_length},
                                                          {"long_picture", damage::long_picture},
                                                          {"strips_over_room", damage::strips_over_room},
                                                          {"short_strip", damage::short_strip},
                                                          {"bad_record", damage::bad_record},
                                                          {"long_record", damage::long_record},
                                                          {"skin_table_outside", damage::skin_table_outside}};
    const size_t colon = text.find(':');
    auto it = k_names.find(text.substr(0, colon));
    if (it == k_names.end()) return false;
    o->fault = it->second;
    return colon == std::string::npos || number(text.substr(colon + 1), 0, 25384, &o->damage_at);
}

// "0,1,..": skin ids 0..65535.
bool parse_skins(const std::string& text, std::vector<uint32_t>* ids) {
    // Drops ids the caller's list already holds, so --skins replaces a default list and does not
    // add to it.
    ids->clear();
    std::istringstream in(text);
    // An empty item between two commas reaches number() as an empty text; ids read before a
    // rejected item stay in the list, which is valid only when this returns true.
    for (std::string id; std::getline(in, id, ',');) {
        int v = 0;
        if (!number(id, 0, 65535, &v)) return false;
        ids->push_back(static_cast<uint32_t>(v));
    }
    // getline yields no item after a final comma, so "0,1," would pass as two ids without the
    // second test. The empty() test comes first and keeps back() from being called on an empty
    // text.
    return !ids->empty() && text.back() != ',';
}

// The --out form: manifest text to entries, entries to a pack, the pack to bytes, the bytes to a
// file, then the cache file if asked for. `a` must have passed main's checks, because the results
// of the number and list parsers are ignored here.
int build_one(const std::map<std::string, std::string>& a) {
    std::string text = demo_manifest(), error;
    build_options o;
    if (a.count("manifest")) {
        if (!gvm_cli_read_file(a.at("manifest"), &text)) return 2;
        // The folder of the manifest goes along as the source folder: "art/demo.txt" gives "art".
        // The built-in manifest leaves this option at its default.
        o.source_folder = std::filesystem::path(a.at("manifest")).parent_path().string();
    }
    if (a.count("class")) number(a.at("class"), 0, 11, &o.resolution_class);
    if (a.count("skins")) parse_skins(a.at("skins"), &o.skin_ids);
    o.fixture = a.count("fixture") > 0;
    write_options w;
    if (a.count("damage")) parse_damage(a.at("damage"), &w);
    std::vector<manifest_entry> m;
    pack p;
    std::vector<uint8_t> bytes;
    if (!parse_manifest(text, &m, &error) || !build_pack(m, o, &p, &error)) return fail(error);
    // Has to stand between build_pack, which fills `p`, and write_pack, which gets the flags with
    // it. --raw switches the images and the picture together.
    if (a.count("raw")) p.image_flag = p.picture_flag = GVM_PACK_RAW;
    if (!write_pack(p, w, &bytes, &error) || !write_file(a.at("out"), bytes, &error)) return fail(error);
    std::printf("%s: %zu bytes, %zu skins\n", a.at("out").c_str(), bytes.size(), p.skins.size());
    if (!a.count("cache")) return 0;
    std::vector<cache_entry> entries;
    // Takes the ids in their given order until the cache file's entries are used up, in landscape
    // only; further skins are still in the pack but not in the cache file.
    for (uint32_t id : o.skin_ids)
        if (entries.size() < GVM_BITMAP_CACHE_ENTRIES) entries.push_back({id, GVM_SKIN_KIND_LANDSCAPE});
    // `bytes` is used again, as the pack is on disk by now. A failure here returns 1 but leaves
    // that pack file in place.
    if (!write_cache_file(p, entries, &bytes, &error) || !write_file(a.at("cache"), bytes, &error)) return fail(error);
    std::printf("%s: %zu bytes\n", a.at("cache").c_str(), bytes.size());
    return 0;
}

// Needs dump, skin, kind and out in `a`, which main makes sure of before the call; at() would
// throw for a missing one.
int dump(const std::map<std::string, std::string>& a) {
    int skin = 0, kind = 0;
    number(a.at("skin"), 0, 65535, &skin);
    number(a.at("kind"), 1, 2, &kind);
    // Tested before the loader runs, so a wrong path is reported with the system's own reason and
    // not as a failed load.
    if (struct stat st{}; ::stat(a.at("dump").c_str(), &st) != 0)
        return gvm_cli_bad_file(a.at("dump"), std::strerror(errno));
    if (std::error_code ec; std::filesystem::is_directory(a.at("dump"), ec))
        return gvm_cli_bad_file(a.at("dump"), "a folder, not a file");
    dump_result r;
    std::string error;
    // Two results are kept apart: `ok` tells whether the dump itself worked, r.load how the loader
    // judged the pack. The load line is printed in both cases, and a load code other than 0 still
    // ends with exit code 1.
    const bool ok = dump_pack(a.at("dump"), skin, kind, a.at("out"), &r, &error);
    std::printf("load %d (%s)\n", r.load, gvm_hmi_skin_load_words(r.load));
    if (!ok) return fail(error);
    if (r.load != 0) return 1;
    std::printf("cache bytes %zu%s\nimages %d\n", r.cache_bytes, r.from_cache_file ? " (from GuiBitmap.dll)" : "",
                r.images);
    return 0;
}

// The help pack of a description (and its damaged variants) into a folder.
int help_pack_from(const std::map<std::string, std::string>& a) {
    std::string text, error;
    if (!gvm_cli_read_file(a.at("help-pack"), &text)) return 2;
    help_pack p;
    // Passed to the parser with the text, so that the description's own folder is known to it.
    const std::string folder = std::filesystem::path(a.at("help-pack")).parent_path().string();
    if (!parse_help_description(text, folder, &p, &error)) return fail(a.at("help-pack") + ": " + error);
    int skin = 1;
    if (a.count("skin")) number(a.at("skin"), 0, 65535, &skin);
    std::error_code ec;
    // The error code is dropped on purpose of the flow below: an unusable folder makes the first
    // write fail, and that is what gets reported.
    std::filesystem::create_directories(a.at("out"), ec);
    // Builds one variant from the same parsed `p` and writes it under `name`; on failure the
    // reason is left in the captured `error` for the caller to print.
    auto write = [&](const std::string& name, help_damage d) {
        std::vector<uint8_t> bytes;
        const std::string path = (std::filesystem::path(a.at("out")) / name).string();
        if (!help_pack_bytes(p, &bytes, &error, d) || !write_file(path, bytes, &error)) return false;
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
        return true;
    };
    if (!write(std::string(GVM_HELP_PACK_NAME) + "_" + std::to_string(skin) + ".dll", help_damage::none))
        return fail(error);
    // The intact pack is written first, then one file per known damage. The first failure ends the
    // run and leaves the files written so far.
    if (a.count("damaged"))
        for (const help_damage_name& d : help_damages())
            if (!write(std::string(d.name) + ".dll", d.damage)) return fail(error);
    return 0;
}

}  // namespace

// Works in passes: collect the options into a map, check every value, make sure only one form is
// asked for, then run that form. The forms rely on this order, since they read the map again
// without checking it.
int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-packbuild";
    if (argc == 1) return usage();
    static const char* const k_valued[] = {"kit",    "out",  "manifest", "class", "skins",    "cache",
                                           "damage", "dump", "skin",     "kind",  "help-pack"};
    // Keyed by the option name without its dashes; an option given twice keeps the last value.
    std::map<std::string, std::string> a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        // rfind with position 0 can match only at the start, so this asks whether the argument
        // begins with two dashes.
        if (arg.rfind("--", 0) != 0) return gvm_cli_unknown(k_tool, argv[i]);
        const std::string key = arg.substr(2);
        bool valued = false;
        for (const char* v : k_valued) valued = valued || key == v;
        // --cache is a plain switch with --kit but names a file with --out, and the form may not
        // be known yet. It counts as a switch when it is the last argument or another option
        // follows: "--cache --fixture" stores an empty value.
        if (key == "cache" && (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0))
            a[key] = "";
        else if (valued)
            a[key] = gvm_cli_take_value(k_tool, argc, argv, &i, key == "kit" || key == "dump" ? "FOLDER" : "VALUE");
        else if (key == "raw" || key == "fixture" || key == "damaged")
            a[key] = "";
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    // Every value is checked before anything is written.
    int v = 0;
    // These hold the parsed values only for the checks; build_one parses the same texts again into
    // its own options.
    std::vector<uint32_t> ids;
    write_options w;
    if (a.count("class") && !number(a.at("class"), 0, 11, &v))
        return gvm_cli_bad_number(k_tool, "--class", a.at("class").c_str(), 0, 11);
    if (a.count("skins") && !parse_skins(a.at("skins"), &ids))
        return gvm_cli_bad(k_tool, "--skins", a.at("skins").c_str(), "wants skin ids from 0 to 65535, comma separated");
    if (a.count("damage") && !parse_damage(a.at("damage"), &w))
        return gvm_cli_bad(k_tool, "--damage", a.at("damage").c_str(),
                           "wants a damage name (bad_tag, short_strip, ...) and an offset from 0 to 25384");
    if (a.count("skin") && !number(a.at("skin"), 0, 65535, &v))
        return gvm_cli_bad_number(k_tool, "--skin", a.at("skin").c_str(), 0, 65535);
    if (a.count("kind") && !number(a.at("kind"), 1, 2, &v))
        return gvm_cli_bad(k_tool, "--kind", a.at("kind").c_str(), "wants 1 (landscape) or 2 (portrait)");
    // --out is a form of its own only without --dump and --help-pack, which use it as their target
    // folder. "--dump P --out F" counts 1, while "--kit A --out B" counts 2 and is refused.
    const int forms = static_cast<int>(a.count("dump") + a.count("kit") + a.count("help-pack")) +
                      (a.count("out") && !a.count("dump") && !a.count("help-pack") ? 1 : 0);
    if (forms > 1)
        return gvm_cli_bad(k_tool,
                           a.count("dump")  ? "--dump"
                           : a.count("kit") ? "--kit"
                                            : "--help-pack",
                           nullptr, "one form at a time (--help)");
    if (a.count("help-pack")) {
        if (!a.count("out")) return gvm_cli_missing(k_tool, "--out", "--help-pack writes into a folder");
        return help_pack_from(a);
    }
    if (a.count("dump")) {
        if (!a.count("skin")) return gvm_cli_missing(k_tool, "--skin", "--dump loads skin N");
        if (!a.count("kind")) return gvm_cli_missing(k_tool, "--kind", "--dump loads a skin of kind 1 or 2");
        if (!a.count("out")) return gvm_cli_missing(k_tool, "--out", "--dump writes its pictures into a folder");
        return dump(a);
    }
    if (a.count("kit")) {
        std::vector<std::string> written;
        std::string error;
        // The packs come first and the skin files are skipped if they fail. Both calls get the
        // same list, printed only after both succeed. For --cache just its presence matters in
        // this form.
        if (!write_demo_packs(a.at("kit"), a.count("cache") > 0, &written, &error, {}, a.count("fixture") > 0) ||
            !write_demo_skin_files(a.at("kit"), &written, &error))
            return fail(error);
        for (const std::string& w : written) std::printf("%s\n", w.c_str());
        return 0;
    }
    if (a.count("out")) {
        // The empty value that --kit accepts is refused here, because build_one would use it as
        // the path of the cache file.
        if (a.count("cache") && a.at("cache").empty())
            return gvm_cli_bad(k_tool, "--cache", nullptr, "wants a value (FILE) with --out");
        return build_one(a);
    }
    return gvm_cli_missing(k_tool, "--out", "--kit FOLDER, --out FILE or --dump PACK names the form");
}
