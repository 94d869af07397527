// The customer library adapter: binding its procedures, the start and GPS
// reset blocks, the volume and the disclaimer's mode hooks.
#include "device/customer/customer.h"

#include <cstring>
#include <type_traits>

#include "device/gps/gps_clock.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/seam_trace.h"
#include "platform/platform.h"

// Connects the program to a device maker's optional library and stays harmless when there is none.
// One static record holds the setup, the library handle and the bound table. The setup has to be
// handed over first, because the start block, the GPS reset block and the volume routing all read
// it. Start-up then binds the table and passes the start block to the library; later hooks test
// their table entry and do nothing when it is null. Unloading empties the table, which turns those
// hooks back into no-ops.
uint32_t gvm_hmi_device_volume = 0;

namespace {

struct adapter_state {
    gvm_customer_procs procs;
    plat_library* library = nullptr;
    gvm_customer_setup setup;
};
adapter_state g_cus;

// Each table member gets its own instantiation, which recovers the member's function type and
// casts the untyped symbol to it. A null symbol stores null, the mark for a missing procedure.
template <auto Member>
void bind_one(gvm_customer_procs& procs, void* symbol) {
    using fn = std::remove_reference_t<decltype(procs.*Member)>;
    procs.*Member = reinterpret_cast<fn>(symbol);
}

using binder = void (*)(gvm_customer_procs&, void*);
// In the order of GVM_CUS_PROCEDURE_NAMES.
constexpr binder k_binders[GVM_CUS_PROCEDURE_COUNT] = {
    bind_one<&gvm_customer_procs::before_sys_init>,
    bind_one<&gvm_customer_procs::after_sys_init>,
    bind_one<&gvm_customer_procs::rest_gps_com>,
    bind_one<&gvm_customer_procs::exit_navi>,
    bind_one<&gvm_customer_procs::startup_gps_thread>,
    bind_one<&gvm_customer_procs::shutdown_gps_thread>,
    bind_one<&gvm_customer_procs::proc_mess>,
    bind_one<&gvm_customer_procs::mode_init>,
    bind_one<&gvm_customer_procs::mode_exit>,
    bind_one<&gvm_customer_procs::set_volume>,
    bind_one<&gvm_customer_procs::get_volume>,
    bind_one<&gvm_customer_procs::play_sound>,
    bind_one<&gvm_customer_procs::is_play_sound>,
    bind_one<&gvm_customer_procs::get_playing_status>,
    bind_one<&gvm_customer_procs::set_sys_time>,
    bind_one<&gvm_customer_procs::gvm_timer>,
    bind_one<&gvm_customer_procs::quit_new>,
    bind_one<&gvm_customer_procs::get_dll_version>,
    bind_one<&gvm_customer_procs::get_sys_rom_version>,
    bind_one<&gvm_customer_procs::set_minimize>,
    bind_one<&gvm_customer_procs::if_need_exit_interface>,
    bind_one<&gvm_customer_procs::touch_calibrate>,
    bind_one<&gvm_customer_procs::hmi_reserve1>,
    bind_one<&gvm_customer_procs::hmi_reserve2>,
    bind_one<&gvm_customer_procs::hmi_reserve3>,
    bind_one<&gvm_customer_procs::hmi_reserve4>,
    bind_one<&gvm_customer_procs::hmi_reserve5>,
};
// Catches a member added to or dropped from the table without the count following. It can't see
// order: binders, names and count must be kept in step by hand, or a symbol lands in a member of
// another signature.
static_assert(sizeof(gvm_customer_procs) == GVM_CUS_PROCEDURE_COUNT * sizeof(void*), "one binder per procedure");

int32_t answer_zero() { return 0; }

// A text the block cannot hold whole is left out rather than cut.
void copy_whole(char* field, size_t size, const char* text) {
    // The strict comparison keeps room for the terminator: a 24-byte field takes 23 characters,
    // and 24 leave it as it was, empty in a cleared block.
    if (text && std::strlen(text) < size) std::memcpy(field, text, std::strlen(text) + 1);
}

// Reads through the setup's pointer at each build, so a port changed since start-up reaches the
// next reset block. Without a connection the port bytes and baud rate stay 0.
void put_gps_port(gvm_cus_start_block* block) {
    const gvm_gps_connection* gps = g_cus.setup.gps;
    if (!gps) return;
    std::memcpy(block->gps_port, gps, sizeof block->gps_port);
    block->gps_baud = gps->baud;
}

// Decides for both setting and reading, so the two always address the same volume. Variant 3
// without a volume word falls back to the library.
bool volume_in_program() { return g_cus.setup.sound_variant == 3 && g_cus.setup.volume_word; }

}  // namespace

gvm_customer_procs& gvm_hmi_customer() { return g_cus.procs; }

// Copies the record but not what its pointers refer to; those buffers must outlive their use here.
void gvm_hmi_set_customer_setup(const gvm_customer_setup& setup) { g_cus.setup = setup; }
const gvm_customer_setup& gvm_hmi_customer_setup() { return g_cus.setup; }

int gvm_hmi_bind_customer_library() {
    if (!g_cus.library) g_cus.library = gvm_hmi_load_customer_library();
    // Cleared before the early return, so a failed load leaves no old entries behind.
    g_cus.procs = {};
    if (!g_cus.library) return 0;
    for (int i = 0; i < GVM_CUS_PROCEDURE_COUNT; ++i)
        k_binders[i](g_cus.procs, plat_library_symbol(g_cus.library, GVM_CUS_PROCEDURE_NAMES[i]));
    return 1;
}

int gvm_hmi_unload_customer_library() {
    gvm_seam_note("unload_customer_library");
    // The entries go before the library is freed, as they would otherwise point into unloaded
    // code.
    g_cus.procs = {};
    if (g_cus.library) plat_free_library(g_cus.library);
    g_cus.library = nullptr;
    gvm_hmi_release_scheme_library();
    return 1;
}

void gvm_hmi_build_gps_reset_block(gvm_cus_start_block* block) {
    *block = {};
    put_gps_port(block);
}

void gvm_hmi_build_start_block(gvm_cus_start_block* block) {
    const gvm_customer_setup& s = g_cus.setup;
    // Must come first: it clears the whole block, and would wipe fields filled earlier.
    gvm_hmi_build_gps_reset_block(block);
    block->main_window = plat_main_window();
    block->config40 = s.config40;
    block->config41 = s.config41;
    block->config42 = s.config42;
    block->config14 = s.config14;
    block->config15 = s.config15;
    block->sound_variant = s.sound_variant;
    block->config8 = s.config8;
    block->config89 = s.config89;
    block->feed_mode = s.feed_mode;
    block->volume_word = s.volume_word;
    std::memcpy(block->config39, s.config39, sizeof block->config39);
    copy_whole(block->install_folder, sizeof block->install_folder, s.install_folder);
    copy_whole(block->scheme_id, sizeof block->scheme_id, gvm_hmi_customer_scheme_id());
    block->config74 = s.config74;
    block->feed = gvm_gps_feed_nmea;
    block->tick = plat_tick_ms;
    block->volume = gvm_hmi_get_volume;
    block->widen = s.widen;
    block->narrow = s.narrow;
    block->log_name = gvm_gps_make_log_name;
    block->gps_clock = gvm_hmi_get_gps_clock;
    block->zero = answer_zero;
}

void gvm_hmi_customer_before_init() {
    gvm_seam_note("customer_before_init");
    // Binding precedes the block because the load also determines the scheme id copied into it.
    gvm_hmi_bind_customer_library();
    if (!g_cus.procs.before_sys_init) return;
    // Lives on the stack, so the library must copy what it wants to keep before returning.
    gvm_cus_start_block block;
    gvm_hmi_build_start_block(&block);
    g_cus.procs.before_sys_init(&block);
}

void gvm_hmi_customer_after_init() {
    gvm_seam_note("customer_after_init");
    if (g_cus.procs.after_sys_init) g_cus.procs.after_sys_init(0);
}

void gvm_hmi_cus_reset_gps_com() {
    gvm_seam_note("cus_reset_gps_com");
    gvm_cus_start_block block;
    gvm_hmi_build_gps_reset_block(&block);
    if (g_cus.procs.rest_gps_com) g_cus.procs.rest_gps_com(&block);
}

void gvm_hmi_customer_mode_init(int32_t screen, int32_t arg) {
    if (g_cus.procs.mode_init) g_cus.procs.mode_init(screen, arg);
}

void gvm_hmi_customer_mode_exit(int32_t screen) {
    if (g_cus.procs.mode_exit) g_cus.procs.mode_exit(screen, &gvm_hmi_device_volume, 1);
}

void gvm_hmi_set_volume(int32_t volume) {
    // Negative values also become the maximum, not silence: -1 and 70000 both give 65535, while 0
    // stays 0.
    if (volume < 0 || volume > 65535) volume = 65535;
    if (volume_in_program())
        *g_cus.setup.volume_word = volume;
    else if (g_cus.procs.set_volume)
        g_cus.procs.set_volume(static_cast<uint32_t>(volume));
}

uint32_t gvm_hmi_get_volume() {
    if (volume_in_program()) return static_cast<uint32_t>(*g_cus.setup.volume_word);
    // Without the procedure the answer is 0, the same as a real volume of 0.
    return g_cus.procs.get_volume ? g_cus.procs.get_volume(0) : 0;
}

// For example 1072000 / 10000 = 107, and 107 % 100 gives variant 7. A behaviour of -1 divides to
// 0, so it is variant 0.
int gvm_hmi_device_variant() { return (g_cus.setup.device_behaviour / 10000) % 100; }
