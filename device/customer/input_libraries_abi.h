#pragma once
// What the program and the two input libraries of the program folder hand
// each other: the handwriting recogniser "BrenvoraRWRH.dll" of the writing
// panels and the association library "Phrase2.dll" of the candidate keys.
// Names, procedure types and records only: the stand-in libraries
// (stubs/handwriting, stubs/phrase) include this header and nothing else of
// the program.
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// The handwriting recogniser.

// One point of ink in panel pixels.  In an ink, (-1, -1) ends a stroke and
// (-2, -2) ends the ink; in the recogniser's stroke answers a point whose x
// is -1 ends the stroke.
struct gvm_hwr_point {
    int16_t x;
    int16_t y;
};
static_assert(sizeof(gvm_hwr_point) == 4);
constexpr int16_t GVM_HWR_STROKE_END = -1;
constexpr int16_t GVM_HWR_INK_END = -2;

inline constexpr char GVM_HWR_LIBRARY[] = "BrenvoraRWRH.dll";
// Looked up in this order; all five must be there.
inline constexpr char GVM_HWR_INITIALIZE[] = "HWRInitialize";
inline constexpr char GVM_HWR_RELEASE[] = "HWRRelease";
inline constexpr char GVM_HWR_RAM_SIZE[] = "GetRAMSize";
inline constexpr char GVM_HWR_POS[] = "POS";
inline constexpr char GVM_HWR_SUB[] = "SUB";

// The work memory the program allocates (GetRAMSize() + 1 bytes, aligned as
// malloc aligns) belongs to the recogniser from HWRInitialize to HWRRelease;
// the pointers POS and SUB return point into it and stay valid until the
// next call with the same work memory.
using gvm_hwr_initialize_fn = int32_t (*)(void* work, int32_t, int32_t, int32_t);
using gvm_hwr_release_fn = int32_t (*)(void* work);
using gvm_hwr_ram_size_fn = int32_t (*)();
// The stroke step: the stroke that starts at `stroke` (ended by (-1, -1)
// or (-2, -2)) thinned to the points the recogniser keeps, ended by a
// point whose x is -1; null for no work memory or an empty stroke.
using gvm_hwr_pos_fn = const gvm_hwr_point* (*)(void* work, const gvm_hwr_point* stroke);
// Recognises an ink: the answer is the candidate count n, then n UTF-16
// codes, best first (n at most `max`).
using gvm_hwr_sub_fn = const int16_t* (*)(void* work, int32_t character_sets, int32_t max, const gvm_hwr_point* ink);

// Every character set the recogniser knows.
constexpr int32_t GVM_HWR_ALL_SETS = 511;
// The stroke step keeps at most this many points a stroke, and drops a
// point within this many pixels (on both axes) of the last one it kept.
constexpr int GVM_HWR_STROKE_POINTS = 64;
constexpr int GVM_HWR_THIN_PIXELS = 3;
// SUB answers at most this many candidates, whatever `max` asks.
constexpr int GVM_HWR_MAX_ANSWER = 64;
// Neither procedure reads more points than this of one ink or stroke.
constexpr int GVM_HWR_MAX_INK_POINTS = 4096;

// ---------------------------------------------------------------------------
// The association library: procedure 1 of "Phrase2.dll", exported under one
// fixed name.  Writes the characters that commonly follow `character`,
// most common first, at most capacity - 1 of them and a 0, and returns how
// many it wrote (0 for none, or for a capacity below 1).  `mode` is 1.

inline constexpr char GVM_PHRASE_LIBRARY[] = "Phrase2.dll";
inline constexpr char GVM_PHRASE_FOLLOWING[] = "PhraseFollowing";
using gvm_phrase_following_fn = int32_t (*)(char16_t character, int32_t capacity, char16_t* output, int32_t mode);
// The data file the library answers from, in the program folder.
inline constexpr char GVM_PHRASE_DATA[] = "Phrase2.dat";
