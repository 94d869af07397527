#pragma once
// The table of every screen of the program, in table order.  The shell owns
// it and hands it to the toolkit's screen switching at start-up.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

// Hands the table to the toolkit (gvm_hmi_set_screen_table).
void gvm_hmi_install_screen_table();
int gvm_hmi_screen_count();
const gvm_screen* gvm_hmi_screen_at(int index);
// Replaces the record of record.id (1), or does nothing for an id that is
// not in the table (0); the record the table starts with for an id (the
// screen's own handlers, else the placeholder's), for putting back.
int gvm_hmi_install_screen(const gvm_screen& record);
gvm_screen gvm_hmi_default_screen_record(uint32_t id);
