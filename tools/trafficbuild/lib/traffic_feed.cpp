// Snapshots, the file list and zone table of a kit, and the loopback
// traffic server.
#include "tools/trafficbuild/lib/traffic_feed.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_file_list.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/byte_order.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "tools/http-get/lib/loopback_server.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

// Makes the data of a traffic service and serves it on the loopback interface.
// trafficbuild_snapshot packs events and descriptors into one checksummed block, while the file
// list and zone table describe a run of zones with consecutive ids and are stored in a kit by
// trafficbuild_write_kit_service. trafficbuild_server turns a script of answers into behaviours
// for gvm_loopback_server. Their callbacks and the setters share one feed, guarded by its mutex,
// so the snapshot and the number of zones can change while the server runs.
std::vector<uint8_t> trafficbuild_snapshot(const trafficbuild_snapshot_contents& contents) {
    const size_t n = contents.events.size(), d = contents.descriptors.size();
    // The header stores both counts in 16 bits, so 65535 is the most it can hold. The length test
    // also keeps the memcpy in put_time inside the string.
    if (n > 0xFFFF || d > 0xFFFF || contents.update_time.size() != GVM_TMC_UPDATE_TIME_DIGITS ||
        !std::all_of(contents.update_time.begin(), contents.update_time.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const uint32_t size = gvm_tmc_snapshot_need(static_cast<uint32_t>(n), static_cast<uint32_t>(d));
    // Holds everything behind the head, still uncompressed. The zero fill matters: bytes that no
    // step below writes go out as zero.
    std::vector<uint8_t> data(size - GVM_TMC_SNAPSHOT_HEAD, 0);
    // Takes offsets counted from the start of the snapshot, head included, so the format's
    // constants can be used unchanged although the head is built separately.
    auto at = [&](uint32_t absolute) { return data.data() + (absolute - GVM_TMC_SNAPSHOT_HEAD); };
    auto put_time = [&] {
        std::memcpy(at(GVM_TMC_SNAP_AT_UPDATE_TIME), contents.update_time.data(), GVM_TMC_UPDATE_TIME_DIGITS);
    };
    // The update time lies in the first event's unread bytes; without events
    // it would cover the first descriptor's id, which then wins.
    if (n == 0) put_time();
    for (size_t i = 0; i < n; ++i)
        gvm_tmc_write_event(at(GVM_TMC_SNAPSHOT_HEAD + static_cast<uint32_t>(i) * GVM_TMC_EVENT_SIZE),
                            contents.events[i]);
    for (size_t i = 0; i < d; ++i) {
        uint8_t* r = at(gvm_tmc_descriptor_offset(static_cast<uint32_t>(n)) +
                        static_cast<uint32_t>(i) * GVM_TMC_DESCRIPTOR_SIZE);
        const trafficbuild_descriptor& e = contents.descriptors[i];
        gvm_put_u32(r + GVM_TMC_DESC_AT_ID, e.id);
        // Cuts a name that is too long so that the last byte of its field stays free for the
        // terminator: of 70 bytes, 63 are kept.
        std::memcpy(r + GVM_TMC_DESC_AT_NAME, e.name.data(), std::min<size_t>(e.name.size(), GVM_TMC_NAME_SIZE - 1));
        gvm_put_u32(r + GVM_TMC_DESC_AT_GROUP, e.group);
    }
    // With events present the time goes in after the event loop, so writing the first event cannot
    // overwrite it.
    if (n > 0) put_time();
    std::vector<uint8_t> out(GVM_TMC_SNAPSHOT_HEAD, 0);
    gvm_put_u16(out.data() + GVM_TMC_SNAP_AT_EVENT_SIZE, GVM_TMC_EVENT_SIZE);
    gvm_put_u16(out.data() + GVM_TMC_SNAP_AT_EVENT_COUNT, static_cast<uint32_t>(n));
    gvm_put_u16(out.data() + GVM_TMC_SNAP_AT_DESCRIPTOR_COUNT, static_cast<uint32_t>(d));
    if (contents.compress) {
        // compressBound gives the worst case for the buffer. compress2 then replaces len with the
        // length really used, which is both stored in the head and used to cut the stream.
        uLongf len = compressBound(static_cast<uLong>(data.size()));
        std::vector<uint8_t> stream(len);
        if (compress2(stream.data(), &len, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) return {};
        gvm_put_u32(out.data() + GVM_TMC_SNAP_AT_STREAM_LENGTH, static_cast<uint32_t>(len));
        out.insert(out.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(len));
    } else {
        // Without compression the stream length in the head stays at the zero it was filled with.
        out.insert(out.end(), data.begin(), data.end());
    }
    // Has to be the last write, because the checksum covers the counts and the stream length in
    // the head as well as the body. It starts at byte 4.
    gvm_put_u32(out.data() + GVM_TMC_SNAP_AT_CRC,
                static_cast<uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4))));
    return out;
}

// The first zone has the bare name and the numbering starts at 2: k = 0 gives "CITY", k = 1 gives
// "CITY-2".
std::string trafficbuild_zone_name(uint32_t k) {
    return k == 0 ? std::string(TRAFFICBUILD_ZONE_NAME)
                  : std::string(TRAFFICBUILD_ZONE_NAME) + "-" + std::to_string(k + 1);
}

std::string trafficbuild_file_list(uint32_t zone, uint32_t count) {
    gvm_tmc_file_list list;
    list.providers.push_back({TRAFFICBUILD_PROVIDER_ID, TRAFFICBUILD_PROVIDER_NAME});
    // Counts above the limit are cut silently: 150 zones asked for give 100.
    for (uint32_t k = 0; k < std::min(count, TRAFFICBUILD_MAX_ZONES); ++k)
        list.zones.push_back({zone + k, trafficbuild_zone_name(k)});
    return gvm_tmc_format_file_list(list);
}

std::vector<uint8_t> trafficbuild_zone_table(uint32_t zone, uint32_t period_minutes, uint32_t count) {
    // The limit is applied before anything is stored, so the count field and the number of entries
    // agree.
    count = std::min(count, TRAFFICBUILD_MAX_ZONES);
    std::vector<uint8_t> t(GVM_TMC_ZONE_TABLE_SIZE, 0);
    gvm_put_u32(t.data() + GVM_TMC_ZT_AT_OFF, 0);
    gvm_put_u32(t.data() + GVM_TMC_ZT_AT_PERIOD, period_minutes);
    gvm_put_u32(t.data() + GVM_TMC_ZT_AT_ZONE, zone);
    gvm_put_u32(t.data() + GVM_TMC_ZT_AT_ZONE_COUNT, count);
    gvm_put_u32(t.data() + GVM_TMC_ZT_AT_ZONE_INDEX, 0);
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* e = t.data() + GVM_TMC_ZT_AT_ENTRIES + k * GVM_TMC_ZONE_ENTRY_SIZE;
        const std::string name = trafficbuild_zone_name(k);
        gvm_put_u32(e + GVM_TMC_ZE_AT_ZONE, zone + k);
        // Copies no terminator; the zero fill of the table supplies it. The longest name,
        // "CITY-100", has 8 bytes.
        std::memcpy(e + GVM_TMC_ZE_AT_NAME, name.data(), name.size());
        gvm_put_u32(e + GVM_TMC_ZE_AT_PROVIDER, TRAFFICBUILD_PROVIDER_ID);
    }
    return t;
}

int64_t trafficbuild_kit_zone(const std::string& kit, std::string* error) {
    int64_t zone = -1;
    // The position and the zone lookup need an open map, so both run inside the callback. It
    // finishes before trafficbuild_with_map returns, which makes capturing the locals by reference
    // sound.
    const int32_t r = trafficbuild_with_map(
        kit,
        [&] {
            int32_t x = 0, y = 0;
            gvm_mdb_default_position(&x, &y);
            zone = gvm_tmc_zone_at(x, y);
            return 0;
        },
        error);
    // The callback returns 0, so another value means that the map did not open, and the reason is
    // already in error.
    if (r != 0) return -1;
    // Zero counts as no district, just like a negative result.
    if (zone <= 0) *error = "the map of " + kit + " has no district at its default position";
    return zone > 0 ? zone : -1;
}

namespace {
bool write_bytes(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, opening the stream fails and the
    // test at the end reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here brings a write error into the stream's state before it is tested; the
    // destructor's close would come too late to be reported.
    f.flush();
    if (!f) *error = "cannot write " + path.string();
    return static_cast<bool>(f);
}
}  // namespace

// Writes the file list, then the copies of the location file, then the zone table. A failure ends
// the run and leaves the earlier files in place.
int32_t trafficbuild_write_kit_service(const std::string& kit, uint32_t zone, std::string* error, uint32_t count) {
    count = std::min(count, TRAFFICBUILD_MAX_ZONES);
    const std::string list = trafficbuild_file_list(zone, count);
    const std::filesystem::path root(kit);
    const std::filesystem::path folder = root / GVM_TMC_FOLDER_NAME;
    if (!write_bytes(folder / GVM_TMC_FILE_LIST_NAME, list.data(), list.size(), error)) return -1;
    const std::filesystem::path first = folder / (std::string(TRAFFICBUILD_PROVIDER_NAME) + trafficbuild_zone_name(0));
    // A kit without its location file gets none for the other zones either.
    std::error_code exists_ec;
    const bool has_file = std::filesystem::is_regular_file(first, exists_ec);
    // Starts at 1 because zone 0's file is the source of the copies.
    for (uint32_t k = 1; k < count && has_file; ++k) {
        std::error_code ec;
        const std::filesystem::path copy =
            folder / (std::string(TRAFFICBUILD_PROVIDER_NAME) + trafficbuild_zone_name(k));
        // Overwriting lets a second run refresh the copies after the first zone's file has been
        // rebuilt.
        std::filesystem::copy_file(first, copy, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot copy " + first.string() + " to " + copy.string() + ": " + ec.message();
            return -1;
        }
    }
    const std::vector<uint8_t> table = trafficbuild_zone_table(zone, 5, count);
    const std::vector<uint8_t> image = gvm_hmi_tmc_file_image(table.data());
    // The parameter folder's name without the program's separator.
    const std::filesystem::path file = root / (GVM_PARAM_FOLDER + 1) / GVM_PARAM_TMC_FILE;
    return write_bytes(file, image.data(), image.size(), error) ? 0 : -1;
}

int64_t trafficbuild_requested_zone(const std::string& request) {
    const size_t line_end = request.find("\r\n");
    // Without a line end, line_end is npos and the whole request is taken as the line.
    const std::string line = request.substr(0, line_end);
    const size_t q = line.find('?');
    if (q == std::string::npos) return -1;
    // Walks the query's parameters one by one. "GET /x?a=1&cdid=12 HTTP/1.1" skips "a=1" and gives
    // 12. A malformed cdid does not end the search, so a later good one still counts.
    for (size_t at = q + 1; at < line.size();) {
        // npos is the largest size_t, so the minimum is the nearer delimiter, and npos only if
        // neither follows.
        const size_t amp = std::min(line.find('&', at), line.find(' ', at));
        const std::string part = line.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        // At most 15 characters less the 5 of "cdid=" leave 10 digits, which fit an int64_t, so
        // stoll cannot overflow.
        if (part.rfind("cdid=", 0) == 0 && part.size() > 5 && part.size() <= 15 &&
            std::all_of(part.begin() + 5, part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::stoll(part.substr(5));
        // A space ends the request's target; what follows is the protocol version.
        if (amp == std::string::npos || line[amp] == ' ') break;
        at = amp + 1;
    }
    return -1;
}

// The state shared by the server's callbacks and the setters. mu guards snapshot and zones; zone
// is set in the constructor before the server exists and stays as it is.
struct trafficbuild_server::feed {
    uint32_t zone;
    std::mutex mu;
    std::vector<uint8_t> snapshot;
    uint32_t zones = 1;

    std::string body_for(const std::string& request, bool bad_crc) {
        const int64_t asked = trafficbuild_requested_zone(request);
        // The lock is held while the body is copied, so a reply carries either the old snapshot or
        // the new one, not a mixture.
        std::lock_guard lk(mu);
        // Compares in 64 bits, so ids near the top of uint32_t do not wrap and the -1 for no zone
        // fails the lower bound. Zone 7 with zones = 3 serves 7, 8 and 9.
        if (asked < int64_t{zone} || asked >= int64_t{zone} + zones) return TRAFFICBUILD_NO_ZONE_TEXT;
        std::string body(snapshot.begin(), snapshot.end());
        // An XOR with a nonzero value is sure to change the byte. The text for an unserved zone
        // has already been returned unchanged.
        if (bad_crc && !body.empty()) body[0] = static_cast<char>(body[0] ^ 0x5A);
        return body;
    }
};

namespace {
std::string http_reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}
}  // namespace

trafficbuild_server::trafficbuild_server(uint32_t zone, std::vector<uint8_t> snapshot,
                                         std::vector<trafficbuild_answer> script, uint32_t connections,
                                         uint32_t life_ms, uint16_t port)
    : feed_(std::make_shared<feed>()) {
    feed_->zone = zone;
    feed_->snapshot = std::move(snapshot);
    // An empty script becomes one plain snapshot answer, so the server gets at least one
    // behaviour.
    if (script.empty()) script.push_back(trafficbuild_answer::snapshot);
    std::vector<gvm_loopback_behaviour> behaviours;
    for (trafficbuild_answer a : script) {
        gvm_loopback_behaviour b;
        // Each callback holds its own share of the feed, so the feed lives as long as a callback
        // that may use it.
        std::shared_ptr<feed> f = feed_;
        switch (a) {
            case trafficbuild_answer::snapshot:
            case trafficbuild_answer::bad_crc:
                b.kind = gvm_loopback_kind::content_length;
                b.respond = [f, bad = a == trafficbuild_answer::bad_crc](const std::string& request) {
                    return http_reply(f->body_for(request, bad));
                };
                break;
            case trafficbuild_answer::cut:
                b.kind = gvm_loopback_kind::content_length;
                b.respond = [f](const std::string& request) {
                    const std::string body = f->body_for(request, false);
                    const std::string all = http_reply(body);
                    // Drops half the body while Content-Length still states all of it: a body of
                    // 100 bytes arrives as 50. A body of one byte loses nothing, since 1 / 2 is 0.
                    return all.substr(0, all.size() - body.size() / 2);
                };
                break;
            case trafficbuild_answer::trickle:
                b.kind = gvm_loopback_kind::trickle;
                b.respond = [f](const std::string& request) { return http_reply(f->body_for(request, false)); };
                break;
            case trafficbuild_answer::silent:
                b.kind = gvm_loopback_kind::silent;
                break;
            case trafficbuild_answer::not_found:
                b.kind = gvm_loopback_kind::not_found;
                break;
        }
        behaviours.push_back(std::move(b));
    }
    // Created last, once the feed is filled, because the callbacks read it.
    server_ = std::make_unique<gvm_loopback_server>(std::move(behaviours), connections, life_ms, port);
}

// Defined here, where feed and gvm_loopback_server are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
trafficbuild_server::~trafficbuild_server() = default;
bool trafficbuild_server::listening() const { return server_->listening(); }
uint16_t trafficbuild_server::port() const { return server_->port(); }
std::vector<std::string> trafficbuild_server::requests() const { return server_->requests(); }
uint32_t trafficbuild_server::served() const { return server_->served(); }
bool trafficbuild_server::wait_served(uint32_t count, uint32_t timeout_ms) const {
    return server_->wait_served(count, timeout_ms);
}
void trafficbuild_server::stop() { server_->stop(); }

void trafficbuild_server::set_snapshot(std::vector<uint8_t> snapshot) {
    std::lock_guard lk(feed_->mu);
    feed_->snapshot = std::move(snapshot);
}

void trafficbuild_server::set_zone_count(uint32_t count) {
    std::lock_guard lk(feed_->mu);
    // A count of 0 is raised to 1, so the first zone stays served.
    feed_->zones = std::max<uint32_t>(count, 1);
}
