// Damaged table files: a bad header is refused at open with its code, and
// damage inside the tree ends searches, walks and inserts cleanly (the
// sanitizers watch every read): what a search hands out is a record of the
// working area with the key it was asked for, and no walk goes on past
// what the file can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "table_fixture.h"

using namespace tstest;

namespace {

constexpr uint32_t k_page = 256, k_fanout = 8, k_nodes = 64;

class DamagedTable : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fresh_dir("tbl-damage");
        name = (dir / "D").string();
        tablebuild::layout lay;
        lay.fields = {{0}, {3}, {5}};
        lay.key_field = 1;
        lay.page_size = k_page;
        lay.fanout = k_fanout;
        lay.upper_nodes = k_nodes;
        ASSERT_EQ(tablebuild::create_table(name, lay), 0);
        tablebuild::writer w;
        ASSERT_EQ(w.open(name), 0);
        std::mt19937 rng(5);
        for (int i = 0; i < 300; ++i) {
            keys.push_back(tablebuild::key_words(rng() % 1000, rng()));
            ASSERT_EQ(w.insert(keys.back()), 0);
            uint8_t v[3] = {1, 2, 3};
            ASSERT_EQ(w.put(2, v), 0);
        }
        ASSERT_EQ(w.close(), 0);
        good = read_all(name + ".TQX");
        area_size = gvm_mdb_tbl_probe(name.c_str());
        ASSERT_GT(area_size, 0);
    }

    int open_with(const std::vector<uint8_t>& tqx, std::vector<uint64_t>& area, bool read_only = true) {
        write_all(name + ".TQX", tqx);
        area.assign(size_t(area_size) / 8 + 1, 0);
        return gvm_mdb_tbl_open_mode(name.c_str(), area.data(), area_size, read_only);
    }

    // Everything a reader may do on the table open in `t`, whose index file
    // is `tqx`.  Every record handed out lies in the working area; one found
    // by key carries that key, one sought by a prefix that prefix (at the
    // key place the header gives); a walk ends within the records the file
    // could hold at all.  Returns the records the walk gave.
    uint32_t exercise(void* t, const std::vector<uint8_t>& tqx) {
        const uint32_t key_size = get32(tqx, gvm_tbl::H_KEY_SIZE);
        const uint32_t key_offset = get32(tqx, gvm_tbl::H_KEY_OFFSET);
        const auto* area = static_cast<const uint8_t*>(t);
        auto in_area = [&](const uint8_t* r) { return r >= area && r + key_offset + key_size <= area + area_size; };
        const uint32_t most = uint32_t((tqx.size() - gvm_tbl::HEADER_SIZE) / key_size);
        uint32_t walked = 0;
        for (const uint8_t* r; walked <= most && (r = gvm_mdb_tbl_next(t)) != nullptr; ++walked)
            EXPECT_TRUE(in_area(r)) << "record " << walked << " of the walk";
        EXPECT_LE(walked, most) << "the walk went on past what the file holds";
        uint8_t buf[16];
        for (size_t i = 0; i < keys.size(); i += 7) {
            const uint8_t* key = keys[i].data();
            if (const uint8_t* r = gvm_mdb_tbl_find_key(t, key)) {
                EXPECT_TRUE(in_area(r)) << "key " << i;
                if (in_area(r)) {
                    EXPECT_EQ(std::memcmp(r + key_offset, key, key_size), 0) << "key " << i;
                }
                gvm_mdb_tbl_get_field(t, 2, buf, sizeof buf);
                gvm_mdb_tbl_field_size(t, 2);
            }
            for (int n = 0; n < 50; ++n) {
                const uint8_t* r = n == 0 ? gvm_mdb_tbl_seek_key(t, key, 4) : gvm_mdb_tbl_next_same_key(t);
                if (!r) break;
                EXPECT_TRUE(in_area(r)) << "key " << i << " hit " << n;
                if (in_area(r)) {
                    EXPECT_EQ(std::memcmp(r + key_offset, key, 4), 0) << "key " << i << " hit " << n;
                }
            }
        }
        gvm_mdb_tbl_rewind(t);
        return walked;
    }

    std::filesystem::path dir;
    std::string name;
    std::vector<std::vector<uint8_t>> keys;
    std::vector<uint8_t> good;
    int32_t area_size = 0;
};

TEST_F(DamagedTable, BadHeadersAreRefusedAtOpen) {
    using namespace gvm_tbl;
    struct header_case {
        const char* what;
        uint32_t offset;
        uint32_t value;
    };
    uint32_t upper = get32(good, H_UPPER_SIZE);
    const header_case cases[] = {
        {"no fields", H_FIELD_COUNT, 0},
        {"more descriptors than the header holds", H_FIELD_COUNT, 125},
        {"negative field count", H_FIELD_COUNT, 0xFFFFFFFF},
        {"key size matching no field", H_KEY_SIZE, 5},
        {"key size zero", H_KEY_SIZE, 0},
        {"key offset off a field", H_KEY_OFFSET, 3},
        {"group size not F x P", H_GROUP_SIZE, k_fanout * k_page + 1},
        {"fan-out below 4", H_FANOUT, 3},
        {"fan-out beyond a page", H_FANOUT, 100000},
        {"page size zero", H_PAGE_SIZE, 0},
        {"page size huge", H_PAGE_SIZE, 1u << 24},
        {"upper area huge", H_UPPER_SIZE, 0x7FFFFFFF},
        {"root between nodes", H_ROOT, HEADER_SIZE + 1},
        {"root beyond the nodes allocated", H_ROOT, HEADER_SIZE + upper - 8},
        {"first page group off a group", H_FIRST_GROUP, HEADER_SIZE + upper + 5},
        {"more nodes than the area holds", H_NODE_COUNT, k_nodes + 1},
        {"groups beyond 32-bit offsets", H_GROUP_COUNT, 0x10000000},
        {"more records than the pages hold", H_RECORD_COUNT, 0xFFFFFFFF},
        {"negative descriptor length", H_DESCRIPTORS + 32 * 1 + 0, 0xFFFF8001},  // type 1, length -32767
    };
    for (const auto& c : cases) {
        auto bad = good;
        set32(bad, c.offset, c.value);
        std::vector<uint64_t> area;
        int rc = open_with(bad, area);
        EXPECT_NE(rc, 0) << c.what;
        EXPECT_TRUE(rc == GVM_MDB_TBL_FAILED || rc == GVM_MDB_TBL_BAD_ARG) << c.what << ": " << rc;
        if (rc == 0) gvm_mdb_tbl_close(area.data());
    }
    // Short files.
    for (size_t len : {size_t(100), size_t(HEADER_SIZE + 10)}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
        std::vector<uint64_t> area;
        EXPECT_EQ(open_with(cut, area), GVM_MDB_TBL_FAILED) << len;
    }
    // A working-area size beyond reason is no table to the probe.
    auto bad = good;
    set32(bad, H_AREA_SIZE, 0x7FFFFFFF);
    write_all(name + ".TQX", bad);
    EXPECT_EQ(gvm_mdb_tbl_probe(name.c_str()), 0);
    set32(bad, H_AREA_SIZE, 0);
    write_all(name + ".TQX", bad);
    EXPECT_EQ(gvm_mdb_tbl_probe(name.c_str()), 0);
}

TEST_F(DamagedTable, UpperNodeCycleStopsAtTheDepthLimit) {
    using namespace gvm_tbl;
    auto bad = good;
    uint32_t root = get32(bad, H_ROOT);
    // Every entry of the root names the root itself.
    uint32_t n = uint32_t(bad[root + 2] | bad[root + 3] << 8);
    for (uint32_t i = 0; i < n; ++i) set32(bad, root + 4 + i * 12, root);
    std::vector<uint64_t> area;
    ASSERT_EQ(open_with(bad, area, false), 0);
    EXPECT_EQ(gvm_mdb_tbl_find_key(area.data(), keys[0].data()), nullptr);
    EXPECT_EQ(gvm_mdb_tbl_insert(area.data(), keys[0].data()), GVM_MDB_TBL_BAD_NODE);
    exercise(area.data(), bad);
    gvm_mdb_tbl_close(area.data());
}

TEST_F(DamagedTable, CountsBeyondTheirPagesEndSearches) {
    using namespace gvm_tbl;
    uint32_t root = get32(good, H_ROOT);
    uint32_t first = HEADER_SIZE + get32(good, H_UPPER_SIZE);
    struct count_case {
        const char* what;
        uint32_t offset;
        uint16_t value;
    };
    const count_case cases[] = {
        {"root count beyond the fan-out", root + 2, k_fanout + 1},
        {"root count zero", root + 2, 0},
        {"branch count beyond its pages", first + 2, k_fanout},
        {"leaf count beyond its page", first + k_page + k_page - 4, 200},
        {"negative leaf count", first + k_page + k_page - 4, 0x8000},
    };
    for (const auto& c : cases) {
        auto bad = good;
        bad[c.offset] = uint8_t(c.value);
        bad[c.offset + 1] = uint8_t(c.value >> 8);
        std::vector<uint64_t> area;
        int rc = open_with(bad, area, false);
        if (rc != 0) continue;  // the first leaf is read at open
        EXPECT_LE(exercise(area.data(), bad), get32(good, H_RECORD_COUNT)) << c.what;
        gvm_mdb_tbl_insert(area.data(), keys[1].data());
        gvm_mdb_tbl_close(area.data());
    }
}

TEST_F(DamagedTable, GroupChainCycleEndsTheWalk) {
    using namespace gvm_tbl;
    auto bad = good;
    uint32_t first = HEADER_SIZE + get32(bad, H_UPPER_SIZE);
    set32(bad, first + k_page - 4, first);  // the first group's next is itself
    std::vector<uint64_t> area;
    ASSERT_EQ(open_with(bad, area), 0);
    uint32_t steps = 0;
    while (gvm_mdb_tbl_next(area.data()) && steps < 100000) ++steps;
    EXPECT_LE(steps, get32(good, H_RECORD_COUNT));
    gvm_mdb_tbl_close(area.data());
}

TEST_F(DamagedTable, RandomDamageFailsCleanly) {
    std::mt19937 rng(11);
    for (int round = 0; round < 150; ++round) {
        auto bad = good;
        int flips = 1 + int(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            // Mostly the tree, sometimes the header's shape fields.
            size_t at = rng() % 4 == 0 ? 20 + rng() % 100 : gvm_tbl::HEADER_SIZE + rng() % (bad.size() - 4096);
            bad[at] = uint8_t(rng());
        }
        std::vector<uint64_t> area;
        bool writable = round % 2 == 1;
        if (open_with(bad, area, !writable) != 0) continue;
        exercise(area.data(), bad);
        if (writable)
            for (int i = 0; i < 20; ++i)
                gvm_mdb_tbl_insert(area.data(), tablebuild::key_words(rng() % 1000, rng()).data());
        gvm_mdb_tbl_close(area.data());
    }
}

}  // namespace
