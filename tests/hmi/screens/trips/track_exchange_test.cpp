// The track export 770603 and import 770621 in process, over an exchange
// file the test hands over as the shell would: paged rows with the empty
// ones disabled and unticked, a clash answered "overwrite all", the full
// list at the first new track, the tracks the shell left out counted, the
// export's ticks and messages.
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/screens/trips/trips_fixture.h"

using namespace trips_test;

namespace {

// Presses buttons on the track import and export screens by calling their action functions with
// button ids, then reads back button states, tick arrays, dialog requests and the fixture's data.
// A screen is made current before its enter function runs, and tracks are put into the data before
// that. Where a run stops at a dialog, the test plays the dialog's part: it calls the answer's
// callback first and then the resume function, which carries the run on. Point counts differ
// between stored and file tracks, so a count tells which of the two ended up in the list.
class TrackExchange : public TrackScreens {
  protected:
    // The current screen is kept outside the fixture, so it is put back here, before the base
    // class takes down the rest; otherwise the next test would start on this one's screen.
    void TearDown() override {
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        TrackScreens::TearDown();
    }
    void open_import() {
        gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_IMPORT);
        gvm_hmi_track_import_enter_from(GVM_SCREEN_TRACK_LIST, 0);
    }
    // Rows are counted on the visible page, not in the file: with first_visible at 4, row(0) is
    // file track 4.
    int row(int r) const { return gvm_hmi_track_import_view().first_row + r; }
    static std::u16string text(const char16_t* t) { return std::u16string(t); }
};

TEST_F(TrackExchange, FiveFileTracksOnFourRowsLeaveThreeEmptyRowsOnPageTwo) {
    for (int i = 0; i < 5; ++i) data->file.push_back(make_track(u"F" + std::u16string(1, u'0' + i), 3));
    open_import();
    const int rows = gvm_hmi_track_import_view().rows;
    ASSERT_EQ(rows, 4) << "the wide table's rows";
    // Every track is ticked on page one, so a press on page two can only be seen as a tick taken
    // away.
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_ALL);
    EXPECT_EQ(gvm_hmi_button(GVM_TRACK_IMPORT_UP)->state, GVM_BUTTON_DISABLED);
    // One page is four rows: first_visible goes from 0 to 4, row 0 holds the fifth track and rows
    // 1 to 3 hold nothing.
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_DOWN);
    EXPECT_EQ(gvm_hmi_track_import_view().first_visible, 4);
    EXPECT_EQ(gvm_hmi_button(row(0))->state, GVM_BUTTON_NORMAL);
    for (int r = 1; r < rows; ++r) {
        EXPECT_EQ(gvm_hmi_button(row(r))->state, GVM_BUTTON_DISABLED) << "row " << r;
    }
    EXPECT_EQ(gvm_hmi_button(GVM_TRACK_IMPORT_DOWN)->state, GVM_BUTTON_DISABLED);
    // The action is called directly, past the disabled button, so the handler itself has to refuse
    // the row. Row 2 would stand for track 4 + 2 = 6, beyond the file's five.
    gvm_hmi_track_import_action(row(2));
    // The pointer leads into the view's own ticks, so the check after the next press reads the new
    // value through it.
    const uint8_t* ticks = gvm_hmi_track_import_view().ticks;
    EXPECT_EQ(ticks[4], 1);
    EXPECT_EQ(std::count(ticks, ticks + GVM_HISTORY_TRACKS, 1), 5) << "an empty row ticks nothing";
    gvm_hmi_track_import_action(row(0));
    EXPECT_EQ(ticks[4], 0);
}

TEST_F(TrackExchange, OverwriteAllAnswersTheLaterClashesOfTheRun) {
    add(make_track(u"A", 2));
    add(make_track(u"B", 2));
    data->file = {make_track(u"A", 7), make_track(u"B", 8), make_track(u"C", 9)};
    open_import();
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_ALL);
    // The run halts at the first clash, A, and nothing is decided for B yet.
    EXPECT_EQ(gvm_hmi_track_import_action(GVM_TRACK_IMPORT_RUN), GVM_SCREEN_CHOICE4_DIALOG);
    const gvm_choice4_request& q = gvm_hmi_choice4_request();
    EXPECT_EQ(text(q.text), u"\"A\"已经存在,是否覆盖?");
    EXPECT_EQ(q.parameter, 0);
    EXPECT_EQ(q.choices[2], &gvm_hmi_track_import_overwrite_all);
    // The callback gets the request's own parameter, as the dialog would pass it. It has to come
    // before the resume, which reads the answer and goes on with B and C.
    q.choices[2](q.parameter);
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_IMPORT);
    gvm_hmi_track_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_TRACK_LIST);
    // Overwritten tracks keep their places; only C, which the list did not have, goes to the end.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(data->tracks[0].count, 7);
    EXPECT_EQ(data->tracks[1].count, 8) << "overwritten without a question";
    EXPECT_EQ(data->tracks[2].count, 9);
    EXPECT_TRUE(saved(GVM_SAVE_HISTORY_TRACKS));
}

TEST_F(TrackExchange, SkipAndStopLeaveTheListAlone) {
    add(make_track(u"A", 2));
    data->file = {make_track(u"A", 7), make_track(u"C", 9)};
    open_import();
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_ALL);
    ASSERT_EQ(gvm_hmi_track_import_action(GVM_TRACK_IMPORT_RUN), GVM_SCREEN_CHOICE4_DIALOG);
    // Stop ends the run at the clash with A, so C, which comes later in the file, is not imported
    // either.
    gvm_hmi_track_import_stop(0);
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_IMPORT);
    gvm_hmi_track_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_TRACK_IMPORT) << "stopped: the import screen stays";
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A"}));
    // The tracks are not ticked again: the stopped run has left the ticks standing, and A clashes
    // once more because nothing was replaced.
    ASSERT_EQ(gvm_hmi_track_import_action(GVM_TRACK_IMPORT_RUN), GVM_SCREEN_CHOICE4_DIALOG);
    gvm_hmi_track_import_skip(0);
    gvm_hmi_track_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"C"}));
    // Two points are the stored A; the file's A would have brought seven.
    EXPECT_EQ(data->tracks[0].count, 2) << "skipped";
}

TEST_F(TrackExchange, AFullListStopsAtTheFirstNewTrack) {
    for (int i = 0; i < 5; ++i) add(make_track(u"T" + std::u16string(1, u'0' + i), 2));
    // The name is not in the list, so no clash question comes up, and the track would need a sixth
    // place. The import refuses it and drops no older track to make room.
    data->file = {make_track(u"新", 4)};
    open_import();
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_ALL);
    EXPECT_EQ(gvm_hmi_track_import_action(GVM_TRACK_IMPORT_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"轨迹列表已满!请删除部分轨迹后再导入!");
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_TRACK_LIST));
    EXPECT_EQ(data->count, 5);
    EXPECT_TRUE(saved(GVM_SAVE_HISTORY_TRACKS));
}

TEST_F(TrackExchange, TracksTheShellLeftOutAreCountedNotListed) {
    data->file = {make_track(u"A", 2), make_track(u"B", 3)};
    data->left_out = 1;
    open_import();
    EXPECT_EQ(gvm_hmi_track_import_view().file_tracks, 2);
    EXPECT_EQ(gvm_hmi_track_import_view().left_out, 1);
    gvm_hmi_track_import_action(GVM_TRACK_IMPORT_ALL);
    // Select all does not look at how many tracks the file has: flags 2 to 4 are set with no track
    // behind them, and the run has to pass over them.
    const uint8_t* ticks = gvm_hmi_track_import_view().ticks;
    EXPECT_EQ(std::count(ticks, ticks + GVM_HISTORY_TRACKS, 1), 5) << "select all ticks the five flags";
    EXPECT_EQ(gvm_hmi_track_import_action(GVM_TRACK_IMPORT_RUN), GVM_SCREEN_TRACK_LIST);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"A", u"B"})) << "ticks past the file's tracks import nothing";
}

TEST_F(TrackExchange, TheExportWritesTheTickedTracksOrAsksForOne) {
    add(make_track(u"A", 2));
    add(make_track(u"B", 2));
    add(make_track(u"C", 2));
    data->selected[1] = 1;  // left from an earlier export
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_EXPORT);
    gvm_hmi_track_export_enter_from(GVM_SCREEN_TRACK_LIST, 0);
    EXPECT_EQ(data->selected[1], 0) << "the ticks are cleared at every opening";
    EXPECT_EQ(gvm_hmi_button(GVM_TRACK_EXPORT_RUN)->state, GVM_BUTTON_DISABLED);
    // The handler checks the ticks itself and does not rely on the button being disabled.
    EXPECT_EQ(gvm_hmi_track_export_action(GVM_TRACK_EXPORT_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"请至少选择一条轨迹!");
    EXPECT_TRUE(data->exports.empty());
    // Coming back from the message the screen is only made current, not entered again, as entering
    // would clear the ticks.
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_EXPORT);
    // Row buttons start two ids after the list's own id, so + 2 + 0 is the first row and + 2 + 2
    // the third.
    gvm_hmi_track_export_action(GVM_TRACK_EXPORT_LIST + 2 + 0);
    gvm_hmi_track_export_action(GVM_TRACK_EXPORT_LIST + 2 + 2);
    EXPECT_EQ(gvm_hmi_track_export_action(GVM_TRACK_EXPORT_RUN), GVM_SCREEN_MESSAGE_BOX);
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"历史轨迹导出成功!");
    EXPECT_EQ(gvm_hmi_message_request().return_screen, static_cast<uint32_t>(GVM_SCREEN_TRACK_LIST));
    ASSERT_EQ(data->exports.size(), 1u);
    // One flag for each place in the list: A and C are ticked, B is not, and the last two places
    // are empty.
    EXPECT_EQ(data->exports[0], (std::vector<uint8_t>{1, 0, 1, 0, 0}));
    // From here on the export reports a failure, which must show as its own message and not as
    // success.
    data->export_result = -4;
    gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_EXPORT);
    gvm_hmi_track_export_action(GVM_TRACK_EXPORT_ALL);
    gvm_hmi_track_export_action(GVM_TRACK_EXPORT_RUN);
    // The flags are still handed over before the failure is known. All five are set although only
    // three tracks exist.
    EXPECT_EQ(data->exports.back(), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(text(gvm_hmi_message_request().text), u"Track目录不存在,历史轨迹导出失败!");
}

}  // namespace
