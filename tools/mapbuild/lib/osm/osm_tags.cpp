/*
 * Translates OpenStreetMap tags into the road model's values: class, form, direction, speed,
 * names, signposts, kinds of restriction and exit numbers. mapbuild_osm_read_way_tags first
 * decides whether cars may use the way and fills its output only if so. The order inside it
 * matters: the class sets the default speed, and the form, once corrected for roundabouts, sets
 * the default direction, which in turn decides how signposts are read. Absent tags arrive as null
 * pointers, which the small helpers accept.
 */
#include "tools/mapbuild/lib/osm/osm_tags.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/mapbuild/lib/roads/road_table.h"

namespace {

struct highway_class {
    const char* value;
    uint8_t road_class;
    uint8_t form;
};

// Link roads share the class of the road they serve and differ in form only. A value missing from
// this table, such as footway, makes the way no road at all.
constexpr highway_class k_highways[] = {
    {"motorway", 0, MAPBUILD_FORM_ROAD},     {"motorway_link", 0, MAPBUILD_FORM_RAMP},
    {"trunk", 1, MAPBUILD_FORM_ROAD},        {"trunk_link", 1, MAPBUILD_FORM_RAMP},
    {"primary", 2, MAPBUILD_FORM_ROAD},      {"primary_link", 2, MAPBUILD_FORM_SLIP},
    {"secondary", 3, MAPBUILD_FORM_ROAD},    {"secondary_link", 3, MAPBUILD_FORM_SLIP},
    {"tertiary", 4, MAPBUILD_FORM_ROAD},     {"tertiary_link", 4, MAPBUILD_FORM_SLIP},
    {"unclassified", 5, MAPBUILD_FORM_ROAD}, {"residential", 5, MAPBUILD_FORM_ROAD},
    {"road", 5, MAPBUILD_FORM_ROAD},         {"living_street", 6, MAPBUILD_FORM_ROAD},
    {"service", 6, MAPBUILD_FORM_ROAD},
};

// In km/h, indexed by road class. Eight entries, though k_highways stops at class 6, so that the
// mask in mapbuild_osm_class_speed cannot leave the array.
constexpr uint8_t k_class_speed[8] = {120, 100, 80, 60, 50, 40, 20, 10};

bool is(const char* v, const char* w) { return v && std::strcmp(v, w) == 0; }

// A tag's text as UTF-16, cut to the names' length; empty when absent or
// not UTF-8.
std::u16string text_of(const char* v, int32_t* cut) {
    std::u16string u;
    if (!v || !mapbuild_utf8_to_utf16(v, &u)) return {};
    if (u.size() > MAPBUILD_IMPORT_NAME_UNITS) {
        // Not inside a surrogate pair.
        size_t n = MAPBUILD_IMPORT_NAME_UNITS;
        // A high surrogate in last place would lose its partner to the cut, so the text ends one
        // unit earlier.
        if (u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
        u.resize(n);
        ++*cut;
    }
    return u;
}

// Speed limits: a number of km/h, or of mph with " mph"; anything else
// (none, signals, a country's zone code) takes the class's speed.
uint8_t speed_of(const char* v, uint8_t road_class) {
    if (!v) return k_class_speed[road_class];
    char* end = nullptr;
    const double n = std::strtod(v, &end);
    // Text without a leading number leaves end at v. The negated test refuses zero and negative
    // values and also a NaN, which n <= 0 would let through.
    if (end == v || !(n > 0)) return k_class_speed[road_class];
    std::string_view rest(end);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    double kmh = n;
    if (rest == "mph")
        kmh = n * 1.609344;
    else if (!rest.empty() && rest != "km/h" && rest != "kmh")
        return k_class_speed[road_class];
    // The clamp keeps the result within a byte: 30 mph is 48.28 and gives 48, a limit of 3 gives
    // 5, and 300 gives 255.
    return static_cast<uint8_t>(std::clamp(std::lround(kmh), 5L, 255L));
}

// A signpost text: the separators of sign texts ("(", ")", ",", "*", ";")
// cannot stand inside its parts.
std::u16string sign_part(const char* v) {
    std::u16string u;
    if (!v || !mapbuild_utf8_to_utf16(v, &u)) return {};
    for (char16_t& c : u)
        if (c == u'(' || c == u')' || c == u',' || c == u'*' || c == u';') c = u' ';
    return u;
}

// The signpost of one travel direction from destination:ref and
// destination (";" between destinations, at most five): the route number
// (else the first destination), the destinations in brackets, and the
// first destination after ";".
std::u16string signpost(const char* ref, const char* destinations) {
    std::vector<std::u16string> to;
    if (destinations) {
        std::string_view s(destinations);
        // Empty pieces, as in "Bonn;;Essen", are skipped and do not count towards the five.
        while (!s.empty() && to.size() < 5) {
            const size_t end = s.find(';');
            std::string one(s.substr(0, end));
            while (!one.empty() && one.front() == ' ') one.erase(one.begin());
            while (!one.empty() && one.back() == ' ') one.pop_back();
            if (!one.empty()) to.push_back(sign_part(one.c_str()));
            if (end == std::string_view::npos) break;
            s.remove_prefix(end + 1);
        }
    }
    std::u16string name = ref ? sign_part(ref) : u"";
    // Ref "A 1" with "Bonn; Essen" gives "A 1(Bonn,Essen);Bonn". Without a ref it is
    // "Bonn(Bonn,Essen);Bonn", and a ref alone stays "A 1".
    if (name.empty() && !to.empty()) name = to.front();
    if (name.empty()) return {};
    std::u16string text = name;
    if (!to.empty()) {
        text += u"(";
        for (size_t i = 0; i < to.size(); ++i) text += (i ? u"," : u"") + to[i];
        text += u");" + to.front();
    }
    // Guidance reads at most 127 units of a sign.
    if (text.size() > 127) text.resize(127);
    return text;
}

}  // namespace

uint8_t mapbuild_osm_class_speed(uint8_t road_class) { return k_class_speed[road_class & 7]; }

mapbuild_osm_way_use mapbuild_osm_read_way_tags(const osmium::TagList& tags, mapbuild_osm_way_tags* out) {
    const char* highway = tags["highway"];
    if (!highway) return MAPBUILD_OSM_NOT_A_ROAD;
    const highway_class* hc = nullptr;
    for (const highway_class& h : k_highways)
        if (is(highway, h.value)) hc = &h;
    if (!hc) return MAPBUILD_OSM_NOT_A_ROAD;
    const char* access = tags["access"];
    // Comes after the class lookup, so only ways of a known road class count as closed. An area
    // with private access is reported as closed, not as an area.
    if (is(access, "no") || is(access, "private")) return MAPBUILD_OSM_CLOSED;
    if (is(tags["area"], "yes")) return MAPBUILD_OSM_AREA;
    mapbuild_osm_way_tags& o = *out;
    o = {};
    o.road_class = hc->road_class;
    o.form = hc->form;
    const char* junction = tags["junction"];
    // Overrides the form from the table and must precede the one-way default, which reads it.
    if (is(junction, "roundabout") || is(junction, "circular")) o.form = MAPBUILD_FORM_ROUNDABOUT;
    // 1 is one-way along the node order, 2 against it, 0 both ways. A recognised value wins;
    // otherwise roundabouts and motorways are one-way, but a motorway_link is not.
    const char* oneway = tags["oneway"];
    if (is(oneway, "yes") || is(oneway, "1") || is(oneway, "true"))
        o.oneway = 1;
    else if (is(oneway, "-1") || is(oneway, "reverse"))
        o.oneway = 2;
    else if (is(oneway, "no") || is(oneway, "0") || is(oneway, "false"))
        o.oneway = 0;
    else
        o.oneway = o.form == MAPBUILD_FORM_ROUNDABOUT || is(highway, "motorway") ? 1 : 0;
    o.speed = speed_of(tags["maxspeed"], o.road_class);
    if (is(highway, "service")) o.minor = is(tags["service"], "alley") ? MAPBUILD_MINOR_ALLEY : MAPBUILD_MINOR_SERVICE;
    o.ref = text_of(tags["ref"], &o.names_cut);
    // A ref that stands in for the name was already counted when o.ref was cut, so this second cut
    // goes to a throwaway counter.
    int32_t cut_again = 0;
    o.name = text_of(tags["name"], &o.names_cut);
    if (o.name.empty()) o.name = text_of(tags["ref"], &cut_again);
    const char* bridge = tags["bridge"];
    const char* tunnel = tags["tunnel"];
    // Any value but "no" counts, so bridge=viaduct is a bridge as well.
    o.bridge = bridge && !is(bridge, "no");
    o.tunnel = tunnel && !is(tunnel, "no");
    // Signposts: one part for a one-way road, else one per direction.
    if (o.oneway != 0) {
        const char* dir = o.oneway == 1 ? ":forward" : ":backward";
        // The tag for the travel direction wins over the plain one, separately for ref and
        // destination.
        const char* ref = tags[("destination:ref" + std::string(dir)).c_str()];
        const char* to = tags[("destination" + std::string(dir)).c_str()];
        std::u16string part = signpost(ref ? ref : tags["destination:ref"], to ? to : tags["destination"]);
        if (!part.empty()) o.sign = {part};
    } else {
        const char* ref = tags["destination:ref:forward"];
        const char* to = tags["destination:forward"];
        std::u16string along = signpost(ref ? ref : tags["destination:ref"], to ? to : tags["destination"]);
        // Plain destination tags serve the forward direction only; the way back needs its own
        // backward tags.
        std::u16string against = signpost(tags["destination:ref:backward"], tags["destination:backward"]);
        // Both parts are stored even if one is empty, because the position in the list tells the
        // direction.
        if (!along.empty() || !against.empty()) o.sign = {along, against};
    }
    return MAPBUILD_OSM_CAR_ROAD;
}

bool mapbuild_osm_restriction_kind(const osmium::TagList& tags, bool* only) {
    const char* v = tags["restriction:motorcar"];
    if (!v) v = tags["restriction"];
    if (!v) return false;
    // A substring search, so a list like "bus;motorcar" also exempts cars, and the restriction is
    // then not one for them.
    if (const char* except = tags["except"]; except && std::strstr(except, "motorcar")) return false;
    if (std::strncmp(v, "no_", 3) == 0) {
        *only = false;
        return true;
    }
    if (std::strncmp(v, "only_", 5) == 0) {
        *only = true;
        return true;
    }
    return false;
}

uint16_t mapbuild_osm_exit_number(const osmium::TagList& tags) {
    if (!is(tags["highway"], "motorway_junction")) return 0;
    const char* ref = tags["ref"];
    if (!ref) ref = tags["junction:ref"];
    if (!ref) return 0;
    long n = 0;
    // Reads leading digits only: "12A" gives 12 and "A12" gives 0. The loop stops once n passes
    // 1023, so a long run of digits cannot overflow and ends as 0.
    for (const char* p = ref; *p >= '0' && *p <= '9' && n <= 1023; ++p) n = n * 10 + (*p - '0');
    return n >= 1 && n <= 1023 ? static_cast<uint16_t>(n) : 0;
}
