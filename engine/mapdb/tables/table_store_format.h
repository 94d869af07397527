#pragma once
// On-disk layout of a table-store table: the index file ".TQX" and the data
// file ".TQD".  The reader (table_store.cpp) and the writers (the insertion
// code and tools/tablebuild) share these numbers, including the values a new
// empty table starts with and the working-area size its header states.
//
// Index file: a 4096-byte header with the field descriptors from byte 128,
// the upper index area of U bytes (nodes of S = (K + 4) * F + 4 bytes), then
// page groups of G = F * P bytes (one branch page, F - 1 leaf pages).
// Everything is little-endian.
#include <cstdint>

namespace gvm_tbl {

constexpr uint32_t HEADER_SIZE = 4096;

// Header fields (byte offsets).
constexpr uint32_t H_FIELD_COUNT = 20;  // i32 n
constexpr uint32_t H_KEY_SIZE = 24;     // u32 K
constexpr uint32_t H_KEY_OFFSET = 28;   // u32 key offset inside a record
constexpr uint32_t H_OWN_NAME = 32;     // 32 bytes, 8-bit text
constexpr uint32_t OWN_NAME_SIZE = 32;
constexpr uint32_t H_GROUP_SIZE = 64;    // u32 G
constexpr uint32_t H_AREA_SIZE = 72;     // i32 working-area size
constexpr uint32_t H_FANOUT = 80;        // i32 F
constexpr uint32_t H_ROOT = 84;          // u32 root upper node, NONE when empty
constexpr uint32_t H_FIRST_GROUP = 88;   // u32 first page group in key order
constexpr uint32_t H_RECORD_COUNT = 96;  // u32
constexpr uint32_t H_PAGE_SIZE = 100;    // u32 P
constexpr uint32_t H_UPPER_SIZE = 104;   // u32 U
constexpr uint32_t H_GROUP_COUNT = 108;  // u32 page groups allocated
constexpr uint32_t H_NODE_COUNT = 116;   // u32 upper nodes allocated
constexpr uint32_t H_DESCRIPTORS = 128;

constexpr uint32_t DESCRIPTOR_SIZE = 32;
constexpr uint32_t D_TYPE = 0;                                               // i8
constexpr uint32_t D_LENGTH = 2;                                             // i16 (types 1 and 9)
constexpr uint32_t D_OFFSET = 8;                                             // i16
constexpr int MAX_FIELDS = (HEADER_SIZE - H_DESCRIPTORS) / DESCRIPTOR_SIZE;  // 124
static_assert(MAX_FIELDS == 124);

// Field types whose record bytes are {u32 offset, u32 length} of a value in
// the data file.
constexpr int8_t TYPE_VAR_A = 5;
constexpr int8_t TYPE_VAR_B = 6;

constexpr uint32_t NONE = 0xFFFFFFFFu;

// Upper index node and branch page: u8 flag, u8 unused, i16 count, then
// entries {u32 child, K key bytes}.  A branch page ends in an 8-byte trailer
// {u32 count, u32 next page group}; a leaf page in a 12-byte trailer
// {u32 bytes used, i32 bytes free, i16 count, u16 0}.
constexpr uint32_t NODE_COUNT = 2;
constexpr uint32_t NODE_ENTRIES = 4;
constexpr uint32_t BRANCH_TRAILER = 8;
constexpr uint32_t LEAF_TRAILER = 12;

// A descent goes through at most this many upper levels.
constexpr int MAX_DEPTH = 16;

// Bounds a header must meet before anything is sized from it.
constexpr uint32_t MIN_PAGE_SIZE = 64;
constexpr uint32_t MAX_PAGE_SIZE = 65536;
constexpr uint32_t MIN_FANOUT = 4;
// The largest working area a table may ask for; a header asking for more is
// taken as damaged.
constexpr int32_t MAX_AREA_SIZE = 64 << 20;

// The working area: room for the context record, then the header copy, the
// upper index copy, four pages (branch, leaf, spare, data) and the search
// key.  The context record is given a fixed allowance so the size is a
// function of the file alone and the same on every build.
constexpr uint32_t CONTEXT_ALLOWANCE = 1024;

constexpr uint64_t area_need(uint32_t key_size, uint32_t page_size, uint32_t upper_size) {
    uint64_t n = uint64_t{CONTEXT_ALLOWANCE} + HEADER_SIZE + upper_size + 4ull * page_size + key_size;
    return (n + 7) & ~uint64_t{7};
}

constexpr uint32_t node_size(uint32_t key_size, uint32_t fanout) { return (key_size + 4) * fanout + 4; }

// A new empty table: no root, the first page group already counted (new
// groups go at 4096 + U + count * G), no upper nodes, the first page group
// offset left at NONE (meaning 4096 + U), and the working-area size that
// area_need gives.  Header bytes 0..19 and every byte not listed stay 0.
constexpr uint32_t EMPTY_GROUP_COUNT = 1;
constexpr uint32_t EMPTY_NODE_COUNT = 0;

// Defaults a builder uses when its caller does not choose: 4096-byte pages,
// a fan-out of at most 64 (smaller when a leaf of F - 1 records or a branch
// of F entries would not fit a page) and room for 64 upper nodes.  The data
// file starts with one page of zeros that the reader loads as its data page;
// values are appended after it.
constexpr uint32_t DEFAULT_PAGE_SIZE = 4096;
constexpr uint32_t DEFAULT_MAX_FANOUT = 64;
constexpr uint32_t DEFAULT_UPPER_NODES = 64;

// The largest fan-out a page of P bytes allows for keys of K bytes and
// records of R bytes: a branch page holds F entries and its trailer, and a
// leaf must take F - 1 records, the most it holds between splits.
constexpr uint32_t max_fanout(uint32_t key_size, uint32_t record_size, uint32_t page_size) {
    if (page_size < NODE_ENTRIES + BRANCH_TRAILER + LEAF_TRAILER || record_size == 0) return 0;
    uint32_t by_branch = (page_size - NODE_ENTRIES - BRANCH_TRAILER) / (key_size + 4);
    uint32_t by_leaf = (page_size - LEAF_TRAILER) / record_size + 1;
    return by_branch < by_leaf ? by_branch : by_leaf;
}

}  // namespace gvm_tbl
