// The demo kit's place names: the demo city's seven districts, each with the
// names of the roads that run through it and of its POIs, as the map
// builders make them.
#include <map>
#include <set>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "tools/dictbuild/lib/dict_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_downtown_pois.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/demo/demo_pois.h"

namespace {

// A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units), and
// one more byte holds the terminator: two units get a buffer of 7.
std::string utf8(const std::u16string& s) {
    std::vector<char> out(s.size() * 3 + 1);
    return gvm_sys_utf16_to_utf8(s.c_str(), out.size(), out.data());
}

}  // namespace

const std::string& dictbuild_demo_names() {
    // Built on the first call and kept for the life of the program, so later calls skip the map
    // generation and the returned reference stays valid.
    static const std::string names = [] {
        const std::vector<mapbuild_category> all = mapbuild_demo_city_districts();
        std::vector<mapbuild_category> districts;
        for (const mapbuild_category& c : all)
            if (c.level == 3) districts.push_back(c);
        // Per district code: its place names, each once.
        std::map<uint32_t, std::set<std::u16string>> places;
        const std::vector<mapbuild_road> roads = mapbuild_demo_city(7.5);
        for (const mapbuild_road& r : roads) {
            if (r.name.empty() || r.points.empty()) continue;
            // Every point is tested, not just the first, so a road that crosses a border is listed
            // in each district that holds one of its points. Points outside all districts add
            // nothing.
            for (const mapbuild_xy& p : r.points)
                if (const mapbuild_category* d = mapbuild_demo_district_at(districts, p))
                    places[d->code].insert(r.name);
        }
        std::vector<mapbuild_poi> pois = mapbuild_demo_city_pois(roads);
        const std::vector<mapbuild_poi> downtown = mapbuild_demo_downtown_pois(roads);
        pois.insert(pois.end(), downtown.begin(), downtown.end());
        // POIs bring their own district code, so no position lookup is needed.
        for (const mapbuild_poi& p : pois)
            if (!p.name.empty()) places[p.district].insert(p.name);
        std::string text = "# district code TAB name; the first line of a code names the district\n";
        for (const mapbuild_category& d : districts) {
            const std::string code = std::to_string(d.code) + "\t";
            text += code + utf8(d.name) + "\n";
            // The district's own name was written first because dictbuild_parse_names takes the
            // first line of a code as the name; it is skipped here to appear once. A district
            // without places still gets that one line.
            for (const std::u16string& n : places[d.code])
                if (n != d.name) text += code + utf8(n) + "\n";
        }
        return text;
    }();
    return names;
}
