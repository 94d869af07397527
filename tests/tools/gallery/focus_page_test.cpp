// The gallery's focus and dialogs pages over a kit of the dialog images of
// the demo manifest: the focus index and the current screen after every
// step at both sizes, and the frames they write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hmi/toolkit/packs/pack_format.h"
#include "tools/gallery/lib/focus_page.h"
#include "tools/packbuild/lib/manifest.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"
#include "tools/packbuild/lib/skin_files.h"

namespace fs = std::filesystem;

namespace {

// Packs of the demo manifest's dialog images only, landscape skins 0 and 1.
void write_dialog_packs(const fs::path& kit) {
    // The numbers are matched against each entry's `at`, and the check below wants as many kept
    // entries as there are numbers here, 15, so a number the manifest lacks stops the helper
    // before a pack is built. The ASSERT macros return from this function only: it must stay void
    // for them to compile, and its caller has to ask whether one of them failed.
    static const std::set<int> k_images = {18696, 7112,  18488, 18704, 18408, 19288, 16416, 16448,
                                           19296, 20672, 20688, 14864, 19240, 14888, 18472};
    std::vector<packbuild::manifest_entry> all, keep;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &all, &error)) << error;
    // The kind is tested as well as the number, so an entry of another kind that shares a number
    // is neither packed nor counted.
    for (const packbuild::manifest_entry& e : all)
        if (e.what == packbuild::entry_kind::image && k_images.count(e.at)) keep.push_back(e);
    ASSERT_EQ(keep.size(), k_images.size());
    // Both packs are built from the same kept entries; only the resolution class differs, 5 for
    // 800x480 and 6 for 480x272.
    for (const auto& [folder, cls] : {std::pair{"RES_800x480_H", 5}, std::pair{"RES_480x272_H", 6}}) {
        packbuild::build_options bo;
        bo.resolution_class = cls;
        bo.skin_ids = {0, 1};
        bo.kinds = {GVM_SKIN_KIND_LANDSCAPE};
        packbuild::pack p;
        ASSERT_TRUE(packbuild::build_pack(keep, bo, &p, &error)) << error;
        std::vector<uint8_t> bytes;
        packbuild::write_options wo;
        wo.compression_level = 1;
        ASSERT_TRUE(packbuild::write_pack(p, wo, &bytes, &error)) << error;
        fs::create_directories(kit / folder);
        ASSERT_TRUE(packbuild::write_file((kit / folder / GVM_PACK_FILE_NAME).string(), bytes, &error)) << error;
    }
    std::vector<std::string> written;
    // These names must match the folders of the loop above, so that each folder ends up with its
    // pack and its skin files together.
    ASSERT_TRUE(packbuild::write_demo_skin_files(kit.string(), &written, &error, {"RES_800x480_H", "RES_480x272_H"}))
        << error;
}

// Drops each line that contains "no fonts" and keeps the rest in order, so the exact comparisons
// below hold whether or not a page prints such a note.
std::vector<std::string> without_font_notes(const std::vector<std::string>& lines) {
    std::vector<std::string> got;
    for (const std::string& l : lines)
        if (l.find("no fonts") == std::string::npos) got.push_back(l);
    return got;
}

// Puts the size before each step, with the sizes in the outer loop: the whole 800x480 run comes
// first, then the whole 480x272 run. "00_start: ..." becomes "800x480 00_start: ..." and, one full
// list later, "480x272 00_start: ...". The vectors are compared element by element, so this order
// is part of what is checked.
std::vector<std::string> at_both_sizes(const std::vector<std::string>& steps) {
    std::vector<std::string> want;
    for (const char* size : {"800x480", "480x272"})
        for (const std::string& s : steps) want.push_back(std::string(size) + " " + s);
    return want;
}

}  // namespace

TEST(FocusPage, FocusThroughTheGridAndTheGroupAndTheFiveDialogs) {
    // The process id keeps test programs that run side by side out of each other's folder. A
    // failed ASSERT returns before the removal at the end, so leftovers under a reused id are
    // cleared first.
    const fs::path root = fs::temp_directory_path() / ("gvm-gallery-focus-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    write_dialog_packs(root / "kit");
    // A failed ASSERT in the helper ends only the helper; without this check the pages would run
    // on an incomplete kit.
    ASSERT_FALSE(HasFatalFailure());
    gallery::focus_page_options o;
    o.kit = (root / "kit").string();
    o.out = (root / "out").string();
    std::string error;

    gallery::focus_page_result r;
    ASSERT_TRUE(gallery::run_focus_page(o, &r, &error)) << error;
    // The grid: right along the first row and wrapping to the second, past
    // the static 6 (index 5); down from 7 to the nearer diagonal (the
    // button below has no area), nothing below the last row; right past
    // it, wrapping to the first row; left from the first wraps to the
    // last row's right-most.  The group: down to its last row, then the
    // offset to 4 (items 5 to 9) and no further; up to its first row,
    // then the offset back.
    const std::vector<std::string> focus_steps = {
        "00_start: focus 0 screen 770400 offset 0",
        "01_right: focus 1 screen 770400 offset 0",
        "02_right_2: focus 2 screen 770400 offset 0",
        "03_right_3: focus 3 screen 770400 offset 0",
        "04_wrap_next_row: focus 4 screen 770400 offset 0",
        "05_right_past_static: focus 6 screen 770400 offset 0",
        "06_down_fallback: focus 9 screen 770400 offset 0",
        "07_down_none: focus 9 screen 770400 offset 0",
        "08_right_past_no_area: focus 11 screen 770400 offset 0",
        "09_wrap_first_row: focus 0 screen 770400 offset 0",
        "10_left_wraps_last_row: focus 11 screen 770400 offset 0",
        "11_up_right_none: focus 11 screen 770400 offset 0",
        "12_group_first_row: focus 12 screen 770400 offset 0",
        "13_group_down: focus 13 screen 770400 offset 0",
        "14_group_down_2: focus 14 screen 770400 offset 0",
        "15_group_down_3: focus 15 screen 770400 offset 0",
        "16_group_down_4: focus 16 screen 770400 offset 0",
        "17_group_scroll: focus 16 screen 770400 offset 1",
        "18_group_scroll_2: focus 16 screen 770400 offset 2",
        "19_group_scroll_3: focus 16 screen 770400 offset 3",
        "20_group_scroll_4: focus 16 screen 770400 offset 4",
        "21_group_at_end: focus 16 screen 770400 offset 4",
        "22_group_up: focus 15 screen 770400 offset 4",
        "23_group_up_2: focus 14 screen 770400 offset 4",
        "24_group_up_3: focus 13 screen 770400 offset 4",
        "25_group_up_4: focus 12 screen 770400 offset 4",
        "26_group_scroll_back: focus 12 screen 770400 offset 3",
    };
    // The group's five rows hold focus 12 to 16, so the item under the focus, counted from 1, is
    // focus - 12 + offset + 1. Step 20 gives 16 - 12 + 4 + 1 = 9, the last item, which is why step
    // 21 changes nothing; step 26 gives 12 - 12 + 3 + 1 = 4.
    EXPECT_EQ(without_font_notes(r.lines), at_both_sizes(focus_steps));
    // One frame per step and size: 27 steps make 54 frames.
    ASSERT_EQ(r.frames.size(), 2 * focus_steps.size());
    for (const std::string& f : r.frames) EXPECT_TRUE(fs::exists(f)) << f;

    gallery::focus_page_result d;
    ASSERT_TRUE(gallery::run_dialogs_page(o, &d, &error)) << error;
    // A closed dialog shows as focus -1 on screen 770400, the screen the focus page runs on. Where
    // a dialog has two buttons, 3 is OK or yes and 4 the other one; the confirm and follow-up
    // dialogs open on 4, the countdown on 3, and its ticks leave the focus alone. In the choice of
    // four, left goes from 5 to 4 and up from 4 to 2.
    const std::vector<std::string> dialog_steps = {
        "00_message_open: focus 3 screen 800002",
        "01_message_close: focus -1 screen 770400",
        "02_confirm_open: focus 4 screen 800002",
        "03_confirm_focus_ok: focus 3 screen 800002",
        "04_confirm_focus_cancel: focus 4 screen 800002",
        "05_confirm_back: focus -1 screen 770400",
        "06_confirm_box_open: focus 4 screen 800001",
        "07_confirm_box_focus_ok: focus 3 screen 800001",
        "08_confirm_box_choose_ok: focus -1 screen 770400",
        "09_followup_open: focus 4 screen 800011",
        "10_followup_focus_yes: focus 3 screen 800011",
        "11_followup_back: focus -1 screen 770400",
        "12_choice4_open: focus 5 screen 99999910",
        "13_choice4_focus_left: focus 4 screen 99999910",
        "14_choice4_focus_up: focus 2 screen 99999910",
        "15_choice4_back: focus -1 screen 770400",
        "16_countdown_open: focus 3 screen 760083",
        "17_countdown_tick: focus 3 screen 760083",
        "18_countdown_tick_2: focus 3 screen 760083",
        "19_countdown_focus_cancel: focus 4 screen 760083",
        "20_countdown_choose_cancel: focus -1 screen 770400",
    };
    EXPECT_EQ(without_font_notes(d.lines), at_both_sizes(dialog_steps));
    // Both pages were given the same `out` and write to a subfolder of their own, then one per
    // size; the step's name is the file's stem, so renaming a step also renames its frame.
    EXPECT_TRUE(fs::exists(root / "out" / "dialogs" / "480x272" / "16_countdown_open.png"));
    EXPECT_TRUE(fs::exists(root / "out" / "focus" / "800x480" / "17_group_scroll.png"));
    fs::remove_all(root);
}
