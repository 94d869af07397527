// Prompt composition: the items each maneuver speaks, with the recorded
// voice and with text-to-speech; the split of sign texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/records/guidance_records.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/announce_fixture.h"
#include "tools/text_utf8.h"

namespace {

using announce_test::guidance_context;
using announce_test::set_map_text;
using announce_test::spoken_pack;

std::string utf8(const char16_t* s) { return gvm_tool_utf8(s); }

// Items as words: a phrase id, "_" for the empty item, a text in quotes
// (text-to-speech phrases read "p<id>").
std::string describe(const gvm_prompt_item* items, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        const gvm_prompt_item& it = items[i];
        if (it.value == GVM_PROMPT_EMPTY)
            out += '_';
        else if (const char16_t* t = gvm_prompt_item_text(it))
            out += "'" + utf8(t) + "'";
        else
            out += (it.kind == GVM_PROMPT_TEXT ? "#" : "") + std::to_string(it.value);
    }
    return out;
}

// The label a test road label callback writes: "L" and the link number.
int test_label(uint32_t, int32_t link, char16_t* out, int32_t capacity) {
    std::u16string s = u"L";
    for (char c : std::to_string(link)) s += static_cast<char16_t>(c);
    int32_t i = 0;
    for (; i + 1 < capacity && i < static_cast<int32_t>(s.size()); ++i) out[i] = s[static_cast<size_t>(i)];
    out[i] = 0;
    return 0;
}

// Composes prompts over a ring of three links, 10, 11 and 12. The maneuvers built here have their
// junction at entry 0 and their exit at entry 1, so a label of the road being left reads "L10" and
// one of the road being taken "L11".
class PromptCompose : public ::testing::Test {
  protected:
    void SetUp() override {
        gvm_rg_ring_reset(&g_.ctx);
        // Link 10 at the junction, link 11 (a named road, kind 1) after the exit.
        const uint32_t kinds[3] = {3, 1, 3};
        for (uint32_t i = 0; i < 3; ++i) {
            gvm_rg_ring_fields f{};
            f.parcel = 5;
            f.link = 10 + i;
            f.length = 100;
            f.speed = 50;
            f.kind = kinds[i];
            const gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
            ASSERT_EQ(gvm_rg_ring_push(&g_.st().ring, &e), 0);
        }
        // The same name that maneuver() gives as the previous road. A row whose next road is also
        // "Old Rd" is therefore one that stays on the road the car is on.
        set_map_text(g_.st().current_road_name, u"Old Rd");
    }
    // A maneuver with its road names and ring indices set.
    static gvm_rg_maneuver maneuver(uint32_t type, uint32_t sub, uint32_t turn_class, uint32_t code = 0) {
        gvm_rg_maneuver m{};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.turn_class = turn_class;
        m.head.active = 1;
        m.head.distance = 300;
        m.tail.maneuver_code = code;
        m.tail.junction_index = 0;
        m.tail.exit_index = 1;
        set_map_text(m.head.next_road_name, u"Ring Rd");
        set_map_text(m.tail.previous_road_name, u"Old Rd");
        return m;
    }
    guidance_context g_;
    spoken_pack voice_;
};

// k chooses the voice, 0 recorded and 1 text-to-speech. s asks for the short or immediate form and
// t says that the prompt goes on. want is the result in the notation of describe().
struct compose_row {
    const char* what;
    gvm_rg_maneuver m;
    uint32_t k, s, t;
    bool label;  // option 302 set
    std::string want;
};

// Each row sets the voice, the label callback and the prompt buffer anew, so rows can be added or
// moved without changing the others.
TEST_F(PromptCompose, ItemsByTypeClassKindAndFlags) {
    const auto M = [](uint32_t type, uint32_t sub, uint32_t turn_class, uint32_t code = 0) {
        return maneuver(type, sub, turn_class, code);
    };
    // Takes the maneuver by value and returns the changed copy, so it can wrap M() inside a row.
    // with_name below works in the same way, and an empty name makes the road unnamed.
    const auto with_text = [](gvm_rg_maneuver m, const std::u16string& text) {
        set_map_text(m.head.text, text);
        return m;
    };
    const auto with_name = [](gvm_rg_maneuver m, const std::u16string& name) {
        set_map_text(m.head.next_road_name, name);
        return m;
    };
    // Packs sub-type 4 with the exit number from bit 9 and the count from bit 16. Numbers count
    // from zero. Number 3 is spoken as phrase 87 and number 9 as 93, while number 12 has no exit
    // phrase. With a count of 3 the turn class chooses the phrase and the number is not spoken.
    const auto exits = [](uint32_t number, uint32_t count) { return 4u | number << 9 | count << 16; };
    // An example is "tts name by label": class 2 gives phrase 96, and the label of the exit's link
    // 11 follows phrase 11, so the result is 'p96' 'p11L11'. Without the label the name from the
    // record is used, 'p11Ring Rd'. In the short form the name is dropped here, but code 19 keeps
    // it. Where no name is to be spoken, many rows hold its place with the empty item; in the
    // first row that happens although the label is set, because the road does not change.
    const compose_row rows[] = {
        // Types 0 and 10.
        {"class 5 onto the road the car is on", with_name(M(0, 0, 5), u"Old Rd"), 1, 0, 0, true, "'p95' _"},
        {"straight, short", M(0, 0, 0), 0, 1, 0, false, ""},
        {"straight, continued", M(0, 0, 0), 0, 1, 1, false, "99"},
        {"straight", M(0, 0, 0), 0, 0, 0, false, "99"},
        {"right", M(0, 0, 1), 0, 0, 0, false, "101"},
        {"class 2", M(0, 0, 2), 0, 0, 0, false, "96"},
        {"class 3", M(0, 0, 3), 0, 1, 0, false, "129"},
        {"class 6", M(0, 0, 6), 0, 0, 0, false, "100"},
        {"no turn class", M(0, 0, 7), 0, 0, 0, false, ""},
        {"tts name by label", M(0, 0, 2), 1, 0, 0, true, "'p96' 'p11L11'"},
        {"tts name without label", M(0, 0, 2), 1, 0, 0, false, "'p96' 'p11Ring Rd'"},
        {"tts class 4", M(0, 0, 4), 1, 0, 0, true, "'p129' _"},
        {"tts short: no name", M(0, 0, 2), 1, 1, 0, true, "'p96'"},
        {"facility recorded", M(10, 4, 0), 0, 0, 0, false, "224"},
        {"facility tts", with_text(M(10, 4, 0), u"Toll"), 1, 0, 0, false, "'p11Toll' 'p245' _"},
        {"facility tts unnamed", M(10, 4, 0), 1, 0, 0, false, "'p11p9' 'p245' _"},
        {"facility short", M(10, 4, 5), 0, 1, 0, false, "95"},
        // Type 1.
        {"type 1 class 4", M(1, 0, 4), 0, 0, 0, false, "22 129"},
        {"type 1 class 9", M(1, 0, 9), 0, 0, 0, false, "22 40"},
        {"type 1 class 13 immediate", M(1, 0, 13), 0, 1, 0, false, "41"},
        {"type 1 other class", M(1, 0, 2), 0, 0, 0, false, "22 _"},
        {"type 1 tts", M(1, 0, 4), 1, 0, 0, true, "'p22' 'p129' 'p11L11'"},
        // Type 2 by code, recorded.
        {"code 16", M(2, 16, 0, 16), 0, 0, 0, false, "76"},
        {"code 17", M(2, 17, 5, 17), 0, 0, 0, false, "95 76"},
        {"code 18", M(2, 18, 1, 18), 0, 0, 0, false, "96 76"},
        {"code 19", M(2, 19, 0, 19), 0, 0, 0, false, "30 73"},
        {"code 20", M(2, 20, 5, 20), 0, 0, 0, false, "30 74"},
        {"code 21", M(2, 21, 1, 21), 0, 0, 0, false, "30 75"},
        {"code 22", M(2, 22, 0, 22), 0, 0, 0, false, "77"},
        {"code 23", M(2, 23, 5, 23), 0, 0, 0, false, "78"},
        {"code 24", M(2, 24, 1, 24), 0, 0, 0, false, "79"},
        {"code 25", M(2, 25, 0, 25), 0, 0, 0, false, "30 64"},
        {"code 26", M(2, 26, 5, 26), 0, 0, 0, false, "30 65"},
        {"code 27", M(2, 27, 1, 27), 0, 0, 0, false, "30 66"},
        {"code 15", M(2, 15, 1, 15), 0, 0, 0, false, ""},
        // Type 2, text-to-speech.
        {"code 16 tts", M(2, 16, 0, 16), 1, 0, 0, true, "'p12L11' _"},
        {"code 17 tts", M(2, 17, 5, 17), 1, 0, 0, true, "'p14L11' _"},
        {"code 18 tts no label", M(2, 18, 1, 18), 1, 0, 0, false, "'p13Ring Rd' _"},
        {"code 16 tts no name", with_name(M(2, 16, 0, 16), u""), 1, 0, 0, false, "'p12p30' _"},
        {"code 19 tts short keeps the name", M(2, 19, 0, 19), 1, 1, 0, true, "'p30' 'p73' 'p11L11'"},
        {"code 23 tts", M(2, 23, 5, 23), 1, 0, 0, true, "'p78' 'p11L11'"},
        {"code 25 tts", M(2, 25, 0, 25), 1, 0, 0, true, "'p30' 'p64' _"},
        // Type 3 and type 8 sub-type 5.
        {"type 3 sub-type 0", M(3, 0, 0), 0, 0, 0, false, ""},
        {"type 3", M(3, 1, 0), 0, 0, 0, false, "122 245"},
        {"type 3 continued", M(3, 1, 0), 0, 0, 1, false, "122"},
        {"type 3 tts", M(3, 1, 0), 1, 0, 0, true, "'p11Ring Rd' 'p245' _"},
        {"type 3 tts unnamed", with_name(M(3, 1, 0), u""), 1, 0, 0, true, "'p11p244' 'p245' _"},
        {"8/5", M(8, 5, 0), 0, 0, 0, false, "11 246 245"},
        {"8/5 continued", M(8, 5, 0), 0, 0, 1, false, "11 246"},
        {"8/5 tts unnamed", with_name(M(8, 5, 0), u""), 1, 0, 0, false, "'p11p246' 'p245' _"},
        // Type 4 by entry kind.
        {"entry 0 right", M(4, 0, 1), 0, 0, 0, false, "230 125 27"},
        {"entry 0 straight", M(4, 0, 0), 0, 0, 0, false, "125 27"},
        {"entry 0 tts", M(4, 0, 2), 1, 0, 0, true, "'p96' 'p125' 'L11' _"},
        {"entry 0 tts immediate", M(4, 0, 2), 1, 1, 0, true, "'p96' 'p125' 'L11'"},
        {"entry 0 tts no label", M(4, 0, 3), 1, 0, 0, false, "'p231' 'p125' 'Ring Rd' _"},
        {"entry 0 tts nothing", with_name(M(4, 0, 5), u""), 1, 0, 0, false, "'p95' 'p125' 'p15' _"},
        {"entry 1", M(4, 1, 2), 0, 0, 0, false, "120"},
        {"entry 1 tts", M(4, 1, 2), 1, 0, 0, false, "'p120' _"},
        {"entry 3 class 4", M(4, 3, 4), 0, 0, 0, false, "231 115"},
        {"entry 3 class 2", M(4, 3, 2), 1, 0, 0, false, "'p115' _"},
        {"entry 2", M(4, 2, 2), 0, 0, 0, false, ""},
        {"entry 5", M(4, 5, 2), 0, 0, 0, false, ""},
        {"entry 0 class 7", M(4, 0, 7), 0, 0, 0, false, ""},
        {"exit 3 of 6", M(4, exits(3, 6), 2), 0, 0, 0, false, "32 87"},
        {"exit 12 of 14", M(4, exits(12, 14), 2), 0, 0, 0, false, ""},
        {"exit 9 of 10 tts", M(4, exits(9, 10), 2), 1, 1, 0, false, "'p32' 'p93'"},
        {"exit 12 of 14 tts keeps the name", M(4, exits(12, 14), 2), 1, 0, 0, true, "'p11L11'"},
        {"exit of 3, straight", M(4, exits(1, 3), 0), 0, 0, 0, false, "105"},
        {"exit of 3, class 1", M(4, exits(1, 3), 1), 0, 0, 0, false, "109"},
        {"exit of 3, class 2", M(4, exits(1, 3), 2), 0, 0, 0, false, "107"},
        {"exit of 3, class 3", M(4, exits(1, 3), 3), 0, 0, 0, false, "110"},
        {"exit of 3, class 5", M(4, exits(1, 3), 5), 0, 0, 0, false, "106"},
        {"exit of 3, class 6", M(4, exits(1, 3), 6), 0, 0, 0, false, "108"},
        {"exit of 6, class 4", M(4, exits(3, 6), 4), 0, 0, 0, false, "110"},
        {"last exit class 4 tts", M(4, exits(5, 6), 4), 1, 0, 0, true, "'p110' 'p11L11'"},
        {"exit of 6 class 4 tts", M(4, exits(3, 6), 4), 1, 1, 0, true, "'p32' 'p87'"},
        {"exit of 3 class 4 tts", M(4, exits(0, 3), 4), 1, 1, 0, true, "'p110'"},
        // Type 5 by entry kind.
        {"exit 0 right", M(5, 0, 1), 0, 0, 0, false, "230 229 27"},
        {"exit 0 straight", M(5, 0, 0), 0, 0, 0, false, "51 27"},
        {"exit 0 tts", M(5, 0, 2), 1, 0, 0, true, "'p96' 'p229' 'L10' 'p11L11'"},
        {"exit 0 tts no label", M(5, 0, 2), 1, 0, 0, false, "'p96' 'p229' 'Old Rd' 'p11Ring Rd'"},
        {"exit 0 tts immediate", M(5, 0, 6), 1, 1, 0, true, "'p228' 'p229' 'L10'"},
        {"exit 1", M(5, 1, 2), 0, 0, 0, false, "121"},
        {"exit 1 tts", M(5, 1, 2), 1, 0, 0, true, "'p121' 'p11L11'"},
        {"exit 3 class 4", M(5, 3, 4), 0, 0, 0, false, "231 116"},
        {"exit 3 tts", M(5, 3, 1), 1, 0, 0, false, "'p116' _"},
        {"leaving a roundabout", M(5, 4, 2), 0, 0, 0, false, ""},
        {"leaving a roundabout immediate", M(5, 4, 3), 0, 1, 0, false, "96"},
        {"leaving a roundabout immediate class 4", M(5, 4, 4), 0, 1, 0, false, "95"},
        {"leaving a roundabout tts", M(5, 4, 3), 1, 0, 0, false, "'p129' _"},
        {"leaving a roundabout class 7", M(5, 4, 7), 1, 1, 0, false, ""},
        // Type 6.
        {"facility turn", M(6, 1, 1), 0, 0, 0, false, "101 11 38"},
        {"facility turn short", M(6, 1, 1), 0, 1, 0, false, "101"},
        {"facility straight short", M(6, 1, 0), 0, 1, 0, false, ""},
        {"facility turn tts", with_text(M(6, 1, 2), u"Svc"), 1, 0, 0, false, "'p96' 'p11Svc' _"},
        {"facility ahead", M(6, 0, 0), 0, 0, 0, false, "38"},
        {"facility ahead immediate", M(6, 0, 0), 0, 1, 1, false, ""},
        {"facility ahead tts", with_text(M(6, 0, 0), u"Svc"), 1, 0, 0, false, "'Svcp17' _"},
        {"facility ahead tts unnamed", M(6, 0, 0), 1, 0, 0, false, "'p16p17' _"},
        // Arrivals.
        {"via point", M(7, 1, 7), 0, 1, 0, false, "166"},
        {"destination short", M(7, 0, 7), 0, 1, 0, false, "176 174"},
        {"destination", M(7, 0, 7), 0, 0, 0, false, "165"},
        {"destination tts short", with_name(M(7, 0, 7), u"Home"), 1, 1, 0, false, "'p20Homep21' 'p174'"},
        {"via point tts short unnamed", with_name(M(7, 1, 7), u""), 1, 1, 0, false, "'p20p19p21' _"},
        {"destination tts", with_name(M(7, 0, 7), u"Home"), 1, 0, 0, false, "'p10Home' _"},
        {"destination tts unnamed", with_name(M(7, 0, 7), u""), 1, 0, 1, false, "'p10p18' _"},
        // Type 8 sub-types 0 and 2; the silent ones.
        {"8/0 class 1", M(8, 0, 1), 0, 0, 0, false, "96"},
        {"8/0 straight", M(8, 0, 0), 0, 0, 0, false, ""},
        {"8/0 class 4 tts", M(8, 0, 4), 1, 0, 0, true, "'p129' _"},
        {"8/0 class 5 tts", M(8, 0, 5), 1, 0, 0, true, "'p95' 'p11L11'"},
        {"name change recorded", M(8, 2, 0), 0, 0, 0, true, ""},
        {"name change short", M(8, 2, 0), 1, 1, 0, true, ""},
        {"name change unnamed", with_name(M(8, 2, 0), u""), 1, 0, 0, true, "_"},
        {"name change onto the same name", with_name(M(8, 2, 0), u"Old Rd"), 1, 0, 0, false, "'p11Old Rd' _"},
        {"compound recorded", M(8, 1, 0), 0, 0, 0, false, ""},
        {"camera", M(8, 3, 0), 0, 0, 0, false, ""},
        {"follow road", M(8, 4, 0), 1, 0, 0, false, ""},
        {"type 9", M(9, 0, 1), 0, 0, 0, false, ""},
        {"empty slot", M(11, 0, 1), 0, 0, 0, false, ""},
    };
    for (const compose_row& r : rows) {
        voice_.tts = static_cast<uint8_t>(r.k);
        // The state keeps the callback as an integer, and 0 means there is none. The composer then
        // falls back on the road names in the maneuver.
        g_.st().road_label = r.label ? reinterpret_cast<intptr_t>(&test_label) : 0;
        // Starts each row on the first prompt buffer, whatever an earlier compose did with the
        // index.
        g_.st().texts.prompt_index = 0;
        // Eight places are more than any row needs, the longest having four items, so no result in
        // this test is cut short.
        gvm_prompt_item items[8]{};
        const int32_t n = gvm_vg_compose_maneuver(&g_.ctx, &r.m, r.s, r.t, items, 8);
        EXPECT_EQ(describe(items, n), r.want) << r.what;
        for (int32_t i = 0; i < n; ++i) {
            // The recorded voice can only play phrase ids. A text item would already fail the
            // comparison above, but this names the reason.
            if (gvm_prompt_item_text(items[i]) && r.k == 0) {
                ADD_FAILURE() << r.what << ": a text with the recorded voice";
            }
        }
    }
}

TEST_F(PromptCompose, CutsAtTheCapacityAndWritesTheCurrentBuffer) {
    gvm_prompt_item items[3]{};
    const gvm_rg_maneuver m = maneuver(4, 0, 1);
    // The full prompt is "230 125 27". With less room it loses items from the end, and the number
    // returned is the number written, not the number wanted.
    EXPECT_EQ(describe(items, gvm_vg_compose_maneuver(&g_.ctx, &m, 0, 0, items, 2)), "230 125");
    EXPECT_EQ(describe(items, gvm_vg_compose_maneuver(&g_.ctx, &m, 0, 0, items, 1)), "230");
    // The second prompt buffer when it is the current one.
    voice_.tts = 1;
    g_.st().texts.prompt_index = 1;
    const gvm_rg_maneuver d = maneuver(7, 0, 7);
    ASSERT_EQ(gvm_vg_compose_maneuver(&g_.ctx, &d, 0, 0, items, 3), 2);
    // Compares addresses and not contents: the item points into the state's prompt buffer. The
    // text lives only until that buffer is written again.
    EXPECT_EQ(gvm_prompt_item_text(items[0]), g_.st().texts.prompt[1]);
    // The longest road name the record holds is spoken whole.
    gvm_rg_maneuver longname = maneuver(0, 0, 2);
    // 19 units are what the record's name field holds beside its terminator. With no label
    // callback set, the name itself is spoken behind phrase 11.
    std::u16string big(19, u'N');
    set_map_text(longname.head.next_road_name, big);
    g_.st().texts.prompt_index = 0;
    ASSERT_EQ(gvm_vg_compose_maneuver(&g_.ctx, &longname, 0, 0, items, 3), 2);
    EXPECT_EQ(utf8(gvm_prompt_item_text(items[1])), "p11" + std::string(19, 'N'));
}

TEST_F(PromptCompose, TheLabelIsCutToSixtyTwoUnits) {
    voice_.tts = 1;
    // A callback that breaks the rule on purpose: it fills the whole capacity and leaves no
    // terminator, so the composer has to end the text itself. The + turns the lambda into a plain
    // function pointer, which the cast needs.
    g_.st().road_label = reinterpret_cast<intptr_t>(+[](uint32_t, int32_t, char16_t* out, int32_t capacity) {
        for (int32_t i = 0; i < capacity; ++i) out[i] = u'x';  // fills, terminator and all
        return 0;
    });
    gvm_prompt_item items[3]{};
    const gvm_rg_maneuver m = maneuver(4, 0, 2);
    // Four items cut at three: the label is the third.
    ASSERT_EQ(gvm_vg_compose_maneuver(&g_.ctx, &m, 0, 0, items, 3), 3);
    EXPECT_EQ(utf8(gvm_prompt_item_text(items[2])), std::string(62, 'x'));
    // Behind phrase 11 the buffer holds 63 units.
    const gvm_rg_maneuver t = maneuver(0, 0, 2);
    ASSERT_EQ(gvm_vg_compose_maneuver(&g_.ctx, &t, 0, 0, items, 3), 2);
    // The prefix "p11" takes three of the 63 units, which leaves 60 for the label.
    EXPECT_EQ(utf8(gvm_prompt_item_text(items[1])), "p11" + std::string(60, 'x'));
}

TEST_F(PromptCompose, CompoundFallsBackToTheRoadAhead) {
    voice_.tts = 1;
    // Starts from the hooks in place, so only junction_picture changes and the others go on
    // working.
    gvm_rg_hooks hooks = gvm_rg_get_hooks();
    // A picture whose number is a special picture id.
    hooks.junction_picture = [](uint32_t, uint32_t, uint32_t, void* record) -> int32_t {
        auto* r = static_cast<uint8_t*>(record);
        const uint32_t id = 315000213;
        // The picture id is read from byte 4 of the record. It is copied in because the record
        // comes as an untyped pointer, and 0 reports that a picture was found.
        std::memcpy(r + 4, &id, 4);
        return 0;
    };
    gvm_rg_set_hooks(hooks);
    gvm_prompt_item items[4]{};
    gvm_rg_maneuver m = maneuver(8, 1, 0);
    // The compound has no sub-maneuvers to speak. With the special picture it gets the same words
    // as a named type 3 maneuver with text-to-speech: the next road's name, phrase 245 and the
    // empty item.
    EXPECT_EQ(describe(items, gvm_vg_compose_maneuver(&g_.ctx, &m, 0, 0, items, 4)), "'p11Ring Rd' 'p245' _");
    // No picture: nothing.
    hooks.junction_picture = nullptr;
    gvm_rg_set_hooks(hooks);
    EXPECT_EQ(gvm_vg_compose_maneuver(&g_.ctx, &m, 0, 0, items, 4), 0);
}

TEST(SignText, SplitsNameDirectionsAndText) {
    gvm_rg_set_map_text_encoding(0);
    // 19 units is the most that a name, a direction or the text keeps. The rows with d19 stand
    // exactly on that limit or just past it, and n25 goes well beyond.
    const std::u16string d19(19, u'd');
    const std::u16string n25(25, u'n');
    // In flags, 1 stands for a name, 2 for directions and 4 for the text after ";". "A;D" gives 1
    // + 4 = 5 and "(B)" alone gives 2. "A(1,2,3,4,5,6);T" keeps five directions and drops the
    // sixth, yet still finds the text. An empty sign is the one row that fails.
    const struct {
        std::u16string sign;
        int result;
        uint16_t flags;
        std::u16string name;
        std::vector<std::u16string> directions;
        std::u16string text;
    } rows[] = {
        {u"A(B,C);D*", 0, 7, u"A", {u"B", u"C"}, u"D"},
        {u"A(B,C)", 0, 3, u"A", {u"B", u"C"}, u""},
        {u"A;D", 0, 5, u"A", {}, u"D"},
        {u"A", 0, 1, u"A", {}, u""},
        {u"(B)", 0, 2, u"", {u"B"}, u""},
        {u"A(1,2,3,4,5,6);T", 0, 7, u"A", {u"1", u"2", u"3", u"4", u"5"}, u"T"},
        // A name past 19 units is cut and its rest skipped up to "(".
        {n25 + u"(B)", 0, 3, std::u16string(19, u'n'), {u"B"}, u""},
        // A direction past 19 units is cut there and its rest skipped.
        {u"A(" + d19 + u"XY,Z)", 0, 3, u"A", {d19, u"Z"}, u""},
        {u"A(B," + d19 + u"XY);T", 0, 7, u"A", {u"B", d19}, u"T"},
        {u"A(" + d19 + u",Z)", 0, 3, u"A", {d19, u"Z"}, u""},
        {u"A;" + n25, 0, 5, u"A", {}, std::u16string(19, u'n')},
        {u"", -1, 0, u"", {}, u""},
    };
    for (const auto& r : rows) {
        gvm_vg_sign_text out{};
        // Filled with ones so that the splitter has to write the flags itself; the empty sign
        // wants 0 even though the call returns -1.
        out.flags = 0xFFFF;
        EXPECT_EQ(gvm_vg_split_sign_text(r.sign.c_str(), &out), r.result) << utf8(r.sign.c_str());
        EXPECT_EQ(out.flags, r.flags) << utf8(r.sign.c_str());
        EXPECT_EQ(std::u16string(out.name), r.name) << utf8(r.sign.c_str());
        // Stops the test on a wrong count, so the loop below does not compare directions that were
        // never split off.
        ASSERT_EQ(out.direction_count, r.directions.size()) << utf8(r.sign.c_str());
        for (size_t i = 0; i < r.directions.size(); ++i)
            EXPECT_EQ(std::u16string(out.directions[i]), r.directions[i]) << utf8(r.sign.c_str()) << " " << i;
        EXPECT_EQ(std::u16string(out.text), r.text) << utf8(r.sign.c_str());
    }
    EXPECT_EQ(gvm_vg_split_sign_text(u"A", nullptr), -1);
    // The splitter reads UTF-16 only. In the other encoding it refuses even a well-formed sign and
    // leaves the flags at 0.
    gvm_rg_set_map_text_encoding(1);
    gvm_vg_sign_text out{};
    EXPECT_EQ(gvm_vg_split_sign_text(u"A(B)", &out), -1);
    EXPECT_EQ(out.flags, 0);
    // This test has no fixture to do it, so the process-wide encoding is put back by hand at the
    // end.
    gvm_rg_set_map_text_encoding(-1);
}

}  // namespace
