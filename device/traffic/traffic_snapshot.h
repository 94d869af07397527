#pragma once
// The traffic snapshot: the reply body of the traffic server, and the one
// description of its layout shared by the download (traffic_download.cpp)
// and the data builder (tools/trafficbuild).  Little-endian; every field is
// read and written through engine/base/byte_order.h.
//
//   0   u32  CRC-32 (zlib, initial value 0) of the bytes from 4 to the end
//   8   u16  size of one event record (28)
//   10  u16  event count n
//   14  u16  descriptor count d
//   24  u32  length of the zlib stream that starts at 40; 0: the data from
//            40 is stored as it stands
//   40       the data (inflated): n event records, 12 bytes, d descriptor
//            records of 156 bytes; the update time (12 ASCII digits
//            YYYYMMDDhhmm) sits at 48..59, inside the first event's bytes
//            the program does not read
//
// A reply of exactly 4 bytes is a status text of the service, not a
// snapshot.
#include <cstddef>
#include <cstdint>

constexpr uint32_t GVM_TMC_SNAPSHOT_SIZE = 524288;  // the loaded snapshot's buffer
constexpr uint32_t GVM_TMC_SNAPSHOT_HEAD = 40;      // where the data starts
constexpr uint32_t GVM_TMC_STATUS_TEXT_SIZE = 4;
constexpr uint32_t GVM_TMC_DESCRIPTOR_SIZE = 156;
constexpr uint32_t GVM_TMC_DESCRIPTORS_AFTER_EVENTS = 12;  // descriptors start at 52 + n x 28
constexpr uint32_t GVM_TMC_UPDATE_TIME_DIGITS = 12;

// Snapshot fields (byte offsets).
enum : uint32_t {
    GVM_TMC_SNAP_AT_CRC = 0,
    GVM_TMC_SNAP_AT_EVENT_SIZE = 8,
    GVM_TMC_SNAP_AT_EVENT_COUNT = 10,
    GVM_TMC_SNAP_AT_DESCRIPTOR_COUNT = 14,
    GVM_TMC_SNAP_AT_STREAM_LENGTH = 24,
    GVM_TMC_SNAP_AT_UPDATE_TIME = 48,
};
// Descriptor record fields; its first 68 bytes are a name entry {u32 id,
// 64 bytes of name}.
enum : uint32_t {
    GVM_TMC_DESC_AT_ID = 0,
    GVM_TMC_DESC_AT_NAME = 4,
    GVM_TMC_DESC_AT_GROUP = 68,
};
constexpr uint32_t GVM_TMC_NAME_SIZE = 64;

// Where the descriptors start, and the bytes a snapshot of n events and d
// descriptors needs (never less than the update time's end, 60).
constexpr uint32_t gvm_tmc_descriptor_offset(uint32_t events) {
    return GVM_TMC_SNAPSHOT_HEAD + GVM_TMC_DESCRIPTORS_AFTER_EVENTS + events * 28;
}
constexpr uint32_t gvm_tmc_snapshot_need(uint32_t events, uint32_t descriptors) {
    const uint32_t n = gvm_tmc_descriptor_offset(events) + descriptors * GVM_TMC_DESCRIPTOR_SIZE;
    return n < GVM_TMC_SNAP_AT_UPDATE_TIME + GVM_TMC_UPDATE_TIME_DIGITS
               ? GVM_TMC_SNAP_AT_UPDATE_TIME + GVM_TMC_UPDATE_TIME_DIGITS
               : n;
}

// What checking a reply found.
enum class gvm_tmc_reply_kind {
    snapshot,     // accepted: the snapshot is in the output buffer
    status_text,  // 4 bytes of the service's status
    rejected,     // too short, a wrong record size, a bad CRC, a stream or
                  // data that does not hold what the head declares
};
struct gvm_tmc_snapshot_info {
    gvm_tmc_reply_kind kind = gvm_tmc_reply_kind::rejected;
    uint32_t events = 0;
    uint32_t descriptors = 0;
    uint32_t size = 0;  // bytes of the snapshot in the output buffer
};

// Checks a reply and lays the snapshot out in out (GVM_TMC_SNAPSHOT_SIZE
// bytes, never the reply itself): the head and the data, inflated when the
// reply carries a stream.  Nothing is read outside the reply; out is
// written only up to its size.  A rejected reply may leave out changed, so
// the caller keeps its loaded snapshot in another buffer.
gvm_tmc_snapshot_info gvm_tmc_check_snapshot(const uint8_t* reply, uint32_t length, uint8_t* out);
