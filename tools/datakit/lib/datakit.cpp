#include "tools/datakit/lib/datakit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "device/customer/input_libraries_abi.h"
#include "device/voice/speech_resource.h"
#include "device/voice/voice_output.h"
#include "engine/base/text/text_encoding.h"
#include "engine/render/3d/config_3d.h"
#include "hmi/screens/help/sample_routes.h"
#include "tools/configbuild/lib/config3d_builder.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/dictbuild/lib/dict_builder.h"
#include "tools/dictbuild/lib/phrase_builder.h"
#include "tools/fontbuild/lib/freetype_glyphs.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/models/city_models.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/packbuild/lib/help_pack_builder.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/skin_files.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

bool build_fonts(const std::string& out, std::string* error, std::string* log) {
    std::string why;
    if (!gvm_fontbuild::build_demo_fonts(out, &why)) {
        *error = "fonts: " + why;
        return false;
    }
    *log += "fonts written\n";
    return true;
}

// The demo city's set, in the kit's root: the program folder, which is the
// data folder the navigator opens its map from.
bool build_map(const std::string& out, std::string* error, std::string* log) {
    mapbuild_report report;
    std::string why;
    if (mapbuild_write_city_set(out, &report, &why) != 0) {
        *error = "map data set: " + why;
        return false;
    }
    *log += "demo city map data set written: " + std::to_string(report.files.size()) + " files, " +
            std::to_string(report.blocks.size()) + " blocks\n";
    // The traffic location file of the map, in the "TMC" folder.
    if (trafficbuild_write_kit_file(out, &why) != 0) {
        *error = "traffic location file: " + why;
        return false;
    }
    *log += std::string("traffic location file written: ") + TRAFFICBUILD_KIT_FILE + "\n";
    // The traffic service of the map's zone: the file list and zone table.
    const int64_t zone = trafficbuild_kit_zone(out, &why);
    if (zone < 0 || trafficbuild_write_kit_service(out, static_cast<uint32_t>(zone), &why) != 0) {
        *error = "traffic file list and zone table: " + why;
        return false;
    }
    *log += "traffic zone " + std::to_string(zone) + ": file list and zone table written\n";
    return true;
}

// A map made elsewhere in the kit's root: a set navi-mapbuild wrote,
// copied file by file (its POI_DATA folder too), or an extract imported
// there.  The demo city's districts, stations, traffic files, demo route and
// demo drive belong to its own map and are left out.
bool build_other_map(const std::string& out, const datakit_map& map, std::string* error, std::string* log) {
    namespace fs = std::filesystem;
    if (!map.osm.empty()) {
        std::ostringstream said, why;
        if (mapbuild_import_osm(map.osm, out, said, why, map.shift_east) != 0) {
            *error = "map data set: " + why.str();
            if (!error->empty() && error->back() == '\n') error->pop_back();
            return false;
        }
        *log += "map data set imported from " + map.osm + "\n";
        return true;
    }
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(map.folder) / "NAVIMAP.BRV", ec)) {
        *error = "map data set: " + map.folder + " holds no NAVIMAP.BRV";
        return false;
    }
    fs::copy(map.folder, out, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = "map data set: cannot copy " + map.folder + " to " + out + ": " + ec.message();
        return false;
    }
    *log += "map data set copied from " + map.folder + "\n";
    return true;
}

// The demo route planned on the kit's map, in the saved route format, for
// the tools, tests and screens that guide along it.
bool build_demo_route(const std::string& out, std::string* error, std::string* log) {
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    std::ostringstream why;
    if (routeplan_save_planned_route(out, d.start.x, d.start.y, {{d.via.x, d.via.y}}, d.destination.x, d.destination.y,
                                     out + "/" + DATAKIT_DEMO_ROUTE, why) != 0) {
        *error = "demo route: " + why.str();
        return false;
    }
    *log += "demo route written\n";
    return true;
}

// The kit's drive log for the receiver stand-in (GVM_COM1=KIT/demo-drive.nmea)
// and the fix replay: the demonstration drive along the demo route, its
// path as NMEA (GGA and RMC once a second) through the track builder, as
// navi-route --drive --nmea-out writes it: the speeds of the roads' kinds,
// a seeded receiver error.
constexpr int32_t k_demo_drive_speed = 50;  // km/h of the drive whose path is taken
constexpr int32_t k_demo_drive_step = 10;   // metres a step
bool build_demo_drive(const std::string& out, std::string* error, std::string* log) {
    routeplan_guide_options o;
    o.map = out;
    o.route_file = out + "/" + DATAKIT_DEMO_ROUTE;
    o.drive = true;
    o.drive_options.speed = k_demo_drive_speed;
    o.drive_options.step = k_demo_drive_step;
    o.drive_options.nmea_out = out + "/" + DATAKIT_DEMO_DRIVE;
    std::ostringstream said, why;
    if (routeplan_guide(o, said, why) != 0) {
        *error = "demo drive: " + why.str();
        return false;
    }
    *log += "demo drive written along the demo route\n";
    return true;
}

// The resource pack of every resolution folder, skins 0 to 3 of both
// orientation kinds.
bool build_packs(const std::string& out, std::string* error, std::string* log) {
    std::vector<std::string> written;
    std::string why;
    if (!packbuild::write_demo_packs(out, false, &written, &why)) {
        *error = "resource packs: " + why;
        return false;
    }
    *log += "resource packs written: " + std::to_string(written.size()) + " folders\n";
    return true;
}

// The keypad dictionary with its five-stroke table, in the program folder.
bool build_dictionary(const std::string& out, std::string* error, std::string* log) {
    std::string why;
    if (!dictbuild_write_demo(out, DICTBUILD_STROKE_SOURCE, &why)) {
        *error = "keypad dictionary: " + why;
        return false;
    }
    *log += "keypad dictionary written\n";
    return true;
}

// The association library's data, in the program folder.
bool build_phrases(const std::string& out, std::string* error, std::string* log) {
    std::string why;
    dictbuild_phrase_stats stats;
    if (!dictbuild_write_phrase_file(DICTBUILD_PHRASE_SOURCE, out + "/" + GVM_PHRASE_DATA, &stats, &why)) {
        *error = "phrase file: " + why;
        return false;
    }
    *log += "phrase file written: " + std::to_string(stats.leading) + " leading characters\n";
    return true;
}

bool write_text(const std::string& path, const std::string& text, std::string* error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.flush();
    if (!f) *error = "cannot write " + path;
    return static_cast<bool>(f);
}

// One configuration file per resolution folder; the program picks the one
// of the screen it finds.  Beside each, the resource pack.  The demo kit
// takes navigation commands from outside (field 13), so that `navi --send`
// works on it as shown; the socket stays in the user's closed runtime folder.
bool build_configs(const std::string& out, std::string* error, std::string* log) {
    std::vector<std::string> written;
    std::string why;
    configbuild_description d = configbuild_default(100);
    if (!configbuild_set(&d, 13, "1")) {
        *error = "configuration: field 13 not taken";
        return false;
    }
    if (!configbuild_write_resolution_set(d, out, &written, &why)) {
        *error = "configuration: " + why;
        return false;
    }
    *log += "configuration files written: " + std::to_string(written.size()) + "\n";
    if (!datakit_write_required(out, written, error)) return false;
    *log += "required files written: resource packs, POI_DATA, " + std::string(GVM_SPEECH_RESOURCE_NAME) + "\n";
    return true;
}

// The voice pack of the demo phrases (Mandarin), the warning tone and the
// speech resource, in place of the empty voice pack.
bool build_voice(const std::string& out, std::string* error, std::string* log) {
    std::vector<voicebuild::list_entry> entries;
    std::string why;
    if (!voicebuild::read_phrase_list(voicebuild::demo_phrase_list(), &entries, &why) ||
        !voicebuild::write_voice_files(out, entries, false, &why)) {
        *error = "voice: " + why;
        return false;
    }
    *log += "voice pack written: " + std::to_string(entries.size()) +
            " phrases, voice/FEDOG.wav, the camera files voice/T10-T13.wav and S040-S160.wav, wav/dcv1001.wav, " +
            std::string(GVM_SPEECH_RESOURCE_NAME) + "\n";
    return true;
}

// The style files: the built-in tables with the demo city's road hierarchy
// (day and night palettes), in the data folder under their plain names.
bool build_styles(const std::string& out, std::string* error, std::string* log) {
    std::string why;
    const std::filesystem::path root(out);
    if (!stylebuild_write(stylebuild_demo(), (root / "symbol.dll").string(), (root / "render.dll").string(), &why)) {
        *error = "style files: " + why;
        return false;
    }
    *log += "style files written\n";
    return true;
}

// The demonstrations' sample routes on the demo city's roads
// ("SampleRoutes.txt", hmi/screens/help/sample_routes.h): five for the
// route demonstration (and the help viewer), four for the 3D one, each a
// few kilometres between points of the city's avenues (km east, north of
// the centre).
struct kit_route {
    int32_t screen;
    int button;
    const char* start;
    double start_east, start_north;
    const char* dest;
    double dest_east, dest_north;
};
constexpr kit_route k_kit_routes[] = {
    {GVM_SCREEN_ROUTE_DEMO, 2, "市中心", 0, 0, "东门大街", 3, 0},
    {GVM_SCREEN_ROUTE_DEMO, 3, "北门广场", 0, 3, "市中心", 0, 0},
    {GVM_SCREEN_ROUTE_DEMO, 4, "西湖路口", -3, 0, "南门大街", 0, -3},
    {GVM_SCREEN_ROUTE_DEMO, 5, "东门大街", 3, 0, "北门广场", 0, 3},
    {GVM_SCREEN_ROUTE_DEMO, 6, "南门大街", 0, -3, "西湖路口", -3, 0},
    {GVM_SCREEN_3D_DEMO, 2, "市中心", 0, 0, "北门广场", 0, 3},
    {GVM_SCREEN_3D_DEMO, 3, "东门大街", 3, 0, "南门大街", 0, -3},
    {GVM_SCREEN_3D_DEMO, 4, "西湖路口", -3, 0, "市中心", 0, 0},
    {GVM_SCREEN_3D_DEMO, 5, "南门大街", 0, -3, "东门大街", 3, 0},
};

}  // namespace

std::string datakit_demo_places_text() {
    std::string text = "# The demonstrations' routes on the demo city: screen,button,start,x,y,destination,x,y\n";
    for (const kit_route& r : k_kit_routes) {
        const mapbuild_xy a = mapbuild_city_km(r.start_east, r.start_north);
        const mapbuild_xy b = mapbuild_city_km(r.dest_east, r.dest_north);
        text += std::to_string(r.screen) + "," + std::to_string(r.button) + "," + r.start + "," + std::to_string(a.x) +
                "," + std::to_string(a.y) + "," + r.dest + "," + std::to_string(b.x) + "," + std::to_string(b.y) + "\n";
    }
    // The landmarks stand on the city's buildings, tallest first, each shown
    // at the scale level the built-in table gives its button.
    text += "# The landmark pages' landmarks on the demo city's buildings: screen,button,x,y,scale level\n";
    const mapbuild_model_files models = mapbuild_city_models();
    std::vector<uint32_t> taken;
    size_t next = 0;
    for (const gvm_landmark& l : gvm_hmi_builtin_landmarks().landmark) {
        while (next < models.entries.size() &&
               std::find(taken.begin(), taken.end(), models.entries[next].geometry_id) != taken.end())
            ++next;
        if (next >= models.entries.size()) break;
        const mapbuild_model_entry& e = models.entries[next];
        taken.push_back(e.geometry_id);
        text += std::to_string(l.screen) + "," + std::to_string(l.button) + "," + std::to_string(e.x) + "," +
                std::to_string(e.y) + "," + std::to_string(l.scale_level) + "\n";
    }
    return text;
}

namespace {

bool build_help(const std::string& out, bool demo_map, std::string* error, std::string* log) {
    std::vector<std::u16string> labels;
    const std::string text = demo_map ? datakit_demo_places_text() : std::string();
    // The viewer's demonstration buttons name the routes the kit drives.
    gvm_sample_routes routes = gvm_hmi_builtin_sample_routes();
    if (demo_map) gvm_hmi_parse_sample_routes(text.data(), text.size(), &routes, nullptr);
    for (int b = 2; b <= 6; ++b)
        if (const gvm_sample_route* r = gvm_hmi_find_sample_route(routes, GVM_SCREEN_ROUTE_DEMO, b))
            labels.push_back(std::u16string(r->start_name) + u" → " + r->dest_name);
    std::vector<std::string> written;
    std::string why;
    if ((demo_map && !write_text(out + "/" + GVM_SAMPLE_ROUTES_FILE, text, error)) ||
        !packbuild::write_demo_help_packs(out, labels, &written, &why)) {
        if (!why.empty()) *error = "help packs: " + why;
        return false;
    }
    *log += "help packs written: " + std::to_string(written.size()) + (demo_map ? ", sample routes\n" : "\n");
    return true;
}

// The colour scheme file (install folder), and per resolution folder the
// start-up pictures and three style packs named by the keys of the colour
// scheme file's style names: the first (the settings' default pack) the
// demo styles as they are, the other two with the day palette tinted.
struct style_pack_tint {
    const char* name;
    int red, green, blue;  // added to every day colour, clamped
};
constexpr style_pack_tint k_style_packs[] = {
    {"1cambridgeblue", 0, 0, 0}, {"2babyblue", -8, 16, 40}, {"3peagreen", -16, 24, -24}};

uint32_t tinted(uint32_t bbggrr, const style_pack_tint& t) {
    auto ch = [](uint32_t v, int d) { return static_cast<uint32_t>(std::clamp(int(v & 0xFF) + d, 0, 255)); };
    return ch(bbggrr >> 16, t.blue) << 16 | ch(bbggrr >> 8, t.green) << 8 | ch(bbggrr, t.red);
}

bool build_skin_files(const std::string& out, std::string* error, std::string* log) {
    std::vector<std::string> written;
    std::string why;
    if (!packbuild::write_demo_skin_files(out, &written, &why)) {
        *error = "skin files: " + why;
        return false;
    }
    int packs = 0;
    for (const packbuild::resolution_folder& f : packbuild::resolution_folders())
        for (const style_pack_tint& t : k_style_packs) {
            stylebuild_styles s = stylebuild_demo();
            for (uint32_t& c : s.day) c = tinted(c, t);
            const std::filesystem::path dir = std::filesystem::path(out) / f.name;
            const std::string render = (dir / ("brenvoranavirender_" + std::string(t.name) + ".dll")).string();
            const std::string symbol = (dir / ("brenvoranavisymbol_" + std::string(t.name) + ".dll")).string();
            if (!stylebuild_write(s, symbol, render, &why)) {
                *error = "style packs: " + why;
                return false;
            }
            ++packs;
        }
    *log += "skin files written: NaviColoh.dll, " + std::to_string(written.size() - 1) + " start-up picture files, " +
            std::to_string(packs) + " style packs\n";
    return true;
}

// The 3D configuration: the OpenGL ES entry library "gvmgles.dll" (a
// library of the program folder) on OpenGL ES 2, the transitions' tables and
// the rotating box's keyframes.
bool build_3d_config(const std::string& out, std::string* error, std::string* log) {
    std::string why;
    const std::filesystem::path root(out);
    if (!configbuild_3d_write(configbuild_3d_kit(), (root / GVM_3D_CONFIG_FILE).string(), &why)) {
        *error = "3D configuration: " + why;
        return false;
    }
    *log += "3D configuration written\n";
    return true;
}

}  // namespace

bool datakit_build(const std::string& out, std::string* error, std::string* log, const datakit_map& map) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        *error = "cannot create " + out + ": " + ec.message();
        return false;
    }
    // A map made elsewhere first, so that nothing of the kit is left half
    // written when it cannot be had.
    if (!map.demo() && !build_other_map(out, map, error, log)) return false;
    return build_configs(out, error, log) && build_voice(out, error, log) && build_fonts(out, error, log) &&
           build_dictionary(out, error, log) && build_phrases(out, error, log) && build_packs(out, error, log) &&
           build_skin_files(out, error, log) && build_help(out, map.demo(), error, log) &&
           (!map.demo() ||
            (build_map(out, error, log) && build_demo_route(out, error, log) && build_demo_drive(out, error, log))) &&
           build_styles(out, error, log) && build_3d_config(out, error, log);
}

// The phrase library and the handwriting recogniser are libraries of the
// program folder (stubs/), not files of the kit.
bool datakit_write_required(const std::string& out, const std::vector<std::string>& resolution_folders,
                            std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(out + "/POI_DATA", ec);
    if (ec) {
        *error = "cannot create " + out + "/POI_DATA: " + ec.message();
        return false;
    }
    std::vector<std::string> packs;
    std::string why;
    if (!packbuild::write_demo_packs(out, false, &packs, &why, resolution_folders)) {
        *error = "resource packs: " + why;
        return false;
    }
    if (packs.size() != resolution_folders.size()) {
        *error = "resource packs: no demo pack for one of the resolution folders";
        return false;
    }
    const std::string speech = voicebuild::speech_resource_text();
    // A voice pack without dialects: the program starts and has no phrases.
    const std::vector<uint8_t> pack = voicebuild::pack_bytes(voicebuild::pack{});
    return write_text(out + "/" + GVM_VOICE_PACK_NAME, std::string(pack.begin(), pack.end()), error) &&
           write_text(out + "/" + GVM_SPEECH_RESOURCE_NAME, speech, error);
}
