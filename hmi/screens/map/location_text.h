#pragma once
// The names of places at a map point (the district, its city and province,
// looked up once and kept while the point stays near) and the small text
// services of the list and search screens: full-width folding, the
// upper-case copy, the list focus fix and the name search's reset rule.
#include <cstdint>

struct gvm_list;

// The two caches of the last district lookup.
constexpr int GVM_LOCATION_NAME_UNITS = 128;
constexpr int GVM_LOCATION_TEXT_UNITS = 384;
struct gvm_location_cache {
    uint32_t valid;
    int32_t x;
    int32_t y;
    uint32_t levels;
    uint32_t code;
    char16_t province[GVM_LOCATION_NAME_UNITS];
    char16_t city[GVM_LOCATION_NAME_UNITS];
    char16_t district[GVM_LOCATION_NAME_UNITS];
    char16_t announcement[GVM_LOCATION_TEXT_UNITS];
    char16_t text[GVM_LOCATION_TEXT_UNITS];
};
// The announcement cache answers within 8000 map units of its point on
// both axes, the label cache within 3000.
constexpr int32_t GVM_ANNOUNCE_CACHE_RADIUS = 8000;
constexpr int32_t GVM_LABEL_CACHE_RADIUS = 3000;
// Mode of gvm_hmi_district_names_at_point that asks for the city code.
constexpr int32_t GVM_DISTRICT_CITY_MODE = -2;

// The district code at a map point, with the names of the district, its
// city and its province (each output may be null; each holds
// GVM_LOCATION_NAME_UNITS units); -1 when no district holds the point.
// *mode_levels: GVM_DISTRICT_CITY_MODE on entry asks for the city code;
// on return the number of levels found (0..3).
int32_t gvm_hmi_district_names_at_point(int32_t x, int32_t y, char16_t* province, char16_t* city, char16_t* district,
                                        int32_t* mode_levels);
// The city code at the car while the GPS has a valid fix of 3 satellites
// or more; -1 otherwise.
int32_t gvm_hmi_current_city_code();
void gvm_hmi_clear_location_caches();
const gvm_location_cache& gvm_hmi_announce_cache();
const gvm_location_cache& gvm_hmi_label_cache();
// The label of the place at a point: "city district", the district alone
// when its name holds the city's, "province city" without a district.
// *found: 1 when a district holds the point.
const char16_t* gvm_hmi_location_label(int32_t x, int32_t y, int32_t* found);
// announce 1: the announcement "您已进入..." of a district entered since
// the last call (*entered 1), else an empty text; announce 0: the name of
// the place (*entered: a district holds it).
const char16_t* gvm_hmi_describe_location(int32_t x, int32_t y, int announce, int32_t* entered);

// The full-width table and its search are the toolkit's
// (gvm_hmi_find_fullwidth, hmi/toolkit/text/string_utils.h).
// The text upper-cased in a work buffer of 40 units that the next call
// overwrites; a longer text is cut at 39 units.
constexpr int GVM_UPPER_COPY_UNITS = 40;
const char16_t* gvm_hmi_upper_copy(const char16_t* text);
// A list screen's focus after its items changed: a row button past the
// last item moves to the first row, or before the list when it is empty.
int32_t gvm_hmi_list_fix_focus(const gvm_list* list, int32_t button);
// The name search's city-changed flag (the city choice sets it); the edit
// box resets its text when gvm_hmi_edit_reset_wanted gives 1.
uint16_t& gvm_hmi_city_changed_flag();
int gvm_hmi_edit_reset_wanted();
