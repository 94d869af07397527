#include "tools/stylebuild/lib/demo_styles.h"

#include <array>
#include <cstddef>

#include "engine/render/junction/junction_view.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_tables.h"

namespace {

// The scale groups of the built-in road records, in order (column k below).
constexpr std::array<uint32_t, 12> k_groups = {2500,   5000,   10000,   20000,   50000,    100000,
                                               200000, 500000, 1000000, 5000000, 15000000, 102400000};

// A road look: palette entries of the core and the outline (day and night
// colours, hex BBGGRR), the core width per scale group in the flat views
// and in the perspective view.
struct road_look {
    uint8_t core;
    uint8_t outline;
    std::array<int16_t, 12> flat;
    std::array<int16_t, 12> perspective;
};

// Palette entries of the demo roads (free in the built-in palette).
constexpr uint8_t k_expressway = 200, k_arterial = 202, k_collector = 204, k_street = 206, k_minor = 208;
struct colour_pair {
    uint8_t index;
    uint32_t day;
    uint32_t night;
};
constexpr colour_pair k_colours[] = {
    {k_expressway, 0x2A6AE8, 0x3060D0}, {k_expressway + 1, 0x1040A0, 0x102868},  // red-orange on dark red
    {k_arterial, 0x40C4FF, 0x3096C8},   {k_arterial + 1, 0x2080C8, 0x104870},    // amber on brown
    {k_collector, 0xA0EEFF, 0x5A7890},  {k_collector + 1, 0x70A8C0, 0x303C48},   // pale yellow on tan
    {k_street, 0xFFFFFF, 0x686060},     {k_street + 1, 0xA4ACB4, 0x383030},      // white on grey
    {k_minor, 0xF5FAFA, 0x505050},      {k_minor + 1, 0xC8C8C8, 0x2C2C2C},
};

// Looks of the network kinds (road_kinds.h) by their render kind.
struct kind_look {
    uint32_t render_kind;  // class code modulo 100
    road_look look;
};
constexpr kind_look k_looks[] = {
    {66,
     {k_expressway,
      k_expressway + 1,
      {12, 11, 10, 8, 7, 6, 5, 4, 4, 3, 2, 2},
      {12, 11, 10, 9, 9, 9, 8, 8, 7, 6, 5, 4}}},
    {60, {k_arterial, k_arterial + 1, {9, 8, 7, 6, 5, 4, 4, 3, 3, 2, 1, 1}, {9, 9, 8, 7, 7, 7, 7, 6, 6, 5, 4, 3}}},
    {63, {k_collector, k_collector + 1, {7, 6, 5, 4, 4, 3, 3, 2, 1, 1, 1, 1}, {7, 7, 6, 5, 5, 5, 5, 5, 4, 3, 2, 2}}},
    {58, {k_street, k_street + 1, {6, 5, 4, 3, 3, 2, 1, 1, 1, 1, 1, 1}, {6, 5, 5, 4, 4, 4, 4, 4, 3, 2, 1, 1}}},
    {57, {k_street, k_street + 1, {6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1}, {6, 5, 5, 4, 4, 4, 4, 4, 3, 2, 1, 1}}},
    {55, {k_minor, k_minor + 1, {4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1}}},
    {56, {k_minor, k_minor + 1, {4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1}}},
    {61, {k_minor, k_minor + 1, {4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1}}},
};

// The outline's whole width round a core (none below 2 pixels).
int16_t outline_width(int16_t core) { return core < 2 ? 0 : static_cast<int16_t>(core + (core >= 6 ? 3 : 2)); }

// Rail (class 2) and the per-element styled tram and metro lines (style
// classes 2 and 3) use line symbols 1 and 2: two pixels wide.
constexpr int16_t k_rail_width = 2;

// The junction views: the roads around the junction pale and narrow, those
// that meet it (and the route's junctions of a compound view) dark and wide
// under the route, the route and its arrow head in the route's blue (the
// route style's outline width is the width of the arrows stamped on it), a
// pale background by day and a dark one at night.
constexpr uint8_t k_view_background = 210, k_view_other = 211, k_view_meeting = 212;
constexpr int16_t k_line_other = 25, k_line_meeting = 26, k_line_compound_route = 28, k_line_compound_roads = 29;
constexpr int16_t k_area_background = 14, k_area_route = 15;
constexpr int16_t k_route_colour = 152;  // the built-in route class's colour
constexpr int16_t k_route_width = 8;

void add_junction_view_styles(stylebuild_styles& s) {
    s.day[k_view_background] = 0xF2EEEA;
    s.night[k_view_background] = 0x302A26;
    s.day[k_view_other] = 0xC8C4C0;
    s.night[k_view_other] = 0x605A56;
    s.day[k_view_meeting] = 0x706C68;
    s.night[k_view_meeting] = 0xB0ACA8;
    const auto line = [&](int16_t i, int16_t colour, int16_t width) {
        if (static_cast<size_t>(i) < s.lines.size()) s.lines[static_cast<size_t>(i)] = {colour, width, 0, -1};
    };
    line(k_line_other, k_view_other, 9);
    line(k_line_meeting, k_view_meeting, 15);
    line(k_line_compound_route, k_route_colour, k_route_width);
    line(k_line_compound_roads, k_view_meeting, 13);
    // Records without a level are looked up among the table's first group.
    auto at = s.records.begin();
    while (at != s.records.end() && at->scale_group == 0) ++at;
    at = s.records.insert(at, {GVM_JV_CLASS_COMPOUND_ROUTE, 0, k_line_compound_route, k_line_compound_route, 0, -1});
    s.records.insert(at, {GVM_JV_CLASS_COMPOUND_ROADS, 0, k_line_compound_roads, k_line_compound_roads, 0, -1});
    if (s.areas.size() > static_cast<size_t>(k_area_route)) {
        s.areas[static_cast<size_t>(k_area_background)] = {k_view_background, k_view_background, 1, 0, -1};
        s.areas[static_cast<size_t>(k_area_route)] = {k_route_colour, k_route_colour, k_route_width, 0, -1};
    }
    s.area_classes.push_back({GVM_AREA_KEY_JUNCTION_BACKGROUND, k_area_background});
    s.area_classes.push_back({GVM_AREA_KEY_JUNCTION_ROADS, k_area_route});
}

}  // namespace

stylebuild_styles stylebuild_demo() {
    stylebuild_styles s = stylebuild_builtin();
    for (const colour_pair& c : k_colours) {
        s.day[c.index] = c.day;
        s.night[c.index] = c.night;
    }
    for (const int symbol : {1, 2})
        if (static_cast<size_t>(symbol) < s.lines.size()) s.lines[static_cast<size_t>(symbol)][1] = k_rail_width;
    for (stylebuild_record& r : s.records) {
        size_t k = 0;
        while (k < k_groups.size() && k_groups[k] != r.scale_group) ++k;
        if (k == k_groups.size()) continue;
        const kind_look* found = nullptr;
        for (const kind_look& l : k_looks)
            if (r.class_code % 100 == l.render_kind) found = &l;
        if (!found) continue;
        // The kind's three symbols of this group: core, outline, perspective
        // width (the built-in numbering's places of the render kind).
        const auto j = static_cast<int16_t>(found->render_kind - GVM_ROAD_KIND_BASE);
        const auto core = static_cast<int16_t>(32 + 16 * k + j);
        const auto outline = static_cast<int16_t>(416 + 16 * k + j);
        const auto perspective = static_cast<int16_t>(224 + 16 * k + j);
        const road_look& look = found->look;
        const int16_t width = look.flat[k];
        s.lines[static_cast<size_t>(core)] = {look.core, width, 0, -1};
        s.lines[static_cast<size_t>(perspective)] = {look.core, look.perspective[k], 0, -1};
        const int16_t o = outline_width(width);
        s.lines[static_cast<size_t>(outline)] = {look.outline, o, 0, -1};
        r.line = core;
        r.perspective = perspective;
        r.outline_switch = o > 0 ? 1 : 0;
        r.outline = o > 0 ? outline : -1;
    }
    add_junction_view_styles(s);
    return s;
}
