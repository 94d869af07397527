/*
 * Turns phrase lists into the files the voice output uses: a pack of dialects with their phrases
 * and clips, separate WAV prompts and the speech resource. write_voice_files drives it all; its
 * entries have the form read_phrase_list produces, build_dialect makes a clip for each by tone or
 * speech, and pack_bytes lays out the result. Speech comes from kit_session, whose engine hands
 * samples to a plain callback through the global g_sink, so only one text may be spoken at a time.
 * Sound is handled as 16-bit samples until wav_file adds the header.
 */
#include "tools/voicebuild/lib/voicebuild.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "device/voice/speech_resource.h"
#include "device/voice/announcements.h"
#include "device/voice/tts_kit.h"
#include "device/voice/voice_output.h"
#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"

namespace voicebuild {

namespace {

// Offset of the index flag, with the dialect count 4 bytes after it; the bytes between the 14-byte
// title and here stay zero.
constexpr uint32_t k_head = 48;
// Size of a record's text field in UTF-16 units, including the terminating zero, so 31 units are
// usable.
constexpr size_t k_text_units = 32;
constexpr uint32_t k_fade_ms = 5;

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u32(b.data() + at, v); }

}  // namespace

// Layout: header, dialect records, the phrase records of all dialects, then all clips. The space
// for records is reserved first so clips can be appended while the records are filled in; offsets
// count from the start of the pack.
std::vector<uint8_t> pack_bytes(const pack& p) {
    const uint32_t dialect_bytes = static_cast<uint32_t>(p.dialects.size()) * k_dialect_size;
    std::vector<uint8_t> b(k_dialects_at + dialect_bytes, 0);
    std::memcpy(b.data(), "GVM voice pack", 14);
    put_u32(b, k_head, p.index_flag);
    put_u32(b, k_head + 4, static_cast<uint32_t>(p.dialects.size()));
    // Phrase records of every dialect, then the clips.
    uint32_t records_at = static_cast<uint32_t>(b.size());
    uint32_t clips_at = records_at;
    // Two dialects of 247 phrases put the first clip 494 phrase records after the end of the
    // dialect records.
    for (const dialect& d : p.dialects) clips_at += static_cast<uint32_t>(d.phrases.size()) * k_phrase_size;
    b.resize(clips_at, 0);
    for (size_t di = 0; di < p.dialects.size(); ++di) {
        const dialect& d = p.dialects[di];
        // Valid only until the first clip is appended, since growing b may move its memory. All
        // writes through rec therefore come before the phrase loop.
        uint8_t* rec = b.data() + k_dialects_at + di * k_dialect_size;
        gvm_put_u16(rec, static_cast<uint16_t>(d.id));
        gvm_put_u32(rec + 8, static_cast<uint32_t>(d.phrases.size()));
        gvm_put_u32(rec + 12, records_at);
        for (const phrase& ph : d.phrases) {
            // Offset 0 with length 0 marks a phrase without a clip; a real clip cannot start at 0,
            // where the header is.
            uint32_t offset = 0;
            if (!ph.clip.empty()) {
                offset = static_cast<uint32_t>(b.size());
                b.insert(b.end(), ph.clip.begin(), ph.clip.end());
            }
            // Taken after the insert above, which may have moved the buffer.
            uint8_t* r = b.data() + records_at;
            gvm_put_u32(r, ph.kind);
            gvm_put_u32(r + 4, offset);
            gvm_put_u32(r + 8, static_cast<uint32_t>(ph.clip.size()));
            // Longer text is cut: of 40 units, 31 are stored. The terminator is not written, as
            // the record area was zero-filled.
            const size_t n = std::min(ph.text.size(), k_text_units - 1);
            for (size_t i = 0; i < n; ++i) gvm_put_u16(r + 12 + 2 * i, ph.text[i]);
            // Runs on across dialects, so the next dialect's records start right where this one's
            // end.
            records_at += k_phrase_size;
        }
    }
    return b;
}

std::vector<uint8_t> wav_file(const gvm_wav_format& format, const void* samples, uint32_t bytes) {
    std::vector<uint8_t> b(GVM_WAV_HEADER_SIZE + bytes);
    gvm_wav_write_header(b.data(), format, bytes);
    // With no samples the pointer may be null, which memcpy must not be given even for zero bytes.
    if (bytes) std::memcpy(b.data() + GVM_WAV_HEADER_SIZE, samples, bytes);
    return b;
}

// Fills the clip with a fixed byte pattern: 1, 8, 15 and so on, wrapping at 256, so index 37 gives
// 260 and is stored as 4. Equal sizes give equal clips, and the pattern repeats only after 256
// bytes.
std::vector<uint8_t> test_clip(uint32_t bytes) {
    std::vector<uint8_t> samples(bytes);
    for (uint32_t i = 0; i < bytes; ++i) samples[i] = static_cast<uint8_t>(i * 7 + 1);
    return wav_file(GVM_WAV_VOICE_FORMAT, samples.data(), bytes);
}

// A sine wave with a linear fade at both ends, so it starts and stops at zero without a click. At
// rate 16000, 140 ms is 2240 samples, of which 80 fade in and 80 fade out.
std::vector<int16_t> tone(uint32_t hz, uint32_t ms, uint32_t rate, int16_t amplitude) {
    const size_t n = static_cast<size_t>(rate) * ms / 1000;
    // Limited to half the length, so the two ramps of a very short tone do not overlap. It can
    // come out as 0, hence the test before each division below.
    const size_t fade = std::min<size_t>(static_cast<size_t>(rate) * k_fade_ms / 1000, n / 2);
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        double gain = 1.0;
        if (fade && i < fade) gain = static_cast<double>(i) / fade;
        if (fade && n - 1 - i < fade) gain = static_cast<double>(n - 1 - i) / fade;
        s[i] = static_cast<int16_t>(amplitude * gain * std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    return s;
}

// Two rising beeps with a pause between them; the pause of 16000 / 20 = 800 samples lasts 50 ms at
// 16000 samples a second.
std::vector<uint8_t> warning_tone_wav() {
    std::vector<int16_t> s = tone(1200, 120);
    const std::vector<int16_t> gap(16000 / 20, 0);
    const std::vector<int16_t> high = tone(1600, 160);
    s.insert(s.end(), gap.begin(), gap.end());
    s.insert(s.end(), high.begin(), high.end());
    return wav_file(GVM_WAV_VOICE_FORMAT, s.data(), static_cast<uint32_t>(s.size() * sizeof(int16_t)));
}

// The same text is written to disk by write_voice_files and fed to the engine by kit_session, so
// both work from one list of voices.
std::string speech_resource_text() {
    std::string s = std::string(GVM_SPEECH_RESOURCE_MAGIC) + "\n";
    for (const auto& v : GVM_SPEECH_KIT_VOICES) s += "speaker" + std::to_string(v.speaker) + "=" + v.voice + "\n";
    return s;
}

// Stops at the first bad line with its number in *error; entries read before it stay in *out.
// Comment and blank lines still count towards the number, which thus matches an editor's.
bool read_phrase_list(const std::string& text, std::vector<list_entry>* out, std::string* error) {
    out->clear();
    size_t at = 0;
    for (int line_no = 1; at < text.size(); ++line_no) {
        size_t eol = text.find('\n', at);
        // A last line without a newline ends at the end of the text; at then passes the size and
        // the loop stops.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        int id = -1;
        unsigned kind = 0;
        int used = 0;
        // %n does not count towards sscanf's result, so 2 means both numbers were read, and used
        // stays 0 if parsing stopped before the text. For "12<TAB>0<TAB>Left" it is 5, the index
        // of "L". The id limit protects build_dialect, which indexes its 247 slots without a
        // check.
        if (std::sscanf(line.c_str(), "%d\t%u\t%n", &id, &kind, &used) < 2 || used == 0 || id < 0 || id >= 247) {
            *error = "line " + std::to_string(line_no) + ": want 'id<TAB>kind<TAB>text' with an id of 0..246";
            return false;
        }
        // Large enough for any line: UTF-8 never decodes to more UTF-16 units than it has bytes,
        // and one more is for the terminator.
        std::vector<char16_t> wide(line.size() + 1);
        gvm_sys_utf8_to_utf16(line.c_str() + used, wide.size(), wide.data());
        out->push_back({id, kind, std::u16string(wide.data())});
    }
    return true;
}

namespace {

struct speak_sink {
    std::vector<int16_t>* samples;
};
// Set only while kit_session::speak runs, because the engine's output callback has no parameter
// for a target. It is shared by all sessions, so two must not speak at once.
speak_sink* g_sink = nullptr;

// Appends, so output delivered in several blocks joins up in order. size is in bytes: 640 bytes
// are 320 samples. Blocks of another format, or arriving with no sink set, are ignored.
int32_t collect(uint32_t format, const void* data, uint32_t size) {
    if (!g_sink || format != 0x0210) return 0;
    const auto* s = static_cast<const int16_t*>(data);
    g_sink->samples->insert(g_sink->samples->end(), s, s + size / sizeof(int16_t));
    return 0;
}

// Serves the resource text from memory as if it were a file. For a 100-byte text, a request for 64
// bytes at offset 90 copies 10 and returns 10; at or past the end it returns 0.
int32_t read_text(void* file, void* buffer, uint32_t offset, uint32_t size) {
    const auto* text = static_cast<const std::string*>(file);
    if (offset >= text->size()) return 0;
    const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(text->size() - offset));
    std::memcpy(buffer, text->data() + offset, n);
    return static_cast<int32_t>(n);
}

}  // namespace

// One engine of the kit stand-in for many texts.
class kit_session {
public:
    // If the engine cannot be created, the object still exists with a null instance_, and speak
    // then returns false; callers learn of the failure there.
    explicit kit_session(int speaker) {
        res_.file = &resource_;
        res_.read = read_text;
        if (kit_->create(&instance_, heap_.data(), GVM_TTS_HEAP_SIZE, &work_, &res_, 1) != 0) instance_ = nullptr;
        if (!instance_) return;
        kit_->set_param(instance_, GVM_TTS_PARAM_OUTPUT, reinterpret_cast<intptr_t>(&collect));
        kit_->set_param(instance_, GVM_TTS_PARAM_SPEAKER, speaker);
    }
    ~kit_session() {
        if (instance_) kit_->destroy(instance_);
    }
    // A copy would destroy the same engine twice, and its res_ would still point at the other
    // object's resource text.
    kit_session(const kit_session&) = delete;
    kit_session& operator=(const kit_session&) = delete;

    bool speak(const std::u16string& text, std::vector<int16_t>* samples) {
        samples->clear();
        if (!instance_) return false;
        speak_sink sink{samples};
        // The sink is a local, so the global is cleared again before it goes out of scope.
        g_sink = &sink;
        const bool ok = kit_->synthesize(instance_, text.c_str(), -1) == 0;
        g_sink = nullptr;
        return ok;
    }

private:
    const gvm_tts_kit* kit_ = gvm_tts_stand_in_kit();
    std::string resource_ = speech_resource_text();
    // Working memory of the engine, allocated before the constructor body needs it and freed only
    // after the destructor body has destroyed the engine.
    std::vector<uint8_t> heap_ = std::vector<uint8_t>(GVM_TTS_HEAP_SIZE);
    gvm_tts_resource res_{};
    void* instance_ = nullptr;
    uint32_t work_ = 0;
};

// Creates and destroys an engine for a single text; loops over many texts keep one kit_session
// instead.
bool speak(const std::u16string& text, std::vector<int16_t>* samples, int speaker) {
    kit_session session(speaker);
    return session.speak(text, samples);
}

namespace {

// "tone HZ MS" or "silence MS"; anything else the default chime.
std::vector<int16_t> tone_of(const std::u16string& text) {
    std::string line;
    // Non-ASCII characters become '?', so such text simply fails to match the patterns below and
    // gets the chime.
    for (char16_t c : text) line += c < 0x80 ? static_cast<char>(c) : '?';
    unsigned hz = 0, ms = 0;
    // The frequency must stay below 8000, half the 16000 sample rate, as a higher one cannot be
    // represented. "tone 9000 100" therefore falls through to the chime.
    if (std::sscanf(line.c_str(), "tone %u %u", &hz, &ms) == 2 && hz > 0 && hz < 8000 && ms > 0 && ms <= 5000)
        return tone(hz, ms);
    // "silence 250" gives 4000 zero samples.
    if (std::sscanf(line.c_str(), "silence %u", &ms) == 1 && ms > 0 && ms <= 5000)
        return std::vector<int16_t>(16000 * ms / 1000, 0);
    return tone(880, 150);
}

}  // namespace

// Fills 247 slots indexed by id, so the order of the list does not matter, ids it lacks stay empty
// phrases, and a repeated id replaces the earlier kind and text. Ids must already be within 0 to
// 246, as read_phrase_list ensures.
bool build_dialect(const std::vector<list_entry>& entries, int16_t dialect_id, int speaker, dialect* out,
                   std::string* error) {
    out->id = dialect_id;
    out->phrases.assign(247, phrase{});
    kit_session kit(speaker);
    for (const list_entry& e : entries) {
        phrase& p = out->phrases[static_cast<size_t>(e.id)];
        p.kind = e.kind;
        p.text = e.text;
        std::vector<int16_t> samples;
        // Kind 1 is a tone described by its text, kind 2 keeps its text but gets no sound, and any
        // other kind is spoken.
        if (e.kind == 1) {
            samples = tone_of(e.text);
        } else if (e.kind != 2) {
            if (!kit.speak(e.text, &samples)) {
                *error = "the speech kit cannot speak phrase " + std::to_string(e.id);
                return false;
            }
        }
        // No samples means no clip rather than a WAV with an empty body; pack_bytes then stores
        // offset and length 0.
        if (!samples.empty())
            p.clip = wav_file(GVM_WAV_VOICE_FORMAT, samples.data(), static_cast<uint32_t>(samples.size() * 2));
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only on closing, so a failed fclose counts as a failed
    // write. The file is closed even after a short write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

std::vector<uint8_t> startup_sound_wav() {
    std::vector<int16_t> s;
    // Three rising notes of 140 ms, 420 ms together; each has its own fades, so they join without
    // clicks.
    for (uint32_t hz : {660u, 880u, 1320u}) {
        const std::vector<int16_t> t = tone(hz, 140, 16000, 9000);
        s.insert(s.end(), t.begin(), t.end());
    }
    return wav_file(GVM_WAV_VOICE_FORMAT, s.data(), static_cast<uint32_t>(s.size() * sizeof(int16_t)));
}

std::vector<prompt_file> camera_prompt_files() {
    std::vector<prompt_file> out;
    char name[32];
    int kind = GVM_SND_CAMERA_SENTENCE_FIRST;
    for (const char16_t* sentence : GVM_SND_CAMERA_SENTENCES) {
        // The file number follows the position in the sentence table, so inserting a sentence in
        // the middle renames all the files after it.
        std::snprintf(name, sizeof name, "T%d.wav", kind++);
        out.push_back({name, sentence});
    }
    for (const gvm_snd_speed_band& band : GVM_SND_SPEED_BANDS) {
        // The limit is padded to three digits: 60 gives S060.wav.
        std::snprintf(name, sizeof name, "S%03d.wav", band.limit);
        // The limit text without its leading comma.
        std::u16string text = GVM_SND_LIMIT_PREFIX + 1;
        out.push_back({name, text + band.word + GVM_SND_LIMIT_UNIT});
    }
    return out;
}

// The dialects are built before any folder or file is created, so a phrase that cannot be spoken
// leaves the folder untouched. A later failure leaves the files already written in place.
bool write_voice_files(const std::string& folder, const std::vector<list_entry>& entries, bool cantonese,
                       std::string* error) {
    pack p;
    p.dialects.resize(cantonese ? 2 : 1);
    if (!build_dialect(entries, 1, 3, &p.dialects[0], error)) return false;
    if (cantonese && !build_dialect(entries, 2, 15, &p.dialects[1], error)) return false;
    for (const char* sub : {"/voice", "/wav"}) {
        std::error_code ec;
        // A folder that already exists is not an error, so the command can be run again over old
        // output.
        std::filesystem::create_directories(folder + sub, ec);
        if (ec) {
            *error = "cannot create " + folder + sub + ": " + ec.message();
            return false;
        }
    }
    const std::string resource = speech_resource_text();
    // The || chain stops at the first file that fails, so *error names that one.
    if (!write_file(folder + "/" + GVM_VOICE_PACK_NAME, pack_bytes(p), error) ||
        !write_file(folder + "/voice/" + GVM_WARNING_TONE_NAME, warning_tone_wav(), error) ||
        !write_file(folder + "/" + GVM_SPEECH_RESOURCE_NAME, std::vector<uint8_t>(resource.begin(), resource.end()),
                    error) ||
        !write_file(folder + "/wav/dcv" + std::to_string(GVM_SND_STARTUP_SOUND) + ".wav", startup_sound_wav(), error))
        return false;
    // The camera sentences and speed limits of the recorded voice, spoken
    // by the speaker of dialect 1.
    kit_session kit(3);
    for (const prompt_file& f : camera_prompt_files()) {
        std::vector<int16_t> samples;
        // Stricter than build_dialect: a prompt without samples is an error here, since each of
        // these files is meant to hold a spoken sentence.
        if (!kit.speak(f.text, &samples) || samples.empty()) {
            *error = "the speech kit cannot speak " + f.name;
            return false;
        }
        if (!write_file(folder + "/voice/" + f.name,
                        wav_file(GVM_WAV_VOICE_FORMAT, samples.data(), static_cast<uint32_t>(samples.size() * 2)),
                        error))
            return false;
    }
    return true;
}

}  // namespace voicebuild
