// The gallery's text-input page over a kit of small packs: the field's text
// and the text handed to the screen after every step, a rotation refused
// where no portrait layouts exist (800x480) and taken where they do
// (640x480), and the frames with the edit window over the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gallery_kit.h"
#include "tools/gallery/lib/text_input_page.h"
#include "tools/packbuild/lib/png_io.h"
#include "tools/packbuild/lib/skin_files.h"

namespace fs = std::filesystem;

TEST(TextInputPage, EditsBothFieldsAndKeepsTheTextAcrossARotation) {
    const fs::path root = fs::temp_directory_path() / ("gvm-gallery-text-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::vector<std::string> folders = {"RES_800x480_H", "RES_640x480_H"};
    std::vector<std::string> written;
    std::string error;
    gallery_test::write_list_packs(root / "kit", {{folders[0], 5}, {folders[1], 4}},
                                   {GVM_SKIN_KIND_LANDSCAPE, GVM_SKIN_KIND_PORTRAIT});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(packbuild::write_demo_skin_files((root / "kit").string(), &written, &error, folders)) << error;
    gallery::text_input_page_options o;
    o.kit = (root / "kit").string();
    o.out = (root / "out").string();
    o.sizes = {{800, 480}, {640, 480}};
    gallery::text_input_page_result r;
    ASSERT_TRUE(gallery::run_text_input_page(o, &r, &error)) << error;
    // The edit window: typed text, a backspace after a tap between U and
    // T, the 20th character refused; the self-drawn field: an insertion at
    // the tapped point, a backspace, traditional characters typed (the
    // screen hears them simplified); the text kept across the rotation.
    struct row {
        const char* step;
        const char* field;
        const char* screen;
    };
    const row rows[] = {
        {"00_start", "", ""},
        {"01_type_route_12", "ROUTE 12", "ROUTE 12"},
        {"02_tap_between_u_and_t", "ROUTE 12", "ROUTE 12"},
        {"03_delete", "ROTE 12", "ROTE 12"},
        {"04_key_end", "ROTE 12", "ROTE 12"},
        {"05_type_past_19", "ROTE 120 NORTH GATE", "ROTE 120 NORTH GATE"},
        {"06_key_self_drawn_field", "ROUTE 12", "ROTE 120 NORTH GATE"},
        {"07_tap_after_route", "ROUTE 12", "ROTE 120 NORTH GATE"},
        {"08_insert", "ROUTE国道 12", "ROUTE国道 12"},
        {"09_delete_again", "ROUTE国 12", "ROUTE国 12"},
        {"10_key_traditional", "ROUTE国 12", "ROUTE国 12"},
        {"11_type_traditional", "ROUTE国門 12", "ROUTE国门 12"},
        {"12_rotate_90", "ROUTE国門 12", "ROUTE国门 12"},
        {"13_rotate_back", "ROUTE国門 12", "ROUTE国门 12"},
    };
    std::vector<std::string> want;
    for (const std::string size : {"800x480", "640x480"})
        for (const row& k : rows) {
            std::string line = size + " " + k.step + ": field \"" + k.field + "\" screen \"" + k.screen + "\"";
            if (std::string(k.step) == "12_rotate_90")
                line += size == "800x480" ? " rotation refused" : " display 480x640";
            want.push_back(line);
        }
    std::vector<std::string> got;
    for (const std::string& l : r.lines)
        if (l.find("no fonts") == std::string::npos) got.push_back(l);
    EXPECT_EQ(got, want);
    ASSERT_EQ(r.frames.size(), 2 * std::size(rows));

    // The edit window's grey over the screen in the field's slot, and the
    // frame of the turned display.
    packbuild::rgba_image typed, turned;
    ASSERT_TRUE(packbuild::read_png((root / "out" / "800x480" / "01_type_route_12.png").string(), &typed, &error));
    ASSERT_EQ(typed.width, 800);
    const uint8_t* px = typed.pixels.data() + (size_t(100) * typed.width + 600) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], 200, 8) << c;
    ASSERT_TRUE(packbuild::read_png((root / "out" / "640x480" / "12_rotate_90.png").string(), &turned, &error));
    EXPECT_EQ(turned.width, 480);
    EXPECT_EQ(turned.height, 640);
    fs::remove_all(root);
}
