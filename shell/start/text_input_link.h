#pragma once
// What the shell hands the text-input support of the toolkit: the keypad
// dictionary's open and close for the graphics start-up and shutdown, the
// dispatch that multi-tap sends its erase event through, the address
// book that the name filter reads, and text input's hooks (the key table
// and dispatch of the edit window's keys, user activity, the beep, the name
// search's field redraw and key buffer).  Installed with the other layer hooks at
// the start of every run, before the graphics start-up.
void gvm_hmi_install_text_input_hooks();
