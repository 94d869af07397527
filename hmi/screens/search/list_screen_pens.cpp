// The pen hooks the text-entry list screens share: the keyboard and the
// handwriting area of the input panel see the pen before the screen does.
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/sys_wrappers.h"

int gvm_hmi_list_screen_pen_down(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_down(ev->x, ev->y) : 0;
}
int gvm_hmi_list_screen_pen_up(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_up(ev->x, ev->y) : 0;
}
int gvm_hmi_list_screen_pen_move(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_move(ev->x, ev->y) : 0;
}
