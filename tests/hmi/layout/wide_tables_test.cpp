// The wide landscape tables as the build generated them: the values they
// were given, over fixture skins whose image sizes each test chooses and
// whose colour words are coded by their number; the configuration
// variants; what a run leaves alone; and the generated runs against the
// generator's reference run over the same table files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tests/hmi/layout/layout_test_support.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace {

// Each name must be one that gvm_layout_find_table knows: run() asserts it. Tests that loop over a
// shorter list of their own check a rule that holds on those tables only, or compare one table
// that has it with one that does not.
constexpr const char* k_tables[] = {"480x240", "480x272", "640x480", "800x480"};

using layout_test::fixture_skin;

// A run writes into both halves, and gvm_layout_field_value needs both to read a field by its
// number. A new pair starts value-initialised, so it shows nothing of an earlier run; a pair used
// again keeps whatever the next run does not write, and several tests rely on that.
struct set_pair {
    gvm_layout_set set{};
    gvm_layout_apart apart{};
};

// The ASSERT needs a function returning void and leaves only this helper. With an unknown table
// name the test is marked failed, but the caller goes on with the pair as it was.
void run(const char* table, const gvm_layout_input& in, set_pair& s) {
    const gvm_layout_table_info* t = gvm_layout_find_table(table);
    ASSERT_NE(t, nullptr) << table;
    t->run(in, s.set, s.apart);
}

// A skin with the title bar and list images of the Parts' example.
fixture_skin list_skin(int title_height) {
    // The title height goes to two images at once, 11816 and 11848, so the lists move together
    // whichever of the two a table reads. The 28 is the row height from which the five-row list
    // height is expected.
    fixture_skin s;
    s.image(11816, 60, title_height).image(11848, 60, title_height).image(12768, 80, 30).image(12688, 300, 28);
    return s;
}

}  // namespace

// Each list's top is worked out from the title height, so a table that held a fixed number would
// fail at the second height of 52. The district and address-book lists have columns of their own
// because their tops can lie one pixel below the others.
TEST(WideTables, ResultListsStartUnderTheTitleBar) {
    struct cse {
        int title;
        const char* table;
        int district, address_book;
    } cases[] = {
        {40, "480x240", 71, 70}, {40, "480x272", 71, 71}, {40, "640x480", 71, 71}, {40, "800x480", 71, 71},
        {52, "480x240", 83, 82}, {52, "800x480", 83, 83},  // taller title-bar buttons move every list down
    };
    for (const cse& c : cases) {
        const fixture_skin skin = list_skin(c.title);
        set_pair s;
        run(c.table, skin.input(c.table), s);
        // A title of 40 gives 70 and one of 52 gives 82. The district list is expected one lower
        // on each table here (71, 83); the address-book list is one lower too, except on 480x240,
        // where it stays at the plain top.
        const int plain = c.title + 30;
        for (const auto* list :
             {&s.set.SearchListLayout_770016, &s.set.SearchListLayout_770300, &s.set.SearchListLayout_776655,
              &s.set.SearchListLayout_770017, &s.set.SearchListLayout_770018})
            EXPECT_EQ(list->list_y, plain) << c.table << " title " << c.title;
        EXPECT_EQ(s.set.SearchListLayout_770121.list_y, c.district) << c.table;
        EXPECT_EQ(s.set.SearchListLayout_770104.list_y, c.address_book) << c.table;
        // Five rows of the 28-pixel row image make 140. The list width is compared with the
        // display width from the same run, so the check needs no screen size of its own.
        EXPECT_EQ(s.set.SearchListLayout_770016.list_height, 5 * 28);
        EXPECT_EQ(s.set.SearchListLayout_770016.list_rows, 5);
        EXPECT_EQ(s.set.SearchListLayout_770016.list_width, s.set.DisplayLayout.width);
        EXPECT_EQ(s.set.SearchListLayout_770016.narrow_list_width, s.set.DisplayLayout.width / 2);
    }
}

TEST(WideTables, DialogsCentreOnTheirBackgroundExceptOn640x480) {
    fixture_skin skin;
    // On 480x240 a 300 x 160 background centres at (480 - 300) / 2 = 90 and (240 - 160) / 2 = 40.
    // The title and answer positions below are offsets from that corner, so they move with the
    // background's size.
    skin.image(18696, 300, 160).image(7112, 40, 40).image(18488, 80, 30);
    set_pair s;
    run("480x240", skin.input("480x240"), s);
    const auto& d = s.set.DialogLayout;
    EXPECT_EQ(d.panel_x, 90);
    EXPECT_EQ(d.panel_y, 40);
    EXPECT_EQ(d.title_x, 90);
    EXPECT_EQ(d.title_y, 43);
    EXPECT_EQ(d.answer_x[0], 116);
    EXPECT_EQ(d.answer_y[0], 155);
    EXPECT_EQ(d.answer_x[1], 90 + 150 + 13);
    EXPECT_EQ(d.answer_y[1], 155);
    // 640x480 places the dialogs at 135, 90 whatever the skin.
    for (int w : {300, 420}) {
        // Centring would give x = 170 for the 300-wide background and 110 for the 420-wide one,
        // with y = 165 and 135. Neither pair is 135, 90, so a table that centred here would fail
        // for both sizes. Setting image 18696 again replaces its size and leaves the other images
        // as they were.
        skin.image(18696, w, w / 2);
        run("640x480", skin.input("640x480"), s);
        EXPECT_EQ(s.set.DialogLayout.panel_x, 135) << w;
        EXPECT_EQ(s.set.DialogLayout.panel_y, 90) << w;
        EXPECT_EQ(s.set.DialogLayout.answer_x[0], 194) << w;
        EXPECT_EQ(s.set.DialogLayout.answer_y[1], 295) << w;
    }
    // A background wider than the screen: the centring goes negative and
    // truncates toward zero ((480 - 501) / 2 = -10).
    skin.image(18696, 501, 160);
    run("480x240", skin.input("480x240"), s);
    // Rounding down, as an arithmetic shift does, would give -11. The odd difference of -21 is
    // what tells the two apart.
    EXPECT_EQ(s.set.DialogLayout.panel_x, -10);
}

// Field 36 puts the entry panel on the left half when it is 1 and on the right half otherwise. The
// name field and the search lists take the other half, so the name field's x is a margin plus the
// same shift: 25 or 25 + 400 on 800x480.
TEST(WideTables, TextEntryPanelSide) {
    fixture_skin skin;
    // The second candidate key is expected one image width, 30, to the right of the panel's left
    // edge. On 800x480 that is 30 with the panel on the left and 430 with it on the right.
    skin.image(11792, 30, 30);
    struct cse {
        const char* table;
        int side;
        int second_candidate, name_field, shift, candidates, writing_box;
    } cases[] = {
        {"480x240", 0, 240 + 30, 5, 0, 8, 240}, {"480x240", 1, 30, 245, 240, 7, 0},
        {"480x272", 1, 30, 245, 240, 7, 0},     {"640x480", 0, 320 + 30, 20, 0, 8, 320},
        {"640x480", 1, 30, 340, 320, 8, 320},  // the writing panels stay at 320
        {"800x480", 1, 30, 425, 400, 8, 0},     {"800x480", 2, 400 + 30, 25, 0, 8, 400},  // only 1 counts
    };
    for (const cse& c : cases) {
        gvm_layout_input in = skin.input(c.table);
        in.cfg36 = static_cast<int16_t>(c.side);
        set_pair s;
        run(c.table, in, s);
        const auto& t = s.set.TextEntryLayout;
        EXPECT_EQ(t.candidate_x[1], c.second_candidate) << c.table << " side " << c.side;
        EXPECT_EQ(s.set.NameInputLayout.edit_x, c.name_field) << c.table << " side " << c.side;
        EXPECT_EQ(s.set.SearchEditLayout.list_pad_offset, c.shift) << c.table << " side " << c.side;
        // Only the 480-wide tables drop to seven candidates, and only with the panel on the left;
        // the larger tables keep eight on both sides.
        EXPECT_EQ(t.candidate_count, c.candidates) << c.table << " side " << c.side;
        EXPECT_EQ(t.writing_box_x[0], c.writing_box) << c.table << " side " << c.side;
        // The test is for exactly 1, not for non-zero: the case with side 2 must give the same
        // panel place as side 0.
        EXPECT_EQ(t.panel_x, c.side == 1 ? 0 : s.set.DisplayLayout.width / 2) << c.table;
    }
}

// Letters, digits and symbols share one grid of eight columns and a pitch of an eighth of the
// screen: 60, 80 or 100 pixels. The tests below tie the digit and symbol pages to the letter page,
// so a change to one grid must be made in all three.
TEST(WideTables, KeyboardGridTilesTheWidth) {
    fixture_skin skin;
    skin.image(18240, 480, 108);
    for (const char* table : k_tables) {
        set_pair s;
        run(table, skin.input(table), s);
        const auto& t = s.set.TextEntryLayout;
        const int step = s.set.DisplayLayout.width / 8;
        for (int i = 0; i < 26; ++i) {
            // Letter i lies in column i % 8 of row i / 8, so letter 25 is in column 1 of the
            // fourth row (x = 60 on a 480-wide screen).
            EXPECT_EQ(t.letter_key_x[i], step * (i % 8)) << table << " letter " << i;
            // The first two rows set the row pitch and the later rows must keep it. The pitch
            // itself is free to differ from table to table.
            EXPECT_EQ(t.letter_key_y[i], t.letter_key_y[0] + (t.letter_key_y[8] - t.letter_key_y[0]) * (i / 8));
        }
        // The height stands on both sides, so this holds exactly when letters 24 and 25, the last
        // row, share their top with the first function key.
        EXPECT_EQ(t.letter_key_y[24] + t.letter_key_height, t.function_key_y[0] + t.letter_key_height) << table;
        // Digits take grid places 0 to 9 and symbols follow from place 10. Symbol 0 therefore lies
        // where letter 10 does, and symbol 15 in the row of letter 25.
        EXPECT_EQ(t.digit_key_x[9], t.letter_key_x[9]);
        EXPECT_EQ(t.symbol_key_x[0], t.letter_key_x[10]);
        EXPECT_EQ(t.symbol_key_y[15], t.letter_key_y[25]);
    }
    // The background sits on the bottom edge of the 480-wide screens.
    set_pair s;
    run("480x240", skin.input("480x240"), s);
    EXPECT_EQ(s.set.TextEntryLayout.backdrop_y, 240 - 108);
    run("800x480", skin.input("800x480"), s);
    // The bottom-edge rule would give 480 - 108 = 372 here. The 800x480 table puts the background
    // at 240 instead, whatever the image's height.
    EXPECT_EQ(s.set.TextEntryLayout.backdrop_y, 240);
}

TEST(WideTables, ConfigurationVariants) {
    fixture_skin skin;
    skin.image(6632, 40, 30).image(10032, 300, 50).image(11328, 50, 40).image(18840, 44, 40).image(1760, 46, 40);
    // One pair serves every variant below. A table that set a field in one variant and skipped it
    // in the next would leave the old value standing, and the next check would catch it.
    set_pair s;
    // Orientation: only 640x480 moves the toolbar toggle and the map
    // browse screen's toggle.
    for (int orientation : {1, 0, -1}) {
        gvm_layout_input in = skin.input("640x480");
        in.orientation = static_cast<int16_t>(orientation);
        run("640x480", in, s);
        // Only 1 counts as landscape; -1 must give the same places as 0.
        const bool landscape = orientation == 1;
        EXPECT_EQ(s.set.MainMapLayout.button_x[13], landscape ? 320 : 330) << orientation;
        EXPECT_EQ(s.set.MainMapLayout.button_y[13], landscape ? 259 : 179) << orientation;
        EXPECT_EQ(s.set.MapBrowseLayout.button_x[14], landscape ? 320 : 330) << orientation;
        EXPECT_EQ(s.set.MapBrowseLayout.button_y[14], landscape ? 259 : 179) << orientation;
    }
    // Field 87 on 800x480: two sound-settings tops move up.
    for (int f87 : {0, 1}) {
        // Just field 87 changes between the two runs, and both the text and its mark must move by
        // the same 45 pixels to stay level.
        gvm_layout_input in = skin.input("800x480");
        in.cfg87 = static_cast<int16_t>(f87);
        run("800x480", in, s);
        EXPECT_EQ(s.set.SoundSettingsLayout.voice_text[1].y, f87 ? 84 : 129);
        EXPECT_EQ(s.set.SoundSettingsLayout.voice_mark[1].y, f87 ? 84 : 129);
    }
    // Traffic: volume and view mode move left by w(11328) on 800x480 only.
    for (uint32_t traffic : {0u, 1u}) {
        for (const char* table : {"800x480", "480x272"}) {
            gvm_layout_input in = skin.input(table);
            in.traffic = traffic;
            run(table, in, s);
            const int w = s.set.DisplayLayout.width;
            // The row is packed from the right edge: on 800x480 the GPS image (44) starts at 756,
            // view mode (50) at 706 and volume (46) at 660. With traffic on, the last two go 50
            // further left to 656 and 610, while the GPS image stays.
            const int shift = traffic && w == 800 ? 50 : 0;
            EXPECT_EQ(s.set.MapButtonsLayout.view_mode_x, w - 50 - 44 - shift) << table << traffic;
            EXPECT_EQ(s.set.MapButtonsLayout.volume_x, w - 46 - 50 - 44 - shift) << table << traffic;
            EXPECT_EQ(s.set.MapButtonsLayout.gps_x, w - 44) << table << traffic;
        }
    }
}

TEST(WideTables, WiderGpsImageMovesTheTopRow) {
    for (const char* table : {"480x272", "800x480"}) {
        fixture_skin a, b;
        a.image(11328, 50, 40).image(18840, 44, 40).image(1760, 46, 40);
        // Copying the whole skin first makes image 18840 the only difference, so the 10-pixel move
        // can come from nothing else.
        b = a;
        b.image(18840, 54, 40);
        set_pair sa, sb;
        run(table, a.input(table), sa);
        run(table, b.input(table), sb);
        EXPECT_EQ(sb.set.MapButtonsLayout.volume_x, sa.set.MapButtonsLayout.volume_x - 10) << table;
        EXPECT_EQ(sb.set.MapButtonsLayout.view_mode_x, sa.set.MapButtonsLayout.view_mode_x - 10) << table;
        // The wider image must still end at the right edge, so its own x moves left by the same 10
        // that its neighbours give way.
        EXPECT_EQ(sb.set.MapButtonsLayout.gps_x + 54, sb.set.DisplayLayout.width) << table;
    }
}

TEST(WideTables, MainMenuFollowsItsFirstButtons) {
    for (const char* table : k_tables) {
        fixture_skin skin;
        // Each button has its own width so that a position taken from the wrong image shows. Entry
        // 1 starts at 150 + 1 = 151, entry 2 at 151 + 140 = 291 and entry 4, in the second row, at
        // 120 + 1 = 121. The second row's top of 130 equals 40 + 90.
        skin.image(18032, 480, 40).image(7136, 150, 90).image(7168, 140, 90).image(7232, 120, 90).image(7264, 130, 90);
        set_pair s;
        run(table, skin.input(table), s);
        // A reference into the pair, so the checks after the second run read the new values
        // without taking it again.
        const auto& m = s.set.MainMenuLayout;
        EXPECT_EQ(m.entry[1].x, 151) << table;
        EXPECT_EQ(m.entry[2].x, 291) << table;
        EXPECT_EQ(m.entry[4].x, 121) << table;
        EXPECT_EQ(m.entry[5].y, 130) << table;
        skin.image(7136, 170, 90);  // a wider first button pushes its row right
        run(table, skin.input(table), s);
        EXPECT_EQ(m.entry[1].x, 171) << table;
        EXPECT_EQ(m.entry[2].x, 311) << table;
        // This entry depends on the first button of its own row, not on image 7136, so it must not
        // move.
        EXPECT_EQ(m.entry[4].x, 121) << table;
    }
}

TEST(WideTables, SkinColoursReachEveryTable) {
    for (const char* table : k_tables) {
        fixture_skin skin;
        set_pair s;
        run(table, skin.input(table), s);
        // The fixture codes colour word k as k * 0x10000 + 0x100 + k. Word 25 (0x19) gives
        // 0x00190119, so the expected number tells which word a table read.
        EXPECT_EQ(s.set.ListStyleLayout.text_colour, 0x00190119u) << table;
        skin.colours[25] = 0x00123456;
        run(table, skin.input(table), s);
        EXPECT_EQ(s.set.ListStyleLayout.text_colour, 0x00123456u) << table;
        // 480x240 gives this text a fixed white; the other tables take word 37 (0x25) of the skin.
        EXPECT_EQ(s.set.HighwayPanelLayout.text_colour, std::string(table) == "480x240" ? 0xFFFFFFu : 0x00250125u);
        // 480x240 takes the label colour from word 25, the one just changed, and the others from
        // word 73 (0x49). The changed word must therefore show on one table and not on the rest.
        EXPECT_EQ(s.set.SearchListLayout_770104.label_colour,
                  std::string(table) == "480x240" ? 0x00123456u : 0x00490149u);
        // Without a colour block the colours stay as they were.
        gvm_layout_input in = skin.input(table);
        // The same pair is used again on purpose: it still holds 0x00123456 from the run before,
        // and a run that wrote zeros for want of a colour block would wipe it.
        in.colours = nullptr;
        run(table, in, s);
        EXPECT_EQ(s.set.ListStyleLayout.text_colour, 0x00123456u) << table;
    }
}

TEST(WideTables, RunsAreRepeatableAndLeaveUnassignedFieldsAlone) {
    const fixture_skin skin = list_skin(40);
    set_pair once, twice;
    run("480x240", skin.input("480x240"), once);
    run("480x240", skin.input("480x240"), twice);
    // The second run starts from a filled pair. A run that read back one of its own results before
    // setting it, for example to add to it, would now differ from the single run.
    run("480x240", skin.input("480x240"), twice);
    // Field by field: the set's padding bytes are no field.
    for (size_t f = 0; f < GVM_LAYOUT_FIELD_COUNT; ++f)
        EXPECT_EQ(gvm_layout_field_value(once.set, once.apart, f), gvm_layout_field_value(twice.set, twice.apart, f))
            << gvm_layout_fields(nullptr)[f].group << "." << gvm_layout_fields(nullptr)[f].field;

    // 480x240 after 800x480 keeps 800x480's value in every field that
    // 480x240 does not assign.
    set_pair big, after;
    run("800x480", skin.input("800x480"), big);
    // The later run works on a copy, so big keeps the values from before it for the comparison.
    after = big;
    run("480x240", skin.input("480x240"), after);
    const gvm_layout_table_info* t = gvm_layout_find_table("480x240");
    std::vector<bool> assigned(GVM_LAYOUT_FIELD_COUNT, false);
    // The assigned list holds field numbers; turning it into flags lets the loop below pick out
    // the fields the table leaves.
    for (size_t i = 0; i < t->assigned_count; ++i) assigned[t->assigned[i].field] = true;
    size_t kept = 0;
    for (size_t f = 0; f < GVM_LAYOUT_FIELD_COUNT; ++f) {
        if (assigned[f]) continue;
        ++kept;
        EXPECT_EQ(gvm_layout_field_value(after.set, after.apart, f), gvm_layout_field_value(big.set, big.apart, f))
            << gvm_layout_fields(nullptr)[f].group << "." << gvm_layout_fields(nullptr)[f].field;
    }
    // Without this the test would pass with nothing compared if the table came to assign every
    // field.
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(after.set.PositionCodeLayout.key_y[0], 120);  // 480x240 carries 800x480's keys over
    EXPECT_EQ(after.apart.MapViewLayout.panel_margin, 0);   // outside the record; 800x480 leaves it
}

TEST(WideTables, BlockFiveRespacesTheMapBrowseRow) {
    fixture_skin skin;
    // All four images are 70 wide, so packed buttons fall on multiples of 70. That differs from
    // the 66-pixel pitch of the 480-wide tables, so the two rules cannot be confused except for
    // button 11, which starts at 0 in both.
    skin.image(11688, 70, 40).image(16280, 70, 40).image(6712, 70, 40).image(15416, 70, 40);
    for (const char* table : k_tables) {
        set_pair s;
        run(table, skin.input(table), s);
        const auto& b = s.set.MapBrowseLayout;
        // The rule goes by the display width the run gave, so 480x240 and 480x272 share the
        // respaced row and both larger tables the packed one.
        const bool respaced = s.set.DisplayLayout.width == 480;
        // button, x after block 5 on the 480-wide tables, x packed from the images
        const int want[5][3] = {{11, 0, 0}, {10, 66, 70}, {9, 132, 140}, {12, 198, 210}, {13, 264, 280}};
        for (const auto& [button, respaced_x, packed_x] : want)
            EXPECT_EQ(b.button_x[button], respaced ? respaced_x : packed_x) << table << " button " << button;
    }
}

TEST(WideTables, PositionCodeKeysFollowEachOther) {
    fixture_skin skin;
    // Key k is 40 + k wide, each width different, so two keys taken in the wrong order would shift
    // their neighbours. The keys start at 0, 40, 81, 123 and so on up to 396 for key 9.
    for (int k = 0; k < 10; ++k) skin.image(4200 + 24 * k, 40 + k, 30);
    for (const char* table : {"480x272", "800x480"}) {
        set_pair s;
        run(table, skin.input(table), s);
        int x = 0;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(s.set.PositionCodeLayout.key_x[k], x) << table << " key " << k;
            // The key row's top is half the screen height on both tables: 272 / 2 and 480 / 2.
            EXPECT_EQ(s.set.PositionCodeLayout.key_y[k], std::string(table) == "480x272" ? 136 : 240);
            x += 40 + k;
        }
    }
}

// The generated runs of all eleven tables do what the generator's reference
// run does with the same table files, for several skins and every variant.
TEST(WideTables, GeneratedRunsMatchTheTableFiles) {
    namespace lg = gvm_layoutgen;
    lg::program prog;
    lg::layout_error err;
    const std::string dir = std::string(GVM_SOURCE_DIR) + "/hmi/layout/tables/";
    // The groups go first and into the same program as the tables, and their file is left out of
    // the list built below so that it is not parsed as a table file.
    ASSERT_TRUE(lg::parse_groups(layout_test::read_text(dir + "groups.layout"), "groups.layout", prog, err))
        << err.text();
    // Every table file, in the build's order (the file names sorted).
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".layout" && e.path().filename() != "groups.layout")
            files.push_back(e.path().filename().string());
    // A directory iterator gives the files in no fixed order, so without the sort the order of
    // prog.tables could change from machine to machine.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        ASSERT_TRUE(lg::parse_tables(layout_test::read_text(dir + f), f, prog, err)) << err.text();
    // The comparison below uses one number both as a generated field and as a slot of the program,
    // so the two counts must agree before values[f] is read.
    ASSERT_EQ(prog.slots.size(), GVM_LAYOUT_FIELD_COUNT);
    ASSERT_EQ(prog.tables.size(), GVM_LAYOUT_TABLE_COUNT);
    // A fixed seed makes each test run use the same skins, so a failure can be repeated. The sizes
    // run from 0 to 399, which includes empty images and ones larger than some of the screens.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 400);
    };
    for (int round = 0; round < 4; ++round) {
        fixture_skin skin;
        // C++ does not fix which of the two next() calls is made first, so width and height may
        // change places between compilers. Both runs read the same skin, so the comparison does
        // not depend on it.
        for (size_t off = 0; off + 4 <= skin.record.size(); off += 8) skin.image(static_cast<int>(off), next(), next());
        // The values and the pair both live through all tables of a round. A field that a table
        // leaves alone thus carries over in both, and the comparison covers what a table must not
        // touch as well as what it sets.
        std::vector<int64_t> values;
        set_pair s;
        for (const lg::table_decl& t : prog.tables) {
            gvm_layout_input in = skin.input(t.name.c_str());
            // Over the four rounds field 36 goes 0, 1, 0, 1; field 87 and traffic are off in
            // rounds 0 and 1 and on in 2 and 3; orientation is 0 in round 2 only.
            in.cfg36 = static_cast<int16_t>(round & 1);
            in.orientation = static_cast<int16_t>(round == 2 ? 0 : 1);
            in.cfg87 = static_cast<int16_t>(round >> 1);
            in.traffic = static_cast<uint32_t>(round >= 2);
            // Every input is copied from the one given to the generated run. An input added to one
            // side must be added here too, or the two runs work from different data.
            lg::eval_input ein;
            ein.width = in.width;
            ein.height = in.height;
            ein.skin = in.skin;
            ein.skin_size = in.skin_size;
            ein.colours = in.colours;
            ein.cfg36 = in.cfg36;
            ein.orientation = in.orientation;
            ein.cfg87 = in.cfg87;
            ein.traffic = in.traffic;
            lg::run_table(prog, t, ein, values);
            run(t.name.c_str(), in, s);
            // ASSERT stops at the first field that differs, since the pair and the values are
            // carried on and one difference could bring many more after it.
            for (size_t f = 0; f < GVM_LAYOUT_FIELD_COUNT; ++f)
                ASSERT_EQ(gvm_layout_field_value(s.set, s.apart, f), values[f])
                    << t.name << " round " << round << ": " << lg::slot_name(prog, static_cast<int>(f));
        }
    }
}

// The record lists of the address book, trip, track and POI screens: as wide
// as the page arrow and their row image, four rows (five on 800000 at
// 480x272) plus a margin, under the title-bar button or their own header.
TEST(WideTables, RecordListsOfTheAddressBookTripsTracksAndPois) {
    fixture_skin skin;
    // The row images differ in both width and height (200 x 40, 180 x 36, 210 x 44), so a list
    // sized from another list's row gets a wrong rectangle.
    skin.image(11848, 60, 40).image(8464, 30, 50).image(8960, 200, 40).image(8528, 180, 36).image(9168, 210, 44);
    // The four header heights 45, 47, 49 and 51 are all different, so a list placed under another
    // screen's header would get a different top.
    skin.image(17952, 100, 45).image(17872, 100, 47).image(17856, 100, 49).image(17776, 100, 51);
    // The lambdas fill this with braces, which do not allow narrowing: they compile only while the
    // layout fields fit into int16_t.
    struct list {
        int16_t x, y, w, h;
    };
    struct cse {
        const char* table;
        const char* what;
        // Each screen's fields sit in a type of their own, so each case brings a function that
        // reads them into one common rectangle. The lambdas capture nothing, which is what lets
        // them become plain function pointers.
        list (*of)(const gvm_layout_set&);
        list want;
    } cases[] = {
        {"480x240",
         "category choice 680200",
         [](const gvm_layout_set& s) {
             // The width is the 30-pixel arrow plus the 200-pixel row image, and the height is
             // four rows of 40 plus 6.
             const auto& l = s.PointCategoryLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 49, 230, 166}},
        {"800x480",
         "category choice 680200",
         [](const gvm_layout_set& s) {
             const auto& l = s.PointCategoryLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {6, 50, 230, 169}},
        {"640x480",
         "group list 680500",
         [](const gvm_layout_set& s) {
             const auto& l = s.AddrGroupsLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 45, 230, 178}},
        {"640x480",
         "address-book import 680700",
         [](const gvm_layout_set& s) {
             // This list uses the 180 x 36 rows: 30 + 180 = 210 wide and 4 * 36 + 9 = 153 high.
             const auto& l = s.SelectListLayout_680700;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {3, 45, 210, 153}},
        {"800x480",
         "saved trips 770401",
         [](const gvm_layout_set& s) {
             const auto& l = s.TripListLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 45, 230, 178}},
        {"800x480",
         "trip import 770402",
         [](const gvm_layout_set& s) {
             const auto& l = s.SelectListLayout_770402;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 45, 225, 178}},
        {"800x480",
         "trip export 770403",
         [](const gvm_layout_set& s) {
             const auto& l = s.SelectListLayout_770403;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {0, 52, 204, 162}},
        {"480x240",
         "entries of a group 770500",
         [](const gvm_layout_set& s) {
             const auto& l = s.AddrListLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 53, 230, 166}},
        {"480x272",
         "history tracks 770602",
         [](const gvm_layout_set& s) {
             const auto& l = s.TrackListLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 45, 230, 169}},
        {"640x480",
         "track export 770603",
         [](const gvm_layout_set& s) {
             const auto& l = s.SelectListLayout_770603;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {4, 45, 210, 162}},
        {"480x272",
         "map POI display 777100",
         [](const gvm_layout_set& s) {
             const auto& l = s.PoiDisplayLayout;
             return list{l.list_box.x, l.list_box.y, l.list_width, l.list_height};
         },
         {4, 56, 210, 159}},
        {"480x272",
         "POIs at a map point 800000",
         [](const gvm_layout_set& s) {
             // The one case with five rows: 5 * 44 = 220, with no margin. On 640x480 the same
             // screen has four rows and a margin, 4 * 44 + 18 = 194.
             const auto& l = s.PointPoiListLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {0, 41, 240, 220}},
        {"640x480",
         "POIs at a map point 800000",
         [](const gvm_layout_set& s) {
             const auto& l = s.PointPoiListLayout;
             return list{l.list_x, l.list_y, l.list_width, l.list_height};
         },
         {3, 47, 240, 194}},
    };
    for (const cse& c : cases) {
        set_pair s;
        run(c.table, skin.input(c.table), s);
        const list got = c.of(s.set);
        EXPECT_EQ(got.x, c.want.x) << c.table << " " << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.table << " " << c.what;
        EXPECT_EQ(got.w, c.want.w) << c.table << " " << c.what;
        EXPECT_EQ(got.h, c.want.h) << c.table << " " << c.what;
    }
}

// The trip import's and export's tick boxes, with the demo skins, each
// centred on its list row (rows of the selection lists' style, the room
// left over spread between them as the list control does) on the tables
// whose given places assume a tick as tall as a row.
TEST(WideTables, TripTransferTicksSitOnTheirRows) {
    for (const char* table : {"480x240", "480x272", "640x480", "800x480", "480x234", "480x640"}) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr) << table;
        const std::vector<uint8_t> record = layout_test::demo_record_of(*t);
        const std::vector<uint32_t> colours(76, 0);
        set_pair s;
        t->run(layout_test::input_over(*t, record, colours), s.set, s.apart);
        int16_t size[2] = {};
        std::memcpy(size, &record[8528], 4);
        const int row = size[1];
        std::memcpy(size, &record[14888], 4);
        const int tick = size[1];
        // With a tick as tall as its row, centring and simply sharing the row's top give the same
        // y. The demo skins must have the smaller tick for this test to tell them apart.
        ASSERT_GT(row, tick) << table;
        for (const auto* l : {&s.set.SelectListLayout_770402, &s.set.SelectListLayout_770403}) {
            const int ticks[4] = {l->tick1_y, l->tick2_y, l->tick3_y, l->tick4_y};
            for (int r = 0; r < 4; ++r) {
                // What four rows leave over is shared out between them. With a height of 162 and
                // rows of 36, 18 pixels are left, so the rows start at 0, 42, 84 and 126 from the
                // list's top and the last one ends on its bottom edge.
                const int top = l->list_y + r * row + ((l->list_height - 4 * row) * r) / 3;
                // Both centres are doubled to stay in whole numbers. The allowed difference of 1
                // is the half pixel left when row and tick heights differ by an odd number: a tick
                // of 21 in a row of 36 may start 7 or 8 down.
                EXPECT_LE(std::abs(2 * ticks[r] + tick - (2 * top + row)), 1)
                    << table << " " << (l == &s.set.SelectListLayout_770402 ? "770402" : "770403") << " row " << r;
            }
        }
    }
}

// Every declared field of the shared, map, route, text-entry and dialogs
// families has a value on each wide table, or a row keeps it unassigned on
// purpose (`-`: the map view margin but on 640x480, the array slots these
// groups do not lay out, what no table assigns).
namespace {

// These are the families that screen_family in wide_families_test.cpp does not name. A new family
// has to be added to one of the two lists, or neither completeness test looks at its fields.
bool wide_family_of_this_work(const std::string& family) {
    return family == "shared" || family == "map" || family == "route" || family == "text-entry" || family == "dialogs";
}

}  // namespace

TEST(WideTables, SharedMapRouteTextEntryAndDialogFieldsHaveValuesOnEveryTable) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    for (const char* table : k_tables) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        std::vector<bool> assigned(count, false), kept(count, false);
        for (size_t i = 0; i < t->assigned_count; ++i) assigned[t->assigned[i].field] = true;
        for (size_t i = 0; i < t->kept_count; ++i) kept[t->kept[i]] = true;
        int checked = 0;
        for (size_t f = 0; f < count; ++f) {
            // This stands before the family filter, so for every declared field a table may either
            // assign it or keep it, but not both.
            EXPECT_FALSE(assigned[f] && kept[f]) << table << ": " << layout_test::field_name(fields[f]);
            if (!wide_family_of_this_work(fields[f].family)) continue;
            ++checked;
            EXPECT_TRUE(assigned[f] || kept[f])
                << table << ": " << layout_test::field_name(fields[f]) << " has no value";
        }
        // Guards against a renamed family: the filter would then skip its fields and the loop
        // would pass with little checked.
        EXPECT_GT(checked, 700) << table;
        // The map view margin is the one field of these families the
        // tables leave on purpose and the Part gives on one table.
        const bool margin_kept = std::any_of(t->kept, t->kept + t->kept_count, [&](uint16_t f) {
            return std::string(fields[f].group) == "MapViewLayout";
        });
        EXPECT_EQ(margin_kept, std::string(table) != "640x480") << table;
    }
}

// A table run after any other gives the fields of these families the same
// values as the table run alone, but those it keeps on purpose.
TEST(WideTables, SharedMapRouteTextEntryAndDialogFieldsDoNotCarryOver) {
    fixture_skin skin;
    // Fills each 8-byte image entry with sizes of 20 to 56 by 10 to 32, none of them zero. The
    // cycles of 37 and 23 have no common factor, so a pair of sizes comes back only after 851
    // entries.
    for (int k = 0; k < 25392 / 8; ++k) skin.image(8 * k, 20 + k % 37, 10 + k % 23);
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    for (const char* table : k_tables) {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        ASSERT_NE(t, nullptr);
        std::vector<bool> kept(count, false);
        for (size_t i = 0; i < t->kept_count; ++i) kept[t->kept[i]] = true;
        set_pair alone;
        run(table, skin.input(table), alone);
        // The list includes the table itself, so running a table twice in a row is covered too.
        for (const char* before : k_tables) {
            set_pair after;
            run(before, skin.input(before), after);
            run(table, skin.input(table), after);
            for (size_t f = 0; f < count; ++f) {
                // A kept field still holds what the table before it wrote, while the lone run has
                // only the starting value, so the two may rightly differ.
                if (!wide_family_of_this_work(fields[f].family) || kept[f]) continue;
                EXPECT_EQ(gvm_layout_field_value(after.set, after.apart, f),
                          gvm_layout_field_value(alone.set, alone.apart, f))
                    << table << " after " << before << ": " << layout_test::field_name(fields[f]);
            }
        }
    }
}
