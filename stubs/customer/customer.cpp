// The stand-in customer library "naviSCH.DLL" (libnaviSCH.so): what a device
// maker ships beside the program.  It reads the GPS receiver on the port the
// start block names and hands the text to the program's feed, plays the
// prompts through the platform's sound, keeps the volume, and takes no
// window message and leave the clock to the program.  Each call it answers
// writes one line on stderr ("customer: ..."); the window-message hook and
// the playing-status poll, called all the time, stay quiet.
//
// It carries its own copy of the platform layer, configured from the
// environment the launcher set (sound folder, serial devices); time comes
// from the program's tick callback, so a headless run's virtual clock paces
// a replayed log.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "device/customer/customer_abi.h"
#include "platform/platform.h"
#include "stubs/customer/core/wav_check.h"
#include "stubs/customer/gps_source.h"

#define CUSTOMER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct stand_in {
    std::mutex mu;
    bool platform_started = false;
    gvm_cus_feed_fn feed = nullptr;
    gvm_cus_tick_fn tick = nullptr;
    char port[GVM_CUS_PORT_NAME_SIZE + 1] = {};
    int32_t baud = 0;
    uint32_t volume = 0xFFFF;
    uint32_t playing_until = 0;
    bool playing = false;
    stub_gps_source gps;
};
stand_in g_lib;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "customer: %s\n", line);
}

uint32_t now() { return g_lib.tick ? g_lib.tick() : 0; }

void arm_unload_guard();

// The platform copy of this library, configured as the program's was.
void start_platform() {
    arm_unload_guard();
    if (g_lib.platform_started) return;
    plat_config cfg;
    plat_config_from_env(&cfg);
    cfg.script.clear();  // the program's input is the program's
    if (cfg.backend.empty()) cfg.backend = "headless";
    g_lib.platform_started = plat_init(&cfg) == 0;
}

void take_port(const gvm_cus_start_block* block) {
    std::memcpy(g_lib.port, block->gps_port, GVM_CUS_PORT_NAME_SIZE);
    g_lib.port[GVM_CUS_PORT_NAME_SIZE] = 0;
    g_lib.baud = block->gps_baud;
}

void start_gps() {
    arm_unload_guard();
    stub_gps_source::setup s;
    s.port = g_lib.port;
    s.baud = g_lib.baud;
    s.feed = g_lib.feed;
    s.tick = g_lib.tick;
    s.say = [](const char* text) { say("%s", text); };
    g_lib.gps.start(s);
}

// The library may be unloaded without an exit call (a failed start): its
// thread and its platform copy end before its code goes.  The guard is made
// on first use, after the platform copy's own statics, so it is destroyed
// before them: run from a global's destructor it would shut down a platform
// whose backend the unload had already deleted.
struct unload_guard {
    ~unload_guard() {
        g_lib.gps.stop();
        if (g_lib.platform_started) plat_shutdown();
    }
};

void arm_unload_guard() { static unload_guard guard; }

}  // namespace

CUSTOMER_EXPORT int32_t CusDLL_BeforSysInit(gvm_cus_start_block* block) {
    if (!block) return 0;
    std::lock_guard lk(g_lib.mu);
    start_platform();
    g_lib.feed = block->feed;
    g_lib.tick = block->tick;
    take_port(block);
    say("CusDLL_BeforSysInit port %s baud %d install \"%s\" scheme \"%s\"", g_lib.port, g_lib.baud,
        block->install_folder, block->scheme_id);
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_AfterSysInit(int32_t) {
    say("CusDLL_AfterSysInit");
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_RestGPSCom(gvm_cus_start_block* block) {
    if (!block) return 0;
    std::lock_guard lk(g_lib.mu);
    take_port(block);
    say("CusDLL_RestGPSCom port %s baud %d", g_lib.port, g_lib.baud);
    if (g_lib.gps.running()) {
        g_lib.gps.stop();
        start_gps();
    }
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_StartUpGPSThread(int32_t) {
    std::lock_guard lk(g_lib.mu);
    say("CusDLL_StartUpGPSThread port %s baud %d", g_lib.port, g_lib.baud);
    g_lib.gps.stop();
    start_gps();
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_ShutDownGPSThread(int32_t) {
    std::lock_guard lk(g_lib.mu);
    say("CusDLL_ShutDownGPSThread");
    g_lib.gps.stop();
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_ExitNavi(int32_t) {
    std::lock_guard lk(g_lib.mu);
    say("CusDLL_ExitNavi");
    g_lib.gps.stop();
    return 1;
}

CUSTOMER_EXPORT int32_t CusDLL_ProcMess(uint32_t, uintptr_t, intptr_t, int32_t) { return 0; }

CUSTOMER_EXPORT int32_t CusDLL_SetVolume(uint32_t volume) {
    std::lock_guard lk(g_lib.mu);
    g_lib.volume = volume > 0xFFFF ? 0xFFFF : volume;
    plat_set_volume(g_lib.volume | g_lib.volume << 16);
    say("CusDLL_SetVolume %u", g_lib.volume);
    return 1;
}

CUSTOMER_EXPORT uint32_t CusDLL_GetVolume(int32_t) {
    std::lock_guard lk(g_lib.mu);
    say("CusDLL_GetVolume %u", g_lib.volume);
    return g_lib.volume;
}

CUSTOMER_EXPORT int32_t CusDLL_PlaySound(const gvm_cus_sound_request* request) {
    std::lock_guard lk(g_lib.mu);
    stub_wav_info wav;
    if (!request || !stub_wav_check(static_cast<const uint8_t*>(request->wav), request->length, &wav)) {
        say("CusDLL_PlaySound refused: not a PCM WAV image of %u bytes", request ? request->length : 0);
        return 0;
    }
    const bool played = plat_play_wav(request->wav, wav.image_size);
    say("CusDLL_PlaySound %u bytes, %u Hz, %u ms%s", wav.image_size, wav.rate, wav.duration_ms,
        played ? "" : " (no sound output)");
    g_lib.playing = played;
    g_lib.playing_until = now() + wav.duration_ms;
    return played ? 1 : 0;
}

CUSTOMER_EXPORT int32_t CusDLL_GetPlayingStatus(int32_t) {
    std::lock_guard lk(g_lib.mu);
    if (g_lib.playing && static_cast<int32_t>(g_lib.playing_until - now()) <= 0) g_lib.playing = false;
    return g_lib.playing ? 1 : 0;
}

CUSTOMER_EXPORT int32_t CusDLL_SetSysTime(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    say("CusDLL_SetSysTime not handled");
    return 0;
}
