// A customer library for the tests: every procedure the program may bind,
// each writing one line of what it was handed to the file GVM_RECORDING_LOG.
// Its answers come from the environment:
//   GVM_RECORDING_VOLUME          CusDLL_GetVolume (default 30000)
//   GVM_RECORDING_TAKE            a message number CusDLL_ProcMess takes
//   GVM_RECORDING_KEYMAP          "from:to": CusDLL_HMIReserve3 turns key from into to
//   GVM_RECORDING_SET_SYS_TIME    CusDLL_SetSysTime's result (default 0)
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "device/customer/customer_abi.h"

// Each exported procedure writes its arguments as text through line() and returns either a fixed
// value or one looked up in the environment during that call, so a test can change answers while
// the library stays loaded. The macro gives the procedures unmangled, visible names, by which they
// can be bound. Start blocks are first boiled down to flags and short texts by the helpers.
// CusDLL_BeforSysInit also calls back into the program through its block, and so leaves two lines.
// Apart from the log file nothing is kept between calls.
#define RECORDED extern "C" __attribute__((visibility("default")))

namespace {

// Held from opening to closing the log, so lines written by several threads of the process do not
// mix.
std::mutex g_mu;

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
void line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void line(const char* format, ...) {
    const char* path = std::getenv("GVM_RECORDING_LOG");
    // Without a log path nothing is recorded, but the procedures still give their answers.
    if (!path) return;
    std::lock_guard lk(g_mu);
    // Opened for appending and closed again on each call, so a test can read every finished line
    // while the library is still loaded.
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    // Unset or empty gives the fallback, while a text without a leading number gives 0.
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Stops at the terminator or after max units, so a full field without a terminator is not overrun.
// Units from 0x80 up become '?', a surrogate pair thus two of them.
std::string narrow16(const char16_t* text, size_t max) {
    std::string s;
    for (size_t i = 0; i < max && text[i]; ++i) s += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    return s;
}

std::string port_of(const gvm_cus_start_block* b) {
    // One byte longer than the field, so a name that fills it completely still ends in a zero.
    char port[GVM_CUS_PORT_NAME_SIZE + 1] = {};
    std::memcpy(port, b->gps_port, GVM_CUS_PORT_NAME_SIZE);
    return port;
}

bool all_zero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// The fields a start block leaves cleared.
bool reserved_zero(const gvm_cus_start_block* b) {
    return b->zero0 == 0 && all_zero(b->zero1, sizeof b->zero1) && b->zero2 == 0 && b->zero3 == 0 &&
           all_zero(b->zero4, sizeof b->zero4) && all_zero(b->zero5, sizeof b->zero5);
}

// Everything but the GPS port bytes and the baud rate.
bool only_port(const gvm_cus_start_block* b) {
    // Works on a copy because the block belongs to the caller. With port and baud cleared, a
    // single other nonzero byte, be it in a pointer or a config field, makes the result false.
    gvm_cus_start_block copy;
    std::memcpy(&copy, b, sizeof copy);
    std::memset(copy.gps_port, 0, sizeof copy.gps_port);
    copy.gps_baud = 0;
    return all_zero(reinterpret_cast<const uint8_t*>(&copy), sizeof copy);
}

void record_callbacks(const gvm_cus_start_block* b) {
    char log_name[GVM_CUS_LOG_NAME_SIZE] = {};
    if (b->log_name) b->log_name(log_name);
    // The -1 values stay in the log when the callback is absent or leaves an output alone, which
    // tells that apart from a clock at 0:0:0.
    int32_t h = -1, m = -1, s = -1, valid = -1;
    if (b->gps_clock) b->gps_clock(&h, &m, &s, &valid);
    char16_t wide[8] = {};
    // The input is the two bytes 0xB0 and 'x'. The resulting units are logged in hex, since they
    // need not be printable.
    if (b->widen) b->widen("\xB0x", wide, 8);
    char narrow[8] = {};
    if (b->narrow) b->narrow(u"AB", narrow, 8);
    // feed and tick are only checked for presence, not called. An absent zero callback logs -1, so
    // it differs from one that answers 0.
    line("Callbacks feed=%d tick=%d volume=%u zero=%d log=%s clock=%d:%d:%d valid=%d widen=%04x,%04x narrow=%s",
         b->feed ? 1 : 0, b->tick ? 1 : 0, b->volume ? b->volume() : 0u, b->zero ? b->zero() : -1, log_name, h, m, s,
         valid, static_cast<unsigned>(wide[0]), static_cast<unsigned>(wide[1]), narrow);
}

}  // namespace

RECORDED int32_t CusDLL_BeforSysInit(gvm_cus_start_block* b) {
    // Pointers are logged as 1 or 0, because addresses change from run to run and the line could
    // not be compared. A null volume_word shows as -1. The block itself must not be null.
    line(
        "BeforSysInit window=%d c40=%d c41=%d c42=%d c14=%d c15=%d sound=%d c8=%d c89=%d baud=%d feed_mode=%d "
        "volume_word=%d port=%s install=%s scheme=%s c74=%u c39=%s zero=%d",
        b->main_window ? 1 : 0, b->config40, b->config41, b->config42, b->config14, b->config15, b->sound_variant,
        b->config8, b->config89, b->gps_baud, b->feed_mode, b->volume_word ? *b->volume_word : -1, port_of(b).c_str(),
        b->install_folder, b->scheme_id, static_cast<unsigned>(b->config74), narrow16(b->config39, 64).c_str(),
        reserved_zero(b) ? 1 : 0);
    record_callbacks(b);
    return 1;
}

RECORDED int32_t CusDLL_RestGPSCom(gvm_cus_start_block* b) {
    line("RestGPSCom port=%s baud=%d only_port=%d", port_of(b).c_str(), b->gps_baud, only_port(b) ? 1 : 0);
    return 1;
}

// The name is used twice, glued into the symbol and as text: RECORD_WORD(ExitNavi) defines
// CusDLL_ExitNavi, which logs "ExitNavi 5" when called with 5.
#define RECORD_WORD(name)                       \
    RECORDED int32_t CusDLL_##name(int32_t a) { \
        line(#name " %d", a);                   \
        return 1;                               \
    }
RECORD_WORD(AfterSysInit)
RECORD_WORD(ExitNavi)
RECORD_WORD(StartUpGPSThread)
RECORD_WORD(ShutDownGPSThread)
RECORD_WORD(GVM_Quit_New)
RECORD_WORD(SetMinimize)
RECORD_WORD(IfNeedExitInterfaceInMMode)
#undef RECORD_WORD

#define RECORD_UNUSED(name)            \
    RECORDED int32_t CusDLL_##name() { \
        line(#name);                   \
        return 0;                      \
    }
RECORD_UNUSED(IsPlaySound)
RECORD_UNUSED(GetDLLVersion)
RECORD_UNUSED(GetSysRomVersion)
RECORD_UNUSED(HMIReserve1)
RECORD_UNUSED(HMIReserve4)
RECORD_UNUSED(HMIReserve5)
#undef RECORD_UNUSED

RECORDED int32_t CusDLL_GetPlayingStatus(int32_t a) {
    line("GetPlayingStatus %d", a);
    return 0;
}

RECORDED int32_t CusDLL_ProcMess(uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t zero) {
    line("ProcMess msg=%u wparam=%lu lparam=%ld zero=%d", msg, static_cast<unsigned long>(wparam),
         static_cast<long>(lparam), zero);
    // With a 64-bit long no message number equals the fallback -1, so nothing is taken unless the
    // variable is set.
    return static_cast<long>(msg) == env_number("GVM_RECORDING_TAKE", -1) ? 1 : 0;
}

RECORDED int32_t CusDLL_Mode_Init(int32_t screen, int32_t arg) {
    line("Mode_Init screen=%d arg=%d", screen, arg);
    return 1;
}

RECORDED int32_t CusDLL_Mode_Exit(int32_t screen, uint32_t* volume, int32_t one) {
    // The volume is only read, never changed, and a null pointer is logged as 0.
    line("Mode_Exit screen=%d volume=%u one=%d", screen, volume ? *volume : 0u, one);
    return 1;
}

RECORDED int32_t CusDLL_SetVolume(uint32_t v) {
    line("SetVolume %u", v);
    return 1;
}

RECORDED uint32_t CusDLL_GetVolume(int32_t a) {
    line("GetVolume %d", a);
    return static_cast<uint32_t>(env_number("GVM_RECORDING_VOLUME", 30000));
}

RECORDED int32_t CusDLL_PlaySound(const gvm_cus_sound_request* r) {
    // The length is checked before the four bytes are compared, so a shorter or null sound gives
    // riff=0 without being read.
    line("PlaySound length=%u priority=%u reserved=%u riff=%d", r->length, r->priority, r->reserved,
         r->wav && r->length >= 4 && std::memcmp(r->wav, "RIFF", 4) == 0 ? 1 : 0);
    return 1;
}

RECORDED int32_t CusDLL_SetSysTime(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) {
    line("SetSysTime %d %d %d %d %d %d %d", a, b, c, d, e, f, g);
    return static_cast<int32_t>(env_number("GVM_RECORDING_SET_SYS_TIME", 0));
}

RECORDED int32_t CusDLL_gvm_Timer(uint32_t timer, intptr_t lparam, int32_t zero) {
    line("gvm_Timer timer=%u lparam=%ld zero=%d", timer, static_cast<long>(lparam), zero);
    return 1;
}

RECORDED int32_t CusDLL_TouchCalibrate(int16_t* calibration) {
    line("TouchCalibrate %d", calibration ? *calibration : -1);
    return 1;
}

RECORDED int32_t CusDLL_HMIReserve2(gvm_cus_traffic_notice* n) {
    line("HMIReserve2 %u %u %u %u %u %u", n->words[0], n->words[1], n->words[2], n->words[3], n->words[4], n->words[5]);
    return 1;
}

RECORDED uint32_t CusDLL_HMIReserve3(uint32_t* key) {
    // A null key counts as 0.
    const uint32_t in = key ? *key : 0;
    uint32_t out = in;
    if (const char* map = std::getenv("GVM_RECORDING_KEYMAP")) {
        unsigned from = 0, to = 0;
        // Both numbers must parse: with "13:27" key 13 returns 27 and key 14 stays 14, while "13"
        // alone changes nothing. The new key is only returned; *key keeps its value.
        if (std::sscanf(map, "%u:%u", &from, &to) == 2 && from == in) out = to;
    }
    line("HMIReserve3 key=%u -> %u", in, out);
    return out;
}
