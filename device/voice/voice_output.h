#pragma once
// Voice output: the voice pack's phrase table, prompt lists turned into one
// WAV image in the host's voice buffers and handed to the customer
// library, the prompt priority, and the text-to-speech adapter over the
// speech kit (device/voice/tts_kit.h).  Everything here runs on the user-interface
// thread and takes no lock.
//
// What it needs of the shell it gets through gvm_snd_hooks (the records'
// fields, the map screen's camera flag, saving the parameter files); the
// customer library's procedures come from the bound table (customer.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/base/records/prompt_item.h"

struct gvm_app_context;

// The voice pack of the install folder, the loose prompt files and the tone
// of a facility warning while a camera is ahead.
inline constexpr const char* GVM_VOICE_PACK_NAME = "VOICEWAVH.VPK";
inline constexpr const char* GVM_WARNING_TONE_NAME = "FEDOG.wav";

// The two voice buffers the host owns (host parameter words 14 and 15).
constexpr uint32_t GVM_SND_VOICE_BUFFER_SIZE = 0x60000;
// The module's own buffer of a file prompt played at once.
constexpr uint32_t GVM_SND_FILE_PROMPT_SIZE = 61440;
// Phrase ids 0..246 index the phrase table; 999 and 1000 name the user
// point text.
constexpr int GVM_SND_PHRASE_COUNT = 247;
constexpr int GVM_SND_USER_POINT_PHRASE = 999;
constexpr int GVM_SND_USER_POINT_PHRASE_2 = 1000;
constexpr size_t GVM_SND_USER_POINT_TEXT = 20;
// The count a file prompt is handed over with (its request's flag is 1).
constexpr int GVM_SND_FILE_PROMPT_COUNT = 3000;
// Priority classes: 0 most important .. 12; the level rests at 12.
constexpr int32_t GVM_SND_LEVEL_IDLE = 12;

// What the shell hands the voice output at start-up.  Pointers stay the
// shell's; a null one reads as 0.
struct gvm_snd_hooks {
    const char* install_folder = nullptr;         // the voice pack and the speech resource
    const char* data_folder = nullptr;            // its "voice" folder holds the warning tone
    const uint8_t* tts_voice = nullptr;           // navigation state byte 0x80: 1 the speech voice is selected
    const uint8_t* mute = nullptr;                // settings byte 19
    const int16_t* speaker_choice = nullptr;      // settings 70
    const uint16_t* demo_drive_repeat = nullptr;  // settings 21070
    int32_t speech_available = 1;                 // configuration field 25
    int32_t speech_parameter = 0;                 // configuration field 76
    int (*camera_ahead)() = nullptr;              // the map screen's camera flag
    void (*save_params)(uint32_t mask) = nullptr;
    // The announcements (announcements.h).
    const uint8_t* user_point_alert = nullptr;           // settings byte 13: 1 the user point alert is on
    const int16_t* user_point_alert_distance = nullptr;  // settings 58: the alert looks 33 times this far
    const uint16_t* camera_alert = nullptr;              // settings 74: the camera alert switch
    int (*map_view_changed)() = nullptr;                 // 1 when the view changed since the last map draw (null: 1)
    uint16_t* route_just_planned = nullptr;              // set by route planning, cleared by the first announcement
    int (*reduced_mode)() = nullptr;                     // 1 while screen 650200's shortcut bar view is in use
    // The address book: its count and the 216-byte user point records.
    int (*user_points)(const uint8_t** records) = nullptr;
    // The sound id of a user point category in the user point sound table,
    // -1 for none or a category outside the table.
    int32_t (*user_point_sound)(uint32_t category) = nullptr;
};
void gvm_snd_set_hooks(const gvm_snd_hooks& hooks);
const gvm_snd_hooks& gvm_snd_get_hooks();
void gvm_snd_set_voice_buffers(void* a, void* b);
// The buffer the next prompt is built in (0 or 1) and its address.
int gvm_snd_current_buffer_index();
uint8_t* gvm_snd_current_buffer();

// The text-to-speech switch: 1 until start-up finds configuration field 25
// at 0.
extern uint16_t gvm_snd_tts_switch;

// ---------------------------------------------------------------------------
// Voice pack and prompt playing.

// Loads the phrase records of a dialect: 1 loaded; 0 no pack, no index, the
// dialect absent or without phrases (the table is then empty).
int gvm_snd_load_phrase_index(gvm_app_context* ctx, int dialect);
// The same from an open pack (the handle stays the caller's).
int gvm_snd_read_phrase_index(std::FILE* pack, int dialect);
// Closes the voice pack (it stays open after the first clip).
void gvm_snd_close_voice_pack();
// Takes an open pack as the one the clips are read from (closed by the
// next close).
void gvm_snd_use_voice_pack(std::FILE* pack);
// The item value of a phrase: its id (a recorded clip), the address of its
// text, the user point text for 999 and 1000, or GVM_PROMPT_EMPTY.
uintptr_t gvm_snd_resolve_phrase(int id);
// The phrase table (after the load): its count, a record's kind and text.
int gvm_snd_phrase_count();
uint32_t gvm_snd_phrase_kind(int id);
const char16_t* gvm_snd_phrase_text(int id);
// The user point text (at most 20 characters, copied).
void gvm_snd_set_user_point_text(const char16_t* text);
int gvm_snd_is_tts_voice();

// Builds the list into the current voice buffer and hands it over.  Returns
// what the hand-over returned.
int gvm_snd_play_prompt_list(int count, const gvm_prompt_item* items);
// For the tools that record what is said along a drive (the replay of a
// log): called with every list gvm_snd_play_prompt_list is given, before
// it is built.  Null: none (the program sets none).
using gvm_snd_prompt_observer = void (*)(int count, const gvm_prompt_item* items);
void gvm_snd_set_prompt_observer(gvm_snd_prompt_observer observer);
// Appends a phrase clip or a loose WAV file to the image of `length` bytes
// in the current voice buffer; returns the new length.
uint32_t gvm_snd_append_phrase(int id, uint32_t length);
uint32_t gvm_snd_append_wav_file(const char* path, uint32_t length);
// Plays a WAV file at once from the file prompt buffer.
void gvm_snd_play_wav_file(const char* path);
// Hands a WAV image to the customer library: nothing (0) for a count or a
// length below 1; count GVM_SND_FILE_PROMPT_COUNT marks a file prompt.
// With flip 1 the current voice buffer changes.  1 when handed over.
int gvm_snd_output(const uint8_t* image, int flip, int count, uint32_t length);

// Priority.
void gvm_snd_set_prompt_level(int32_t level);
int32_t gvm_snd_get_prompt_level();
int gvm_snd_customer_is_playing();
int gvm_snd_classify_prompt(int count, const gvm_prompt_item* items, int hint);
int gvm_snd_gate_class2_prompt(int prompt_class);
int gvm_snd_claim_prompt_level(int count, const gvm_prompt_item* items, int hint);
void gvm_snd_set_user_point_flag(int flag);
int gvm_snd_get_user_point_flag();

// ---------------------------------------------------------------------------
// Text-to-speech.

// Starts the engine (when the switch is on) and selects the speaker of
// `choice` (0 while the speech voice is not selected).  1.
int gvm_snd_start_tts(int choice);
void gvm_snd_restart_tts();
void gvm_snd_close_voice_output(int mode);
void gvm_snd_shutdown_stub();
// Speaker 15 for choice 1, 14 for 2, 22 for 3, else 3.
int gvm_snd_speaker_of_choice(int choice);
void gvm_snd_set_tts_voice(int choice);
// Speaks one text; returns what the hand-over returned.
int gvm_snd_speak_text(const char16_t* text);
// Joins the texts of the items, speaks them, then flips the buffer once.
int gvm_snd_speak_text_list(int count, const gvm_prompt_item* items);
// Prepares and synthesises the text at the start of the current voice
// buffer into a WAV image there; its length, 0 when nothing was made.
uint32_t gvm_snd_synthesize_buffer();
// The same for a text elsewhere (prepared in place, `capacity` units), its
// samples put into the image of `length` bytes in buffer; the new length.
uint32_t gvm_snd_synthesize_into(char16_t* text, size_t capacity, uint8_t* buffer, uint32_t length);

// Text preparation, in place on a zero-terminated text of `capacity` units.
void gvm_snd_filter_punctuation(char16_t* text);
void gvm_snd_apply_markup(char16_t* text);
void gvm_snd_add_pronunciation_marks(char16_t* text, size_t capacity);
void gvm_snd_blank_latin_letters(char16_t* text);
// All of it, as synthesis does it for the current speaker choice.
void gvm_snd_prepare_text(char16_t* text, size_t capacity);

// The adapter over the kit.
struct gvm_tts_kit;
// The kit the next start creates its engine with (null: the stand-in).
void gvm_tts_set_kit(const gvm_tts_kit* kit);
int gvm_tts_init(const char* resource_path);
void gvm_tts_set_speaker(int speaker);
// Synthesises the text at the start of buffer into a WAV image there.
uint32_t gvm_tts_synthesize(uint8_t* buffer, uint32_t size);
// Synthesises `text` and puts its samples into the image of `length` bytes
// in buffer; returns the new length (unchanged when nothing was made or the
// format differs from the image's).
uint32_t gvm_tts_synthesize_into(const char16_t* text, uint8_t* buffer, uint32_t size, uint32_t length);
void gvm_tts_release();
// 1 while an engine exists.
int gvm_tts_ready();
