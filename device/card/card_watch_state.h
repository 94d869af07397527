#pragma once
// The card watch's own state, shared by its files in device/ only.
#include <atomic>
#include <cstdint>

#include "device/card/card_watch.h"

struct plat_thread;

struct gvm_card_watch_globals {
    gvm_card_watch_setup setup;
    gvm_card_watch_hooks hooks;
    std::atomic<uint32_t> guard{0};
    plat_thread* watch_thread = nullptr;
};
gvm_card_watch_globals& gvm_card_watch_state();

// Parts of V.
inline int gvm_card_units_digit(int32_t v) { return v % 10; }
inline int gvm_card_tens_digit(int32_t v) { return (v % 100) / 10; }

// Waits on the user-interface thread while the card is gone: the messages
// that arrive are dropped (the interface is frozen), scripted input and the
// virtual clock go on, a quit ends the wait early.
void gvm_card_frozen_wait(uint32_t ms);
