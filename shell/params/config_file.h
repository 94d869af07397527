#pragma once
// The system configuration file as it lies on the storage: the layout, the
// scrambling key and the combination of the scrambler.  The reader
// (shell/params/config.cpp) and the builder (tools/configbuild) both take them from
// here, so a file written by one is always read by the other.
//
//   offset 0   4 bytes  not read (the builder writes "GVMC")
//   offset 4   i32      field count (191 accepted; above 250 = no file)
//   offset 8   40 bytes not read (zero)
//   offset 48  40003    scrambled field text: pairs of hexadecimal digits
//
// The first pair opens the chain; every further pair p[i] gives one byte of
// field text:  text = p[i] ^ key[k] ^ rotl(p[i-1], 3), with the key used
// cyclically up to its first zero byte.  The rotation keeps a run of equal
// text bytes (the zero padding of the fields) from showing the key.
#include <cstddef>
#include <cstdint>

constexpr size_t GVM_CONFIG_HEADER_SIZE = 48;
constexpr size_t GVM_CONFIG_STORED_SIZE = 40003;
constexpr size_t GVM_CONFIG_FIELD_SIZE = 80;
// 20001 pairs: the opening pair and 20000 bytes of field text (250 fields).
constexpr size_t GVM_CONFIG_TEXT_SIZE = (GVM_CONFIG_STORED_SIZE / 2 - 1);
constexpr int GVM_CONFIG_MAX_FIELDS = static_cast<int>(GVM_CONFIG_TEXT_SIZE / GVM_CONFIG_FIELD_SIZE);
constexpr int GVM_CONFIG_FIELD_COUNT = 191;
constexpr int GVM_CONFIG_KEY_FIELD = 128;  // first of the 63 key codes
constexpr int GVM_CONFIG_KEY_COUNT = 63;
constexpr size_t GVM_CONFIG_KEY_SIZE = 20;

// The two stored constants of the key: 4 bytes and 2 bytes, little-endian,
// none of them zero (a zero byte would end the key early).
constexpr uint32_t GVM_CONFIG_KEY_WORD = 0x5B3C9D71u;
constexpr uint16_t GVM_CONFIG_KEY_HALF = 0xE42Au;

// The 20-byte key: the word's four bytes, the half-word's two, then zeros.
constexpr void gvm_config_key_bytes(uint8_t key[GVM_CONFIG_KEY_SIZE]) {
    for (size_t i = 0; i < GVM_CONFIG_KEY_SIZE; ++i) key[i] = 0;
    for (int i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(GVM_CONFIG_KEY_WORD >> (8 * i));
    key[4] = static_cast<uint8_t>(GVM_CONFIG_KEY_HALF);
    key[5] = static_cast<uint8_t>(GVM_CONFIG_KEY_HALF >> 8);
}

constexpr uint8_t gvm_config_chain(uint8_t previous_pair) {
    return static_cast<uint8_t>((previous_pair << 3) | (previous_pair >> 5));
}

// One step of the unscrambler and its inverse.
constexpr uint8_t gvm_config_unscramble(uint8_t pair, uint8_t key_byte, uint8_t previous_pair) {
    return static_cast<uint8_t>(pair ^ key_byte ^ gvm_config_chain(previous_pair));
}
constexpr uint8_t gvm_config_scramble(uint8_t text, uint8_t key_byte, uint8_t previous_pair) {
    return static_cast<uint8_t>(text ^ key_byte ^ gvm_config_chain(previous_pair));
}

// The value of the opening pair the builder writes (any value reads).
constexpr uint8_t GVM_CONFIG_OPENING_PAIR = 0xA7;

// The fixed screen sizes of the resolution ids (field 6).  The reader sizes
// the screen by them and the builder writes one file per size's folder.
struct gvm_config_resolution {
    int id;
    int width;
    int height;
};
inline constexpr gvm_config_resolution GVM_CONFIG_RESOLUTIONS[] = {
    {0, 240, 320}, {1, 320, 240}, {2, 400, 234}, {3, 480, 234}, {4, 640, 480},
    {5, 800, 480}, {6, 480, 272}, {7, 400, 240}, {8, 240, 292}, {11, 480, 240}};

// The resolution folder of a screen, larger side first: "RES_800x480_H".
constexpr const char* GVM_CONFIG_RES_FOLDER_FORMAT = "RES_%dx%d_H";
constexpr const char* GVM_CONFIG_RES_FILE_NAME = "NaviConfig.dll";
