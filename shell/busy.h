#pragma once
// The busy indicator and the button redraw cache.
void gvm_hmi_show_busy();
void gvm_hmi_hide_busy();
void gvm_hmi_reset_button_cache();
