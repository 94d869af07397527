// The track list 770602 in process: what it takes from the records when it
// opens, the recording switch, a row press, showing a track while driving
// and the buttons a selection enables.
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/screens/trips/trips_fixture.h"

using namespace trips_test;

namespace {

// Opens the track list over records the test has laid out, presses its buttons through the action
// function, and compares the screen's state with the records behind it. The two are separate: a
// row press changes only the shown flags and the selection in the state, while Show and the
// recording switch also reach the records and save them. Records are laid out before opening,
// because the flags are taken from them at that moment. The save masks are kept in order, so a
// test can tell what was written and when.
class TrackList : public TrackScreens {
  protected:
    void open() {
        gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_LIST);
        gvm_hmi_track_list_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    }
    void TearDown() override {
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        TrackScreens::TearDown();
    }
    // Row ids begin two after the list's own id.
    int row_button(int row) const { return GVM_TRACKS_LIST + 2 + row; }
};

TEST_F(TrackList, OpeningTakesTheFlagsOfTracksWithPoints) {
    add(make_track(u"A", 3));
    add(make_track(u"空", 0));
    // Both records carry the flag, but the second has no points, so only the first place comes out
    // as shown.
    data->tracks[0].flag = 1;
    data->tracks[1].flag = 1;
    data->recording.flag = 1;
    open();
    EXPECT_EQ(gvm_hmi_track_state().shown, (std::array<uint8_t, 5>{1, 0, 0, 0, 0}));
    EXPECT_EQ(gvm_hmi_track_state().recording, 1);
    // A track being shown does not make it selected; that takes a row press.
    EXPECT_EQ(gvm_hmi_track_state().selected, GVM_NO_TRACK);
    EXPECT_EQ(gvm_hmi_track_list_view().focus, GVM_TRACKS_BACK);
    // The loop takes every button id from Show to Start, so those ids must stay consecutive.
    for (int b = GVM_TRACKS_SHOW; b <= GVM_TRACKS_START; ++b)
        EXPECT_EQ(gvm_hmi_button(b)->state, GVM_BUTTON_DISABLED) << "button " << b << " without a selection";
}

TEST_F(TrackList, StoppingTheRecordingStoresItAndStartingBeginsAnEmptyOne) {
    add(make_track(u"A", 3));
    data->recording = make_track(u"", 4, 410700000);
    data->recording.flag = 1;
    car->x = 410800000;
    car->y = 81170000;
    open();
    // With the flag at 1 the press stops the recording. Its four points go into the list under the
    // lowest free default name; "A" uses up no number.
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_RECORD), GVM_SCREEN_TRACK_LIST);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"未命名1"}));
    EXPECT_EQ(data->tracks[1].count, 4);
    EXPECT_EQ(data->recording.flag, 0);
    EXPECT_EQ(data->recording.count, 0) << "the stored recording is not stored twice";
    // The order counts: first the list together with the recording, then the emptied recording
    // alone.
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_BOTH_TRACKS, GVM_SAVE_RECORDING}));
    EXPECT_EQ(gvm_hmi_track_list_view().item_count, 2);
    EXPECT_EQ(gvm_hmi_track_list_view().focus, GVM_TRACKS_RECORD);

    // Cleared so that the check below sees only the saves of the second press.
    data->saves.clear();
    // Three leftover points show that starting empties the recording instead of adding to it.
    data->recording.count = 3;
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_RECORD), GVM_SCREEN_TRACK_LIST);
    EXPECT_EQ(data->recording.flag, 1);
    EXPECT_EQ(data->recording.count, 0) << "a new track starts";
    EXPECT_EQ(data->count, 2);
    EXPECT_EQ(data->saves, (std::vector<uint32_t>{GVM_SAVE_RECORDING}));
}

TEST_F(TrackList, ARowPressShowsOnlyItsTrackAndEnablesTheTrackButtons) {
    add(make_track(u"A", 3));
    add(make_track(u"B", 3));
    add(make_track(u"空", 0));
    // A is shown at opening, so the press on B has to take that flag away as well as set its own.
    data->tracks[0].flag = 1;
    open();
    gvm_hmi_track_list_action(row_button(1));
    EXPECT_EQ(gvm_hmi_track_state().selected, 1);
    EXPECT_EQ(gvm_hmi_track_state().shown, (std::array<uint8_t, 5>{0, 1, 0, 0, 0}));
    EXPECT_EQ(gvm_hmi_button(GVM_TRACKS_SHOW)->state, GVM_BUTTON_NORMAL);
    // An empty track can be selected, but Show stays disabled, and calling its action anyway keeps
    // the list on screen.
    gvm_hmi_track_list_action(row_button(2));
    EXPECT_EQ(gvm_hmi_button(GVM_TRACKS_SHOW)->state, GVM_BUTTON_DISABLED) << "a track without points";
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_SHOW), GVM_SCREEN_TRACK_LIST);
}

TEST_F(TrackList, ShowingATrackWhileDrivingOpensTheTrackMap) {
    add(make_track(u"A", 3));
    add(make_track(u"B", 5));
    data->tracks[0].flag = 1;
    open();
    gvm_hmi_track_list_action(row_button(1));
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_SHOW), GVM_SCREEN_TRACK_MAP);
    EXPECT_EQ(gvm_hmi_track_state().current, 1);
    // The flags now reach the records: A loses the one it had at opening and B gets it.
    EXPECT_EQ(data->tracks[0].flag, 0);
    EXPECT_EQ(data->tracks[1].flag, 1);
    EXPECT_EQ(data->displayed.count, 5) << "the track map's copy";
    EXPECT_TRUE(saved(GVM_SAVE_BOTH_TRACKS));
}

TEST_F(TrackList, DeleteAsksFirstAndExportWithoutTracksSaysSo) {
    open();
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_EXPORT), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(std::u16string(gvm_hmi_message_request().text), u"无轨迹记录!");
    EXPECT_EQ(std::u16string(gvm_hmi_message_request().title), u"导出历史轨迹");
    // The track arrives while the screen is already open, so the resume has to take up the new
    // count before row 0 can be pressed.
    add(make_track(u"A", 3));
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_LIST);
    gvm_hmi_track_list_resume(GVM_SCREEN_MESSAGE_BOX);
    gvm_hmi_track_list_action(row_button(0));
    EXPECT_EQ(gvm_hmi_track_list_action(GVM_TRACKS_DELETE), GVM_SCREEN_CONFIRM_BOX);
    const gvm_message_request& r = gvm_hmi_message_request();
    EXPECT_EQ(std::u16string(r.text), u"是否删除当前轨迹?");
    // The request only carries what OK would do: delete track 0, then write the shown flags.
    // Neither is called here, so the track must still be there.
    EXPECT_EQ(r.ok_callback, &gvm_hmi_track_delete);
    EXPECT_EQ(r.after_callback, &gvm_hmi_track_write_shown);
    EXPECT_EQ(r.ok_argument, 0);
    EXPECT_EQ(data->count, 1) << "nothing deleted before the answer";
}

}  // namespace
