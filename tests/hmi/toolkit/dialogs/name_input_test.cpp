// The name input 800008 over the fixture skin at 800x480 and 480x240:
// what OK and Back store and where they go for each caller and parameter,
// with recording hooks in place of the user data and the trip and track
// screens; typing on the keyboard's keys; the frames of each method with
// the keyboard shown and hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/skin_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "tests/hmi/toolkit/skins/skins_fixture.h"
#include "tools/packbuild/lib/art.h"

namespace {

struct name_input_size {
    int w, h, cls;
};

// The user data and the screens' records the hooks hand out.
struct name_input_data {
    uint8_t points[3 * GVM_USER_POINT_BYTES] = {};
    int point_count = 0;
    uint8_t groups[GVM_GROUPS_LIMIT * GVM_GROUP_BYTES] = {};
    int16_t group_count = 0;
    uint8_t trips[3 * GVM_TRIP_BYTES] = {};
    int trip_count = 0;
    uint8_t tracks[3 * GVM_TRACK_BYTES] = {};
    int track_count = 0;
    uint8_t edited_group[GVM_GROUP_BYTES] = {};
    int selected_group = 0;
    uint8_t edited_point[GVM_USER_POINT_BYTES] = {};
    int edited_point_index = -1;
    int opened_for_edit = 0;
    char16_t trip_old_name[GVM_NAME_UNITS] = {};
    std::vector<std::string> calls;
    std::vector<std::u16string> trip1_saved;  // trip 1's name at each save of the trips
};
name_input_data* g_ni = nullptr;

void ni_note(const std::string& s) { g_ni->calls.push_back(s); }

void put_name(uint8_t* at, const char16_t* name) {
    char16_t units[GVM_NAME_UNITS] = {};
    for (int i = 0; name[i] && i < GVM_NAME_UNITS - 1; ++i) units[i] = name[i];
    std::memcpy(at, units, sizeof units);
}
std::u16string get_name(const uint8_t* at) {
    char16_t units[GVM_NAME_UNITS];
    std::memcpy(units, at, sizeof units);
    return std::u16string(units, std::char_traits<char16_t>::length(units));
}

gvm_name_input_hooks recording_hooks() {
    gvm_name_input_hooks h{};
    h.user_points = [] { return g_ni->points; };
    h.user_point_count = [] { return g_ni->point_count; };
    h.groups = [] { return g_ni->groups; };
    h.group_count = [] { return &g_ni->group_count; };
    h.trips = [] { return g_ni->trips; };
    h.trip_count = [] { return g_ni->trip_count; };
    h.tracks = [] { return g_ni->tracks; };
    h.track_count = [] { return g_ni->track_count; };
    h.set_groups_changed = [] { ni_note("groups changed"); };
    h.save_params = [](uint32_t mask) {
        ni_note("save " + std::to_string(mask));
        if (mask == 128) g_ni->trip1_saved.push_back(get_name(g_ni->trips + GVM_TRIP_BYTES));
        return 0;
    };
    h.save_addr_params = [](int part) {
        ni_note("save address part " + std::to_string(part));
        return 0;
    };
    h.edited_group = [] { return g_ni->edited_group; };
    h.selected_group = [] { return g_ni->selected_group; };
    h.edited_point = [] { return g_ni->edited_point; };
    h.edited_point_index = [] { return g_ni->edited_point_index; };
    h.point_opened_for_edit = [] { return g_ni->opened_for_edit; };
    h.trip_old_name = [] { return static_cast<const char16_t*>(g_ni->trip_old_name); };
    h.trip_list_enter_from = [](int32_t c, int32_t p) {
        ni_note("trip list from " + std::to_string(c) + " " + std::to_string(p));
    };
    h.track_list_enter_from = [](int32_t c, int32_t p) {
        ni_note("track list from " + std::to_string(c) + " " + std::to_string(p));
    };
    h.trip_undo_insert = [] { ni_note("trip undo"); };
    h.track_rename_apply = [] { ni_note("track rename"); };
    h.track_save_current = [] { ni_note("track save"); };
    h.track_save_current_as = [](const char16_t*) { ni_note("track save as"); };
    h.default_track_name = [] { ni_note("default track name"); };
    return h;
}

class NameInput : public skins_test::SkinsTest, public testing::WithParamInterface<name_input_size> {
  protected:
    int screen_w() const override { return GetParam().w; }
    int screen_h() const override { return GetParam().h; }

    void SetUp() override {
        SkinsTest::SetUp();
        if (HasFatalFailure()) return;
        saved_hooks_ = gvm_hmi_name_input_hooks();
        saved_input_hooks_ = gvm_hmi_text_input_hooks();
        data_ = {};
        g_ni = &data_;
        gvm_hmi_set_name_input_hooks(recording_hooks());
        gvm_text_input_hooks ti = saved_input_hooks_;
        ti.save_params = [](uint32_t mask) {
            ni_note("save " + std::to_string(mask));
            return 0;
        };
        gvm_hmi_set_text_input_hooks(ti);
        ctx_.backup_slot = 1;
        gvm_hmi_layout_set() = {};
        gvm_hmi_set_resolution_class(GetParam().cls);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_config().orientation = 1;
        gvm_hmi_config().text_input_variant = 2;
        settings_.name_input_method = 1;
        settings_.cfg46 = 3;
        settings_.search_city = 4321;
        write_ni_fixture_pack();
        ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
        window_ = plat_create_window("NI", "NI", &plat_def_window_proc);
        gvm_hmi_set_main_window(window_);
        for (int32_t c : {770401, 770400, 680500, 680003, 836766, 770602, 99999903})
            gvm_placeholder_set_caller(c, GVM_SCREEN_MAIN_MENU);
    }
    void TearDown() override {
        gvm_hmi_end_text_input();
        gvm_hmi_set_name_input_hooks(saved_hooks_);
        gvm_hmi_set_text_input_hooks(saved_input_hooks_);
        g_ni = nullptr;
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_main_window(nullptr);
        gvm_hmi_set_resolution_class(100);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_set_current_skin_index(0);
        SkinsTest::TearDown();
    }

    void write_ni_fixture_pack() {
        static std::map<int, std::vector<uint8_t>> built;
        std::vector<uint8_t>& bytes = built[GetParam().cls];
        if (bytes.empty()) {
            std::vector<packbuild::manifest_entry> m;
            std::string error;
            packbuild::pack p;
            packbuild::build_options o;
            o.resolution_class = GetParam().cls;
            o.skin_ids = {0, 1};
            o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
            o.fixture = true;
            ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
            ASSERT_TRUE(packbuild::build_pack(m, o, &p, &error)) << error;
            packbuild::write_options w;
            w.compression_level = 1;
            ASSERT_TRUE(packbuild::write_pack(p, w, &bytes, &error)) << error;
        }
        write_at(folder() / GVM_PACK_FILE_NAME, bytes);
    }

    // The opening screen's input handler: enter-from, the text, 800008;
    // the dispatcher makes it current and draws it.
    void open(int32_t caller, int32_t param, char16_t* buffer) {
        gvm_hmi_set_current_screen(caller);
        gvm_hmi_name_input_enter_from(caller, param);
        gvm_hmi_name_input_set_text(buffer, 40);
        show(GVM_SCREEN_KEYBOARD);
    }
    void show(int32_t id) {
        gvm_hmi_set_current_screen(id);
        gvm_hmi_set_full_redraw(1);
        if (const gvm_screen* s = gvm_hmi_get_screen_record(id); s && s->draw) s->draw(s);
    }
    int32_t input(uint16_t type, uint16_t key, int x, int y) {
        const int32_t id = gvm_hmi_get_current_screen();
        const gvm_screen* r = gvm_hmi_get_screen_record(id);
        gvm_input_event ev{type, key, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        gvm_screen_hook_fn hook = type == GVM_INPUT_PEN_DOWN ? r->pen_down_hook
                                  : type == GVM_INPUT_PEN_UP ? r->pen_up_hook
                                                             : nullptr;
        if (hook && hook(&ev, r)) return id;
        const int32_t next = r->input(&ev);
        show(next);
        return next;
    }
    int32_t key(uint16_t k) { return input(GVM_INPUT_KEY, k, 0, 0); }
    int32_t tap_button(int index) {
        const gvm_button b = *gvm_hmi_button(index);
        const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        const int32_t down = input(GVM_INPUT_PEN_DOWN, 0, x, y);
        if (down != GVM_SCREEN_KEYBOARD) return down;
        return input(GVM_INPUT_PEN_UP, 0, x, y);
    }
    int32_t ok() { return tap_button(0); }
    void type(const char16_t* text) {
        gvm_hmi_put_input_text(text);
        gvm_hmi_input_text_changed();
    }
    // Letters typed on the keyboard's keys (method 1).
    void type_letters(const char* letters) {
        for (const char* c = letters; *c; ++c) tap_button(2 + GVM_KB_LETTERS + (*c - 'A'));
    }
    std::u16string field() const {
        char16_t t[GVM_INPUT_TEXT_ROOM + 1];
        gvm_hmi_read_input_text(t, GVM_INPUT_TEXT_ROOM + 1);
        return t;
    }
    std::string calls() const {
        std::string s;
        for (const std::string& c : data_.calls) s += (s.empty() ? "" : "; ") + c;
        return s;
    }
    uint16_t pixel(int x, int y) const { return gvm_gdi_get_surface_pixels(2)[y * screen_w() + x]; }
    int image_at(int index) const {
        const gvm_button& b = *gvm_hmi_button(index);
        return packbuild::fixture_offset(pixel((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }
    void seed_trips() {
        put_name(data_.trips, u"上班");
        put_name(data_.trips + GVM_TRIP_BYTES, u"回家");
        data_.trip_count = 2;
    }

    name_input_data data_;
    gvm_name_input_hooks saved_hooks_;
    gvm_text_input_hooks saved_input_hooks_;
    plat_window* window_ = nullptr;
};

// Trips: another trip's name is refused with the message and the typed
// text comes back with the screen; the trip's own name is accepted.
TEST_P(NameInput, TripNamesAgainstTheOtherTrips) {
    seed_trips();
    char16_t* name = reinterpret_cast<char16_t*>(data_.trips + GVM_TRIP_BYTES);
    open(770401, 1, name);
    EXPECT_EQ(field(), u"回家");
    type(u"上班");
    EXPECT_EQ(ok(), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(std::u16string(gvm_hmi_message_request().text), GVM_NAME_EXISTS_TEXT);
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_KEYBOARD));
    EXPECT_EQ(calls(), "save 128");
    EXPECT_EQ(data_.trip1_saved, std::vector<std::u16string>{u"回家"}) << "the refused name is not saved";
    // The message box's OK brings the name input back with the typed text.
    gvm_hmi_goto_screen(GVM_SCREEN_MESSAGE_BOX, GVM_SCREEN_KEYBOARD);
    show(GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(field(), u"上班");
    type(u"回家");
    data_.calls.clear();
    EXPECT_EQ(ok(), 770401) << "back to the saved trips";
    EXPECT_EQ(calls(), "save 128");
    EXPECT_EQ(get_name(data_.trips + GVM_TRIP_BYTES), u"回家");
    // A new name for trip 0 is stored into its record.
    open(770401, 0, reinterpret_cast<char16_t*>(data_.trips));
    type(u"周末");
    ok();
    EXPECT_EQ(get_name(data_.trips), u"周末");
}

// Trip planning: OK opens the saved trips; Back takes the new trip away.
TEST_P(NameInput, TripPlanningOkAndBack) {
    seed_trips();
    char16_t* name = reinterpret_cast<char16_t*>(data_.trips + GVM_TRIP_BYTES);
    open(770400, 1, name);
    type(u"出游");
    EXPECT_EQ(ok(), 770401);
    EXPECT_EQ(calls(), "save 128; trip list from 770400 0");
    EXPECT_EQ(get_name(data_.trips + GVM_TRIP_BYTES), u"出游");
    data_.calls.clear();
    open(770400, 1, name);
    type(u"别的");
    EXPECT_NE(tap_button(1), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(calls(), "trip undo");
    EXPECT_EQ(get_name(data_.trips + GVM_TRIP_BYTES), u"出游") << "the old name back";
    // An empty name keeps the old one, checked against the others.
    data_.calls.clear();
    open(770400, 1, name);
    type(u"");
    EXPECT_EQ(ok(), 770401);
    EXPECT_EQ(get_name(data_.trips + GVM_TRIP_BYTES), u"出游");
}

// Groups: a new group with an empty name is "分组" and its number; the
// 21st group is not added; a rename copies the record over the selected
// group and saves; a name another group has is refused.
TEST_P(NameInput, AddressGroups) {
    for (int i = 0; i < 3; ++i) {
        uint32_t number = static_cast<uint32_t>(i + 1);
        std::memcpy(data_.groups + i * GVM_GROUP_BYTES, &number, 4);
        put_name(data_.groups + i * GVM_GROUP_BYTES + GVM_GROUP_NAME_AT, i == 0 ? u"朋友" : i == 1 ? u"同事" : u"家人");
    }
    data_.group_count = 3;
    uint32_t number = 4;
    std::memcpy(data_.edited_group, &number, 4);
    char16_t* name = reinterpret_cast<char16_t*>(data_.edited_group + GVM_GROUP_NAME_AT);
    open(680500, 1, name);
    type(u"");
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(data_.group_count, 4);
    EXPECT_EQ(get_name(data_.groups + 3 * GVM_GROUP_BYTES + GVM_GROUP_NAME_AT), u"分组4");
    EXPECT_EQ(calls(), "groups changed") << "no save here";
    // Renaming group 1 to group 0's name is refused; to a new one stored.
    data_.calls.clear();
    data_.selected_group = 1;
    std::memcpy(data_.edited_group, data_.groups + GVM_GROUP_BYTES, GVM_GROUP_BYTES);
    open(680500, 2, name);
    type(u"朋友");
    EXPECT_EQ(ok(), GVM_SCREEN_MESSAGE_BOX);
    open(680500, 2, name);
    type(u"同学");
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(get_name(data_.groups + GVM_GROUP_BYTES + GVM_GROUP_NAME_AT), u"同学");
    EXPECT_EQ(calls(), "save 64; save address part 2");
    // A full table keeps its 20 groups.
    data_.group_count = 20;
    open(680500, 1, name);
    type(u"新组");
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(data_.group_count, 20);
}

// The track being recorded, with and without a name; a history track's
// rename.
TEST_P(NameInput, Tracks) {
    put_name(data_.tracks + GVM_TRACK_NAME_AT, u"早上");
    data_.track_count = 1;
    char16_t recording[GVM_NAME_UNITS] = u"轨迹";
    open(836766, 0, recording);
    type(u"早上");
    EXPECT_EQ(ok(), GVM_SCREEN_MESSAGE_BOX) << "every track is compared";
    open(836766, 0, recording);
    type(u"晚上");
    // The fix handling's track recording is told the name too: with
    // recording off it stores the recording track under it.
    gvm_nav_state nav{};
    nav.car.x = 1;
    ctx_.nav = &nav;
    ctx_.car = &nav.car;
    gvm_sys_set_app_context(&ctx_);
    static gvm_gps_track g_recording;
    static std::vector<std::u16string> g_stored_as;
    g_recording = {};
    g_recording.count = 2;
    g_stored_as.clear();
    gvm_gps_ui_hooks gps{};
    gps.recording_track = [] { return &g_recording; };
    gps.track_save_current_as = [](const char16_t* n) { g_stored_as.emplace_back(n); };
    gvm_gps_set_ui_hooks(gps);
    EXPECT_EQ(ok(), GVM_SCREEN_TRACK_LIST);
    gvm_gps_set_ui_hooks({});
    gvm_sys_set_app_context(nullptr);
    ctx_.nav = nullptr;
    ctx_.car = nullptr;
    EXPECT_EQ(calls(), "track save as; save 32; track list from 836766 0");
    EXPECT_EQ(g_stored_as, std::vector<std::u16string>{u"晚上"});
    EXPECT_EQ(g_recording.count, 2) << "the name input keeps the stored track in place";
    data_.calls.clear();
    open(836766, 0, recording);
    type(u"");
    EXPECT_EQ(ok(), GVM_SCREEN_TRACK_LIST);
    EXPECT_EQ(calls(), "default track name; track save; save 32; track list from 836766 0");
    // A history track keeps its own name.
    data_.calls.clear();
    char16_t copy[GVM_NAME_UNITS] = u"早上";
    open(770602, 0, copy);
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(calls(), "track rename");
}

// The point detail: the second text sets the word at 52; a name already in
// the address book is refused unless it is the point being edited.
TEST_P(NameInput, PointDetail) {
    put_name(data_.points + GVM_USER_POINT_NAME_AT, u"公司");
    data_.point_count = 1;
    char16_t* text2 = reinterpret_cast<char16_t*>(data_.edited_point + GVM_USER_POINT_TEXT2_AT);
    open(680003, 9, text2);
    type(u"备注");
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    uint16_t word = 0;
    std::memcpy(&word, data_.edited_point + GVM_USER_POINT_WORD_AT, 2);
    EXPECT_EQ(word, 1000);
    open(680003, 9, text2);
    type(u"");
    ok();
    std::memcpy(&word, data_.edited_point + GVM_USER_POINT_WORD_AT, 2);
    EXPECT_EQ(word, 0);
    char16_t* name = reinterpret_cast<char16_t*>(data_.edited_point + GVM_USER_POINT_NAME_AT);
    open(680003, 0, name);
    type(u"公司");
    EXPECT_EQ(ok(), GVM_SCREEN_MESSAGE_BOX);
    data_.opened_for_edit = 1;
    data_.edited_point_index = 0;
    open(680003, 0, name);
    type(u"公司");
    EXPECT_NE(ok(), GVM_SCREEN_MESSAGE_BOX) << "its own entry is left out";
}

// Key 10 puts the old name back first, then opens the main menu; the
// traditional display stores simplified characters.
TEST_P(NameInput, MainMenuKeyAndTraditionalCharacters) {
    seed_trips();
    char16_t* name = reinterpret_cast<char16_t*>(data_.trips);
    open(770401, 0, name);
    type(u"改了");
    EXPECT_EQ(key(10), GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(get_name(data_.trips), u"上班");
    gvm_hmi_config().traditional_input = 1;
    open(770401, 0, name);
    type(u"門診");
    ok();
    EXPECT_EQ(get_name(data_.trips), u"门诊");
}

// Typing on the keys: ROUTE on the letters, 12 on the digits after the
// method key; the method is kept in the name input's own word.
TEST_P(NameInput, TypingOnTheKeysAndTheMethodWord) {
    char16_t name[GVM_NAME_UNITS] = {};
    open(99999903, 2, name);
    EXPECT_EQ(gvm_hmi_text_input().field_desc->input_method, 1);
    type_letters("ROUTE");
    EXPECT_EQ(field(), u"ROUTE");
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);  // 1 -> 0
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);  // 0 -> 3
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);  // 3 -> 2
    ASSERT_EQ(gvm_hmi_text_input().field_desc->input_method, 2);
    tap_button(2 + GVM_KB_DIGITS + 1);
    tap_button(2 + GVM_KB_DIGITS + 2);
    EXPECT_EQ(field(), u"ROUTE12");
    EXPECT_EQ(settings_.name_input_method, 2u);
    EXPECT_EQ(settings_.cfg46, 3u);
    EXPECT_EQ(settings_.search_city, 4321u);
    EXPECT_NE(ok(), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(name), u"ROUTE12");
}

// Frames: the title bar, the buttons and the keys of each method show
// their images, and the field and buttons move with the method.
TEST_P(NameInput, FramesOfEachMethodShownAndHidden) {
    const auto& N = gvm_hmi_layout_set().NameInputLayout;
    char16_t name[GVM_NAME_UNITS] = u"AB";
    open(99999903, 2, name);
    EXPECT_EQ(packbuild::fixture_offset(pixel(screen_w() / 2, 5)), GVM_NAME_INPUT_IMAGE_TITLE);
    EXPECT_EQ(image_at(1), GVM_NAME_INPUT_IMAGE_BACK + 16) << "Back focused";
    EXPECT_EQ(image_at(0), GVM_NAME_INPUT_IMAGE_OK);
    EXPECT_EQ(gvm_hmi_button(0)->left, N.keys_ok_x) << "keys placement in method 1";
    EXPECT_EQ(image_at(2 + GVM_KB_LETTERS + 2), GVM_KB_IMAGE_LETTERS + 48) << "C";
    // Method 0: handwriting placement, the candidate keys.
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    ASSERT_EQ(gvm_hmi_text_input().field_desc->input_method, 0);
    EXPECT_EQ(gvm_hmi_button(0)->left, N.ok_x);
    EXPECT_EQ(image_at(2 + GVM_KB_CANDIDATES), GVM_KB_IMAGE_CANDIDATE);
    // Method 3: the stroke keys.
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    EXPECT_EQ(image_at(2 + GVM_KB_STROKE_KEYS + 1), GVM_KB_IMAGE_STROKE_KEYS + 24);
    // Method 2: digits and symbols.
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    EXPECT_EQ(image_at(2 + GVM_KB_DIGITS + 5), GVM_KB_IMAGE_DIGITS + 5 * 24);
    EXPECT_EQ(image_at(2 + GVM_KB_SYMBOLS + 0), GVM_KB_IMAGE_SYMBOLS);
    // Hidden: the keys go, the keyboard key shows its hidden face.
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    EXPECT_EQ(gvm_hmi_text_input().field_desc->keyboard_hidden, 1);
    EXPECT_EQ(gvm_hmi_button(2 + GVM_KB_DIGITS + 5)->enabled, 0);
    EXPECT_NE(image_at(2 + GVM_KB_DIGITS + 5), GVM_KB_IMAGE_DIGITS + 5 * 24);
    const int face = image_at(2 + GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    EXPECT_TRUE(face >= GVM_KB_IMAGE_KEYBOARD_HIDDEN && face <= GVM_KB_IMAGE_KEYBOARD_HIDDEN + 16) << face;
    tap_button(2 + GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    EXPECT_EQ(gvm_hmi_text_input().field_desc->keyboard_hidden, 0);
    EXPECT_EQ(gvm_hmi_button(2 + GVM_KB_DIGITS + 5)->enabled, 1);
}

// The two large images of every frame, the body background and the
// keyboard's background, are kept unpacked as the pack holds them from the
// first frame on; a skin load forgets them, and the next frame keeps the
// new skin's.
TEST_P(NameInput, BackgroundsKeptUntilTheNextSkinLoad) {
    const auto& L = gvm_hmi_layout_set();
    const int body_w = L.DisplayLayout.width, body_h = L.DisplayLayout.height - L.TitleBarLayout.bar_height;
    auto same_as_pack = [](uint32_t h, int w, int ht) {
        const uint8_t* kept = gvm_hmi_kept_image(h, w, ht);
        const uint8_t* read = gvm_hmi_layout_bitmap_of(h, w, ht, GVM_SOURCE_PACK, 1);
        return kept && read && std::equal(kept, kept + size_t(w) * ht * 3, read);
    };
    char16_t name[GVM_NAME_UNITS] = u"AB";
    open(99999903, 2, name);
    const gvm_skin_image body = gvm_hmi_skin_image(GVM_SKIN_BODY_BACKGROUND);
    const gvm_skin_image keys = gvm_hmi_skin_image(GVM_KB_IMAGE_BACKGROUND);
    EXPECT_TRUE(same_as_pack(body.handle, body_w, body_h));
    EXPECT_TRUE(same_as_pack(keys.handle, keys.width, keys.height));
    ASSERT_EQ(gvm_hmi_load_landscape_skin(0), 1);
    EXPECT_EQ(gvm_hmi_kept_image(body.handle, body_w, body_h), nullptr);
    EXPECT_EQ(gvm_hmi_kept_image(keys.handle, keys.width, keys.height), nullptr);
    open(99999903, 2, name);
    const gvm_skin_image body0 = gvm_hmi_skin_image(GVM_SKIN_BODY_BACKGROUND);
    EXPECT_NE(body0.handle, body.handle) << "skin 0's own record";
    EXPECT_TRUE(same_as_pack(body0.handle, body_w, body_h));
    EXPECT_TRUE(same_as_pack(gvm_hmi_skin_image(GVM_KB_IMAGE_BACKGROUND).handle, keys.width, keys.height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, NameInput, testing::Values(name_input_size{800, 480, 5}, name_input_size{480, 240, 11}),
                         [](const testing::TestParamInfo<name_input_size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
