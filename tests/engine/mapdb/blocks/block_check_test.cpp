// Damaged data sets: every offset and count a block states, pushed past its
// end, is refused at load with 211 and nothing is cached.
#include <functional>

#include "tests/engine/mapdb/blocks/blocks_fixture.h"

using namespace blocks_test;

namespace {

// These helpers take byte offsets and do no bounds check. The test asserts a size above 72 bytes
// before any of them runs.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return gvm_get_u16(&b[at]); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return gvm_get_u32(&b[at]); }
void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u16(&b[at], v); }
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u32(&b[at], v); }
// The 16-bit word at byte 46 is the offset of the layer table, and each record takes 20 bytes.
// With the table at 52, layer 1 starts at 72.
size_t layer_rec(const std::vector<uint8_t>& b, size_t i) { return u16(b, 46) + 20 * i; }
// Bytes 16 to 19 of a layer record hold the offset of its first element, counted from the start of
// the set.
size_t first_element(const std::vector<uint8_t>& b, size_t layer) { return u32(b, layer_rec(b, layer) + 16); }
uint32_t size_of(const std::vector<uint8_t>& b) { return static_cast<uint32_t>(b.size()); }

// One way to damage a set. The function edits the bytes in place and keeps their number, so only a
// stated value disagrees with the size.
struct damage {
    const char* what;
    int32_t kind;  // data kind of the damaged set
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Block type, parcel, data class and slot of each damaged kind.
struct place {
    uint32_t type;
    uint32_t parcel;
    // Class and slot find the raw bytes inside the model, while type and parcel are what the open
    // call needs.
    int32_t data_class;
    int32_t slot;
};
// Data kinds and block types are numbered differently: kind 3 is reached through type 4, in slot 1
// of class 1. The default branch serves kind 7.
place place_of(int32_t kind) {
    switch (kind) {
        case 0:
            return {0, centre(), 0, 0};
        case 2:
            return {2, centre(), 1, 0};
        case 3:
            return {4, centre(), 1, 1};
        case 4:
            // Expansion sets are taken from the level-3 parcel, as the level-2 one has none.
            return {6, centre(3), 1, 2};
        case 5:
            return {5, centre(), 1, 2};
        case 6:
            return {3, centre(), 2, 0};
        default:
            return {8, centre(), 4, 0};
    }
}

// Each row breaks one field. The row for a name without its end overwrites the last two bytes with
// 'xx' and points the name at them, so no zero unit follows before the set ends. Values such as
// 0x8000 and 0xFFFF are negative when read as signed 16-bit counts.
const damage k_damages[] = {
    {"layer table past the end", 0, [](auto& b) { set16(b, 46, size_of(b) - 10); }},
    {"layer count past the end", 0, [](auto& b) { set16(b, 40, 3000); }},
    {"negative layer count", 0, [](auto& b) { set16(b, 40, 0x8000); }},
    {"first element past the end", 0, [](auto& b) { set32(b, layer_rec(b, 0) + 16, size_of(b) + 1); }},
    {"element count past the end", 0, [](auto& b) { set32(b, layer_rec(b, 1) + 8, 1000); }},
    {"line point count past the end", 0, [](auto& b) { set16(b, first_element(b, 1), 0xFFF0); }},
    {"named point tail past the end", 0, [](auto& b) { set16(b, first_element(b, 3) + 8, 30000); }},
    {"named point tail too short for its value", 0, [](auto& b) { set16(b, first_element(b, 3) + 8, 2); }},
    {"point area past the end", 2, [](auto& b) { set32(b, 32, size_of(b) + 4); }},
    {"text area past the end", 2, [](auto& b) { set32(b, 36, size_of(b) + 2); }},
    {"road points past the end", 2, [](auto& b) { set32(b, first_element(b, 0) + 16, 0x7FFFFFF0); }},
    {"road point count past the end", 2, [](auto& b) { set16(b, first_element(b, 0) + 2, 30000); }},
    {"road name without its end", 2,
     [](auto& b) {
         b[b.size() - 1] = b[b.size() - 2] = 'x';
         set16(b, first_element(b, 0) + 20, size_of(b) - 2 - u32(b, 36));
     }},
    {"road name off its unit", 2, [](auto& b) { set16(b, first_element(b, 0) + 20, 1); }},
    {"road table past the end", 2, [](auto& b) { set16(b, 42, 100); }},
    {"record table at the end", 2, [](auto& b) { set32(b, 28, size_of(b) - 8); }},
    {"link count past the end", 3, [](auto& b) { set16(b, 52 + 28, 30000); }},
    {"negative link count", 3, [](auto& b) { set16(b, 52 + 28, 0xFFFF); }},
    {"node table past the end", 3, [](auto& b) { set32(b, 52 + 4, size_of(b) + 100); }},
    {"node count past the end", 3, [](auto& b) { set16(b, 52 + 30, 60000); }},
    {"topology count past the end", 5, [](auto& b) { set16(b, 52 + 28, 20000); }},
    {"expansion heads past the end", 4, [](auto& b) { set16(b, 42, 5000); }},
    {"picture table past the end", 7, [](auto& b) { set16(b, 42, 3000); }},
    {"POI layer past the end", 6, [](auto& b) { set32(b, layer_rec(b, 1) + 8, 50); }},
};

}  // namespace

TEST(BlockCheck, DamagedDataSetsAreRefusedAndNotCached) {
    for (const damage& d : k_damages) {
        SCOPED_TRACE(d.what);
        // A fresh model for each row keeps the damages from adding up.
        mapbuild_model m = mapbuild_complete_model(0);
        const place p = place_of(d.kind);
        // The slot is a reference into the model, so the edited bytes must be written back before
        // the set is built from it.
        auto& slot = m.classes[static_cast<size_t>(p.data_class)].parcels[p.parcel][static_cast<size_t>(p.slot)];
        std::vector<uint8_t> bytes = slot;
        // A set of 72 bytes or less counts as no data and passes unread, so a smaller sample would
        // make the damage pointless.
        ASSERT_GT(bytes.size(), 72u);
        d.apply(bytes);
        slot = bytes;
        blocks_set set{"damage", m};
        // The second attempt must be refused as well. Had the first left an entry behind, this
        // open could be answered from the cache.
        for (int32_t attempt = 0; attempt < 2; ++attempt) {
            gvm_mdb_block b{};
            EXPECT_EQ(gvm_mdb_open_block(p.parcel, p.type, &b), GVM_MDB_INDEX_BAD);
            EXPECT_EQ(b.data, nullptr);
            EXPECT_EQ(gvm_mdb_cache_find(set.state(), p.parcel, d.kind), nullptr);
        }
        // Only the damaged set is refused.
        gvm_mdb_block other{};
        EXPECT_EQ(gvm_mdb_open_block(centre(), GVM_BLOCK_BACKGROUND2, &other), 0);
        gvm_mdb_close_block(&other);
    }
}

TEST(BlockCheck, EveryBuiltKindPasses) {
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        // Kind 4 is built for a level-3 parcel and the others for level 2.
        const auto b = mapbuild_data_set_bytes(mapbuild_sample_data_set(centre(kind == 4 ? 3 : 2), kind, 9));
        EXPECT_EQ(gvm_mdb_check_data_set(kind, b.data(), static_cast<int32_t>(b.size())), 0) << kind;
    }
    // The 40 bytes are all 0xEE, so a check that read them would meet absurd counts and offsets.
    // The length alone decides the answer of 0.
    const std::vector<uint8_t> tiny(40, 0xEE);
    EXPECT_EQ(gvm_mdb_check_data_set(0, tiny.data(), 40), 0) << "72 bytes or less: no data, never read";
    EXPECT_EQ(gvm_mdb_check_data_set(18, tiny.data(), 3), GVM_MDB_INDEX_BAD) << "a link map needs its count word";
}
