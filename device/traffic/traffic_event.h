#pragma once
// The traffic event record (28 bytes) of a traffic snapshot: the download
// hands the snapshot's records to the overlay, which sorts them in place;
// the data builder writes them for its event lists.
#include <cstdint>
#include <cstring>

#include "engine/base/byte_order.h"

constexpr int32_t GVM_TMC_EVENT_SIZE = 28;
enum : int32_t {
    GVM_TMC_EVENT_AT_LOCATION = 0,  // u32: a road or traffic link id inside its parcel
    GVM_TMC_EVENT_AT_PARCEL = 4,    // u32: level-1 parcel id
    GVM_TMC_EVENT_AT_SPEED = 20,    // u8: km/h class measure, lower is slower
};

struct gvm_tmc_event {
    uint32_t location_id;
    uint32_t parcel_id;
    uint8_t speed;
};

inline gvm_tmc_event gvm_tmc_read_event(const uint8_t* p28) {
    return {gvm_get_u32(p28 + GVM_TMC_EVENT_AT_LOCATION), gvm_get_u32(p28 + GVM_TMC_EVENT_AT_PARCEL),
            p28[GVM_TMC_EVENT_AT_SPEED]};
}
// The bytes the system does not read are written as zeros.
inline void gvm_tmc_write_event(uint8_t* p28, const gvm_tmc_event& e) {
    std::memset(p28, 0, GVM_TMC_EVENT_SIZE);
    gvm_put_u32(p28 + GVM_TMC_EVENT_AT_LOCATION, e.location_id);
    gvm_put_u32(p28 + GVM_TMC_EVENT_AT_PARCEL, e.parcel_id);
    p28[GVM_TMC_EVENT_AT_SPEED] = e.speed;
}
