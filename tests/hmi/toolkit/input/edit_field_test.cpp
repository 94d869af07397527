// The self-drawn text field: its edits as one table, and its drawing on a
// real surface (the box's pixels, the text's box and size from the drawing
// record).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/raster/draw_log.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

namespace {

// Drives the self-drawn text field through its free functions and checks what it stores and what
// it draws. The field lives outside the fixtures and outlasts a test, so it has to be destroyed
// before a create call can start a new one; creating over a live field just moves it. The table
// test replays short lists of edits on a new field and compares the final text. The drawing tests
// add a recorder on gvm_draw_log, draw once, then read back surface pixels and the recorded text
// rectangles.
constexpr int k_field_left = 10, k_field_top = 20;

// One edit of a case: insert, backspace, place the insertion point at x,
// a request (197 or 258) with a value, set the text.
struct edit_op {
    char kind;  // 'i' 'b' 'p' 'r' 's'
    const char16_t* text = nullptr;
    // For 'p' this is the pen's x in pixels, for 'r' the value that goes with the request.
    int value = 0;
    uint32_t request = 0;
};
edit_op ins(const char16_t* t) { return {'i', t}; }
edit_op bs() { return {'b'}; }
edit_op at(int x) { return {'p', nullptr, x}; }
// The members are filled in declaration order, value before request, so the arguments swap places
// here.
edit_op req(uint32_t r, int v) { return {'r', nullptr, v, r}; }
edit_op set(const char16_t* t) { return {'s', t}; }

struct edit_case {
    const char* what;
    int width;  // the field's width in pixels (8 a half-width character here)
    int limit;  // as text input passes it: the field takes one less
    std::vector<edit_op> ops;
    std::u16string want;
};

// The alphabet starts again after Z: letters(30) is A to Z followed by ABCD.
std::u16string letters(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'A' + i % 26));
    return s;
}
// An edit_op keeps just the pointer it is given, so the strings behind c_str() must outlive the
// table; at namespace scope they do.
const std::u16string k_19 = letters(19), k_30 = letters(30), k_80 = letters(80);

class EditField : public widget_test::WidgetSurfaces {
  protected:
    // The drawing fixture's recorder is a member of the test object, so gvm_draw_log must be
    // cleared before that object goes away.
    void TearDown() override {
        gvm_hmi_edit_destroy();
        gvm_draw_log = nullptr;
        widget_test::WidgetSurfaces::TearDown();
    }
    // Destroying first is what gives a case an empty field; without it create would move the old
    // one and its text would leak into the next case.
    static void create(int width, int limit) {
        gvm_hmi_edit_destroy();
        // The usable width is right - left - 1, hence the extra 1: width 40 gives the edges 10 and
        // 51 and room for five characters of 8 pixels.
        gvm_hmi_edit_create(k_field_left, k_field_top, k_field_left + width + 1, k_field_top + 30, limit);
    }
    // The size passed counts the terminator, so the longest text still fits.
    static std::u16string text() {
        char16_t buf[GVM_EDIT_TEXT_MAX + 1];
        gvm_hmi_edit_get_text(buf, GVM_EDIT_TEXT_MAX + 1);
        return buf;
    }
};

// Character i of a text of half-width characters spans 8 pixels from
// left + 8 i: a pen at left + 8 k + 2 puts the insertion point after k.
int after(int k) { return k_field_left + 8 * k + 2; }

TEST_F(EditField, EditsAsOneTable) {
    // The pen positions and field widths in the table are worked out from 8 pixels a character.
    // With another font size they would all be off, so the test stops here.
    ASSERT_EQ(gvm_hmi_font_pixel_size(3), 16) << "8 pixels a half-width character";
    const std::u16string abcd = u"ABCD";
    // Limit and width act separately. With limit 6 the field takes five characters: ABCD with the
    // point after B has room for just X out of XYZ, giving ABXCD, and W is then refused. With
    // limit 0 the width decides: 200 / 8 = 25 letters. While a limit is set, set text may run past
    // the width, but typed insertions may not.
    const edit_case cases[] = {
        {"a 20th character is refused", 400, 20, {ins(k_19.c_str()), ins(u"T"), req(GVM_EDIT_CHAR, u'U')}, k_19},
        {"backspace at the start does nothing", 400, 20, {set(u"ABC"), at(k_field_left + 1), bs()}, u"ABC"},
        {"backspace before the end", 400, 20, {set(u"ABC"), at(after(2)), bs(), ins(u"x")}, u"AxC"},
        {"backspace of an empty text", 400, 20, {bs(), req(GVM_EDIT_CHAR, 8)}, u""},
        {"insertion at a pixel in the middle moves the point on",
         400,
         20,
         {set(abcd.c_str()), at(after(2)), ins(u"X"), ins(u"Y")},
         u"ABXYCD"},
        {"insertion at the left edge", 400, 20, {set(u"BC"), at(k_field_left + 3), ins(u"A")}, u"ABC"},
        {"a wide character counts two half-width units",
         400,
         20,
         {set(u"路B"), at(k_field_left + 18), ins(u"A")},
         u"路AB"},
        {"limit 68", 700, 20, {req(GVM_EDIT_LIMITTEXT, 68), set(k_80.c_str())}, letters(68)},
        {"limit 19", 700, 20, {req(GVM_EDIT_LIMITTEXT, 19), set(k_80.c_str())}, k_19},
        {"limit 0: what fits the width", 200, 20, {req(GVM_EDIT_LIMITTEXT, 0), set(k_80.c_str())}, letters(25)},
        {"limit 70 clears the limit, the text keeps 68",
         700,
         20,
         {req(GVM_EDIT_LIMITTEXT, 70), set(k_80.c_str())},
         letters(68)},
        {"a limit cuts the text", 700, 69, {set(k_30.c_str()), req(GVM_EDIT_LIMITTEXT, 19)}, k_19},
        {"refused whole by the width", 40, 20, {ins(u"ABCDE"), ins(u"F"), ins(u"路"), ins(u"GH")}, u"ABCDE"},
        {"delete forward at the point, which stays",
         400,
         20,
         {set(abcd.c_str()), at(after(2)), req(GVM_EDIT_CHAR, 46), req(GVM_EDIT_CHAR, 46), req(GVM_EDIT_CHAR, 46)},
         u"AB"},
        {"set text cut by the width without a limit", 40, 20, {req(GVM_EDIT_LIMITTEXT, 0), set(u"ABCDEFGH")}, u"ABCDE"},
        {"set text keeps the limit over the width", 40, 20, {set(u"ABCDEFGH")}, u"ABCDEFGH"},
        {"space and typed codes", 400, 20, {ins(u"A"), req(GVM_EDIT_CHAR, 32), req(GVM_EDIT_CHAR, u'路')}, u"A 路"},
        {"what fits of an insertion goes in, the rest of the text stays",
         400,
         6,
         {set(u"ABCD"), at(after(2)), ins(u"XYZ"), ins(u"W")},
         u"ABXCD"},
        {"a full field is left unchanged", 400, 6, {set(u"ABCDE"), at(after(1)), ins(u"X"), ins(u"Y")}, u"ABCDE"},
    };
    for (const edit_case& c : cases) {
        // Names the case in a failure message, since the checks below share the same source lines.
        SCOPED_TRACE(c.what);
        create(c.width, c.limit);
        for (const edit_op& op : c.ops) {
            switch (op.kind) {
                case 'i':
                    gvm_hmi_edit_insert(op.text);
                    break;
                case 'b':
                    gvm_hmi_edit_backspace();
                    break;
                case 'p':
                    // The cases vary x alone; after(2) is 10 + 16 + 2 = 28, two pixels into the
                    // third character, which puts the point after the second.
                    gvm_hmi_edit_place_point(op.value, k_field_top);
                    break;
                case 'r':
                    // The answer 1 means the request was handled, not that the text changed: a
                    // character refused by a full field and a backspace in an empty one also
                    // expect it.
                    EXPECT_EQ(gvm_hmi_edit_request(op.request, static_cast<uintptr_t>(op.value)), 1);
                    break;
                case 's':
                    gvm_hmi_edit_set_text(op.text);
                    break;
            }
        }
        // Compared once after the last edit, so a case has to be built so that a wrong step in the
        // middle still shows at the end.
        EXPECT_EQ(text(), c.want);
    }
}

TEST_F(EditField, NothingBeforeCreationAndAMoveKeepsTheText) {
    gvm_hmi_edit_destroy();
    // The leading x makes it visible that the call writes a terminator even when there is no
    // field.
    char16_t buf[8] = {u'x', 0};
    EXPECT_EQ(gvm_hmi_edit_get_text(buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    // Has no result to check here; the later comparison with AB would fail if this A had been
    // kept.
    gvm_hmi_edit_insert(u"A");
    EXPECT_EQ(gvm_hmi_edit_request(GVM_EDIT_CHAR, u'A'), 0);
    EXPECT_EQ(gvm_hmi_edit_create(10, 20, 200, 50, 20), 1);
    EXPECT_EQ(gvm_hmi_edit_field().limit, 19);
    gvm_hmi_edit_insert(u"AB");
    EXPECT_EQ(gvm_hmi_edit_create(30, 60, 220, 90, 20), 0) << "created again: only moved";
    EXPECT_EQ(text(), u"AB");
    // The move also puts the insertion point back at the start, one pixel inside the new left edge
    // 30, although it had been typed past AB.
    EXPECT_EQ(gvm_hmi_edit_field().point.x, 31);
    EXPECT_EQ(gvm_hmi_edit_field().point.y, 60);
    EXPECT_EQ(gvm_hmi_edit_index_at(31), 0);
    EXPECT_EQ(gvm_hmi_edit_index_at(5), 0) << "left of the field";
    // x = 300 is also beyond the field's right edge 220; the index is held at the text's length,
    // 2.
    EXPECT_EQ(gvm_hmi_edit_index_at(300), 2) << "right of the text";
}

struct drawn_text {
    std::u16string text;
    // Both edges are inclusive, so the height is bottom - top + 1.
    gvm_rect drawn;
    // All zero when the drawing call passed no box.
    gvm_rect box;
};

class EditFieldDrawing : public EditField {
  protected:
    void SetUp() override {
        EditField::SetUp();
        // The callback captures nothing, so the fixture travels as the recorder's first member and
        // comes back as u.
        log_ = {this,
                [](void* u, int, const char16_t* t, const gvm_rect& drawn, const gvm_rect* box) {
                    // The text is copied into a u16string, so the record stays valid after the
                    // drawing call returns.
                    static_cast<EditFieldDrawing*>(u)->texts_.push_back({t, drawn, box ? *box : gvm_rect{}});
                },
                nullptr, nullptr};
        gvm_draw_log = &log_;
    }
    void TearDown() override {
        // The class is global and would otherwise carry over into later tests.
        gvm_hmi_set_resolution_class(1);
        EditField::TearDown();
    }
    // Clearing first limits the result to this one draw, and returning a copy lets a test hold two
    // draws side by side.
    std::vector<drawn_text> draw() {
        texts_.clear();
        gvm_hmi_edit_draw();
        return texts_;
    }
    gvm_draw_recorder log_{};
    std::vector<drawn_text> texts_;
};

// The box: black frame, light grey inside; the text vertically centred in
// (left, top + 2, right, bottom - 2) on this small display.
TEST_F(EditFieldDrawing, ABoxWithTheTextCentredUpAndDown) {
    gvm_hmi_edit_create(10, 20, 211, 60, 20);  // width 200, height 40
    gvm_hmi_edit_set_text(u"AB");
    const auto t = draw();
    EXPECT_EQ(px(10, 20), c565(0x000000));
    EXPECT_EQ(px(210, 60), c565(0x000000));
    // Two letters from the left edge end well before x = 150, so this pixel shows the fill and not
    // a glyph.
    EXPECT_EQ(px(150, 30), c565(0xC8C8C8));
    EXPECT_EQ(px(212, 40), c565(widget_test::k_ground)) << "nothing right of the box";
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, u"AB");
    EXPECT_EQ(t[0].box.left, 10);
    EXPECT_EQ(t[0].box.top, 22);
    EXPECT_EQ(t[0].box.right, 211);
    EXPECT_EQ(t[0].box.bottom, 58);
    // Centred across, two 8-pixel letters would start near x = 102.
    EXPECT_LT(t[0].drawn.left, 10 + 8) << "at the left, not centred across";
}

// Resolution class 4: the size code 3 whatever the field has, and the
// bottom margin 32 pulls the text up on a low field.
TEST_F(EditFieldDrawing, ClassFourDrawsSizeThreeWithItsMargin) {
    gvm_hmi_edit_create(10, 20, 211, 50, 20);  // height 30
    gvm_hmi_edit_set_text(u"AB");
    // Set to something other than 3, so that a height matching size 3 below can come from the
    // resolution class alone.
    gvm_hmi_edit_field().size_code = 1;
    const auto small = draw();
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].box.top, 22) << "margin 16: top + 2";
    gvm_hmi_set_resolution_class(4);
    const auto big = draw();
    ASSERT_EQ(big.size(), 1u);
    // This is 16, four pixels above the field's own top of 20, where the smaller margin left it at
    // 22.
    EXPECT_EQ(big[0].box.top, 50 - 32 - 2);
    int w3 = 0, h3 = 0;
    gvm_hmi_text_extent(3, u"AB", &w3, &h3);
    EXPECT_EQ(big[0].drawn.bottom - big[0].drawn.top + 1, h3) << "drawn in size 3";
}

TEST_F(EditFieldDrawing, VariantFiveCentresAcross) {
    gvm_hmi_config().text_input_variant = 5;
    gvm_hmi_edit_create(10, 20, 211, 60, 20);
    gvm_hmi_edit_set_text(u"AB");
    const auto t = draw();
    ASSERT_EQ(t.size(), 1u);
    const int mid = (t[0].drawn.left + t[0].drawn.right) / 2;
    // The middle is 110; two pixels are allowed for rounding and glyph edges.
    EXPECT_NEAR(mid, (10 + 211) / 2, 2);
}

// The traditional display draws a converted copy in the inset box; the
// field's text stays as it was typed.
TEST_F(EditFieldDrawing, TraditionalDisplayDrawsAConvertedCopy) {
    gvm_hmi_config().traditional_input = 1;
    gvm_hmi_edit_create(10, 20, 211, 60, 20);
    gvm_hmi_edit_set_text(u"国路");
    const auto t = draw();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, u"國路");
    // The inset is uneven: two pixels on the left, one on the right.
    EXPECT_EQ(t[0].box.left, 12);
    EXPECT_EQ(t[0].box.right, 210);
    EXPECT_EQ(text(), u"国路");
}

TEST_F(EditFieldDrawing, NothingWhileHidden) {
    gvm_hmi_edit_create(10, 20, 211, 60, 20);
    gvm_hmi_edit_field().visible = 0;
    EXPECT_TRUE(draw().empty());
    // The same pixel is light grey when the box is drawn, so the ground colour shows that the box
    // was left out along with the text.
    EXPECT_EQ(px(150, 30), c565(widget_test::k_ground));
}

}  // namespace
