/*
 * Backs the track screens with one in-memory store that the test can fill and read. SetUp points a
 * global at that store and installs captureless lambdas as screen and recorder hooks; having no
 * captures, they reach the data through the global. A test adds its tracks, drives the screens and
 * then inspects the same store for changed records, save masks, rewritten titles and exports. The
 * contexts and hooks found at the start are kept and put back in TearDown, before the store is
 * destroyed.
 */
#pragma once
// The track screens over tracks of the test's own: five stored track
// records and their count, the track being recorded, the shown track's copy
// and the export ticks, handed to the screens and to the fix handling's
// recorder through their hooks; the saves by mask and the names written
// again are noted.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "engine/base/seam_trace.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"

namespace trips_test {

struct store {
    gvm_gps_track tracks[GVM_HISTORY_TRACKS] = {};
    int16_t count = 0;
    gvm_gps_track recording = {};
    gvm_gps_track displayed = {};
    uint8_t selected[GVM_HISTORY_TRACKS] = {};
    std::vector<uint32_t> saves;
    std::vector<int> titles;
    // The exchange file as the shell hands it over: its accepted tracks,
    // the ones it left out, the exports asked for (the ticks then).
    std::vector<gvm_gps_track> file;
    uint32_t left_out = 0;
    int export_result = 0;
    std::vector<std::vector<uint8_t>> exports;
};
// Set from SetUp to TearDown. The hooks use it without a null check, so it must be set before they
// are installed and cleared after they are gone.
inline store* g_store = nullptr;

// Stops at the first zero unit or at the end of the field, so a name that fills the field without
// a terminator is still read correctly.
inline std::u16string name_of(const gvm_gps_track& t) {
    std::u16string n;
    for (char16_t c : t.name) {
        if (!c) break;
        n += c;
    }
    return n;
}

// Clears the whole field first, so no tail of a longer old name remains. At most 19 units are
// copied: a name of 25 keeps its first 19.
inline void put_name(gvm_gps_track& t, const std::u16string& name) {
    std::memset(t.name, 0, sizeof t.name);
    for (size_t i = 0; i < name.size() && i < 19; ++i) t.name[i] = name[i];
}

// A track of n points from (x, y) eastwards, 100 units apart.
inline gvm_gps_track make_track(const std::u16string& name, int n, int32_t x = 410600000, int32_t y = 81160000) {
    gvm_gps_track t{};
    put_name(t, name);
    t.count = static_cast<int16_t>(n);
    // With n = 3 and the default start, x runs 410600000, 410600100, 410600200 while y stays the
    // same. n must fit the record's points array.
    for (int i = 0; i < n; ++i) t.points[i] = {x + 100 * i, y};
    return t;
}

class TrackScreens : public ::testing::Test {
  protected:
    std::unique_ptr<store> data = std::make_unique<store>();
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> s = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    std::unique_ptr<gvm_car_state> car = std::make_unique<gvm_car_state>();
    gvm_app_context* hmi_before = nullptr;
    gvm_app_context* sys_before = nullptr;
    gvm_screen_hooks hooks_before{};
    gvm_gps_ui_hooks gps_before{};

    void SetUp() override {
        g_store = data.get();
        hmi_before = gvm_hmi_get_app_context();
        sys_before = gvm_sys_app_context();
        // These copies are taken before anything is replaced. SetUp also builds its own hooks from
        // them, so a hook it does not override keeps its earlier value.
        hooks_before = gvm_hmi_screen_hooks();
        gps_before = gvm_gps_get_ui_hooks();
        *ctx = {};
        *s = {};
        *nav = {};
        *car = {};
        ctx->settings = s.get();
        ctx->nav = nav.get();
        ctx->car = car.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        s->fix_status = GVM_GPS_STATUS_NO_FIX;
        gvm_hmi_set_app_context(ctx.get());
        gvm_sys_set_app_context(ctx.get());
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        // A failure here leaves SetUp before the hooks are installed. TearDown still runs and has
        // valid copies to restore, because they were taken above.
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_screen_hooks h = hooks_before;
        h.save_params = [](uint32_t mask) {
            g_store->saves.push_back(mask);
            return 0;
        };
        // Hands out pointers into the store, the count included, so what the screens write through
        // them shows up in the test's data without copying back.
        h.track_store = [] {
            gvm_track_store t;
            t.tracks = reinterpret_cast<uint8_t*>(g_store->tracks);
            t.count = &g_store->count;
            t.displayed = reinterpret_cast<uint8_t*>(&g_store->displayed);
            t.selected = g_store->selected;
            return t;
        };
        h.recording_track = [] { return reinterpret_cast<uint8_t*>(&g_store->recording); };
        h.stored_tracks = [](const uint8_t** records) {
            *records = reinterpret_cast<const uint8_t*>(g_store->tracks);
            return int{g_store->count};
        };
        h.save_track_title = [](int index) {
            g_store->titles.push_back(index);
            return 0;
        };
        h.import_count = [] { return static_cast<uint32_t>(g_store->file.size()); };
        h.import_skipped = [] { return g_store->left_out; };
        h.import_record = [](uint32_t i) -> const uint8_t* {
            return i < g_store->file.size() ? reinterpret_cast<const uint8_t*>(&g_store->file[i]) : nullptr;
        };
        // Fails only when the file has neither accepted nor left-out tracks. With no accepted
        // track and two left out it still opens.
        h.open_track_import = [] { return g_store->file.empty() && g_store->left_out == 0 ? -1 : 0; };
        h.write_track_export = [] {
            // The ticks are copied before the result is returned, so an export set to fail is
            // recorded too.
            g_store->exports.emplace_back(g_store->selected, g_store->selected + GVM_HISTORY_TRACKS);
            return g_store->export_result;
        };
        gvm_hmi_set_screen_hooks(h);
        gvm_gps_ui_hooks g = gps_before;
        g.recording_track = [] { return &g_store->recording; };
        // The newest track is the last one in the array, matching the order in which add()
        // appends.
        g.newest_stored_track = []() -> const gvm_gps_track* {
            return g_store->count > 0 ? &g_store->tracks[g_store->count - 1] : nullptr;
        };
        // The recorder's saves go to the screens' own functions, so the fix handling and the
        // screens work on the same store.
        g.track_save_current = gvm_hmi_track_save_current;
        g.track_save_current_as = gvm_hmi_track_save_current_as;
        g.save_params = [](uint32_t mask) { g_store->saves.push_back(mask); };
        gvm_gps_set_ui_hooks(g);
        gvm_hmi_reset_track_screens();
    }
    void TearDown() override {
        // Runs while the test's hooks and store are still in place; the store pointer is cleared
        // last.
        gvm_hmi_reset_track_screens();
        gvm_gps_set_ui_hooks(gps_before);
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_sys_set_app_context(sys_before);
        gvm_hmi_set_app_context(hmi_before);
        g_store = nullptr;
    }

    void add(const gvm_gps_track& t) { data->tracks[data->count++] = t; }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> n;
        for (int i = 0; i < data->count; ++i) n.push_back(name_of(data->tracks[i]));
        return n;
    }
    // Compares whole masks: a save with mask 3 does not count as saved(1).
    bool saved(uint32_t mask) const {
        for (uint32_t m : data->saves)
            if (m == mask) return true;
        return false;
    }
};

}  // namespace trips_test
