#pragma once
// The parameter file container: folder and file names, the common 48-byte
// header and 20-byte table descriptor, and the crash-safe way every
// parameter and user-data file is written.
//
// A file is never changed in place.  A save reads the current file into an
// image, changes the byte ranges it owns, writes the whole image to
// "<name>.tmp", flushes it to the storage and renames it over the old file.
// A power cut at any moment therefore leaves either the old file or the new
// one, never a mixture.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shell/params/params.h"

constexpr size_t GVM_PARAM_PATH_SIZE = 128;
inline constexpr char GVM_PARAM_FOLDER[] = "\\NaviParamsDH";
inline constexpr char GVM_PARAM_SEPARATOR[] = "\\";

// Common header (48 bytes) and table descriptor (20 bytes).
constexpr size_t GVM_PARAM_HEADER_SIZE = 48;
constexpr size_t GVM_PARAM_DESCRIPTOR_SIZE = 20;
constexpr size_t GVM_PARAM_RECORDS_OFFSET = 68;

struct gvm_param_header {
    const char* title;
    uint32_t size_value;
    uint32_t version;
};

struct gvm_table_descriptor {
    uint32_t tables = 1;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t offset = 0;
    uint32_t bytes = 0;
};

// Fields of file images: a word written grows the image as needed; one read
// past the image's end is 0.
void gvm_hmi_image_put_u32(std::vector<uint8_t>& image, size_t offset, uint32_t value);
uint32_t gvm_hmi_image_get_u32(std::span<const uint8_t> image, size_t offset);
// Copies bytes into the image at offset, growing it as needed.
void gvm_hmi_image_put_bytes(std::vector<uint8_t>& image, size_t offset, std::span<const uint8_t> bytes);

void gvm_hmi_put_param_header(std::vector<uint8_t>& image, const gvm_param_header& h);
void gvm_hmi_put_descriptor(std::vector<uint8_t>& image, size_t offset, const gvm_table_descriptor& d);
// False when the image is too short to hold a descriptor at offset.
bool gvm_hmi_get_descriptor(std::span<const uint8_t> image, size_t offset, gvm_table_descriptor* d);

// Name builders: clear `size` bytes and format the name; GVM_PARAM_NAME_TOO_LONG
// (and an empty buffer) when it does not fit.
int gvm_hmi_main_params_path(char* buffer, size_t size);
int gvm_hmi_addr_params_path(char* buffer, size_t size);
int gvm_hmi_route_params_path(char* buffer, size_t size);
int gvm_hmi_track_params_path(char* buffer, size_t size);
int gvm_hmi_param_test_path(char* buffer, size_t size);
int gvm_hmi_param_folder_path(char* buffer, size_t size);
int gvm_hmi_tmc_path(char* buffer, size_t size);
int gvm_hmi_tmc_folder_path(char* buffer, size_t size);
// Export files ("AddrBook", "Track", "Route" under the program folder).
int gvm_hmi_export_path(const char* folder, const char* name, char* buffer, size_t size);
int gvm_hmi_export_folder_path(const char* folder, char* buffer, size_t size);

// Reads a whole file into image (empty on failure): GVM_PARAM_OK,
// GVM_PARAM_NO_FILE (the caller builds a complete first content),
// GVM_PARAM_DAMAGED (larger than `largest`, the most the file can ever
// hold: refused before anything is allocated) or GVM_PARAM_UNREADABLE (the
// file exists but cannot be read).  A file found unreadable is held: stderr
// says so once, and no commit of the run replaces it, so data the program
// could not see is never saved over with its defaults.
int gvm_hmi_read_file(const char* path, std::vector<uint8_t>* image, size_t largest);
// Replaces the file with image (temporary file, flush, rename).  When the
// folder is missing and make_folder is given, creates it and tries once
// more.  GVM_PARAM_OK when the new content is in place, else
// GVM_PARAM_WRITE_FAILED (the old file is then unchanged), or
// GVM_PARAM_UNREADABLE for a held file (nothing written).
int gvm_hmi_commit_file(const char* path, std::span<const uint8_t> image, const char* make_folder = nullptr);
// Forgets the files held as unreadable (each start-up looks at them anew).
void gvm_hmi_release_held_files();
// Sets a damaged file aside as "<name>.bad" so that the user's data can
// still be recovered; the next save writes a new file.  Earlier copies move
// to "<name>.bad.1" and on, the oldest of GVM_PARAM_DAMAGED_COPIES dropped,
// so a second failure keeps the evidence of the first.
constexpr int GVM_PARAM_DAMAGED_COPIES = 3;
void gvm_hmi_set_aside_damaged(const char* path);

// Test hook: simulates losing power during a commit.  With budget >= 0 the
// next commits stop once that many bytes of temporary file have been
// written, or at the step given (1 before the flush, 2 before the rename);
// after the cut every later commit fails until the hook is cleared.
struct gvm_param_power_cut {
    long long budget = -1;
    int stop_step = 0;
    bool cut = false;
};
gvm_param_power_cut& gvm_hmi_param_power_cut();
