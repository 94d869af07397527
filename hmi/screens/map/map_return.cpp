// The way back to the main map, and the map screens that follow every fix.
#include <initializer_list>

#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"

int32_t gvm_hmi_return_to_map(int32_t current) {
    (void)current;
    gvm_hmi_clear_map_return_words();
    gvm_hmi_text_input().typed_length = 0;
    gvm_hmi_route_detail_free();
    // An add of the address book list ends on the map.
    gvm_hmi_addr_state().add_in_progress = 0;
    return gvm_hmi_goto_main_map();
}

int gvm_hmi_redraws_on_fix() {
    const int32_t current = gvm_hmi_get_current_screen();
    for (int32_t id : {650100, 650200, 650600})
        if (current == id) return 1;
    return current == GVM_SCREEN_MAP_BROWSE && gvm_hmi_map_browse_word() == 0;
}
