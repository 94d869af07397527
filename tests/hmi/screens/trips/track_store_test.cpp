// The history track list: default names with and without a fix, the sixth
// track dropping the oldest, empty tracks never kept, delete and the shown
// neighbour, the shown flags written back, rename, and the fix handling's
// full recording stored under its time name.
#include "tests/hmi/screens/trips/trips_fixture.h"

using namespace trips_test;

namespace {

// Calls the functions behind the track list directly, without opening a screen, and checks the
// records, the shown flags and the saves they leave. A finished recording is put into the data and
// then stored under a default or a given name. Storing, deleting and renaming all have to keep
// three things in step: the records in the list, the shown flags that go by list place, and the
// selected index. An index that no longer fits the list must change nothing.
class TrackStore : public TrackScreens {
  protected:
    void record(int n, const std::u16string& name = u"") { data->recording = make_track(name, n, 410700000); }
};

TEST_F(TrackStore, UnnamedTracksTakeTheLowestFreeNumberAndFiveIsReused) {
    struct row {
        std::vector<std::u16string> stored;
        std::u16string expected;
    };
    // The number is searched by value, not by place: with 1 and 3 taken the gap 2 is used, and 2,
    // 1, 3, 4 in mixed order still leave 5.
    const row rows[] = {
        {{}, u"未命名1"},
        {{u"未命名1", u"未命名3"}, u"未命名2"},
        {{u"未命名2", u"未命名1", u"未命名3", u"未命名4"}, u"未命名5"},
        // Full: track 0, about to be dropped, frees its name.
        {{u"未命名1", u"未命名2", u"未命名3", u"未命名4", u"未命名5"}, u"未命名1"},
        {{u"未命名5", u"未命名1", u"未命名2", u"未命名3", u"未命名4"}, u"未命名5"},
    };
    for (const row& r : rows) {
        // Each case starts with an empty list.
        data->count = 0;
        for (const auto& n : r.stored) add(make_track(n, 3));
        record(4);
        gvm_hmi_track_save_current();
        // Without a stored track the next line would read the record at index -1, so the test ends
        // here in that case.
        ASSERT_GE(data->count, 1);
        EXPECT_EQ(name_of(data->tracks[data->count - 1]), r.expected) << r.stored.size() << " stored";
        EXPECT_EQ(name_of(data->recording), r.expected) << "the recording carries its name";
    }
}

TEST_F(TrackStore, WithAFixTheTrackIsNamedByTheLocalTime) {
    s->fix_status = GVM_GPS_STATUS_VALID;
    record(3);
    gvm_hmi_track_save_current();
    ASSERT_EQ(data->count, 1);
    // The expected name comes from the formatter itself, so the test does not depend on the clock.
    EXPECT_EQ(name_of(data->tracks[0]), std::u16string(gvm_gps_format_local_time_name()));
}

TEST_F(TrackStore, TheSixthTrackDropsTheOldestAndItsShownFlag) {
    // The tracks get 2 to 6 points and the new one 7, so a count identifies its track after the
    // shift.
    for (int i = 0; i < 5; ++i) add(make_track(u"T" + std::u16string(1, u'0' + i), 2 + i));
    gvm_hmi_track_state().shown = {1, 0, 1, 0, 0};
    record(7);
    gvm_hmi_track_save_current_as(u"新轨迹");
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"T1", u"T2", u"T3", u"T4", u"新轨迹"}));
    // T0 and T2 were shown. T0 is dropped, everything moves down one place, and so T2's flag goes
    // from place 2 to place 1.
    EXPECT_EQ(gvm_hmi_track_state().shown, (std::array<uint8_t, 5>{0, 1, 0, 0, 0}));
    EXPECT_EQ(data->tracks[4].count, 7);
    EXPECT_EQ(data->tracks[4].flag, 0) << "a stored track starts not shown";
    EXPECT_TRUE(data->saves.empty()) << "the callers save";
}

TEST_F(TrackStore, EmptyTracksAreNeverKept) {
    add(make_track(u"A", 3));
    add(make_track(u"空", 0));
    add(make_track(u"B", 2));
    record(0);
    gvm_hmi_track_save_current();
    // The empty track already in the list also stays for now, because nothing was stored.
    EXPECT_EQ(data->count, 3) << "a recording without points is not stored";
    record(5);
    gvm_hmi_track_save_current_as(u"C");
    // Storing C clears out the empty track in the middle, so the count is three again: B moves to
    // place 1 and C takes place 2.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(data->tracks[3].count, 0) << "the freed record is cleared";
    EXPECT_EQ(name_of(data->tracks[3]), u"");
}

TEST_F(TrackStore, TypedNamesAreCutTo19Characters) {
    record(2);
    // 21 characters are typed. The field keeps 19 of them, and index 19 holds the closing zero.
    gvm_hmi_track_save_current_as(u"一二三四五六七八九十一二三四五六七八九十一");
    EXPECT_EQ(name_of(data->tracks[0]).size(), 19u);
    EXPECT_EQ(data->tracks[0].name[19], 0);
}

TEST_F(TrackStore, DeleteShowsTheNeighbourAndIgnoresAStaleIndex) {
    struct row {
        int count;
        uint16_t index;
        std::vector<std::u16string> left;
        std::array<uint8_t, 5> shown;
        int16_t selected;
    };
    // When T1 of four goes, T2 moves into place 1 and is shown and selected there. When the last
    // one goes, the selection steps back from 3 to 2, and an empty list has no selection.
    const row rows[] = {
        {4, 1, {u"T0", u"T2", u"T3"}, {0, 1, 0, 0, 0}, 1},
        {4, 3, {u"T0", u"T1", u"T2"}, {0, 0, 1, 0, 0}, 2},
        {1, 0, {}, {0, 0, 0, 0, 0}, GVM_NO_TRACK},
        {3, 4, {u"T0", u"T1", u"T2"}, {0, 0, 0, 0, 0}, 4},  // stale: the list is left as it is
    };
    for (const row& r : rows) {
        data->count = 0;
        data->saves.clear();
        s->map_changed = 0;
        for (int i = 0; i < r.count; ++i) add(make_track(u"T" + std::u16string(1, u'0' + i), 3));
        // The flags start empty, so any flag found afterwards was set by the delete.
        gvm_hmi_track_state().shown = {};
        gvm_hmi_track_state().selected = static_cast<int16_t>(r.index);
        gvm_hmi_track_delete(r.index);
        EXPECT_EQ(names(), r.left) << "delete " << r.index << " of " << r.count;
        EXPECT_EQ(gvm_hmi_track_state().shown, r.shown) << "delete " << r.index << " of " << r.count;
        EXPECT_EQ(gvm_hmi_track_state().selected, r.selected);
        const bool deleted = r.index < r.count;
        EXPECT_EQ(saved(GVM_SAVE_HISTORY_TRACKS), deleted);
        EXPECT_EQ(s->map_changed, deleted ? 1 : 0);
        if (deleted) {
            // Later tracks move down one place, which frees the last record, for instance index 3
            // of four.
            EXPECT_EQ(data->tracks[r.count - 1].count, 0) << "the freed record is cleared";
        }
    }
}

TEST_F(TrackStore, ShownFlagsAndTheRecordingFlagReachTheRecords) {
    add(make_track(u"A", 3));
    add(make_track(u"B", 3));
    data->tracks[0].flag = 1;
    // Flags 1 to 4 are set with only two tracks in the list, so the last three have no record to
    // go to.
    gvm_hmi_track_state().shown = {0, 1, 1, 1, 1};
    gvm_hmi_track_state().recording = 1;
    gvm_hmi_track_write_shown();
    EXPECT_EQ(data->tracks[0].flag, 0);
    EXPECT_EQ(data->tracks[1].flag, 1);
    EXPECT_EQ(data->tracks[2].flag, 0) << "no record past the count";
    EXPECT_EQ(data->recording.flag, 1);
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_BOTH_TRACKS}));
}

TEST_F(TrackStore, RenameWritesTheSelectedTracksTitleOnly) {
    add(make_track(u"A", 3));
    add(make_track(u"B", 3));
    gvm_hmi_track_state().selected = 1;
    // The size takes in the closing zero, so nothing of an earlier name can follow the new one.
    std::memcpy(gvm_hmi_track_state().rename, u"回家的路", sizeof(u"回家的路"));
    gvm_hmi_track_rename_apply();
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"回家的路"}));
    // One title is written, that of track 1; the list as a whole is not what gets saved here.
    EXPECT_EQ(data->titles, (std::vector<int>{1}));
    gvm_hmi_track_state().selected = 3;  // stale
    gvm_hmi_track_rename_apply();
    EXPECT_EQ(data->titles.size(), 1u);
}

// The fix handling stores a full recording under its time name and starts
// the next one at the car (until the list existed such a track was lost).
TEST_F(TrackStore, AFullRecordingOfTheFixHandlingIsStored) {
    s->fix_status = GVM_GPS_STATUS_VALID;
    // Every point place is used, so the next point has no room in this recording.
    data->recording = make_track(u"", GVM_GPS_TRACK_POINTS, 410700000);
    data->recording.flag = 1;
    // The car's position is set apart so that the last check can tell the new recording's first
    // point from the old points.
    car->x = 410900000;
    car->y = 81200000;
    gvm_gps_record_track_point();
    ASSERT_EQ(data->count, 1);
    EXPECT_EQ(data->tracks[0].count, GVM_GPS_TRACK_POINTS);
    EXPECT_EQ(name_of(data->tracks[0]), std::u16string(gvm_gps_format_local_time_name()));
    EXPECT_EQ(data->recording.count, 1) << "the next recording starts at the car";
    EXPECT_EQ(data->recording.points[0].x, car->x);
}

}  // namespace
