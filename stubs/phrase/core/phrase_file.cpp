// Reader of "Phrase2.dat" (layout in phrase_file.h).
#include "stubs/phrase/core/phrase_file.h"

#include <cstring>

namespace {

// Built byte by byte because an odd notice length puts entries and characters at odd addresses.
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// The view is cleared first, so a failed open leaves it empty. On success it points into `data`,
// which must outlive it.
bool gvm_phrase_file_open(const uint8_t* data, size_t size, gvm_phrase_file* file) {
    *file = {};
    if (!data || size < GVM_PHRASE_HEADER_SIZE || std::memcmp(data, GVM_PHRASE_MAGIC, 4) != 0 ||
        u16_at(data + 4) != GVM_PHRASE_VERSION)
        return false;
    const size_t notice = u16_at(data + 6);
    const uint64_t entries = u32_at(data + 8), characters = u32_at(data + 12);
    // In 64 bits even the largest 32-bit counts can't wrap. A 10-byte notice, 2 entries and 5
    // characters need 16 + 10 + 16 + 10 = 52 bytes; a longer file is refused as well as a shorter
    // one.
    const uint64_t want = GVM_PHRASE_HEADER_SIZE + notice + entries * GVM_PHRASE_ENTRY_SIZE + characters * 2;
    if (want != size) return false;
    const uint8_t* index = data + GVM_PHRASE_HEADER_SIZE + notice;
    for (uint64_t e = 0; e < entries; ++e) {
        const uint8_t* entry = index + e * GVM_PHRASE_ENTRY_SIZE;
        // The binary search in gvm_phrase_file_following relies on this strict order; a repeated
        // key fails too.
        if (e > 0 && u16_at(entry) <= u16_at(entry - GVM_PHRASE_ENTRY_SIZE)) return false;
        // Widened before adding, so a `first` near 2^32 can't wrap past the check. The lookup
        // reads its characters without another bounds check.
        if (uint64_t{u32_at(entry + 4)} + u16_at(entry + 2) > characters) return false;
    }
    file->notice = std::string_view(reinterpret_cast<const char*>(data + GVM_PHRASE_HEADER_SIZE), notice);
    file->entries = index;
    file->characters = index + entries * GVM_PHRASE_ENTRY_SIZE;
    file->entry_count = static_cast<uint32_t>(entries);
    file->character_count = static_cast<uint32_t>(characters);
    return true;
}

int gvm_phrase_file_following(const gvm_phrase_file& file, char16_t lead, char16_t* output, int capacity) {
    if (!output || capacity < 1) return 0;
    output[0] = 0;
    uint32_t low = 0, high = file.entry_count;
    // The key, if present, lies in [low, high); an empty table skips the loop.
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const uint16_t key = u16_at(file.entries + size_t{mid} * GVM_PHRASE_ENTRY_SIZE);
        if (key == lead) {
            const uint8_t* entry = file.entries + size_t{mid} * GVM_PHRASE_ENTRY_SIZE;
            // One unit is kept for the terminator: capacity 50 copies at most 49, and capacity 1
            // writes only the 0.
            const int count = u16_at(entry + 2) < capacity - 1 ? u16_at(entry + 2) : capacity - 1;
            const uint8_t* at = file.characters + size_t{u32_at(entry + 4)} * 2;
            for (int i = 0; i < count; ++i) output[i] = static_cast<char16_t>(u16_at(at + 2 * i));
            output[count] = 0;
            return count;
        }
        if (key < lead)
            low = mid + 1;
        else
            high = mid;
    }
    return 0;
}
