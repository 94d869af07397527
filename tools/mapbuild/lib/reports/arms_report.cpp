/*
 * Finds the road node nearest a point and prints what guidance makes of each link there, then the
 * node's own type and text. The entry point opens the data set and hands over to report, which
 * looks up the node and lists its links. For each link the direction leading away from the node is
 * worked out first, because the arm is built for a link and a direction.
 */
#include "tools/mapbuild/lib/reports/arms_report.h"

#include <cstdint>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

std::string utf8(const char16_t* s) { return mapbuild_utf8(s, SIZE_MAX); }

std::string sign_part(uint32_t parcel, int32_t link, uint16_t part) {
    // The size passed is in bytes, 256 for 128 units. A non-zero result gives an empty string, so
    // the report shows empty quotes.
    char16_t text[128] = {};
    return gvm_rg_get_link_sign_text(parcel, link, part, text, sizeof text) == 0 ? utf8(text) : std::string();
}

// The direction in which a link at the node leaves it: 0 from its start node.
uint16_t leaving(const gvm_mdb_link_ref& ref, const gvm_mdb_node_pos& node, uint16_t number) {
    // Compares the link's start node with the node: equal means it leaves along the link, 0,
    // otherwise against it, 1. Unreadable attributes give 0.
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(ref.parcel, ref.link, &a) != 0) return 0;
    if (ref.parcel == node.parcel) return a.start_node == number ? 0 : 1;
    // Node numbers count only within their own parcel. For a link stored in another parcel, the
    // node's twin supplies the number to compare; without a twin the answer is 0.
    gvm_mdb_node_pos twin = node;
    if (gvm_rg_get_twin_node(&node, &twin) != 0) return 0;
    return a.start_node == gvm_node_number(twin.attr) ? 0 : 1;
}

void print_arm(std::ostream& out, int32_t i, const gvm_mdb_link_ref& ref, uint16_t direction) {
    gvm_rg_road_arm arm{};
    gvm_rg_arm_node far{};
    const int32_t r = gvm_rg_build_road_arm(&arm, ref.parcel, ref.link, direction, &far);
    out << "arm " << i << ": parcel " << ref.parcel << " link " << ref.link << " direction " << direction;
    // A link without an arm gets a line with the code, and the report goes on to the next link.
    if (r != 0) {
        out << ": no arm (" << r << ")\n";
        return;
    }
    // The class 3 mark on the arm wins over the class derived from its speed.
    const uint32_t road_class =
        gvm_rg_arm_class3(arm) ? GVM_RG_CLASS_3 : gvm_rg_road_class_of_speed(gvm_rg_arm_speed(arm));
    char16_t name[32] = {};
    gvm_rg_get_road_name(ref.parcel, ref.link, name, sizeof name);
    out << (name[0] ? " " + utf8(name) : std::string()) << "\n    kind " << gvm_rg_arm_kind(arm) << ", class "
        << road_class << ", nibble " << gvm_rg_arm_nibble(arm) << ", length " << gvm_rg_arm_length(arm)
        << " m, headings " << arm.start_heading << " " << arm.end_heading << ", branch " << gvm_rg_arm_branch(arm)
        << ", sign values " << arm.start_value << " " << arm.end_value << ", links " << arm.link_count << ", far node "
        << far.parcel << "/" << far.node << "\n    sign part 0 \"" << sign_part(ref.parcel, ref.link, 0)
        << "\", part 1 \"" << sign_part(ref.parcel, ref.link, 1) << "\"\n";
}

int32_t report(int32_t x, int32_t y, std::ostream& out) {
    mapbuild_near_node near;
    int32_t r = mapbuild_find_near_node(x, y, out, &near);
    // Any non-zero result ends the report and is handed back unchanged, including the 1 for no
    // road nearby.
    if (r != 0) return r;
    const uint32_t parcel = near.parcel;
    const uint16_t number = near.node;
    const gvm_mdb_node_pos node = near.pos;
    // The room in the list and the limit passed below must stay equal, or the call could write
    // past the end.
    std::vector<gvm_mdb_link_ref> list(16);
    int32_t count = 0;
    r = gvm_mdb_links_at_node(parcel, number, 16, &count, list.data());
    out << "node " << number << " of parcel " << parcel << " at " << node.x << " " << node.y << ": " << count
        << " arms\n";
    for (int32_t i = 0; r == 0 && i < count; ++i)
        print_arm(out, i, list[static_cast<size_t>(i)], leaving(list[static_cast<size_t>(i)], node, number));
    char16_t text[64] = {};
    const bool named = gvm_rg_get_node_name(&node, text, sizeof text) != nullptr;
    out << "node type " << gvm_node_kind(node.attr) << ", " << gvm_node_link_count(node.attr) << " links"
        << (gvm_node_is_border(node.attr) ? ", on the border" : "")
        << (named ? ", text \"" + utf8(text) + "\"" : std::string(", no text")) << "\n";
    return 0;
}

}  // namespace

int32_t mapbuild_arms_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    // The calls in report take no data-set handle and work on the set that is open, so this object
    // has to stay in scope until report returns.
    const mapbuild_open_set set(folder);
    if (set.result() != 0) {
        out << "cannot open the map data set in " << folder << " (" << set.result() << ")\n";
        return set.result();
    }
    return report(x, y, out);
}
