// Every command of tools/ answers a bad command line alike: one line on
// standard error naming the option, the value and why, exit code 2, and
// nothing written.  --help prints the usage and exits 0; no arguments print
// it and exit 2.  A folder given as an input file is named with the reason
// on one line, exit code 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/command_run.h"

namespace fs = std::filesystem;

namespace {

// Leak checks are off: these runs end early on purpose, and the check doubles
// the cost of each.
command_streams run(const std::string& args) {
    // The arguments are pasted into a shell line, so the first word of args must be the command
    // name and quoting works: '' in a table row reaches the command as an empty argument. The leak
    // setting is appended to the caller's own sanitizer options, which therefore stay in force.
    return run_command_streams("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 " + std::string(GVM_BIN_DIR) + "/" + args);
}

// Runs the command lines four at a time (each start of a sanitized command
// costs a fraction of a second).
std::vector<command_streams> run_all(const std::vector<std::string>& lines) {
    // The vector gets its full size before the threads start. Each worker then writes to elements
    // of its own, without a lock or a reallocation, and results[i] belongs to lines[i] whatever
    // order the runs finish in.
    std::vector<command_streams> results(lines.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker. With five lines, indices 0 to 3
            // go out first and whichever worker is free next takes 4; later increments give 5 or
            // more, which ends the loops. With no lines, the workers stop at once.
            for (size_t i = next++; i < lines.size(); i = next++) results[i] = run(lines[i]);
        });
    // The workers hold references to the locals of this function, so they must all be joined
    // before it returns, and before the results are read.
    for (std::thread& t : workers) t.join();
    return results;
}

// A fresh empty folder every output of the bad command lines points into.
fs::path bad_args_folder(const std::string& name) {
    // The process id keeps test programs running side by side out of each other's folders.
    // GVM_TEST_OUT moves the folder away from /tmp when it is set.
    const fs::path d = fs::path(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") /
                       (name + "-" + std::to_string(::getpid()));
    // Leftovers of an earlier process with the same id would make the checks for an empty folder
    // fail, so they go first.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string with_folder(std::string args, const std::string& folder) {
    // The search goes on behind the inserted path, so an '@' within the folder's own name is not
    // replaced again and the loop ends. With folder "/t/0", "@/a @/b" becomes "/t/0/a /t/0/b": the
    // first hit is at 0 and the next search starts at 4.
    for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@', at + folder.size()))
        args.replace(at, 1, folder);
    return args;
}

// The commands of tools/, as their build files name them.
std::set<std::string> tool_commands() {
    // The names come from the build files rather than from a list kept here, so a new command is
    // picked up by the tests without an edit to this function.
    std::set<std::string> names;
    // The captured name must be written out literally; a name given through a CMake variable
    // starts with '$' and does not match.
    const std::regex exe(R"(add_executable\(([A-Za-z0-9_-]+))");
    // Just the entries directly under tools/ are visited, so an executable declared in a deeper
    // folder is not found.
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(GVM_SOURCE_DIR) / "tools")) {
        // An entry without a CMakeLists.txt, or a plain file, leaves the stream unopened. The text
        // then stays empty and adds no names.
        std::ifstream in(e.path() / "CMakeLists.txt");
        std::stringstream text;
        text << in.rdbuf();
        // The regex iterator keeps iterators into this string, so it needs a named copy that
        // outlives the loop; the temporary returned by str() would be gone after the first
        // expression.
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), exe), end; m != end; ++m) names.insert((*m)[1]);
    }
    return names;
}

// One refused command line and a piece of the message it must give. The '@' is replaced in both
// strings with the same folder, so a row can expect a message that repeats a path, as "@/d.dll:
// unexpected argument" does.
struct bad_line {
    const char* args;  // '@' stands for an empty folder
    const char* says;  // the option, the value and why
};

// Per command: an unknown option, a bad number (where it takes one), a
// missing value, and the bad forms found by users.
const bad_line k_bad[] = {
    {"navi-configbuild --bogus 1", "navi-configbuild: --bogus: unknown option"},
    {"navi-configbuild --default 8OO @/c.dll", "--default 8OO: wants a whole number from 0 to 100"},
    {"navi-configbuild --default", "--default: wants a value"},
    {"navi-configbuild @/desc.txt", "OUT: missing"},
    {"navi-configbuild @/desc.txt @/c.dll @/d.dll", "@/d.dll: unexpected argument"},

    {"navi-datakit --bogus 1", "navi-datakit: --bogus: unknown option"},
    {"navi-datakit --out", "--out: wants a value (FOLDER)"},
    {"navi-datakit @", "unexpected argument"},

    {"navi-dictbuild --bogus 1", "navi-dictbuild: --bogus: unknown option"},
    {"navi-dictbuild --query @/d.pak --district 11x --prefix a", "--district 11x: wants a whole number"},
    {"navi-dictbuild --out", "--out: wants a value"},
    {"navi-dictbuild --out @/d.pak", "NAMES.txt: missing"},
    {"navi-dictbuild --query @/d.pak --district 1", "--prefix: missing"},
    {"navi-dictbuild --phrases x.yaml", "--out: missing"},
    {"navi-dictbuild --follow 北", "Phrase2.dat: missing"},

    {"navi-fontbuild --bogus 1", "navi-fontbuild: --bogus: unknown option"},
    {"navi-fontbuild --out", "--out: wants a value (FOLDER)"},

    {"navi-gallery --bogus 1", "navi-gallery: --bogus: unknown option"},
    {"navi-gallery --kit @ --page layouts --skin 3x", "--skin 3x: wants a whole number from 0 to 255"},
    {"navi-gallery --kit @ --page maps", "--page maps: no such page"},
    {"navi-gallery --page layouts", "--kit: missing"},
    {"navi-gallery --kit", "--kit: wants a value (FOLDER)"},
    {"navi-gallery --kit @ --page skins --size 800", "--size 800: wants WIDTHxHEIGHT"},
    {"navi-gallery --kit @ --page skins --size 0x480", "--size 0x480: wants WIDTHxHEIGHT"},
    {"navi-gallery --kit @ --page skins --set 72", "--set 72: wants FIELD=VALUE"},
    {"navi-gallery --kit @ --page skins --set 250=1", "--set 250=1: wants FIELD=VALUE"},
    {"navi-gallery --kit @ --page skins --set 10=", "--set 10=: wants FIELD=VALUE"},
    {"navi-gallery --kit @", "--page: missing"},

    {"navi-http-get --bogus 1", "navi-http-get: --bogus: unknown option"},
    {"navi-http-get --wait-ms 0 http://127.0.0.1/x", "--wait-ms 0: wants a whole number from 1"},
    {"navi-http-get --deadline-ms 2s http://127.0.0.1/x", "--deadline-ms 2s: wants a whole number"},
    {"navi-http-get http://127.0.0.1/x -o", "-o: wants a value (FILE)"},
    {"navi-http-get --serve no-such /x -o @/body", "--serve no-such: no such behaviour"},

    {"navi-jpeg2png --bogus 1", "navi-jpeg2png: --bogus: unknown option"},
    {"navi-jpeg2png @/in.jpg", "OUT.png: missing"},

    {"navi-mapbuild --bogus 1", "navi-mapbuild: --bogus: unknown option"},
    {"navi-mapbuild --country @/c --links 10x --seed 1", "--links 10x: wants a whole number from 10000"},
    {"navi-mapbuild --country @/c --links 10000", "--seed: missing (--country wants --links N and --seed S)"},
    {"navi-mapbuild --country @/c --links", "--links: wants a value"},
    {"navi-mapbuild --out", "--out: wants a value (FOLDER)"},
    {"navi-mapbuild --roads /nonexistent abc 81160000", "--roads X abc: wants a whole number"},
    {"navi-mapbuild --roads /nonexistent 410600000 81160000x", "--roads Y 81160000x: wants a whole number"},
    {"navi-mapbuild --roads /nonexistent 410600000 999999999", "--roads Y 999999999: wants a whole number"},
    {"navi-mapbuild --roads /nonexistent '' 81160000", "--roads X '': wants a whole number"},
    {"navi-mapbuild --roads /nonexistent harbour", "--roads PLACE harbour: no such place of the demo city (centre, "},
    {"navi-mapbuild --roads", "--roads: wants a value (FOLDER X Y | FOLDER PLACE)"},
    {"navi-mapbuild --arms /nonexistent harbour", "--arms PLACE harbour: no such place of the demo city"},
    {"navi-mapbuild --arms /nonexistent 410600000 north", "--arms Y north: wants a whole number"},
    {"navi-mapbuild --where /nonexistent 410600000 north", "--where Y north: wants a whole number"},
    {"navi-mapbuild --districts /nonexistent C12x", "--districts CODE C12x: wants a whole number"},
    {"navi-mapbuild --districts /nonexistent 99999999999", "--districts CODE 99999999999: wants a whole number"},
    {"navi-mapbuild --inspect /nonexistent --dump one 1 0 @/b", "--dump CLASS one: wants a whole number"},
    {"navi-mapbuild --inspect /nonexistent --dump 1 -5 0 @/b", "--dump PARCEL -5: wants a whole number"},
    {"navi-mapbuild --inspect /nonexistent --dump 1 5 9 @/b", "--dump SLOT 9: wants a whole number"},
    {"navi-mapbuild --inspect /nonexistent --dump 1 5", "--dump: wants a value (CLASS PARCEL SLOT FILE)"},
    {"navi-mapbuild --dest-file @ 1 2 0 3", "--dest-file VY: missing"},

    {"navi-layoutgen --bogus 1", "navi-layoutgen: --bogus: unknown option"},
    {"navi-layoutgen --groups", "--groups: wants a value (FILE)"},
    {"navi-layoutgen --groups @/g.layout @/t.layout", "--out: missing"},
    {"navi-layoutgen --out @/gen @/t.layout", "--groups: missing"},

    {"navi-maprender --bogus 1", "navi-maprender: --bogus: unknown option"},
    {"navi-maprender --poi-mode 300 --out @/f", "--poi-mode 300: wants a whole number from 0 to 255"},
    {"navi-maprender --out", "--out: wants a value (FOLDER)"},
    {"navi-maprender --query 1", "--query Y: wants a value"},
    {"navi-maprender --night --out @/f", "--night: only with --style"},

    {"nmea-replay --bogus 1", "nmea-replay: --bogus: unknown option"},
    {"nmea-replay --chunk 0 /dev/null", "--chunk 0: wants a whole number from 1"},
    {"nmea-replay --baud fast /dev/null", "--baud fast: wants a whole number"},
    {"nmea-replay /dev/null --count", "--count: wants a value"},
    {"nmea-replay --map", "--map: wants a value (DIR)"},
    {"nmea-replay --city-drive --png @/d.png", "--map: missing (--city-drive"},

    {"navi-packbuild --bogus 1", "navi-packbuild: --bogus: unknown option"},
    {"navi-packbuild --dump @/p.dll --skin x --kind 1 --out @/d", "--skin x: wants a whole number from 0 to 65535"},
    {"navi-packbuild --dump @/p.dll --skin 1 --kind 3 --out @/d", "--kind 3: wants 1 (landscape) or 2 (portrait)"},
    {"navi-packbuild --out", "--out: wants a value"},
    {"navi-packbuild --out @/p.dll --class 12", "--class 12: wants a whole number from 0 to 11"},
    {"navi-packbuild --out @/p.dll --skins 1,,2", "--skins 1,,2: wants skin ids"},
    {"navi-packbuild --out @/p.dll --damage no_such", "--damage no_such: wants a damage name"},
    {"navi-packbuild --dump @/p.dll --kind 1 --out @/d", "--skin: missing"},
    {"navi-packbuild --help-pack @/d.txt", "--out: missing"},
    {"navi-packbuild --help-pack @/d.txt --out @/h --skin -1", "--skin -1: wants a whole number from 0 to 65535"},

    {"navi-portscan --bogus 1", "navi-portscan: --bogus: unknown option"},
    {"navi-portscan --port 10", "--port 10: wants a whole number from 0 to 9"},
    {"navi-portscan --receiver", "--receiver: wants a value (LOG)"},
    {"navi-portscan --port 3", "--receiver: missing"},

    {"navi-route --bogus 1", "navi-route: --bogus: unknown option"},
    {"navi-route --map @ --random 0 --km 1:2", "--random 0: wants a whole number from 1"},
    {"navi-route --map", "--map: wants a value (DIR)"},
    {"navi-route --map @ --km 10:2 --random 3", "navi-route: --km 10:2: the first bound must not exceed the second"},
    {"navi-route --map @ --from 1:2 --to 3,4", "--from 1:2: wants X,Y"},
    {"navi-route --map @ --from 1,2", "--to: missing"},
    {"navi-route --from 1,2 --to 3,4", "--map: missing"},
    {"navi-route --map @ --ring", "--route: missing"},
    {"navi-route --map @ --demo-route", "--ring: missing"},
    {"navi-route --map @ --demo-route --junctions --advance 3", "--junctions: walks the route from its start"},
    {"navi-route --map @ --demo-route --queue --car 1,2", "--queue: plans from the route's start"},
    {"navi-route --map @ --demo-route --queue --junctions", "--queue: one guidance command"},
    {"navi-route --map @ --demo-route --ring --tts", "--queue: missing"},
    {"navi-route --map @ --via 1,2 --to 3,4", "--from: missing"},
    {"navi-route --map @ --demo-route --drive-logs @/logs",
     "--route: missing (--drive-logs drives along a saved route"},
    {"navi-route --map @ --drive-logs", "--drive-logs: wants a value (DIR)"},
    {"navi-route --map @ --from 1,2 --via 1,2 --via 3,4 --via 5,6 --to 3,4", "--via 5,6: a route takes at most two"},
    {"navi-route --map @ --demo-route --ring --nmea-out x.nmea", "--drive: missing"},

    {"navi-say --bogus 1", "navi-say: --bogus: unknown option"},
    {"navi-say --kit @ --speaker 5 --text hi --out @/a.wav", "--speaker 5: wants a whole number from 0 to 3"},
    {"navi-say --kit", "--kit: wants a value (FOLDER)"},
    {"navi-say --kit @ --dialect 9 --text hi --out @/a.wav", "--dialect 9: only with --phrases"},
    {"navi-say --kit @ --phrases 1 x --out @/a.wav", "--phrases x: wants a whole number from 0 to 1000"},
    {"navi-say --kit @ --phrases --out @/a.wav", "--phrases: wants a value (ID...)"},

    {"navi-screens --bogus 1", "navi-screens: --bogus: unknown option"},
    {"navi-screens --kit @ --steps @/s.steps --size 800", "--size 800: wants WIDTHxHEIGHT"},
    {"navi-screens --kit @", "--steps: missing"},
    {"navi-screens --steps @/s.steps", "--kit: missing"},
    {"navi-screens --kit", "--kit: wants a value (FOLDER)"},

    {"navi-stylebuild --bogus 1", "navi-stylebuild: --bogus: unknown option"},
    {"navi-stylebuild --damage cut-2 @/s.txt @/s.dll @/r.dll", "--damage cut-2: wants symbol:DAMAGE"},
    {"navi-stylebuild --dump", "--dump: wants a value"},
    {"navi-stylebuild --builtin @/s.dll", "RENDER: missing"},

    {"navi-trackbuild --bogus 1", "navi-trackbuild: --bogus: unknown option"},
    {"navi-trackbuild route @/list.txt --out", "--out: wants a value (FILE)"},
    {"navi-trackbuild route @/list.txt --nmea @/x.nmea", "--nmea: not an option of route"},
    {"navi-trackbuild track @/drive.txt", "--nmea: missing"},

    {"navi-trafficbuild --bogus 1", "navi-trafficbuild: --bogus: unknown option"},
    {"navi-trafficbuild --map", "--map: wants a value (KIT)"},
    {"navi-trafficbuild --map @ --jams 0 --seed 1", "--jams 0: wants a whole number from 1 to 10000"},
    {"navi-trafficbuild --map @ --jams 4", "--seed: missing"},
    {"navi-trafficbuild --out @/t.loc", "--map: missing"},
    {"navi-trafficbuild --map @ --serve 65536", "--serve 65536: wants a whole number from 0 to 65535"},
    {"navi-trafficbuild --map @ --life 5", "--serve: missing"},

    {"navi-voicebuild --bogus 1", "navi-voicebuild: --bogus: unknown option"},
    {"navi-voicebuild --demo --out", "--out: wants a value (FOLDER)"},
    {"navi-voicebuild --out @/v", "--list: missing"},
};

// Command lines that read an input file, '%' standing for it ('@' for an
// empty folder the outputs point into).
const char* const k_input_rows[] = {
    "navi-jpeg2png % @/w.png",
    "navi-trackbuild track % --nmea @/w.nmea",
    "navi-trackbuild route % --out @/w.brv",
    "navi-mapbuild --import % @/w",
    "navi-maprender --route % --out @/w",
    "navi-route --map /nonexistent --pairs %",
    "nmea-replay %",
    "navi-configbuild % @/w.dll",
    "navi-stylebuild % @/s.dll @/r.dll",
    "navi-packbuild --out @/w.dll --manifest %",
    "navi-packbuild --dump % --skin 0 --kind 1 --out @/w",
    "navi-packbuild --help-pack % --out @/w",
    "navi-voicebuild --list % --out @/w",
    "navi-dictbuild --out @/w.pak %",
    "navi-dictbuild --out @/w.pak --demo --stroke-source %",
    "navi-dictbuild --query % --list",
    "navi-dictbuild --filter x %",
    "navi-dictbuild --follow 北 %",
    "navi-portscan --receiver % --port 1",
    "navi-screens --kit % --steps %",
    "navi-trafficbuild --map % --events %",
    "navi-layoutgen --groups % --out @/gen",
};

// The line with its input file.
std::string with_input(std::string args, const std::string& input) {
    // Works as with_folder does, for '%'. A row may hold the mark twice, as "navi-screens --kit %
    // --steps %" does, and both places get the same path.
    for (size_t at = args.find('%'); at != std::string::npos; at = args.find('%', at + input.size()))
        args.replace(at, 1, input);
    return args;
}

TEST(ToolOptions, BadCommandLinesEndWithOneLineAndCodeTwo) {
    const fs::path root = bad_args_folder("tool_options");
    std::vector<std::string> lines, says;
    std::set<std::string> tried;
    for (size_t i = 0; i < std::size(k_bad); ++i) {
        // Each row gets a numbered folder of its own. Four commands run at once, so a shared
        // folder could not tell which of them wrote a stray file.
        const fs::path folder = root / std::to_string(i);
        fs::create_directories(folder);
        lines.push_back(with_folder(k_bad[i].args, folder.string()));
        // The expected text goes through the same replacement as the line, or messages that quote
        // an output path would never match.
        says.push_back(with_folder(k_bad[i].says, folder.string()));
        // The first word of the line is the command name: "navi-say --kit" records "navi-say". The
        // set is compared with the build files at the end of the test.
        tried.insert(lines.back().substr(0, lines.back().find(' ')));
    }
    // All the commands have ended when this returns, so the folders can be inspected without
    // racing against a run.
    const std::vector<command_streams> results = run_all(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& args = lines[i];
        const command_streams& r = results[i];
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        // The expected piece may stand anywhere in the message, which leaves room for the command
        // name before it and for hints after it.
        EXPECT_NE(r.err.find(says[i]), std::string::npos) << args << "\n" << r.err;
        // The first newline must also be the last character, so the message is one line and
        // properly ended. For empty output both sides would be the largest size_t and agree; the
        // search above is what refuses that case.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": one line\n" << r.err;
        // The message has to open with the command's name and a colon, as in "navi-say: ", so that
        // a user of a script can tell which command complained.
        EXPECT_EQ(r.err.rfind(args.substr(0, args.find(' ')) + ": ", 0), 0u) << args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << args << ": the error goes to standard error";
        // Folders named as outputs and folders named as inputs are both this one, so a file
        // created through either shows here.
        EXPECT_TRUE(fs::is_empty(root / std::to_string(i))) << args << ": wrote something";
    }
    // A command found in the build files but absent from the table fails the test, so adding a
    // tool also means adding rows to k_bad.
    for (const std::string& command : tool_commands())
        EXPECT_TRUE(tried.count(command)) << command << " has no bad command lines in the table";
    fs::remove_all(root);
}

// --help: the usage on standard output, exit code 0; no arguments: the
// usage on standard error, exit code 2.
TEST(ToolOptions, HelpPrintsTheUsageAndNoArgumentsToo) {
    std::vector<std::string> lines;
    for (const std::string& command : tool_commands()) {
        // The two lines of a command are pushed as a pair, so even indices hold the --help runs
        // and odd ones the bare runs. The check below tells them apart by index alone, so this
        // order must stay.
        lines.push_back(command + " --help");
        lines.push_back(command);
    }
    const std::vector<command_streams> results = run_all(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A bare command has no space, so find gives npos and substr takes the whole line; the
        // --help line is cut down to the same name.
        const std::string command = lines[i].substr(0, lines[i].find(' '));
        const command_streams& r = results[i];
        const bool help = i % 2 == 0;
        EXPECT_EQ(r.code, help ? 0 : 2) << lines[i] << "\n" << r.out << r.err;
        // The usage must be the first thing on its stream and must name the command. For --help
        // that stream is standard output, otherwise it is standard error.
        EXPECT_EQ((help ? r.out : r.err).rfind("usage: " + command, 0), 0u) << lines[i] << "\n" << r.out << r.err;
        // The other stream must stay empty, so that the usage is not printed twice and --help can
        // be piped without stray text.
        EXPECT_EQ(help ? r.err : r.out, "") << lines[i];
    }
}

// A folder where a file is read: one line naming it and the reason, exit
// code 2, and nothing written.
TEST(ToolOptions, FoldersGivenAsFilesEndWithOneLineAndCodeTwo) {
    const fs::path root = bad_args_folder("tool_folder_input");
    // One folder serves as the input and as the place for outputs. Anything a command writes, next
    // to its output name or into the folder it was told to read, makes the folder non-empty.
    const std::string dir = (root / "a_folder").string();
    fs::create_directories(dir);
    std::vector<std::string> lines;
    // The input mark is replaced before the folder mark. Binding to a string reference makes a
    // temporary std::string from each table entry, which lives for one turn of the loop.
    for (const std::string& row : k_input_rows) lines.push_back(with_folder(with_input(row, dir), dir));
    const std::vector<command_streams> results = run_all(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(results[i].code, 2) << lines[i] << "\n" << results[i].err;
        // The whole text is compared, so the line starts with the path and carries no command
        // name, unlike the messages about bad options. Rows that also name /nonexistent as their
        // map must therefore complain about the input file first.
        EXPECT_EQ(results[i].err, dir + ": a folder, not a file\n") << lines[i];
        EXPECT_EQ(results[i].out, "") << lines[i];
        // The folder is shared by all the rows, so one stray file fails this check for every line;
        // the first failure does not by itself point to the culprit.
        EXPECT_TRUE(fs::is_empty(dir)) << lines[i] << ": wrote something";
    }
    fs::remove_all(root);
}

// An input file that is not there: one line naming it and why, exit code 2,
// and nothing written.
TEST(ToolOptions, MissingInputFilesEndWithOneLineAndCodeTwo) {
    // The missing input and the output folder are siblings: "missing" is never created, while
    // "out" exists and must stay empty.
    const fs::path root = bad_args_folder("tool_missing_input");
    const std::string dir = (root / "out").string();
    fs::create_directories(dir);
    const std::string missing = (root / "missing").string();
    std::vector<std::string> lines;
    for (const std::string& row : k_input_rows) lines.push_back(with_folder(with_input(row, missing), dir));
    const std::vector<command_streams> results = run_all(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(results[i].code, 2) << lines[i] << "\n" << results[i].out << results[i].err;
        // The message starts with the input's path. In the row with "--map /nonexistent --pairs %"
        // two paths are absent, so the pairs file has to be opened before the map for this to
        // hold.
        EXPECT_EQ(results[i].err.rfind(missing, 0), 0u) << lines[i] << "\n" << results[i].err;
        // This is the system's own text for ENOENT, so the reason of the failed open has to reach
        // the user rather than a general "cannot read".
        EXPECT_NE(results[i].err.find("No such file or directory"), std::string::npos) << lines[i] << "\n"
                                                                                       << results[i].err;
        // As with the bad options, the first newline has to be the last character; the path check
        // above rules out empty output.
        EXPECT_EQ(results[i].err.find('\n'), results[i].err.size() - 1) << lines[i] << ": one line\n" << results[i].err;
        EXPECT_EQ(results[i].out, "") << lines[i];
        EXPECT_TRUE(fs::is_empty(dir)) << lines[i] << ": wrote something";
    }
    fs::remove_all(root);
}

// The dictionary's district code, checked once the dictionary is read.
TEST(ToolOptions, DistrictCodesOfTheDictionaryQuery) {
    const std::string pak =
        std::string(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") + "/tool_options_dict.pak";
    // The query needs a real dictionary, so the test stops here if the demo one cannot be built.
    ASSERT_EQ(run("navi-dictbuild --out " + pak + " --demo").code, 0);
    // The table above tries the same code on a dictionary that does not exist. Here the file
    // opens, so the refusal must come from the code 11x itself and still end with exit code 2.
    const command_streams r = run("navi-dictbuild --query " + pak + " --district 11x --prefix a");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("--district 11x: wants a whole number"), std::string::npos) << r.err;
    std::remove(pak.c_str());
}

TEST(ToolOptions, GoodNumbersAreTaken) {
    // A well-formed position reaches the report, which then finds no set.
    const command_streams r = run("navi-mapbuild --roads /nonexistent 410600000 -81160000");
    // Exit code 1 sets a failed report apart from a refused command line, which gives 2. The check
    // after it makes sure that neither number was complained about.
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err.find("wants a whole number"), std::string::npos) << r.err;
}

}  // namespace
