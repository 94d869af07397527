/*
 * Turns the kit's two text inputs into what the engine needs: a resource text into a list of
 * speaker numbers with voice names, and UTF-16 speech text into UTF-8. Both work in a single
 * forward pass and keep no state between calls. Malformed speaker lines and unpaired surrogates
 * are skipped rather than failing the whole input.
 */
#include "stubs/ttskit/kit_text.h"

#include <charconv>

#include "device/voice/speech_resource.h"

namespace {

constexpr std::string_view k_speaker_key = "speaker";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Each continuation byte carries six bits, the lead byte the rest: U+4E2D becomes E4 B8 AD.
void put_utf8(std::string* out, uint32_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | c >> 6));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | c >> 12));
        out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | c >> 18));
        out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool stub_parse_speech_resource(std::string_view text, std::vector<stub_speaker_voice>* out) {
    out->clear();
    bool first = true;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // Without a final newline `eol` is npos, and substr takes the whole rest. The trim also
        // removes the \r of CRLF files, which would otherwise spoil the magic comparison.
        const std::string_view line = trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (first) {
            if (line != GVM_SPEECH_RESOURCE_MAGIC) return false;
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || !line.starts_with(k_speaker_key)) continue;
        // The key holds no '=', so `eq` is at least its length and the subtraction can't wrap.
        // "speaker 3 = zh" gives "3" and "zh".
        const std::string_view number = trim(line.substr(k_speaker_key.size(), eq - k_speaker_key.size()));
        const std::string_view voice = trim(line.substr(eq + 1));
        int32_t speaker = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), speaker);
        // The number must be used up to its end: "speaker3x=zh" is skipped, as are a missing
        // number and one beyond int32_t.
        if (ec != std::errc() || end != number.data() + number.size() || voice.empty()) continue;
        out->push_back({speaker, std::string(voice)});
    }
    return !out->empty();
}

std::string stub_speech_text_utf8(const char16_t* text, int32_t length) {
    std::string out;
    if (!text) return out;
    const size_t n = length >= 0 ? static_cast<size_t>(length) : std::char_traits<char16_t>::length(text);
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // The skip stops on the ']' and the loop's own ++i steps past it. A '[' without '=' is
        // ordinary text.
        if (c == u'[' && i + 1 < n && text[i + 1] == u'=') {
            while (i < n && text[i] != u']') ++i;
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra ++i then passes the
            // low half.
            put_utf8(&out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) continue;
        put_utf8(&out, c);
    }
    return out;
}
