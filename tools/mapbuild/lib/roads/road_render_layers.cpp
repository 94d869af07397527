#include "tools/mapbuild/lib/roads/road_render_layers.h"

#include <algorithm>
#include <map>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/style/road_kinds.h"

namespace {

// The levels without a network: flat views list level 3 at 1:50001 to
// 1:200000, levels 6 and 7 from 1:5000001 on; the perspective view lists
// level 3 as its near detail (1:2701 to 1:15200), where the band masks do
// not count, so level 3 holds every road of level 2.
struct display_level {
    int32_t level;
    int32_t source;  // the stored network level its roads come from
    uint16_t bands;  // roads whose band mask meets these
};
constexpr display_level k_display_levels[] = {{3, 2, 0xFFFF}, {6, 5, 0x3000}, {7, 5, 0xC000}};

const mapbuild_road& road_of(const std::vector<mapbuild_road>& roads, int32_t i) {
    return roads[static_cast<size_t>(i)];
}

mapbuild_element road_element(const mapbuild_road& r, const std::vector<mapbuild_xy>& points,
                              const mapbuild_data_set& frame, int16_t index) {
    mapbuild_element e;
    for (const auto& p : points)
        e.points.push_back(mapbuild_store_point(p.x, p.y, frame.min_x, frame.min_y, frame.max_x, frame.max_y));
    e.attr_index = index;
    e.flags = mapbuild_road_flags(r);
    e.name = r.name;
    if (!r.route_no.empty()) e.attr_text = u"RouteNo=[" + r.route_no + u"]";
    return e;
}

}  // namespace

int32_t mapbuild_road_draw_rank(uint32_t network_kind) {
    const gvm_road_render_kind k = GVM_ROAD_RENDER_KINDS[network_kind & 15];
    return (static_cast<int32_t>(k.band_mask) << 8) | k.kind;
}

uint32_t mapbuild_road_flags(const mapbuild_road& r) {
    return (r.kind & 0xFu) | ((r.oneway & 3u) << 4) | ((r.minor & 3u) << 6) | ((r.road_class & 0xFu) << 8) |
           (r.hidden ? 1u << 12 : 0u);
}

std::vector<size_t> mapbuild_draw_order(const std::vector<mapbuild_road>& roads, const std::vector<int32_t>& road) {
    std::vector<size_t> order(road.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return mapbuild_road_draw_rank(road_of(roads, road[a]).kind) <
               mapbuild_road_draw_rank(road_of(roads, road[b]).kind);
    });
    return order;
}

std::vector<mapbuild_layer> mapbuild_road_layers(const std::vector<mapbuild_road>& roads,
                                                 const std::vector<mapbuild_net_link>& links, int32_t level,
                                                 const mapbuild_data_set& frame) {
    std::vector<mapbuild_layer> layers;
    for (size_t k = 1; k < links.size(); ++k) {
        const mapbuild_road& r = road_of(roads, links[k].road);
        const uint32_t cls = gvm_road_layer_class(level, r.kind);
        if (layers.empty() || layers.back().id != cls) {
            const auto mask = static_cast<int16_t>(GVM_ROAD_RENDER_KINDS[r.kind & 15].band_mask);
            layers.push_back(mapbuild_layer{cls, 5, mask, 0, {}});
        }
        layers.back().elements.push_back(road_element(r, links[k].points, frame, static_cast<int16_t>(k)));
    }
    return layers;
}

namespace {

// The layers of display-only links in draw order, quantised to the set's
// cell (a short link may shrink to a point and is left out), numbered from
// `first` on.
std::vector<mapbuild_layer> display_layers(const std::vector<mapbuild_road>& roads,
                                           const std::vector<const mapbuild_net_link*>& links, int32_t level,
                                           const mapbuild_data_set& frame, int16_t first) {
    std::vector<int32_t> road(links.size());
    for (size_t i = 0; i < links.size(); ++i) road[i] = links[i]->road;
    std::vector<mapbuild_net_link> ordered(1);
    for (const size_t i : mapbuild_draw_order(roads, road)) ordered.push_back(*links[i]);
    std::vector<mapbuild_layer> layers = mapbuild_road_layers(roads, ordered, level, frame);
    for (auto& layer : layers) {
        for (auto& e : layer.elements)
            e.points.erase(std::unique(e.points.begin(), e.points.end(),
                                       [](const mapbuild_spoint& a, const mapbuild_spoint& b) {
                                           return a.x == b.x && a.y == b.y;
                                       }),
                           e.points.end());
        std::erase_if(layer.elements, [](const mapbuild_element& e) { return e.points.size() < 2; });
    }
    std::erase_if(layers, [](const mapbuild_layer& l) { return l.elements.empty(); });
    int16_t n = first;
    for (auto& layer : layers)
        for (auto& e : layer.elements) e.attr_index = n++;
    return layers;
}

}  // namespace

mapbuild_lesser_links mapbuild_lesser_road_links(const std::vector<mapbuild_road>& roads,
                                                 const mapbuild_road_network& net, int32_t level) {
    mapbuild_lesser_links cells;
    const int32_t source = level == 5 ? 4 : 2;
    // The kinds of the level's network, and the one kind below them: the
    // collectors under the avenues of level 4, the avenues under the
    // expressways of level 5.  Lesser kinds would cut through the blocks
    // merged for these levels.
    const int32_t kinds = level == 5 ? MAPBUILD_LEVEL5_KINDS : MAPBUILD_LEVEL4_KINDS;
    for (const auto& P : net.stored) {
        if (P.level != source) continue;
        for (size_t k = 1; k < P.links.size(); ++k)
            if (static_cast<int32_t>(road_of(roads, P.links[k].road).kind) == kinds)
                cells[gvm_mdb_grid_parcel_at_level(P.parcel, level)].push_back(&P.links[k]);
    }
    return cells;
}

std::vector<mapbuild_layer> mapbuild_lesser_road_layers(const std::vector<mapbuild_road>& roads,
                                                        const std::vector<const mapbuild_net_link*>& links,
                                                        int32_t level, const mapbuild_data_set& frame, int16_t first) {
    std::vector<mapbuild_layer> layers = display_layers(roads, links, level, frame, first);
    for (auto& layer : layers) layer.roads_last = true;
    return layers;
}

std::vector<uint8_t> mapbuild_fitted_road_set(mapbuild_data_set& set, bool drop_roads, mapbuild_road_set_fit& fit) {
    std::vector<uint8_t> bytes = mapbuild_data_set_bytes(set);
    if (!bytes.empty()) return bytes;
    std::vector<uint32_t> ranks;  // layer classes, least first, once each
    for (const mapbuild_layer& l : set.layers)
        if (std::find(ranks.begin(), ranks.end(), l.id) == ranks.end()) ranks.push_back(l.id);
    const auto rank_of = [&](uint32_t id) { return std::find(ranks.begin(), ranks.end(), id) - ranks.begin(); };
    // Texts go from the least rank up, within a rank the lesser road class
    // first, a sixteenth of them at a time.
    for (const bool names : {true, false}) {
        std::vector<std::pair<std::pair<std::ptrdiff_t, int32_t>, std::u16string*>> texts;
        for (mapbuild_layer& l : set.layers)
            for (mapbuild_element& e : l.elements) {
                std::u16string& t = names ? e.name : e.attr_text;
                if (!t.empty()) texts.push_back({{rank_of(l.id), -static_cast<int32_t>((e.flags >> 8) & 15)}, &t});
            }
        std::stable_sort(texts.begin(), texts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        const size_t chunk = std::max<size_t>(1, texts.size() / 16);
        for (size_t i = 0; i < texts.size() && bytes.empty();) {
            for (const size_t end = std::min(texts.size(), i + chunk); i < end; ++i) {
                texts[i].second->clear();
                ++(names ? fit.names : fit.route_nos);
            }
            bytes = mapbuild_data_set_bytes(set);
        }
        if (!bytes.empty()) return bytes;
    }
    // Display-only sets: the least ranks' roads go, rank by rank.
    for (size_t r = 0; drop_roads && r < ranks.size() && bytes.empty(); ++r) {
        for (mapbuild_layer& l : set.layers)
            if (l.id == ranks[r]) fit.roads += static_cast<int64_t>(l.elements.size()), l.elements.clear();
        std::erase_if(set.layers, [](const mapbuild_layer& l) { return l.elements.empty(); });
        int16_t n = 1;
        for (mapbuild_layer& l : set.layers)
            for (mapbuild_element& e : l.elements) e.attr_index = n++;
        bytes = mapbuild_data_set_bytes(set);
    }
    return bytes;
}

int32_t mapbuild_add_display_roads(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                   mapbuild_model* model, std::string* error, mapbuild_road_set_fit* fit) {
    mapbuild_road_set_fit ignored;
    mapbuild_class& c = model->classes[1];
    for (const display_level& d : k_display_levels) {
        // The links of the source level shown at this level's scales, by the
        // parcel of this level that holds them.
        std::map<uint32_t, std::vector<const mapbuild_net_link*>> cells;
        for (const auto& P : net.stored) {
            if (P.level != d.source) continue;
            for (size_t k = 1; k < P.links.size(); ++k) {
                const mapbuild_road& r = road_of(roads, P.links[k].road);
                if ((GVM_ROAD_RENDER_KINDS[r.kind & 15].band_mask & d.bands) == 0) continue;
                cells[gvm_mdb_grid_parcel_at_level(P.parcel, d.level)].push_back(&P.links[k]);
            }
        }
        for (auto& [parcel, links] : cells) {
            mapbuild_data_set set;
            gvm_mdb_grid_parcel_rect(parcel, &set.min_x, &set.min_y, &set.max_x, &set.max_y);
            set.layers = display_layers(roads, links, d.level, set, 1);
            std::vector<uint8_t> bytes = mapbuild_fitted_road_set(set, true, fit ? *fit : ignored);
            if (bytes.empty()) {
                if (error) *error = "parcel " + std::to_string(parcel) + ": a display road set exceeds its format";
                return -1;
            }
            c.parcels[parcel] = {std::move(bytes), {}, {}};
        }
    }
    return 0;
}
