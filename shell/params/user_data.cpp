// User-data files: address book, tracks, saved routes.
#include "shell/params/user_data.h"

#include <cstring>
#include <span>

#include "engine/base/byte_order.h"
#include "shell/start/records.h"

namespace {

// Holds the address book, tracks and saved routes in memory and carries them to and from their
// files, exports and imports. A save reads the current file, patches the parts it was asked for
// and commits the whole image, so the other parts survive. A load checks the image before it
// changes live data; address data also passes through a staging copy that
// gvm_hmi_check_addr_params installs, so that check must follow its load. User points and stored
// tracks live in the work buffers, which may be null, while their counts and the remaining data
// are in g_data.
gvm_user_data g_data;

constexpr gvm_param_header k_addr_header{"Brenvora Parameters Address", 432964, GVM_VERSION_ADDR_PARAMS};
// header_is compares the second and third values with bytes 40 and 44 of a file. Changing either
// one here or in the route header makes files written earlier load as damaged.
constexpr gvm_param_header k_track_header{"Brenvora Parameters HistoryTrack", 48352, GVM_VERSION_TRACKS};
constexpr gvm_param_header k_route_header{"Brenvora Parameters RoutePlan", 622068, GVM_VERSION_ROUTES};

using path_fn = int (*)(char*, size_t);

// Loads the file of a parameter path, refusing one larger than the file
// can ever be.
int read_param_file(path_fn name, size_t largest, std::vector<uint8_t>* image) {
    char path[GVM_PARAM_PATH_SIZE];
    if (int r = name(path, sizeof path); r != GVM_PARAM_OK) return r;
    return gvm_hmi_read_file(path, image, largest);
}

// Reads the current file into image for a save; fresh is set when there is
// none (or it is too short to patch, or too large to be one) and the caller
// must build a complete file.
int image_for_save(path_fn name, size_t whole, size_t largest, std::vector<uint8_t>* image, bool* fresh) {
    char path[GVM_PARAM_PATH_SIZE];
    if (int r = name(path, sizeof path); r != GVM_PARAM_OK) return r;
    const int r = gvm_hmi_read_file(path, image, largest);
    // The content may still be good, so the save stops here instead of replacing it with a new
    // file.
    if (r == GVM_PARAM_UNREADABLE) return r;
    *fresh = r != GVM_PARAM_OK || image->size() < whole;
    // Drops whatever was read, so no bytes of a rejected file end up in the new one.
    if (*fresh) image->assign(whole, 0);
    return GVM_PARAM_OK;
}

// Both paths are built before anything is written, so a name that does not fit leaves the old file
// in place.
int commit(path_fn name, const std::vector<uint8_t>& image) {
    char path[GVM_PARAM_PATH_SIZE];
    char folder[GVM_PARAM_PATH_SIZE];
    if (int r = name(path, sizeof path); r != GVM_PARAM_OK) return r;
    if (int r = gvm_hmi_param_folder_path(folder, sizeof folder); r != GVM_PARAM_OK) return r;
    return gvm_hmi_commit_file(path, image, folder);
}

void set_aside(path_fn name) {
    char path[GVM_PARAM_PATH_SIZE];
    if (name(path, sizeof path) == GVM_PARAM_OK) gvm_hmi_set_aside_damaged(path);
}

// Whether the header carries the size value and the version of h.
bool header_is(std::span<const uint8_t> image, const gvm_param_header& h) {
    // The title is not compared here; imports do that with title_is. Callers check the image size
    // first.
    return gvm_hmi_image_get_u32(image, 40) == h.size_value && gvm_hmi_image_get_u32(image, 44) == h.version;
}

// Whether count records of size bytes fit the image from offset.
bool fits(std::span<const uint8_t> image, uint64_t offset, uint64_t count, uint64_t size) {
    // The offset is tested first so that the subtraction cannot wrap. For an image of 1000 bytes,
    // two records of 60 from offset 900 need 120 bytes where 100 remain, so they do not fit.
    return offset <= image.size() && count * size <= image.size() - offset;
}

// Stores at most 19 UTF-16 units, low byte first, in a field of 40 bytes. Clearing the field first
// supplies the terminator and removes the rest of a longer old name. The unit 0x5BB6, for example,
// becomes the bytes B6 5B.
void copy_name(uint8_t* dst, const char16_t* name) {
    std::memset(dst, 0, 40);
    for (size_t i = 0; i < 19 && name[i]; ++i) {
        dst[2 * i] = static_cast<uint8_t>(name[i]);
        dst[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

// ---- record rules, shared by the loads and the imports ------------------------

constexpr size_t k_name_bytes = 40;  // 20 UTF-16 units, the last always 0
// These are byte offsets inside a record. gvm_hmi_default_frequent_places writes the place name at
// a literal 48 and gvm_hmi_save_track_title uses a literal 4, so they have to change together with
// the constants.
constexpr size_t k_point_name = 8;
constexpr size_t k_point_group = 54;
constexpr size_t k_place_name = 48;
constexpr size_t k_track_name = 4;
constexpr int16_t k_track_points_max = 1000;

// Looks only at the last of the 20 units; for a user point these are bytes 46 and 47 of the
// record. An earlier zero does not matter.
bool name_terminated(const uint8_t* record, size_t at) {
    return record[at + k_name_bytes - 2] == 0 && record[at + k_name_bytes - 1] == 0;
}

// A name that fills all 20 units loses its last one; a shorter terminated name keeps its text.
void terminate_name(uint8_t* record, size_t at) {
    record[at + k_name_bytes - 2] = 0;
    record[at + k_name_bytes - 1] = 0;
}

// A user point with an unterminated name or a negative group makes the
// whole address book count as damaged at load, so none may come in.
bool point_ok(uint8_t* p) { return name_terminated(p, k_point_name) && gvm_get_i16(p + k_point_group) >= 0; }

// A track's points never run past its record; its name is cut to fit.
bool track_ok(uint8_t* t) {
    // The count is the signed 16-bit value at the start of the record: 0 and 1000 pass, -1 and
    // 1001 do not.
    const int16_t points = gvm_get_i16(t);
    if (points < 0 || points > k_track_points_max) return false;
    terminate_name(t, k_track_name);
    return true;
}

// ---- address parameters --------------------------------------------------

void put_addr_directory(std::vector<uint8_t>& image) {
    // The nine words fill bytes 48 to 83. The load finds the point count at 48 + 4 * 1 = 52, the
    // point offset at 60, the group count at 68, the group offset at 76 and the group area size at
    // 80, so the order here must not change.
    const uint32_t dir[9] = {1,
                             static_cast<uint32_t>(g_data.user_point_count),
                             2000,
                             GVM_ADDR_POINTS_OFFSET,
                             static_cast<uint32_t>(GVM_USER_POINTS_MAX * GVM_USER_POINT_SIZE),
                             static_cast<uint32_t>(g_data.group_count),
                             20,
                             GVM_ADDR_GROUPS_OFFSET,
                             static_cast<uint32_t>(GVM_GROUPS_MAX * GVM_GROUP_SIZE)};
    for (size_t i = 0; i < 9; ++i) gvm_hmi_image_put_u32(image, 48 + 4 * i, dir[i]);
}

// Carries one address file from its load to its check, so that a bad record found late leaves the
// live data untouched. places_read stays false for a file that ends before its places, and the
// check then keeps the places already in memory.
struct addr_staging {
    std::vector<uint8_t> points;
    int16_t point_count = 0;
    std::array<uint8_t, GVM_GROUPS_MAX * GVM_GROUP_SIZE> groups{};
    int16_t group_count = 0;
    std::array<uint8_t, GVM_PLACES * GVM_PLACE_SIZE> places{};
    bool places_read = false;
};
addr_staging g_addr;

// ---- tracks ----------------------------------------------------------------

void put_track_descriptor(std::vector<uint8_t>& image) {
    // The count covers the tracks in use, while the last value declares the area of the full
    // table.
    gvm_hmi_put_descriptor(image, GVM_PARAM_HEADER_SIZE,
                           {1, GVM_TRACKS_MAX, static_cast<uint32_t>(g_data.track_count), GVM_PARAM_RECORDS_OFFSET,
                            static_cast<uint32_t>(GVM_TRACKS_MAX * GVM_TRACK_SIZE)});
}

void put_stored_tracks(std::vector<uint8_t>& image) {
    put_track_descriptor(image);
    const uint8_t* tracks = gvm_hmi_stored_tracks();
    // Only the tracks in use are written. Slots behind them keep the file's old bytes, which the
    // load skips because it goes by the count. save_tracks has already checked the buffer and the
    // count.
    size_t n = static_cast<size_t>(g_data.track_count) * GVM_TRACK_SIZE;
    gvm_hmi_image_put_bytes(image, GVM_PARAM_RECORDS_OFFSET, {tracks, n});
}

// The recording track has a descriptor of its own and a fixed offset behind the stored ones, so it
// can be patched without regard to how many tracks are stored. The load reads it straight from
// that offset.
void put_recording_track(std::vector<uint8_t>& image) {
    gvm_hmi_put_descriptor(image, GVM_TRACK_RECORDING_DESCRIPTOR,
                           {1, 1, 1, GVM_TRACK_RECORDING_OFFSET, static_cast<uint32_t>(GVM_TRACK_SIZE)});
    gvm_hmi_image_put_bytes(image, GVM_TRACK_RECORDING_OFFSET, g_data.recording_track);
}

// A which of 0 saves the stored tracks and 1 the recording track; a new file gets both, because
// either part left out would be stored as zeros.
int save_tracks(int which) {
    // The buffer is needed even for the recording track alone, since a new file also takes the
    // stored tracks from it.
    if (!gvm_hmi_stored_tracks() || g_data.track_count < 0 || g_data.track_count > 5) return GVM_PARAM_BAD_RECORDS;
    std::vector<uint8_t> image;
    bool fresh = false;
    if (int r = image_for_save(gvm_hmi_track_params_path, GVM_TRACK_FILE_SIZE, GVM_TRACK_FILE_SIZE, &image, &fresh);
        r != GVM_PARAM_OK)
        return r;
    if (fresh) gvm_hmi_put_param_header(image, k_track_header);
    if (fresh || which == 0) put_stored_tracks(image);
    if (fresh || which == 1) put_recording_track(image);
    return commit(gvm_hmi_track_params_path, image);
}

// ---- saved routes -------------------------------------------------------------

void put_routes(std::vector<uint8_t>& image) {
    // Descriptor and used records are written together, so a file whose records were loaded from
    // another offset is consistent again after a save. That is why the route load can accept other
    // offsets and the address load cannot.
    gvm_hmi_put_descriptor(
        image, GVM_PARAM_HEADER_SIZE,
        {1, GVM_SAVED_ROUTES_MAX, static_cast<uint32_t>(g_data.route_count), GVM_PARAM_RECORDS_OFFSET,
         static_cast<uint32_t>(GVM_SAVED_ROUTES_MAX * GVM_SAVED_ROUTE_SIZE)});
    size_t n = static_cast<size_t>(g_data.route_count) * GVM_SAVED_ROUTE_SIZE;
    gvm_hmi_image_put_bytes(image, GVM_PARAM_RECORDS_OFFSET, {g_data.routes.data(), n});
}

// ---- exports and imports ---------------------------------------------------------

struct export_kind {
    const char* folder;
    const char* name;
    gvm_param_header header;
    // Bounds the record count on export and on import, and gives the size of the full table.
    uint32_t capacity;
    size_t record_size;
    // The load's rules for one record (null: none); may mend what it keeps.
    bool (*accept)(uint8_t* record);
};
constexpr export_kind k_addr_export{
    "AddrBook",          "AddrBook",          {"Brenvora Navi Address", 432068, GVM_VERSION_EXPORT},
    GVM_USER_POINTS_MAX, GVM_USER_POINT_SIZE, point_ok};
// track_ok also cuts an unterminated name, so an imported track can differ from its file in the
// last name unit.
constexpr export_kind k_track_export{
    "Track",        "HisTrack",     {"Brenvora Navi HistoryTrack", 40288, GVM_VERSION_EXPORT},
    GVM_TRACKS_MAX, GVM_TRACK_SIZE, track_ok};
// No record rule is set, which matches the route load: it checks the descriptor and takes the
// records as they are.
constexpr export_kind k_route_export{"Route",
                                     "RouteList",
                                     {"Brenvora Navi RoutePlan", 622068, GVM_VERSION_ROUTES},
                                     GVM_SAVED_ROUTES_MAX,
                                     GVM_SAVED_ROUTE_SIZE,
                                     nullptr};

// Header and descriptor up to the records offset, then a full table; open_import has larger files
// refused at the read.
constexpr size_t export_file_largest(const export_kind& k) {
    return GVM_PARAM_RECORDS_OFFSET + size_t{k.capacity} * k.record_size;
}

// Exports the first count records of a table, or of those only the
// selected ones when a selection is given.  A whole-table export declares
// the table's full area, a selection only the bytes it holds.
int write_export(const export_kind& k, const uint8_t* table, int16_t count, const uint8_t* selected) {
    if (!table || count < 0 || static_cast<uint32_t>(count) > k.capacity) return GVM_PARAM_BAD_RECORDS;
    // These point into the caller's table, which has to stay unchanged until the image is built.
    std::vector<const uint8_t*> records;
    for (int16_t i = 0; i < count; ++i)
        if (!selected || selected[i]) records.push_back(table + i * k.record_size);
    // Both forms pass open_import, which wants the declared area to be at least the bytes in use
    // and at most a full table. Two selected tracks declare 2 * GVM_TRACK_SIZE; with nothing
    // selected the area is 0 and the file holds no records.
    const auto area_bytes = static_cast<uint32_t>((selected ? records.size() : k.capacity) * k.record_size);
    char path[GVM_PARAM_PATH_SIZE];
    char folder[GVM_PARAM_PATH_SIZE];
    if (int r = gvm_hmi_export_path(k.folder, k.name, path, sizeof path); r != GVM_PARAM_OK) return r;
    if (int r = gvm_hmi_export_folder_path(k.folder, folder, sizeof folder); r != GVM_PARAM_OK) return r;
    std::vector<uint8_t> image;
    gvm_hmi_put_param_header(image, k.header);
    const auto n = static_cast<uint32_t>(records.size());
    gvm_hmi_put_descriptor(image, GVM_PARAM_HEADER_SIZE, {1, k.capacity, n, GVM_PARAM_RECORDS_OFFSET, area_bytes});
    // Selected records are packed without gaps: entries 0 and 2 of the table become records 0 and
    // 1 of the file.
    for (uint32_t i = 0; i < n; ++i)
        gvm_hmi_image_put_bytes(image, GVM_PARAM_RECORDS_OFFSET + i * k.record_size, {records[i], k.record_size});
    return gvm_hmi_commit_file(path, image, folder);
}

// A null kind means that no import is open. The image is kept for as long as the import is,
// because gvm_hmi_import_record hands out pointers into it.
struct import_state {
    const export_kind* kind = nullptr;
    gvm_table_descriptor d;
    std::vector<uint8_t> image;
    std::vector<uint32_t> accepted;  // indices in the file of the records that passed
};
import_state g_import;

// The terminator is part of the comparison, so a longer title that merely begins with the expected
// one is refused.
bool title_is(std::span<const uint8_t> image, const char* title) {
    const size_t n = std::strlen(title) + 1;
    return image.size() >= n && std::memcmp(image.data(), title, n) == 0;
}

// Accepts an export file only when its header is the kind's and its
// descriptor fits both the file and the table it is imported into; then
// every record must pass the rules its parameter file's load applies, and
// those that do not are left out (and counted).
int open_import(const export_kind& k) {
    // Done before anything can fail, so a refused file leaves no import open. It also ends the
    // life of record pointers taken from the previous import.
    gvm_hmi_close_import();
    char path[GVM_PARAM_PATH_SIZE];
    if (int r = gvm_hmi_export_path(k.folder, k.name, path, sizeof path); r != GVM_PARAM_OK) return r;
    std::vector<uint8_t> image;
    gvm_table_descriptor d;
    if (int r = gvm_hmi_read_file(path, &image, export_file_largest(k)); r != GVM_PARAM_OK) return r;
    // The size test stands first so that title, version and descriptor are read from bytes that
    // are there.
    if (image.size() < GVM_PARAM_RECORDS_OFFSET || !title_is(image, k.header.title) ||
        gvm_hmi_image_get_u32(image, 44) != k.header.version ||
        !gvm_hmi_get_descriptor(image, GVM_PARAM_HEADER_SIZE, &d))
        return GVM_PARAM_DAMAGED;
    const uint64_t max_bytes = uint64_t{k.capacity} * k.record_size;
    // The count comes from the file and can be any 32-bit value, so the product is formed in 64
    // bits.
    const uint64_t used = uint64_t{d.count} * k.record_size;
    // Only the used records have to fit the file. A whole-table export declares the full area but
    // stores just the records it has, so comparing d.bytes with the file size would refuse it.
    if (d.tables != 1 || d.count > k.capacity || d.offset < GVM_PARAM_RECORDS_OFFSET || used > d.bytes ||
        d.bytes > max_bytes || !fits(image, d.offset, d.count, k.record_size))
        return GVM_PARAM_DAMAGED;
    // Runs on the image that is kept below, so names mended by the rule are what the importer
    // gets.
    for (uint32_t i = 0; i < d.count; ++i)
        if (!k.accept || k.accept(image.data() + d.offset + size_t{i} * k.record_size)) g_import.accepted.push_back(i);
    // Keeping the address works because the export kinds are constants that live as long as the
    // program.
    g_import.kind = &k;
    g_import.d = d;
    g_import.image = std::move(image);
    return GVM_PARAM_OK;
}

}  // namespace

gvm_user_data& gvm_hmi_user_data() { return g_data; }
// Null when the work buffer is not there; the callers in this module test for that.
uint8_t* gvm_hmi_user_points() { return gvm_hmi_work_buffers().user_points; }
uint8_t* gvm_hmi_stored_tracks() { return gvm_hmi_work_buffers().tracks; }

// The work buffers keep their bytes, but with zero counts none of their records is in use. The
// group count is 0 as well, which the address load refuses in a file, so the default groups have
// to be set before the next address save.
void gvm_hmi_clear_user_data() {
    g_data.user_point_count = g_data.group_count = g_data.track_count = g_data.route_count = 0;
    g_data.groups.fill(0);
    g_data.places.fill(0);
    g_data.recording_track.fill(0);
    g_data.displayed_track.fill(0);
    g_data.track_selected.fill(0);
    g_data.routes.fill(0);
    g_data.route_selected.fill(0);
}

void gvm_hmi_default_frequent_places() {
    // One name is needed for each of the GVM_PLACES entries: a missing one would be a null
    // pointer, which copy_name reads. The digits 3 and 4 at the end are plain characters after a
    // four-digit escape.
    static const char16_t* const names[GVM_PLACES] = {u"\u5bb6", u"\u5355\u4f4d", u"\u5e38\u7528\u5730\u70b93",
                                                      u"\u5e38\u7528\u5730\u70b94"};
    // Clears each place completely, not just its name.
    g_data.places.fill(0);
    for (size_t i = 0; i < GVM_PLACES; ++i) copy_name(g_data.places.data() + i * GVM_PLACE_SIZE + 48, names[i]);
}

// Fills the first eight of the group slots and leaves the others zero. Byte 0 takes the group's
// index, and the name starts at byte 4.
void gvm_hmi_default_address_groups() {
    static const char16_t* const names[8] = {u"\u5168\u90e8",
                                             u"\u4f4f\u5bbf\u9910\u996e",
                                             u"\u4f11\u95f2\u5a31\u4e50",
                                             u"\u8d2d\u7269\u65c5\u6e38",
                                             u"\u751f\u6d3b\u670d\u52a1",
                                             u"\u6c7d\u8f66\u670d\u52a1",
                                             u"\u91d1\u878d\u673a\u6784",
                                             u"\u5176\u5b83"};
    g_data.groups.fill(0);
    for (uint8_t i = 0; i < 8; ++i) {
        uint8_t* g = g_data.groups.data() + i * GVM_GROUP_SIZE;
        g[0] = i;
        copy_name(g + 4, names[i]);
    }
    g_data.group_count = 8;
}

// Groups and places are reset even without a point buffer, because they live in g_data.
void gvm_hmi_reset_address_data() {
    gvm_hmi_default_frequent_places();
    gvm_hmi_default_address_groups();
    g_data.user_point_count = 0;
    if (uint8_t* points = gvm_hmi_user_points()) std::memset(points, 0, GVM_USER_POINTS_MAX * GVM_USER_POINT_SIZE);
}

// Part 0 saves everything, 1 the points, 2 the groups and 3 the places. The directory with its
// counts is rewritten for each of them.
int gvm_hmi_save_addr_params(int part) {
    const uint8_t* points = gvm_hmi_user_points();
    if (!points || g_data.user_point_count < 0 || g_data.user_point_count > 2000 || part < 0 || part > 3)
        return GVM_PARAM_BAD_RECORDS;
    std::vector<uint8_t> image;
    bool fresh = false;
    if (int r = image_for_save(gvm_hmi_addr_params_path, GVM_ADDR_FILE_SIZE, GVM_ADDR_FILE_SIZE, &image, &fresh);
        r != GVM_PARAM_OK)
        return r;
    // A new image is all zeros, so saving just one part would store the others blank. This also
    // covers a file without places: the load accepts it, but it is shorter than
    // GVM_ADDR_FILE_SIZE, so its first save rebuilds it completely.
    if (fresh) {
        gvm_hmi_put_param_header(image, k_addr_header);
        part = 0;
    }
    put_addr_directory(image);
    // Points beyond the count are not written; old bytes there stay in the file, outside the
    // stored count.
    if (part == 0 || part == 1)
        gvm_hmi_image_put_bytes(image, GVM_ADDR_POINTS_OFFSET,
                                {points, static_cast<size_t>(g_data.user_point_count) * GVM_USER_POINT_SIZE});
    if (part == 0 || part == 2) gvm_hmi_image_put_bytes(image, GVM_ADDR_GROUPS_OFFSET, g_data.groups);
    if (part == 0 || part == 3) gvm_hmi_image_put_bytes(image, GVM_ADDR_PLACES_OFFSET, g_data.places);
    return commit(gvm_hmi_addr_params_path, image);
}

// The saves of single parts write at the fixed offsets and rewrite the
// directory with them, so a file laid out otherwise would be read from the
// wrong bytes after its first such save: it counts as damaged.
int gvm_hmi_load_addr_params() {
    std::vector<uint8_t> image;
    if (int r = read_param_file(gvm_hmi_addr_params_path, GVM_ADDR_FILE_SIZE, &image); r != GVM_PARAM_OK) return r;
    // Guards the directory reads that follow.
    if (image.size() < GVM_ADDR_POINTS_OFFSET) return GVM_PARAM_DAMAGED;
    const uint32_t count = gvm_hmi_image_get_u32(image, 52), point_offset = gvm_hmi_image_get_u32(image, 60);
    const uint32_t groups = gvm_hmi_image_get_u32(image, 68), group_offset = gvm_hmi_image_get_u32(image, 76);
    const uint32_t group_bytes = gvm_hmi_image_get_u32(image, 80);
    if (point_offset != GVM_ADDR_POINTS_OFFSET || group_offset != GVM_ADDR_GROUPS_OFFSET ||
        group_bytes != GVM_GROUPS_MAX * GVM_GROUP_SIZE)
        return GVM_PARAM_DAMAGED;
    // The limits also keep both counts within int16_t for the casts below. At least one group is
    // required, while a book with no points is valid.
    if (count > 2000 || groups < 1 || groups > 20 || !fits(image, point_offset, count, GVM_USER_POINT_SIZE) ||
        !fits(image, group_offset, groups, GVM_GROUP_SIZE))
        return GVM_PARAM_DAMAGED;
    // Starts from empty staging, so group slots past the count are zero and nothing remains of an
    // earlier load.
    g_addr = addr_staging{};
    g_addr.point_count = static_cast<int16_t>(count);
    g_addr.points.assign(image.begin() + point_offset, image.begin() + point_offset + count * GVM_USER_POINT_SIZE);
    g_addr.group_count = static_cast<int16_t>(groups);
    std::memcpy(g_addr.groups.data(), image.data() + group_offset, groups * GVM_GROUP_SIZE);
    // The places come after the whole group area, not after the last group in use.
    const uint64_t places_at = uint64_t{group_offset} + group_bytes;
    g_addr.places_read = fits(image, places_at, 1, g_addr.places.size());
    if (g_addr.places_read) {
        std::memcpy(g_addr.places.data(), image.data() + places_at, g_addr.places.size());
        // An unterminated place name is cut, whereas in a point or a group it makes the validation
        // refuse the file.
        for (size_t i = 0; i < GVM_PLACES; ++i) terminate_name(g_addr.places.data() + i * GVM_PLACE_SIZE, k_place_name);
    }
    return GVM_PARAM_OK;
}

// Works on the staged copy alone, and one bad record refuses the whole file. Empty staging fails
// too, since it has no groups.
int gvm_hmi_validate_addr_params() {
    if (g_addr.point_count < 0 || g_addr.point_count > 2000 || g_addr.group_count < 1 || g_addr.group_count > 20)
        return GVM_PARAM_DAMAGED;
    for (int16_t i = 0; i < g_addr.point_count; ++i)
        if (!point_ok(g_addr.points.data() + i * GVM_USER_POINT_SIZE)) return GVM_PARAM_DAMAGED;
    for (int16_t i = 0; i < g_addr.group_count; ++i) {
        const uint8_t* g = g_addr.groups.data() + i * GVM_GROUP_SIZE;
        // Byte 3 must have its top bit clear. Bytes 42 and 43 are the last unit of the 40-byte
        // name at byte 4 and must be zero.
        if ((g[3] & 0x80) || g[42] || g[43]) return GVM_PARAM_DAMAGED;
    }
    return GVM_PARAM_OK;
}

// Installs the staged data or decides what replaces it. A missing file or a path that is too long
// keeps what is in memory, which start-up has filled with defaults. Other failures reset the
// address data, and so does a good file when there is no point buffer; only a damaged file is also
// moved aside.
void gvm_hmi_check_addr_params(int load_result) {
    uint8_t* points = gvm_hmi_user_points();
    const int r = load_result == GVM_PARAM_OK ? gvm_hmi_validate_addr_params() : load_result;
    if (r == GVM_PARAM_OK && points) {
        // An empty book has nothing to copy, and the pointer of an empty vector may be null.
        if (!g_addr.points.empty()) std::memcpy(points, g_addr.points.data(), g_addr.points.size());
        g_data.user_point_count = g_addr.point_count;
        g_data.groups = g_addr.groups;
        g_data.group_count = g_addr.group_count;
        if (g_addr.places_read) g_data.places = g_addr.places;
    } else if (r != GVM_PARAM_NO_FILE && r != GVM_PARAM_NAME_TOO_LONG) {
        if (gvm_param_set_aside(r)) set_aside(gvm_hmi_addr_params_path);
        gvm_hmi_reset_address_data();
    }
    // Emptied on every path, so staged data cannot be installed a second time and its memory is
    // released.
    g_addr = addr_staging{};
}

// Discards data that was loaded but not passed to the check.
void gvm_hmi_close_addr_params() { g_addr = addr_staging{}; }

int gvm_hmi_save_stored_tracks() { return save_tracks(0); }
int gvm_hmi_save_recording_track() { return save_tracks(1); }

// Patches just the 40 name bytes of one slot in the file, so the stored points and the descriptor
// stay as they were last saved.
int gvm_hmi_save_track_title(int index) {
    const uint8_t* tracks = gvm_hmi_stored_tracks();
    if (!tracks || index < 0 || index >= static_cast<int>(GVM_TRACKS_MAX)) return GVM_PARAM_BAD_RECORDS;
    std::vector<uint8_t> image;
    bool fresh = false;
    if (int r = image_for_save(gvm_hmi_track_params_path, GVM_TRACK_FILE_SIZE, GVM_TRACK_FILE_SIZE, &image, &fresh);
        r != GVM_PARAM_OK)
        return r;
    // Without a usable file there is nothing to patch, so a complete one is built, which includes
    // the title.
    if (fresh) return save_tracks(0);
    const size_t at = static_cast<size_t>(index) * GVM_TRACK_SIZE;
    // For index 2 this replaces 40 bytes from GVM_PARAM_RECORDS_OFFSET + 2 * GVM_TRACK_SIZE + 4.
    gvm_hmi_image_put_bytes(image, GVM_PARAM_RECORDS_OFFSET + at + 4, {tracks + at + 4, 40});
    return commit(gvm_hmi_track_params_path, image);
}

// Writes into the live tracks directly, without staging. That works because the checks all come
// before the first write, so a refused file changes nothing in memory.
int gvm_hmi_load_track_params() {
    uint8_t* tracks = gvm_hmi_stored_tracks();
    if (!tracks) return GVM_PARAM_BAD_RECORDS;
    std::vector<uint8_t> image;
    if (int r = read_param_file(gvm_hmi_track_params_path, GVM_TRACK_FILE_SIZE, &image); r != GVM_PARAM_OK) return r;
    gvm_table_descriptor d;
    // The full size is demanded because the recording track is read from a fixed offset behind the
    // stored ones.
    if (image.size() < GVM_TRACK_FILE_SIZE || !header_is(image, k_track_header) ||
        !gvm_hmi_get_descriptor(image, GVM_PARAM_HEADER_SIZE, &d) || d.count > GVM_TRACKS_MAX)
        return GVM_PARAM_DAMAGED;
    for (uint32_t i = 0; i < d.count; ++i)
        if (!track_ok(image.data() + GVM_PARAM_RECORDS_OFFSET + i * GVM_TRACK_SIZE)) return GVM_PARAM_DAMAGED;
    if (!track_ok(image.data() + GVM_TRACK_RECORDING_OFFSET)) return GVM_PARAM_DAMAGED;
    // Clears the slots behind the loaded tracks, which could still hold older ones.
    std::memset(tracks, 0, GVM_TRACKS_MAX * GVM_TRACK_SIZE);
    std::memcpy(tracks, image.data() + GVM_PARAM_RECORDS_OFFSET, d.count * GVM_TRACK_SIZE);
    g_data.track_count = static_cast<int16_t>(d.count);
    // The first track with at least one point and a nonzero value in bytes 2 and 3 becomes the
    // displayed one. If none qualifies, the displayed track stays as it was.
    for (uint32_t i = 0; i < d.count; ++i) {
        const uint8_t* t = tracks + i * GVM_TRACK_SIZE;
        if (gvm_get_i16(t) >= 1 && (t[2] | t[3])) {
            std::memcpy(g_data.displayed_track.data(), t, GVM_TRACK_SIZE);
            break;
        }
    }
    std::memcpy(g_data.recording_track.data(), image.data() + GVM_TRACK_RECORDING_OFFSET, GVM_TRACK_SIZE);
    return GVM_PARAM_OK;
}

// Nothing has to be installed or undone here, since the load has done its work or left memory
// alone; a damaged file just goes aside.
void gvm_hmi_check_track_params(int load_result) {
    if (gvm_param_set_aside(load_result)) set_aside(gvm_hmi_track_params_path);
}

void gvm_hmi_close_track_params() {}

int gvm_hmi_save_route_params() {
    if (g_data.route_count < 0 || g_data.route_count > 500) return GVM_PARAM_BAD_RECORDS;
    std::vector<uint8_t> image;
    bool fresh = false;
    // The minimum is only the records offset, because the route load accepts files shorter than a
    // full table. Such a file is patched and not rebuilt.
    if (int r =
            image_for_save(gvm_hmi_route_params_path, GVM_PARAM_RECORDS_OFFSET, GVM_ROUTE_FILE_SIZE, &image, &fresh);
        r != GVM_PARAM_OK)
        return r;
    if (fresh) {
        // image_for_save made a new image only as long as its minimum, so it is extended to the
        // full file size here.
        image.assign(GVM_ROUTE_FILE_SIZE, 0);
        gvm_hmi_put_param_header(image, k_route_header);
    }
    put_routes(image);
    return commit(gvm_hmi_route_params_path, image);
}

int gvm_hmi_load_route_params() {
    std::vector<uint8_t> image;
    if (int r = read_param_file(gvm_hmi_route_params_path, GVM_ROUTE_FILE_SIZE, &image); r != GVM_PARAM_OK) return r;
    gvm_table_descriptor d;
    // The offset may lie beyond the usual one but not before it, where it would overlap the header
    // and descriptor.
    if (image.size() < GVM_PARAM_RECORDS_OFFSET || !header_is(image, k_route_header) ||
        !gvm_hmi_get_descriptor(image, GVM_PARAM_HEADER_SIZE, &d) || d.count > GVM_SAVED_ROUTES_MAX ||
        d.offset < GVM_PARAM_RECORDS_OFFSET || !fits(image, d.offset, d.count, GVM_SAVED_ROUTE_SIZE))
        return GVM_PARAM_DAMAGED;
    // Removes older routes from the slots that the file does not fill.
    g_data.routes.fill(0);
    std::memcpy(g_data.routes.data(), image.data() + d.offset, d.count * GVM_SAVED_ROUTE_SIZE);
    g_data.route_count = static_cast<int16_t>(d.count);
    return GVM_PARAM_OK;
}

void gvm_hmi_check_route_params(int load_result) {
    if (gvm_param_set_aside(load_result)) set_aside(gvm_hmi_route_params_path);
}

void gvm_hmi_close_route_params() {}

// Passing no selection exports the whole book; the track and route exports pass their selection
// flags instead.
int gvm_hmi_write_addrbook_export() {
    return write_export(k_addr_export, gvm_hmi_user_points(), g_data.user_point_count, nullptr);
}

int gvm_hmi_write_track_export() {
    return write_export(k_track_export, gvm_hmi_stored_tracks(), g_data.track_count, g_data.track_selected.data());
}

int gvm_hmi_write_route_export() {
    return write_export(k_route_export, g_data.routes.data(), g_data.route_count, g_data.route_selected.data());
}

int gvm_hmi_open_addrbook_import() { return open_import(k_addr_export); }
int gvm_hmi_open_track_import() { return open_import(k_track_export); }
int gvm_hmi_open_route_import() { return open_import(k_route_export); }

// The count in it is the file's own, including records that were left out; gvm_hmi_import_count
// gives the accepted ones.
const gvm_table_descriptor& gvm_hmi_import_descriptor() { return g_import.d; }

uint32_t gvm_hmi_import_count() { return static_cast<uint32_t>(g_import.accepted.size()); }

// With 10 records in the file and 8 accepted the answer is 2; without an open import it is 0.
uint32_t gvm_hmi_import_skipped() {
    return g_import.kind ? g_import.d.count - static_cast<uint32_t>(g_import.accepted.size()) : 0;
}

// The index counts accepted records, not those of the file: if records 0, 2 and 3 passed, index 1
// gives file record 2. The pointer is good until the import is closed or another one is opened.
const uint8_t* gvm_hmi_import_record(uint32_t index) {
    if (!g_import.kind || index >= g_import.accepted.size()) return nullptr;
    return g_import.image.data() + g_import.d.offset + size_t{g_import.accepted[index]} * g_import.kind->record_size;
}

// Frees the image as well, so record pointers must not be used after this.
void gvm_hmi_close_import() { g_import = import_state{}; }
