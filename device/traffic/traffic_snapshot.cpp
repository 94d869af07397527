// Checking a traffic server's reply and laying its snapshot out.
#include "device/traffic/traffic_snapshot.h"

#include <zlib.h>

#include <cstring>

#include "device/traffic/traffic_event.h"
#include "engine/base/byte_order.h"

// Goes from cheap tests to costly ones: length, record size and CRC are checked before anything is
// written to out. The kind starts as rejected and becomes snapshot only after the last size test,
// so the plain early returns are refusals with zero counts.
gvm_tmc_snapshot_info gvm_tmc_check_snapshot(const uint8_t* reply, uint32_t length, uint8_t* out) {
    gvm_tmc_snapshot_info info;
    if (!reply || !out) return info;
    if (length == GVM_TMC_STATUS_TEXT_SIZE) {
        info.kind = gvm_tmc_reply_kind::status_text;
        return info;
    }
    if (length < GVM_TMC_SNAPSHOT_HEAD || length > GVM_TMC_SNAPSHOT_SIZE) return info;
    if (gvm_get_u16(reply + GVM_TMC_SNAP_AT_EVENT_SIZE) != GVM_TMC_EVENT_SIZE) return info;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reply + 4, length - 4));
    if (crc != gvm_get_u32(reply + GVM_TMC_SNAP_AT_CRC)) return info;
    const uint32_t events = gvm_get_u16(reply + GVM_TMC_SNAP_AT_EVENT_COUNT);
    const uint32_t descriptors = gvm_get_u16(reply + GVM_TMC_SNAP_AT_DESCRIPTOR_COUNT);
    const uint32_t stream = gvm_get_u32(reply + GVM_TMC_SNAP_AT_STREAM_LENGTH);
    const uint32_t room = GVM_TMC_SNAPSHOT_SIZE - GVM_TMC_SNAPSHOT_HEAD;
    std::memcpy(out, reply, GVM_TMC_SNAPSHOT_HEAD);
    uint32_t data = 0;
    if (stream == 0) {
        data = length - GVM_TMC_SNAPSHOT_HEAD;
        std::memcpy(out + GVM_TMC_SNAPSHOT_HEAD, reply + GVM_TMC_SNAPSHOT_HEAD, data);
    } else {
        // The length test above keeps this subtraction from wrapping below zero.
        if (stream > length - GVM_TMC_SNAPSHOT_HEAD) return info;
        // Goes in as the room, 524288 - 40 = 524248 bytes, and comes back as the inflated length.
        uLongf got = room;
        if (uncompress(out + GVM_TMC_SNAPSHOT_HEAD, &got, reply + GVM_TMC_SNAPSHOT_HEAD, stream) != Z_OK) return info;
        data = static_cast<uint32_t>(got);
    }
    const uint32_t size = GVM_TMC_SNAPSHOT_HEAD + data;
    // Two events and one descriptor need 40 + 12 + 56 + 156 = 264 bytes.
    if (size < gvm_tmc_snapshot_need(events, descriptors)) return info;
    info.kind = gvm_tmc_reply_kind::snapshot;
    info.events = events;
    info.descriptors = descriptors;
    info.size = size;
    return info;
}
