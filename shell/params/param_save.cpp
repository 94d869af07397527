// Saving by mask, the start-up load, the write test and the traffic file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "device/device_services.h"
#include "engine/base/byte_order.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/params/main_params.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

// Moves program state between memory and the parameter files, and keeps the traffic state file
// itself. A save request either goes straight to the savers of its groups or, while the program is
// busy and saving is deferred, waits as bits in the shell state until gvm_hmi_run_pending_save
// picks them up. The start-up load passes each user file's load result to its check before it
// turns to the next file. Traffic functions share one record, reached through the app context;
// when it is absent they do nothing or answer GVM_PARAM_BAD_RECORDS.
constexpr gvm_param_header k_tmc_header{"Brenvora Navi TMC", 0, 20100916};
constexpr size_t k_tmc_size = GVM_TRAFFIC_SERVICE_SIZE;

uint8_t* traffic_record() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    return ctx ? static_cast<uint8_t*>(ctx->traffic_service) : nullptr;
}

// The record is addressed in 32-bit words: index 5 writes bytes 20 to 23.
void put_word(uint8_t* record, size_t index, uint32_t value) { gvm_put_u32(record + 4 * index, value); }

// Answers -1 when the file cannot be opened, 1 when it opens but the write or the close fails, and
// 0 otherwise. gvm_hmi_test_param_folder creates the folder only after -1.
int write_test_file(const char* path) {
    FILE* f = gvm_hmi_fopen(path, "w+b");
    if (!f) return -1;
    const uint8_t one = 0;
    int r = gvm_hmi_fwrite(&one, 1, 1, f) == 1 ? 0 : 1;
    // Buffered data may reach the storage only at the close, so a failed close counts as a failed
    // write.
    r = std::fclose(f) == 0 ? r : 1;
    return r;
}

void show(const char16_t* text) { gvm_hmi_message_box(nullptr, text, nullptr, 0); }

// A folder with the name of a user file keeps that file from being read or
// saved: the parameter folder is not usable for it, which start-up says.
// The zone table a new traffic state file holds.
void tmc_defaults(uint8_t* record) {
    std::memset(record, 0, k_tmc_size);
    // Must follow the clearing, which would wipe the 5 it puts in word 1. It works on
    // traffic_record(), so record has to be that same pointer.
    gvm_hmi_Reset_TMC();
    put_word(record, 5, 0xFFFFFFFFu);
    // Stays after the reset, which sets word 0 to 0.
    put_word(record, 0, 1);
}

// Why a traffic state file cannot be the zone table, or null: its size and
// header, and the words a request is made of (a zone count past the table,
// a current index outside it, a negative zone id asked of the server).
const char* tmc_problem(std::span<const uint8_t> image) {
    // Tested first because the header comparison and the word reads below rely on the full length.
    if (image.size() != GVM_PARAM_HEADER_SIZE + k_tmc_size) return "it is not of its size";
    std::vector<uint8_t> header;
    gvm_hmi_put_param_header(header, k_tmc_header);
    if (!std::equal(header.begin(), header.end(), image.begin())) return "its header is not the traffic state's";
    const uint8_t* t = image.data() + GVM_PARAM_HEADER_SIZE;
    const uint32_t count = gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_COUNT);
    const auto index = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX));
    if (count > static_cast<uint32_t>(GVM_TMC_MAX_ZONES)) return "its zone count is larger than its table";
    // With a count of 3 the accepted indices are -1 to 2; with a count of 0 only -1 passes.
    if (index < -1 || index >= static_cast<int32_t>(count)) return "its current zone index lies outside its zones";
    if (static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE)) < 0) return "its current zone id is negative";
    return nullptr;
}

// Goes through all five paths even after a hit, so that each folder in the way gets its own line
// on stderr.
int user_files_in_place() {
    int r = GVM_PARAM_OK;
    for (int (*name)(char*, size_t) : {gvm_hmi_main_params_path, gvm_hmi_addr_params_path, gvm_hmi_route_params_path,
                                       gvm_hmi_track_params_path, gvm_hmi_tmc_path}) {
        char path[GVM_PARAM_PATH_SIZE];
        if (name(path, sizeof path) != GVM_PARAM_OK || !plat_dir_exists(path)) continue;
        std::fprintf(stderr, "navi: the parameter folder is not usable: %s is a folder, not a file\n", path);
        r = GVM_PARAM_FOLDER_IN_WAY;
    }
    return r;
}

}  // namespace

// Every group asked for is saved even after one failed; the first failure
// is the answer.
int gvm_hmi_save_params(uint32_t mask) {
    gvm_hmi_trace_saved(mask);
    // A deferred request answers success before anything is written; a later failure shows only in
    // the retry state of gvm_hmi_run_pending_save.
    if (gvm_hmi_config().deferred_saving && gvm_hmi_shell().save_busy == 1) {
        gvm_hmi_shell().pending_save_mask |= mask;
        return GVM_PARAM_OK;
    }
    if (mask == GVM_SAVE_ALL) {
        gvm_seam_note("tmc_restore_route_event_count");
        gvm_tmc_restore_route_event_count();
        return gvm_hmi_save_all_params();
    }
    int first = GVM_PARAM_OK;
    auto keep = [&first](int r) {
        if (first == GVM_PARAM_OK) first = r;
    };
    if (mask & GVM_MAIN_ALL) {
        gvm_seam_note("tmc_restore_route_event_count");
        gvm_tmc_restore_route_event_count();
        keep(gvm_hmi_save_main_params(mask));
    }
    // Points and groups share one file, and each call reads, patches and commits it separately.
    if (mask & GVM_SAVE_USER_POINTS) keep(gvm_hmi_save_addr_params(1));
    if (mask & GVM_SAVE_ADDRESS_GROUPS) keep(gvm_hmi_save_addr_params(2));
    if (mask & GVM_SAVE_STORED_TRACKS) keep(gvm_hmi_save_stored_tracks());
    if (mask & GVM_SAVE_RECORDING_TRACK) keep(gvm_hmi_save_recording_track());
    if (mask & GVM_SAVE_SAVED_ROUTES) keep(gvm_hmi_save_route_params());
    // A missing record is skipped rather than reported: as a failure it would put the deferred
    // mask back and have it retried again and again.
    if ((mask & GVM_SAVE_TRAFFIC) && traffic_record()) keep(gvm_hmi_save_tmc_file());
    return first;
}

void gvm_hmi_run_pending_save() {
    gvm_shell_state& sh = gvm_hmi_shell();
    if (!gvm_hmi_config().deferred_saving || !sh.pending_save_mask || sh.save_busy == 1) return;
    // The wait counts down only on ticks that get past the busy test above.
    if (sh.save_retry_wait > 0) {
        --sh.save_retry_wait;
        return;
    }
    const uint32_t mask = sh.pending_save_mask;
    // Cleared before the save, so bits requested while it runs are kept. A failure merges the
    // whole mask back, including groups that were saved.
    sh.pending_save_mask = 0;
    if (gvm_hmi_save_params(mask) == GVM_PARAM_OK) {
        sh.save_retry_ticks = 0;
        return;
    }
    sh.pending_save_mask |= mask;
    sh.save_retry_ticks =
        sh.save_retry_ticks == 0 ? 1 : std::min<uint16_t>(2 * sh.save_retry_ticks, GVM_SAVE_RETRY_MAX_TICKS);
    sh.save_retry_wait = sh.save_retry_ticks;
}

int gvm_hmi_save_all_params() {
    int first = GVM_PARAM_OK;
    // The braced list runs the five saves from left to right before the loop looks at a result, so
    // a failure stops none of them.
    for (int r : {gvm_hmi_save_main_params(GVM_MAIN_ALL), gvm_hmi_save_addr_params(0), gvm_hmi_save_stored_tracks(),
                  gvm_hmi_save_recording_track(), gvm_hmi_save_route_params()})
        if (first == GVM_PARAM_OK) first = r;
    return first;
}

void gvm_hmi_close_all_params() {
    gvm_hmi_close_addr_params();
    gvm_hmi_close_main_params();
    gvm_hmi_close_track_params();
    gvm_hmi_close_route_params();
}

int gvm_hmi_load_all_params() {
    gvm_hmi_release_held_files();
    gvm_hmi_check_main_params(gvm_hmi_load_main_params());
    // The load only stages the address data; this check validates it and puts it into use.
    gvm_hmi_check_addr_params(gvm_hmi_load_addr_params());
    gvm_hmi_check_track_params(gvm_hmi_load_track_params());
    int routes = gvm_hmi_load_route_params();
    gvm_hmi_check_route_params(routes);
    gvm_seam_note("load_plugin_points");
    gvm_hmi_load_plugin_points();
    gvm_hmi_load_tmc_file();
    return routes;
}

void gvm_hmi_default_place_names() {
    gvm_hmi_default_frequent_places();
    gvm_hmi_default_address_groups();
}

int gvm_hmi_test_param_folder() {
    char path[GVM_PARAM_PATH_SIZE];
    char folder[GVM_PARAM_PATH_SIZE];
    if (int r = gvm_hmi_param_test_path(path, sizeof path); r != GVM_PARAM_OK) return r;
    if (int r = gvm_hmi_param_folder_path(folder, sizeof folder); r != GVM_PARAM_OK) return r;
    int r = write_test_file(path);
    // Only a failed open leads here; the folder may be missing, so it is created and the test runs
    // once more.
    if (r < 0) {
        gvm_hmi_create_directory(folder);
        r = write_test_file(path);
    }
    if (r < 0) {
        // An escape takes four hex digits, so the final 1 is a plain character. It marks a failed
        // open; the 2 below marks a failed write or close.
        show(u"\u5361\u5199\u4fdd\u62a4,\u6587\u4ef6\u4e0d\u80fd\u6b63\u5e38\u4fdd\u5b581!");
        return GVM_PARAM_WRITE_FAILED;
    }
    if (r > 0) {
        show(u"\u5361\u5199\u4fdd\u62a4,\u6587\u4ef6\u4e0d\u80fd\u6b63\u5e38\u4fdd\u5b582!");
        return GVM_PARAM_WRITE_FAILED;
    }
    return user_files_in_place();
}

void gvm_hmi_open_tmc_file() {
    uint8_t* record = traffic_record();
    char path[GVM_PARAM_PATH_SIZE];
    // An existing file is left as it is, and so is the record.
    if (!record || gvm_hmi_tmc_path(path, sizeof path) != GVM_PARAM_OK || plat_file_exists(path)) return;
    tmc_defaults(record);
    gvm_hmi_save_tmc_file();
}

int gvm_hmi_save_tmc_file() {
    uint8_t* record = traffic_record();
    char path[GVM_PARAM_PATH_SIZE];
    char folder[GVM_PARAM_PATH_SIZE];
    if (!record) return GVM_PARAM_BAD_RECORDS;
    if (int r = gvm_hmi_tmc_path(path, sizeof path); r != GVM_PARAM_OK) return r;
    if (int r = gvm_hmi_tmc_folder_path(folder, sizeof folder); r != GVM_PARAM_OK) return r;
    return gvm_hmi_commit_file(path, gvm_hmi_tmc_file_image(record), folder);
}

std::vector<uint8_t> gvm_hmi_tmc_file_image(const uint8_t* table) {
    std::vector<uint8_t> image;
    gvm_hmi_put_param_header(image, k_tmc_header);
    gvm_hmi_image_put_bytes(image, GVM_PARAM_HEADER_SIZE, {table, k_tmc_size});
    return image;
}

// A damaged file is set aside like the other user files and a new one with
// the defaults takes its place; one that cannot be read is left alone (and
// held), and the run starts from the defaults.
int gvm_hmi_load_tmc_file() {
    uint8_t* record = traffic_record();
    char path[GVM_PARAM_PATH_SIZE];
    if (!record) return GVM_PARAM_BAD_RECORDS;
    if (int r = gvm_hmi_tmc_path(path, sizeof path); r != GVM_PARAM_OK) return r;
    // On a first run this writes the defaults, so that the read below finds a file.
    gvm_hmi_open_tmc_file();
    std::vector<uint8_t> image;
    int r = gvm_hmi_read_file(path, &image, GVM_PARAM_HEADER_SIZE + k_tmc_size);
    const char* problem = r == GVM_PARAM_DAMAGED ? "it is longer than its size"
                          : r == GVM_PARAM_OK    ? tmc_problem(image)
                                                 : nullptr;
    if (problem) {
        std::fprintf(stderr,
                     "navi: the traffic state file %s is damaged (%s): it is set aside as %s.bad, and traffic "
                     "starts from its defaults\n",
                     path, problem, path);
        // Has to come before the reopening, which writes defaults only when the path is free.
        gvm_hmi_set_aside_damaged(path);
        gvm_hmi_open_tmc_file();
        return GVM_PARAM_DAMAGED;
    }
    if (r == GVM_PARAM_UNREADABLE) tmc_defaults(record);
    if (r != GVM_PARAM_OK) return r;
    // Reached only after the size, header and word checks, so rejected content does not get into
    // the record.
    std::memcpy(record, image.data() + GVM_PARAM_HEADER_SIZE, k_tmc_size);
    return GVM_PARAM_OK;
}

void gvm_hmi_close_tmc_file() {}

// Touches just the first three words; tmc_defaults builds on it and then changes word 0.
void gvm_hmi_Reset_TMC() {
    if (uint8_t* record = traffic_record()) {
        put_word(record, 0, 0);
        put_word(record, 1, 5);
        put_word(record, 2, 0);
    }
}
