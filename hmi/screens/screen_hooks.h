#pragma once
// What the screens ask of the shell above them, in one record the shell
// fills at the start of every run (shell/start/layer_hooks.cpp): the
// parameter save by mask, the work buffers start-up allocates, and the
// number of the newest map patch start-up noted.  A screen never includes
// the shell; it calls these.  A screen issue that needs more of the shell
// adds its field here.
#include <cstdint>

// The HMI work buffers start-up allocates and keeps for the run (null
// until then, and where an allocation failed).
struct gvm_work_buffers {
    uint8_t* jpeg;             // 512000
    uint8_t* tracks;           // 5 x 8044
    uint8_t* user_points;      // 2000 x 216
    uint8_t* preview_results;  // 19200
    uint8_t* districts;        // 16000
    uint8_t* categories;       // 19200
    uint8_t* result;           // 38240, two halves of 19120
    uint8_t* route_work;       // 262900
};

// The history tracks the shell keeps (null members before the work
// buffers exist).
struct gvm_track_store {
    uint8_t* tracks = nullptr;     // 5 x 8044
    int16_t* count = nullptr;      // 0..5
    uint8_t* displayed = nullptr;  // the shown track's copy
    uint8_t* selected = nullptr;   // 5 export ticks
};

// The address book the shell keeps (null members before the records
// exist): 2000 user point records of 216 bytes and their count, 20 address
// groups of 44 bytes and their count, the four frequent places of 88 bytes
// (home, office, place 3, place 4).
struct gvm_address_store {
    uint8_t* points = nullptr;
    int16_t* count = nullptr;
    uint8_t* groups = nullptr;
    int16_t* group_count = nullptr;
    uint8_t* places = nullptr;
};

// The saved trips the shell keeps (null members before it has them): 500
// trip records of 1244 bytes, their count, the export's 500 ticks.
struct gvm_trip_store {
    uint8_t* trips = nullptr;
    int16_t* count = nullptr;
    uint8_t* selected = nullptr;
};

struct gvm_screen_hooks {
    // Saves the parameter groups of the mask (1, 2, 4 the settings record,
    // 8 the user points, 64 the address groups, 16 and 32 the tracks, 128
    // the saved trips, 0x100 the GPS connection block).
    int (*save_params)(uint32_t mask) = nullptr;
    const gvm_work_buffers& (*work_buffers)() = nullptr;
    // Notes the number of the newest map patch again and returns it (0
    // without a patch).
    int (*note_map_patch)() = nullptr;
    // Copies display preset 1..3 of the configuration into the settings
    // record and hands it to the map engine.
    void (*apply_display_preset)(int preset) = nullptr;
    // The address book: its user point records (216 bytes each) and their
    // count (0 and null before the records are loaded).
    int (*user_points)(const uint8_t** records) = nullptr;
    // The stored history tracks (track records of 8044 bytes, as the fix
    // handling keeps them) and their count; the track being recorded; the
    // track the track map shows.
    int (*stored_tracks)(const uint8_t** records) = nullptr;
    uint8_t* (*recording_track)() = nullptr;
    const uint8_t* (*shown_track)() = nullptr;
    // The history tracks as the track screens edit them: the five records,
    // their count, the shown track's copy (the guide line of the track map
    // follows it), the export's five ticks; a stored track's name written
    // again; the track exchange file (written from the ticks; opened, its
    // accepted records and their count, the records it left out, closed).
    gvm_track_store (*track_store)() = nullptr;
    int (*save_track_title)(int index) = nullptr;
    int (*write_track_export)() = nullptr;
    int (*open_track_import)() = nullptr;
    uint32_t (*import_count)() = nullptr;
    uint32_t (*import_skipped)() = nullptr;
    const uint8_t* (*import_record)(uint32_t index) = nullptr;
    void (*close_import)() = nullptr;
    // The point-data set: open (kept open until closed), close, open
    // package n (0, or -1 with the open package kept), and the context its
    // package and record counts read (null while there is none).
    void (*open_ptdata)() = nullptr;
    void (*close_ptdata)() = nullptr;
    int (*open_ptdata_package)(int n) = nullptr;
    const struct gvm_mdb_context* (*ptdata_context)() = nullptr;
    // The address book as its screens edit it; its exchange file written
    // (0 done, else the writer's negative code) and opened for the import
    // (0 usable).
    gvm_address_store (*address_store)() = nullptr;
    int (*write_addrbook_export)() = nullptr;
    int (*open_addrbook_import)() = nullptr;
    // The saved trips as their screens edit them; their exchange file
    // written from the ticks (0 done) and opened for the import (0 usable;
    // its records through import_count, import_record, close_import).
    gvm_trip_store (*trip_store)() = nullptr;
    int (*write_route_export)() = nullptr;
    int (*open_route_import)() = nullptr;
    // The four frequent places (88-byte records: home, office, place 3,
    // place 4) and the save of a part of the address parameter file (0
    // all, 1 user points, 2 groups, 3 frequent places).
    uint8_t* (*frequent_places)() = nullptr;
    int (*save_addr_params)(int part) = nullptr;
};

void gvm_hmi_set_screen_hooks(const gvm_screen_hooks& hooks);
const gvm_screen_hooks& gvm_hmi_screen_hooks();

// The hooks' calls as the screens make them: each does nothing (answers 0,
// empty buffers) while the shell has not installed its hook.
int gvm_hmi_screens_save(uint32_t mask);
const gvm_work_buffers& gvm_hmi_screens_work_buffers();
int gvm_hmi_screens_map_patch();
int gvm_hmi_screens_user_points(const uint8_t** records);
int gvm_hmi_screens_stored_tracks(const uint8_t** records);
uint8_t* gvm_hmi_screens_recording_track();
const uint8_t* gvm_hmi_screens_shown_track();
gvm_track_store gvm_hmi_screens_track_store();
void gvm_hmi_screens_open_ptdata();
void gvm_hmi_screens_close_ptdata();
int gvm_hmi_screens_open_ptdata_package(int n);
const struct gvm_mdb_context* gvm_hmi_screens_ptdata_context();
gvm_address_store gvm_hmi_screens_address_store();
gvm_trip_store gvm_hmi_screens_trip_store();
// -1 while the shell has not installed the hook.
int gvm_hmi_screens_write_addrbook_export();
int gvm_hmi_screens_open_addrbook_import();
