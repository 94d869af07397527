#pragma once
// The route screens' records, which the shell's screen table holds in
// place of placeholders: the route detail list 701000, the route-mode
// choice 99999905 and the route options 836766.
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_menus.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_screens.h"

inline constexpr gvm_screen GVM_ROUTE_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_ROUTE_DETAIL, gvm_hmi_route_detail_draw, gvm_hmi_route_detail_input,
                          gvm_hmi_route_detail_enter, gvm_hmi_route_detail_enter_from, gvm_hmi_route_detail_resume,
                          [] { gvm_hmi_route_detail_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ROUTE_MODE, gvm_hmi_route_mode_draw, gvm_hmi_route_mode_input,
                          gvm_hmi_route_mode_enter, gvm_hmi_route_mode_choice_enter_from, gvm_hmi_route_mode_resume,
                          [] { gvm_hmi_route_mode_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ROUTE_OPTIONS, gvm_hmi_route_options_draw, gvm_hmi_route_options_input,
                          gvm_hmi_route_options_enter, gvm_hmi_route_options_enter_from,
                          gvm_hmi_route_options_resume, [] { gvm_hmi_route_options_layout(); }),
};
