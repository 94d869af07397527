#pragma once
// The spoken announcements of the user interface, over the prompt playing
// and the speech adapter (voice_output.h): the guidance prompt the map
// screens ask for while drawing, the alert for a nearby address-book
// point, the camera and speed-limit alert guidance calls back (option 301),
// map texts, spoken texts, the traffic status sentences of the main timer
// and the start-up sound.  Everything here runs on the user-interface
// thread; what it needs of the screens it asks through gvm_snd_hooks.
#include <cstdint>

#include "engine/base/records/prompt_item.h"
#include "engine/mapdb/places/point_objects.h"

// The map browse screen's pause of the guidance announcements (1 paused);
// start-up and the end of a demonstration drive clear it.
extern uint16_t gvm_snd_guidance_hold;

// Plays the guidance prompt due now (or, with none, the nearby user point
// alert): nothing while paused, muted, or when the map view did not change
// since the last map draw.
void gvm_snd_announce_guidance();
// Screen 650200's drawing: the nearby user point alert as a one-item list.
void gvm_snd_announce_nearby_user_point();
// The item value of the nearest address-book point to announce, -1
// (GVM_PROMPT_EMPTY) when none.
uintptr_t gvm_snd_nearest_user_point_phrase();
// 1 when (x, y) is the start or the destination of the current route.
int gvm_snd_is_route_end_point(int32_t x, int32_t y);

// Guidance option 301: the camera record at an alert stage (0 early, 1
// final, 2 late) into at most capacity items; the item count (0, 1 or 2).
// The items point into buffers of the module that stay until the next call.
int32_t gvm_snd_build_camera_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items,
                                   int32_t capacity);

// Map texts (level 4): mode 0 speaks the pending text; any other mode the
// given texts, or, while a more important prompt plays, mode 1 keeps the
// first of them as the pending text.
void gvm_snd_speak_map_text(int mode, int count, const char16_t* const* texts);
// Speaks the texts at level 0, whatever is playing.
void gvm_snd_speak_texts(int count, const char16_t* const* texts);
// The traffic status of the main timer: 0 updated, 1 updated (another
// report), 2 no service; each spoken once, any other code re-arms 1 and 2.
void gvm_snd_announce_traffic_status(int status);
// The start-up sound "wav\dcv1001.wav" of the install folder, played to its
// end.
void gvm_snd_play_startup_prompt();

// Back to the state of a fresh start (no point announced, no pending map
// text, every traffic status armed).
void gvm_snd_reset_announcements();
// The traffic status flags: bit 0 code 0 said, bit 1 code 1, bit 2 code 2.
uint32_t gvm_snd_traffic_status_flags();

// ---------------------------------------------------------------------------
// The camera alert's rules, apart from what they read of the car and the
// settings (tests walk them as a table).

// What the alert knows of the car's road: its link's two 4-bit attributes
// (65535 each when the link cannot be read) and whether the car is matched.
struct gvm_snd_camera_road {
    uint16_t a = 0xFFFF;
    uint16_t b = 0xFFFF;
    bool matched = false;
};
// The items of a camera of `kind` with speed limit `limit` at `stage` on
// that road, spoken (`tts`) or recorded, with the prompt files of
// data_folder; the count.
int32_t gvm_snd_camera_items(uint32_t kind, int32_t limit, int32_t stage, const gvm_snd_camera_road& road, bool tts,
                             const char* data_folder, gvm_prompt_item* items, int32_t capacity);

// The sentences and files of the camera alert, shared with the voice
// builder that records the files.
struct gvm_snd_speed_band {
    int32_t limit;         // the band's first speed, km/h; its file is "S%03d.wav"
    int32_t phrase;        // the recorded phrase of kinds 1 to 9
    const char16_t* word;  // the number as spoken
};
inline constexpr gvm_snd_speed_band GVM_SND_SPEED_BANDS[] = {
    {40, 208, u"四十"},      {50, 209, u"五十"},      {60, 210, u"六十"},      {70, 211, u"七十"},
    {80, 212, u"八十"},      {90, 212, u"九十"},      {100, 213, u"一百"},     {110, 214, u"一百一十"},
    {120, 215, u"一百二十"}, {130, 215, u"一百三十"}, {140, 216, u"一百四十"}, {150, 216, u"一百五十"},
    {160, 218, u"一百六十"},
};
// The sentences of camera kinds 10 to 13 ("T<kind>.wav"); kinds 14 to 99
// say that of kind 12.
inline constexpr int GVM_SND_CAMERA_SENTENCE_FIRST = 10;
inline constexpr const char16_t* GVM_SND_CAMERA_SENTENCES[] = {
    u"前方有闯红灯照相",
    u"前方有固定测速照相",
    u"前方有监控,请遵守交通规则",
    u"前方有雷达测速照相,请小心驾驶",
};
// The limit text: ",限速" + the band's word + "公里".
inline constexpr const char16_t* GVM_SND_LIMIT_PREFIX = u",限速";
inline constexpr const char16_t* GVM_SND_LIMIT_UNIT = u"公里";
// The prompt files: "<data folder>\Voice\T%d.wav" and "...\S%03d.wav", and
// the start-up sound "<install folder>\wav\dcv%d.wav" with 1001.
inline constexpr const char* GVM_SND_VOICE_FOLDER = "Voice";
inline constexpr int GVM_SND_STARTUP_SOUND = 1001;
// The traffic status sentences (codes 0 and 1, code 2).
inline constexpr const char16_t* GVM_SND_TRAFFIC_UPDATED = u"交通路况更新成功";
inline constexpr const char16_t* GVM_SND_TRAFFIC_NO_SERVICE = u"交通路况无服务";
