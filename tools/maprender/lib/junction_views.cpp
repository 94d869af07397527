// The junction views along a saved route: guidance's ring filled from the
// route, every node of three or more links it reaches taken as a junction
// (two within 150 m as one compound maneuver), the maneuver there scripted
// through the map view's guidance hooks, and its view drawn by day and by
// night on the two rectangle sizes.
#include "tools/maprender/lib/junction_views.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tools/mapbuild/lib/demo/junction_view_places.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_host.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

// Measured from junction to junction along the ring; exactly 150 m still counts as one compound
// maneuver.
constexpr int32_t k_compound_metres = 150;
constexpr int32_t k_node_links = 16;
// Limits the maneuvers of one run. With day and night on two sizes, 40 maneuvers make up to 160
// pictures.
constexpr size_t k_max_views = 40;
// Counted in points; the buffer that goes with it holds two values, x and y, for each.
constexpr int32_t k_shape_points = 4096;

// What the scripted guidance answers for the view being drawn.
maprender_junction_maneuver g_now;

// The hooks ignore the context and answer from the one file-wide maneuver, so two runs cannot be
// alive side by side: they would share it, and the first to go would take the hooks away from the
// other.
int32_t now_mode(gvm_app_context*) { return g_now.mode; }
int32_t now_incoming(gvm_app_context*, gvm_rg_incoming_road* out) {
    *out = g_now.in;
    // Node 0 stands for no incoming road, which is the state after a run has ended.
    return g_now.in.node != 0 ? 0 : -1;
}
int32_t now_range(gvm_app_context*, int32_t slot, int32_t* first, int32_t* last) {
    // A range exists for slot 0 of a compound maneuver and nothing else; in other cases the
    // outputs are left untouched.
    if (slot != 0 || !(g_now.mode & 4)) return -1;
    *first = g_now.first;
    *last = g_now.last;
    return 0;
}

struct junction_at {
    int32_t index;   // ring index of the link that reaches it
    int32_t metres;  // along the ring to it
    gvm_rg_incoming_road in;
};

// Counts the links that meet at a node. A node on a parcel border has its links divided between
// two parcels, so those of its twin are added: two here and one across the border make three,
// which is a junction.
int32_t links_at(const gvm_mdb_node_pos& node) {
    gvm_mdb_link_ref refs[k_node_links + 1];
    int32_t n = 0;
    gvm_mdb_links_at_node(node.parcel, static_cast<int32_t>(gvm_node_number(node.attr)), k_node_links, &n, refs);
    if (gvm_node_is_border(node.attr)) {
        gvm_mdb_node_pos twin{};
        // A twin in the same parcel is skipped, which keeps the links already counted from being
        // added again.
        if (gvm_rg_get_twin_node(&node, &twin) == 0 && twin.parcel != node.parcel) {
            int32_t m = 0;
            gvm_mdb_links_at_node(twin.parcel, static_cast<int32_t>(gvm_node_number(twin.attr)), k_node_links, &m,
                                  refs);
            n += m;
        }
    }
    return n;
}

// The direction from the junction back along the arriving link, degrees
// counter-clockwise from east (as the road network's headings).
int32_t arrival_heading(const gvm_mdb_node_pos& at, const std::vector<int32_t>& pts, int32_t n, bool against) {
    // Picks the shape point next to the junction. Travelled against its direction, the link
    // reaches the junction at point 0, so the neighbour is point 1; otherwise the junction is
    // point n - 1 and the neighbour n - 2. This needs at least two points.
    const int32_t k = against ? 1 : n - 2;
    // Coordinates are in 1/3600000 of a degree. A degree of longitude shrinks with the cosine of
    // the latitude, so at 60 degrees north an east-west difference of 1000 counts as 500.
    const double lat = at.y / 3600000.0 * 3.14159265358979 / 180.0;
    double deg = std::atan2(static_cast<double>(pts[2 * k + 1] - at.y), (pts[2 * k] - at.x) * std::cos(lat)) * 180.0 /
                 3.14159265358979;
    // atan2 gives -180 to 180. A link arriving from due south yields -90, which becomes 270.
    if (deg < 0) deg += 360.0;
    // Rounding can lift 359.6 to 360; the remainder brings that back to 0.
    return static_cast<int32_t>(std::lround(deg)) % 360;
}

// Walks the ring from its first live entry, adding up lengths, and keeps the links whose far node
// joins three or more links. The results are in driving order with rising distances, which the
// pairing in start relies on.
std::vector<junction_at> junctions_of_ring(gvm_app_context* ctx) {
    std::vector<junction_at> out;
    const gvm_rg_ring& ring = gvm_rg_state_of(ctx)->ring;
    std::vector<int32_t> pts(2 * k_shape_points);
    int32_t metres = 0;
    // Where the ring holds the route's end, its last node is the destination,
    // not a junction.
    const bool ends = ring.leg_count > 0 && (ring.legs[ring.leg_count - 1].span >> 30) == 1;
    for (int16_t i = 0; i < ring.live_count - (ends ? 1 : 0); ++i) {
        const gvm_rg_ring_entry* e = gvm_rg_get_ring_entry(ctx->guidance_state, i);
        // Stops instead of skipping, because without this entry's length the distances after it
        // would be too short.
        if (!e) break;
        // Added before any of the checks below, so that links which lead to no junction still
        // count towards the distance between those that do.
        metres += static_cast<int32_t>(gvm_rg_ring_full_length(*e));
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0) continue;
        const bool against = gvm_rg_ring_direction(*e) != 0;
        // The far node is the one the route arrives at: the link's start node when it is driven
        // against its direction, else its end node.
        const uint16_t far = against ? a.start_node : a.end_node;
        gvm_mdb_node_pos node{};
        // Fewer than three links is a dead end or a plain joint between two links, where there is
        // nothing to decide.
        if (gvm_rg_get_node(a.parcel, far, &node) != 0 || links_at(node) < 3) continue;
        int32_t n = k_shape_points;
        // n goes in as the buffer's room in points and comes back as the number read; the heading
        // needs two.
        if (gvm_mdb_road_shape(a.parcel, a.link, &n, pts.data()) <= 0 || n < 2) continue;
        const gvm_rg_incoming_road in{far,
                                      a.parcel,
                                      node.x,
                                      node.y,
                                      a.link,
                                      static_cast<int16_t>(gvm_rg_ring_leg(*e)),
                                      static_cast<int16_t>(gvm_rg_ring_item(*e)),
                                      arrival_heading(node, pts, n, against)};
        out.push_back({i, metres, in});
    }
    return out;
}

// The rectangle's pixels of the slot as a PNG.
bool save_rect(int16_t slot, int32_t width, int32_t height, const std::string& path) {
    // The rectangle lies in the slot's top left corner, but rows are as long as the slot is wide:
    // a 400-pixel rectangle in an 800-pixel slot steps 1600 bytes per row.
    const uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!px || !s) return false;
    return plat_write_png_rgb565(path.c_str(), px, width, height, static_cast<size_t>(s->width) * 2);
}

const char* kind_name(int32_t kind) {
    switch (kind) {
        case GVM_JV_KIND_VECTOR:
            return "vector";
        case GVM_JV_KIND_FACILITY:
            return "facility";
        case GVM_JV_KIND_COMPOUND:
            return "compound";
        default:
            return "none";
    }
}

}  // namespace

// Sets up storage only; the public constructors delegate to it and then load a route. The guidance
// state is held in 64-bit words for alignment, with one word more than the division gives, so a
// size that is not a multiple of 8 still fits: 20 bytes take 3 words.
maprender_junction_run::maprender_junction_run(gvm_app_context* ctx)
    : ctx_(ctx),
      routes_(std::make_unique<maprender_route_host>(ctx)),
      guidance_(gvm_rg_state_size() / 8 + 1, 0),
      car_(std::make_unique<gvm_car_state>()) {}

maprender_junction_run::maprender_junction_run(gvm_app_context* ctx, const std::string& route_file, std::string* error)
    : maprender_junction_run(ctx) {
    // A constructor has no return value, so a failed load or start shows through ok(), which
    // callers check before they draw.
    if (routes_->load(route_file, error)) start(route_file, error);
}

maprender_junction_run::maprender_junction_run(gvm_app_context* ctx, const std::vector<uint8_t>& route,
                                               const std::string& name, std::string* error)
    : maprender_junction_run(ctx) {
    if (routes_->load(route, name, error)) start(name, error);
}

// Points the context at this run's guidance state and car, fills the ring from the loaded route,
// installs the hooks and turns the junctions found into maneuvers. The two pointers have to be set
// before gvm_rg_init, which gets nothing but the context.
void maprender_junction_run::start(const std::string& name, std::string* error) {
    car_->flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);
    ctx_->guidance_state = guidance_.data();
    ctx_->car = car_.get();
    // The refill runs only if the state was set up. When either fails, the function returns before
    // the hooks are installed.
    if (gvm_rg_init(ctx_) != 0 || gvm_rg_ring_refill(ctx_, 1) != 0) {
        *error = "guidance's ring could not be filled from " + name;
        return;
    }
    gvm_md_guidance_hooks g;
    // Mode, incoming road and range come from the script; the other hooks are guidance's own
    // functions. They read the same ring that the maneuvers were taken from, so the ring indexes
    // in first and last fit it.
    g.junction_view_mode = now_mode;
    g.incoming_road = now_incoming;
    g.compound_range = now_range;
    g.guidance_state = gvm_rg_get_guidance_state;
    g.ring_entry = gvm_rg_get_ring_entry;
    g.find_route_exit_link = gvm_rg_find_route_exit_link;
    g.twin_node = gvm_rg_get_twin_node;
    gvm_md_set_guidance_hooks(g);
    const std::vector<junction_at> found = junctions_of_ring(ctx_);
    // Counts the junctions before pairing and before the limit on views, so it can be larger than
    // the number of maneuvers.
    junctions_ = static_cast<int32_t>(found.size());
    // Pairs neighbours from the front, and a junction belongs to one maneuver at most. With
    // junctions at 500, 620 and 700 m the first two are 120 m apart and become one compound
    // maneuver; the third stands alone, although it is only 80 m further on.
    for (size_t k = 0; k < found.size() && maneuvers_.size() < k_max_views; ++k) {
        maprender_junction_maneuver m;
        m.in = found[k].in;
        m.mode = 1;
        if (k + 1 < found.size() && found[k + 1].metres - found[k].metres <= k_compound_metres) {
            m.mode = 4;
            m.first = found[k].index;
            m.last = found[k + 1].index;
            // Steps over the second junction of the pair, which would otherwise start a maneuver
            // of its own.
            ++k;
        }
        maneuvers_.push_back(m);
    }
    ok_ = true;
}

// The hooks go first, so the map view stops asking before the pointers are cleared; the state and
// the car they pointed to are freed after this body, with the members.
maprender_junction_run::~maprender_junction_run() {
    gvm_md_set_guidance_hooks({});
    g_now = {};
    ctx_->guidance_state = nullptr;
    ctx_->car = nullptr;
}

int32_t maprender_junction_run::ring_links() const {
    return ctx_->guidance_state ? gvm_rg_state_of(ctx_)->ring.live_count : 0;
}

// Returns -1 for a run that did not start or an index past the last maneuver, otherwise the result
// of the drawing function.
int32_t maprender_junction_run::draw(size_t k, int32_t width, int32_t height, int16_t force) const {
    if (!ok_ || k >= maneuvers_.size()) return -1;
    // Has to be in place before the call below, since the hooks read it while the view is being
    // drawn.
    g_now = maneuvers_[k];
    // The corners are inclusive, so 400 x 240 gives a right edge of 399 and a bottom edge of 239;
    // the last two values are the centre, 200 and 120.
    const gvm_screen_rect_record r{0,
                                   0,
                                   static_cast<int16_t>(width - 1),
                                   static_cast<int16_t>(height - 1),
                                   static_cast<int16_t>(width / 2),
                                   static_cast<int16_t>(height / 2)};
    const auto slot = static_cast<int16_t>(ctx_->junction_slot);
    return g_now.mode & 4 ? gvm_md_draw_compound_junction_view(ctx_, g_now.mode, &r, force, slot)
                          : gvm_md_draw_vector_junction_view(ctx_, g_now.mode, &r, force, 1, slot);
}

namespace {

// The styles of a kit folder (symbol.dll, render.dll) into the host's view
// state, as the program draws with them; the built-in tables stay when
// they are not there.
void load_styles(gvm_app_context* ctx, const std::string& folder) {
    const std::string symbol = folder + "/symbol.dll", render = folder + "/render.dll";
    std::FILE* s = std::fopen(symbol.c_str(), "rb");
    std::FILE* r = std::fopen(render.c_str(), "rb");
    // The two files are used as a pair: if one is missing, neither is loaded, and the one that did
    // open is still closed below.
    if (s && r) gvm_md_load_style_streams(ctx, s, r);
    if (s) std::fclose(s);
    if (r) std::fclose(r);
}

// Every maneuver of the run drawn by day and by night on both rectangle
// sizes, written as PREFIX_NN_KIND_WxH_(day|night).png into out, one line
// each into *log.
void draw_views(const maprender_junction_run& run, gvm_app_context* ctx, const std::string& prefix,
                const std::string& out, std::string* log) {
    char line[400];
    for (size_t k = 0; k < run.maneuvers().size(); ++k) {
        for (const int32_t night : {0, 1}) {
            // Day or night is taken from the shared view state and not passed to the draw call, so
            // it is set here and put back to day at the end.
            gvm_md_view_state(ctx)->display_mode = static_cast<uint8_t>(night);
            for (const auto& [w, h] : {std::pair{400, 240}, std::pair{800, 480}}) {
                const auto t0 = std::chrono::steady_clock::now();
                const int32_t result = run.draw(k, w, h, 1);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                // Copied straight after the draw, because the figures belong to the view drawn
                // last. The kind is part of the file name, so the name cannot be made before the
                // drawing.
                const gvm_md_junction_stats s = *gvm_md_junction_stats_of(ctx);
                char name[160];
                // The fourth maneuver, a compound one, at the larger size by night gives
                // junction_03_compound_800x480_night.png.
                std::snprintf(name, sizeof name, "%s_%02zu_%s_%dx%d_%s.png", prefix.c_str(), k, kind_name(s.kind), w, h,
                              night ? "night" : "day");
                // A view that was not drawn gets no picture but still gets its log line, with the
                // result code.
                if (result == 0) save_rect(ctx->junction_slot, w, h, (std::filesystem::path(out) / name).string());
                std::snprintf(line, sizeof line,
                              "%s: result %d, parcel %u node %d, scale %d, roads %u/%u/%u, route links %u, "
                              "blocks %u, %.2f ms\n",
                              name, result, s.parcel, s.node, s.scale, s.roads[0], s.roads[1], s.roads[3],
                              s.route_links, s.blocks, ms);
                *log += line;
            }
        }
    }
    gvm_md_view_state(ctx)->display_mode = 0;
}

}  // namespace

int32_t maprender_junction_views(const std::string& kit, const std::string& route_file, const std::string& out,
                                 std::string* log, std::string* error) {
    // An empty route name falls back to the demo route inside the kit.
    const std::string route = route_file.empty() ? kit + "/demo-route.brv" : route_file;
    return maprender_with_kit(
        kit, out,
        [&](maprender_host& host) {
            gvm_app_context* ctx = host.context();
            load_styles(ctx, kit);
            // Lives inside the callback, so its destructor takes back the hooks and the context
            // pointers before the callback returns to the host.
            const maprender_junction_run run(ctx, route, error);
            if (!run.ok()) return -1;
            draw_views(run, ctx, "junction", out, log);
            char line[160];
            std::snprintf(line, sizeof line, "%d junctions on the route's first %d ring links, %zu views\n",
                          run.junctions(), run.ring_links(), run.maneuvers().size());
            *log += line;
            return 0;
        },
        log, error);
}

// Builds a small map around the prepared junctions in a temporary folder, with the demo styles
// beside it, and uses that folder as the kit. Each junction then gets a route and a run of its
// own, and its views are drawn as for a saved route.
int32_t maprender_junction_places(const std::string& out, std::string* log, std::string* error) {
    const mapbuild_junction_kit places = mapbuild_junction_view_places();
    const mapbuild_road_network net = mapbuild_build_road_network(places.roads, places.options);
    mapbuild_model model = mapbuild_demo_model();
    // The demo model supplies the rest of the map; this class gives up its own parcels before the
    // network of the places is added.
    model.classes[1].parcels.clear();
    // A network that failed to build is never added to the model. Its message is copied below,
    // while a failed addition has already left its own in *error; both then get the same prefix.
    if (!net.error.empty() || mapbuild_add_road_network(places.roads, net, &model, error) != 0) {
        if (!net.error.empty()) *error = net.error;
        *error = "the junction-view places: " + *error;
        return -1;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("maprender_places_map_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    mapbuild_report report;
    std::string why;
    // Checked in order: without the folder nothing is written, and without the map no styles are.
    if (ec || mapbuild_write(model, dir.string(), &report) != 0 ||
        !stylebuild_write(stylebuild_demo(), (dir / "symbol.dll").string(), (dir / "render.dll").string(), &why)) {
        *error = "the junction-view places' map could not be written into " + dir.string();
        std::filesystem::remove_all(dir, ec);
        return -1;
    }
    const int32_t r = maprender_with_kit(
        dir.string(), out,
        [&](maprender_host& host) {
            gvm_app_context* ctx = host.context();
            load_styles(ctx, dir.string());
            for (const mapbuild_kit_junction& j : places.junctions) {
                const tb_route route = mapbuild_kit_route(places, j, net);
                // The route is handed over as bytes in memory, with the junction's name standing
                // in for a file name in messages. Being local to the loop body, each run is gone
                // before the next one installs its hooks.
                const maprender_junction_run run(ctx, tb_write_route(route), j.name, &why);
                if (!run.ok()) {
                    *log += j.name + ": " + why + "\n";
                    // A place whose run does not start is logged and the others are still drawn.
                    continue;
                }
                draw_views(run, ctx, "place_" + j.name, out, log);
            }
            return 0;
        },
        log, error);
    // Removed after the host has finished with the folder, whether or not the run succeeded; the
    // result was kept in r for that reason.
    std::filesystem::remove_all(dir, ec);
    return r;
}
