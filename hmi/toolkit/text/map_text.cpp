// Texts of the map data set as UTF-16 for the screens, by the data set's
// text encoding.
#include "hmi/toolkit/text/map_text.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/toolkit/text/string_utils.h"

namespace {
// UTF-8 map texts are taken up to this many characters.
constexpr size_t k_utf8_chars = 256;

// Takes two bytes per unit up to a zero unit or capacity - 1 units. It writes no terminator of its
// own: start_map_text must have cleared dst first, and the last unit is left as that zero.
char16_t* copy_map_utf16(const void* map_text, char16_t* dst, size_t capacity) {
    const unsigned char* p = static_cast<const unsigned char*>(map_text);
    for (size_t i = 0; i + 1 < capacity; ++i, p += 2) {
        const auto c = static_cast<char16_t>(gvm_get_u16(p));
        if (!c) break;
        dst[i] = c;
    }
    return dst;
}

// Widens the whole text first and cuts afterwards, so the cut counts UTF-16 units and not GBK
// bytes. map_text must not be null here; start_map_text has turned that case away.
char16_t* copy_map_gbk(const void* map_text, char16_t* dst, size_t capacity) {
    const std::vector<char16_t> wide = gvm_hmi_widen_gbk(static_cast<const char*>(map_text));
    return gvm_hmi_wcscpy(dst, capacity, wide.data(), GVM_COPY_CUT);
}

// Clears all capacity units, so a null text leaves an empty string. False means there is nothing
// to convert, and the callers then return dst as it is.
bool start_map_text(const void* map_text, char16_t* dst, size_t capacity) {
    if (!dst || capacity == 0) return false;
    std::memset(dst, 0, capacity * sizeof(char16_t));
    return map_text != nullptr;
}

}  // namespace

char16_t* gvm_hmi_map_text_to_wide(const void* map_text, char16_t* dst, size_t capacity) {
    return gvm_hmi_map_text_to_wide_as(gvm_mdb_text_encoding(), map_text, dst, capacity);
}

char16_t* gvm_hmi_map_text_copy(const void* map_text, char16_t* dst, size_t capacity) {
    return gvm_hmi_map_text_copy_as(gvm_mdb_text_encoding(), map_text, dst, capacity);
}

// An encoding that is neither UTF-16 nor GBK is taken as UTF-8.
char16_t* gvm_hmi_map_text_to_wide_as(int32_t encoding, const void* map_text, char16_t* dst, size_t capacity) {
    if (!start_map_text(map_text, dst, capacity)) return dst;
    if (encoding == GVM_MDB_TEXT_UTF16) return copy_map_utf16(map_text, dst, capacity);
    if (encoding == GVM_MDB_TEXT_GBK) return copy_map_gbk(map_text, dst, capacity);
    // The text passes through this buffer of 257 units and is then cut again to dst: with a
    // capacity of 80, at most 79 units arrive.
    char16_t wide[k_utf8_chars + 1];
    gvm_sys_utf8_to_utf16(static_cast<const char*>(map_text), std::size(wide), wide);
    return gvm_hmi_wcscpy(dst, capacity, wide, GVM_COPY_CUT);
}

// Unlike the to_wide form it has no UTF-8 branch; such a text goes through the GBK conversion.
char16_t* gvm_hmi_map_text_copy_as(int32_t encoding, const void* map_text, char16_t* dst, size_t capacity) {
    if (!start_map_text(map_text, dst, capacity)) return dst;
    return encoding == GVM_MDB_TEXT_UTF16 ? copy_map_utf16(map_text, dst, capacity)
                                          : copy_map_gbk(map_text, dst, capacity);
}
