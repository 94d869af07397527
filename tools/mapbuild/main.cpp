// navi-mapbuild: writes the demo map data set, or inspects a map data set.
//
//   navi-mapbuild --out FOLDER            write the demo set into FOLDER
//   navi-mapbuild --inspect FOLDER        print header, sub-files, levels, parcel index
//   navi-mapbuild --verify FOLDER         write the demo set, then read every block back
//                                         and compare it byte for byte with the model
//   navi-mapbuild --inspect FOLDER --dump CLASS PARCEL SLOT FILE
//                                         also write that block, as read back, to FILE
//   navi-mapbuild --city FOLDER           write the demo city's set
//   navi-mapbuild --country FOLDER --links N --seed S
//                                         write the synthetic country network (N level-1 links)
//   navi-mapbuild --country-list FILE --links N --seed S
//                                         write the synthetic country's roads as a road list
//   navi-mapbuild --import LIST FOLDER [--shift-east DEG]
//                                         write the networks of a road list
//   navi-mapbuild --import-osm EXTRACT FOLDER [--shift-east DEG]
//                                         write the networks of an OpenStreetMap extract
//   navi-mapbuild --roads FOLDER X Y      nearest road, the links at its node nearest the point with
//                                         what guidance reads of them and of the node, road walk
//   navi-mapbuild --roads FOLDER PLACE    the same at a named place of the demo city
//   navi-mapbuild --arms FOLDER X Y | FOLDER PLACE
//                                         the road-arm record of every link at the node nearest the
//                                         point, and the node's type and text, as guidance reads them
//   navi-mapbuild --where FOLDER X Y      district and its parents, position code, nearest stations
//   navi-mapbuild --poi FOLDER X Y        the POI index of the province there, first POIs from index and map
//   navi-mapbuild --search FOLDER X Y [--scan] KEYWORD...  the keywords typed one after another in the POI
//                                         index there (terms separated by spaces; --scan: without the
//                                         character index)
//   navi-mapbuild --crossings FOLDER X Y ROAD    a road of that name in the crossing index there and its crossings
//   navi-mapbuild --command FOLDER X Y [MODE [VX VY]...]   the navigation command to X Y (via points VX VY)
//   navi-mapbuild --dest-file FOLDER X Y [MODE [VX VY]...] the same written as FOLDER/dest.brv
//   navi-mapbuild --districts FOLDER CODE [KEYWORD]
//                                         districts (CODE, -1, -2, -3) or categories (C and a code)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/cli_number.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/nav_command.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/mapbuild/lib/reports/arms_report.h"
#include "tools/mapbuild/lib/reports/map_report.h"
#include "tools/mapbuild/lib/reports/nearby_report.h"
#include "tools/mapbuild/lib/reports/place_report.h"
#include "tools/mapbuild/lib/reports/poi_report.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/reports/search_report.h"
#include "tools/mapbuild/lib/roads/road_import.h"
#include "tools/mapbuild/lib/roads/road_list.h"

namespace {

constexpr char k_tool[] = "navi-mapbuild";

int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(
        to,
        "usage: navi-mapbuild --out FOLDER | --verify FOLDER |\n"
        "       navi-mapbuild --inspect FOLDER [--dump CLASS PARCEL SLOT FILE]\n"
        "       navi-mapbuild --city FOLDER | --roads FOLDER X Y | --roads FOLDER PLACE | --where FOLDER X Y\n"
        "       navi-mapbuild --arms FOLDER X Y | --arms FOLDER PLACE\n"
        "       navi-mapbuild --country FOLDER --links N --seed S   (N from 10000 to 2000000)\n"
        "       navi-mapbuild --country-list FILE --links N --seed S\n"
        "       navi-mapbuild --import LIST FOLDER [--shift-east DEG] | --import-osm EXTRACT FOLDER [--shift-east "
        "DEG]\n"
        "         EXTRACT: .osm.pbf, .osm.gz, .osm.bz2 or .osm; DEG: degrees east, -360 to 360\n"
        "       navi-mapbuild --poi FOLDER X Y | --districts FOLDER CODE [KEYWORD]\n"
        "       navi-mapbuild --search FOLDER X Y [--scan] KEYWORD... | --crossings FOLDER X Y ROAD\n"
        "       navi-mapbuild --command FOLDER X Y [MODE [VX VY]...] | --dest-file FOLDER X Y [MODE [VX VY]...]\n"
        "         MODE: -1 show the point, 0 to 4 the route mode (default 0); at most two via points\n"
        "         CODE: a district code, -1 provinces with data, -2 all, -3 without children;\n"
        "               C and a code lists categories (C-1 top level, C-2 all, C-3 without children)\n"
        "         KEYWORD: ASCII matches the GBK name and its forms, other text the name,\n"
        "                  ^ and letters the initial letters\n");
    return code;
}

int write_demo(const std::string& folder) {
    std::filesystem::create_directories(folder);
    mapbuild_report report;
    if (mapbuild_write(mapbuild_demo_model(), folder, &report) != 0) {
        std::fprintf(stderr, "navi-mapbuild: %s\n", report.error.c_str());
        return 1;
    }
    std::printf("wrote %zu files, %zu stored blocks to %s\n", report.files.size(), report.blocks.size(),
                folder.c_str());
    return 0;
}

int write_city(const std::string& folder) {
    std::string error;
    mapbuild_report report;
    mapbuild_road_network net;
    if (mapbuild_write_city_set(folder, &report, &error, &net) != 0) {
        std::fprintf(stderr, "navi-mapbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote the demo city: %zu stored blocks to %s\n", report.blocks.size(), folder.c_str());
    mapbuild_road_summary(net, std::cout);
    return 0;
}

// --country and --country-list: the folder or file, then --links N --seed S.
int write_country(int argc, char** argv, bool as_list) {
    long long links = 0, seed = 0;
    bool have_links = false, have_seed = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--links") {
            links = gvm_cli_take_number(k_tool, argc, argv, &i, 10000, 2000000);
            have_links = true;
        } else if (a == "--seed") {
            seed = gvm_cli_take_number(k_tool, argc, argv, &i, 0, UINT32_MAX);
            have_seed = true;
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (!have_links)
        return gvm_cli_missing(k_tool, "--links", (std::string(argv[1]) + " wants --links N and --seed S").c_str());
    if (!have_seed)
        return gvm_cli_missing(k_tool, "--seed", (std::string(argv[1]) + " wants --links N and --seed S").c_str());
    if (as_list) {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        if (out) mapbuild_write_road_list(mapbuild_country_roads(links, static_cast<uint32_t>(seed)).roads, out);
        if (!out.flush()) {
            std::fprintf(stderr, "navi-mapbuild: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::string error;
    if (mapbuild_write_country_set(argv[2], links, static_cast<uint32_t>(seed), std::cout, &error) != 0) {
        std::fprintf(stderr, "navi-mapbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int verify(const std::string& folder) {
    if (write_demo(folder) != 0) return 1;
    const mapbuild_model model = mapbuild_demo_model();
    size_t checked = 0;
    size_t wrong = 0;
    const int32_t r =
        mapbuild_inspect(folder, std::cout, [&](const mapbuild_block_place& p, const std::vector<uint8_t>& bytes) {
            const auto& parcels = model.classes[static_cast<size_t>(p.data_class)].parcels;
            const auto it = parcels.find(p.parcel);
            const bool same = it != parcels.end() && static_cast<size_t>(p.slot) < it->second.size() &&
                              it->second[static_cast<size_t>(p.slot)] == bytes;
            ++checked;
            if (!same) {
                ++wrong;
                std::printf("block of class %d parcel %u slot %d differs from the model\n", p.data_class, p.parcel,
                            p.slot);
            }
        });
    std::printf("%zu blocks read back, %zu differ\n", checked, wrong);
    return (r == 0 && wrong == 0) ? 0 : 1;
}

int inspect(const std::string& folder, int argc, char** argv) {
    int dump_class = -1;
    unsigned long dump_parcel = 0;
    int dump_slot = -1;
    std::string dump_file;
    if (argc > 3 && std::strcmp(argv[3], "--dump") != 0) return gvm_cli_unknown(k_tool, argv[3]);
    if (argc > 3 && argc < 8) return gvm_cli_bad(k_tool, "--dump", nullptr, "wants a value (CLASS PARCEL SLOT FILE)");
    if (argc > 8) return gvm_cli_unknown(k_tool, argv[8]);
    if (argc == 8) {
        long long v[3] = {};
        static constexpr struct {
            const char* what;
            long long lo, hi;
        } k_fields[3] = {{"--dump CLASS", 0, 4}, {"--dump PARCEL", 0, UINT32_MAX}, {"--dump SLOT", 0, 2}};
        for (int i = 0; i < 3; ++i)
            if (!gvm_cli_number(argv[4 + i], k_fields[i].lo, k_fields[i].hi, v[i]))
                return gvm_cli_bad_number(k_tool, k_fields[i].what, argv[4 + i], k_fields[i].lo, k_fields[i].hi);
        dump_class = static_cast<int>(v[0]);
        dump_parcel = static_cast<unsigned long>(v[1]);
        dump_slot = static_cast<int>(v[2]);
        dump_file = argv[7];
    }
    bool dumped = false;
    const int32_t r =
        mapbuild_inspect(folder, std::cout, [&](const mapbuild_block_place& p, const std::vector<uint8_t>& bytes) {
            if (p.data_class != dump_class || p.parcel != dump_parcel || p.slot != dump_slot) return;
            std::ofstream out(dump_file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            dumped = static_cast<bool>(out);
        });
    if (dump_class >= 0 && !dumped) {
        std::fprintf(stderr, "navi-mapbuild: no block of class %d parcel %lu slot %d\n", dump_class, dump_parcel,
                     dump_slot);
        return 1;
    }
    return r == 0 ? 0 : 1;
}

// --import and --import-osm: the source and the folder, then --shift-east DEG.
int import(const std::string& cmd, int argc, char** argv) {
    double shift = 0;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shift-east") != 0) return gvm_cli_unknown(k_tool, argv[i]);
        const char* v = gvm_cli_take_value(k_tool, argc, argv, &i, "DEG");
        char* end = nullptr;
        shift = std::strtod(v, &end);
        if (end == v || *end != 0 || !(std::abs(shift) <= MAPBUILD_MAX_SHIFT_EAST))
            return gvm_cli_bad(k_tool, "--shift-east", v, "wants degrees from -360 to 360");
    }
    if (cmd == "--import") return mapbuild_import_road_list(argv[2], argv[3], std::cout, std::cerr, shift);
    return mapbuild_import_osm(argv[2], argv[3], std::cout, std::cerr, shift);
}

}  // namespace

// --command and --dest-file: X Y [MODE [VX VY]...].
int nav_command(const std::string& cmd, int argc, char** argv) {
    std::vector<long long> v;
    for (int i = 3; i < argc; ++i) {
        const bool mode = i == 5;
        long long n = 0;
        const long long lo = mode ? -1 : -648000000, hi = mode ? 4 : 648000000;
        const std::string name = cmd + (i == 3 ? " X" : i == 4 ? " Y" : mode ? " MODE" : i % 2 == 0 ? " VX" : " VY");
        if (!gvm_cli_number(argv[i], lo, hi, n)) return gvm_cli_bad_number(k_tool, name.c_str(), argv[i], lo, hi);
        v.push_back(n);
    }
    if (v.size() > 3 && v.size() % 2 == 0)
        return gvm_cli_missing(k_tool, (cmd + " VY").c_str(), "a via point is VX VY");
    std::vector<mapbuild_xy> vias;
    for (size_t i = 3; i + 1 < v.size(); i += 2)
        vias.push_back({static_cast<int32_t>(v[i]), static_cast<int32_t>(v[i + 1])});
    std::string text, error;
    const int32_t mode = v.size() > 2 ? static_cast<int32_t>(v[2]) : 0;
    if (mapbuild_nav_command(argv[2], mode, {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])}, vias, &text,
                             &error) != 0) {
        std::fprintf(stderr, "navi-mapbuild: %s\n", error.c_str());
        return 2;
    }
    if (cmd == "--command") {
        std::printf("%s\n", text.c_str());
        return 0;
    }
    const std::string path = std::string(argv[2]) + "/dest.brv";
    const std::vector<uint8_t> bytes = mapbuild_dest_file(text);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "navi-mapbuild: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s: %s\n", path.c_str(), text.c_str());
    return 0;
}

// The words a form takes after its option: FOLDER and what follows.
struct mapbuild_form {
    const char* option;
    int least, most;    // words after the option
    const char* words;  // their names, for the error
};

constexpr mapbuild_form k_forms[] = {
    {"--out", 1, 1, "FOLDER"},
    {"--verify", 1, 1, "FOLDER"},
    {"--inspect", 1, 6, "FOLDER [--dump CLASS PARCEL SLOT FILE]"},
    {"--city", 1, 1, "FOLDER"},
    {"--country", 1, 1000, "FOLDER --links N --seed S"},
    {"--country-list", 1, 1000, "FILE --links N --seed S"},
    {"--import", 2, 4, "LIST FOLDER [--shift-east DEG]"},
    {"--import-osm", 2, 4, "EXTRACT FOLDER [--shift-east DEG]"},
    {"--roads", 2, 3, "FOLDER X Y | FOLDER PLACE"},
    {"--arms", 2, 3, "FOLDER X Y | FOLDER PLACE"},
    {"--where", 3, 3, "FOLDER X Y"},
    {"--poi", 3, 3, "FOLDER X Y"},
    {"--search", 4, 1000, "FOLDER X Y KEYWORD..."},
    {"--crossings", 4, 4, "FOLDER X Y ROAD"},
    {"--command", 3, 8, "FOLDER X Y [MODE [VX VY]...]"},
    {"--dest-file", 3, 8, "FOLDER X Y [MODE [VX VY]...]"},
    {"--districts", 2, 3, "FOLDER CODE [KEYWORD]"},
};

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    for (int i = 1; i < argc; ++i)
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
    const std::string cmd = argv[1];
    const mapbuild_form* form = nullptr;
    for (const mapbuild_form& f : k_forms)
        if (cmd == f.option) form = &f;
    if (!form) return gvm_cli_unknown(k_tool, argv[1]);
    if (argc - 2 < form->least) return gvm_cli_bad(k_tool, argv[1], nullptr, "wants a value (%s)", form->words);
    if (argc - 2 > form->most) return gvm_cli_unknown(k_tool, argv[2 + form->most]);
    if (cmd == "--out") return write_demo(argv[2]);
    if (cmd == "--verify") return verify(argv[2]);
    if (cmd == "--inspect") return inspect(argv[2], argc, argv);
    if (cmd == "--city") return write_city(argv[2]);
    if (cmd == "--country" || cmd == "--country-list") return write_country(argc, argv, cmd == "--country-list");
    if (cmd == "--import" || cmd == "--import-osm") return import(cmd, argc, argv);
    if (cmd == "--command" || cmd == "--dest-file") return nav_command(cmd, argc, argv);
    if ((cmd == "--roads" || cmd == "--arms") && argc == 4) {
        // A named place of the demo city.
        mapbuild_xy at{};
        if (!mapbuild_city_place(argv[3], &at)) {
            std::string names;
            for (const std::string& n : mapbuild_city_place_names()) names += (names.empty() ? "" : ", ") + n;
            return gvm_cli_bad(k_tool, (cmd + " PLACE").c_str(), argv[3], "no such place of the demo city (%s)",
                               names.c_str());
        }
        const int32_t r = cmd == "--roads" ? mapbuild_road_report(argv[2], at.x, at.y, std::cout)
                                           : mapbuild_arms_report(argv[2], at.x, at.y, std::cout);
        return r == 0 ? 0 : 1;
    }
    if (cmd != "--districts") {
        // Map units: longitudes wrap at 180 degrees, latitudes end at 90.
        long long x = 0, y = 0;
        if (!gvm_cli_number(argv[3], -648000000, 648000000, x))
            return gvm_cli_bad_number(k_tool, (cmd + " X").c_str(), argv[3], -648000000, 648000000);
        if (!gvm_cli_number(argv[4], -324000000, 324000000, y))
            return gvm_cli_bad_number(k_tool, (cmd + " Y").c_str(), argv[4], -324000000, 324000000);
        const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
        if (cmd == "--crossings") return mapbuild_crossings_report(argv[2], px, py, argv[5], std::cout) == 0 ? 0 : 1;
        if (cmd == "--where") {
            const int32_t r = mapbuild_where_report(argv[2], px, py, std::cout);
            return r == 0 && mapbuild_nearby_report(argv[2], px, py, std::cout) == 0 ? 0 : 1;
        }
        if (cmd == "--search") {
            std::vector<std::string> keywords;
            bool scan = false;
            for (int i = 5; i < argc; ++i) {
                if (std::strcmp(argv[i], "--scan") == 0)
                    scan = true;
                else
                    keywords.emplace_back(argv[i]);
            }
            if (keywords.empty()) return gvm_cli_missing(k_tool, "KEYWORD", "--search types one or more keywords");
            return mapbuild_search_report(argv[2], px, py, keywords, scan, std::cout) == 0 ? 0 : 1;
        }
        const int32_t r = cmd == "--roads"  ? mapbuild_road_report(argv[2], px, py, std::cout)
                          : cmd == "--arms" ? mapbuild_arms_report(argv[2], px, py, std::cout)
                                            : mapbuild_poi_report(argv[2], px, py, std::cout);
        return r == 0 ? 0 : 1;
    }
    // A district code, or C and a category code.
    const char* code = argv[3][0] == 'C' || argv[3][0] == 'c' ? argv[3] + 1 : argv[3];
    long long v = 0;
    if (!gvm_cli_number(code, INT32_MIN, INT32_MAX, v))
        return gvm_cli_bad_number(k_tool, "--districts CODE", argv[3], INT32_MIN, INT32_MAX);
    return mapbuild_districts_report(argv[2], argv[3], argc == 5 ? argv[4] : "", std::cout) == 0 ? 0 : 1;
}
