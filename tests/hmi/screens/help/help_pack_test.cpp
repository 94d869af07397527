// The help pack reader over packs the builder writes: the refused and the
// damaged variants, short files, the page load's bounds and states, the
// texts; the service-pack label and the version text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tests/hmi/screens/help/help_fixture.h"

namespace {

using help_test::HelpFolder;
using help_test::link;

// A small pack: page 0 with one picture button, one text button, one
// pop-up box and one hot area; page 7 with two links; two pictures, two
// texts.
packbuild::help_pack small_pack() {
    packbuild::help_pack p;
    p.pictures.push_back({4, 2, std::vector<uint8_t>(4 * 2 * 3, 31)});
    p.pictures.push_back({3, 3, std::vector<uint8_t>(3 * 3 * 3, 7)});
    p.texts = {u"第一", u"second"};
    packbuild::help_page page0;
    packbuild::help_element picture = link(10, 10, 7, 1);
    picture.type = 1;
    picture.images[0] = 0;
    picture.images[1] = 2;  // the picture count: none
    picture.popup = 5;
    packbuild::help_element text = link(10, 60, 7, 3);
    text.text = 1;
    text.colour = 0x123456;
    text.size = 8;
    packbuild::help_element box = link(10, 110, 0, 0);
    box.type = 3;
    box.id = 5;
    box.box_image = 1;
    box.text = 0;
    box.text_box[2] = 50;
    packbuild::help_element area = link(10, 160, 7, 2);
    area.type = 9;
    page0.elements = {picture, text, box, area};
    packbuild::help_page page7;
    page7.id = 7;
    page7.background = 1;
    page7.elements = {link(0, 0, 0), link(0, 50, 0)};
    p.pages = {page0, page7};
    return p;
}

struct loaded {
    int result = -1;
    gvm_button_list list{0, nullptr};
    std::vector<gvm_help_element> elements = std::vector<gvm_help_element>(GVM_HELP_MAX_ELEMENTS);
    gvm_help_page_info info{};
};

loaded load(uint32_t page) {
    loaded l;
    gvm_hmi_clear_buttons();
    l.list = {0, gvm_hmi_button(0)};
    l.result = gvm_hmi_help_load_page(page, &l.list, l.elements.data(), &l.info);
    return l;
}

// Every damaged variant: the refused ones give 3 and leave no pack open;
// the others open, and every page, picture and text reads within the file
// (the sanitizers watch), losing only what is damaged.
TEST_F(HelpFolder, DamagedPacksAreRefusedOrReadWithinTheFile) {
    for (const packbuild::help_damage_name& d : packbuild::help_damages()) {
        put(small_pack(), d.damage);
        const int open = gvm_hmi_help_pack_open();
        EXPECT_EQ(open, d.refused ? GVM_HELP_NOT_A_PACK : 0) << d.name;
        if (d.refused) {
            EXPECT_EQ(gvm_hmi_help_find_page(0), -1) << d.name << ": closed again";
            EXPECT_EQ(load(0).result, GVM_HELP_LOAD_NO_PACK) << d.name;
            continue;
        }
        for (uint32_t page : {0u, 7u}) EXPECT_EQ(load(page).result, 0) << d.name;
        uint16_t w = 0, h = 0;
        uint32_t n = 0;
        const uint8_t* image0 = gvm_hmi_help_get_image(0, &w, &h, &n);
        char16_t text[GVM_HELP_TEXT_UNITS + 1];
        ASSERT_TRUE(gvm_hmi_help_copy_text(0, text));
        switch (d.damage) {
            case packbuild::help_damage::elements_past_table:
                EXPECT_EQ(load(7).list.count, 2) << "only the elements inside the table";
                break;
            case packbuild::help_damage::image_past_end:
                EXPECT_EQ(image0, nullptr) << "its data does not lie inside the file";
                EXPECT_NE(gvm_hmi_help_get_image(1, &w, &h, &n), nullptr);
                break;
            case packbuild::help_damage::oversized_image:
                ASSERT_NE(image0, nullptr);
                EXPECT_EQ(w, 4000) << "handed out; the drawing skips what its buffers cannot hold";
                break;
            case packbuild::help_damage::text_without_terminator:
                EXPECT_EQ(std::u16string(text), std::u16string(GVM_HELP_TEXT_UNITS, u'A'));
                break;
            default:
                break;
        }
        gvm_hmi_help_pack_close();
    }
}

TEST_F(HelpFolder, ShortAndMissingFilesAreNoPack) {
    EXPECT_EQ(gvm_hmi_help_pack_exists(), 0);
    EXPECT_EQ(gvm_hmi_help_pack_open(), ENOENT);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packbuild::help_pack_bytes(small_pack(), &bytes, &error)) << error;
    for (size_t size : {size_t{0}, size_t{4}, GVM_HELP_HEADER_SIZE - 1, bytes.size() - 1}) {
        put(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        EXPECT_EQ(gvm_hmi_help_pack_exists(), 1) << size;
        EXPECT_EQ(gvm_hmi_help_pack_open(), GVM_HELP_NOT_A_PACK) << size;
    }
    // A folder where the pack should be.
    std::filesystem::remove(pack_path());
    std::filesystem::create_directories(pack_path());
    EXPECT_NE(gvm_hmi_help_pack_open(), 0);
    EXPECT_EQ(gvm_hmi_help_find_page(0), -1);
}

// The pack of the display's resolution folder and the settings' skin.
TEST_F(HelpFolder, ThePackOfTheResolutionFolderAndSkin) {
    put(small_pack());
    char path[600];
    ASSERT_TRUE(gvm_hmi_help_pack_path(path, sizeof path));
    EXPECT_STREQ(path, "\\RES_800x480_H\\NaviHelp_1.dll");
    EXPECT_FALSE(gvm_hmi_help_pack_path(path, 20)) << "a name that does not fit is no name";
    settings_.skin = 2;
    EXPECT_EQ(gvm_hmi_help_pack_exists(), 0);
    settings_.skin = 1;
    EXPECT_EQ(gvm_hmi_help_pack_exists(), 1);
}

TEST_F(HelpFolder, PagesLoadTheirElementsWithStatesAndPictures) {
    put(small_pack());
    ASSERT_EQ(gvm_hmi_help_pack_open(), 0);
    EXPECT_EQ(load(3).result, GVM_HELP_LOAD_NO_PAGE);
    const loaded l = load(0);
    ASSERT_EQ(l.result, 0);
    ASSERT_EQ(l.list.count, 4);
    EXPECT_EQ(l.info.background, -1);
    const gvm_button* b = l.list.first;
    // Stored states 1 focused, 3 pressed; the pop-up box takes neither the
    // pen nor the focus; a hot area is an enabled button without pictures.
    EXPECT_EQ(b[0].state, GVM_BUTTON_FOCUSED);
    EXPECT_EQ(b[1].state, GVM_BUTTON_PRESSED);
    EXPECT_EQ(b[2].enabled, 0);
    EXPECT_EQ(b[2].state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(b[3].enabled, 1);
    EXPECT_EQ(b[3].state, GVM_BUTTON_NORMAL);
    EXPECT_EQ(b[0].left, 10);
    EXPECT_EQ(b[0].bottom, 49);
    const gvm_help_element* e = l.elements.data();
    EXPECT_EQ(e[0].images[0], 0);
    EXPECT_EQ(e[0].images[1], -1) << "a picture index equal to the count is none";
    EXPECT_EQ(e[0].popup_id, 5);
    EXPECT_EQ(e[1].text_index, 1u);
    EXPECT_EQ(e[1].text_colour, 0x123456u);
    EXPECT_EQ(gvm_hmi_help_text_size_code(e[1].text_size), 3);
    EXPECT_EQ(e[2].element_id, 5);
    EXPECT_EQ(e[2].box_image, 1);
    EXPECT_EQ(e[2].text_box[2], 50);
    EXPECT_EQ(e[3].type, 9);
    const loaded l7 = load(7);
    EXPECT_EQ(l7.info.background, 1);
    EXPECT_EQ(l7.info.width, 3);
    char16_t text[GVM_HELP_TEXT_UNITS + 1];
    ASSERT_TRUE(gvm_hmi_help_copy_text(0, text));
    EXPECT_EQ(std::u16string(text), u"第一");
    EXPECT_FALSE(gvm_hmi_help_copy_text(2, text));
    EXPECT_EQ(gvm_hmi_help_get_text(0xFFFFFFFF), nullptr);
    EXPECT_EQ(gvm_hmi_help_get_image(2, nullptr, nullptr, nullptr), nullptr);
    // Exists closes the open pack first.
    EXPECT_EQ(gvm_hmi_help_pack_exists(), 1);
    EXPECT_EQ(gvm_hmi_help_find_page(0), -1);
}

TEST(HelpTextSize, SevenAndEightHaveCodesOfTheirOwn) {
    EXPECT_EQ(gvm_hmi_help_text_size_code(7), 2);
    EXPECT_EQ(gvm_hmi_help_text_size_code(8), 3);
    for (uint8_t b : {0, 1, 6, 9, 255}) EXPECT_EQ(gvm_hmi_help_text_size_code(b), 1) << int(b);
}

// The label of the map data's service pack, and the version text that
// ends in it: the data set's seven version characters alone for 0.
TEST_F(HelpFolder, VersionTextAndServicePackLabel) {
    mapbuild_model m = mapbuild_demo_model();
    m.name = "GVM2026V1208";
    mapdb_test::map_set set("help_version", m);
    ASSERT_EQ(set.open(), 0);
    char16_t text[32];
    EXPECT_EQ(std::u16string(gvm_hmi_get_version_text(text, 32)), u"GVMV120");
    EXPECT_EQ(std::u16string(gvm_hmi_get_service_pack_label()), u"");
    ctx_.map_service_pack = 3;
    EXPECT_EQ(std::u16string(gvm_hmi_get_version_text(text, 32)), u"GVMV120(SP3)");
    const char16_t* first = gvm_hmi_get_service_pack_label();
    EXPECT_EQ(std::u16string(gvm_hmi_get_service_pack_label()), u"(SP3)") << "a second call repeats it";
    EXPECT_EQ(first, gvm_hmi_get_service_pack_label()) << "one shared buffer";
    EXPECT_EQ(std::u16string(gvm_hmi_get_version_text(text, 5)), u"GVMV") << "cut to the caller's buffer";
}

}  // namespace
