/*
 * Converts zero-terminated text between GBK, UTF-16 and UTF-8, searches byte strings, and swaps
 * simplified characters for traditional ones or back. GBK goes through one lookup table per
 * direction, while the UTF-8 routines work by bit shifts alone. The simplified and traditional
 * conversions run a binary search in a sorted pair table for each character and overwrite the text
 * where a partner is found. No state is kept between calls and the caller supplies the buffers;
 * the routines without a capacity parameter rely on dst being large enough beforehand.
 */
#include "engine/base/text/text_encoding.h"

#include <algorithm>
#include <array>

namespace {

constexpr char16_t k_question = u'?';

char16_t gbk_pair_to_utf16(unsigned lead, unsigned trail) {
    // Keeps the index inside the table at its upper end; the lower end of lead rests on the
    // caller, which passes only bytes above 0x80.
    if (lead > 0xFE || trail < 0x40 || trail > 0xFE) {
        return k_question;
    }
    return gvm_gbk_decode_table[(lead - GVM_GBK_LEAD_FIRST) * GVM_GBK_COLUMNS + (trail - GVM_GBK_TRAIL_FIRST)];
}

// The second byte of a GBK pair: 0x40..0xFE without 0x7F.
bool is_trail(unsigned t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }

}  // namespace

char16_t* gvm_sys_gbk_to_utf16(const char* src, char16_t* dst) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    char16_t* out = dst;
    while (*s != 0) {
        const unsigned b = *s++;
        if (b < 0x80) {
            *out++ = static_cast<char16_t>(b);
        } else if (b == 0x80) {
            *out++ = k_question;
        } else {
            const unsigned t = *s;
            if (t == 0) {
                // A lead byte cut off by the end of the text.
                *out++ = k_question;
                break;
            }
            // A byte that cannot be a second byte (an ASCII comma, digit,
            // control byte...) or a byte that cannot lead (0xFF) stays for
            // the next character: a stray byte costs one '?', never the
            // field separator after it.
            if (b == 0xFF || !is_trail(t)) {
                *out++ = k_question;
                continue;
            }
            ++s;
            *out++ = gbk_pair_to_utf16(b, t);
        }
    }
    *out = 0;
    return dst;
}

char* gvm_sys_utf16_to_gbk(const char16_t* src, char* dst) {
    char* out = dst;
    for (; *src != 0; ++src) {
        const char16_t c = *src;
        // The bounds keep the table index valid, and each character in this range takes two bytes,
        // high byte first.
        if (c >= GVM_GBK_ENCODE_FIRST && c <= GVM_GBK_ENCODE_LAST) {
            const uint16_t code = gvm_gbk_encode_table[c - GVM_GBK_ENCODE_FIRST];
            *out++ = static_cast<char>(code >> 8);
            *out++ = static_cast<char>(code & 0xFF);
        } else if (c < 0x100) {
            *out++ = static_cast<char>(c);
        }
    }
    *out = 0;
    return dst;
}

char* gvm_sys_utf16_to_utf8(const char16_t* src, size_t capacity, char* dst) {
    if (capacity == 0) {
        return dst;
    }
    size_t n = 0;
    for (; *src != 0; ++src) {
        const unsigned c = *src;
        std::array<unsigned char, 3> bytes{};
        size_t len = 0;
        if (c < 0x80) {
            bytes[len++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            bytes[len++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[len++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            // U+4E2D takes this branch and becomes E4 B8 AD.
            bytes[len++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[len++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[len++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        // The extra 1 keeps room for the terminator: with capacity 4 one three-byte character fits
        // exactly, with capacity 3 the result is empty. Stopping before the copy means no
        // character is ever half written.
        if (n + len + 1 > capacity) {
            break;
        }
        for (size_t i = 0; i < len; ++i) {
            dst[n++] = static_cast<char>(bytes[i]);
        }
    }
    dst[n] = 0;
    return dst;
}

char16_t* gvm_sys_utf8_to_utf16(const char* src, size_t capacity, char16_t* dst) {
    if (capacity == 0) {
        return dst;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    size_t n = 0;
    // Checked before each character, so a capacity of 1 gives an empty
    // string instead of writing one character past it.
    while (*s != 0 && n < capacity - 1) {
        const unsigned b = s[0];
        unsigned c = 0;
        if (b < 0x80) {
            c = b;
            s += 1;
        } else if (b >= 0xC0 && b <= 0xDF) {
            if (s[1] == 0) {
                break;
            }
            c = ((b & 0x1F) << 6) | (s[1] & 0x3F);
            s += 2;
        } else {
            // s[1] is tested first, so s[2] is read only when the text has not ended yet; a
            // sequence cut off by the terminator ends the conversion without output.
            if (s[1] == 0 || s[2] == 0) {
                break;
            }
            c = ((b & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3F);
            s += 3;
        }
        dst[n++] = static_cast<char16_t>(c);
    }
    dst[n] = 0;
    return dst;
}

size_t gvm_sys_wcslen(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

char16_t* gvm_sys_wcscpy(char16_t* dst, const char16_t* src) {
    char16_t* out = dst;
    while ((*out++ = *src++) != 0) {}
    return dst;
}

char16_t* gvm_sys_wcscat(char16_t* dst, const char16_t* src) {
    gvm_sys_wcscpy(dst + gvm_sys_wcslen(dst), src);
    return dst;
}

// Knuth-Morris-Pratt search: after a mismatch the pattern shifts by the fail table and the text
// position never moves back. The text is bounded by length alone, so zero bytes in it are compared
// like others. Looking for "aab" in "aaab" fails at text index 2 with two bytes matched, drops to
// one matched byte, goes on from there and returns 1.
int32_t gvm_sys_kmp_find(const char* pattern, const char* text, int32_t length, int32_t start) {
    constexpr int32_t k_max_pattern = 32;
    if (pattern == nullptr || text == nullptr || start < 0) {
        return -1;
    }
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern);
    const auto* txt = reinterpret_cast<const unsigned char*>(text);
    int32_t m = 0;
    while (m < k_max_pattern && pat[m] != 0) {
        ++m;
    }
    if (m == 0 || start >= length) {
        return -1;
    }
    // fail[i] is the length of the longest proper prefix that also ends the first i pattern bytes;
    // "aab" gives -1, 0, 1, 0. The -1 means that even the first byte did not match, so the scan
    // moves on by one. The extra element holds fail[m] for a full 32-byte pattern.
    std::array<int32_t, k_max_pattern + 1> fail{};
    fail[0] = -1;
    for (int32_t i = 0, k = -1; i < m;) {
        if (k == -1 || pat[i] == pat[k]) {
            ++i;
            ++k;
            fail[i] = k;
        } else {
            k = fail[k];
        }
    }
    for (int32_t p = start, k = 0; p < length;) {
        if (k == -1 || txt[p] == pat[k]) {
            ++p;
            ++k;
            if (k == m) {
                return p - m;
            }
        } else {
            k = fail[k];
        }
    }
    return -1;
}

char16_t gvm_sys_lookup_char_pair(char16_t code, const gvm_char_pair* table, int32_t count) {
    if (table == nullptr || count < 1) {
        return 0;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    if (hi > 0) {
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            // With lo and hi adjacent, mid equals lo and the range cannot shrink further; without
            // this exit the loop would not end. The two end entries are compared after the loop.
            if (mid == lo) {
                break;
            }
            if (table[mid].key == code) {
                return table[mid].value;
            }
            if (code > table[mid].key) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
    }
    if (table[hi].key == code) {
        return table[hi].value;
    }
    if (table[lo].key == code) {
        return table[lo].value;
    }
    // 0 stands for "no partner", which convert_in_place takes as a sign to leave the character
    // alone.
    return 0;
}

char16_t gvm_sys_traditional_of(char16_t code) {
    return gvm_sys_lookup_char_pair(code, gvm_simplified_to_traditional_table, GVM_S2T_COUNT);
}

char16_t gvm_sys_simplified_of(char16_t code) {
    return gvm_sys_lookup_char_pair(code, gvm_traditional_to_simplified_table, GVM_T2S_COUNT);
}

namespace {

// Each character is replaced by exactly one other, so the length stays the same and the buffer
// needs no spare room.
int32_t convert_in_place(char16_t* text, char16_t (*lookup)(char16_t)) {
    int32_t replaced = 0;
    for (; *text != 0; ++text) {
        const char16_t other = lookup(*text);
        if (other != 0) {
            *text = other;
            ++replaced;
        }
    }
    return replaced;
}

}  // namespace

int32_t gvm_sys_simplified_to_traditional(char16_t* text) { return convert_in_place(text, gvm_sys_traditional_of); }

int32_t gvm_sys_traditional_to_simplified(char16_t* text) { return convert_in_place(text, gvm_sys_simplified_of); }
