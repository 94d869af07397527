// Location descriptions: one district lookup (district, city, province)
// behind two caches, the label cache of the road-name boxes and the
// announcement cache of the main map; and the text services of the list
// and search screens.
#include "hmi/screens/map/location_text.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "engine/mapdb/places/districts.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/list_control.h"

namespace {

// A parent code in this table ends the climb at the city: gvm_hmi_district_names_at_point then
// leaves the province empty, though it still reports 3 levels.
constexpr uint32_t k_municipalities[] = {10000, 20000, 30000, 40000, 852000, 853000};
constexpr int32_t k_min_satellites = 3;

// Both caches start zeroed, and code 0 is how gvm_hmi_describe_location recognises that no lookup
// has been stored yet.
gvm_location_cache g_announce{};
gvm_location_cache g_label{};
char16_t g_upper[GVM_UPPER_COPY_UNITS] = {};
uint16_t g_city_changed = 0;

bool municipality(uint32_t code) {
    return std::find(std::begin(k_municipalities), std::end(k_municipalities), code) != std::end(k_municipalities);
}

// A null out is skipped, so a caller that needs the code alone can pass no buffers.
void copy_name(char16_t* out, const char16_t* name) {
    if (out) gvm_hmi_wcscpy(out, GVM_LOCATION_NAME_UNITS, name, GVM_COPY_CUT);
}

// The area is a square, edges included: with radius 3000 a dx of 3000 is near and 3001 is not. The
// differences are taken in 64 bits because two far-apart int32 coordinates could overflow in 32.
bool near(const gvm_location_cache& c, int32_t x, int32_t y, int32_t radius) {
    const int64_t dx = static_cast<int64_t>(x) - c.x, dy = static_cast<int64_t>(y) - c.y;
    return dx >= -radius && dx <= radius && dy >= -radius && dy <= radius;
}

bool same(const char16_t* a, const char16_t* b) { return gvm_hmi_wcscmp(a, b) == 0; }
// An empty part counts as contained.
bool contains(const char16_t* text, const char16_t* part) {
    if (!part[0]) return true;
    const std::u16string_view t(text), p(part);
    return t.find(p) != std::u16string_view::npos;
}

// levels starts at 0, which is not GVM_DISTRICT_CITY_MODE, so look_up gets the district's own code
// and all its names.
struct names {
    char16_t province[GVM_LOCATION_NAME_UNITS] = {};
    char16_t city[GVM_LOCATION_NAME_UNITS] = {};
    char16_t district[GVM_LOCATION_NAME_UNITS] = {};
    int32_t levels = 0;
    int32_t code = -1;
};

names look_up(int32_t x, int32_t y) {
    names n;
    n.code = gvm_hmi_district_names_at_point(x, y, n.province, n.city, n.district, &n.levels);
    return n;
}

// A code of -1 is stored as 0xFFFFFFFF, which stays distinct from the 0 of a cache never filled.
// The point, the valid flag and the display text are left to the caller.
void store(gvm_location_cache& c, const names& n) {
    copy_name(c.province, n.province);
    copy_name(c.city, n.city);
    copy_name(c.district, n.district);
    c.levels = static_cast<uint32_t>(n.levels);
    c.code = static_cast<uint32_t>(n.code);
}

// The display text of a cache: the district, else the city, else the province.
void set_display_text(gvm_location_cache& c) {
    const char16_t* t = c.district[0] ? c.district : c.city[0] ? c.city : c.province;
    gvm_hmi_wcscpy(c.text, std::size(c.text), t, GVM_COPY_CUT);
}

}  // namespace

int32_t gvm_hmi_district_names_at_point(int32_t x, int32_t y, char16_t* province, char16_t* city, char16_t* district,
                                        int32_t* mode_levels) {
    // The request must be read before the next line reuses the same variable for the level count.
    const bool city_mode = mode_levels && *mode_levels == GVM_DISTRICT_CITY_MODE;
    if (mode_levels) *mode_levels = 0;
    for (char16_t* out : {province, city, district})
        if (out) out[0] = 0;
    int32_t code = -1;
    gvm_district_info info{};
    if (gvm_mdb_district_at_point(x, y, &code) != 0 || code < 0 ||
        gvm_mdb_district_info(static_cast<uint32_t>(code), &info) != 0)
        return -1;
    copy_name(district, info.name);
    if (mode_levels) *mode_levels = 1;
    const uint32_t parent = info.parent;
    // In city mode a municipality is itself the answer, so its code is returned without reading
    // its record, and the city name stays empty.
    if (city_mode && municipality(parent)) {
        if (mode_levels) *mode_levels = 2;
        return static_cast<int32_t>(parent);
    }
    gvm_district_info up{};
    // A parent without a record does not fail the lookup: the district's code is returned with its
    // name and a level count of 1.
    if (gvm_mdb_district_info(parent, &up) != 0) return code;
    copy_name(city, up.name);
    if (mode_levels) *mode_levels = 2;
    if (!municipality(up.code)) {
        if (city_mode) return static_cast<int32_t>(up.code);
        gvm_district_info top{};
        if (gvm_mdb_district_info(up.parent, &top) != 0) return code;
        copy_name(province, top.name);
    }
    if (mode_levels) *mode_levels = 3;
    return code;
}

int32_t gvm_hmi_current_city_code() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->nav || !ctx->settings) return -1;
    const gvm_gps_fix& fix = ctx->nav->gps_fix;
    if ((fix.flags & 7u) == 0 || fix.satellites < k_min_satellites || ctx->settings->fix_status != 0) return -1;
    // mode carries the request in and comes back as a level count, which is not needed here.
    int32_t mode = GVM_DISTRICT_CITY_MODE;
    return gvm_hmi_district_names_at_point(ctx->nav->car.x, ctx->nav->car.y, nullptr, nullptr, nullptr, &mode);
}

// With code back at 0, the next announcing call only remembers the place again and says nothing.
void gvm_hmi_clear_location_caches() {
    g_announce = gvm_location_cache{};
    g_label = gvm_location_cache{};
}

const gvm_location_cache& gvm_hmi_announce_cache() { return g_announce; }
const gvm_location_cache& gvm_hmi_label_cache() { return g_label; }

const char16_t* gvm_hmi_location_label(int32_t x, int32_t y, int32_t* found) {
    gvm_location_cache& c = g_label;
    int32_t dummy = 0;
    if (!found) found = &dummy;
    if (near(c, x, y, GVM_LABEL_CACHE_RADIUS)) {
        *found = static_cast<int32_t>(c.valid);
        return c.text;
    }
    // The point moves before the lookup, so a miss is remembered as well and is not looked up
    // again while the point stays near.
    c.x = x;
    c.y = y;
    const names n = look_up(x, y);
    // A miss keeps the previous text and code. Callers must go by *found, not by the text being
    // empty.
    if (n.code == -1) {
        c.valid = 0;
        *found = 0;
        return c.text;
    }
    c.valid = 1;
    *found = 1;
    // The point left the radius but not the district, so the text already built still fits.
    if (static_cast<uint32_t>(n.code) == c.code) return c.text;
    store(c, n);
    if (n.district[0]) {
        // contains() also says yes to an empty city, hence the second test. City "AB" with
        // district "ABC" gives "ABC"; city "AB" with district "CD" gives "ABCD".
        if (contains(n.district, n.city) && n.city[0])
            gvm_hmi_wcscpy(c.text, std::size(c.text), n.district, GVM_COPY_CUT);
        else if (same(n.city, n.district))
            gvm_hmi_wcscpy(c.text, std::size(c.text), n.city, GVM_COPY_CUT);
        else
            gvm_hmi_format_text(c.text, std::size(c.text), "%s%s", n.city, n.district);
    } else if (same(n.province, n.city)) {
        gvm_hmi_wcscpy(c.text, std::size(c.text), n.province, GVM_COPY_CUT);
    } else {
        gvm_hmi_format_text(c.text, std::size(c.text), "%s%s", n.province, n.city);
    }
    return c.text;
}

const char16_t* gvm_hmi_describe_location(int32_t x, int32_t y, int announce, int32_t* entered) {
    static const char16_t k_empty[1] = {0};
    gvm_location_cache& c = g_announce;
    int32_t dummy = 0;
    if (!entered) entered = &dummy;
    const auto answer = [&]() -> const char16_t* { return announce ? c.announcement : c.text; };
    *entered = static_cast<int32_t>(c.valid);
    // An announcing call stays silent near the last looked-up point, so an entry is reported once
    // and not on every frame.
    if (near(c, x, y, GVM_ANNOUNCE_CACHE_RADIUS)) {
        if (!announce) return c.text;
        *entered = 0;
        return k_empty;
    }
    c.x = x;
    c.y = y;
    names n = look_up(x, y);
    // A failed first lookup is stored as 0xFFFFFFFF and so uses up this silent step; the next
    // district found is then announced.
    if (c.code == 0 && announce) {
        // The first lookup ever only remembers where the car is.
        store(c, n);
        c.valid = n.code != -1 ? 1 : 0;
        *entered = 0;
        c.announcement[0] = 0;
        set_display_text(c);
        return c.announcement;
    }
    // The stored names and code survive a miss, so coming back into the same district is not
    // announced as a new one.
    if (n.code == -1) {
        c.valid = 0;
        *entered = 0;
        return answer();
    }
    c.valid = 1;
    *entered = 1;
    if (static_cast<uint32_t>(n.code) == c.code) {
        if (!announce) return c.text;
        *entered = 0;
        return c.announcement;
    }
    // The district is compared before the city is blanked. If all three names are "X", this order
    // leaves only the province; the other order would keep "X" as the district too. The blanked
    // names are also what gets stored, so later comparisons match like with like.
    if (same(n.district, n.city)) n.district[0] = 0;
    if (same(n.city, n.province)) n.city[0] = 0;
    char16_t text[GVM_LOCATION_TEXT_UNITS] = {};
    const char16_t* k_format = u"您已进入%s%s%s";
    const char16_t* none = k_empty;
    bool any = true;
    // The highest level that changed decides where the sentence starts: a new city in the same
    // province names the city and the district but not the province.
    if (!same(n.province, c.province)) {
        if (contains(n.district, n.city))
            gvm_hmi_swprintf(text, std::size(text), k_format, n.province, n.district, none);
        else
            gvm_hmi_swprintf(text, std::size(text), k_format, n.province, n.city, n.district);
    } else if (!same(n.city, c.city)) {
        if (contains(n.district, n.city))
            gvm_hmi_swprintf(text, std::size(text), k_format, n.district, none, none);
        else
            gvm_hmi_swprintf(text, std::size(text), k_format, n.city, n.district, none);
    } else if (!same(n.district, c.district)) {
        gvm_hmi_swprintf(text, std::size(text), k_format, n.district, none, none);
    } else {
        any = false;
        *entered = 0;
    }
    if (any) {
        char16_t bare[GVM_LOCATION_TEXT_UNITS] = {};
        // The sentence without names is the yardstick: a text equal to it would announce nothing
        // and is dropped.
        gvm_hmi_swprintf(bare, std::size(bare), k_format, none, none, none);
        if (announce && same(text, bare)) text[0] = 0;
        if (announce && same(text, c.announcement)) *entered = 0;
        gvm_hmi_wcscpy(c.announcement, std::size(c.announcement), text, GVM_COPY_CUT);
    }
    // Stored only now, since the comparisons above need the names of the previous place.
    store(c, n);
    set_display_text(c);
    if (!any) return announce ? k_empty : c.text;
    return answer();
}

const char16_t* gvm_hmi_upper_copy(const char16_t* text) {
    g_upper[0] = 0;
    if (text) gvm_hmi_wcscpy(g_upper, std::size(g_upper), text, GVM_COPY_CUT);
    return gvm_hmi_wcsupr(g_upper);
}

// Rows are the buttons first + 2 to first + 1 + visible_rows. With first 10 and 5 visible rows
// these are 12 to 16; button 14 is row 3, so with 2 items the focus goes to 12 and with none to 9.
int32_t gvm_hmi_list_fix_focus(const gvm_list* list, int32_t button) {
    if (!list) return button;
    const int32_t first = list->first_button;
    if (button < first + 2 || button > first + 1 + list->visible_rows) return button;
    if (button - first - 1 <= list->item_count) return button;
    return list->item_count > 0 ? first + 2 : first - 1;
}

uint16_t& gvm_hmi_city_changed_flag() { return g_city_changed; }

// Screens other than the name search get 1 each time. The name search gets it once per city
// change, because the flag is used up here.
int gvm_hmi_edit_reset_wanted() {
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_NAME_SEARCH && g_city_changed == 0) return 0;
    g_city_changed = 0;
    return 1;
}
