// Parameter file container: names, header, descriptor, crash-safe commits.
#include "shell/params/param_container.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/base/byte_order.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/start/records.h"

namespace {

// Parameter files are handled here as whole byte images: helpers place and fetch words, headers
// and descriptors at fixed offsets, the path builders name the file, and a read or a commit moves
// the image from or to storage. Reading and committing share the set of held paths: a read that
// fails on an existing file adds its path, and commits to that path are refused until the set is
// cleared. Commits also consult the simulated power cut, which stays in force across calls once it
// has struck. A caller normally reads, changes the image, then commits it under the same path
// string, since held paths are compared as text.
gvm_param_power_cut g_cut;
std::set<std::string> g_held;  // files found unreadable this run

// The insert reports whether the path was new, so the message appears on the first failure and
// later ones for the same path only return the code.
int held_unreadable(const char* path, int error) {
    if (g_held.insert(path).second)
        std::fprintf(stderr,
                     "navi: cannot read %s (%s): it is left as it is, and nothing is saved over it while the "
                     "program runs\n",
                     path, std::strerror(error));
    return GVM_PARAM_UNREADABLE;
}

// snprintf into a cleared buffer, refusing a name that does not fit.
template <typename... Args>
int format_name(char* buffer, size_t size, const char* format, Args... args) {
    if (!buffer || size == 0) return GVM_PARAM_NAME_TOO_LONG;
    std::memset(buffer, 0, size);
    int n = std::snprintf(buffer, size, format, args...);
    // snprintf returns the length the full name needs, without the terminator. With a 128-byte
    // buffer, 127 characters fit and 128 are refused; the buffer is then cleared so that no
    // shortened path can name some other file.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        std::memset(buffer, 0, size);
        return GVM_PARAM_NAME_TOO_LONG;
    }
    return GVM_PARAM_OK;
}

const char* program_folder() { return gvm_hmi_get_program_folder(); }

// A user-data parameter file in the program's parameter folder.
int user_param_path(char* buffer, size_t size, const char* name) {
    return format_name(buffer, size, "%s%s%s\\%s", program_folder(), GVM_PARAM_FOLDER, GVM_PARAM_SEPARATOR, name);
}

// Writes n bytes unless the simulated power is gone; a cut in the middle
// leaves what was written before it on the storage.
bool write_bytes(FILE* f, const uint8_t* data, size_t n) {
    if (g_cut.cut) return false;
    // The sign is tested before the cast because a negative budget means no limit. With a budget
    // of 100 and 300 bytes to write, 100 are written and the cut strikes; with a budget of exactly
    // 300 the write completes and leaves 0, so the next non-empty write is the one cut.
    if (g_cut.budget >= 0 && static_cast<unsigned long long>(g_cut.budget) < n) {
        size_t part = static_cast<size_t>(g_cut.budget);
        if (part) std::fwrite(data, 1, part, f);
        plat_flush_file(f);
        g_cut.budget = 0;
        g_cut.cut = true;
        return false;
    }
    if (g_cut.budget >= 0) g_cut.budget -= static_cast<long long>(n);
    return gvm_hmi_fwrite(data, 1, n, f) == n || n == 0;
}

// Once a cut has struck, every step reports lost power. The default stop_step of 0 matches neither
// step used here, 1 or 2.
bool power_lost_at(int step) {
    if (g_cut.cut) return true;
    if (g_cut.stop_step == step) {
        g_cut.cut = true;
        return true;
    }
    return false;
}

// Returns -1 when the file cannot be opened, 0 when it was opened but not completed, and 1 when it
// is written, flushed and closed. The commit relies on the difference between -1 and 0.
int write_temporary(const std::string& tmp, std::span<const uint8_t> image) {
    FILE* f = gvm_hmi_fopen(tmp.c_str(), "wb");
    if (!f) return -1;
    bool ok = write_bytes(f, image.data(), image.size());
    if (ok && power_lost_at(1)) ok = false;
    if (ok) ok = plat_flush_file(f);
    // fclose comes first in the condition so that the file is closed even after a failure; its own
    // result counts too, as closing can still report a write error.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}

}  // namespace

gvm_param_power_cut& gvm_hmi_param_power_cut() { return g_cut; }

void gvm_hmi_image_put_u32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    uint8_t b[4];
    gvm_put_u32(b, value);
    gvm_hmi_image_put_bytes(image, offset, b);
}

uint32_t gvm_hmi_image_get_u32(std::span<const uint8_t> image, size_t offset) {
    // Subtracting after the first test avoids the overflow that offset + 4 could have. In a
    // 10-byte image, offset 6 is read and offset 7 gives 0, which a caller cannot tell from a
    // stored 0.
    if (offset > image.size() || image.size() - offset < 4) return 0;
    return gvm_get_u32(image.data() + offset);
}

void gvm_hmi_image_put_bytes(std::vector<uint8_t>& image, size_t offset, std::span<const uint8_t> bytes) {
    // The image only ever grows; bytes between its old end and the offset become zero.
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
    if (!bytes.empty()) std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

void gvm_hmi_put_param_header(std::vector<uint8_t>& image, const gvm_param_header& h) {
    uint8_t title[36] = {};
    // At most 35 characters are copied into the zeroed 36 bytes, so a long title is cut but stays
    // terminated.
    std::strncpy(reinterpret_cast<char*>(title), h.title, sizeof title - 1);
    gvm_hmi_image_put_bytes(image, 0, title);
    gvm_hmi_image_put_u32(image, 36, 0xFFFFFFFFu);
    gvm_hmi_image_put_u32(image, 40, h.size_value);
    gvm_hmi_image_put_u32(image, 44, h.version);
}

void gvm_hmi_put_descriptor(std::vector<uint8_t>& image, size_t offset, const gvm_table_descriptor& d) {
    gvm_hmi_image_put_u32(image, offset, d.tables);
    gvm_hmi_image_put_u32(image, offset + 4, d.capacity);
    gvm_hmi_image_put_u32(image, offset + 8, d.count);
    gvm_hmi_image_put_u32(image, offset + 12, d.offset);
    gvm_hmi_image_put_u32(image, offset + 16, d.bytes);
}

// Reads the words in the order gvm_hmi_put_descriptor writes them; on false, d is left untouched.
bool gvm_hmi_get_descriptor(std::span<const uint8_t> image, size_t offset, gvm_table_descriptor* d) {
    if (offset > image.size() || image.size() - offset < GVM_PARAM_DESCRIPTOR_SIZE) return false;
    d->tables = gvm_hmi_image_get_u32(image, offset);
    d->capacity = gvm_hmi_image_get_u32(image, offset + 4);
    d->count = gvm_hmi_image_get_u32(image, offset + 8);
    d->offset = gvm_hmi_image_get_u32(image, offset + 12);
    d->bytes = gvm_hmi_image_get_u32(image, offset + 16);
    return true;
}

int gvm_hmi_main_params_path(char* buffer, size_t size) {
    // A configured folder takes precedence for this file; the other user-data files stay under the
    // program folder.
    const char* base = gvm_hmi_config().param_folder;
    if (base[0])
        return format_name(buffer, size, "%s%s%s\\NaviParams.brv", base, GVM_PARAM_FOLDER, GVM_PARAM_SEPARATOR);
    return format_name(buffer, size, "%s%s%sNaviParams.brv", program_folder(), GVM_PARAM_FOLDER, GVM_PARAM_SEPARATOR);
}

int gvm_hmi_addr_params_path(char* buffer, size_t size) { return user_param_path(buffer, size, "AddrParams.brv"); }

int gvm_hmi_route_params_path(char* buffer, size_t size) { return user_param_path(buffer, size, "RPParams.brv"); }

int gvm_hmi_track_params_path(char* buffer, size_t size) { return user_param_path(buffer, size, "HisTrackParams.brv"); }

int gvm_hmi_param_test_path(char* buffer, size_t size) {
    return format_name(buffer, size, "%s%s%sTemp.brv", program_folder(), GVM_PARAM_FOLDER, GVM_PARAM_SEPARATOR);
}

int gvm_hmi_param_folder_path(char* buffer, size_t size) {
    return format_name(buffer, size, "%s%s", program_folder(), GVM_PARAM_FOLDER);
}

int gvm_hmi_tmc_path(char* buffer, size_t size) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const char* data = ctx ? ctx->data_folder : "";
    return format_name(buffer, size, "%s%s%s%s%s", data, GVM_PARAM_SEPARATOR, GVM_PARAM_FOLDER, GVM_PARAM_SEPARATOR,
                       GVM_PARAM_TMC_FILE);
}

// Must build the same folder part as gvm_hmi_tmc_path, so that it names the folder holding that
// file.
int gvm_hmi_tmc_folder_path(char* buffer, size_t size) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const char* data = ctx ? ctx->data_folder : "";
    return format_name(buffer, size, "%s%s%s", data, GVM_PARAM_SEPARATOR, GVM_PARAM_FOLDER);
}

int gvm_hmi_export_path(const char* folder, const char* name, char* buffer, size_t size) {
    return format_name(buffer, size, "%s%s%s%s%s.brv", program_folder(), GVM_PARAM_SEPARATOR, folder,
                       GVM_PARAM_SEPARATOR, name);
}

int gvm_hmi_export_folder_path(const char* folder, char* buffer, size_t size) {
    return format_name(buffer, size, "%s%s%s", program_folder(), GVM_PARAM_SEPARATOR, folder);
}

int gvm_hmi_read_file(const char* path, std::vector<uint8_t>* image, size_t largest) {
    image->clear();
    // A folder of the file's name is not damage to set aside (it may hold
    // anything): the defaults are used, and the user is told why nothing
    // will be kept.
    if (plat_dir_exists(path)) {
        std::fprintf(stderr,
                     "navi: the parameter file %s is a folder, not a file: it is not read, and saves to it fail\n",
                     path);
        return GVM_PARAM_FOLDER_IN_WAY;
    }
    FILE* f = gvm_hmi_fopen(path, "rb");
    if (!f) {
        // errno is copied first because the existence check may change it. A file that exists but
        // will not open is held; otherwise it counts as absent.
        const int error = errno;
        return plat_file_exists(path) ? held_unreadable(path, error) : GVM_PARAM_NO_FILE;
    }
    // Cleared so that a short read that sets no error is reported as EIO below, not as some
    // earlier error.
    errno = 0;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // A size equal to the limit is accepted. An oversized file is not held, so a later commit may
    // still replace it.
    if (ok && size >= 0 && static_cast<unsigned long>(size) > largest) {
        gvm_hmi_fclose(f);
        return GVM_PARAM_DAMAGED;
    }
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        image->resize(static_cast<size_t>(size));
        // An empty file is a successful read with an empty image.
        ok = size == 0 || gvm_hmi_fread(image->data(), 1, image->size(), f) == image->size();
    }
    const int error = errno;
    gvm_hmi_fclose(f);
    if (ok) return GVM_PARAM_OK;
    image->clear();
    return held_unreadable(path, error ? error : EIO);
}

void gvm_hmi_release_held_files() { g_held.clear(); }

// A save that fails says why on stderr (the shutdown save has no screen to
// show it on).
int gvm_hmi_commit_file(const char* path, std::span<const uint8_t> image, const char* make_folder) {
    if (plat_dir_exists(path)) {
        std::fprintf(stderr, "navi: cannot save %s: a folder of that name is in the way\n", path);
        return GVM_PARAM_FOLDER_IN_WAY;
    }
    // Silent here, because the read that held the file has already reported it.
    if (g_held.count(path)) return GVM_PARAM_UNREADABLE;
    std::string tmp = std::string(path) + ".tmp";
    int r = write_temporary(tmp, image);
    // Only a failure to open (-1) suggests a missing folder; after a failed write (0) the folder
    // is there and a retry would not help.
    if (r < 0 && make_folder && !g_cut.cut) {
        gvm_hmi_create_directory(make_folder);
        r = write_temporary(tmp, image);
    }
    // Step 2 is reached only with a complete temporary file. On failure that file may remain, and
    // the next save truncates it on opening.
    if (r <= 0 || power_lost_at(2)) {
        if (!g_cut.cut)
            std::fprintf(stderr, "navi: cannot save %s: %s\n", path,
                         r < 0 ? "its temporary file cannot be made" : "its temporary file cannot be written whole");
        return GVM_PARAM_WRITE_FAILED;
    }
    // Until this rename the old file has not been touched.
    if (!plat_rename(tmp.c_str(), path)) {
        std::fprintf(stderr, "navi: cannot save %s: the new file cannot be put in its place\n", path);
        return GVM_PARAM_WRITE_FAILED;
    }
    return GVM_PARAM_OK;
}

namespace {
// Copy 0 is "<name>.bad", older ones "<name>.bad.1", "<name>.bad.2"...
std::string damaged_copy(const char* path, int age) {
    std::string name = std::string(path) + ".bad";
    return age == 0 ? name : name + "." + std::to_string(age);
}
}  // namespace

void gvm_hmi_set_aside_damaged(const char* path) {
    // With nothing to set aside, the older copies must not be shifted, or the oldest would be lost
    // for no gain.
    if (!plat_file_exists(path)) return;
    plat_delete_file(damaged_copy(path, GVM_PARAM_DAMAGED_COPIES - 1).c_str());
    // Goes from oldest to youngest so that each target name is already free. With three copies,
    // ".bad.2" is deleted, ".bad.1" becomes ".bad.2", ".bad" becomes ".bad.1", and the damaged
    // file then takes ".bad".
    for (int age = GVM_PARAM_DAMAGED_COPIES - 1; age > 0; --age) {
        const std::string younger = damaged_copy(path, age - 1);
        if (plat_file_exists(younger.c_str())) plat_rename(younger.c_str(), damaged_copy(path, age).c_str());
    }
    plat_rename(path, damaged_copy(path, 0).c_str());
}
