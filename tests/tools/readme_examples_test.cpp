// The example commands of the tools' READMEs, run on fixtures the data
// builders write: each README still shows the command's form, the command
// runs, its first line holds the words given, and the sample output the
// README shows is what the command prints today (numbers aside).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/command_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"
#include "tools/jpeg2png/lib/test_pictures.h"

namespace fs = std::filesystem;

namespace {

// One README command with what is expected of it. A row whose command is null only has its form
// looked up in the README; its code, first and sample are then not used. A row with a command must
// give first as a real string, because it goes straight into a string search.
struct example {
    const char* readme;   // under tools/
    const char* form;     // as the README shows it (runs of white space match any)
    // The table uses 0 and 1, and the test runs just these two. A command that reads a file
    // another command writes belongs in the later stage, since the order within a stage is open.
    int stage;            // commands of a stage run side by side, after the stages before
    // Starts with the bare program name, because the test puts the folder of the built programs in
    // front of it. Other relative names are taken from the fixture folder.
    const char* command;  // in the fixture folder; {kit} is the demo kit, {src} the source tree; null: too heavy
    int code;             // its exit code
    const char* first;    // words its first line holds
    // Checked twice: the README must show it with these very numbers, and the command must print a
    // line like it. A new figure in the README therefore has to be copied here too.
    const char* sample;   // a line of the README's sample output it prints (numbers aside), or null
    // Last and with a default, so a row can leave it out and have its numbers masked.
    bool exact = false;   // the sample's numbers too (a figure that does not hang on time or machine)
};

// City-centre coordinates of the demo kit.
#define CENTRE "410600000 81160000"

// The position of a row is also the position of its result, so rows may be moved or added freely
// as long as the stage is right. Commands of one stage share a working folder, so each needs
// output names of its own: the two traffic rows write democity and served. Examples of the chain
// between stages are t.pak, written by dictbuild in stage 0 and queried in stage 1, and
// logs/wrong-turn.track, written by navi-route and then read by navi-trackbuild.
const example k_examples[] = {
    // Fixtures of the later stages.
    {"trackbuild", "navi-trackbuild track DESCRIPTION [--nmea LOG] [--fixes LOG] [--truth FILE]", 0,
     "navi-trackbuild track drive.txt --nmea drive.nmea --truth drive.truth", 0, "fixes", nullptr},
    {"trackbuild", "navi-trackbuild route LIST --out FILE", 0, "navi-trackbuild route list.txt --out saved.route", 0,
     "1 legs, 784 bytes", nullptr},
    {"stylebuild", "navi-stylebuild --dump OUT.txt", 0, "navi-stylebuild --dump styles.txt", 0, "", nullptr},
    {"dictbuild", "navi-dictbuild --out FILE --demo", 0, "navi-dictbuild --out t.pak --demo", 0,
     "bytes written to t.pak", nullptr},
    {"configbuild", "navi-configbuild --default RESOLUTION_ID OUT.dll", 0,
     "navi-configbuild --default 100 NaviConfig.dll", 0, "", nullptr},
    // Every image of the demo skins: seconds under the sanitizers.
    {"packbuild", "navi-packbuild --out FILE [--manifest FILE] [--class N] [--skins 0,1,..] [--raw]", 0, nullptr, 0,
     nullptr, nullptr},
    {"voicebuild", "navi-voicebuild --list FILE --out FOLDER [--cantonese]", 0,
     "navi-voicebuild --list phrases.txt --out voice", 0, "voice/VOICEWAVH.VPK: 1 phrases", nullptr},
    {"http-get", "navi-http-get [options] --serve BEHAVIOUR /PATH", 0, "navi-http-get --serve chunked /x", 0,
     "result 0 (ok)", "result 0 (ok), status 1 (data), 416 bytes, progress 0 416", true},
    {"jpeg2png", "navi-jpeg2png IN.jpg OUT.png [--compare]", 0, "navi-jpeg2png in.jpg out.png --compare", 0, "ours",
     "800x480 4:2:0 ours 3.10 ms, libjpeg-turbo 1.80 ms, 1.72x, max diff 1"},
    {"jpeg2png", "\"Progressive JPEGs not supported\"", 0, "navi-jpeg2png progressive.jpg p.png", 1,
     "Progressive JPEGs not supported", nullptr},
    {"mapbuild", "navi-mapbuild --out DIR write the demo set", 0, "navi-mapbuild --out demo", 0, "wrote 7 files",
     nullptr},
    {"mapbuild", "navi-mapbuild --inspect DIR [--dump CLASS PARCEL SLOT FILE]", 0, "navi-mapbuild --inspect {kit}", 0,
     "title: ", nullptr},
    {"mapbuild", "navi-mapbuild --roads DIR X Y", 0, "navi-mapbuild --roads {kit} " CENTRE, 0,
     "nearest road: ", nullptr},
    {"mapbuild", "navi-mapbuild --arms DIR X Y", 0, "navi-mapbuild --arms {kit} " CENTRE, 0, "arms", nullptr},
    {"mapbuild", "navi-mapbuild --where DIR X Y", 0, "navi-mapbuild --where {kit} " CENTRE, 0, "district 990101",
     nullptr},
    {"mapbuild", "navi-mapbuild --poi DIR X Y", 0, "navi-mapbuild --poi {kit} " CENTRE, 0, "POI index ", nullptr},
    {"mapbuild", "navi-mapbuild --crossings DIR X Y ROAD", 0, "navi-mapbuild --crossings {kit} " CENTRE " 东风大道", 0,
     "roads named like 东风大道", nullptr},
    {"mapbuild", "navi-mapbuild --command DIR X Y [MODE [VX VY]...]", 0, "navi-mapbuild --command {kit} " CENTRE, 0,
     "(TNC,", nullptr},
    {"mapbuild", "navi-mapbuild --districts DIR CODE [KEYWORD]", 0, "navi-mapbuild --districts {kit} -1", 0,
     "districts of -1: ", nullptr},
    {"mapbuild", "navi-mapbuild --country DIR --links N --seed S", 0, nullptr, 0, nullptr, nullptr},
    {"maprender", "navi-maprender [--data KIT] --style CLASS LEVEL [--night]", 0,
     "navi-maprender --data {kit} --style 1 5", 0, "class 1 at level 5", nullptr},
    {"maprender", "navi-maprender [--data KIT] [--out FOLDER] --query X Y [--route FILE]", 0, nullptr, 0, nullptr,
     nullptr},
    {"maprender", "./setup.sh build", 0, nullptr, 0, nullptr, nullptr},
    {"maprender", "build/release/bin/navi-route --map build/kit --from 410757568,80933625", 0, nullptr, 0, nullptr,
     nullptr},
    {"packbuild", "navi-packbuild --help-pack DESC --out FOLDER [--skin N] [--damaged]", 0, nullptr, 0, nullptr,
     nullptr},
    {"packbuild", "navi-packbuild --dump PACK --skin N --kind 1|2 --out FOLDER", 0,
     "navi-packbuild --dump {kit}/RES_800x480_H/BrenvoraNaviMain.dll --skin 1 --kind 1 --out skin", 0,
     "load 0 (loaded)", nullptr},
    {"routeplan", "navi-route --map DIR --explain --from X,Y --to X,Y", 0,
     "navi-route --map {kit} --explain --from 410600000,81160000 --to 410650000,81160000", 0, "leg ", nullptr},
    {"routeplan", "navi-route --map DIR (--pairs FILE | --from X,Y --to X,Y", 0,
     "navi-route --map {kit} --from 410600000,81160000 --to 410650000,81160000", 0, "navi-route: landmarks ", nullptr},
    {"routeplan", "navi-route --map DIR (--from X,Y [--via X,Y]... --to X,Y | --demo-route | --route FILE)", 0,
     "navi-route --map {kit} --route {kit}/demo-route.brv --ring --advance 40", 0,
     "ring: ", "advance 40: 24 links, travelled 4425 m, 285 s", true},
    {"routeplan", "navi-route --map DIR --demo-route --queue [--tts]", 0,
     "navi-route --map {kit} --demo-route --queue --tts", 0, "slot 0: ", "queue: 13 entries, restart flag 2", true},
    {"routeplan", "--drive [--speed KMH] [--step M] [--out DIR] [--nmea-out FILE] [--check] [--tts]", 0,
     "navi-route --map {kit} --demo-route --drive --speed 50 --step 10 --out drive --check", 0, "itinerary:",
     "maneuvers 13 heard 12 silenced-by-rule 1 order ok bands ok passed 0 turns 7 matched 7 needed 7 heard-needed "
     "7 wrong 0 missing 0 unneeded 2 roundabouts 1 with-exit 1",
     true},
    {"say", "navi-say --kit build/demo-kit --text \"前方三百米右转\" --speaker 1 --out a.wav", 0,
     "navi-say --kit {kit} --text 前方三百米右转 --speaker 1 --out a.wav", 0, "a.wav: 16000 Hz",
     "a.wav: 16000 Hz, 16-bit, mono, 0.91 s, 29172 bytes", true},
    {"say", "navi-say --kit build/demo-kit --phrases 152 184 --out b.wav", 0,
     "navi-say --kit {kit} --phrases 152 184 --out b.wav", 0, "b.wav: 16000 Hz", nullptr},
    {"datakit", "navi-datakit --out FOLDER", 0, nullptr, 0, nullptr, nullptr},
    // The screens' walks against their reviewed frames (exit code 1 when a
    // frame no longer matches its reference); the stand-in libraries' lines
    // on stderr come first.
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/placeholders.steps --size 800x480 --out "
     "build/screens/p",
     0, "navi-screens --kit {kit} --steps {src}/tests/screens/steps/placeholders.steps --size 800x480 --out p", 0, "",
     nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/map_core.steps --size 800x480 --out "
     "build/screens/m",
     0, "navi-screens --kit {kit} --steps {src}/tests/screens/steps/map_core.steps --size 800x480 --out m", 0, "",
     nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/settings_menu.steps --size 800x480 --out "
     "build/screens/s",
     0, "navi-screens --kit {kit} --steps {src}/tests/screens/steps/settings_menu.steps --size 800x480 --out s", 0, "",
     nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/help_viewer.steps --size 800x480 --out "
     "build/screens/h",
     0, "navi-screens --kit {kit} --steps {src}/tests/screens/steps/help_viewer.steps --size 800x480 --out h", 0, "",
     nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/main_map.steps --size 800x480 --size 480x272 "
     "--out build/screens/main-map",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/main_map.steps --size 800x480 --size 480x272 --out "
     "mm",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/resume_prompt.steps --size 800x480 --out "
     "build/screens/r",
     0, "navi-screens --kit {kit} --steps {src}/tests/screens/steps/resume_prompt.steps --size 800x480 --out r", 0, "",
     nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/plan.steps --size 800x480 --size 480x272 --out "
     "build/screens/plan",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/plan.steps --size 800x480 --size 480x272 --out plan",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/route_detail.steps --size 800x480 --size 480x272 "
     "--out build/screens/route-detail",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/route_detail.steps --size 800x480 --size 480x272 "
     "--out route-detail",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/sound_alerts.steps --size 800x480 --size 480x272 "
     "--out build/screens/sound-alerts",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/sound_alerts.steps --size 800x480 --size 480x272 "
     "--out sound-alerts",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/gps_screens.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/gps",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/gps_screens.steps --size 800x480 --size 480x272 "
     "--texts --out gps",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/options_skin.steps --size 800x480 --size 480x272 "
     "--out build/screens/options-skin",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/options_skin.steps --size 800x480 --size 480x272 "
     "--out options-skin",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/demo_hub.steps --size 800x480 --size 480x272 "
     "--size 240x320 --size 480x234 --out build/screens/demo-hub",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/demo_hub.steps --size 800x480 --size 480x272 "
     "--size 240x320 --size 480x234 --out dh",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/tracks.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/tracks",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/tracks.steps --size 800x480 --size 480x272 --texts "
     "--out tracks",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/demo_drive.steps --size 800x480 --size 480x272 "
     "--size 640x480 --out build/screens/demo-drive",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/demo_drive.steps --size 800x480 --size 480x272 "
     "--size 640x480 --out demo-drive",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/name_search.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/name-search",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/name_search.steps --size 800x480 --size 480x272 "
     "--texts --out name-search",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/search_route.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/search-route",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/search_route.steps --size 800x480 --size 480x272 "
     "--texts --out search-route",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/previews.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/previews",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/previews.steps --size 800x480 --size 480x272 "
     "--texts --out previews",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/trips.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/trips",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/trips.steps --size 800x480 --size 480x272 "
     "--texts --out trips",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/dest_lists.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/dest-lists",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/dest_lists.steps --size 800x480 --size 480x272 "
     "--texts --out dest-lists",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/search_menu.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/search-menu",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/search_menu.steps --size 800x480 --size 480x272 "
     "--texts --out search-menu",
     0, "", nullptr},
    {"screens",
     "navi-screens --kit build/demo-kit --steps tests/screens/steps/nearby.steps --size 800x480 --size 480x272 "
     "--texts --out build/screens/nearby",
     0,
     "navi-screens --kit {kit} --steps {src}/tests/screens/steps/nearby.steps --size 800x480 --size 480x272 "
     "--texts --out nearby",
     0, "", nullptr},
    {"trafficbuild",
     "navi-trafficbuild --map KIT [--out FILE] [--events FILE | --jams N --seed S] [--render PREFIX] [--serve PORT "
     "[--life SECONDS] [--zones N]]",
     0, "navi-trafficbuild --map {kit} --out democity --jams 40 --seed 1 --render traffic", 0,
     "democity: ", "traffic_20000.png: events 40 parcels 6 drawn 29 lines 124 (layer 0)", true},
    {"trafficbuild", "navi-trafficbuild --map build/demo-kit --jams 40 --seed 1 --serve 0 --render build/traffic", 0,
     "navi-trafficbuild --map {kit} --out served --jams 40 --seed 1 --serve 0 --life 60 --render served", 0,
     "served: ", "state 3 zone 990100 events 40 update 2026-12-16 11:24 drawn 29"},
    {"dictbuild", "navi-dictbuild --query FILE --district CODE --prefix 北", 0, nullptr, 0, nullptr, nullptr},
    {"fontbuild", "navi-fontbuild --out FOLDER", 0, nullptr, 0, nullptr, nullptr},

    // Commands on the fixtures above.
    {"stylebuild", "navi-stylebuild DESCRIPTION SYMBOL.dll RENDER.dll", 1,
     "navi-stylebuild styles.txt symbol.dll render.dll", 0, "", nullptr},
    {"dictbuild", "navi-dictbuild --query FILE --list", 1, "navi-dictbuild --query t.pak --list", 0, "\t", nullptr},
    {"dictbuild", "navi-dictbuild --query FILE --strokes hij", 1, "navi-dictbuild --query t.pak --strokes hij", 0, "",
     nullptr},
    {"dictbuild", "navi-dictbuild --filter BJ names.txt", 1, "navi-dictbuild --filter BJ names.txt", 0, "北京",
     nullptr},
    {"nmea-replay",
     "nmea-replay [--mode N] [--tolerance N] [--chunk BYTES] [--baud RATE] [--count FIXES] [--idle-ms MS] LOG|DEVICE",
     1, "nmea-replay drive.nmea", 0, "fix 12:00:00",
     "fix 03:07:21 lat -37.7847933 lon 175.3148900 alt 60 m speed 1.65 km/h course 181 used 8 flags 0x1 status 0"},
    {"nmea-replay", "With `--position` each fix", 1, "nmea-replay --position drive.nmea", 0, "12:00:00 accepted",
     "12:03:28 accepted heading 90 speed 0 x 48124800 y 152483238 flags 0x08000000"},
    {"nmea-replay", "nmea-replay --map DIR [--convert MODE] [--truth FILE] [--png FILE] LOG|DEVICE", 1,
     "nmea-replay --map {kit} --truth drive.truth drive.nmea", 0, "time,raw_x,raw_y,x,y,parcel,link,state,quality,us",
     "fixes 2153 right-link 2138 (99.3%) on-road 2139 (99.3%) longest-off 3 mean 3.2 us p99 14.2 us; limits near-links "
     "0 segments 0 candidates 0"},
    {"nmea-replay", "nmea-replay --map KIT --route FILE [--out DIR] [--truth FILE] [--count FIXES] LOG", 1,
     "nmea-replay --map {kit} --route {kit}/demo-route.brv --out replay --count 30 {kit}/demo-drive.nmea", 0, "fix 1 ",
     "fixes 5467 positioned 5466 (accepted 5448) dropped 1 (no position 0, outside box 0, not converted 0, not taken "
     "0, "
     "first 1)"},
    {"nmea-replay", "nmea-replay --map DIR --city-drive [--seed N] --sensors [--outage AT:SECONDS]", 0,
     "nmea-replay --map {kit} --city-drive --sensors --outage 300:30", 0, "time,raw_x,raw_y,x,y,",
     "gyro zero 0.497 deg/s (true 0.500) scale 1.509 (true 0.980) odometer 424 (true 400) m per 1000 pulses", true},
    {"routeplan", "navi-route --map build/demo-kit --route build/demo-kit/demo-route.brv --drive-logs build/logs", 0,
     "navi-route --map {kit} --route {kit}/demo-route.brv --drive-logs logs", 0, "drive logs in logs: ", nullptr},
    {"routeplan",
     "navi-trackbuild track build/logs/wrong-turn.track --nmea build/logs/wrong-turn.nmea --truth "
     "build/logs/wrong-turn.truth",
     1, "navi-trackbuild track logs/wrong-turn.track --nmea logs/wrong-turn.nmea --truth logs/wrong-turn.truth", 0,
     "fixes", nullptr},
    // The receiver plays at line speed: too slow and too timing-bound here.
    {"portscan", "navi-portscan --receiver LOG --port N [--rate RATE] [--start OFFSET]", 1, nullptr, 0, nullptr,
     nullptr},
};

// The fixtures' own text inputs.
void write_inputs(const fs::path& d) {
    // The source of drive.nmea and drive.truth, which the nmea-replay rows of stage 1 read. Its
    // two points are the same pair the navi-route rows pass as --from and --to, so the drive lies
    // on ground the demo kit covers.
    std::ofstream(d / "drive.txt") << "point 410600000 81160000\npoint 410650000 81160000\nspeed 36 60\n";
    // A single leg, which is what the table's expected words "1 legs, 784 bytes" count. A change
    // to this text can change both figures there.
    std::ofstream(d / "list.txt") << "leg\nrequest 1 2 3 4\nitem 1 2 0 100 10 0 1 410600000 81160000 62609054\n";
    // One phrase, matching the "1 phrases" the voicebuild row expects; a second line here would
    // need that row changed.
    std::ofstream(d / "phrases.txt") << "1\t3\t前方\n";
    // BJ stands for the pinyin initials of 北京 (bei jing), so that name is the one the filter row
    // looks for in the first line; 上海 has the initials SH.
    std::ofstream(d / "names.txt") << "北京\n上海\n";
    // Writes the same 320x240 test picture in either coding, so the progressive flag is the only
    // difference between the file the converter must accept and the one it must refuse.
    const auto jpeg = [&](const char* name, bool progressive) {
        gvm_jpeg_encode_options o;
        o.progressive = progressive;
        const std::vector<uint8_t> b = gvm_jpeg_encode(gvm_make_test_picture(gvm_picture_kind::scene, 320, 240, 5), o);
        std::ofstream(d / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    jpeg("in.jpg", false);
    // The input of the row that expects exit code 1 and the message about progressive files.
    jpeg("progressive.jpg", true);
}

// A file that cannot be opened gives an empty text instead of an error. A missing README or log
// therefore shows up as a failed search in the checks that follow, with the words that were looked
// for.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs of white space as one space.
std::string squeezed(const std::string& text) { return std::regex_replace(text, std::regex("[ \t\r\n]+"), " "); }

// Numbers (with their sign and decimals) as '#'.
std::string numbers_out(const std::string& line) { return std::regex_replace(line, std::regex("-?[0-9][0-9.]*"), "#"); }

// Replaces each occurrence from left to right. The search goes on behind the inserted text, so a
// replacement that itself contains the searched words is not replaced again and the loop ends. The
// searched text must not be empty, as an empty one is found at every position and the loop would
// not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Makes an empty folder for one test, under GVM_TEST_OUT if that is set and not empty, otherwise
// under the system's temporary folder. The process id in the name keeps runs side by side apart.
// The caller removes the folder.
fs::path fresh_folder(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const fs::path d =
        fs::path(out && *out ? out : fs::temp_directory_path().string()) / (name + "-" + std::to_string(::getpid()));
    // An earlier run that stopped at an ASSERT leaves its folder behind, and process ids come
    // round again, so old files could otherwise pass for output of this run.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace

// Works in two passes: first the commands run, stage by stage and several at a time, and their
// results are stored by row; then one thread compares each row with its README and its result.
// Keeping the checks out of the workers puts the failures in the table's order, whatever order the
// commands finished in.
TEST(ReadmeExamples, TheToolsReadmesShowWhatTheCommandsDo) {
    const fs::path dir = fresh_folder("readme_examples");
    const fs::path kit = dir / "kit";
    std::string error;
    // Nearly half the purpose of the fixture folder hangs on the kit, since {kit} stands for it in
    // the commands, so the test stops here when it cannot be made.
    ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
    // Has to come before the first stage, whose commands already read drive.txt, list.txt,
    // phrases.txt and the two JPEG files.
    write_inputs(dir);

    const fs::path tools = fs::path(GVM_SOURCE_DIR) / "tools";
    // Sized in full before any thread starts. Each worker writes only the elements of the rows it
    // took, so the results need no lock, and the vector must not grow while the workers run. Rows
    // without a command keep an empty result.
    std::vector<command_result> results(std::size(k_examples));
    // The limit is the number of stages in the table. A row with a higher stage would not be run
    // and would be compared with an empty result, so raise the limit together with the table.
    for (int stage = 0; stage < 2; ++stage) {
        // Positions in k_examples, not copies of the rows, because the same position picks the
        // element of results.
        std::vector<size_t> rows;
        for (size_t i = 0; i < std::size(k_examples); ++i)
            if (k_examples[i].stage == stage && k_examples[i].command) rows.push_back(i);
        // The next place in rows to hand out, shared by the workers of this stage and started anew
        // for each stage.
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        // Four commands at a time. The workers refer to rows and next, which live only as long as
        // this turn of the stage loop, so they have to be joined before it ends.
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&] {
                // The atomic increment gives each place to one worker only, so no command runs
                // twice. With three rows the places 0, 1 and 2 are run, and the workers then draw
                // 3, 4, 5 and 6, find them past the end and stop. A slow command holds up just its
                // own worker.
                for (size_t n = next++; n < rows.size(); n = next++) {
                    const example& e = k_examples[rows[n]];
                    // Fills in the absolute paths, as the command runs from the fixture folder and
                    // not from the source tree.
                    const std::string command =
                        replaced(replaced(e.command, "{kit}", kit.string()), "{src}", GVM_SOURCE_DIR);
                    // The change of folder applies to the command's own shell and not to this
                    // process, whose working folder all the workers share. With && the program
                    // does not start if the folder cannot be entered, so its output does not land
                    // elsewhere.
                    results[rows[n]] = run_command("cd " + dir.string() + " && " + GVM_BIN_DIR + "/" + command);
                }
            });
        // The border between the stages: files written in stage 0 are complete before stage 1
        // starts. It also makes the workers' results visible to the checks below.
        for (std::thread& t : workers) t.join();
    }

    for (size_t i = 0; i < std::size(k_examples); ++i) {
        const example& e = k_examples[i];
        // The readme column is only the tool's folder name, so packbuild leads to
        // tools/packbuild/README.md.
        const std::string readme = read_text(tools / e.readme / "README.md");
        // Done for rows without a command as well. Both sides are squeezed, so a form may be
        // wrapped over several lines or aligned with extra spaces in the README.
        EXPECT_NE(squeezed(readme).find(squeezed(e.form)), std::string::npos)
            << "tools/" << e.readme << "/README.md no longer shows: " << e.form;
        if (!e.command) continue;
        const command_result& r = results[i];
        // Not always zero: the row with the progressive JPEG expects 1. The whole output goes into
        // the message, because the files are gone once the test ends.
        EXPECT_EQ(r.code, e.code) << e.command << "\n" << r.output;
        // Without a line break find gives npos, and substr then takes the whole output, so a
        // single unfinished line works too.
        const std::string first = r.output.substr(0, r.output.find('\n'));
        EXPECT_NE(first.find(e.first), std::string::npos) << e.command << ": first line\n" << r.output;
        if (!e.sample) continue;
        // Here the numbers count even when exact is false; masking applies only to what the
        // command prints.
        EXPECT_NE(squeezed(readme).find(squeezed(e.sample)), std::string::npos)
            << "tools/" << e.readme << "/README.md no longer shows the sample: " << e.sample;
        // The sample may be any line of the output, so the lines are gone through one by one and a
        // single match is enough.
        bool printed = false;
        std::istringstream lines(r.output);
        // Masking makes runs of different size comparable: "800x480 4:2:0 ours 3.10 ms" and
        // "320x240 4:2:0 ours 0.90 ms" both become "#x# #:#:# ours # ms". A dash before a digit
        // counts as its sign, so a date written with dashes becomes "###". White space is not
        // squeezed here, so the sample must have the spacing the command prints.
        for (std::string line; std::getline(lines, line);)
            printed = printed || (e.exact ? line == e.sample : numbers_out(line) == numbers_out(e.sample));
        EXPECT_TRUE(printed) << e.command << " prints no line like the README's\n  " << e.sample << "\n" << r.output;
    }
    // Reached after failed EXPECT checks too, since they let the test go on; only the ASSERT on
    // the kit leaves the folder in place.
    fs::remove_all(dir);
}

// What navi-datakit printed when it built the kit the tests share.
TEST(ReadmeExamples, TheDataKitSaysWhatItWrote) {
    const fs::path dir = fresh_folder("readme_datakit");
    std::string error;
    // Comes before the log is read, so that the shared kit has been built by then and its
    // build.log can be there.
    ASSERT_TRUE(kit_copy::make(dir / "kit", &error)) << error;
    // The log lies in the shared cache folder, not in this test's copy. If it is missing the text
    // is empty and the next check fails.
    const std::string log = read_text(kit_copy::cache_folder() / "build.log");
    // Position 0 means the log begins with these words; the other two lines may stand anywhere
    // after that.
    EXPECT_EQ(log.rfind("configuration files written: ", 0), 0u) << log;
    EXPECT_NE(log.find("voice pack written: "), std::string::npos) << log;
    // The word may not occur anywhere in the log, not even inside a longer line.
    EXPECT_EQ(log.find("placeholder"), std::string::npos) << log;
    EXPECT_NE(log.find("demo data kit in "), std::string::npos) << log;
    fs::remove_all(dir);
}
