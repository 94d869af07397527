// The candidate keys and the five-stroke input: picks after and before the
// automatic commit, associations from the name search's district and from
// the association library (within the candidate keys), the traditional
// display, stroke keys with a sixth stroke and its removal, paging of the
// stroke candidates and a stroke candidate's pick with its associations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/raster/draw_log.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "tests/hmi/toolkit/input/handwriting_fixture.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace {

using hw_test::g_rec;

// The association library's stand-in: a table, and the characters asked.
std::u16string g_asked;
int32_t table_associations(char16_t c, int32_t capacity, char16_t* out, int32_t) {
    g_asked += c;
    std::u16string list;
    if (c == u'千') list = u"万年米";
    if (c == u'门') list = u"诊口";
    if (c == u'一') list = u"个些样般定起切直致再天方次生";  // 14
    const int n = std::min<int>(static_cast<int>(list.size()), capacity - 1);
    for (int i = 0; i < n; ++i) out[i] = list[static_cast<size_t>(i)];
    out[n] = 0;
    return n;
}

int32_t g_district = 0;
std::u16string g_keys;

constexpr int k_strokes = 40, k_stroke_cands = 50, k_prev = 70, k_next = 71;

class Candidates : public hw_test::HandwritingScreen {
  protected:
    void SetUp() override {
        HandwritingScreen::SetUp();
        if (HasFatalFailure()) return;
        g_asked.clear();
        g_district = 0;
        g_keys.clear();
        gvm_hmi_use_association_procedure(table_associations);
        gvm_candidate_hooks hooks{};
        hooks.search_district = [](int32_t* code) {
            *code = g_district;
            return g_district ? 1 : 0;
        };
        hooks.name_search_keys = [] { return g_keys.c_str(); };
        gvm_hmi_set_candidate_hooks(hooks);
        gvm_hmi_set_stroke_slots({k_strokes, k_stroke_cands, k_prev, k_next});
        gvm_hmi_layout_set().TextEntryLayout.stroke_per_page = 8;
        // One district of a few names, and a five-stroke table with 30
        // characters under "hi".
        std::vector<dictbuild_district> districts(1);
        districts[0] = {440304, u"福田区", {u"福田区", u"北环大道", u"北站东路", u"北站西路", u"北环路"}};
        dictbuild_strokes strokes;
        const std::u16string chars = u"一二三四五六七八九十百千万上下左右前后东南西北中大小多少天地人口日月水火";
        auto take = [&](size_t from, size_t n) {
            return std::vector<char16_t>(chars.begin() + static_cast<long>(from),
                                         chars.begin() + static_cast<long>(from + n));
        };
        strokes.groups = {{"hi", take(0, 5)},
                          {"hij", take(5, 12)},
                          {"hijk", take(17, 8)},
                          {"hijkk", take(25, 3)},
                          {"hijkl", take(28, 2)}};
        strokes.notice = "test";
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(dictbuild_write(districts, &strokes, &image, &error)) << error;
        ASSERT_EQ(gvm_hmi_open_input_dictionary_image(image.data(), image.size()), GVM_DICT_OPENED);
    }
    void TearDown() override {
        gvm_hmi_close_input_dictionary();
        gvm_hmi_set_candidate_hooks({});
        gvm_hmi_set_stroke_slots({});
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        HandwritingScreen::TearDown();
    }
    // The candidate table as a screen would have it after a recognition.
    static void offer(const std::u16string& list, bool committed) {
        gvm_handwriting_state& s = gvm_hmi_handwriting();
        s.candidate_count = static_cast<int16_t>(list.size());
        for (size_t i = 0; i < list.size(); ++i) s.candidates[i].text[0] = list[i], s.candidates[i].text[1] = 0;
        s.committed = committed ? 1 : 0;
    }
    static void pick(int k) { gvm_hmi_candidate_pick(hw_test::k_cand + k); }
    static std::u16string stroke_list() {
        const gvm_candidate_state& c = gvm_hmi_candidates();
        return c.list ? std::u16string(c.list, static_cast<size_t>(c.list_count)) : u"";
    }
    static uint8_t state(int slot) { return gvm_hmi_button(slot)->state; }
};

// After the automatic commit the first pick replaces the committed
// character, a second pick appends; associations follow each pick.
TEST_F(Candidates, FirstPickAfterTheCommitReplacesLaterOnesAppend) {
    begin();
    g_rec.answer = {3, static_cast<int16_t>(u'十'), static_cast<int16_t>(u'千'), static_cast<int16_t>(u'干')};
    stroke({{10, 110}, {40, 110}});
    wait(600);
    EXPECT_EQ(field(), u"十");
    pick(1);
    EXPECT_EQ(field(), u"千");
    EXPECT_EQ(candidates(), u"万年米") << "the associations of 千";
    pick(0);
    EXPECT_EQ(field(), u"千万");
    EXPECT_EQ(g_asked, u"千万");
    EXPECT_EQ(candidates(), u"");
    // Picked before the commit: entered at once; the delay commits nothing.
    stroke({{10, 110}, {40, 110}});
    pick(2);
    EXPECT_EQ(field(), u"千万干");
    wait(1000);
    EXPECT_EQ(field(), u"千万干");
}

// The library's list fills the candidate keys, at most as many as the
// layout has; an empty answer leaves them empty.
TEST_F(Candidates, AssociationsFillAtMostTheCandidateKeys) {
    begin();
    offer(u"一门", true);
    pick(0);
    EXPECT_EQ(candidates(), u"个些样般定起切直") << "8 keys of the 14";
    offer(u"火", true);
    pick(0);
    EXPECT_EQ(candidates(), u"");
    // A slot past the candidates does nothing but count the pick.
    offer(u"一", true);
    const int picks = gvm_hmi_candidates().pick_count;
    pick(5);
    EXPECT_EQ(gvm_hmi_candidates().pick_count, picks + 1);
    EXPECT_EQ(candidates(), u"一");
}

// On the name search with the district in the keypad dictionary, the
// prefix is the candidate alone, the key buffer with its last character
// replaced (first pick, two or more characters), or the key buffer and the
// candidate; without an answer there, the library.
TEST_F(Candidates, NameSearchPrefixRules) {
    gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
    begin();
    struct row {
        const char* what;
        int32_t district;
        std::u16string keys;
        int picks_before;
        char16_t picked;
        std::u16string want;
    };
    const row rows[] = {
        {"first pick, short key buffer: the candidate alone", 440304, u"", 0, u'北', u"环站"},
        {"first pick, two keys: the last replaced", 440304, u"北环", 0, u'站', u"东西"},
        {"a later pick: the keys and the candidate", 440304, u"北站", 1, u'东', u"路"},
        {"nothing in the district: the library", 440304, u"福田", 1, u'千', u"万年米"},
        {"a district without entry: the library", 440300, u"", 0, u'千', u"万年米"},
        {"no district: the library", 0, u"", 0, u'千', u"万年米"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g_district = r.district;
        g_keys = r.keys;
        offer(std::u16string(1, r.picked), true);
        gvm_hmi_candidates().pick_count = r.picks_before;
        pick(0);
        EXPECT_EQ(candidates(), r.want);
    }
    // After a backspace: the key buffer's own associations, and the pick
    // counter becomes its length.
    g_district = 440304;
    g_keys = u"北站";
    gvm_hmi_name_search_associations();
    EXPECT_EQ(candidates(), u"东西");
    EXPECT_EQ(gvm_hmi_candidates().pick_count, 2);
}

// With the traditional display the library is asked the simplified
// character and its answer shows traditional.
TEST_F(Candidates, TraditionalDisplay) {
    gvm_hmi_config().traditional_input = 1;
    begin();
    offer(u"門", true);
    pick(0);
    EXPECT_EQ(g_asked, u"门");
    EXPECT_EQ(candidates(), u"診口");
}

// Stroke keys: a sixth stroke replaces the fifth, backspace removes it and
// shows the list of the first four.
TEST_F(Candidates, FiveStrokesSixthReplacesBackspaceRemoves) {
    desc_.input_method = 3;
    begin();
    for (int i : {0, 1, 2, 3, 4}) gvm_hmi_stroke_key(k_strokes + i);
    EXPECT_EQ(std::string(gvm_hmi_candidates().strokes), "hijkl");
    EXPECT_EQ(stroke_list(), u"天地");
    gvm_hmi_stroke_key(k_strokes + 3);
    EXPECT_EQ(std::string(gvm_hmi_candidates().strokes), "hijkk");
    EXPECT_EQ(stroke_list(), u"小多少");
    gvm_hmi_remove_last_stroke();
    EXPECT_EQ(std::string(gvm_hmi_candidates().strokes), "hijk");
    EXPECT_EQ(stroke_list(), u"前后东南西北中大小多少天地");
    for (int i = 0; i < 4; ++i) gvm_hmi_remove_last_stroke();
    EXPECT_EQ(gvm_hmi_candidates().stroke_count, 0);
    EXPECT_EQ(stroke_list(), u"");
    gvm_hmi_remove_last_stroke();  // nothing left: harmless
    EXPECT_EQ(gvm_hmi_candidates().stroke_count, 0);
}

// 30 stroke candidates at 8 a page: 4 pages, 6 on the last, the next-page
// key disabled there; a pick enters the character and brings associations.
TEST_F(Candidates, StrokeCandidatesPageByPage) {
    desc_.input_method = 3;
    begin();
    gvm_hmi_stroke_key(k_strokes + 0);
    gvm_hmi_stroke_key(k_strokes + 1);
    EXPECT_EQ(gvm_hmi_candidates().list_count, 30);
    EXPECT_EQ(gvm_hmi_stroke_page_count(), 4);
    EXPECT_EQ(state(k_next), GVM_BUTTON_NORMAL);
    auto shown = [] {
        int n = 0;
        for (int k = 0; k < 8; ++k) n += gvm_hmi_button(k_stroke_cands + k)->state != GVM_BUTTON_DISABLED;
        return n;
    };
    gvm_hmi_draw_text_input();
    EXPECT_EQ(shown(), 8);
    EXPECT_EQ(state(k_prev), GVM_BUTTON_DISABLED);
    for (int page = 2; page <= 4; ++page) {
        gvm_hmi_stroke_next_page();
        EXPECT_EQ(gvm_hmi_candidates().page, page);
        EXPECT_EQ(state(k_prev), GVM_BUTTON_NORMAL);
    }
    EXPECT_EQ(state(k_next), GVM_BUTTON_DISABLED) << "the last page";
    gvm_hmi_stroke_next_page();
    EXPECT_EQ(gvm_hmi_candidates().page, 4);
    gvm_hmi_draw_text_input();
    EXPECT_EQ(shown(), 6);
    EXPECT_EQ(state(k_next), GVM_BUTTON_DISABLED);
    gvm_hmi_stroke_previous_page();
    EXPECT_EQ(state(k_next), GVM_BUTTON_NORMAL);
    for (int i = 0; i < 3; ++i) gvm_hmi_stroke_previous_page();
    EXPECT_EQ(gvm_hmi_candidates().page, 1);
    EXPECT_EQ(state(k_prev), GVM_BUTTON_DISABLED);
    // Key 3 of page 2 is the twelfth character, 千; its associations follow.
    gvm_hmi_stroke_next_page();
    gvm_hmi_stroke_candidate(k_stroke_cands + 3);
    EXPECT_EQ(field(), u"千");
    EXPECT_EQ(gvm_hmi_candidates().stroke_count, 0);
    EXPECT_EQ(gvm_hmi_candidates().association_count, 1);
    EXPECT_EQ(stroke_list(), u"万年米");
    // The screen's draw step sees the new page count and starts at page 1.
    gvm_hmi_update_candidate_arrows();
    EXPECT_EQ(gvm_hmi_candidates().page, 1);
    EXPECT_EQ(state(k_next), GVM_BUTTON_DISABLED);
    gvm_hmi_stroke_candidate(k_stroke_cands + 0);
    EXPECT_EQ(field(), u"千万");
}

// The typed strokes and the stroke candidates stand where the text-entry
// layout puts them: stroke j's image at the row's origin plus j steps; each
// candidate centred in a box of the candidate key's size, column k mod 4 of
// a page of 8 one column step apart, the second half one row offset lower.
TEST_F(Candidates, StrokeRowAndCandidatesFromTheLayout) {
    auto& L = gvm_hmi_layout_set().TextEntryLayout;
    L.stroke_trace_x = 150, L.stroke_trace_y = 60, L.stroke_trace_dx = 33;
    L.stroke_cell_x[0] = 10, L.stroke_cell_y[0] = 120;
    L.stroke_cell_dx = 60, L.stroke_cell_dy = 50;
    L.stroke_text_size = 2;
    constexpr uint32_t k_tag = 0x6D000000;
    // The skin images are the program's; the test gives them back.
    std::vector<std::pair<int, gvm_skin_image>> kept;
    for (int k = 0; k < 5; ++k)
        kept.emplace_back(GVM_KB_IMAGE_TYPED_STROKES + 8 * k, gvm_hmi_skin_image(GVM_KB_IMAGE_TYPED_STROKES + 8 * k));
    kept.emplace_back(GVM_KB_IMAGE_STROKE_CANDIDATE, gvm_hmi_skin_image(GVM_KB_IMAGE_STROKE_CANDIDATE));
    struct give_back {
        std::vector<std::pair<int, gvm_skin_image>>& images;
        ~give_back() {
            for (const auto& [offset, image] : images) gvm_hmi_put_skin_image(offset, image);
        }
    } give_back_at_end{kept};
    for (int k = 0; k < 5; ++k)
        gvm_hmi_put_skin_image(GVM_KB_IMAGE_TYPED_STROKES + 8 * k,
                               {20, 22, k_tag | uint32_t(GVM_KB_IMAGE_TYPED_STROKES + 8 * k)});
    gvm_hmi_put_skin_image(GVM_KB_IMAGE_STROKE_CANDIDATE, {40, 30, k_tag | GVM_KB_IMAGE_STROKE_CANDIDATE});
    struct placed {
        uint32_t handle;
        gvm_rect where;
    };
    static std::vector<placed> images;
    images.clear();
    gvm_draw_recorder log{nullptr, nullptr,
                          [](void*, int, uint32_t h, const gvm_rect& r) {
                              images.push_back({h, r});
                          },
                          nullptr};
    desc_.input_method = 3;
    begin();
    gvm_hmi_stroke_key(k_strokes + 0);  // h
    gvm_hmi_stroke_key(k_strokes + 1);  // i: 一二三四五六七八 on page 1
    ground();
    gvm_draw_log = &log;
    gvm_hmi_draw_keyboard_texts();
    gvm_draw_log = nullptr;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].handle, k_tag | GVM_KB_IMAGE_TYPED_STROKES);
    EXPECT_EQ(images[0].where.left, 150);
    EXPECT_EQ(images[0].where.top, 60);
    EXPECT_EQ(images[1].handle, k_tag | (GVM_KB_IMAGE_TYPED_STROKES + 8));
    EXPECT_EQ(images[1].where.left, 183);
    EXPECT_EQ(images[1].where.top, 60);
    // The font has 一 (key 0), 三 (key 2) and 七 (key 6): ink in their boxes,
    // none in the boxes' neighbourhood outside them.
    const uint16_t ink = c565(0x000000);
    for (int k : {0, 2, 6}) {
        SCOPED_TRACE("key " + std::to_string(k));
        const int x = 10 + (k % 4) * 60, y = 120 + (k / 4) * 50;
        EXPECT_GT(count(ink, x, y, x + 39, y + 29), 0);
    }
    EXPECT_EQ(count(ink, 0, 100, widget_test::k_w - 1, 119), 0) << "above the first row";
    EXPECT_EQ(count(ink, 0, 150, widget_test::k_w - 1, 169), 0) << "between the rows";
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(count(ink, 10 + col * 60 + 40, 120, 10 + col * 60 + 59, 199), 0) << "between columns " << col;
}

}  // namespace
