// What tests and tools read of the address-book screens.
#include "hmi/screens/places/places_screens.h"

// Turns a screen number into the view its screen builds, so callers need one function. The
// builders are declared here by hand and must keep matching their definitions.
gvm_places_view gvm_hmi_addr_list_view();
gvm_places_view gvm_hmi_point_edit_view();
gvm_places_view gvm_hmi_addr_sound_view();
gvm_places_view gvm_hmi_addr_groups_view();
gvm_places_view gvm_hmi_group_choice_view();
gvm_places_view gvm_hmi_addr_maps_view(int32_t screen);

gvm_places_view gvm_hmi_places_view(int32_t screen) {
    switch (screen) {
        case GVM_SCREEN_ADDR_LIST:
            return gvm_hmi_addr_list_view();
        case GVM_SCREEN_POINT_EDIT:
            return gvm_hmi_point_edit_view();
        case GVM_SCREEN_ADDR_SOUND:
            return gvm_hmi_addr_sound_view();
        case GVM_SCREEN_ADDR_GROUPS:
            return gvm_hmi_addr_groups_view();
        case GVM_SCREEN_GROUP_CHOICE:
            return gvm_hmi_group_choice_view();
        case GVM_SCREEN_ADDR_POINT_MAP:
        // Both map screens share one builder, told apart by the number.
        case GVM_SCREEN_POINT_EDIT_MAP:
            return gvm_hmi_addr_maps_view(screen);
        default:
            // Focus reads 0 here, not -1.
            return {};
    }
}
