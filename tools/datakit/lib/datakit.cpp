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
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/3d/config_3d.h"
#include "tools/configbuild/lib/config3d_builder.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/dictbuild/lib/dict_builder.h"
#include "tools/dictbuild/lib/phrase_builder.h"
#include "tools/fontbuild/lib/freetype_glyphs.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/skin_files.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"
#include "tools/trackbuild/lib/track_builder.h"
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

bool write_text(const std::string& path, const std::string& text, std::string* error);

// A drive for the receiver stand-in (GVM_COM1=KIT/demo-drive.nmea): up and
// down the road nearest the map's default position at 20 km/h, twenty
// times, as NMEA text (GGA and RMC once a second).
bool build_demo_drive(const std::string& out, std::string* error, std::string* log) {
    std::vector<gvm_point> shape;
    std::string why;
    const int32_t found = trafficbuild_with_map(
        out,
        [&] {
            int32_t x = 0, y = 0;
            gvm_mdb_default_position(&x, &y);
            double mx = 0, my = 0;
            if (gvm_geo_latitude_factors(x, y, &mx, &my) != 0 || mx <= 0) return -1;
            int16_t link = -1;
            uint32_t parcel = 0;
            int32_t kind = 0;
            if (gvm_mdb_nearest_road(1, x, y, static_cast<int32_t>(200 / mx), &link, &parcel, &kind) != 0) return -1;
            std::vector<int32_t> pts(2 * 256);
            int32_t n = 256;
            if (gvm_mdb_road_shape(parcel, link, &n, pts.data()) < 2) return -1;
            for (int32_t i = 0; i < n; ++i) shape.push_back({pts[2 * size_t(i)], pts[2 * size_t(i) + 1]});
            return 0;
        },
        &why);
    if (found != 0 || shape.size() < 2) {
        *error = "demo drive: no road at the map's default position " + why;
        return false;
    }
    tb_track track;
    track.points.push_back(shape.front());
    for (int pass = 0; pass < 20; ++pass) {
        for (size_t i = 1; i < shape.size(); ++i)
            track.points.push_back(pass % 2 == 0 ? shape[i] : shape[shape.size() - 1 - i]);
    }
    track.speeds.push_back({20, 3600});
    std::vector<tb_fix> fixes;
    tb_error e;
    if (!tb_build_track(track, &fixes, &e)) {
        *error = "demo drive: " + e.reason;
        return false;
    }
    if (!write_text(out + "/" + DATAKIT_DEMO_DRIVE, tb_track_nmea(track, fixes), error)) return false;
    *log += "demo drive written: " + std::to_string(fixes.size()) + " fixes\n";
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
// of the screen it finds.  Beside each, the resource pack.
bool build_configs(const std::string& out, std::string* error, std::string* log) {
    std::vector<std::string> written;
    std::string why;
    if (!configbuild_write_resolution_set(configbuild_default(100), out, &written, &why)) {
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

bool datakit_build(const std::string& out, std::string* error, std::string* log) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        *error = "cannot create " + out + ": " + ec.message();
        return false;
    }
    return build_configs(out, error, log) && build_voice(out, error, log) && build_fonts(out, error, log) &&
           build_dictionary(out, error, log) && build_phrases(out, error, log) && build_packs(out, error, log) &&
           build_skin_files(out, error, log) && build_map(out, error, log) && build_demo_drive(out, error, log) &&
           build_demo_route(out, error, log) && build_styles(out, error, log) && build_3d_config(out, error, log);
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
