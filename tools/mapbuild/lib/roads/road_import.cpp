/*
 * Carries an import from its roads in memory to a written road set and reports on it along the
 * way. The guidance data is printed first; then the climb raises road kinds in place, and the set
 * is written from those raised roads, so the climb has to come before the write. The write also
 * fills the network that the closing summary and the level-1 link count read. A failed write goes
 * to the error stream and ends the run before any notes are printed.
 */
#include "tools/mapbuild/lib/roads/road_import.h"

#include <map>

#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/roads/road_climb.h"
#include "tools/mapbuild/lib/roads/road_set.h"

namespace {

// Counts roads by the low four bits of their link flags, not by `kind`, so the climb has no effect
// on these numbers. The ordered map prints the kinds in ascending order and leaves out those no
// road has.
void print_guidance_data(const mapbuild_road_import& roads, std::ostream& out) {
    std::map<int32_t, int64_t> kinds;
    for (const mapbuild_road& r : roads.roads) ++kinds[r.link_flags & 15];
    out << "link kinds (roads):";
    for (const auto& [kind, count] : kinds) out << " " << kind << ": " << count;
    const mapbuild_import_counts& c = roads.counts;
    out << "\nforms: " << c.roundabout_roads << " roundabout roads, " << c.ramp_roads << " ramps (" << c.exit_numbers
        << " with exit numbers), " << c.slip_roads << " slip roads\n";
    // Without restrictions in the source the last line is left out; the kinds and forms are
    // printed either way.
    if (c.restrictions == 0) return;
    out << "turn restrictions: " << c.restrictions_held << " of " << c.restrictions << " held as " << c.bans
        << " banned turns; not held: " << c.u_turns << " back into the same road, " << c.not_at_junction
        << " at a node that is no junction, " << c.over_node_bans << " past the bans a node holds\n";
}

}  // namespace

int32_t mapbuild_write_import(const std::string& source, mapbuild_road_import& roads, const std::string& folder,
                              std::chrono::steady_clock::time_point started, std::ostream& out, std::ostream& err) {
    mapbuild_road_options options;
    options.split_links = MAPBUILD_CITY_SPLIT_LINKS;
    options.heading_m = MAPBUILD_IMPORT_HEADING_M;
    options.bans = roads.bans;
    mapbuild_road_network net;
    std::string error;
    // The flush puts this line out before the climb and the build start.
    out << "import: " << roads.nodes << " nodes, " << roads.links << " links joined into " << roads.roads.size()
        << " roads" << std::endl;
    print_guidance_data(roads, out);
    const auto climb_started = std::chrono::steady_clock::now();
    // The empty braces take the default options: reach 3000, 256 sources, around 1500. The call
    // changes the kinds inside `roads.roads`, which the write below then uses.
    const mapbuild_climb_result climb = mapbuild_climb_roads(roads.roads, {});
    const double climb_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - climb_started).count();
    out << "climb: " << climb.by_reach << " roads to level 2 on long best routes, " << climb.around_level2
        << " around level-2 nodes; joining pieces: level 2 " << climb.pieces_before[0] << " -> "
        << climb.pieces_after[0] << " (" << climb.joining[0] << " roads), level 4 " << climb.pieces_before[1] << " -> "
        << climb.pieces_after[1] << " (" << climb.joining[1] << " roads), level 5 " << climb.pieces_before[2] << " -> "
        << climb.pieces_after[2] << " (" << climb.joining[2] << " roads) in " << climb_s << " s" << std::endl;
    const mapbuild_road_set_result r =
        mapbuild_write_road_set(folder, roads.roads, options, roads.centre, &net, &error, &out);
    if (r != MAPBUILD_ROAD_SET_WRITTEN) {
        err << "navi-mapbuild: " << source;
        // `error_road` is an index into the roads, and `road_line` gives the source line at the
        // same index. A negative index means no single road is to blame, and a line of 0 means the
        // source has none to name; in both cases only the source is named.
        if (r == MAPBUILD_ROAD_SET_NOT_BUILT && net.error_road >= 0 &&
            roads.road_line[static_cast<size_t>(net.error_road)] > 0)
            err << " line " << roads.road_line[static_cast<size_t>(net.error_road)];
        err << ": " << error << "\n";
        // 2 stands for networks that could not be built from this source, 1 for every other
        // failure of the write.
        return r == MAPBUILD_ROAD_SET_NOT_BUILT ? 2 : 1;
    }
    constexpr size_t k_shown_notes = 50;
    // Only the first 50 notes are printed in full; with 53 notes the line after the loop says "...
    // and 3 more changes".
    for (size_t i = 0; i < roads.notes.size() && i < k_shown_notes; ++i) {
        out << source;
        if (roads.notes[i].line > 0) out << " line " << roads.notes[i].line;
        out << ": " << roads.notes[i].text << "\n";
    }
    if (roads.notes.size() > k_shown_notes)
        out << "... and " << roads.notes.size() - k_shown_notes << " more changes\n";
    size_t level1 = 0;
    // One entry in each parcel's `links` does not count as a link, so a parcel with 5 entries adds
    // 4.
    for (const mapbuild_net_parcel& P : net.parcels) level1 += P.links.size() - 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << "import: " << roads.nodes << " nodes (" << roads.unused_nodes << " without links), " << roads.links
        << " links joined into " << roads.roads.size() << " roads, " << level1 << " level-1 links, "
        << roads.notes.size() << " changes\n";
    mapbuild_road_summary(net, out);
    out << "built and written in " << seconds << " s to " << folder << "\n";
    return 0;
}
