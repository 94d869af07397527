// The traffic settings in the zone table: the switch, the current zone and
// the steps through the list, the interval, the route-planning option, and
// whether the service works without a position fix.
#include "device/traffic/traffic_settings.h"

#include <algorithm>
#include <cstring>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_module.h"

namespace {

// Reads and writes single 32-bit words of the zone table in place, so a change holds for whatever
// next reads the table. Each access fetches the table pointer anew, and without a table the calls
// answer false, 0 or -1, or do nothing. The zone index is range-checked in
// gvm_tmc_current_zone_index, and the name, the possible steps and the step itself build on its
// -1. The works-without-fix flag is the exception: it lives in the download module's record, not
// in the table.
uint32_t word(const uint8_t* t, uint32_t at) { return gvm_get_u32(t + at); }

const uint8_t* entry_of(const uint8_t* t, int32_t index) {
    return t + GVM_TMC_ZT_AT_ENTRIES + static_cast<uint32_t>(index) * GVM_TMC_ZONE_ENTRY_SIZE;
}

}  // namespace

bool gvm_tmc_is_on() {
    const uint8_t* t = gvm_tmc_zone_table();
    return t && word(t, GVM_TMC_ZT_AT_OFF) == 0;
}

bool gvm_tmc_switch(bool on) {
    uint8_t* t = gvm_tmc_zone_table();
    if (!t) return false;
    gvm_put_u32(t + GVM_TMC_ZT_AT_OFF, on ? 0 : 1);
    // Switched off, the server is not asked again until traffic is on.
    if (!on) gvm_tmc_pause_download();
    return true;
}

int32_t gvm_tmc_zone_count() { return gvm_tmc_area_count(); }

int32_t gvm_tmc_current_zone_index() {
    const uint8_t* t = gvm_tmc_zone_table();
    if (!t) return -1;
    const auto index = static_cast<int32_t>(word(t, GVM_TMC_ZT_AT_ZONE_INDEX));
    // The cast turns stored words from 0x80000000 up into negative numbers, so both ends are
    // tested. With 5 zones, 0 to 4 pass and 5 gives -1.
    return index >= 0 && index < gvm_tmc_zone_count() ? index : -1;
}

bool gvm_tmc_current_zone_name(char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    const char* name = nullptr;
    // An index of -1 makes gvm_tmc_area_entry fail, which covers the case of no current zone. The
    // name points into the module's shared buffer, which the next name lookup overwrites, hence
    // the copy below.
    if (gvm_tmc_area_entry(gvm_tmc_current_zone_index(), nullptr, &name) != 0 || !name) return false;
    const size_t n = std::min(std::strlen(name), capacity - 1);
    std::memcpy(out, name, n);
    out[n] = 0;
    return true;
}

uint32_t gvm_tmc_possible_steps() {
    const int32_t index = gvm_tmc_current_zone_index();
    if (index < 0) return 0;
    uint32_t steps = 0;
    if (index > 0) steps |= GVM_TMC_CAN_STEP_PREVIOUS;
    if (index + 1 < gvm_tmc_zone_count()) steps |= GVM_TMC_CAN_STEP_NEXT;
    return steps;
}

gvm_tmc_step_answer gvm_tmc_step_zone(int direction) {
    uint8_t* t = gvm_tmc_zone_table();
    const int32_t index = gvm_tmc_current_zone_index();
    const uint32_t needed = direction < 0 ? GVM_TMC_CAN_STEP_PREVIOUS : GVM_TMC_CAN_STEP_NEXT;
    // Without a current zone the possible steps are 0, so past this test both index and next lie
    // inside the list.
    if (!t || direction == 0 || (gvm_tmc_possible_steps() & needed) == 0) return GVM_TMC_STEP_NOT_POSSIBLE;
    const int32_t next = index + (direction < 0 ? -1 : 1);
    gvm_put_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX, static_cast<uint32_t>(next));
    // The id is written together with the index, since gvm_tmc_read_file_list uses both words.
    gvm_put_u32(t + GVM_TMC_ZT_AT_ZONE, gvm_get_u32(entry_of(t, next) + GVM_TMC_ZE_AT_ZONE));
    if (next == 0) return GVM_TMC_STEP_FIRST_ZONE;
    if (next + 1 == gvm_tmc_zone_count()) return GVM_TMC_STEP_LAST_ZONE;
    return GVM_TMC_STEP_MOVED;
}

uint32_t gvm_tmc_update_interval() {
    const uint8_t* t = gvm_tmc_zone_table();
    return t ? word(t, GVM_TMC_ZT_AT_PERIOD) : 0;
}

void gvm_tmc_set_update_interval(uint32_t minutes) {
    if (uint8_t* t = gvm_tmc_zone_table()) gvm_put_u32(t + GVM_TMC_ZT_AT_PERIOD, minutes);
}

bool gvm_tmc_route_option() {
    const uint8_t* t = gvm_tmc_zone_table();
    return t && word(t, GVM_TMC_ZT_AT_ROUTE_SWITCH) != 0;
}

void gvm_tmc_set_route_option(bool on) {
    if (uint8_t* t = gvm_tmc_zone_table()) gvm_put_u32(t + GVM_TMC_ZT_AT_ROUTE_SWITCH, on ? 1 : 0);
}

void gvm_tmc_set_works_without_fix(bool on) { gvm_tmc_download_state().works_without_fix = on; }

bool gvm_tmc_works_without_fix() { return gvm_tmc_download_state().works_without_fix; }
