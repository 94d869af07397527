#pragma once
// Choices this system made for its own map data sets, shared by the reader
// (engine/mapdb) and the map-data builder (tools/mapbuild).  Change them only
// together with every data set built: old sets will no longer read.
//
// Scrambling of stored blocks (header byte 322).  Each mode visits the word
// positions 0, step, 2 step, ... below (block length / 4), where step and the
// key value v come from the block length as below:
//   mode 1: the 32-bit little-endian word w at the position becomes w ^ v
//   mode 2: w becomes rotl32(w + v + i, 5), i being the word's position
//   mode 3: the first byte b of the 4-byte step becomes b ^ (v >> 8 (i & 3))
//   mode 4: b becomes b + (v >> 24) + i (modulo 256)
// Blocks shorter than 4 bytes and any other mode are stored plain.
#include <cstdint>

constexpr uint32_t GVM_MDB_SCRAMBLE_KEY = 0x6B8F3A1Du;
constexpr int GVM_MDB_SCRAMBLE_ROTATE = 5;
// Mode the builder uses unless told otherwise.
constexpr int8_t GVM_MDB_SCRAMBLE_DEFAULT_MODE = 2;

constexpr uint32_t gvm_mdb_scramble_step(uint32_t length) { return 1u + (length / 4u) % 7u; }

constexpr uint32_t gvm_mdb_scramble_value(uint32_t length) { return (length * 0x9E3779B1u) ^ GVM_MDB_SCRAMBLE_KEY; }

// Check value of a data file: the 16-bit sum of 512 sample bytes (the first
// 64 and seven 64-byte windows ending at size - k size / 7, k = 6 .. 0; a
// window byte outside the file counts as 0).  A file-table entry with a
// recorded size below 1 and this check value is accepted unread.
constexpr uint16_t GVM_MDB_NO_CHECK = 0xFFFFu;

// The second value folds the same 512 bytes, in reading order, like this.
constexpr uint32_t gvm_mdb_check_mix(uint32_t acc, uint8_t byte) { return ((acc << 3) | (acc >> 29)) ^ byte; }

// Banned turns, the fourth table of a network data set (the node record
// leaves its layout open).  Entry 0 is not used; a node's bans are the
// consecutive entries from the index in bits 16-29 of the node record's
// fourth word, as many as bits 11-15 of its attribute word count.  Each
// entry: u16 the far node of the link the turn comes from, u16 the far node
// of the link it goes to, u16 that from-link and u16 that to-link (so links
// that share both ends stay apart).
constexpr int32_t GVM_TURN_BAN_SIZE = 8;
constexpr int32_t GVM_TURN_BAN_FROM_NODE = 0;
constexpr int32_t GVM_TURN_BAN_TO_NODE = 2;
constexpr int32_t GVM_TURN_BAN_FROM_LINK = 4;
constexpr int32_t GVM_TURN_BAN_TO_LINK = 6;

// Node texts (the names of special nodes and class-3 facilities), a table
// of the network data set that its records leave open.  The extension's
// table 4 (offset 16, which only the link topology set uses otherwise)
// holds (node count + 1) u32: entry n is the byte offset of node n's text
// from the start of the network data set's text area (header offset 36),
// 0 for none; entry 0 is not used.  A set without the table has no node
// texts.  Each text is UTF-16, zero-terminated, at an even offset.
constexpr int32_t GVM_NODE_TEXT_TABLE = 4;
constexpr int32_t GVM_NODE_TEXT_ENTRY_SIZE = 4;

// Sign texts (the link topology set's text area, which follows the topology
// table; a sign-table entry's text offset counts from its start, 0 for
// none) are UTF-16, zero-terminated, at even offsets, a part per travel
// direction separated by this character.
constexpr char16_t GVM_SIGN_PART_SEPARATOR = u'*';

// Point data.  The index file lies in the point-data folder, the data
// folder's "PT_DATA"; the package files it names lie beside it.  Points are
// stations: kind 1 bus, 2 metro (-1 and -2 a missing point).  The values the
// reader carries unchanged hold, in the sets this system builds:
//   point record value (offset 32): the station's number, unique in its package
//   link record: u16 line kind (the kind of the stations it serves), u16 the
//     line's number, value A the line id (line kind x 1000 + line number),
//     value B the stop's place on the line from 1, then the point numbers of
//     the stops before and after it (0xFFFFFFFF at the ends of the line)
//   package name: UTF-16, 20 units, zero-padded
constexpr const char* GVM_PT_INDEX_FILE = "ptdata.brv";
constexpr const char* GVM_PT_FOLDER = "PT_DATA";
// The second data root, where the POI indexes of the provinces lie.
constexpr const char* GVM_POI_FOLDER = "POI_DATA";
constexpr int16_t GVM_PT_KIND_BUS = 1;
constexpr int16_t GVM_PT_KIND_METRO = 2;
constexpr uint32_t GVM_PT_LINE_ID_STEP = 1000;
constexpr uint32_t GVM_PT_NO_STOP = 0xFFFFFFFFu;

// Command coordinates: the 22 hexadecimal digits of a position in an
// external navigation command are a 6-digit key part, then x and y (8 digits
// each), both combined by exclusive or with a key made of the key part, a
// caller value and a value of the main map file's header, so that a command
// made for one data set decodes outside the service box on another.  The
// commands pass GVM_NAV_COMMAND_CALLER; a caller value of 0 stands for the
// header's first value.  Header values (of the 2048-byte header): the first
// is the default position's x plus its y, the second the sum of the 32
// bytes of the data set's name.
constexpr uint32_t GVM_NAV_COMMAND_CALLER = 0x54E2C0A7u;
constexpr int GVM_MDB_COORD_TEXT_DIGITS = 22;

constexpr uint32_t gvm_mdb_coord_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
constexpr uint32_t gvm_mdb_coord_header_a(const uint8_t* header) {
    return gvm_mdb_coord_le32(header + 352) + gvm_mdb_coord_le32(header + 356);
}
constexpr uint32_t gvm_mdb_coord_header_b(const uint8_t* header) {
    uint32_t sum = 0;
    for (int i = 0; i < 32; ++i) sum += header[192 + i];
    return sum;
}
constexpr uint32_t gvm_mdb_coord_key(uint32_t part, uint32_t caller, uint32_t header_b) {
    uint32_t k = (part + 0x3C6EF372u) * 0x9E3779B1u;
    k ^= (caller ^ 0x5BD1E995u) * 0x85EBCA77u;
    k ^= (header_b + 0x27D4EB2Fu) * 0xC2B2AE3Du;
    return k ^ (k >> 15);
}

// Stored pictures of an image set (storage byte not 0) are scrambled when
// the set's key (the u32 at 16 of its record 0) is not 0.  With k the key's
// low byte and i a byte's position in the picture's data, the stored byte is
// rotl8(plain ^ pad(k, i), 3); descrambling takes rotr8 and the same pad.
// The length never changes.
constexpr uint8_t gvm_image_scramble_pad(uint8_t key, uint32_t i) {
    return static_cast<uint8_t>(key * 0x2Du + i * 0x9Bu + (i >> 8) * 0x11u + 0x5Au);
}
constexpr uint8_t gvm_image_scramble_byte(uint8_t key, uint32_t i, uint8_t plain) {
    const auto v = static_cast<uint8_t>(plain ^ gvm_image_scramble_pad(key, i));
    return static_cast<uint8_t>((v << 3) | (v >> 5));
}
constexpr uint8_t gvm_image_descramble_byte(uint8_t key, uint32_t i, uint8_t stored) {
    const auto v = static_cast<uint8_t>((stored >> 3) | (stored << 5));
    return static_cast<uint8_t>(v ^ gvm_image_scramble_pad(key, i));
}
static_assert(gvm_image_descramble_byte(7, 300, gvm_image_scramble_byte(7, 300, 0xA5)) == 0xA5);
