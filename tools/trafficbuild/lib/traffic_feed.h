#pragma once
// The traffic service side of the data builder: snapshots of event lists
// (device/traffic/traffic_snapshot.h), the file list and zone table of a
// kit, and a loopback traffic server speaking the download's protocol.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/traffic/traffic_event.h"

class gvm_loopback_server;

// The kit's one traffic zone: provider 1 "DEMO", zone "CITY" (the location
// file TRAFFICBUILD_KIT_FILE joins the two names).
constexpr uint32_t TRAFFICBUILD_PROVIDER_ID = 1;
constexpr const char* TRAFFICBUILD_PROVIDER_NAME = "DEMO";
constexpr const char* TRAFFICBUILD_ZONE_NAME = "CITY";
// The status text the server answers for a zone it does not serve.
constexpr const char* TRAFFICBUILD_NO_ZONE_TEXT = "NOZN";

struct trafficbuild_descriptor {
    uint32_t id;
    uint32_t group;
    std::string name;  // at most 63 bytes are kept
};

struct trafficbuild_snapshot_contents {
    std::vector<gvm_tmc_event> events;
    std::vector<trafficbuild_descriptor> descriptors;
    std::string update_time = "202612161015";  // YYYYMMDDhhmm
    bool compress = true;
};

// The snapshot's bytes (CRC over 4..end); empty when the counts do not fit
// their 16-bit fields or the update time is not 12 digits.
std::vector<uint8_t> trafficbuild_snapshot(const trafficbuild_snapshot_contents& contents);

// The kit's zones: `count` zones of the demo city from `zone` on (ids
// zone, zone + 1, ...), named "CITY", "CITY-2", "CITY-3", ...
constexpr uint32_t TRAFFICBUILD_MAX_ZONES = 100;
std::string trafficbuild_zone_name(uint32_t k);
// The file list naming the kit's location file for each zone.
std::string trafficbuild_file_list(uint32_t zone, uint32_t count = 1);
// The zone table (18424 bytes): the zones as its entries (provider 1, their
// names), off flag 0, update period in minutes, the first one current.
std::vector<uint8_t> trafficbuild_zone_table(uint32_t zone, uint32_t period_minutes, uint32_t count = 1);

// The zone of the kit's map: the district zone of its default position
// (gvm_tmc_zone_at); -1 with the reason when the map does not open or has
// no district there.
int64_t trafficbuild_kit_zone(const std::string& kit, std::string* error);
// The kit's traffic service files: "TMC/filelist.brv" naming the location
// file of each zone (the zones after the first get copies of the kit's
// location file under their names), and the zone table in the parameter
// folder's traffic file (the shell's image of it).  0, or -1 with the reason.
int32_t trafficbuild_write_kit_service(const std::string& kit, uint32_t zone, std::string* error, uint32_t count = 1);

// How the server answers one connection.
enum class trafficbuild_answer {
    snapshot,   // the zone's snapshot, or the status text for another zone
    bad_crc,    // the snapshot with its CRC changed
    cut,        // the reply cut in the middle of the body
    silent,     // reads the request and never answers
    not_found,  // 404
    trickle,    // the answer one byte per 50 ms
};

// The loopback traffic server: answers GET requests for "cdid=ZONE" with the
// zone's snapshot, by a script of answers (the last repeating), for a
// bounded number of connections and a bounded life.
class trafficbuild_server {
  public:
    // port 0: the system picks one.
    trafficbuild_server(uint32_t zone, std::vector<uint8_t> snapshot, std::vector<trafficbuild_answer> script,
                        uint32_t connections, uint32_t life_ms, uint16_t port = 0);
    ~trafficbuild_server();
    bool listening() const;
    uint16_t port() const;
    std::vector<std::string> requests() const;
    uint32_t served() const;
    // Waits until `count` connections were served (gvm_loopback_server).
    bool wait_served(uint32_t count, uint32_t timeout_ms) const;
    void stop();
    // Replaces the zone's snapshot for later connections.
    void set_snapshot(std::vector<uint8_t> snapshot);
    // Serves the snapshot for `count` zones from the zone on (zone, zone + 1,
    // ...).
    void set_zone_count(uint32_t count);

  private:
    struct feed;
    std::shared_ptr<feed> feed_;
    std::unique_ptr<gvm_loopback_server> server_;
};

// The zone id a request asks for ("cdid=" in its target), or -1.
int64_t trafficbuild_requested_zone(const std::string& request);
