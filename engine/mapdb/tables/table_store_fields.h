#pragma once
// Field descriptors of a table header: each field's type, size and place in
// the record.  Fields are laid out in descriptor order, each starting where
// the one before ends.
#include <cstdint>

#include "engine/mapdb/tables/table_store_format.h"

namespace gvm_tbl {

struct field_info {
    int8_t type;
    uint32_t offset;  // inside the record
    uint32_t size;    // bytes in the record
};

struct field_layout {
    uint32_t record_size;
    bool has_variable;
};

inline bool is_variable(int8_t type) { return type == TYPE_VAR_A || type == TYPE_VAR_B; }

// Record bytes of a field of `type` whose descriptor gives `length`; -1 when
// a length-carrying type has a negative length.
int32_t field_bytes(int8_t type, int16_t length);

// Field i of the descriptors in `header`; the caller keeps i below the
// field count, which record_layout has checked.
field_info describe_field(const uint8_t* header, int i);

// Sums the fields; false when a descriptor is unusable or the record would
// not fit 32767 bytes.
bool record_layout(const uint8_t* header, int field_count, field_layout* out);

}  // namespace gvm_tbl
