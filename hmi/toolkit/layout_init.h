#pragma once
// The layout initialisers of the eleven displays: each runs its table of
// the layout variable set (hmi/layout) over the skin value record of the
// current load, the current scheme colour block and the configuration
// values the tables read (fields 36, 72 and 87 and the traffic switch,
// read at the call).  No argument, nothing returned; they may run any
// number of times.  Wide landscape: 480x240, 480x272, 640x480, 800x480.
#include <cstddef>
#include <cstdint>

#include "hmi/layout/layout.h"

void gvm_hmi_init_layout_480x240();
void gvm_hmi_init_layout_480x272();
void gvm_hmi_init_layout_640x480();
void gvm_hmi_init_layout_800x480();

// The current scheme colour block: GVM_SCHEME_COLOUR_WORDS words, which the
// colour scheme selection fills and the layout tables copy from.
constexpr size_t GVM_SCHEME_COLOUR_WORDS = 76;
uint32_t* gvm_hmi_scheme_colour_block();

// The input record of table `width` x `height` from the current skin,
// colour block and configuration.
gvm_layout_input gvm_hmi_layout_input(int width, int height);

// Portrait: 240x320, 240x400, 480x640; small landscape: 320x240, 400x240,
// 400x234, 480x234.
void gvm_hmi_init_layout_240x320();
void gvm_hmi_init_layout_240x400();
void gvm_hmi_init_layout_480x640();
void gvm_hmi_init_layout_320x240();
void gvm_hmi_init_layout_400x240();
void gvm_hmi_init_layout_400x234();
void gvm_hmi_init_layout_480x234();
