/*
 * Fills the UI text table and the fixed names from a blank configuration and compares chosen
 * entries with the strings expected of them. A helper turns a null text into a visible marker, so
 * a missing entry fails its comparison instead of building a string from null. The configuration
 * is global, so the tests that use it reset it before filling the table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "shell/params/config.h"

namespace {
std::u16string text(int entry) {
    const char16_t* t = gvm_hmi_ui_text(entry);
    return t ? t : u"(null)";
}
}  // namespace

TEST(UiTextTable, FilledConvertedAndNarrowPieces) {
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_set_resolution_class(100);  // none detected: the build label's size digit is 5
    ASSERT_EQ(gvm_hmi_init_text_table(), 1);
    ASSERT_EQ(gvm_hmi_init_fixed_names(), 1);
    EXPECT_EQ(gvm_hmi_wcscmp(gvm_hmi_ui_text(202), u"家"), 0);
    EXPECT_EQ(text(1), u"公交站");
    EXPECT_EQ(text(34), u"提示");
    EXPECT_EQ(text(53), u"\"已经存在,是否覆盖?");
    EXPECT_EQ(text(19), u"Invalid  Version!");
    EXPECT_EQ(text(157), u"5.0 版");
    EXPECT_EQ(text(338), u"[全部分类]");
    EXPECT_EQ(text(68), u"");
    EXPECT_EQ(text(321), u"记录当前行驶轨迹或停止记录轨迹") << "no traffic service";
    EXPECT_EQ(text(158).substr(0, 7), u"(G5010-");
    EXPECT_EQ(text(159), u"沐岚航移动导航系统");
    EXPECT_STREQ(gvm_hmi_ui_name(18), "\\") << "stays narrow";
    EXPECT_STREQ(gvm_hmi_ui_name(27), "\\Storage Card");
    EXPECT_STREQ(gvm_hmi_ui_name(29), "\\storage Card\\Tavrin_PRC");
    EXPECT_STREQ(gvm_hmi_storage_card_path(), "\\Storage Card");
    EXPECT_EQ(gvm_hmi_ui_text(18), nullptr);
    EXPECT_EQ(gvm_hmi_ui_text(0), nullptr);
    EXPECT_EQ(gvm_hmi_ui_text(339), nullptr);
    // Entries without a wide text, such as the narrow 18, give null and are skipped.
    for (int e = 1; e <= GVM_UI_TEXT_COUNT; ++e)
        if (const char16_t* t = gvm_hmi_ui_text(e)) {
            EXPECT_LE(gvm_hmi_wcslen(t), 79) << e;
        }
}

TEST(UiTextTable, SystemNameFromTheConfiguration) {
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_wcscpy(gvm_hmi_config().system_name, u"演示导航");
    gvm_hmi_init_text_table();
    EXPECT_EQ(text(159), u"演示导航");
    // An emptied name brings the built-in one back, and the refresh alone is enough.
    gvm_hmi_config().system_name[0] = 0;
    gvm_hmi_refresh_system_name();
    EXPECT_EQ(text(159), u"沐岚航移动导航系统");
}

TEST(UiTextTable, WideningCutsAt79Characters) {
    // The buffer is 160 bytes: 159 narrow characters and a zero fit, but widened only 79 and the
    // terminator do.
    char16_t buffer[80] = {};
    std::string ascii(159, 'a');
    std::memcpy(buffer, ascii.data(), 159);
    gvm_hmi_text_to_wide_inplace(buffer);
    EXPECT_EQ(gvm_hmi_wcslen(buffer), 79);
    std::string gbk;
    // Two bytes each, so 79 characters take 158 bytes and none is cut.
    for (int i = 0; i < 79; ++i) gbk += "\xBC\xD2";  // 家
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, gbk.data(), 158);
    gvm_hmi_text_to_wide_inplace(buffer);
    EXPECT_EQ(gvm_hmi_wcslen(buffer), 79);
    EXPECT_EQ(buffer[78], u'家');
}
