// The label drawing pass: which labels it draws (seen through the screens'
// icon, plate and shield drawers), duplicates and blocking at drawing time,
// shields in the perspective view, icon codes and the drawn flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/style/label_lists.h"
#include "engine/render/style/label_pass.h"
#include "tests/engine/render/view/view_fixture.h"

namespace {

// One entry per drawer call, in call order, so a test sees both which labels were drawn and in
// what sequence. The pass calls the hooks below instead of a real drawer. For a shield, x and y
// are the left and top of its box, and code is its road class.
struct drawn_call {
    char kind;  // 'i' icon, 'p' plate, 's' shield
    int x, y, code;
};
std::vector<drawn_call> g_calls;

int icon(int32_t x, int32_t y, int32_t code, int32_t, int32_t) {
    g_calls.push_back({'i', x, y, code});
    return 1;
}
int plate(int32_t x, int32_t y, int32_t style, int32_t, int32_t) {
    g_calls.push_back({'p', x, y, style});
    return 0;
}
int shield(const char16_t*, const gvm_rect* box, int32_t road_class, int32_t, int32_t) {
    g_calls.push_back({'s', box->left, box->top, road_class});
    return 0;
}

class LabelPass : public view_test::SurfaceTest {
  protected:
    gvm_view_record view{};
    gvm_screen_rect_record screen{0, 0, 799, 479, 400, 240};
    // The icon and plate drawers hang on the context, while the shield hook is set by a call that
    // takes no context. TearDown therefore has to clear the hook itself, or it would stay set for
    // later tests.
    void SetUp() override {
        SurfaceTest::SetUp();
        view = record(5000, 0);
        ctx->draw_poi_icon = icon;
        ctx->draw_road_shield_background = plate;
        gvm_md_set_shield_text_hook(shield);
        g_calls.clear();
    }
    void TearDown() override {
        gvm_md_set_shield_text_hook(nullptr);
        SurfaceTest::TearDown();
    }
    // Writes straight into the list and raises its count through n, so none of the rank and
    // collision tests of gvm_md_add_label run and overlapping or duplicate labels can be set up.
    // The list's capacity is not checked. The copy adds no terminator: the zero after a short text
    // comes from r = {}. The pointer returned refers to the record in the list, so a test can
    // still change it before drawing.
    gvm_label_record* push(int32_t kind, gvm_rect box, const char16_t* text, uint32_t cls = 0, uint8_t with_icon = 1) {
        int16_t* n = nullptr;
        gvm_label_record* list = gvm_md_label_list(state(), kind, &n);
        gvm_label_record& r = list[(*n)++];
        r = {};
        r.box = box;
        r.kind = static_cast<uint8_t>(kind);
        r.class_code = cls;
        r.icon = with_icon;  // road labels: on a plate
        r.size_code = 1;
        r.second_colour = 0xFFFFFFFF;
        std::u16string(text).copy(r.text, GVM_MD_LABEL_TEXT);
        return &r;
    }
    std::string calls() {
        std::string s;
        for (const auto& c : g_calls) s += c.kind;
        return s;
    }
    // Empties the log first, so calls() covers one pass only and the same lists can be drawn
    // several times in a test.
    void draw(int perspective = 0) {
        g_calls.clear();
        gvm_md_draw_labels(ctx.get(), &view, &screen, 2, perspective);
    }
};

TEST_F(LabelPass, WhatIsDrawn) {
    struct Case {
        const char* what;
        gvm_rect road_box;
        const char16_t* road_text;
        std::string want;  // i: the point label, p: the road label
    };
    const gvm_rect point_box{100, 100, 140, 130};
    // The point label's box ends at 140, 130. A road box starting at 140, 130 only touches that
    // corner and is drawn; one starting at 139, 129 reaches inside and is blocked.
    const Case cases[] = {
        {"a road name equal to a point name: only the point label", {500, 300, 560, 320}, u"同名", "i"},
        {"a road label overlapping the drawn point label is left out", {130, 120, 190, 140}, u"路名", "i"},
        {"boxes sharing an edge pixel do not block", {140, 130, 200, 150}, u"路名", "ip"},
        {"boxes a pixel further in do", {139, 129, 199, 149}, u"路名", "i"},
        {"off the window", {900, 100, 960, 120}, u"路名", "i"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gvm_md_clear_labels(ctx.get());
        push(GVM_LABELS_POINT, point_box, u"同名", 1601);
        push(GVM_LABELS_ROAD, k.road_box, k.road_text);
        draw();
        EXPECT_EQ(calls(), k.want);
        EXPECT_EQ(gvm_md_label_total(state()), 2) << "the lists keep every label";
        for (int i = 0; i < 2; ++i) EXPECT_EQ(gvm_md_label_at(state(), i)->drawn, 0) << "drawn flags reset";
    }
}

// The shield is pushed first yet logged last, so the order follows the kind of label and not the
// order of insertion. The fourth point label has its icon switched off and leaves no entry, hence
// three icons for four points.
TEST_F(LabelPass, ShieldsIconsAndSwitches) {
    push(GVM_LABELS_SHIELD, {300, 300, 330, 316}, u"G4")->band = 160;
    push(GVM_LABELS_POINT, {10, 10, 40, 40}, u"甲", 120301);
    push(GVM_LABELS_POINT, {60, 10, 90, 40}, u"乙", 12030);
    push(GVM_LABELS_POINT, {110, 10, 140, 40}, u"丙", 1203);
    push(GVM_LABELS_POINT, {160, 10, 190, 40}, u"丁", 2201, 0);
    draw();
    EXPECT_EQ(calls(), "iiis");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g_calls[i].code, 1203) << i;
    // (10 + 40) / 2 = 25.
    EXPECT_EQ(g_calls[0].x, 25) << "the icon centred over the box";
    EXPECT_EQ(g_calls[0].y, 10 + 8);
    EXPECT_EQ(g_calls[3].code, 160) << "the shield in its road's class";
    draw(1);
    EXPECT_EQ(calls(), "iii") << "no shields in the perspective view";
    // The perspective argument is back to 0 here, so the shield returns while the point icons go.
    nav->display.names_off = 1;
    draw();
    EXPECT_EQ(calls(), "s") << "names off: no point labels";
}

// The boxes overlap from 110, 110 to 140, 130. Only the view changes between the three passes: the
// second label is blocked at 1:5000, drawn at 1:2000000 north-up, and blocked again once that
// scale is rotated by 20.
TEST_F(LabelPass, NorthUpSmallScalesTestPointsAgainstRoadsOnly) {
    push(GVM_LABELS_POINT, {100, 100, 140, 130}, u"甲", 1601);
    push(GVM_LABELS_POINT, {110, 110, 150, 140}, u"乙", 1601);
    draw();
    EXPECT_EQ(calls(), "i");
    view = record(2000000, 0);
    draw();
    EXPECT_EQ(calls(), "ii");
    view = record(2000000, 20);
    draw();
    EXPECT_EQ(calls(), "i");
}

TEST_F(LabelPass, BlockingIndexAndPlateText) {
    gvm_label_record* a = push(GVM_LABELS_POINT, {100, 100, 140, 130}, u"甲", 1601);
    const gvm_rect inside{120, 120, 125, 125};
    EXPECT_EQ(gvm_md_label_blocked(&inside, &view, 0, 0, GVM_LABELS_ROAD), 0) << "not drawn yet";
    a->drawn = 1;
    EXPECT_EQ(gvm_md_label_blocked(&inside, &view, 0, 0, GVM_LABELS_ROAD), 1);
    EXPECT_EQ(gvm_md_label_blocked(&inside, &view, 100, 0, GVM_LABELS_ROAD), 0) << "boxes move by the origin";
    // Plate text: centred in the box less the band's text offset.
    gvm_label_style_block styles = state()->label_styles;
    styles.plates[1].count = 1;
    // The entry is found through the label's band, 1 here, and its size of 80 by 30 equals the box
    // pushed below.
    styles.plates[1].entries[0] = {4, 6, 80, 30};
    gvm_md_set_label_style_block(ctx.get(), &styles);
    gvm_label_record* r = push(GVM_LABELS_ROAD, {200, 200, 280, 230}, u"三个字");
    r->band = 1;
    int32_t x = 0, y = 0;
    EXPECT_EQ(gvm_md_place_plate_text(state(), r, &r->box, &x, &y, 2), 0);
    // Three code units of 12 pixels make 36, so x is 200 + 44 / 2 = 222. In height, 30 less the
    // offset 6 and the text's 12 leaves 12, so y is 206.
    EXPECT_EQ(x, 200 + (80 - 3 * 12) / 2);
    EXPECT_EQ(y, 200 + (30 - 6 - 12) / 2);
    // Without a plate the call reports -1 and x is the left edge of the box.
    r->icon = 0;
    EXPECT_EQ(gvm_md_place_plate_text(state(), r, &r->box, &x, &y, 2), -1);
    EXPECT_EQ(x, 200);
}

TEST(LabelIcons, CodesAndSizes) {
    struct Case {
        uint32_t cls, code;
    };
    // Codes above four digits keep their leading four: 99999 loses one digit, 100000 loses two.
    for (const Case k :
         {Case{120301, 1203}, Case{12030, 1203}, Case{1203, 1203}, Case{99999, 9999}, Case{100000, 1000}})
        EXPECT_EQ(gvm_md_icon_code(k.cls), k.code) << k.cls;
    EXPECT_EQ(gvm_md_label_has_icon(2201), 0);
    EXPECT_EQ(gvm_md_label_has_icon(2405), 0);
    EXPECT_EQ(gvm_md_label_has_icon(1601), 1);
}

}  // namespace
