#pragma once
// What the shell hands the text-input support of the toolkit: the keypad
// dictionary's open and close for the graphics start-up and shutdown, the
// dispatch that multi-tap sends its erase event through, and the address
// book that the name filter reads.  Installed with the other layer hooks at
// the start of every run, before the graphics start-up.
void gvm_hmi_install_text_input_hooks();
