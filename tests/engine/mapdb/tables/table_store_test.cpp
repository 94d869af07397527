// Table store: inserts in random order read back through searches and walks
// (checked against std::map), prefix runs across leaves, key order, and the
// edge cases of empty tables and variable fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>

#include "table_fixture.h"

using namespace tstest;

namespace {

enum class key_kind { u32, words, bytes6 };

struct shape {
    const char* name;
    key_kind kind;
    uint32_t page_size;
    uint32_t fanout;
    uint32_t upper_nodes;
    int inserts;
    bool expect_root_split;
};

uint32_t key_size(key_kind k) { return k == key_kind::u32 ? 4 : k == key_kind::words ? 8 : 6; }

tablebuild::layout layout_for(const shape& s) {
    tablebuild::layout lay;
    tablebuild::field key = s.kind == key_kind::u32     ? tablebuild::field{0}
                            : s.kind == key_kind::words ? tablebuild::field{3}
                                                        : tablebuild::field{1, 6};
    // value (u32), key, variable text: the key sits inside the record.
    lay.fields = {{0}, key, {5}};
    lay.key_field = 1;
    lay.page_size = s.page_size;
    lay.fanout = s.fanout;
    lay.upper_nodes = s.upper_nodes;
    return lay;
}

// Keys as byte strings, ordered in a std::map by an independent notion of
// the store's order: numeric for u32, word by word for words, bytes for the
// rest.
struct oracle_key {
    std::vector<uint8_t> b;
    key_kind kind;
    bool operator<(const oracle_key& o) const {
        if (kind == key_kind::bytes6) return b < o.b;
        for (size_t w = 0; w < b.size(); w += 4) {
            uint32_t x = get32(b, w), y = get32(o.b, w);
            if (x != y) return x < y;
        }
        return false;
    }
};

std::vector<uint8_t> random_key(std::mt19937& rng, key_kind kind) {
    std::vector<uint8_t> k(key_size(kind));
    if (kind == key_kind::bytes6) {
        // A small alphabet makes shared prefixes common.
        for (auto& b : k) b = uint8_t("\x00\x01\x7f\x80\xfe\xff"[rng() % 6] + (rng() % 3));
    } else {
        for (auto& b : k) b = uint8_t(rng());
    }
    return k;
}

std::string value_text(uint32_t v) { return "value-" + std::to_string(v); }

int tree_depth(const std::vector<uint8_t>& tqx) {
    uint32_t k = get32(tqx, gvm_tbl::H_KEY_SIZE), f = get32(tqx, gvm_tbl::H_FANOUT);
    uint32_t u = get32(tqx, gvm_tbl::H_UPPER_SIZE);
    uint32_t off = get32(tqx, gvm_tbl::H_ROOT);
    int depth = 0;
    (void)k;
    (void)f;
    while (off >= gvm_tbl::HEADER_SIZE && off < gvm_tbl::HEADER_SIZE + u && depth < 32) {
        ++depth;
        off = get32(tqx, off + 4);
    }
    return depth;
}

class RandomInserts : public ::testing::TestWithParam<shape> {};

TEST_P(RandomInserts, ReadsAndWalksMatchStdMap) {
    const shape& s = GetParam();
    auto dir = fresh_dir(std::string("tbl-") + s.name);
    std::string name = (dir / "T").string();
    ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);

    std::mt19937 rng(1234);
    std::map<oracle_key, uint32_t> expect;
    {
        tablebuild::writer w;
        ASSERT_EQ(w.open(name), 0);
        for (int i = 0; i < s.inserts; ++i) {
            auto k = random_key(rng, s.kind);
            ASSERT_EQ(w.insert(k), 0) << "insert " << i;
            oracle_key ok{k, s.kind};
            if (expect.count(ok)) continue;  // present: changes nothing
            uint32_t v = uint32_t(i);
            expect[ok] = v;
            ASSERT_EQ(w.put_u32(0, v), 0);
            if (v % 3 == 0) {
                std::string t = value_text(v);
                ASSERT_EQ(w.put(2, {reinterpret_cast<const uint8_t*>(t.data()), t.size()}), 0);
            }
        }
        // Reading through the writable context sees the same table.
        ASSERT_EQ(gvm_mdb_tbl_record_count(w.table()), expect.size());
        auto it = expect.begin();
        ASSERT_EQ(gvm_mdb_tbl_rewind(w.table()), 0);
        for (const uint8_t* r; (r = gvm_mdb_tbl_next(w.table())); ++it) {
            ASSERT_NE(it, expect.end());
            EXPECT_EQ(rec32(r, 0), it->second);
        }
        EXPECT_EQ(it, expect.end());
        ASSERT_EQ(w.close(), 0);
    }

    auto tqx = read_all(name + ".TQX");
    if (s.expect_root_split) {
        EXPECT_GT(get32(tqx, gvm_tbl::H_GROUP_COUNT), 2u);
        EXPECT_GE(tree_depth(tqx), 2);
    }

    reader rd(name);
    ASSERT_EQ(rd.rc, 0);
    ASSERT_EQ(gvm_mdb_tbl_record_count(rd.t()), expect.size());
    uint32_t ks = key_size(s.kind);

    // The walk gives every record once, in key order.
    auto it = expect.begin();
    size_t walked = 0;
    for (const uint8_t* r; (r = gvm_mdb_tbl_next(rd.t())); ++it, ++walked) {
        ASSERT_NE(it, expect.end());
        ASSERT_TRUE(std::equal(it->first.b.begin(), it->first.b.end(), r + 4)) << "record " << walked;
        ASSERT_EQ(rec32(r, 0), it->second);
    }
    EXPECT_EQ(walked, expect.size());

    // Every key is found with its fields; values of the variable field too.
    for (const auto& [k, v] : expect) {
        const uint8_t* r = gvm_mdb_tbl_find_key(rd.t(), k.b.data());
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(rec32(r, 0), v);
        uint8_t buf[64] = {};
        if (v % 3 == 0) {
            std::string t = value_text(v);
            ASSERT_EQ(gvm_mdb_tbl_field_size(rd.t(), 2), int(t.size()));
            ASSERT_EQ(gvm_mdb_tbl_get_field(rd.t(), 2, buf, sizeof buf), 0);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(buf), t.size()), t);
        } else {
            ASSERT_EQ(gvm_mdb_tbl_get_field(rd.t(), 2, buf, sizeof buf), GVM_MDB_TBL_FAILED);
        }
        ASSERT_EQ(gvm_mdb_tbl_get_field(rd.t(), 1, buf, sizeof buf), int(ks));
        ASSERT_TRUE(std::equal(k.b.begin(), k.b.end(), buf));
    }

    // Keys never inserted are not found.
    std::mt19937 other(99);
    for (int i = 0; i < 500; ++i) {
        auto k = random_key(other, s.kind);
        bool present = expect.count(oracle_key{k, s.kind}) > 0;
        EXPECT_EQ(gvm_mdb_tbl_find_key(rd.t(), k.data()) != nullptr, present);
    }

    // A walk picks up from a found record.
    auto mid = std::next(expect.begin(), long(expect.size() / 2));
    ASSERT_NE(gvm_mdb_tbl_find_key(rd.t(), mid->first.b.data()), nullptr);
    for (auto j = std::next(mid); j != expect.end(); ++j) {
        const uint8_t* r = gvm_mdb_tbl_next(rd.t());
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(std::equal(j->first.b.begin(), j->first.b.end(), r + 4));
    }
    EXPECT_EQ(gvm_mdb_tbl_next(rd.t()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomInserts,
                         ::testing::Values(shape{"words_f8", key_kind::words, 256, 8, 400, 3000, true},
                                           shape{"u32_f5", key_kind::u32, 128, 5, 3000, 2000, true},
                                           shape{"bytes_f16", key_kind::bytes6, 512, 16, 400, 4000, true},
                                           shape{"defaults", key_kind::words, 4096, 0, 64, 5000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Prefix runs: every record sharing the prefix, in order, across leaves and
// page groups; the run ends at the first record with another prefix.
TEST(TableStorePrefix, RunsCrossLeafBoundaries) {
    struct prefix_case {
        key_kind kind;
        uint32_t len;
    };
    for (prefix_case pc : {prefix_case{key_kind::words, 4}, prefix_case{key_kind::bytes6, 3},
                           prefix_case{key_kind::bytes6, 1}, prefix_case{key_kind::words, 8}}) {
        shape s{"prefix", pc.kind, 256, 8, 400, 0, false};
        auto dir = fresh_dir("tbl-prefix");
        std::string name = (dir / "P").string();
        ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);
        std::mt19937 rng(7);
        std::map<oracle_key, uint32_t> expect;
        {
            tablebuild::writer w;
            ASSERT_EQ(w.open(name), 0);
            for (uint32_t i = 0; i < 1500; ++i) {
                std::vector<uint8_t> k;
                if (pc.kind == key_kind::words) {
                    // Few first words, many second words: long runs.
                    k = tablebuild::key_words(rng() % 7 + 1, rng());
                } else {
                    // Few three-byte heads, the rest random.
                    k = random_key(rng, pc.kind);
                    k[0] = uint8_t("\x00\x80\xff"[rng() % 3]);
                    k[1] = uint8_t(1 + rng() % 2);
                    k[2] = 0x7f;
                }
                ASSERT_EQ(w.insert(k), 0);
                expect.emplace(oracle_key{k, pc.kind}, i);
            }
            ASSERT_EQ(w.close(), 0);
        }
        reader rd(name);
        ASSERT_EQ(rd.rc, 0);
        std::vector<std::vector<uint8_t>> probes;
        for (const auto& e : expect) probes.push_back(e.first.b);
        probes.push_back(std::vector<uint8_t>(key_size(pc.kind), 0x42));  // an absent prefix
        size_t longest = 0;
        for (size_t i = 0; i < probes.size(); i += 37) {
            const auto& p = probes[i];
            std::vector<std::vector<uint8_t>> want;
            for (const auto& e : expect)
                if (std::equal(p.begin(), p.begin() + pc.len, e.first.b.begin())) want.push_back(e.first.b);
            std::vector<std::vector<uint8_t>> got;
            for (const uint8_t* r = gvm_mdb_tbl_seek_key(rd.t(), p.data(), pc.len); r;
                 r = gvm_mdb_tbl_next_same_key(rd.t()))
                got.emplace_back(r + 4, r + 4 + key_size(pc.kind));
            ASSERT_EQ(got, want) << "prefix length " << pc.len << " probe " << i;
            longest = std::max(longest, got.size());
        }
        // Leaves hold at most 5 records here, so long runs cross many.
        if (pc.len < key_size(pc.kind)) {
            EXPECT_GT(longest, 20u);
        }
    }
}

TEST(TableStoreKeys, CompareByLength) {
    struct cmp_case {
        std::vector<uint8_t> a, b;
        int sign;
    };
    const cmp_case cases[] = {
        // Two bytes: one little-endian number, so the second byte weighs most.
        {{0x02, 0x01}, {0x01, 0x02}, -1},
        {{0xff, 0x00}, {0x00, 0x01}, -1},
        {{0x00, 0x00, 0x00, 0x01}, {0xff, 0xff, 0xff, 0x00}, 1},
        // Eight bytes: first word first, each little-endian.
        {{5, 0, 0, 0, 9, 0, 0, 0}, {6, 0, 0, 0, 1, 0, 0, 0}, -1},
        {{0, 1, 0, 0, 0, 0, 0, 0}, {0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, 1},
        {{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0}, -1},
        // Other lengths: unsigned bytes from the first.
        {{0x80, 0x00, 0x00}, {0x7f, 0xff, 0xff}, 1},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
    };
    for (const auto& c : cases) {
        int r = gvm_mdb_tbl_compare(c.a.data(), c.b.data(), uint32_t(c.a.size()));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "length " << c.a.size();
    }
}

TEST(TableStoreKeys, EightByteKeysOrderByFirstWord) {
    shape s{"order", key_kind::words, 4096, 0, 8, 0, false};
    auto dir = fresh_dir("tbl-order");
    std::string name = (dir / "O").string();
    ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);
    {
        tablebuild::writer w;
        ASSERT_EQ(w.open(name), 0);
        ASSERT_EQ(w.insert(tablebuild::key_words(6, 1)), 0);
        ASSERT_EQ(w.insert(tablebuild::key_words(5, 9)), 0);
        ASSERT_EQ(w.insert(tablebuild::key_words(0x100, 0)), 0);
        ASSERT_EQ(w.close(), 0);
    }
    reader rd(name);
    ASSERT_EQ(rd.rc, 0);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const uint8_t* r; (r = gvm_mdb_tbl_next(rd.t()));) got.emplace_back(rec32(r, 4), rec32(r, 8));
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 9}, {6, 1}, {0x100, 0}}));
}

class TableStoreSmall : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fresh_dir("tbl-small");
        name = (dir / "S").string();
        shape s{"small", key_kind::words, 256, 8, 16, 0, false};
        ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);
    }
    std::filesystem::path dir;
    std::string name;
};

TEST_F(TableStoreSmall, EmptyTableFindsNothing) {
    reader rd(name);
    ASSERT_EQ(rd.rc, 0);
    auto k = tablebuild::key_words(1, 2);
    EXPECT_EQ(gvm_mdb_tbl_record_count(rd.t()), 0u);
    EXPECT_EQ(gvm_mdb_tbl_find_key(rd.t(), k.data()), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_seek_key(rd.t(), k.data(), 4), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_next(rd.t()), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_rewind(rd.t()), GVM_MDB_TBL_FAILED);
    EXPECT_EQ(gvm_mdb_tbl_field_size(rd.t(), 2), 8);
    uint8_t buf[8];
    EXPECT_EQ(gvm_mdb_tbl_get_field(rd.t(), 0, buf, sizeof buf), -1);
}

TEST_F(TableStoreSmall, SearchEdges) {
    {
        tablebuild::writer w;
        ASSERT_EQ(w.open(name), 0);
        for (uint32_t i = 1; i <= 40; ++i) ASSERT_EQ(w.insert(tablebuild::key_words(i, i * 10)), 0);
        // Inserting a present key changes nothing and makes it current.
        ASSERT_EQ(w.insert(tablebuild::key_words(7, 70)), 0);
        ASSERT_EQ(w.put_u32(0, 777), 0);
        ASSERT_EQ(w.insert(tablebuild::key_words(7, 70)), 0);
        ASSERT_EQ(gvm_mdb_tbl_record_count(w.table()), 40u);
        // The key field is not rewritable: it would break the order.
        uint8_t other[8] = {};
        EXPECT_EQ(w.put(1, other), GVM_MDB_TBL_BAD_ARG);
        ASSERT_EQ(w.close(), 0);
    }
    reader rd(name);
    ASSERT_EQ(rd.rc, 0);
    auto k = tablebuild::key_words(7, 70);
    // A table opened read-only takes no inserts.
    auto fresh = tablebuild::key_words(99, 0);
    EXPECT_EQ(gvm_mdb_tbl_insert(rd.t(), fresh.data()), GVM_MDB_TBL_FAILED);
    EXPECT_EQ(gvm_mdb_tbl_record_count(rd.t()), 40u);
    const uint8_t* r = gvm_mdb_tbl_find_key(rd.t(), k.data());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rec32(r, 0), 777u);
    // Prefix lengths outside 1 .. K.
    EXPECT_EQ(gvm_mdb_tbl_seek_key(rd.t(), k.data(), 0), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_seek_key(rd.t(), k.data(), 9), nullptr);
    // Above every key; between keys.
    auto high = tablebuild::key_words(41, 0);
    EXPECT_EQ(gvm_mdb_tbl_find_key(rd.t(), high.data()), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_seek_key(rd.t(), high.data(), 4), nullptr);
    auto gap = tablebuild::key_words(7, 71);
    EXPECT_EQ(gvm_mdb_tbl_find_key(rd.t(), gap.data()), nullptr);
    // A failed search keeps the current record.
    uint8_t buf[4];
    ASSERT_EQ(gvm_mdb_tbl_get_field(rd.t(), 0, buf, sizeof buf), 4);
    EXPECT_EQ(rec32(buf, 0), 777u);
    // Bad field indexes.
    EXPECT_EQ(gvm_mdb_tbl_get_field(rd.t(), 3, buf, sizeof buf), -1);
    EXPECT_EQ(gvm_mdb_tbl_get_field(rd.t(), -1, buf, sizeof buf), -1);
    EXPECT_EQ(gvm_mdb_tbl_field_size(rd.t(), 3), -1);
    // A variable field with no value: 289 and size 0.
    EXPECT_EQ(gvm_mdb_tbl_get_field(rd.t(), 2, buf, sizeof buf), GVM_MDB_TBL_FAILED);
    EXPECT_EQ(gvm_mdb_tbl_field_size(rd.t(), 2), 0);
    // Rewind starts the walk again.
    ASSERT_EQ(gvm_mdb_tbl_rewind(rd.t()), 0);
    r = gvm_mdb_tbl_next(rd.t());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rec32(r, 4), 1u);
}

TEST_F(TableStoreSmall, AscendingKeysRaiseTheLastEntriesAndSplitTheRoot) {
    // Keys above every stored key land at the end; with a fan-out of 8 the
    // root splits into a root of exactly two entries.
    tablebuild::writer w;
    ASSERT_EQ(w.open(name), 0);
    uint32_t nodes_before = 1;
    bool seen_split = false;
    for (uint32_t i = 0; i < 400 && !seen_split; ++i) {
        ASSERT_EQ(w.insert(tablebuild::key_words(i, 0)), 0);
        ASSERT_EQ(gvm_mdb_tbl_flush(w.table()), 0);
        auto tqx = read_all(name + ".TQX");
        uint32_t nodes = get32(tqx, gvm_tbl::H_NODE_COUNT);
        uint32_t root = get32(tqx, gvm_tbl::H_ROOT);
        // The root's last key is always the largest key.
        uint32_t count = uint32_t(tqx[root + 2] | tqx[root + 3] << 8);
        uint32_t es = 8 + 4;
        EXPECT_EQ(get32(tqx, root + 4 + (count - 1) * es + 4), i);
        if (nodes > nodes_before && tree_depth(tqx) == 2) {
            EXPECT_EQ(count, 2u);
            seen_split = true;
        }
        nodes_before = nodes;
    }
    EXPECT_TRUE(seen_split);
}

TEST(TableStoreOpen, ArgumentsFilesAndProbe) {
    auto dir = fresh_dir("tbl-open");
    std::string name = (dir / "ABCH_03C").string();
    shape s{"open", key_kind::words, 4096, 0, 8, 0, false};
    ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);
    int32_t size = gvm_mdb_tbl_probe(name.c_str());
    ASSERT_GT(size, 0);
    EXPECT_EQ(gvm_mdb_tbl_probe((name + ".TQX").c_str()), size);
    EXPECT_EQ(gvm_mdb_tbl_probe_named(name.c_str()), size);
    EXPECT_EQ(gvm_mdb_tbl_probe((dir / "NONE").c_str()), -1);

    std::vector<uint64_t> area((size_t(size) + 7) / 8);
    EXPECT_EQ(gvm_mdb_tbl_open(nullptr, area.data(), size), GVM_MDB_TBL_BAD_ARG);
    EXPECT_EQ(gvm_mdb_tbl_open(name.c_str(), area.data(), 0), GVM_MDB_TBL_BAD_ARG);
    EXPECT_EQ(gvm_mdb_tbl_open(name.c_str(), area.data(), size - 8), GVM_MDB_TBL_BAD_ARG);
    EXPECT_EQ(gvm_mdb_tbl_open((dir / "NONE").c_str(), area.data(), size), GVM_MDB_TBL_NO_FILE);
    // A name far longer than a path buffer is refused, not cut.
    EXPECT_EQ(gvm_mdb_tbl_open(std::string(400, 'x').c_str(), area.data(), size), GVM_MDB_TBL_BAD_ARG);
    std::filesystem::remove(name + ".TQD");
    EXPECT_EQ(gvm_mdb_tbl_open(name.c_str(), area.data(), size), GVM_MDB_TBL_NO_FILE);
    // Calls on an area that holds no open table do nothing.
    EXPECT_EQ(gvm_mdb_tbl_next(area.data()), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_close(area.data()), 0);

    // The named probe wants the stored own name inside the path.
    std::filesystem::rename(name + ".TQX", (dir / "OTHER.TQX"));
    EXPECT_EQ(gvm_mdb_tbl_probe_named((dir / "OTHER").c_str()), 0);
    EXPECT_EQ(gvm_mdb_tbl_probe((dir / "OTHER").c_str()), size);
}

// An upper index area too small for the table: inserts are refused once a
// split would need a node that does not fit, and everything inserted before
// stays readable.
TEST(TableStoreInsert, FullUpperAreaRefusesAndKeepsTheTable) {
    shape s{"full", key_kind::u32, 128, 5, 3, 0, false};
    auto dir = fresh_dir("tbl-full");
    std::string name = (dir / "F").string();
    ASSERT_EQ(tablebuild::create_table(name, layout_for(s)), 0);
    std::vector<uint32_t> stored;
    {
        tablebuild::writer w;
        ASSERT_EQ(w.open(name), 0);
        std::mt19937 rng(3);
        int refused = 0;
        for (int i = 0; i < 400; ++i) {
            uint32_t k = rng();
            uint8_t kb[4] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
            int rc = w.insert(kb);
            if (rc == 0) {
                if (std::find(stored.begin(), stored.end(), k) == stored.end()) stored.push_back(k);
            } else {
                EXPECT_EQ(rc, GVM_MDB_TBL_FAILED);
                ++refused;
            }
        }
        EXPECT_GT(refused, 0);
        ASSERT_EQ(w.close(), 0);
    }
    std::sort(stored.begin(), stored.end());
    reader rd(name);
    ASSERT_EQ(rd.rc, 0);
    EXPECT_EQ(gvm_mdb_tbl_record_count(rd.t()), stored.size());
    std::vector<uint32_t> walked;
    for (const uint8_t* r; (r = gvm_mdb_tbl_next(rd.t()));) walked.push_back(rec32(r, 4));
    EXPECT_EQ(walked, stored);
}

}  // namespace
