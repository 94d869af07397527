// The gallery's list page over a kit of the demo packs: the list's first
// visible item and focused button after every step at both sizes, and the
// frames it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gallery_kit.h"
#include "tools/gallery/lib/list_page.h"
#include "tools/packbuild/lib/skin_files.h"

namespace fs = std::filesystem;

TEST(ListPage, StepsThroughTheListAtBothSizes) {
    const fs::path root = fs::temp_directory_path() / ("gvm-gallery-list-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::vector<std::string> folders = {"RES_800x480_H", "RES_480x272_H"};
    std::vector<std::string> written;
    std::string error;
    gallery_test::write_list_packs(root / "kit", {{folders[0], 5}, {folders[1], 6}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(packbuild::write_demo_skin_files((root / "kit").string(), &written, &error, folders)) << error;
    gallery::list_page_options o;
    o.kit = (root / "kit").string();
    o.out = (root / "out").string();
    gallery::list_page_result r;
    ASSERT_TRUE(gallery::run_list_page(o, &r, &error)) << error;
    // Six rows a page on both sizes: the arrows page by six, the hold pages
    // every 300 ms from 600 ms until the release at 1700 ms, the drag to the
    // track's top goes back to the first page, keys move by one item.
    const std::vector<std::string> steps = {
        "00_first_page: first 0 focus -1",
        "01_tap_down_arrow: first 6 focus 1 hit 4",
        "02_tap_down_arrow_again: first 12 focus 1 hit 4",
        "03_tap_up_arrow: first 6 focus 0 hit 3",
        "04_hold_below_thumb: first 30 focus -1 hit 2",
        "05_drag_thumb_to_top: first 0 focus -1 hit 5",
        "06_press_row_3: first 0 focus -1 handled 1 item 3",
        "07_focus_last_row: first 0 focus 7",
        "08_key_down: first 1 focus 7 scrolled 1",
        "09_key_down_again: first 2 focus 7 scrolled 1",
        "10_focus_first_row: first 2 focus 2",
        "11_key_up: first 1 focus 2 scrolled 1",
        "12_track_list_focused: first 0 focus 3",
    };
    std::vector<std::string> want;
    for (const char* size : {"800x480", "480x272"})
        for (const std::string& s : steps) want.push_back(std::string(size) + " " + s);
    std::vector<std::string> got;
    for (const std::string& l : r.lines)
        if (l.find("no fonts") == std::string::npos) got.push_back(l);
    EXPECT_EQ(got, want);
    ASSERT_EQ(r.frames.size(), 2 * steps.size());
    for (const std::string& f : r.frames) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(root / "out" / "480x272" / "04_hold_below_thumb.png"));
    fs::remove_all(root);
}
