// What the program does once the card is gone, by device variant: wait for
// it to come back, tell the user and end, or tell the device's own shell.
// Everything here runs on the user-interface thread while the interface is
// frozen (the input-suspend counter above 0).
#include "device/card/card_watch.h"
#include "device/card/card_watch_state.h"
#include "device/customer/customer.h"
#include "device/device_services.h"

namespace {

constexpr const char* k_card_out = "存储卡被弹出,导航系统将关闭。";
constexpr const char* k_card_out_traditional = "存儲卡被彈出,導航系統將關閉。";
constexpr const char* k_card_removed = "Card Removed!";
constexpr const char* k_caption_note = "提示";
constexpr const char* k_caption_info = "INFO";

int32_t behaviour() { return gvm_card_watch_state().setup.behaviour; }
int units() { return gvm_card_units_digit(behaviour()); }
uint32_t tens_seconds_ms() { return static_cast<uint32_t>(gvm_card_tens_digit(behaviour())) * 1000u; }
bool card_gone() { return gvm_hmi_input_suspend.load() > 0; }

void close_bitmap_file() {
    if (auto f = gvm_card_watch_state().hooks.close_bitmap_file) f();
}

void close_params() {
    if (auto f = gvm_card_watch_state().hooks.close_params) f();
}

// Where the handheld ended its process, the program saves what it can
// still reach and leaves its message loop.
void end_program() {
    if (auto f = gvm_card_watch_state().hooks.end_program) f();
}

void note(const char* text, const char* caption) { plat_message_box(plat_main_window(), text, caption, 0); }

// The card came back within the wait: speech starts again and the files
// reopen on their next use; the interface thaws and a later removal is
// handled again.
void card_back(bool with_bitmap_file) {
    gvm_snd_restart_tts();
    if (with_bitmap_file) close_bitmap_file();
    close_params();
    gvm_hmi_input_suspend = 0;
    gvm_card_watch_state().guard = 0;
}

// Waits `before` ms, tests the map file, waits the tens digit in seconds;
// true when the map file was there (the card is back).
bool card_returned(uint32_t before) {
    gvm_card_frozen_wait(before);
    const bool present = gvm_hmi_map_file_present() != 0;
    gvm_card_frozen_wait(tens_seconds_ms());
    return present;
}

void variants_20_21(int variant) {
    if (!card_gone()) return;
    if (card_returned(1000)) {
        card_back(true);
        return;
    }
    if (units() == 1) {
        note(k_card_out, k_caption_note);
        if (variant == 21) plat_broadcast_post(GVM_EXIT_BROADCAST, 2, 0);
    }
    end_program();
}

}  // namespace

void gvm_hmi_card_removed() {
    const int variant = gvm_hmi_device_variant();
    if (variant == 14) return;
    std::atomic<uint32_t>& guard = gvm_card_watch_state().guard;
    if (guard.exchange(1) == 1) return;
    switch (variant) {
        case 10:
            gvm_hmi_card_wait_and_exit();
            return;
        case 18:
            close_bitmap_file();
            close_params();
            end_program();
            return;
        case 19:
            close_bitmap_file();
            close_params();
            note(k_card_out, k_caption_note);
            end_program();
            return;
        case 20:
        case 21:
            variants_20_21(variant);
            return;
        default:
            // Variant 17 ran these steps on a thread of its own; here they
            // run where the rest of the handling does.
            gvm_hmi_card_removal_steps();
            guard = 0;
    }
}

void gvm_hmi_card_removal_steps() {
    const int variant = gvm_hmi_device_variant();
    const int32_t v = behaviour();
    if (variant == 22 && units() == 2 && card_gone()) {
        gvm_card_frozen_wait(4000);
        gvm_hmi_card_removed_exit();
        return;
    }
    if (variant == 23) plat_broadcast_send(plat_register_message(GVM_EXIT_MESSAGE_NAME), 1, 0);
    if (variant == 17) {
        gvm_card_frozen_wait(1000);
        if (!card_gone()) return;
        note(k_card_out, k_caption_note);
        gvm_hmi_card_removed_exit();
        return;
    }
    if (!card_gone()) return;
    if (v >= 10 && card_returned(variant == 24 ? 0 : 1000)) {
        card_back(false);
        return;
    }
    if (variant == 25) gvm_card_frozen_wait(4000);
    if (variant == 26) gvm_card_frozen_wait(3500);
    if (variant == 27) gvm_card_frozen_wait(6000);
    switch (units()) {
        case 2:
            break;
        case 1:
            note(variant == 28 ? k_card_out_traditional : k_card_out, k_caption_note);
            if (variant == 29) close_bitmap_file();
            break;
        case 4:
            note(k_card_removed, k_caption_note);
            break;
        default:
            note(k_card_removed, k_caption_info);
    }
    gvm_hmi_card_removed_exit();
}

void gvm_hmi_card_wait_and_exit() {
    if (!card_gone()) return;
    gvm_card_frozen_wait(1000 + tens_seconds_ms());
    if (gvm_hmi_map_file_present()) {
        card_back(false);
        return;
    }
    if (units() == 1) note(k_card_out, k_caption_note);
    end_program();
}

void gvm_hmi_card_removed_exit() {
    if (auto quit = gvm_hmi_customer().quit_new) quit(0);
    // The window procedure drops the close while the card is gone; the
    // program leaves by the end below.
    gvm_hmi_device_exit(plat_main_window());
    if (gvm_hmi_device_variant() == 33) gvm_card_frozen_wait(3000);
    end_program();
}
