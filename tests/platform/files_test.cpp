/*
 * Checks the calls that reach the host for a program: paths, folders, the registry file,
 * libraries, threads, atomics, card notes and sound. The file tests change the folder root both
 * through plat_ calls and through std::filesystem, then compare the two views. The library test
 * starts the layer itself and the sound test restarts it, because their settings go in through
 * plat_init. The thread and atomics tests use no fixture.
 */
#include "plat_fixture.h"
#include "wav_image.h"

#include <fstream>
#include <thread>

using namespace plat_test;

namespace {

class Files : public headless_window {};

TEST_F(Files, ProgramPathsMapOntoTheRootWhateverTheirCase) {
    std::filesystem::create_directories(root / "NaviParamsDH");
    std::filesystem::create_directories(root / "RES_800x480_H");
    std::ofstream(root / "RES_800x480_H" / "NaviConfig.dll") << "cfg";
    struct c {
        const char* program;
        std::string host;
    };
    const std::string r = root.string();
    // \Storage Card stands for root itself, and a relative path starts there too. Both slashes
    // separate; doubled ones and single dots vanish, so .\a\.\b gives a/b.
    const c cases[] = {
        {"\\Storage Card\\RES_800X480_h\\naviconfig.DLL", r + "/RES_800x480_H/NaviConfig.dll"},
        {"\\storage card\\RES_800x480_H", r + "/RES_800x480_H"},
        {"RES_800x480_H\\NaviConfig.dll", r + "/RES_800x480_H/NaviConfig.dll"},
        {"\\NAVIPARAMSDH\\NaviParams.brv", r + "/NaviParamsDH/NaviParams.brv"},
        {"/NaviParamsDH//new\\x.brv", r + "/NaviParamsDH/new/x.brv"},
        {"\\WINDOWS\\SYSINFO.TXT", r + "/WINDOWS/SYSINFO.TXT"},
        {"\\Storage Card", r},
        {".\\a\\.\\b", r + "/a/b"},
    };
    for (const c& k : cases) {
        std::string host;
        ASSERT_TRUE(plat_map_path(k.program, &host)) << k.program;
        EXPECT_EQ(host, k.host) << k.program;
    }
    // These paths climb above root: a/../../b goes one down and two up. Neither mapping nor
    // opening succeeds.
    for (const char* bad : {"..\\x", "\\Storage Card\\..\\..\\etc\\passwd", "a/../../b"}) {
        std::string host;
        EXPECT_FALSE(plat_map_path(bad, &host)) << bad;
        EXPECT_EQ(plat_fopen(bad, "rb"), nullptr);
    }
    EXPECT_TRUE(plat_file_exists("\\storage card\\res_800x480_h\\NAVICONFIG.DLL"));
    EXPECT_FALSE(plat_file_exists("\\Storage Card\\RES_800x480_H")) << "a folder is not a file";
    EXPECT_TRUE(plat_dir_exists("\\Storage Card\\res_800x480_h"));
}

// Host paths: absolute forms of relative folders, and files found whatever
// the letter case of each component.
TEST_F(Files, HostPathsAreAbsoluteAndFoundWhateverTheirCase) {
    EXPECT_TRUE(plat_is_host_path("/x"));
    EXPECT_FALSE(plat_is_host_path("x/y"));
    EXPECT_FALSE(plat_is_host_path("\\Storage Card\\x"));
    EXPECT_FALSE(plat_is_host_path(nullptr));
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::create_directories(root / "Kit" / "Sub");
    std::ofstream(root / "Kit" / "NaviMap.BRV") << "map";
    // plat_absolute_path starts from the working folder, which the system reports with symbolic
    // links resolved. The expected paths need the canonical root, or a temporary folder reached
    // through a link would not match.
    const std::string real = std::filesystem::canonical(root).string();
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(root);
    EXPECT_EQ(plat_absolute_path("Kit"), real + "/Kit");
    EXPECT_EQ(plat_absolute_path("./Kit/"), real + "/Kit");
    EXPECT_EQ(plat_absolute_path("Kit/Sub/../Sub/."), real + "/Kit/Sub");
    EXPECT_EQ(plat_absolute_path("Kit/missing/../x"), real + "/Kit/x") << "normalised by its text";
    std::filesystem::current_path(root / "Kit" / "Sub");
    EXPECT_EQ(plat_absolute_path("../../Kit"), real + "/Kit");
    // The working folder belongs to the whole process, so it must go back before later tests use
    // relative paths.
    std::filesystem::current_path(was);
    EXPECT_EQ(plat_absolute_path(""), "");
    EXPECT_EQ(cwd, std::filesystem::current_path().string());
    // The layer's root is absolute whatever it was given.
    EXPECT_EQ(plat_get_config().data_dir.front(), '/');

    std::string found;
    ASSERT_TRUE(plat_find_host_path((root / "kit" / "navimap.brv").c_str(), &found));
    EXPECT_EQ(found, (root / "Kit" / "NaviMap.BRV").string());
    ASSERT_TRUE(plat_find_host_path((root / "KIT" / "sub").c_str(), &found));
    EXPECT_EQ(found, (root / "Kit" / "Sub").string());
    EXPECT_FALSE(plat_find_host_path((root / "Kit" / "NaviMap.BRX").c_str(), &found));
    EXPECT_FALSE(plat_find_host_path((root / "Kit" / ".." / "Kit").c_str(), &found));
    EXPECT_FALSE(plat_find_host_path("Kit/NaviMap.BRV", &found)) << "program paths go through plat_map_path";
}

TEST_F(Files, DirectoriesAndFlush) {
    EXPECT_TRUE(plat_create_directory("\\NaviParamsDH"));
    EXPECT_FALSE(plat_create_directory("\\naviparamsdh")) << "exists already, in another case";
    EXPECT_TRUE(plat_create_directory("\\NaviParamsDH\\Track"));
    FILE* f = plat_fopen("\\NaviParamsDH\\NaviParams.brv", "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
    // The ten bytes may still sit in the stdio buffer, so the size on disk is sure to be 10 after
    // the flush and not before it.
    EXPECT_TRUE(plat_flush_file(f));
    EXPECT_EQ(std::filesystem::file_size(root / "NaviParamsDH" / "NaviParams.brv"), 10u) << "on disk before close";
    std::fclose(f);

    std::vector<plat_dir_entry> list;
    ASSERT_TRUE(plat_list_directory("\\NAVIPARAMSDH", &list));
    // The entries are checked by index, so the listing needs a fixed order, which the file system
    // does not promise.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "NaviParams.brv");
    EXPECT_FALSE(list[0].is_dir);
    EXPECT_EQ(list[0].size, 10u);
    EXPECT_EQ(list[1].name, "Track");
    EXPECT_TRUE(list[1].is_dir);

    // A new folder and a rename are made durable by syncing the folders they changed.
    const uint64_t syncs = plat_folder_syncs();
    EXPECT_TRUE(plat_create_directory("\\NaviParamsDH\\Spare"));
    EXPECT_EQ(plat_folder_syncs(), syncs + 1) << "the parent of the new folder";
    EXPECT_TRUE(plat_remove_directory("\\NaviParamsDH\\Spare"));
    EXPECT_TRUE(plat_rename("\\NaviParamsDH\\naviparams.BRV", "\\NaviParamsDH\\Track\\Old.brv"));
    // Counted from the baseline: one for creating Spare, two for the move from NaviParamsDH to
    // Track. Removing Spare adds nothing to the three.
    EXPECT_EQ(plat_folder_syncs(), syncs + 3) << "both folders of a move";
    EXPECT_FALSE(plat_rename("\\NaviParamsDH\\none.brv", "\\NaviParamsDH\\x.brv"));
    EXPECT_EQ(plat_folder_syncs(), syncs + 3);
    // Track still holds Old.brv from the rename, so it can go after that file is deleted, not
    // before.
    EXPECT_FALSE(plat_remove_directory("\\NaviParamsDH\\Track")) << "not empty";
    EXPECT_FALSE(plat_delete_file("\\NaviParamsDH\\Track")) << "a folder is not deleted as a file";
    EXPECT_TRUE(plat_delete_file("\\NaviParamsDH\\TRACK\\old.brv"));
    EXPECT_TRUE(plat_remove_directory("\\NaviParamsDH\\Track"));
    EXPECT_FALSE(plat_list_directory("\\NaviParamsDH\\Track", &list));
}

TEST_F(Files, RegistryKeepsValuesInAFile) {
    uint32_t v = 0;
    EXPECT_FALSE(plat_registry_get_u32("ControlPanel\\Backlight\\BatteryTimeout", &v));
    EXPECT_TRUE(plat_registry_set_u32("ControlPanel\\Backlight\\BatteryTimeout", 60));
    EXPECT_TRUE(plat_registry_set_text("ControlPanel\\Backlight\\Name", "x=y"));
    // Overwrites 60 with 0. As v starts at 0 too, the return value of the read is what tells a
    // stored zero from a missing key.
    EXPECT_TRUE(plat_registry_set_u32("ControlPanel\\Backlight\\BatteryTimeout", 0));
    ASSERT_TRUE(plat_registry_get_u32("ControlPanel\\Backlight\\BatteryTimeout", &v));
    EXPECT_EQ(v, 0u);
    std::string s;
    ASSERT_TRUE(plat_registry_get_text("ControlPanel\\Backlight\\Name", &s));
    EXPECT_EQ(s, "x=y");
    EXPECT_FALSE(plat_registry_get_u32("ControlPanel\\Backlight\\Name", &v)) << "not a number";
    // The value x=y came back whole while a key with = is refused, so the first = can end the key
    // without doubt.
    EXPECT_FALSE(plat_registry_set_text("a=b", "1")) << "a key cannot hold '='";
    EXPECT_FALSE(plat_registry_set_text("k", "two\nlines"));
    EXPECT_TRUE(std::filesystem::exists(root / "registry.txt"));
}

TEST(Library, LoadsOnlyPlainNamesFromTheProgramFolder) {
    plat_config c;
    c.backend = "headless";
    c.program_dir = GVM_BIN_DIR;
    ASSERT_EQ(plat_init(&c), 0);
    plat_library* lib = plat_load_library("gvmnavi.DLL");  // X.dll is libX.so
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(plat_library_symbol(lib, "GVM_DLL_MAIN"), nullptr);
    EXPECT_EQ(plat_library_symbol(lib, "no_such_symbol"), nullptr);
    plat_free_library(lib);
    lib = plat_load_library("gvmnavi");
    EXPECT_NE(lib, nullptr);
    plat_free_library(lib);
    // By the libX.so rule, the last name would stand for liblibgvmnavi.so.
    for (const char* bad :
         {"../bin/gvmnavi.dll", "/usr/lib/libz.so", "gvm navi.dll", "gvmnavi.so", "", "c.dll.dll", "libgvmnavi"})
        EXPECT_EQ(plat_load_library(bad), nullptr) << bad;
    plat_shutdown();
}

// The shared block lives on this stack, so the worker must be joined before the function ends.
TEST(Threads, StopFlagAndBoundedJoin) {
    struct shared {
        plat_event* started;
        plat_event* release;
        int loops = 0;
    } s{plat_event_create(true, false), plat_event_create(false, false)};

    plat_thread* t = plat_thread_start(
        [](plat_thread* self, void* arg) {
            auto* s = static_cast<shared*>(arg);
            plat_event_set(s->started);
            // The flag is looked at between waits, so a stop request alone does not wake the
            // worker; release must be set as well.
            while (!plat_thread_should_stop(self))
                if (plat_event_wait(s->release, PLAT_INFINITE)) ++s->loops;
        },
        &s);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(plat_event_wait(s.started, PLAT_INFINITE));
    EXPECT_TRUE(plat_event_wait(s.started, 0)) << "a manual-reset event stays set";
    EXPECT_FALSE(plat_thread_join(t, 10)) << "the thread waits: the join gives up";
    EXPECT_TRUE(plat_thread_running(t));
    // Stop has to be requested before release is set. The other way round the worker could wake,
    // see no request and wait again on an event it has already used up, and the last join would
    // hang.
    plat_thread_request_stop(t);
    plat_event_set(s.release);
    EXPECT_TRUE(plat_thread_join(t, PLAT_INFINITE));
    EXPECT_EQ(s.loops, 1);
    EXPECT_FALSE(plat_event_wait(s.release, 0)) << "an auto-reset event cleared by the waiter";
    plat_event_destroy(s.started);
    plat_event_destroy(s.release);
}

TEST(Threads, DetachedThreadStillSeesItsStopFlag) {
    // Static because nobody joins the thread: it may still be inside plat_event_set when the test
    // returns. For the same reason the events are not destroyed.
    static plat_event* go = plat_event_create(true, false);
    static plat_event* done = plat_event_create(true, false);
    plat_thread* t = plat_thread_start(
        [](plat_thread* self, void*) {
            plat_event_wait(go, PLAT_INFINITE);
            if (!plat_thread_should_stop(self))  // the handle is gone; the flag is not
                plat_event_set(done);
        },
        nullptr);
    // Detaching before go is set makes sure the thread reads its flag after the handle was given
    // up.
    plat_thread_detach(t);
    plat_event_set(go);
    EXPECT_TRUE(plat_event_wait(done, PLAT_INFINITE));
}

TEST(Atomics, BusyWaitLockWords) {
    uint32_t word = 0;
    EXPECT_EQ(plat_atomic_exchange(&word, 1), 0u);
    EXPECT_EQ(plat_atomic_exchange(&word, 1), 1u);
    // The expected value comes before the new one. The word is 1, so expecting 0 fails and leaves
    // it, and expecting 1 frees the lock.
    EXPECT_FALSE(plat_atomic_compare_exchange(&word, 0, 2));
    EXPECT_TRUE(plat_atomic_compare_exchange(&word, 1, 0));
    int32_t count = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) plat_atomic_add(&count, 1);
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(count, 4000);
}

}  // namespace

namespace {

class Storage : public headless_window {};

TEST_F(Storage, CardQueueReportsTheRootGoingAndComing) {
    plat_device_queue* q = plat_device_queue_open();
    ASSERT_NE(q, nullptr);
    plat_device_note n{};
    ASSERT_TRUE(plat_device_queue_read(q, &n, 0)) << "the card present at the start comes first";
    EXPECT_STREQ(n.name, PLAT_CARD_DEVICE);
    EXPECT_TRUE(n.attached);
    EXPECT_FALSE(plat_device_queue_read(q, &n, 0));
    auto aside = root.string() + ".out";
    std::filesystem::rename(root, aside);
    // The layer has to notice the missing folder itself, at a time the test cannot know, so the
    // read waits without limit.
    ASSERT_TRUE(plat_device_queue_read(q, &n, PLAT_INFINITE));
    EXPECT_FALSE(n.attached);
    EXPECT_FALSE(plat_card_present());
    std::filesystem::rename(aside, root);
    ASSERT_TRUE(plat_device_queue_read(q, &n, PLAT_INFINITE));
    EXPECT_TRUE(n.attached);
    EXPECT_TRUE(plat_card_present());
    plat_device_queue_close(q);
}

TEST_F(Storage, TakingTheCardOutReachesQueuesAndTheWindow) {
    plat_device_queue* q = plat_device_queue_open();
    plat_device_note n{};
    ASSERT_TRUE(plat_device_queue_read(q, &n, 0));
    plat_set_card_present(false);
    plat_set_card_present(false);  // no change, no note
    plat_set_card_present(true);
    ASSERT_TRUE(plat_device_queue_read(q, &n, 0));
    EXPECT_FALSE(n.attached);
    ASSERT_TRUE(plat_device_queue_read(q, &n, 0));
    EXPECT_TRUE(n.attached);
    EXPECT_FALSE(plat_device_queue_read(q, &n, 0));
    plat_device_queue_close(q);
    // Quit is posted before the loop runs, yet the two device messages are still delivered:
    // quitting does not overtake what is already waiting.
    plat_post_quit(0);
    run_loop();
    const auto changes = recorder::of(PLAT_WM_DEVICECHANGE);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].wparam, PLAT_DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(changes[1].wparam, PLAT_DBT_DEVICEARRIVAL);
}

TEST_F(Storage, AQueueKeepsTheNewestNotes) {
    plat_device_queue* q = plat_device_queue_open();
    // The card goes out on even i and in on odd i, so all six calls are changes. With the starting
    // note that makes seven; the two oldest are dropped.
    for (int i = 0; i < 6; ++i) plat_set_card_present(i % 2 != 0);
    plat_device_note n{};
    int read = 0;
    bool last = true;
    while (plat_device_queue_read(q, &n, 0)) {
        ++read;
        last = n.attached;
    }
    EXPECT_EQ(read, 5);
    EXPECT_TRUE(last) << "the newest note tells the card's state";
    plat_device_queue_close(q);
}

std::vector<uint8_t> wav(uint32_t samples, uint32_t claimed_data = 0) {
    return test_wav_image({.samples = samples, .claimed_data = claimed_data});
}

TEST_F(Storage, HeadlessSoundsAreWrittenAsFiles) {
    // The fixture has already started the layer without this sound folder, so it is shut down and
    // started again with one.
    plat_shutdown();
    auto sounds = out_dir("sounds");
    plat_config c;
    c.backend = "headless";
    c.runtime_dir = runtime.string();
    c.sound_dir = sounds.string();
    ASSERT_EQ(plat_init(&c), 0);
    auto good = wav(100);
    EXPECT_TRUE(plat_play_wav(good.data(), good.size()));
    auto lying = wav(10, 0x7FFFFFF0);  // a data size beyond the image plays what is there
    EXPECT_TRUE(plat_play_wav(lying.data(), lying.size()));
    std::vector<uint8_t> junk(good.begin(), good.begin() + 30);
    EXPECT_FALSE(plat_play_wav(junk.data(), junk.size()));
    EXPECT_FALSE(plat_play_wav("RIFF", 4));
    // The numbers count accepted sounds: the full image is sound1, the one with the false size
    // sound2. The two refused ones use no number, so sound3 does not exist.
    EXPECT_EQ(std::filesystem::file_size(sounds / "sound1.wav"), good.size());
    EXPECT_TRUE(std::filesystem::exists(sounds / "sound2.wav"));
    EXPECT_FALSE(std::filesystem::exists(sounds / "sound3.wav"));
    plat_set_volume(0x80004000);
    EXPECT_EQ(plat_get_volume(), 0x80004000u);
}

}  // namespace
