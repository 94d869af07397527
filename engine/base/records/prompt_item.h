#pragma once
// One item of a spoken prompt list, shared by guidance (which composes the
// lists) and the voice output (which plays them).  Types only.
//
// On the handheld the value was a 32-bit word that held either a phrase id
// or an address; here it is widened to pointer size in memory, and the
// rules stay the same: a kind-1 value below 0x10000 is still a phrase id,
// all bits set is the empty item.
#include <cstdint>

enum gvm_prompt_kind : uint32_t {
    GVM_PROMPT_PHRASE = 0,  // value: a phrase id, its recorded clip is appended
    GVM_PROMPT_TEXT = 1,    // value: a phrase id (below 0x10000), a UTF-16 text, or empty
    GVM_PROMPT_FILE = 2,    // value: a narrow path of a WAV file
};

struct gvm_prompt_item {
    uint32_t kind;
    uintptr_t value;
};

// A kind-1 value below this is a phrase id, not an address.
constexpr uintptr_t GVM_PROMPT_ID_LIMIT = 0x10000;
// The empty item's value (-1 on the handheld).
constexpr uintptr_t GVM_PROMPT_EMPTY = ~static_cast<uintptr_t>(0);

inline gvm_prompt_item gvm_prompt_phrase(int id) { return {GVM_PROMPT_PHRASE, static_cast<uintptr_t>(id)}; }
inline gvm_prompt_item gvm_prompt_text(const char16_t* text) {
    return {GVM_PROMPT_TEXT, reinterpret_cast<uintptr_t>(text)};
}
inline gvm_prompt_item gvm_prompt_file(const char* path) {
    return {GVM_PROMPT_FILE, reinterpret_cast<uintptr_t>(path)};
}
// The text of a kind-1 item, or null for a phrase id or the empty item.
inline const char16_t* gvm_prompt_item_text(const gvm_prompt_item& item) {
    if (item.kind != GVM_PROMPT_TEXT || item.value < GVM_PROMPT_ID_LIMIT || item.value == GVM_PROMPT_EMPTY)
        return nullptr;
    return reinterpret_cast<const char16_t*>(item.value);
}
