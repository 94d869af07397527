// The sound settings 770703, the over-speed and address-book alerts 770708
// and 770709 and the prompt dialect 770076, in process on skin images of
// known sizes laid out by the layout tables (nothing is drawn: the images
// name no pack).  The device's volume and the speech engine's speaker are
// recorded by stand-ins.  Their runs are tested through the harness
// (tests/screens).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "device/voice/tts_kit.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "platform/platform.h"

namespace {

struct sound_calls {
    std::vector<uint32_t> saves;
    std::vector<std::string> applied;  // option strings handed to the guidance
    std::vector<uint32_t> volumes;     // given to the device
    uint32_t device_volume = 0;
    std::vector<intptr_t> speakers;  // given to the speech engine
};
sound_calls g_sound_calls;

int32_t speaker_kit_create(void** instance, void*, uint32_t, uint32_t*, const gvm_tts_resource*, int32_t) {
    static int engine = 0;
    *instance = &engine;
    return 0;
}
int32_t speaker_kit_set_param(void*, uint32_t id, intptr_t value) {
    if (id == GVM_TTS_PARAM_SPEAKER) g_sound_calls.speakers.push_back(value);
    return 0;
}
int32_t speaker_kit_synthesize(void*, const char16_t*, int32_t) { return 0; }
int32_t speaker_kit_destroy(void*) { return 0; }
constexpr gvm_tts_kit k_speaker_kit = {speaker_kit_create, speaker_kit_set_param, speaker_kit_synthesize,
                                       speaker_kit_destroy};

class SoundAlertScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        kept_hooks_ = gvm_hmi_settings_screen_hooks();
        kept_screen_hooks_ = gvm_hmi_screen_hooks();
        kept_procs_ = gvm_hmi_customer();
        kept_tts_ = gvm_snd_tts_switch;
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        std::memcpy(settings_.option_string, "1110110011100000000000000000000000000000", 40);
        settings_.prompt_distance_km = 5;
        settings_.volume = 40000;
        settings_.overspeed_limit_high = 120;
        settings_.overspeed_limit_mid = 90;
        settings_.overspeed_limit_low = 60;
        settings_.user_point_alert = 1;
        settings_.user_point_alert_distance = 300;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_text_table();
        put_images(230);
        run_table("800x480");
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_config().volume_mode = 1;  // the stored volume, not the device's
        gvm_hmi_reset_settings_screens();
        g_sound_calls = {};
        gvm_settings_screen_hooks h = kept_hooks_;
        h.save_params = [](uint32_t mask) {
            g_sound_calls.saves.push_back(mask);
            return 0;
        };
        h.apply_display_options = [](const char* options) { g_sound_calls.applied.emplace_back(options, 40); };
        gvm_hmi_set_settings_screen_hooks(h);
        // The volume's own saves go through the screens' hooks.
        gvm_screen_hooks sh = kept_screen_hooks_;
        sh.save_params = h.save_params;
        gvm_hmi_set_screen_hooks(sh);
        gvm_hmi_customer().set_volume = [](uint32_t v) {
            g_sound_calls.volumes.push_back(v);
            g_sound_calls.device_volume = v;
            return int32_t{0};
        };
        gvm_hmi_customer().get_volume = [](int32_t) { return g_sound_calls.device_volume; };
        gvm_snd_tts_switch = 1;
        gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    }
    void TearDown() override {
        gvm_tts_release();
        gvm_tts_set_kit(nullptr);
        if (!resource_.empty()) std::remove(resource_.c_str());
        if (platform_) plat_shutdown();
        gvm_snd_tts_switch = kept_tts_;
        gvm_hmi_customer() = kept_procs_;
        gvm_hmi_set_settings_screen_hooks(kept_hooks_);
        gvm_hmi_set_screen_hooks(kept_screen_hooks_);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
    }
    static void run_table(const char* name) {
        gvm_layout_input in;
        std::sscanf(name, "%hdx%hd", &in.width, &in.height);
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table(name, in), 1) << name;
    }
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    static void put_n(int offset, int n, int w, int h) {
        for (int k = 0; k < n; ++k) put(offset + 8 * k, w, h);
    }
    // The images of the four screens; the volume track `track_width` wide
    // (the upright table takes the slider's right end from it).
    static void put_images(int track_width) {
        for (int at : {9408, 9440, 9600, 9632}) put_n(at, 4, 100, 50);
        for (int at : {9760, 9792, 14576, 14608}) put_n(at, 4, 32, 32);
        for (int at : {10000, 10080, 10120, 15488, 20576, 20608, 16184, 16216, 16248, 10328, 10360,
                       10424, 9216,  9248,  9280,  9312,  9344,  9472,  9504,  9536,  9568})
            put_n(at, 4, 350, 32);
        for (int at : {10112, 10392, 9936, 9968}) put(at, 350, 32);
        put_n(GVM_SKIN_RADIO, 2, 32, 32);
        put_n(GVM_SKIN_TICK, 2, 32, 32);
        put(GVM_SKIN_VOLUME_TRACK, track_width, 50);
        put_n(GVM_SKIN_VOLUME_THUMB, 3, 24, 24);
        put(GVM_SKIN_DISTANCE_BOX, 140, 32);
        put(GVM_SKIN_SPEED_BOX, 140, 32);
        put(GVM_SKIN_SPEED_BOX_GREYED, 140, 32);
        for (int at : {GVM_SKIN_SOUND_SETTINGS_TITLE, GVM_SKIN_SPEED_ALERT_TITLE, GVM_SKIN_ADDRESS_ALERT_TITLE,
                       GVM_SKIN_DIALECT_TITLE})
            put(at, 800, 65);
    }
    // A speech engine whose speakers are recorded.
    void start_speech() {
        const std::string root = testing::TempDir() + "sound-alert-speech";
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root;
        c.runtime_dir = root + "/run";
        ASSERT_EQ(plat_init(&c), 0);
        platform_ = true;
        resource_ = root + "/speakers.res";
        std::FILE* f = std::fopen(resource_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("speakers", f);
        std::fclose(f);
        gvm_tts_set_kit(&k_speaker_kit);
        ASSERT_EQ(gvm_tts_init("\\Storage Card\\speakers.res"), 1);
        ASSERT_EQ(gvm_tts_ready(), 1);
        g_sound_calls.speakers.clear();
    }
    static gvm_input_event pen(uint16_t type, int x, int y) {
        return {type, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
    static int32_t tap(int32_t (*input)(gvm_input_event*), int button) {
        const gvm_button& b = *gvm_hmi_button(button);
        gvm_input_event ev = pen(GVM_INPUT_PEN_DOWN, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        input(&ev);
        ev.type = GVM_INPUT_PEN_UP;
        return input(&ev);
    }
    static int32_t key(int32_t (*input)(gvm_input_event*), int code) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return input(&ev);
    }
    static const gvm_button& button(int i) { return *gvm_hmi_button(i); }
    static bool usable(int i) { return button(i).enabled != 0 && button(i).state != GVM_BUTTON_DISABLED; }
    static void open_sound() {
        gvm_hmi_set_current_screen(770703);
        gvm_hmi_sound_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_sound_settings_marks();
        gvm_hmi_volume_thumb_place();
        gvm_hmi_sound_settings_enable_page(1);
    }
    // What drawing does before the buttons are drawn.
    static void prepare_sound() {
        gvm_hmi_sound_settings_marks();
        if (gvm_hmi_sound_settings_view().page == 1) gvm_hmi_volume_thumb_place();
        gvm_hmi_sound_settings_enable_page(gvm_hmi_sound_settings_view().page);
    }

    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ctx_ = nullptr;
    gvm_settings_screen_hooks kept_hooks_{};
    gvm_screen_hooks kept_screen_hooks_{};
    gvm_customer_procs kept_procs_{};
    uint16_t kept_tts_ = 0;
    std::string resource_;
    bool platform_ = false;
};

// ---------------------------------------------------------------------------
// The volume slider.

// A touch on the track beside the thumb sets the volume of the touched
// point at once (the device gets it, saved with mask 2, the thumb takes
// the focus), on the wide tables and the upright one; the pen just left of
// the track's left end reads 0, past its right end 65535.
TEST_F(SoundAlertScreens, ATouchBesideTheThumbSetsTheVolumeOfThePoint) {
    for (const char* table : {"800x480", "480x272", "240x320"}) {
        run_table(table);
        settings_.volume = 32768;
        open_sound();
        const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
        const int s = 65535 / (L.slider_max_x - L.slider_min_x);
        const int w = button(6).right - button(6).left + 1;
        const int y = (button(5).top + button(5).bottom) / 2;
        const int thumb = 32768 / s + L.slider_min_x;
        ASSERT_EQ(button(6).left, thumb) << table;
        struct touch {
            int x;
            int32_t volume;
        };
        const touch touches[] = {
            {L.slider_min_x - 2, 0},
            {L.slider_min_x, 0},
            {L.slider_min_x + 1, s},
            {thumb, (thumb - L.slider_min_x) * s},
            {thumb + w, (thumb + w - L.slider_min_x) * s},
            {L.slider_max_x, 65535},
            {L.slider_max_x + 2, 65535},
        };
        for (const touch& t : touches) {
            gvm_hmi_sound_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
            prepare_sound();
            g_sound_calls.saves.clear();
            g_sound_calls.volumes.clear();
            gvm_input_event ev = pen(GVM_INPUT_PEN_DOWN, t.x, y);
            EXPECT_EQ(gvm_hmi_sound_settings_input(&ev), 770703);
            EXPECT_EQ(gvm_hmi_sound_settings_view().volume, t.volume) << table << " at " << t.x;
            EXPECT_EQ(g_sound_calls.volumes, std::vector<uint32_t>{static_cast<uint32_t>(t.volume)}) << table << t.x;
            EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{2}) << table << " at " << t.x;
            EXPECT_EQ(gvm_hmi_sound_settings_view().focus, 6) << table;
            EXPECT_EQ(settings_.volume, 32768) << "the record waits for OK";
        }
        // Above the band, or beyond the slack: nothing.
        gvm_hmi_sound_settings_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        prepare_sound();
        g_sound_calls.volumes.clear();
        for (const gvm_input_event& ev :
             {pen(GVM_INPUT_PEN_DOWN, L.slider_min_x + 5, std::min(button(5).top, button(6).top) - 1),
              pen(GVM_INPUT_PEN_DOWN, L.slider_max_x + w + 3, y)}) {
            gvm_input_event e = ev;
            gvm_hmi_sound_settings_input(&e);
        }
        EXPECT_TRUE(g_sound_calls.volumes.empty()) << table;
        EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 32768) << table;
    }
}

// A track whose ends leave no room (the upright table takes the right end
// from the track's width: one pixel and none past the left end) maps no
// touch and never divides by its width; the keys still step the volume.
TEST_F(SoundAlertScreens, ADegenerateTrackTurnsTheSliderOffButNotTheKeys) {
    for (int extra : {1, 0, -5}) {
        // R = track width - thumb width - 30 on the upright table, L = 54.
        put_images(54 + 30 + 24 + extra);
        run_table("240x320");
        const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
        ASSERT_EQ(L.slider_max_x - L.slider_min_x, extra);
        settings_.volume = 20000;
        open_sound();
        EXPECT_EQ(gvm_hmi_volume_slider_volume(L.slider_min_x), extra == 1 ? 0 : -1);
        EXPECT_EQ(gvm_hmi_volume_slider_volume(L.slider_min_x + 1), extra == 1 ? 65535 : -1);
        if (extra == 1) continue;
        g_sound_calls.volumes.clear();
        gvm_input_event ev = pen(GVM_INPUT_PEN_DOWN, L.slider_min_x, (button(5).top + button(5).bottom) / 2);
        gvm_hmi_sound_settings_input(&ev);
        EXPECT_TRUE(g_sound_calls.volumes.empty()) << extra;
        EXPECT_EQ(button(6).left, L.slider_min_x) << extra;
        tap(gvm_hmi_sound_settings_input, 6);
        EXPECT_EQ(key(gvm_hmi_sound_settings_input, 5), 770703);
        EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 20000 + 8191) << extra;
    }
}

// Keys 5 and 4 on the focused thumb step by 8191 and stop at the ends;
// elsewhere they move the focus.
TEST_F(SoundAlertScreens, VolumeKeysStepAndStopAtTheEnds) {
    settings_.volume = 65535;
    open_sound();
    tap(gvm_hmi_sound_settings_input, 6);
    ASSERT_EQ(gvm_hmi_sound_settings_view().focus, 6);
    g_sound_calls.saves.clear();
    key(gvm_hmi_sound_settings_input, 5);
    EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 65535);
    EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{2});
    key(gvm_hmi_sound_settings_input, 4);
    EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 65535 - 8191);
    EXPECT_EQ(g_sound_calls.device_volume, 65535u - 8191u);
    for (int i = 0; i < 9; ++i) key(gvm_hmi_sound_settings_input, 4);
    EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 0);
    key(gvm_hmi_sound_settings_input, 4);
    EXPECT_EQ(gvm_hmi_sound_settings_view().volume, 0);
}

// Cancel, back and a common key give the device the stored volume again;
// only OK stores the new one.
TEST_F(SoundAlertScreens, EveryWayOutButOkRestoresTheDeviceVolume) {
    const struct {
        const char* way;
        int key;     // -1: a tap on Cancel
        int32_t to;  // the screen it leads to
    } ways[] = {{"cancel", -1, GVM_SCREEN_SETTINGS_MENU},
                {"back key", 1, GVM_SCREEN_SETTINGS_MENU},
                {"common key 56", 56, GVM_SCREEN_SETTINGS_MENU}};
    for (const auto& w : ways) {
        settings_.volume = 30000;
        g_sound_calls.device_volume = 30000;
        open_sound();
        tap(gvm_hmi_sound_settings_input, 6);
        key(gvm_hmi_sound_settings_input, 5);
        ASSERT_EQ(g_sound_calls.device_volume, 30000u + 8191u);
        const int32_t next =
            w.key < 0 ? tap(gvm_hmi_sound_settings_input, 3) : key(gvm_hmi_sound_settings_input, w.key);
        EXPECT_EQ(next, w.to) << w.way;
        EXPECT_EQ(g_sound_calls.device_volume, 30000u) << w.way;
        EXPECT_EQ(settings_.volume, 30000) << w.way;
    }
    open_sound();
    tap(gvm_hmi_sound_settings_input, 6);
    key(gvm_hmi_sound_settings_input, 5);
    g_sound_calls.saves.clear();
    EXPECT_EQ(tap(gvm_hmi_sound_settings_input, 2), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.volume, 30000 + 8191);
    EXPECT_EQ(g_sound_calls.device_volume, 30000u + 8191u);
    EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{3});
}

// ---------------------------------------------------------------------------
// The options.

// OK writes exactly the option characters of the screen, the distance, the
// mute and the voice, hands the whole string to the guidance, saves with
// mask 3; nothing else of the settings record changes.
TEST_F(SoundAlertScreens, OkWritesTheScreensBytesOnly) {
    nav_.tts_voice = 1;
    settings_.mute = 0;
    gvm_settings before = settings_;
    open_sound();
    tap(gvm_hmi_sound_settings_input, 7);   // mute
    tap(gvm_hmi_sound_settings_input, 16);  // 5 km -> 10 km
    tap(gvm_hmi_sound_settings_input, 1);   // page 2
    tap(gvm_hmi_sound_settings_input, 18);  // GPS signal voice: '1' -> '0'
    tap(gvm_hmi_sound_settings_input, 29);  // bracketed names: '0' -> '1'
    tap(gvm_hmi_sound_settings_input, 1);   // page 3
    tap(gvm_hmi_sound_settings_input, 23);  // facilities of kind 2: '1' -> '0'
    g_sound_calls.saves.clear();
    EXPECT_EQ(tap(gvm_hmi_sound_settings_input, 2), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{3});
    EXPECT_EQ(std::string(settings_.option_string, 40), "0111110010110000000000000000000000000000");
    ASSERT_EQ(g_sound_calls.applied.size(), 1u);
    EXPECT_EQ(g_sound_calls.applied[0], std::string(settings_.option_string, 40));
    EXPECT_EQ(settings_.prompt_distance_km, 10);
    EXPECT_EQ(settings_.mute, 1);
    // Everything else as it was.
    before.mute = settings_.mute;
    std::memcpy(before.option_string, settings_.option_string, 40);
    before.prompt_distance_km = settings_.prompt_distance_km;
    EXPECT_EQ(std::memcmp(&before, &settings_, sizeof before), 0);
}

// Switching mute off chooses the synthesized voice; OK with recorded
// prompts gives the engine the dialect's speaker and stores the voice.
// Without text-to-speech the voice is never written.
TEST_F(SoundAlertScreens, MuteOffChoosesTheSynthesizedVoice) {
    start_speech();
    for (uint16_t tts : {uint16_t{1}, uint16_t{0}}) {
        gvm_snd_tts_switch = tts;
        nav_.tts_voice = 0;
        settings_.mute = 1;
        settings_.tts_dialect = 2;
        g_sound_calls.speakers.clear();
        open_sound();
        tap(gvm_hmi_sound_settings_input, 7);
        EXPECT_EQ(gvm_hmi_sound_settings_view().mute, 0);
        EXPECT_EQ(gvm_hmi_sound_settings_view().voice, 1);
        tap(gvm_hmi_sound_settings_input, 2);
        EXPECT_EQ(g_sound_calls.speakers, std::vector<intptr_t>{14}) << "dialect 2's speaker";
        EXPECT_EQ(nav_.tts_voice, tts == 1 ? 1 : 0) << tts;
    }
}

// Camera alerts off force the type-10 option off and make it unchoosable;
// on again it can be chosen.
TEST_F(SoundAlertScreens, CameraAlertsOffDisableTheType10Option) {
    std::memcpy(settings_.option_string, "0000110000100000000000000000000000000000", 40);
    open_sound();
    tap(gvm_hmi_sound_settings_input, 1);
    prepare_sound();
    EXPECT_EQ(gvm_hmi_sound_settings_view().option[4], 1);
    EXPECT_TRUE(usable(31));
    // No map data is open here: the camera rows are not offered (the
    // harness runs them on the demo map); their action as the rows run it.
    EXPECT_EQ(button(20).enabled, 0);
    EXPECT_EQ(button(21).enabled, 0);
    gvm_hmi_sound_settings_action(20);
    prepare_sound();
    EXPECT_EQ(gvm_hmi_sound_settings_view().option[5], 0);
    EXPECT_EQ(gvm_hmi_sound_settings_view().option[4], 0);
    EXPECT_FALSE(usable(31));
    gvm_hmi_sound_settings_action(21);
    prepare_sound();
    EXPECT_TRUE(usable(31));
    tap(gvm_hmi_sound_settings_input, 31);
    EXPECT_EQ(gvm_hmi_sound_settings_view().option[4], 1);
}

// The distance chooser is off while its option is; down from 2 km it
// gives 10, then 5.  Page 3's next and page 1's previous are off.
TEST_F(SoundAlertScreens, DistanceChooserAndPageEnds) {
    settings_.prompt_distance_km = 7;  // not a choice: 2 km
    std::memcpy(settings_.option_string, "0000000000000000000000000000000000000000", 40);
    open_sound();
    EXPECT_EQ(gvm_hmi_sound_settings_view().distance_km, 2);
    EXPECT_FALSE(usable(15));
    EXPECT_FALSE(usable(16));
    EXPECT_FALSE(usable(0)) << "page 1 has no previous page";
    tap(gvm_hmi_sound_settings_input, 13);
    prepare_sound();
    ASSERT_TRUE(usable(15));
    tap(gvm_hmi_sound_settings_input, 15);
    EXPECT_EQ(gvm_hmi_sound_settings_view().distance_km, 10);
    tap(gvm_hmi_sound_settings_input, 15);
    EXPECT_EQ(gvm_hmi_sound_settings_view().distance_km, 5);
    EXPECT_EQ(key(gvm_hmi_sound_settings_input, 16), 770703);
    EXPECT_EQ(key(gvm_hmi_sound_settings_input, 16), 770703);
    prepare_sound();
    EXPECT_EQ(gvm_hmi_sound_settings_view().page, 3);
    EXPECT_FALSE(usable(1)) << "page 3 has no next page";
    EXPECT_FALSE(usable(5)) << "no slider on page 3";
    key(gvm_hmi_sound_settings_input, 17);
    prepare_sound();
    EXPECT_EQ(gvm_hmi_sound_settings_view().page, 2);
}

// Field 87 (no volume control here): no slider, the rows one row up.
TEST_F(SoundAlertScreens, Field87LiftsPageOnesRows) {
    open_sound();
    const int mute_top = button(7).top, distance_top = button(13).top, chooser_top = button(15).top;
    const int track_top = button(5).top;
    gvm_hmi_config().fixed_toolbar = 1;
    open_sound();
    EXPECT_FALSE(usable(5));
    EXPECT_FALSE(usable(6));
    EXPECT_EQ(button(5).enabled, 0);
    EXPECT_EQ(button(7).top, track_top);
    EXPECT_EQ(button(13).top, mute_top);
    EXPECT_EQ(button(15).top, distance_top);
    EXPECT_GT(chooser_top, button(15).top);
}

// The mute key of the dispatcher reaches the working copy.
TEST_F(SoundAlertScreens, TheMuteKeyReachesTheWorkingCopy) {
    settings_.mute = 0;
    open_sound();
    gvm_hmi_sound_screen_set_mute(1);
    EXPECT_EQ(gvm_hmi_sound_settings_view().mute, 1);
    tap(gvm_hmi_sound_settings_input, 2);
    EXPECT_EQ(settings_.mute, 1);
}

// ---------------------------------------------------------------------------
// The over-speed and address-book alerts.

// Each limit wraps at its ends; the limits and switches reach the record
// on OK (mask 1) and not on back.
TEST_F(SoundAlertScreens, SpeedLimitsWrapAtTheirEnds) {
    const struct {
        int group;  // 0 high, 1 mid, 2 low
        int16_t from;
        int button;  // up or down
        int16_t to;
    } cases[] = {{0, 150, 3, 60}, {0, 60, 4, 150}, {0, 120, 3, 125}, {1, 120, 5, 40},
                 {1, 40, 6, 120}, {2, 90, 7, 40},  {2, 40, 8, 90}};
    for (const auto& c : cases) {
        int16_t* field[3] = {&settings_.overspeed_limit_high, &settings_.overspeed_limit_mid,
                             &settings_.overspeed_limit_low};
        *field[c.group] = c.from;
        gvm_hmi_set_current_screen(770708);
        gvm_hmi_speed_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        gvm_hmi_speed_alert_state();
        tap(gvm_hmi_speed_alert_input, c.button);
        EXPECT_EQ(gvm_hmi_speed_alert_view().limit[c.group], c.to) << c.from << " by " << c.button;
        g_sound_calls.saves.clear();
        EXPECT_EQ(tap(gvm_hmi_speed_alert_input, 9), GVM_SCREEN_SETTINGS_MENU);
        EXPECT_EQ(*field[c.group], c.to);
        EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{1});
    }
    const gvm_settings before = settings_;
    gvm_hmi_speed_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_speed_alert_state();
    tap(gvm_hmi_speed_alert_input, 3);
    tap(gvm_hmi_speed_alert_input, 14);
    g_sound_calls.saves.clear();
    EXPECT_EQ(tap(gvm_hmi_speed_alert_input, 10), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_TRUE(g_sound_calls.saves.empty());
    EXPECT_EQ(std::memcmp(&before, &settings_, sizeof before), 0) << "back leaves the record";
}

// All off sets the three group flags, greys every box and freezes every
// group control but the all-alerts label; all on clears them.  One group
// off greys only its box and freezes only its steps.
TEST_F(SoundAlertScreens, AllOffAndOneGroupOff) {
    const uint32_t box = gvm_hmi_skin_image(GVM_SKIN_SPEED_BOX).handle;
    const uint32_t greyed = gvm_hmi_skin_image(GVM_SKIN_SPEED_BOX_GREYED).handle;
    gvm_hmi_set_current_screen(770708);
    gvm_hmi_speed_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_speed_alert_state();
    tap(gvm_hmi_speed_alert_input, 14);
    gvm_hmi_speed_alert_state();
    gvm_speed_alert_view v = gvm_hmi_speed_alert_view();
    EXPECT_EQ(v.all_off, 1);
    EXPECT_EQ(std::vector<uint16_t>(v.off, v.off + 3), (std::vector<uint16_t>{1, 1, 1}));
    for (int b : {11, 12, 13}) EXPECT_EQ(button(b).images[0], greyed) << b;
    for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18}) EXPECT_FALSE(usable(b)) << b;
    EXPECT_TRUE(usable(14));
    tap(gvm_hmi_speed_alert_input, 14);
    gvm_hmi_speed_alert_state();
    v = gvm_hmi_speed_alert_view();
    EXPECT_EQ(std::vector<uint16_t>(v.off, v.off + 3), (std::vector<uint16_t>{0, 0, 0}));
    for (int b : {11, 12, 13}) EXPECT_EQ(button(b).images[0], box) << b;
    // The mid group by its tick.
    tap(gvm_hmi_speed_alert_input, 17);
    gvm_hmi_speed_alert_state();
    EXPECT_EQ(gvm_hmi_speed_alert_view().off[1], 1);
    EXPECT_EQ(button(11).images[0], box);
    EXPECT_EQ(button(12).images[0], greyed);
    EXPECT_EQ(button(13).images[0], box);
    EXPECT_FALSE(usable(5));
    EXPECT_FALSE(usable(6));
    for (int b : {3, 4, 7, 8, 1, 17}) EXPECT_TRUE(usable(b)) << b;
    tap(gvm_hmi_speed_alert_input, 9);
    EXPECT_EQ(settings_.overspeed_off_mid, 1);
    EXPECT_EQ(settings_.overspeed_off_high, 0);
    EXPECT_EQ(settings_.overspeed_all_off, 0);
}

// Off, the address-book alert's distances cannot be chosen; the stored
// distance stays and OK writes it back with the switch.
TEST_F(SoundAlertScreens, AddressAlertOffKeepsItsDistance) {
    gvm_hmi_set_current_screen(770709);
    gvm_hmi_address_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_address_alert_state();
    EXPECT_EQ(gvm_hmi_address_alert_view().focus, 10);
    tap(gvm_hmi_address_alert_input, 3);
    EXPECT_EQ(gvm_hmi_address_alert_view().distance, 500);
    tap(gvm_hmi_address_alert_input, 0);
    EXPECT_EQ(gvm_hmi_address_alert_view().distance, 100);
    tap(gvm_hmi_address_alert_input, 4);
    gvm_hmi_address_alert_state();
    for (int b = 0; b < 4; ++b) EXPECT_FALSE(usable(b)) << b;
    g_sound_calls.saves.clear();
    EXPECT_EQ(tap(gvm_hmi_address_alert_input, 11), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.user_point_alert, 0);
    EXPECT_EQ(settings_.user_point_alert_distance, 100);
    EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{1});
    // Entered again while off: the stored distance comes back unchanged.
    gvm_hmi_set_current_screen(770709);
    gvm_hmi_address_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_address_alert_input, 11);
    EXPECT_EQ(settings_.user_point_alert_distance, 100);
    // Back writes nothing.
    gvm_hmi_set_current_screen(770709);
    gvm_hmi_address_alert_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_address_alert_input, 4);
    g_sound_calls.saves.clear();
    tap(gvm_hmi_address_alert_input, 10);
    EXPECT_EQ(settings_.user_point_alert, 0);
    EXPECT_TRUE(g_sound_calls.saves.empty());
}

// ---------------------------------------------------------------------------
// The prompt dialect.

// Each dialect's speaker; the stored choice saves (mask 2) without
// touching the engine; back leaves both; a resume keeps the choice with
// the focus on back.
TEST_F(SoundAlertScreens, DialectSpeakers) {
    start_speech();
    const intptr_t speakers[4] = {3, 15, 14, 22};
    for (int d = 0; d < 4; ++d) {
        settings_.tts_dialect = static_cast<int16_t>(d == 0 ? 3 : 0);
        g_sound_calls.speakers.clear();
        g_sound_calls.saves.clear();
        gvm_hmi_set_current_screen(770076);
        gvm_hmi_dialect_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        tap(gvm_hmi_dialect_input, d);
        EXPECT_EQ(tap(gvm_hmi_dialect_input, 9), GVM_SCREEN_SETTINGS_MENU);
        EXPECT_EQ(settings_.tts_dialect, d);
        EXPECT_EQ(g_sound_calls.speakers, std::vector<intptr_t>{speakers[d]}) << d;
        EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{2});
    }
    // The stored one: saved, the engine left alone.
    g_sound_calls.speakers.clear();
    g_sound_calls.saves.clear();
    gvm_hmi_dialect_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_dialect_input, 3);
    tap(gvm_hmi_dialect_input, 9);
    EXPECT_TRUE(g_sound_calls.speakers.empty());
    EXPECT_EQ(g_sound_calls.saves, std::vector<uint32_t>{2});
    // Back, after a resume that kept the choice.
    gvm_hmi_dialect_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_dialect_input, 1);
    gvm_hmi_dialect_resume(GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(gvm_hmi_dialect_view().dialect, 1);
    EXPECT_EQ(gvm_hmi_dialect_view().focus, 8);
    g_sound_calls.saves.clear();
    EXPECT_EQ(tap(gvm_hmi_dialect_input, 8), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.tts_dialect, 3);
    EXPECT_TRUE(g_sound_calls.speakers.empty());
    EXPECT_TRUE(g_sound_calls.saves.empty());
    EXPECT_EQ(gvm_snd_speaker_of_choice(7), 3) << "any other value: speaker 3";
}

}  // namespace
