// The commands of tools/ refuse a number option that is not a number in its
// range, or a folder given as an input file, with one line naming it, and
// exit code 2, before writing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/command_run.h"

namespace {

command_result run(const std::string& args) { return run_command(std::string(GVM_BIN_DIR) + "/" + args); }

TEST(ToolOptions, BadNumbersEndWithOneLineAndCodeTwo) {
    struct bad {
        const char* args;
        const char* says;
    };
    const bad cases[] = {
        {"navi-mapbuild --roads /nonexistent abc 81160000", "--roads X wants a whole number"},
        {"navi-mapbuild --roads /nonexistent 410600000 81160000x", "--roads Y wants a whole number"},
        {"navi-mapbuild --roads /nonexistent 410600000 999999999", "--roads Y wants a whole number"},
        {"navi-mapbuild --roads /nonexistent '' 81160000", "--roads X wants a whole number"},
        {"navi-mapbuild --where /nonexistent 410600000 north", "--where Y wants a whole number"},
        {"navi-mapbuild --districts /nonexistent C12x", "--districts CODE wants a whole number"},
        {"navi-mapbuild --districts /nonexistent 99999999999", "--districts CODE wants a whole number"},
        {"navi-mapbuild --inspect /nonexistent --dump one 1 0 /dev/null", "--dump CLASS wants a whole number"},
        {"navi-mapbuild --inspect /nonexistent --dump 1 -5 0 /dev/null", "--dump PARCEL wants a whole number"},
        {"navi-mapbuild --inspect /nonexistent --dump 1 5 9 /dev/null", "--dump SLOT wants a whole number"},
        {"navi-configbuild --default 8OO /dev/null", "--default RESOLUTION_ID wants a whole number"},
        {"nmea-replay --chunk 0 /dev/null", "--chunk wants a whole number from 1"},
        {"nmea-replay --baud fast /dev/null", "--baud wants a whole number"},
        {"nmea-replay /dev/null --count", "--count wants a whole number"},
        {"navi-portscan --port 10", "--port wants a whole number from 0 to 9"},
        {"navi-http-get --wait-ms 0 http://127.0.0.1/x", "--wait-ms wants a whole number from 1"},
        {"navi-http-get --deadline-ms 2s http://127.0.0.1/x", "--deadline-ms wants a whole number"},
    };
    for (const bad& c : cases) {
        const command_result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << c.args << ": one line\n" << r.output;
    }
}

// The dictionary's district code, checked once the dictionary is read.
TEST(ToolOptions, DistrictCodesOfTheDictionaryQuery) {
    const std::string pak =
        std::string(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") + "/tool_options_dict.pak";
    ASSERT_EQ(run("navi-dictbuild --out " + pak + " --demo").code, 0);
    const command_result r = run("navi-dictbuild --query " + pak + " --district 11x --prefix a");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("--district wants a whole number"), std::string::npos) << r.output;
    std::remove(pak.c_str());
}

// A folder where a file is read: one line naming it and the reason, exit
// code 2, and nothing written.
TEST(ToolOptions, FoldersGivenAsFilesEndWithOneLineAndCodeTwo) {
    const std::string out =
        std::string(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") + "/tool_folder_input";
    std::filesystem::remove_all(out);
    const std::string dir = out + "/a_folder";
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    const std::string o = out + "/written";
    const std::string rows[] = {
        "navi-jpeg2png " + dir + " " + o,
        "navi-trackbuild track " + dir + " --nmea " + o,
        "navi-trackbuild route " + dir + " --out " + o,
        "navi-mapbuild --import " + dir + " " + o,
        "navi-maprender --route " + dir + " --out " + o,
        "navi-route --map /nonexistent --pairs " + dir,
        "nmea-replay " + dir,
        "navi-configbuild " + dir + " " + o,
        "navi-stylebuild " + dir + " " + o + " " + o,
        "navi-packbuild --out " + o + " --manifest " + dir,
        "navi-packbuild --dump " + dir + " --skin 0 --kind 1 --out " + o,
        "navi-voicebuild --list " + dir + " --out " + o,
        "navi-dictbuild --out " + o + " " + dir,
        "navi-dictbuild --out " + o + " --demo --stroke-source " + dir,
        "navi-dictbuild --query " + dir + " --list",
        "navi-dictbuild --filter x " + dir,
        "navi-portscan --receiver " + dir + " --port 1",
    };
    for (const std::string& args : rows) {
        const command_result r = run(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.output;
        EXPECT_EQ(r.output, dir + ": a folder, not a file\n") << args;
        EXPECT_FALSE(std::filesystem::exists(o)) << args << ": nothing written";
        std::filesystem::remove_all(o);
    }
    std::filesystem::remove_all(out);
}

TEST(ToolOptions, GoodNumbersAreTaken) {
    // A well-formed position reaches the report, which then finds no set.
    const command_result r = run("navi-mapbuild --roads /nonexistent 410600000 -81160000");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(r.output.find("wants a whole number"), std::string::npos) << r.output;
}

}  // namespace
