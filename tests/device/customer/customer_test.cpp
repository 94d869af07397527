// The customer library adapter: finding the library, what it is handed, the
// volume, the exit of every device variant and the disclaimer's decline.
#include <algorithm>
#include <cstring>

#include "customer_fixture.h"
#include "device/customer/customer.h"
#include "device/gps/gps_receiver.h"
#include "platform/plat_fixture.h"
#include "platform/wav_image.h"

using namespace customer_test;

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives the first matching line, or "" when the call was not logged; a find on that "" then fails
// the expectation instead of crashing the test.
std::string starting_with(const std::vector<std::string>& lines, const std::string& head) {
    for (const std::string& l : lines)
        if (l.rfind(head, 0) == 0) return l;
    return "";
}

// The platform restarts for each size, because the id is taken from the screen and not from
// arguments. 240 x 320 and 320 x 240 both give 1, and 800 x 480 and 480 x 800 both give 5, so
// turning the screen must not change the id.
TEST_F(CustomerLibrary, ResolutionIdTakesTheLargerSideFirst) {
    struct row {
        int w, h, id;
    };
    for (const row& r : {row{240, 320, 1}, row{320, 240, 1}, row{800, 480, 5}, row{480, 800, 5}, row{480, 272, 6},
                         row{480, 234, 3}, row{400, 234, 2}, row{640, 480, 4}, row{400, 240, 7}, row{292, 240, 8},
                         row{480, 240, 11}, row{1024, 600, 1}}) {
        start(r.w, r.h);
        EXPECT_EQ(gvm_hmi_resolution_id_from_screen(), r.id) << r.w << " x " << r.h;
    }
}

TEST_F(CustomerLibrary, SystemInformationLine) {
    struct row {
        const char* text;
        const char16_t* id;  // null: refused
    };
    // Only the first line counts: the second row gives 12 and ignores the 13 below it. Blanks and
    // tabs around key and value are dropped, and the value ends at the next blank, so "N_7 extra"
    // gives N_7. The key is matched with its case. Dots, slashes and bytes above 7F refuse the
    // whole id, which keeps it from naming a path. 23 characters pass and 24 do not.
    const row rows[] = {
        {"SID = 12", u"12"},
        {"  SID=12  \r\nSID = 13", u"12"},
        {"SID\t=\tN_7 extra", u"N_7"},
        {"SID = 123456789012345", u"123456789012345"},
        {"sid = 12", nullptr},
        {"KEY = 12", nullptr},
        {"SID 12", nullptr},
        {"SID = ", nullptr},
        {"SID = ../x", nullptr},
        {"SID = a/b", nullptr},
        {"SID = 1234567890123456", u"1234567890123456"},
        {"SID = 12345678901234567890123", u"12345678901234567890123"},
        {"SID = 123456789012345678901234", nullptr},
        {"SID = \xB0\xA1", nullptr},
    };
    for (const row& r : rows) {
        // The buffer starts with an x, so a refusal has to write an empty string; leaving the
        // buffer untouched would fail the comparison below.
        char16_t id[64] = {u'x'};
        const int ok = gvm_hmi_parse_sysinfo(r.text, std::strlen(r.text), id);
        EXPECT_EQ(ok, r.id ? 1 : 0) << r.text;
        EXPECT_EQ(std::u16string(id), std::u16string(r.id ? r.id : u"")) << r.text;
    }
    // An id longer than the start block holds is refused with its reason.
    char16_t too_long[64];
    testing::internal::CaptureStderr();
    // The length 31 is 6 bytes of "SID = " and 25 letters.
    EXPECT_EQ(gvm_hmi_parse_sysinfo("SID = ABCDEFGHIJKLMNOPQRSTUVWXY", 31, too_long), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("scheme id has 25 characters, more than the 23"),
              std::string::npos);
    // The first line is read up to 49 bytes: a value that starts past them
    // is not there, one that ends at them is.
    char16_t id[64];
    // 5 bytes of key and 44 blanks put the value at offset 49, just outside the part that is read.
    // With 42 blanks it takes offsets 47 and 48, the last two inside.
    const std::string past = "SID =" + std::string(44, ' ') + "12";
    EXPECT_EQ(gvm_hmi_parse_sysinfo(past.data(), past.size(), id), 0);
    const std::string inside = "SID =" + std::string(42, ' ') + "12";
    EXPECT_EQ(gvm_hmi_parse_sysinfo(inside.data(), inside.size(), id), 1);
}

// The search tries three sources in turn: the id from the scheme library, the id from the system
// file, then the program's own name. An id leads to lib, N5, the id and SCH, so 7 means
// libN57SCH.so. A source is passed over when its id is refused and also when no library exists for
// it, as the first two rows show. The scheme id is reported only when an id led to the library; it
// is empty after the fall back to the program's name.
TEST_F(CustomerLibrary, FindsTheLibraryInTheOrderDevicesRelyOn) {
    struct row {
        const char* what;
        const char* scheme_answer;  // the scheme library's answer (null: no scheme library)
        const char* sysinfo;        // null: no file
        std::vector<const char*> libraries;
        const char* module;
        const char* loaded;  // null: none
        const char* scheme_id;
    };
    const std::string navi = "\\Storage Card\\navi.exe";
    const row rows[] = {
        {"scheme library first", "7", "SID = 12", {"N57SCH", "N512SCH", "naviSCH"}, "", "libN57SCH.so", "7"},
        {"its library missing: the file's id", "7", "SID = 12", {"N512SCH", "naviSCH"}, "", "libN512SCH.so", "12"},
        {"no scheme library", nullptr, "SID = 12", {"N512SCH", "naviSCH"}, "", "libN512SCH.so", "12"},
        {"a wrong key: the program's name", nullptr, "KEY = 12", {"N512SCH", "naviSCH"}, "", "libnaviSCH.so", ""},
        {"a path as id", nullptr, "SID = ../x", {"naviSCH"}, "", "libnaviSCH.so", ""},
        {"a path from the scheme library", "a/b", nullptr, {"naviSCH"}, "", "libnaviSCH.so", ""},
        {"an id of 16 characters",
         "1234567890123456",
         nullptr,
         {"N51234567890123456SCH", "naviSCH"},
         "",
         "libN51234567890123456SCH.so",
         "1234567890123456"},
        {"an id as long as the start block holds",
         "ABCDEFGHIJKLMNOPQRSTUVW",
         nullptr,
         {"N5ABCDEFGHIJKLMNOPQRSTUVWSCH", "naviSCH"},
         "",
         "libN5ABCDEFGHIJKLMNOPQRSTUVWSCH.so",
         "ABCDEFGHIJKLMNOPQRSTUVW"},
        {"an id too long for the start block",
         "ABCDEFGHIJKLMNOPQRSTUVWX",
         nullptr,
         {"N5ABCDEFGHIJKLMNOPQRSTUVWXSCH", "naviSCH"},
         "",
         "libnaviSCH.so",
         ""},
        {"other program name",
         nullptr,
         nullptr,
         {"naviSCH", "routeSCH"},
         "\\Storage Card\\route.exe",
         "librouteSCH.so",
         ""},
        {"a name without extension", nullptr, nullptr, {"naviSCH"}, "\\Storage Card\\navi", nullptr, ""},
        {"nothing there", nullptr, nullptr, {}, "", nullptr, ""},
    };
    for (const row& r : rows) {
        // Both folders are cleared because put and sysinfo only add files: a library or system
        // file left by the row before would be found again and change the result.
        std::filesystem::remove_all(prog);
        std::filesystem::create_directories(prog);
        std::filesystem::remove_all(root / "WINDOWS");
        if (r.scheme_answer) {
            put(k_scheme, "NaviSchemID");
            setenv("GVM_SCHEME_ID", r.scheme_answer, 1);
        } else {
            unsetenv("GVM_SCHEME_ID");
        }
        if (r.sysinfo) sysinfo(r.sysinfo);
        for (const char* lib : r.libraries) put(k_recording, lib);
        // An empty module text stands for the usual program path. The platform is started after
        // the files are in place, and the row without an extension loads nothing even though
        // libnaviSCH.so is there.
        start(800, 480, *r.module ? r.module : navi);
        plat_library* lib = gvm_hmi_load_customer_library();
        EXPECT_EQ(file_of(lib), r.loaded ? r.loaded : "") << r.what;
        EXPECT_STREQ(gvm_hmi_customer_scheme_id(), r.scheme_id) << r.what;
        plat_free_library(lib);
        gvm_hmi_release_scheme_library();
    }
}

// The scheme library writes down how it was called, and that line is compared whole. The buffer is
// described twice, as 64 characters and as 128 bytes, since a char16_t takes two bytes.
TEST_F(CustomerLibrary, TheSchemeLibraryIsAskedWithTheQueryRecord) {
    put(k_scheme, "NaviSchemID");
    setenv("GVM_SCHEME_ID", "7", 1);
    const auto scheme_log = log.parent_path() / "scheme.txt";
    setenv("GVM_SCHEME_LOG", scheme_log.c_str(), 1);
    char16_t id[64];
    EXPECT_EQ(gvm_hmi_scheme_id_from_library(id), 1);
    EXPECT_EQ(std::u16string(id), u"7");
    // TearDown does not clear this variable, so it is removed here; otherwise later tests would go
    // on logging to this file.
    unsetenv("GVM_SCHEME_LOG");
    std::ifstream f(scheme_log);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "GetSchemID zero=1 one=1 bytes=128 chars=64 buffer=1");
    gvm_hmi_release_scheme_library();
}

// A start set-up as the shell hands it over.
struct handed {
    gvm_gps_connection gps{};
    int32_t volume_word = 4321;
    std::string install = "\\Storage Card";
    // The set-up points into this object, at install, volume_word and gps. The object must
    // therefore outlive every use of the set-up, and after a change to install the set-up has to
    // be made again, because the old text pointer may no longer hold.
    gvm_customer_setup setup() {
        std::snprintf(reinterpret_cast<char*>(gps.port), sizeof gps.port, "COM3:");
        gps.baud = 9600;
        gvm_customer_setup s;
        s.device_behaviour = 230021;
        s.sound_variant = 2;
        s.config8 = 8;
        s.config14 = 14;
        s.config15 = 15;
        s.config40 = 40;
        s.config41 = 41;
        s.config42 = 42;
        s.config89 = -3;
        s.feed_mode = 2;
        s.config74 = 74;
        // The size of the literal includes its terminator, so the copied text is closed.
        std::memcpy(s.config39, u"OEM", sizeof u"OEM");
        s.install_folder = install.c_str();
        s.volume_word = &volume_word;
        s.gps = &gps;
        // Goes through signed char, so byte B0 becomes FFB0 while a plain letter keeps its value.
        // At most n - 1 characters are copied and the terminator is written in any case, so n must
        // be at least 1.
        s.widen = [](const char* t, char16_t* b, int32_t n) {
            int32_t i = 0;
            for (; t[i] && i + 1 < n; ++i) b[i] = static_cast<char16_t>(static_cast<signed char>(t[i]));
            b[i] = 0;
            return b;
        };
        // Keeps the low byte only, which turns FFB0 back into B0. The length rule is the same as
        // for widen.
        s.narrow = [](const char16_t* t, char* b, int32_t n) {
            int32_t i = 0;
            for (; t[i] && i + 1 < n; ++i) b[i] = static_cast<char>(t[i]);
            b[i] = 0;
        };
        return s;
    }
};

// The library is not bound by hand here: gvm_hmi_customer_before_init finds and loads it. The
// window is made first so that the start block can carry it, and the three calls follow the order
// of a start. Most expected values come straight from handed; the scheme is empty because the
// library was found by the program's name.
TEST_F(CustomerLibrary, RecordingLibrarySeesTheStartAndResetBlocks) {
    put(k_recording, "naviSCH");
    handed h;
    gvm_hmi_set_customer_setup(h.setup());
    plat_window* win = plat_create_window("C", "C", &plat_test::recorder::proc);
    ASSERT_NE(win, nullptr);
    gvm_hmi_customer_before_init();
    gvm_hmi_cus_reset_gps_com();
    gvm_hmi_customer_after_init();
    const auto lines = calls();
    EXPECT_EQ(starting_with(lines, "BeforSysInit"),
              "BeforSysInit window=1 c40=40 c41=41 c42=42 c14=14 c15=15 sound=2 c8=8 c89=-3 baud=9600 feed_mode=2 "
              "volume_word=4321 port=COM3: install=\\Storage Card scheme= c74=74 c39=OEM zero=1");
    // The callbacks answer from the library's side: the program's volume
    // (sound variant 2 asks the library itself), no fix yet, sign-extended
    // widening.
    EXPECT_EQ(starting_with(lines, "Callbacks").substr(0, 46), "Callbacks feed=1 tick=1 volume=30000 zero=0 lo");
    // ffb0 is the sign-extended byte B0 and 0078 the letter x, so the library reached the widen
    // function of the set-up.
    EXPECT_NE(starting_with(lines, "Callbacks").find("valid=0 widen=ffb0,0078 narrow=AB"), std::string::npos);
    EXPECT_TRUE(has(lines, "RestGPSCom port=COM3: baud=9600 only_port=1"));
    EXPECT_TRUE(has(lines, "AfterSysInit 0"));
    plat_destroy_window(win);
}

// A text that is too long must arrive empty, not cut short, since a cut path would name another
// folder. "install=" followed directly by " scheme=" shows the empty field.
TEST_F(CustomerLibrary, StartBlockLeavesOutATextItCannotHoldWhole) {
    put(k_recording, "naviSCH");
    handed h;
    h.install = "\\Storage Card\\" + std::string(118, 'a');  // 132 bytes with the terminator
    gvm_hmi_set_customer_setup(h.setup());
    gvm_hmi_customer_before_init();
    EXPECT_NE(starting_with(calls(), "BeforSysInit").find(" install= scheme="), std::string::npos);
    // Unloading makes the next start load the library anew, and clearing the log keeps
    // starting_with from returning the line of the first start.
    gvm_hmi_unload_customer_library();
    forget_calls();
    // The folder prefix has 14 characters, so the text shrinks from 132 to 131 characters, the
    // longest this test expects to arrive whole.
    h.install.pop_back();
    gvm_hmi_set_customer_setup(h.setup());
    gvm_hmi_customer_before_init();
    EXPECT_NE(starting_with(calls(), "BeforSysInit").find(" install=" + h.install + " scheme="), std::string::npos);
}

// Follows one volume through both owners. With sound variant 3 it lives in the program's
// volume_word; with variant 2 it is set and read through the library. In both cases 70000 is
// limited to 65535.
TEST_F(CustomerLibrary, VolumeBySoundVariant) {
    put(k_recording, "naviSCH");
    handed h;
    gvm_customer_setup s = h.setup();
    s.sound_variant = 3;
    gvm_hmi_set_customer_setup(s);
    ASSERT_EQ(gvm_hmi_bind_customer_library(), 1);
    gvm_hmi_set_volume(70000);
    EXPECT_EQ(h.volume_word, 65535) << "variant 3 keeps the volume in the program";
    gvm_hmi_set_volume(1200);
    EXPECT_EQ(gvm_hmi_get_volume(), 1200u);
    EXPECT_TRUE(calls().empty()) << "the library is not asked";

    // The library stays bound while the set-up is replaced, so the variant is looked at on each
    // volume call and not only when binding.
    s.sound_variant = 2;
    gvm_hmi_set_customer_setup(s);
    gvm_hmi_set_volume(70000);
    gvm_hmi_set_volume(-1);
    gvm_hmi_set_volume(500);
    EXPECT_EQ(gvm_hmi_get_volume(), 30000u);
    // The -1 reaches the library as 65535, the top of the range, and not as 0.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"SetVolume 65535", "SetVolume 65535", "SetVolume 500", "GetVolume 0"}));
    // This is still the last value set under variant 3: variant 2 leaves the program's word alone.
    EXPECT_EQ(h.volume_word, 1200);

    gvm_hmi_unload_customer_library();
    EXPECT_EQ(gvm_hmi_get_volume(), 0u) << "no library: nothing to ask";
}

// The exit call takes its volume from gvm_hmi_device_volume, so the value set here has to turn up
// in the library's log. The entry call passes its second argument through as arg.
TEST_F(CustomerLibrary, DisclaimerEntryAndDecline) {
    put(k_recording, "naviSCH");
    handed h;
    gvm_hmi_set_customer_setup(h.setup());
    ASSERT_EQ(gvm_hmi_bind_customer_library(), 1);
    gvm_hmi_device_volume = 40000;
    gvm_hmi_customer_mode_init(GVM_CUS_DISCLAIMER_SCREEN, 0);
    gvm_hmi_customer_mode_exit(GVM_CUS_DISCLAIMER_SCREEN);
    EXPECT_EQ(calls(), (std::vector<std::string>{"Mode_Init screen=870000 arg=0",
                                                 "Mode_Exit screen=870000 volume=40000 one=1"}));
}

TEST_F(CustomerLibrary, ExitOfEveryDeviceVariant) {
    // The number belongs to the registered name and is fetched once, before the rows restart the
    // platform. The row for variant 23 thus also relies on the name keeping its number across a
    // restart.
    const uint32_t shell_exit = plat_register_message(GVM_EXIT_MESSAGE_NAME);
    ASSERT_NE(shell_exit, 0u);
    struct row {
        int variant;
        int sound_variant;
        std::vector<plat_broadcast> broadcasts;
        bool empty_sound;
        bool volume_back;
    };
    // Variant 21 posts its broadcast and variant 23 sends one. Only variant 36 leaves an empty
    // sound behind. Whether the volume is put back depends on the sound variant and not on the
    // device: 36 and 7 both do it with sound variant 2, and neither does with 0 or 3.
    const row rows[] = {
        {0, 0, {}, false, false},
        {14, 0, {}, false, false},
        {21, 0, {{false, GVM_EXIT_BROADCAST, 2, 0}}, false, false},
        {23, 0, {{true, shell_exit, 1, 0}}, false, false},
        {36, 0, {}, true, false},
        {36, 2, {}, true, true},
        {7, 2, {}, false, true},
        {7, 3, {}, false, false},
    };
    const auto image = test_wav_image({.rate = 8000, .bits = 8, .samples = 8});
    std::ofstream(root / "empty.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    put(k_recording, "naviSCH");
    for (const row& r : rows) {
        start(800, 480);
        // Sound folder, call log and message log outlive a row. Without clearing them, the
        // sound1.wav of variant 36 would still be there for the rows of variant 7, which expect
        // none.
        std::filesystem::remove_all(sound);
        std::filesystem::create_directories(sound);
        forget_calls();
        plat_test::recorder::log.clear();
        plat_window* win = plat_create_window("C", "C", &plat_test::recorder::proc);
        ASSERT_NE(win, nullptr);
        handed h;
        gvm_customer_setup s = h.setup();
        // The variant is the part above the last four digits: 23 gives 230021, the value handed
        // uses by default.
        s.device_behaviour = r.variant * 10000 + 21;
        s.sound_variant = r.sound_variant;
        gvm_hmi_set_customer_setup(s);
        ASSERT_EQ(gvm_hmi_bind_customer_library(), 1);
        // No other volume in this test has this value, so "SetVolume 22222" in the log can only be
        // the device's volume being put back.
        gvm_hmi_device_volume = 22222;
        // Input queued before the exit never reaches the closing program.
        plat_post_message(win, PLAT_WM_KEYDOWN, 13, 0);
        plat_post_message(win, PLAT_WM_LBUTTONDOWN, 1, 0);
        gvm_hmi_device_exit(win);
        plat_msg m{};
        while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
        const auto broadcasts = plat_recorded_broadcasts();
        // Stops the test on a different count, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(broadcasts.size(), r.broadcasts.size()) << r.variant;
        for (size_t i = 0; i < broadcasts.size(); ++i) {
            EXPECT_EQ(broadcasts[i].sent, r.broadcasts[i].sent) << r.variant;
            EXPECT_EQ(broadcasts[i].msg, r.broadcasts[i].msg) << r.variant;
            EXPECT_EQ(broadcasts[i].wparam, r.broadcasts[i].wparam) << r.variant;
        }
        EXPECT_EQ(std::filesystem::exists(sound / "sound1.wav"), r.empty_sound) << r.variant;
        EXPECT_EQ(has(calls(), "SetVolume 22222"), r.volume_back) << r.variant;
        // Every variant closes the window exactly once, whatever else it does. The key and button
        // messages queued before the exit must be gone by then, although the loop above dispatches
        // everything still waiting.
        EXPECT_EQ(plat_test::recorder::of(PLAT_WM_CLOSE).size(), 1u) << r.variant;
        EXPECT_TRUE(plat_test::recorder::of(PLAT_WM_KEYDOWN).empty()) << r.variant;
        EXPECT_TRUE(plat_test::recorder::of(PLAT_WM_LBUTTONDOWN).empty()) << r.variant;
        gvm_hmi_unload_customer_library();
    }
}

// No library is put in the program folder, so binding reports 0 and the table must be zero in
// every byte, which means a null pointer in each slot. The calls after it show that the adapter
// checks a slot before using it.
TEST_F(CustomerLibrary, WithoutALibraryEveryProcedureIsMissing) {
    EXPECT_EQ(gvm_hmi_bind_customer_library(), 0);
    const gvm_customer_procs& p = gvm_hmi_customer();
    const auto* words = reinterpret_cast<const unsigned char*>(&p);
    EXPECT_TRUE(std::all_of(words, words + sizeof p, [](unsigned char b) { return b == 0; }));
    gvm_hmi_customer_before_init();
    gvm_hmi_cus_reset_gps_com();
    gvm_hmi_customer_mode_exit(GVM_CUS_DISCLAIMER_SCREEN);
    EXPECT_TRUE(calls().empty());
}

TEST_F(CustomerLibrary, BindsEveryProcedureByName) {
    put(k_recording, "naviSCH");
    ASSERT_EQ(gvm_hmi_bind_customer_library(), 1);
    const gvm_customer_procs& p = gvm_hmi_customer();
    // Reads the table as a plain array of pointers. This holds only while it has nothing but
    // procedure pointers, in the same order as GVM_CUS_PROCEDURE_NAMES; a member added or moved in
    // one has to be added or moved in the other.
    const auto* slots = reinterpret_cast<void* const*>(&p);
    // The name naviSCH.DLL has to lead to the copied libnaviSCH.so. The addresses agree only if
    // this second load gives the mapping that is already bound, and the free below balances this
    // load alone.
    plat_library* lib = plat_load_library("naviSCH.DLL");
    for (int i = 0; i < GVM_CUS_PROCEDURE_COUNT; ++i)
        EXPECT_EQ(slots[i], plat_library_symbol(lib, GVM_CUS_PROCEDURE_NAMES[i])) << GVM_CUS_PROCEDURE_NAMES[i];
    plat_free_library(lib);
}

}  // namespace
