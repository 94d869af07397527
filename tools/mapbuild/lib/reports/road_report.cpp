#include "tools/mapbuild/lib/reports/road_report.h"

#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"

namespace {

std::string utf8(const char16_t* s) {
    std::string o;
    for (; *s; ++s) {
        const uint32_t c = *s;
        if (c < 0x80) {
            o += static_cast<char>(c);
        } else if (c < 0x800) {
            o += static_cast<char>(0xC0 | (c >> 6));
            o += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            o += static_cast<char>(0xE0 | (c >> 12));
            o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return o;
}

void print_refs(std::ostream& out, const gvm_mdb_link_ref* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[32];
        const bool named = gvm_mdb_road_name(list[i].parcel, list[i].link, name, sizeof name) == 0;
        out << "  parcel " << list[i].parcel << " link " << list[i].link << " end " << int{list[i].end_flag}
            << " direction " << int{list[i].direction} << (named ? " " + utf8(name) : std::string()) << "\n";
    }
}

int32_t report(int32_t x, int32_t y, std::ostream& out) {
    int16_t link = -1;
    uint32_t parcel = 0;
    // The planner's reach for a start or destination: every point of the city finds a road.
    int32_t r = gvm_mdb_nearest_road_stepped(1, x, y, 175000, &link, &parcel);
    if (r != 0) {
        out << "no road near " << x << " " << y << " (" << r << ")\n";
        return r;
    }
    char16_t name[32];
    const int32_t named = gvm_mdb_road_name(parcel, link, name, sizeof name);
    gvm_mdb_road_link rec{};
    r = gvm_loc_read_link(link, parcel, &rec, 1, nullptr, nullptr);
    if (r != 0) return r;
    out << "nearest road: parcel " << parcel << " link " << link << " "
        << (named == 0 ? utf8(name) : std::string("(no name)")) << ", nodes " << rec.start_node << " - " << rec.end_node
        << ", road id " << gvm_mdb_link_road_id(parcel, link) << "\n";
    std::vector<gvm_mdb_link_ref> list(64);
    int32_t count = 0;
    r = gvm_mdb_links_at_node(parcel, rec.start_node, 64, &count, list.data());
    out << "links at node " << rec.start_node << ":\n";
    if (r == 0) print_refs(out, list.data(), count);
    count = 64;
    const int32_t id = gvm_mdb_link_road_id(parcel, link);
    r = gvm_mdb_links_of_road_id(parcel, static_cast<uint32_t>(id), &count, list.data());
    out << "road walk (" << r << "):\n";
    print_refs(out, list.data(), r == 0 ? count : 0);
    return 0;
}

}  // namespace

void mapbuild_road_summary(const mapbuild_road_network& net, std::ostream& out) {
    struct row {
        const char* what;
        int32_t level;
        mapbuild_net_role role;
        size_t parcels = 0, links = 0, nodes = 0, bans = 0, border = 0;
    };
    row rows[] = {{"level 1 (split cells)", 1, MAPBUILD_NET_DETAIL},
                  {"level 2 (unsplit cells, every road)", 2, MAPBUILD_NET_COMBINED},
                  {"level 2 (main roads of split cells)", 2, MAPBUILD_NET_UPPER},
                  {"level 4", 4, MAPBUILD_NET_UPPER},
                  {"level 5", 5, MAPBUILD_NET_UPPER}};
    for (const mapbuild_net_parcel& P : net.stored)
        for (row& r : rows) {
            if (r.level != P.level || r.role != P.role) continue;
            r.parcels += 1;
            r.links += P.links.size() - 1;
            r.nodes += P.nodes.size() - 1;
            for (size_t n = 1; n < P.nodes.size(); ++n) {
                r.bans += P.nodes[n].bans.size();
                r.border += P.nodes[n].border ? 1 : 0;
            }
        }
    for (const row& r : rows)
        out << r.what << ": " << r.parcels << " parcels, " << r.links << " links, " << r.nodes << " nodes (" << r.border
            << " on borders), " << r.bans << " banned turns\n";
}

int32_t mapbuild_road_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + (4u << 20)) / 8 + 2);
    gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    int32_t r = gvm_mdb_open(&ctx);
    if (r != 0) {
        out << "cannot open the map data set in " << folder << " (" << r << ")\n";
        gvm_mdb_release_buffer();
        return r;
    }
    r = report(x, y, out);
    gvm_mdb_release_buffer();
    return r;
}
