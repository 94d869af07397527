// What the lower layers ask of the layers above them (and the map view of
// guidance beside it), installed once at the start of every run: the screen
// table, the hooks of the toolkit and the map view, those of text input (the
// keypad dictionary for the graphics start-up), of guidance, of the GPS port
// scan, of the screens (hmi/screens/screen_hooks.h), of the settings screens
// and of the card-removal handling.  Lower code
// never names a higher function; it calls these.
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_pass.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "shell/device/device_services.h"
#include "shell/events/external_commands.h"
#include "shell/events/screen_table.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/guidance_link.h"
#include "shell/start/mapdb_link.h"
#include "shell/start/records.h"
#include "shell/start/route_readers.h"
#include "shell/start/shell_state.h"
#include "shell/start/text_input_link.h"

// Every setter here receives plain function pointers, so a lower layer can call upwards without
// including a higher header. gvm_hmi_win_main reaches this through its state reset, before the
// configuration is read and before the window exists. The hooks must therefore look up their data
// when called, not when installed.
void gvm_hmi_install_layer_hooks() {
    gvm_hmi_install_screen_table();
    gvm_hmi_reset_main_map();
    // The main map and the route result bring their own records, which join the screen table
    // installed above. The map is reset before its record is handed over.
    gvm_hmi_install_screen(gvm_hmi_main_map_record());
    gvm_hmi_install_screen(gvm_hmi_route_result_record());
    // These eight hooks are matched to the record's members by position. A member added or moved
    // in the toolkit's record needs the same change here, and two hooks of the same type could be
    // swapped without a compile error.
    gvm_hmi_set_toolkit_hooks({gvm_hmi_main_map_enter_from, gvm_hmi_map_view_args, gvm_hmi_debug_overlay,
                               gvm_hmi_help_get_image, gvm_hmi_rotate_display, gvm_hmi_store_surface_sizes,
                               gvm_hmi_apply_orientation_to_engine, gvm_hmi_is_brand_code});
    // This record and the two after it are filled by member name, so their order does not matter.
    // Each is handed over only when it is complete.
    gvm_common_key_hooks keys;
    keys.main_menu_enter_from = gvm_hmi_main_menu_enter_from;
    keys.settings_menu_enter_from = gvm_hmi_settings_menu_enter_from;
    keys.name_search_enter_from = gvm_hmi_name_search_enter_from;
    keys.close_search_data = gvm_hmi_close_search_data;
    keys.return_to_map = gvm_hmi_return_to_map;
    keys.map_pan_loop = gvm_hmi_map_pan_loop;
    keys.zoom_step_by_key = gvm_hmi_zoom_step_by_key;
    keys.step_map_scale = gvm_hmi_step_map_scale;
    keys.set_volume_bar_visible = gvm_hmi_set_volume_bar_visible;
    keys.volume_bar_touched = gvm_hmi_volume_bar_touched;
    keys.map_browse_hold = gvm_hmi_map_browse_held;
    keys.zoom_key_mode = gvm_hmi_zoom_key_mode_value;
    gvm_hmi_set_common_key_hooks(keys);
    gvm_dialog_hooks dialogs;
    dialogs.addr_group_choose_enter_from = gvm_hmi_addr_group_choose_enter_from;
    dialogs.track_list_enter_from = gvm_hmi_track_list_enter_from;
    dialogs.trip_list_enter_from = gvm_hmi_trip_list_enter_from;
    // The dialog's hook takes no arguments, so this wrapper supplies the calling screen and a zero
    // for the map's entry function.
    dialogs.main_map_enter = [] { gvm_hmi_main_map_enter_from(GVM_SCREEN_FOLLOWUP_DIALOG, 0); };
    dialogs.point_detail_caller = gvm_hmi_point_detail_caller;
    // Dialogs and screens share one save function, whose argument is a mask of GVM_SAVE_ bits, so
    // several parts can be saved in one call.
    dialogs.save_params = gvm_hmi_save_params;
    gvm_hmi_set_dialog_hooks(dialogs);
    gvm_screen_hooks screens;
    screens.save_params = gvm_hmi_save_params;
    screens.work_buffers = gvm_hmi_work_buffers;
    screens.note_map_patch = gvm_hmi_note_map_patch;
    screens.apply_display_preset = gvm_hmi_apply_display_preset;
    // The records pointer is fetched anew on each call because the user points live in the work
    // buffers, which do not exist yet when this is installed. The lambdas capture nothing, so they
    // convert to plain function pointers.
    screens.user_points = [](const uint8_t** records) {
        *records = gvm_hmi_user_points();
        // Without the buffer the answer is 0 whatever the stored count says. With 12 points
        // counted, the caller gets 12 once the buffer exists and 0 before, so a loop over the
        // count never touches the null pointer.
        return *records ? static_cast<int>(gvm_hmi_user_data().user_point_count) : 0;
    };
    screens.stored_tracks = [](const uint8_t** records) {
        *records = gvm_hmi_stored_tracks();
        return *records ? static_cast<int>(gvm_hmi_user_data().track_count) : 0;
    };
    // The recording track is handed out writable, the displayed one below read-only. Both point
    // straight into the user data, so no copy has to be kept in step.
    screens.recording_track = []() -> uint8_t* { return gvm_hmi_user_data().recording_track.data(); };
    screens.shown_track = []() -> const uint8_t* { return gvm_hmi_user_data().displayed_track.data(); };
    screens.track_store = [] {
        gvm_user_data& d = gvm_hmi_user_data();
        gvm_track_store t;
        t.tracks = gvm_hmi_stored_tracks();
        // The count is passed by address, so a screen that adds or deletes a track changes the
        // shared value itself. It is null together with the tracks, and a screen has to test for
        // that before using either.
        t.count = t.tracks ? &d.track_count : nullptr;
        t.displayed = d.displayed_track.data();
        t.selected = d.track_selected.data();
        return t;
    };
    screens.save_track_title = gvm_hmi_save_track_title;
    screens.write_track_export = gvm_hmi_write_track_export;
    // An import is opened first, then its count and records are read, then it is closed. The
    // count, record and close hooks are the same for tracks, the address book and routes, so a
    // screen must finish one import before another is opened.
    screens.open_track_import = gvm_hmi_open_track_import;
    screens.import_count = gvm_hmi_import_count;
    screens.import_skipped = gvm_hmi_import_skipped;
    screens.import_record = gvm_hmi_import_record;
    screens.close_import = gvm_hmi_close_import;
    screens.open_ptdata = gvm_hmi_open_ptdata;
    screens.close_ptdata = gvm_hmi_close_ptdata;
    screens.open_ptdata_package = gvm_hmi_open_ptdata_package;
    // The context is looked up on each call, so a hook installed before start-up still gives the
    // current one.
    screens.ptdata_context = [] { return gvm_hmi_mdb_context(gvm_hmi_get_app_context()); };
    screens.address_store = [] {
        gvm_user_data& d = gvm_hmi_user_data();
        gvm_address_store a;
        a.points = gvm_hmi_user_points();
        // Only the user points depend on the work buffers. Groups and places are arrays inside the
        // user data, so their pointers are valid even while the points and their count are null.
        a.count = a.points ? &d.user_point_count : nullptr;
        a.groups = d.groups.data();
        a.group_count = &d.group_count;
        a.places = d.places.data();
        return a;
    };
    screens.write_addrbook_export = gvm_hmi_write_addrbook_export;
    screens.open_addrbook_import = gvm_hmi_open_addrbook_import;
    screens.trip_store = [] {
        gvm_user_data& d = gvm_hmi_user_data();
        // Saved routes are held in the user data itself, so no null test is needed. The three
        // values follow the order of the record's members.
        return gvm_trip_store{d.routes.data(), &d.route_count, d.route_selected.data()};
    };
    screens.write_route_export = gvm_hmi_write_route_export;
    screens.open_route_import = gvm_hmi_open_route_import;
    screens.frequent_places = [] { return gvm_hmi_user_data().places.data(); };
    // Unlike save_params, this takes a part number and not a mask: 0 saves everything and 3 only
    // the frequent places, so the two kinds of argument must not be mixed.
    screens.save_addr_params = gvm_hmi_save_addr_params;
    gvm_hmi_set_screen_hooks(screens);
    // Sixteen hooks, again matched by position, give the map view its drawing callbacks, memory
    // functions and screen queries.
    gvm_md_set_ui_hooks({gvm_hmi_is_map_screen, gvm_hmi_draw_tracks, gvm_hmi_draw_user_points,
                         gvm_hmi_draw_route_point_markers, gvm_hmi_empty_draw_callback, gvm_hmi_draw_maneuver_flag,
                         AllocMemory, gvm_hmi_free_memory, gvm_hmi_get_main_window, gvm_hmi_get_current_screen,
                         gvm_hmi_get_screen_view, gvm_hmi_draw_3d_sky, gvm_hmi_display_values_record,
                         gvm_hmi_present_frame, gvm_hmi_get_facility_image, gvm_hmi_draw_junction_road_names});
    gvm_md_set_shield_text_hook(gvm_hmi_draw_centred_shield_text);
    // The first five hooks are set by position and the other nine by name below. A new member
    // placed among the first five would shift the ones after it.
    gvm_md_guidance_hooks view_guidance{gvm_rg_get_junction_view_mode, gvm_rg_get_maneuver_count, gvm_rg_get_maneuver,
                                        gvm_rg_get_compound_maneuvers, gvm_rg_demo_get_progress};
    view_guidance.next_maneuver_index = gvm_rg_get_next_maneuver_index;
    view_guidance.next_maneuver = gvm_rg_get_next_maneuver;
    view_guidance.incoming_road = gvm_rg_get_incoming_road;
    view_guidance.maneuver_sign_name = gvm_rg_get_maneuver_sign_name;
    view_guidance.compound_range = gvm_rg_get_compound_range;
    view_guidance.guidance_state = gvm_rg_get_guidance_state;
    view_guidance.ring_entry = gvm_rg_get_ring_entry;
    view_guidance.find_route_exit_link = gvm_rg_find_route_exit_link;
    view_guidance.twin_node = gvm_rg_get_twin_node;
    gvm_md_set_guidance_hooks(view_guidance);
    // The remaining installers fill their own hook records next to the code they link. They run
    // before gvm_hmi_win_main starts the card watch, so its hooks are in place when the watch
    // begins.
    gvm_hmi_install_guidance_hooks();
    gvm_hmi_install_route_hooks();
    gvm_hmi_install_text_input_hooks();
    gvm_hmi_install_port_scan_hooks();
    gvm_hmi_install_card_watch_hooks();
}
