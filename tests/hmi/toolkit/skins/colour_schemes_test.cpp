// Style packs of the resolution folder, the colour scheme file, the skin
// descriptions and the scheme colour selection.
#include <cstring>

#include "engine/base/text/text_encoding.h"
#include "skins_fixture.h"

namespace skins_test {
namespace {

// Cuts after the last backslash; a path without one comes back whole.
std::string base_name(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// The buffer takes 127 bytes and a terminator. At two GBK bytes a character that is 63 Chinese
// characters; the longest text passed in this file has 31.
std::string gbk(const char16_t* s) {
    char out[128] = {};
    gvm_sys_utf16_to_gbk(s, out);
    return out;
}

// Keeps the order and the letter case of the list, since the tests compare both.
std::vector<std::string> listed_renders() {
    std::vector<std::string> out;
    const gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    for (int i = 0; i < l.count; ++i) out.push_back(base_name(l.packs[i].render_path));
    return out;
}

class StylePacks : public SkinsTest {
  protected:
    // Fills the toolkit's own global list, which listed_renders() and the tests then read. The
    // result tells whether the folder held files, not whether packs were found: it is 1 with a
    // count of 0 when there are only other files.
    int list() {
        gvm_style_pack_list& l = gvm_hmi_style_pack_list();
        return gvm_hmi_list_style_packs(l.packs, &l.count);
    }
};

// The argument is the text after the stem, so "_2" gives brenvoranavirender_2.dll here and the
// matching symbol file from the next function.
std::string r(const std::string& t) { return "brenvoranavirender" + t + ".dll"; }
std::string s(const std::string& t) { return "brenvoranavisymbol" + t + ".dll"; }

TEST_F(StylePacks, PairedNumberedFirstAtMostTen) {
    struct row {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    std::vector<std::string> twelve;
    // Counting down creates the files in the reverse of the expected order, so a list that merely
    // followed their creation would not pass.
    for (int i = 12; i >= 1; --i) {
        twelve.push_back(r("_" + std::to_string(i)));
        twelve.push_back(s("_" + std::to_string(i)));
    }
    std::vector<std::string> first_ten;
    // Sorted as text, _10, _11 and _12 would come before _2; the expected list holds 1 to 10 by
    // value and drops 11 and 12.
    for (int i = 1; i <= 10; ++i) first_ten.push_back(r("_" + std::to_string(i)));
    const row rows[] = {
        {"two pairs, number 1 first", {s("_2"), r("_2"), r("_1"), s("_1")}, {r("_1"), r("_2")}},
        {"a render file without symbol partner goes",
         {r("_1"), r("_2"), s("_2"), r("_3"), s("_3")},
         {r("_2"), r("_3")}},
        {"numbers 1 and 3 both stay", {r("_1"), s("_1"), r("_3"), s("_3")}, {r("_1"), r("_3")}},
        {"twelve packs keep the first ten by number", twelve, first_ten},
        {"numbers by value, then unnumbered by name",
         {r("_x"), s("_x"), r("_10"), s("_10"), r("abc"), s("abc"), r("_2"), s("_2")},
         {r("_2"), r("_10"), r("_x"), r("abc")}},
        {"number prefix and key",
         {r("_3peagreen"), s("_3peagreen"), r("_1cambridgeblue"), s("_1cambridgeblue")},
         {r("_1cambridgeblue"), r("_3peagreen")}},
        {"stems and suffixes compared without case",
         {"BrenvoraNaviRender_5.DLL", "brenvoranavisymbol_5.dll", r("_6"), "BRENVORANAVISYMBOL_6.Dll"},
         {"BrenvoraNaviRender_5.DLL", r("_6")}},
        {"other files and other extensions are not packs",
         {r("_1"), s("_1"), "brenvoranavirender_2.bin", s("_2"), "NaviConfig.dll"},
         {r("_1")}},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        // Each row starts with an empty folder; a file left from the row before could complete a
        // pair or add a pack.
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        for (const std::string& f : x.files) touch(f);
        ASSERT_EQ(list(), 1);
        EXPECT_EQ(listed_renders(), x.expected);
        // Each pack's symbol file has the render file's text after the stem.
        const gvm_style_pack_list& l = gvm_hmi_style_pack_list();
        for (int i = 0; i < l.count; ++i) {
            std::string a = base_name(l.packs[i].render_path), b = base_name(l.packs[i].symbol_path);
            // One row spells the two files of a pair in different case, so both names are lowered
            // before their endings are compared. The listed paths themselves keep the case of the
            // file.
            for (char& c : a) c = char(std::tolower(c));
            for (char& c : b) c = char(std::tolower(c));
            EXPECT_EQ(a.substr(std::strlen("brenvoranavirender")), b.substr(std::strlen("brenvoranavisymbol")));
        }
    }
}

TEST_F(StylePacks, FullPathsAndFolderWithoutFiles) {
    gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    // A count that no listing here would give, so that an untouched count can be told from one set
    // to 0. An empty folder leaves the 7, while a folder with only a foreign file sets 0 and
    // returns 1.
    l.count = 7;
    EXPECT_EQ(list(), 0) << "nothing found";
    EXPECT_EQ(l.count, 7) << "the count is left as it was";
    touch("NaviConfig.dll");
    EXPECT_EQ(list(), 1);
    EXPECT_EQ(l.count, 0);
    touch(r("_1"));
    touch(s("_1"));
    ASSERT_EQ(list(), 1);
    EXPECT_STREQ(l.packs[0].render_path, ("\\" + folder_name() + "\\" + r("_1")).c_str());
    EXPECT_STREQ(l.packs[0].symbol_path, ("\\" + folder_name() + "\\" + s("_1")).c_str());
}

TEST(StylePackNumber, DecimalPrefixAfterTheStem) {
    // The digits must follow the stem and an underscore directly, and reading stops at the first
    // other character: "_1cambridgeblue" gives 1, while "_x1" and a bare "1" give -1. A leading
    // folder and upper case do not matter.
    EXPECT_EQ(gvm_hmi_style_pack_number("brenvoranavirender_1cambridgeblue.dll"), 1);
    EXPECT_EQ(gvm_hmi_style_pack_number("x\\BRENVORANAVIRENDER_12.DLL"), 12);
    EXPECT_EQ(gvm_hmi_style_pack_number("brenvoranavirender_x1.dll"), -1);
    EXPECT_EQ(gvm_hmi_style_pack_number("brenvoranavirender1.dll"), -1);
    EXPECT_EQ(gvm_hmi_style_pack_number(nullptr), -1);
}

// Adds the colour scheme file to the style pack folder. Tests that check renamed packs list them
// before loading the file, because the load writes its style names into packs already in the list.
class ColourFile : public StylePacks {
  protected:
    void write_colours(const std::vector<uint8_t>& bytes) { write_at(root_ / GVM_COLOUR_FILE_NAME, bytes); }
    void write_demo() { write_colours(packbuild::colour_file_bytes(packbuild::demo_colour_file())); }
    void list_demo_packs() {
        // The number prefixes fix the slots: cambridgeblue is pack 0, babyblue 1 and peagreen 2.
        // The pack_index checks below rely on this.
        for (const char* t : {"_1cambridgeblue", "_2babyblue", "_3peagreen"}) {
            touch(r(t));
            touch(s(t));
        }
        ASSERT_EQ(list(), 1);
    }
};

TEST_F(ColourFile, RoundTripNamesDescriptionsAndBlocks) {
    list_demo_packs();
    write_demo();
    ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
    int names = 0;
    const gvm_skin_name_entry* n = gvm_hmi_skin_names(&names);
    ASSERT_EQ(names, 10);
    EXPECT_EQ(n[0].skin_id, 1);
    EXPECT_EQ(std::u16string(n[9].name), u"皮肤10");
    ASSERT_EQ(gvm_hmi_colour_scheme_count(), 10);
    for (int i = 0; i < 10; ++i) {
        const gvm_colour_scheme* c = gvm_hmi_colour_scheme(i);
        ASSERT_NE(c, nullptr);
        // The expected block is looked up by the scheme's own id and not by i, so the check does
        // not depend on the order of the schemes.
        const auto expected = packbuild::demo_colour_block(c->scheme_id);
        EXPECT_EQ(std::memcmp(c->colours, expected.data(), sizeof c->colours), 0) << c->scheme_id;
    }
    // Style names renamed the packs whose render path holds "<key>.dll".
    const gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    EXPECT_EQ(std::string(l.packs[0].display_name), gbk(u"浅蓝"));
    EXPECT_EQ(std::string(l.packs[1].display_name), gbk(u"淡蓝"));
    EXPECT_EQ(std::string(l.packs[2].display_name), gbk(u"淡绿"));
    // The pack indexes are checked only after this call, which ties the descriptions to the listed
    // packs by style key.
    gvm_hmi_sort_colour_schemes();
    const gvm_skin_description* d = gvm_hmi_skin_descriptions();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d[i].skin_id, uint32_t(i + 1));
    EXPECT_EQ(std::string(d[1].skin_name), gbk(u"皮肤2"));
    struct tie {
        int description;
        uint32_t pack;
        const char* key;
    };
    // Skins 1 and 5 share cambridgeblue (pack slot 0); 4 has no such pack
    // and keeps its built-in index.
    for (const tie& t : {tie{0, 0, "cambridgeblue"}, tie{1, 1, "babyblue"}, tie{2, 2, "peagreen"},
                         tie{4, 0, "cambridgeblue"}, tie{3, 4, "buff"}}) {
        EXPECT_EQ(d[t.description].pack_index, t.pack) << t.description;
        EXPECT_STREQ(d[t.description].style_key, t.key) << t.description;
    }
    EXPECT_EQ(std::string(d[2].display_name), gbk(u"淡绿"));
}

TEST_F(ColourFile, RenamingByKeyAndDescriptionsWithoutFile) {
    list_demo_packs();
    // Without a file the load reports 0 and leaves no schemes, but the descriptions still carry
    // their built-in names.
    EXPECT_EQ(gvm_hmi_load_colour_schemes(""), 0) << "no file";
    EXPECT_EQ(gvm_hmi_colour_scheme_count(), 0);
    EXPECT_EQ(std::string(gvm_hmi_skin_descriptions()[8].display_name), gbk(u"表达9"));
    packbuild::colour_file c;
    // The ids are skin ids counted from 1, so 4 and 9 change descriptions 3 and 8. The same entry
    // renames pack 2, whose file name holds the key.
    c.style_names.push_back({{4, 9}, u"peagreen", u"豌豆"});
    c.style_names.push_back({{}, u"", u"空"});  // an empty key renames nothing
    write_colours(packbuild::colour_file_bytes(c));
    ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
    const gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    EXPECT_EQ(std::string(l.packs[2].display_name), gbk(u"豌豆"));
    // No style name matched this pack. If the empty key below peagreen were searched for as text,
    // it would be found in any path and rename this one too.
    EXPECT_EQ(l.packs[0].display_name[0], 0);
    const gvm_skin_description* d = gvm_hmi_skin_descriptions();
    EXPECT_STREQ(d[3].style_key, "peagreen");
    EXPECT_STREQ(d[8].style_key, "peagreen");
    gvm_hmi_sort_colour_schemes();
    // Slot 2 is the place of _3peagreen in the list; the 3 in its file name is not the index.
    EXPECT_EQ(d[8].pack_index, 2u);
    EXPECT_EQ(std::string(d[8].display_name), gbk(u"豌豆"));
}

TEST_F(ColourFile, FirstSchemeOfAnIdStaysAndSelectionCopiesIt) {
    packbuild::colour_file c;
    c.schemes.push_back({2, packbuild::demo_colour_block(2)});
    // The same id with another block: the later entry must neither replace the first nor raise the
    // count, so three records give two schemes.
    c.schemes.push_back({2, packbuild::demo_colour_block(3)});
    c.schemes.push_back({4, packbuild::demo_colour_block(4)});
    write_colours(packbuild::colour_file_bytes(c));
    ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
    ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1) << "a reload adds nothing twice";
    ASSERT_EQ(gvm_hmi_colour_scheme_count(), 2);
    uint32_t* block = gvm_hmi_scheme_colour_block();
    gvm_hmi_select_scheme_colours(2);
    EXPECT_EQ(block[25], packbuild::demo_colour_block(2)[25]);
    // Shows that the two blocks differ at colour 25; without that, the check before it could not
    // tell which one was kept.
    EXPECT_NE(block[25], packbuild::demo_colour_block(3)[25]);
    gvm_hmi_select_scheme_colours(4);
    // The block is 76 colours of four bytes, 304 bytes in all.
    EXPECT_EQ(std::memcmp(block, packbuild::demo_colour_block(4).data(), 76 * 4), 0);
    // Id 7 is not in the file, so the colours selected last, those of scheme 4, must remain.
    gvm_hmi_select_scheme_colours(7);
    EXPECT_EQ(std::memcmp(block, packbuild::demo_colour_block(4).data(), 76 * 4), 0) << "no match keeps the block";
}

TEST_F(ColourFile, GbkFieldsCutAtACharacter) {
    packbuild::colour_file c;
    // 32 wide characters need 64 bytes: the last one makes way for the terminator.
    c.skin_names.push_back({1, std::u16string(32, u'皮')});
    // 31 characters of two bytes and the x make 63 bytes, which with the terminator just fill the
    // 64. The skin name above needs 64 without a terminator, so it loses a whole character and
    // ends at 62 bytes, not at 63 with half a character.
    c.style_names.push_back({{1}, u"cambridgeblue", std::u16string(31, u'蓝') + u"x"});
    write_colours(packbuild::colour_file_bytes(c));
    ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
    const gvm_skin_description& d = gvm_hmi_skin_descriptions()[0];
    EXPECT_EQ(std::strlen(d.skin_name), 62u);
    EXPECT_EQ(std::string(d.display_name), gbk(std::u16string(31, u'蓝').c_str()) + "x");
}

TEST_F(ColourFile, HostileFilesReadOnlyWhatIsThere) {
    using packbuild::colour_damage;
    // The name count is read as i16: 0x7FFFFFFF is -1 there.
    struct row {
        colour_damage damage;
        int names, schemes;
    };
    // Damage lowers the counts but does not fail the load, which returns 1 in each row. With
    // huge_counts the schemes are read as far as the file goes, so all 10 are found;
    // cut_last_record loses only the scheme that is no longer complete.
    const row rows[] = {{colour_damage::huge_counts, 0, 10},
                        {colour_damage::negative_counts, 0, 0},
                        {colour_damage::offsets_outside, 0, 0},
                        {colour_damage::cut_last_record, 10, 9},
                        {colour_damage::short_header, 0, 0}};
    for (const row& x : rows) {
        SCOPED_TRACE(int(x.damage));
        // Clears what the row before loaded, so that the counts below come from this row's file.
        gvm_hmi_reset_colour_schemes();
        list_demo_packs();
        write_colours(packbuild::colour_file_bytes(packbuild::demo_colour_file(), x.damage));
        ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
        // Starts at a value no row expects, so a call that leaves the count unset shows up as a
        // failure.
        int names = -1;
        gvm_hmi_skin_names(&names);
        EXPECT_EQ(names, x.names);
        EXPECT_EQ(gvm_hmi_colour_scheme_count(), x.schemes);
    }
}

}  // namespace
}  // namespace skins_test
