// System initialisation: every module of the program brought up in its
// fixed order once the main window exists.
#include <cstdio>
#include <cstring>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/device_services.h"
#include "device/gps/gps_port_file.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/base/sys_port.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_results.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/mapdb_link.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

// A folder that does not fit its field is not cut to a different folder: the
// field is left empty, which the callers treat as no folder.
void copy_folder(char* dst, size_t size, const char* src) {
    // A null source counts as an empty string and leaves the field empty.
    const size_t n = src ? std::strlen(src) : 0;
    // Equality is refused too, since the terminator needs a byte: a 128-byte field takes at most
    // 127 characters.
    if (n >= size) {
        dst[0] = 0;
        return;
    }
    std::memcpy(dst, src ? src : "", n + 1);
}

// Steps 1 to 20: records, buffers, texts and the map-data buffer.
int prepare(gvm_app_context* ctx, gvm_settings* s, gvm_nav_state* nav) {
    const gvm_config& cfg = gvm_hmi_config();
    // The period has to be settled here, because install_traffic_hooks derives its seconds from it
    // and finish arms the main timer with it.
    if (cfg.fast_tick == 1) gvm_hmi_shell().tick_period = GVM_FAST_TICK_MS;
    gvm_hmi_backlight_power_on();
    // Each step is noted once it has been taken, so that a start ending early gives back this step
    // and the ones before it.
    gvm_hmi_start_reached(gvm_start_step::backlight);
    gvm_snd_guidance_hold = 0;
    gvm_hmi_alloc_work_buffers();
    gvm_hmi_start_reached(gvm_start_step::work_buffers);
    gvm_hmi_gesture_create(gvm_hmi_get_main_window());
    gvm_hmi_start_reached(gvm_start_step::gesture);
    // These point into the navigation state block instead of holding copies, so the engine and the
    // screens work on the same values.
    ctx->car = &nav->car;
    ctx->route_request = &nav->route_request;
    ctx->display = &nav->display;
    // Drawing callbacks into the user interface, set before start_engine brings up the modules
    // that are given this context.
    ctx->event_icon = gvm_hmi_draw_event_icon;
    ctx->draw_poi_icon = gvm_hmi_draw_poi_icon;
    ctx->draw_road_shield_background = gvm_hmi_draw_road_shield_background;
    ctx->polygon_hook = gvm_hmi_fill_area_pattern;
    ctx->draw_debug_marker = gvm_hmi_draw_debug_marker;
    copy_folder(gvm_hmi_shell().install_folder, sizeof gvm_hmi_shell().install_folder, gvm_sys_get_program_folder());
    // The folder is empty here when the program folder is unknown or too long for the field; both
    // cases fall back to the default.
    if (gvm_hmi_shell().install_folder[0] == 0)
        copy_folder(gvm_hmi_shell().install_folder, sizeof gvm_hmi_shell().install_folder, "\\Storage Card");
    gvm_hmi_set_install_folder(gvm_hmi_shell().install_folder);
    gvm_hmi_customer_before_init();
    gvm_hmi_start_reached(gvm_start_step::customer);
    // The events are created before the thread that uses them starts; the release goes the other
    // way round.
    gvm_hmi_create_jpeg_events();
    gvm_hmi_start_jpeg_thread();
    gvm_hmi_start_reached(gvm_start_step::jpeg_thread);
    int res = gvm_hmi_resolution_class();
    ctx->resolution_class = static_cast<int16_t>(res);
    // Resolution classes 4 and 5 get a size of 180 in both directions, every other class 90.
    ctx->view_size[0] = ctx->view_size[1] = (res == 4 || res == 5) ? 180 : 90;
    ctx->display_slot = 2;
    ctx->junction_slot = 3;
    ctx->render_slot = 1;
    // Needs gvm_hmi_alloc_work_buffers to have run, since the decoder is handed the JPEG buffer
    // from there.
    gvm_hmi_set_jpeg_buffers(gvm_hmi_work_buffers().jpeg, ctx->backup_slot);
    // gvm_hmi_free_module_blocks frees these two under the same switch, so the switch must not
    // change during a run.
    if (cfg.traffic) {
        ctx->traffic_overlay = AllocMemory(gvm_tmc_overlay_state_size());
        ctx->traffic_service = AllocMemory(GVM_TRAFFIC_SERVICE_SIZE);
    } else {
        ctx->traffic_service = nullptr;
    }
    // The map surface's pixels are kept for the map drawing once the map view
    // draws into them (a seam, shell/README.md).
    gvm_hmi_store_surface_sizes();
    // The display is rotated once per start: here, ahead of the splash, or in finish when
    // early_rotation is 0.
    if (cfg.early_rotation != 0) {
        s->portrait = static_cast<uint8_t>(gvm_hmi_is_portrait());
        gvm_hmi_rotate_display(s->portrait, 1);
    }
    if (cfg.splash == 1) {
        gvm_hmi_show_splash(0);
        gvm_hmi_present_frame(ctx->display_slot, 0);
        // A time outside 1 to 2000 ms means no wait at all: 2500 is skipped, not cut to 2000.
        if (cfg.splash_ms >= 1 && cfg.splash_ms <= 2000) gvm_hmi_sleep(static_cast<uint32_t>(cfg.splash_ms));
    }
    gvm_hmi_init_text_table();
    gvm_hmi_init_fixed_names();
    ctx->route_view = nullptr;
    ctx->route_view_size = 0;
    ctx->engine_memory_class = 5;
    nav->display.distance_unit = GVM_DISTANCE_UNIT_KILOMETRES;
    // Replaces bits 16 to 23 with 0x46 and keeps the rest: 0x12345678 becomes 0x12465678.
    nav->guidance_flags = (nav->guidance_flags & ~0x00FF0000u) | (0x46u << 16);
    s->show_next_maneuvers = 1;
    // The program folder comes first, the storage card stands in when that leaves the field empty,
    // and a configured folder replaces either.
    copy_folder(ctx->data_folder, sizeof ctx->data_folder, gvm_sys_get_program_folder());
    if (ctx->data_folder[0] == 0) copy_folder(ctx->data_folder, sizeof ctx->data_folder, gvm_hmi_storage_card_path());
    if (cfg.data_folder[0] != 0) copy_folder(ctx->data_folder, sizeof ctx->data_folder, cfg.data_folder);
    nav->car.heading = 0;
    // load_settings places the car at this point once the parameters are loaded.
    ctx->start_x = GVM_DEFAULT_X;
    ctx->start_y = GVM_DEFAULT_Y;
    // Sizes of 3 to 6 MB are accepted and anything else becomes 4: a setting of 5 gives 5242880
    // bytes, a setting of 8 gives 4194304.
    uint32_t mb = cfg.map_data_mb >= 3 && cfg.map_data_mb <= 6 ? static_cast<uint32_t>(cfg.map_data_mb) : 4;
    ctx->map_data_size = mb * 1048576u;
    ctx->map_data = static_cast<uint8_t*>(AllocMemory(ctx->map_data_size));
    // Noted before the result is tested, so release_map_buffer also runs after a failed
    // allocation. The size is then zeroed to match the null buffer.
    gvm_hmi_start_reached(gvm_start_step::map_buffer);
    if (!ctx->map_data) {
        ctx->map_data_size = 0;
        return -1;
    }
    std::memset(ctx->map_data, 0, ctx->map_data_size);
    // The user data is emptied and given its default names before load_settings reads the
    // parameter files.
    gvm_hmi_clear_user_data();
    gvm_hmi_default_place_names();
    return 0;
}

// The program's own message ("Invalid Program(1)!") names no file; the
// person starting it learns on stderr which folder held no usable map set.
void report_missing_map(int32_t opened, const char* folder) {
    // Codes without a text of their own end in the last phrase; the number printed after it still
    // tells them apart.
    const char* why = opened == GVM_MDB_NO_MAP_FILE    ? "is missing"
                      : opened == GVM_MDB_READ_FAILED  ? "cannot be read"
                      : opened == GVM_MDB_BAD_VERSION  ? "has another format version"
                      : opened == GVM_MDB_INDEX_BAD    ? "has a damaged header"
                      : opened == GVM_MDB_BAD_ARGUMENT ? "does not fit the map-data buffer (configuration field 31)"
                                                       : "cannot be opened";
    std::fprintf(stderr, "navi: the map data set NaviMap.BRV in %s %s (%d)\n", folder && *folder ? folder : "?", why,
                 static_cast<int>(opened));
}

// Steps 21 to 27: the engine, its hooks, and the map data check.
int start_engine(gvm_app_context* ctx, gvm_nav_state* nav) {
    // The result is kept for the error message alone. Whether the start goes on is decided further
    // down by the data set's name.
    const int32_t opened = gvm_mdb_open(gvm_hmi_mdb_context(ctx));
    // Noted whatever the open returned, so release_engine also closes a map database that opened
    // only in part.
    gvm_hmi_start_reached(gvm_start_step::engine);
    gvm_seam_note("rp_init");
    gvm_rp_init(ctx);
    gvm_seam_note("md_init_state");
    gvm_md_init_state(ctx);
    gvm_rg_init(ctx);
    gvm_seam_note("rp_set_route_type");
    gvm_rp_set_route_type(0);
    gvm_md_set_point_draw_hook(ctx, gvm_hmi_view_hook_stub);
    // Sets bits 16 to 23 to 0x11 and leaves the others: 0xFFFFFFFF becomes 0xFF11FFFF.
    nav->display.fields = (nav->display.fields & ~0x00FF0000u) | 0x00110000u;
    gvm_md_set_map_arrow_spacing(ctx, 50);
    gvm_md_set_junction_arrow_spacing(ctx, 50);
    gvm_md_set_map_arrow_callback(ctx, gvm_hmi_draw_route_arrow);
    gvm_md_set_junction_arrow_callback(ctx, gvm_hmi_draw_route_arrow);
    // The option value is an integer, so the function addresses are cast. The compiler no longer
    // checks their signatures, and a change to either function must be matched where guidance
    // calls it.
    gvm_rg_set_option(ctx, 301, reinterpret_cast<intptr_t>(&gvm_snd_build_camera_alert));
    gvm_rg_set_option(ctx, 302, reinterpret_cast<intptr_t>(&gvm_hmi_road_label_text));
    // The database context has to be built while the sub-folder is entered, because
    // gvm_hmi_mdb_context maps the folder at the time of the call.
    gvm_hmi_enter_data_subfolder(ctx, "POI_DATA");
    gvm_mdb_open_extra_data(gvm_hmi_mdb_context(ctx));
    gvm_hmi_restore_data_folder(ctx);
    const char* name = nullptr;
    gvm_mdb_dataset_name(&name);
    // No name means no usable map set. The context is rebuilt for the report after the restore, so
    // the message shows the data folder and not POI_DATA.
    if (!name) {
        report_missing_map(opened, gvm_hmi_mdb_context(ctx)->data_folder);
        gvm_sys_debug_message("Invalid Program(1)!");
        gvm_hmi_sleep(2000);
        return -2;
    }
    gvm_hmi_register_draw_hook();
    gvm_hmi_select_image_set();
    // Missing required files end the start with the same -2 as a missing map set.
    if (!gvm_hmi_check_required_files()) return -2;
    return 0;
}

// What the voice output reads of the records and asks of the screens.
void install_voice_hooks(gvm_app_context* ctx, gvm_settings* s, gvm_nav_state* nav) {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_snd_hooks hooks;
    // Fields given as addresses, such as mute and the alert settings, follow later changes to the
    // records, which must therefore outlive the hooks. The two speech values from the
    // configuration are read once, here.
    hooks.install_folder = gvm_hmi_shell().install_folder;
    hooks.data_folder = ctx->data_folder;
    hooks.tts_voice = reinterpret_cast<const uint8_t*>(&nav->tts_voice);
    hooks.mute = &s->mute;
    hooks.speaker_choice = &s->tts_dialect;
    hooks.demo_drive_repeat = &s->demo_drive_repeat;
    hooks.speech_available = cfg.speech_available;
    hooks.speech_parameter = cfg.speech_parameter;
    // Only a word of exactly 1 counts as a camera ahead; any other value is reported as 0.
    hooks.camera_ahead = [] { return gvm_hmi_camera_ahead_word() == 1 ? 1 : 0; };
    hooks.save_params = [](uint32_t mask) { gvm_hmi_save_params(mask); };
    hooks.user_point_alert = &s->user_point_alert;
    hooks.user_point_alert_distance = &s->user_point_alert_distance;
    hooks.camera_alert = &s->camera_alert;
    // Lends the address of the user-point records through the argument and returns how many are in
    // use.
    hooks.user_points = [](const uint8_t** records) {
        *records = gvm_hmi_user_points();
        return static_cast<int>(gvm_hmi_user_data().user_point_count);
    };
    hooks.user_point_sound = [](uint32_t category) {
        const auto& sounds = gvm_hmi_skin_tables().user_point_sound;
        // The category is checked against the table's size, so a number beyond the skin's table
        // gives no sound instead of a read past its end.
        return category < sounds.size() ? sounds[category].sound_id : GVM_NO_SOUND;
    };
    // The map refresh's decision, route planning's route-start flag, and
    // the track map (the map view with the shortcut bar) while it is shown.
    hooks.map_view_changed = gvm_hmi_map_view_changed;
    hooks.route_just_planned = &gvm_hmi_route_start_announcement_flag();
    hooks.reduced_mode = [] { return gvm_hmi_track_map_flag() != 0 ? 1 : 0; };
    gvm_snd_set_hooks(hooks);
}

// Traffic: the user interface's part of the download, and the switch's
// effect on the zone table (the server named on the command line turns
// traffic on, so its table's off flag is cleared).
void install_traffic_hooks() {
    gvm_tmc_hooks hooks;
    hooks.current_screen = gvm_hmi_get_current_screen;
    hooks.is_map_screen = [] { return static_cast<int32_t>(gvm_hmi_is_map_screen()); };
    hooks.full_redraw = [] {
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_redraw_screen();
    };
    hooks.save_zone_table = [] { gvm_hmi_save_params(GVM_SAVE_TRAFFIC); };
    // The message is a screen of its own: the screen that gvm_hmi_show_message returns is made the
    // current one.
    hooks.show_message = [](const char16_t* text) { gvm_hmi_set_current_screen(gvm_hmi_show_message(text)); };
    // The notify hook is set only when the customer library offers the entry. The lambda captures
    // nothing, so it looks the entry up again and tests it on every call.
    if (gvm_hmi_customer().hmi_reserve2)
        hooks.notify = [](const uint8_t* record) {
            gvm_cus_traffic_notice notice{};
            // Copied into a local notice because the record arrives as plain bytes, with no
            // promise of the alignment the structure needs.
            std::memcpy(&notice, record, sizeof notice);
            if (gvm_hmi_customer().hmi_reserve2) gvm_hmi_customer().hmi_reserve2(&notice);
        };
    // A period of 3000 ms gives 3 seconds, the fast tick of 1000 ms gives 1.
    hooks.tick_seconds = gvm_hmi_shell().tick_period / 1000;
    gvm_tmc_set_hooks(hooks);
    if (uint8_t* table = gvm_tmc_zone_table()) gvm_put_u32(table + GVM_TMC_ZT_AT_OFF, 0);
}

// Steps 28 to 41: parameters, speech, defaults of the records, styles, skin.
int load_settings(gvm_app_context* ctx, gvm_settings* s, gvm_nav_state* nav) {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_hmi_test_param_folder();
    if (gvm_hmi_customer().get_volume) gvm_hmi_device_volume = gvm_hmi_customer().get_volume(0);
    gvm_md_set_road_filter_flag(ctx, cfg.road_filter);
    // Noted ahead of the loading, so gvm_hmi_close_all_params also runs if the start ends from
    // here on.
    gvm_hmi_start_reached(gvm_start_step::params);
    gvm_hmi_load_all_params();
    gvm_hmi_init_search_options(s->search_query);
    gvm_hmi_apply_option_string(s->option_string, 1);
    // Comes after the parameters are loaded so that a saved voice cannot turn speech back on where
    // the configuration has none.
    if (cfg.speech_available == 0) {
        nav->tts_voice = 0;
        gvm_snd_tts_switch = 0;
    }
    // The hooks are in place before text-to-speech starts, since the voice output reads the
    // records and folders through them.
    install_voice_hooks(ctx, s, nav);
    gvm_snd_start_tts(s->tts_dialect);
    gvm_hmi_start_reached(gvm_start_step::speech);
    ctx->transform = reinterpret_cast<gvm_host_transform_fn>(gvm_hmi_shell().host.transform);
    // The view state exists by now: its level groups follow the levels.
    gvm_md_set_scale_levels(ctx, GVM_MAP_SCALE_COUNT, GVM_MAP_SCALES_FLAT, GVM_MAP_SCALES_PERSPECTIVE);
    // -1 stands for unset and gives 7; otherwise the low byte counts, so 258 gives 2. Without the
    // separate case, -1 would turn into 255.
    nav->display.halo = cfg.map_view_option == -1 ? 7 : static_cast<uint8_t>(cfg.map_view_option & 0xFF);
    nav->display.byte6 = 1;
    nav->display.byte7 = 1;
    if (cfg.traffic) {
        install_traffic_hooks();
        gvm_tmc_clear_events();
    } else {
        // Without traffic the route area table is simply the context's own avoid list.
        ctx->route_area_table = ctx->avoid;
    }
    // From here on values are set after the parameter files were read, so they win over anything
    // saved: a start begins live, at the start point, without satellites or a fix.
    nav->simulation = GVM_SIM_LIVE;
    nav->car.x = ctx->start_x;
    nav->car.y = ctx->start_y;
    nav->guidance_flags |= GVM_GUIDANCE_FLAG_101;
    nav->gps_fix.satellites = 0;
    s->script = GVM_SCRIPT_SIMPLIFIED;
    s->sim_interval = 200;
    s->fix_status = GVM_GPS_STATUS_NO_FIX;
    s->byte9 = 1;
    gvm_hmi_start_reached(gvm_start_step::skin);
    gvm_style_pack_list& packs = gvm_hmi_style_pack_list();
    gvm_hmi_list_style_packs(packs.packs, &packs.count);
    gvm_hmi_load_colour_schemes(gvm_hmi_shell().install_folder);
    // With no style pack found there is nothing to sort or select, and the start goes on without
    // one.
    if (packs.count > 0) {
        gvm_hmi_sort_colour_schemes();
        gvm_hmi_load_selected_style_pack();
    }
    // The skin of the display's shape first, then the other: its stored
    // size has the orientation switch applied (the layouts are not set yet,
    // so the automatic orientation cannot ask them).
    const bool portrait = ctx->screen_width <= ctx->screen_height;
    int first = portrait ? gvm_hmi_load_portrait_skin(s->skin) : gvm_hmi_load_landscape_skin(s->skin);
    // One skin is enough. The other shape is tried only when the first fails to load, and the
    // start ends with -2 when both fail.
    if (!first) {
        int second = portrait ? gvm_hmi_load_landscape_skin(s->skin) : gvm_hmi_load_portrait_skin(s->skin);
        if (!second) {
            gvm_sys_debug_message(portrait ? "System Initialization failed2!" : "System Initialization failed1!");
            return -2;
        }
    }
    return 0;
}

// Steps 42 to 56: 3D, positioning, GPS, the first screen and the timers.
void finish(gvm_app_context* ctx, gvm_settings* s, gvm_nav_state* nav) {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_hmi_shell().startup_complete = 1;
    gvm_3d_init(ctx);
    gvm_hmi_build_car_arrow_table();
    gvm_hmi_init_view_step_table();
    gvm_hmi_build_shield_digit_tables();
    gvm_hmi_init_shield_sizes();
    gvm_hmi_note_map_patch();
    // The other half of the early_rotation choice in prepare, for a display that was not rotated
    // there.
    if (cfg.early_rotation == 0) {
        s->portrait = static_cast<uint8_t>(gvm_hmi_is_portrait());
        gvm_hmi_rotate_display(s->portrait, 1);
    }
    gvm_hmi_apply_orientation_to_engine();
    gvm_loc_set_date_source(gvm_gps_get_date);
    gvm_seam_note("loc_init");
    gvm_loc_init(ctx);
    char path[256];
    // The path fits: at most 199 characters of folder, the separator and 14 of file name make 214,
    // plus the terminator.
    std::snprintf(path, sizeof path, "%s%s%s", gvm_hmi_shell().install_folder, "\\", "NAVICONFIG.txt");
    gvm_gps_connection* gps = gvm_hmi_get_gps_connection();
    gvm_gps_read_port_config(path, gps->port, &gps->baud);
    gvm_snd_load_phrase_index(ctx, 1);
    gvm_hmi_clear_location_caches();
    if (cfg.traffic) {
        // Works on the overlay block that prepare allocated under the same switch.
        gvm_tmc_init_overlay(ctx);
        gvm_tmc_init_overlay_levels();
    }
    // The last argument is true when the last decimal digit of clock_mode is 1 or 2: 12 gives
    // true, 20 gives false.
    gvm_gps_set_config({cfg.nmea_parameter, cfg.gps_time_window, cfg.clock_mode % 10 == 1 || cfg.clock_mode % 10 == 2});
    gvm_gps_set_customer_procs(
        {gvm_hmi_cus_reset_gps_com, gvm_hmi_customer().startup_gps_thread, gvm_hmi_customer().shutdown_gps_thread});
    gvm_gps_set_date_word(&s->last_gps_date);
    gvm_gps_reset_handler();
    gvm_gps_set_ui_hooks(gvm_hmi_gps_ui_hooks());
    // Started after its port, configuration, customer procedures and screen hooks are set. It is
    // given addresses inside the navigation state and the settings, so gvm_hmi_shutdown resets
    // reception before it frees the settings.
    gvm_gps_start_receiver(&nav->gps_fix, &s->fix_status);
    gvm_hmi_simulated_receiver_word() = 0;
    ctx->settings_text = s->settings_text;
    gvm_hmi_disclaimer_enter();
    gvm_seam_note("first_screen");
    gvm_hmi_set_current_screen(GVM_SCREEN_DISCLAIMER);
    // Whole, even when a run before this one in the process (a restart in
    // the same process) drew the same screen last.
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_redraw_screen();
    // Uses the period chosen in prepare; the shutdown stops the timer by the same number.
    gvm_hmi_set_timer(GVM_MAIN_TIMER, gvm_hmi_shell().tick_period, nullptr);
    gvm_snd_play_startup_prompt();
    // Must come before the next call changes the timeouts, because the saved values are what the
    // shutdown puts back.
    gvm_hmi_save_backlight_timeouts();
    gvm_hmi_set_backlight_timeouts(1, 0, 0);
    gvm_hmi_customer_after_init();
}
}  // namespace

// Runs the four phases in order and stops at the first that returns non-zero. -1 means the records
// or the map buffer are missing; -2 means the map set, a required file or both skins are. Nothing
// is released here: the step noted last tells gvm_hmi_release_start how far to go back.
// gvm_hmi_alloc_app_context has to run before this.
int gvm_hmi_system_init() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!ctx || !s || !nav) return -1;
    if (int r = prepare(ctx, s, nav); r != 0) return r;
    if (int r = start_engine(ctx, nav); r != 0) return r;
    if (int r = load_settings(ctx, s, nav); r != 0) return r;
    finish(ctx, s, nav);
    return 0;
}

// An orientation of 1 or 0 decides by itself; any other value leaves it to the screen, where a
// square one does not count as landscape.
int gvm_hmi_wants_landscape() {
    int o = gvm_hmi_config().orientation;
    if (o == 1) return 1;
    if (o == 0) return 0;
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    return w > h ? 1 : 0;
}

int gvm_hmi_select_image_set() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    int w = ctx ? ctx->screen_width : 0, h = ctx ? ctx->screen_height : 0;
    // A 400 by 234 screen has no set of its own size requested; it uses the one for 400 by 240.
    if (w == 400 && h == 234) h = 240;
    const auto open = [](int width, int height) { return static_cast<int>(gvm_md_open_image_file(width, height)); };
    if (gvm_hmi_config().orientation != 1) {
        // Unless landscape is configured, these two screen sizes ask for a square set, whichever
        // way the screen is turned: 320 by 240 opens 160 by 160, and 640 by 480 opens 320 by 320.
        if ((w == 240 && h == 320) || (w == 320 && h == 240)) return open(160, 160);
        if ((w == 480 && h == 640) || (w == 640 && h == 480)) return open(320, 320);
        return open(w, h);
    }
    if (w == 800 && h == 480) {
        int r = open(800, 480);
        // 0 is success. When the 800 set does not open, the one registered under width 801 is
        // tried and its result returned.
        return r == 0 ? r : open(801, 480);
    }
    return open(w, h);
}

int gvm_hmi_note_map_patch() {
    // The number comes from the first patch, index 0; without patches it is 0.
    gvm_hmi_shell().map_patch_number = gvm_mdb_patch_count() > 0 ? gvm_mdb_patch_name(0, nullptr) : 0;
    return gvm_hmi_shell().map_patch_number;
}

int gvm_hmi_register_draw_hook() {
    gvm_md_set_layer_callbacks(nullptr, gvm_hmi_draw_traffic_hook);
    return 1;
}

// The sub-folder switch keeps the folder inside its 128-byte field: a name
// that does not fit leaves the data folder as it was.
void gvm_hmi_enter_data_subfolder(gvm_app_context* ctx, const char* sub) {
    if (!ctx || !sub) return;
    // Built in a separate buffer because snprintf must not read from the string it is writing to.
    char joined[sizeof ctx->data_folder];
    int n = std::snprintf(joined, sizeof joined, "%s%s%s", ctx->data_folder, "\\", sub);
    // snprintf returns the length the full name needs, so a value of the buffer's size or more
    // means it was cut. "\Storage Card" with PT_DATA needs 13 + 1 + 7 = 21 characters and is
    // taken.
    if (n > 0 && static_cast<size_t>(n) < sizeof joined) std::memcpy(ctx->data_folder, joined, sizeof joined);
}

void gvm_hmi_restore_data_folder(gvm_app_context* ctx) {
    if (!ctx) return;
    const char* cfg_folder = gvm_hmi_config().data_folder;
    // Goes back to the configured or install folder, not to whatever was set before the switch, so
    // sub-folders cannot be nested: one restore undoes every enter.
    copy_folder(ctx->data_folder, sizeof ctx->data_folder, cfg_folder[0] ? cfg_folder : gvm_hmi_shell().install_folder);
}
