/*
 * Checks the character index of the place search against the block scan, which serves as the
 * reference. Small place sets are built, opened and searched through both ways, and the hits are
 * compared by the block and record they point at. The count of name blocks read tells the two
 * apart: it stays at zero while the character index answers and grows once the scan runs. The
 * remaining tests pin ranked scores and the switch to the scan for characters that are too
 * frequent. An opened index is state shared by the helpers, so the loops close it before the next
 * query opens it again.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/mapdb/search/char_index.h"
#include "engine/mapdb/search/keyword_search.h"
#include "tests/engine/mapdb/search/keyword_fixture.h"

namespace {

using namespace kw_test;
using poi_test::poi_set;

// Five characters are few enough that random keywords of one to three characters often occur in
// random names. The closing zero of the array is out of reach of the draws, which are taken modulo
// 5.
constexpr char16_t k_alphabet[] = u"甲乙丙丁戊";

// The same seed gives the same places on every run, because the generator's raw output is used
// with a modulus and not through a library distribution. Names have one to seven characters and
// may repeat, so places are told apart by position, not by name.
std::vector<mapbuild_poi> random_pois(uint32_t seed, int32_t count) {
    std::mt19937 rng(seed);
    std::vector<mapbuild_poi> pois;
    for (int32_t i = 0; i < count; ++i) {
        mapbuild_poi p = poi(k_d1 + static_cast<uint32_t>(rng() % 2), k_food, static_cast<size_t>(i));
        p.name.clear();
        const size_t length = 1 + rng() % 7;
        for (size_t k = 0; k < length; ++k) p.name += k_alphabet[rng() % 5];
        pois.push_back(p);
    }
    return pois;
}

// (block, record) of each hit, in hit order.
std::vector<uint32_t> keys() {
    std::vector<uint32_t> out;
    // The block number is in bits 8 to 23 of the locator and the record in the top byte; the low
    // byte is dropped. Locator 0x05000302 is block 3, record 5 and becomes key 0x305.
    for (const hit_view& h : hits()) out.push_back(((h.locator >> 8) & 0xFFFFu) << 8 | h.locator >> 24);
    return out;
}

// A separator of 0 means that the keyword is not split into terms.
struct mode_case {
    uint8_t fallback;
    char separator;
};

// With a separator: two terms, either of them one character long at times
// (a one-character field counts wherever it stands).
std::u16string random_keyword(std::mt19937& rng, char separator) {
    std::u16string k;
    const size_t length = 1 + rng() % 3;
    for (size_t i = 0; i < length; ++i) k += k_alphabet[rng() % 5];
    if (separator) {
        k += static_cast<char16_t>(separator);
        const size_t last = 1 + rng() % 2;
        for (size_t i = 0; i < last; ++i) k += k_alphabet[rng() % 5];
    }
    return k;
}

// Runs one keyword through a freshly opened index and closes it again, so neither way of searching
// can build on the state of the other. The limit of 400 lies above the largest random set of 240
// places, so no hits are cut off.
std::vector<uint32_t> search_keys(const std::u16string& keyword, const mode_case& m, uint8_t chars) {
    gvm_srch_query q = query(400, chars);
    q.match.fallback = m.fallback;
    q.match.separator[0] = m.separator;
    EXPECT_EQ(gvm_srch_open_poi_index(&q), 0);
    run_search(keyword);
    if (chars) {
        // Without this check a quiet switch to the scan would go unnoticed, and the caller would
        // compare the scan with itself.
        EXPECT_EQ(poi_test::open_index()->blocks_read, 0u) << "answered by the character index";
    }
    // The keys are copied out before the index, which owns the hits, is closed.
    std::vector<uint32_t> out = keys();
    gvm_srch_close_index();
    return out;
}

// On random small indexes the character index finds, for every mode, the
// records that the scan finds with the matching fallback, one hit each.
TEST(CharIndex, FindsWhatTheScanFinds) {
    const mode_case modes[] = {{GVM_SRCH_FALLBACK_KEYWORD_LIST, 0},
                               {GVM_SRCH_FALLBACK_KEYWORD_LIST, ','},
                               {GVM_SRCH_FALLBACK_ORDERED, 0},
                               {GVM_SRCH_FALLBACK_UNORDERED, 0}};
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        poi_set set("kw_chars_random", random_pois(seed, 120 + 40 * static_cast<int32_t>(seed)), options(), true,
                    false);
        ASSERT_EQ(set.open_all(), 0);
        // Seeded apart from the names, so the keywords do not follow the same draws. The generator
        // runs on across the modes, which gives each mode keywords of its own.
        std::mt19937 rng(seed * 77);
        for (const mode_case& m : modes) {
            for (int32_t i = 0; i < 8; ++i) {
                const std::u16string keyword = random_keyword(rng, m.separator);
                const std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(m.fallback) +
                                         (m.separator ? " terms " : " ") + poi_test::utf8(keyword);
                const std::vector<uint32_t> by_chars = search_keys(keyword, m, 1);
                const std::vector<uint32_t> by_scan = search_keys(keyword, m, 0);
                // Comparing the whole vectors checks order and repeats too: a record reported
                // twice by one side fails.
                EXPECT_EQ(by_chars, by_scan) << what;
            }
        }
    }
}

// The character index reads no name block; its hits are resolved when
// fetched.
TEST(CharIndex, AnswersWithoutNameBlocks) {
    poi_set set("kw_chars_blocks", province(), options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(5, 1);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_srch_poi_state* s = poi_test::open_index();
    ASSERT_NE(s->char_table, nullptr);
    EXPECT_EQ(run_search(u"和平医院"), 2);
    EXPECT_EQ(s->blocks_read, 0u);
    gvm_srch_result r{};
    ASSERT_EQ(gvm_srch_poi_result(0, &r), 0);
    EXPECT_EQ(std::u16string(r.name), u"和平医院");
    EXPECT_EQ(r.id, k_hospital);
    EXPECT_EQ(r.district, k_d1);
    EXPECT_EQ(run_search(u"无"), 0) << "a character in no name";
    EXPECT_EQ(s->blocks_read, 0u);
    // The scan after the character index starts afresh.
    q.char_index = 0;
    // The query held by the open index is switched directly, so the same index goes on to the scan
    // without being reopened.
    s->query->char_index = 0;
    EXPECT_EQ(run_search(u"和平医院"), 2);
    EXPECT_EQ(s->last_mode, GVM_SRCH_NEW);
    EXPECT_GT(s->blocks_read, 0u);
}

// Scores of a ranked search: 0 + 2 + 100 for a gap, 0 + 1 without; an
// earlier second character costs 300 in any order.
TEST(CharIndex, RankedScores) {
    // Traced for the keyword 甲乙: in 甲丙乙 the characters stand at 0 and 2, which gives 0 + 2 + 100 =
    // 102. In 乙丙甲 the second one comes first, so the name is missing from the ordered mode and
    // scores 302 in the unordered one. 甲乙甲乙 is one hit with the score of its adjacent pair.
    const std::u16string names[] = {u"甲丙乙", u"甲乙", u"乙丙甲", u"甲乙甲乙"};
    std::vector<mapbuild_poi> pois;
    for (size_t i = 0; i < std::size(names); ++i) {
        mapbuild_poi p = poi(k_d1, k_food, i);
        p.name = names[i];
        pois.push_back(p);
    }
    poi_set set("kw_chars_scores", pois, options(), true, false);
    ASSERT_EQ(set.open_all(), 0);
    // Names that must not be found are left out of the map, so its size is also the expected
    // number of hits.
    struct row {
        uint8_t fallback;
        std::map<std::u16string, int32_t> want;
    } rows[] = {
        {GVM_SRCH_FALLBACK_ORDERED, {{u"甲丙乙", 102}, {u"甲乙", 1}, {u"甲乙甲乙", 1}}},
        {GVM_SRCH_FALLBACK_UNORDERED, {{u"甲丙乙", 102}, {u"甲乙", 1}, {u"乙丙甲", 302}, {u"甲乙甲乙", 1}}},
        {GVM_SRCH_FALLBACK_KEYWORD_LIST, {{u"甲乙", 0}, {u"甲乙甲乙", 0}}},
    };
    for (const row& r : rows) {
        gvm_srch_query q = query(10, 1);
        q.ranked = 1;
        q.match.fallback = r.fallback;
        ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
        EXPECT_EQ(run_search(u"甲乙"), static_cast<int32_t>(r.want.size()));
        std::map<std::u16string, int32_t> got;
        const gvm_srch_poi_state* s = poi_test::open_index();
        for (int32_t i = 0; i < s->hit_count; ++i) {
            const gvm_srch_hit& h = s->hits[i];
            // Places were recorded in the order of the input, so index m links a locator back to
            // its name. The four names differ, so no score overwrites another in the map.
            for (size_t m = 0; m < pois.size(); ++m)
                if (set.index.places[m].block == ((h.locator >> 8) & 0xFFFF) &&
                    set.index.places[m].record == h.locator >> 24)
                    got[pois[m].name] = h.score;
        }
        EXPECT_EQ(got, r.want) << "mode " << int(r.fallback);
        // The order array holds indexes into the hits; the ranking lies there, and the hits
        // themselves need not be sorted.
        for (int32_t i = 1; i < s->hit_count; ++i)
            EXPECT_LE(s->hits[s->order[i - 1]].score, s->hits[s->order[i]].score) << "in score order";
        gvm_srch_close_index();
    }
}

// A character with more postings than the lists hold sends the search to
// the scan, which finds what the index could not.
TEST(CharIndex, FrequentCharactersAreScanned) {
    mapbuild_poi_index_options o = options();
    // 大酒 is found in 40 records below, so 大 has at least 40 postings and cannot fit into lists of
    // 24.
    o.list_room = 24;
    poi_set set("kw_chars_frequent", province(), o, true, false);
    ASSERT_EQ(set.open_all(), 0);
    gvm_srch_query q = query(200, 1);
    ASSERT_EQ(gvm_srch_open_poi_index(&q), 0);
    gvm_srch_poi_state* s = poi_test::open_index();
    ASSERT_NE(s->char_table, nullptr);
    int32_t too_many = 0;
    // Too many postings is not an error: the call still returns 0 and reports the case through the
    // flag. The query further down turns it into the code that sends the search to the scan.
    EXPECT_EQ(gvm_srch_char_load(s, u'大', &too_many), 0);
    EXPECT_EQ(too_many, 1);
    EXPECT_EQ(gvm_srch_char_postings_load(s, u'大'), 0);
    EXPECT_EQ(gvm_srch_char_index_query(s, u"大酒"), GVM_SRCH_CHARS_TOO_MANY);
    const int32_t n = run_search(u"大酒");
    EXPECT_EQ(n, 40);
    EXPECT_EQ(s->blocks_read, 14u) << "scanned";
    EXPECT_EQ(hits(), expected(file_order(set), u"大酒", {}, {}, 200));
    // The count runs on over the life of the open index, so the next search is measured against
    // this value and not against zero.
    const uint32_t before = s->blocks_read;
    EXPECT_EQ(run_search(u"东风医"), 2) << "rare characters: the index answers";
    EXPECT_EQ(s->blocks_read, before);
}

}  // namespace
