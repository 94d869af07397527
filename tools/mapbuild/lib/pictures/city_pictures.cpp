/*
 * Finds the nodes where the G15 ring meets another main road or an exit ramp, and gives each a day
 * and a night picture in every set size. The list of found junctions fixes all that follows: a
 * junction's place in it yields its index records, name entries and picture ids. The image index
 * and the junction tables are built once from those numbers, then the pictures are drawn for each
 * set. No id is stored beside a picture, so the order in which pictures are pushed has to match
 * the ids given out before.
 */
#include "tools/mapbuild/lib/pictures/city_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "tools/jpeg2png/lib/jpeg_oracle.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"
#include "tools/mapbuild/lib/pictures/junction_scenes.h"
#include "tools/mapbuild/lib/pictures/junction_tables.h"

namespace {

// Arrow codes. The same two numbers go into the variants of the index and into the entries of the
// junction tables, so both change together.
constexpr uint32_t k_ahead = 1;
constexpr uint32_t k_exit = 2;
// Picture ids of the arrows, the same in every set.
constexpr uint32_t k_arrow_ids[2][2] = {{1, 2}, {3, 4}};  // [ahead, exit][day, night]
// A picture's id is its position in the set plus 1. The arrows take 1 to 4, so a further arrow
// picture would move this number.
constexpr uint32_t k_first_background = 5;
constexpr uint32_t k_default_variant = 120;

// ring_ids and cross_ids hold road index + 1, while ring_road and cross_road are plain indexes:
// road 6 has id 7. For an exit ramp the cross values name different roads, the ramp in cross_ids
// and the road it leads to in cross_road. Both indexes are set in each junction find_junctions
// returns, so later code uses them without a check.
struct found_junction {
    uint32_t parcel;
    int32_t node;
    mapbuild_xy at;
    int32_t arms;
    std::vector<uint32_t> ring_ids, cross_ids;
    int32_t ring_road, cross_road;
};

// Squared distance, enough to tell which end is nearer. The coordinates are widened first, so the
// subtraction is done in 64 bits.
int64_t distance2(mapbuild_xy a, mapbuild_xy b) {
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// The road an exit ramp leaving a node at `at` leads to: the named road
// (not the ring) through its far end.  -1 where the ramp cannot be driven
// away from `at` (an entry ramp onto the ring) or reaches no named road.
int32_t road_beyond_exit_ramp(const std::vector<mapbuild_road>& roads, const mapbuild_road& ramp, mapbuild_xy at) {
    // The link form sits in the low four bits of link_flags; the other bits must not disturb the
    // comparison.
    if ((ramp.link_flags & 0x0F) != MAPBUILD_LINK_EXIT_RAMP || ramp.points.size() < 2) return -1;
    // A ramp may be stored in either direction, so the end nearer to the node decides; a tie goes
    // to the first point.
    const bool from_start = distance2(ramp.points.front(), at) <= distance2(ramp.points.back(), at);
    // With its first point at the node a ramp is refused for oneway 2, with its last point there
    // for oneway 1, and for 3 from either end.
    if ((from_start && ramp.oneway == 2) || (!from_start && ramp.oneway == 1) || ramp.oneway == 3) return -1;
    const mapbuild_xy far = from_start ? ramp.points.back() : ramp.points.front();
    // The first match in list order wins. The far end must equal one of the road's points exactly;
    // a road passing there between two of its points is not found. Unnamed roads are skipped, so a
    // ramp that only runs on into another unnamed ramp gives -1.
    for (size_t i = 0; i < roads.size(); ++i) {
        const mapbuild_road& r = roads[i];
        if (r.name.empty() || r.route_no == u"G15") continue;
        if (std::find(r.points.begin(), r.points.end(), far) != r.points.end()) return static_cast<int32_t>(i);
    }
    return -1;
}

// Nodes of the level-1 networks where the ring meets an avenue, and where
// the exit ramp to the G4 leaves it: the exit is named after the road the
// ramp leads to (what the board over the ramp shows), its key is the ramp's.
// Entry ramps onto the ring are not exits.
std::vector<found_junction> find_junctions(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net) {
    std::vector<found_junction> out;
    for (const mapbuild_net_parcel& p : net.stored) {
        if (p.role != MAPBUILD_NET_DETAIL && p.role != MAPBUILD_NET_COMBINED) continue;
        for (size_t n = 1; n < p.nodes.size(); ++n) {
            const mapbuild_net_node& node = p.nodes[n];
            // With one or two links a road merely ends or runs on.
            if (node.links.size() < 3) continue;
            found_junction j{
                p.parcel, static_cast<int32_t>(n), node.at, static_cast<int32_t>(node.links.size()), {}, {}, -1, -1};
            for (int32_t l : node.links) {
                // Only the size of the signed entry selects the link; a number past the parcel's
                // link list is skipped.
                const size_t li = static_cast<size_t>(std::abs(l));
                if (li >= p.links.size()) continue;
                const int32_t road = p.links[li].road;
                const mapbuild_road& r = roads[static_cast<size_t>(road)];
                const auto id = static_cast<uint32_t>(road + 1);
                if (r.route_no == u"G15") {
                    // A road running through the node has a link on each side of it, so the same
                    // id can turn up twice.
                    if (std::find(j.ring_ids.begin(), j.ring_ids.end(), id) == j.ring_ids.end())
                        j.ring_ids.push_back(id);
                    j.ring_road = road;
                } else if (r.road_class <= 1) {
                    // A named road stands for itself, an unnamed one counts only as an exit ramp
                    // to a named road. The skip comes before the id is taken, which keeps entry
                    // ramps out of cross_ids. Where several roads cross, cross_ids gathers them
                    // all and cross_road keeps the last.
                    const int32_t exit_road = r.name.empty() ? road_beyond_exit_ramp(roads, r, node.at) : road;
                    if (exit_road < 0) continue;
                    if (std::find(j.cross_ids.begin(), j.cross_ids.end(), id) == j.cross_ids.end())
                        j.cross_ids.push_back(id);
                    j.cross_road = exit_road;
                }
            }
            if (!j.ring_ids.empty() && !j.cross_ids.empty()) out.push_back(j);
        }
    }
    return out;
}

// Joins name and route number with "@". Without a route number a fixed word takes its place, one
// for an exit and one for ahead, so the part after "@" is never empty.
std::u16string sign_text(const std::u16string& name, const std::u16string& route, bool exit) {
    return name + u"@" + (route.empty() ? (exit ? std::u16string(u"出口") : std::u16string(u"直行")) : route);
}

// Leaves storage at 0, so the set writer compresses these bytes with zlib, unlike the photographs.
mapbuild_picture drawn(const mapbuild_raster& r, uint32_t key_colour, int16_t aux1, int16_t aux2) {
    mapbuild_picture p;
    p.width = static_cast<int16_t>(r.width);
    p.height = static_cast<int16_t>(r.height);
    p.key_colour = key_colour;
    p.data = r.bytes();
    p.aux1 = aux1;
    p.aux2 = aux2;
    return p;
}

}  // namespace

// Works in three steps: find the junctions, lay out index and tables, draw the sets. With no
// junction found, the index still gets record 0 and each set its arrows.
int32_t mapbuild_add_city_pictures(mapbuild_model* model, const std::vector<mapbuild_road>& roads,
                                   const mapbuild_road_network& net, std::string* error, mapbuild_city_pictures* out) {
    if (!model) {
        if (error) *error = "no model";
        return -1;
    }
    mapbuild_city_pictures local;
    mapbuild_city_pictures& info = out ? *out : local;
    // Reset first, so a struct used before keeps no junctions or pictures of an earlier run.
    info = mapbuild_city_pictures{};
    info.default_variant = k_default_variant;
    const std::vector<found_junction> found = find_junctions(roads, net);
    // The G4's junction and the first avenue's carry photographs.
    std::vector<size_t> photos;
    for (size_t i = 0; i < found.size(); ++i)
        if (roads[static_cast<size_t>(found[i].cross_road)].route_no == u"G4") {
            photos.push_back(i);
            break;
        }
    // Fills the list up to two in order of finding. With the G4 at junction 2 it becomes {2, 0};
    // with no G4 junction it is {0, 1}.
    for (size_t i = 0; i < found.size() && photos.size() < 2; ++i)
        if (roads[static_cast<size_t>(found[i].cross_road)].route_no != u"G4") photos.push_back(i);

    mapbuild_image_index index;
    for (const auto& s : MAPBUILD_CITY_PICTURE_SETS)
        index.sizes.push_back({s.set_id, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height)});
    index.keys = {0, 1};
    index.kept = {0x20260101u, 2, 0, 0};
    // Record 0, then one drawn record per junction, then one per photographed junction: with 3
    // junctions and 2 of them photographed, 0, 1 to 3, and 4 to 5.
    index.records.resize(1 + found.size() + photos.size());
    index.records[0].picture_number = k_default_variant;
    index.names.resize(1 + 2 * found.size());
    // Photographs follow the two drawn pictures of each junction: with 3 junctions the drawn ones
    // take ids 5 to 10 and the photographs 11 to 14.
    const auto photo_base = static_cast<uint32_t>(k_first_background + 2 * found.size());
    std::map<uint32_t, std::vector<mapbuild_picture_junction>> tables;
    for (size_t j = 0; j < found.size(); ++j) {
        const found_junction& f = found[j];
        const mapbuild_road& ring = roads[static_cast<size_t>(f.ring_road)];
        const mapbuild_road& cross = roads[static_cast<size_t>(f.cross_road)];
        const auto drawn_record = static_cast<uint32_t>(1 + j);
        const auto ahead_name = static_cast<uint32_t>(1 + 2 * j), exit_name = static_cast<uint32_t>(2 + 2 * j);
        const std::u16string ahead_text = sign_text(ring.name, ring.route_no, false);
        const std::u16string exit_text = sign_text(cross.name, cross.route_no, true);
        index.names[ahead_name] = {ahead_text, static_cast<uint16_t>(j)};
        index.names[exit_name] = {exit_text, static_cast<uint16_t>(j)};
        // The arrow variants: ahead, and the exit (for the first junction
        // with bits 14-15 = 1 and value 0, which stands for the default).
        std::vector<mapbuild_arrow_variant> variants = {
            {k_ahead, 0x01, 0, ahead_name, {{k_arrow_ids[0][0], 0}, {k_arrow_ids[0][1], 1}}},
            {k_exit,
             static_cast<uint8_t>(j == 0 ? 0x42 : 0x02),
             static_cast<uint16_t>(j == 0 ? 0 : 0x100 + j),
             exit_name,
             {{k_arrow_ids[1][0], 0}, {k_arrow_ids[1][1], 1}}},
        };
        mapbuild_picture_record& d = index.records[drawn_record];
        d.picture_number = static_cast<uint32_t>(1000 + j);
        d.backgrounds = {{static_cast<uint32_t>(k_first_background + 2 * j), 0},
                         {static_cast<uint32_t>(k_first_background + 2 * j + 1), 1}};
        // Both records of a photographed junction carry these same variants. For j = 2 the exit's
        // value is 0x102.
        d.variants = variants;
        d.linked = drawn_record;
        uint32_t record = drawn_record;
        const auto photo = std::find(photos.begin(), photos.end(), j);
        if (photo != photos.end()) {
            // The photographs' record stands first; it links to the drawn
            // pictures, which the alternate set takes.
            const auto k = static_cast<uint32_t>(photo - photos.begin());
            // k is the place in photos, not the junction's number: with 3 junctions, k = 1 gives
            // record 5 and picture ids 13 and 14.
            record = static_cast<uint32_t>(1 + found.size() + k);
            mapbuild_picture_record& p = index.records[record];
            p.picture_number = static_cast<uint32_t>(2000 + j);
            p.link_flag = 1;
            p.backgrounds = {{photo_base + 2 * k, 0}, {photo_base + 2 * k + 1, 1}};
            p.variants = variants;
            p.linked = drawn_record;
        }
        mapbuild_picture_junction pj;
        pj.node = f.node;
        pj.record = record;
        pj.junction_byte = static_cast<uint8_t>(f.arms);
        mapbuild_city_junction cj{f.parcel, f.node, f.at, record,    drawn_record, photo != photos.end(),
                                  {},       {},     {},   ring.name, cross.name};
        // Each ring road gets its own entry, ahead of the crossing roads. The lists in cj grow in
        // step with the entries, so one index serves them all.
        for (uint32_t id : f.ring_ids) {
            pj.entries.push_back({id, static_cast<int32_t>(k_ahead), ahead_text, ahead_name});
            cj.keys.push_back(id);
            cj.arrow_codes.push_back(static_cast<int32_t>(k_ahead));
            cj.names.push_back(ahead_text);
        }
        for (uint32_t id : f.cross_ids) {
            // The first junction's exit entries carry no name of their own:
            // theirs comes from the picture name entry of the variant.
            pj.entries.push_back({id, static_cast<int32_t>(k_exit), j == 0 ? u"" : exit_text, j == 0 ? 0u : exit_name});
            cj.keys.push_back(id);
            cj.arrow_codes.push_back(static_cast<int32_t>(k_exit));
            // The full text is kept here even for the first junction, whose table entry is empty.
            cj.names.push_back(exit_text);
        }
        tables[f.parcel].push_back(pj);
        info.junctions.push_back(cj);
    }
    for (auto& [parcel, list] : tables)
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.node < b.node; });

    const mapbuild_glyphs glyphs = mapbuild_picture_glyphs();
    // Emptied before the tables are added; the other way round would lose whatever that call had
    // put there.
    model->classes[4].parcels.clear();
    mapbuild_add_junction_tables(tables, model);
    model->image_index = mapbuild_image_index_bytes(index);
    for (const auto& s : MAPBUILD_CITY_PICTURE_SETS) {
        // The push order makes the ids: ahead day and night, exit day and night, the drawn
        // pictures by junction, then the photographs in the order of photos. A picture inserted
        // between them shifts all later ids away from the index.
        std::vector<mapbuild_picture> pictures;
        for (mapbuild_arrow a : {mapbuild_arrow::ahead, mapbuild_arrow::exit})
            for (int mode : {0, 1})
                pictures.push_back(drawn(mapbuild_draw_arrow(a, s.width, s.height, mode), MAPBUILD_ARROW_KEY_COLOUR,
                                         static_cast<int16_t>(a == mapbuild_arrow::exit), static_cast<int16_t>(mode)));
        for (size_t j = 0; j < found.size(); ++j) {
            const mapbuild_road& ring = roads[static_cast<size_t>(found[j].ring_road)];
            const mapbuild_road& cross = roads[static_cast<size_t>(found[j].cross_road)];
            const mapbuild_junction_signs signs{ring.name, ring.route_no, cross.name, cross.route_no};
            for (int mode : {0, 1})
                pictures.push_back(drawn(mapbuild_draw_junction(signs, s.width, s.height, mode, glyphs), 0xFFFFFFFFu,
                                         static_cast<int16_t>(j), static_cast<int16_t>(mode)));
        }
        for (size_t k = 0; k < photos.size(); ++k) {
            const found_junction& f = found[photos[k]];
            const mapbuild_road& ring = roads[static_cast<size_t>(f.ring_road)];
            const mapbuild_road& cross = roads[static_cast<size_t>(f.cross_road)];
            const mapbuild_junction_signs signs{ring.name, ring.route_no, cross.name, cross.route_no};
            for (int mode : {0, 1}) {
                gvm_rgb_picture rgb{s.width, s.height,
                                    mapbuild_render_photo(signs, s.width, s.height, mode, glyphs,
                                                          static_cast<uint32_t>(k * 2 + static_cast<size_t>(mode)))};
                std::string why;
                mapbuild_picture p;
                p.width = static_cast<int16_t>(s.width);
                p.height = static_cast<int16_t>(s.height);
                p.key_colour = 0xFFFFFFFFu;
                // JPEG data is compressed already. A storage byte other than 0 makes the set
                // writer keep it as it is and scramble it with the key.
                p.storage = 1;
                p.data = gvm_jpeg_encode(rgb, gvm_jpeg_encode_options{}, &why);
                if (p.data.empty()) {
                    if (error) *error = "cannot encode a junction photograph: " + why;
                    return -1;
                }
                // The junction's index rather than k, so a photograph and the drawn picture of its
                // junction carry the same number.
                p.aux1 = static_cast<int16_t>(photos[k]);
                p.aux2 = static_cast<int16_t>(mode);
                pictures.push_back(std::move(p));
            }
        }
        std::vector<std::vector<uint8_t>> data;
        // The set writer scrambles only its own copy, so these bytes are the plain ones: rasters
        // before zlib, JPEGs before scrambling.
        for (const auto& p : pictures) data.push_back(p.data);
        info.pictures.emplace_back(s.set_id, std::move(data));
        model->image_files[mapbuild_image_set_name(s.set_id, s.alternate)] =
            mapbuild_image_set_bytes(pictures, MAPBUILD_CITY_PICTURE_KEY);
    }
    return 0;
}
