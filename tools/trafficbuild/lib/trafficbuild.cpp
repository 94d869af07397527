// The traffic location file of a map data set and event lists.
#include "tools/trafficbuild/lib/trafficbuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "device/traffic/location_file.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/roads/road_records.h"

namespace {

// Builds the traffic location file of a map data set and event lists that refer to its locations.
// trafficbuild_collect gathers the roads around the map's default position into a
// trafficbuild_data, sorted by parcel and location id, and trafficbuild_encode lays them out as
// header, styles, parcel index, records and points. Collecting needs an open map, which
// trafficbuild_with_map provides around a callback; trafficbuild_write_kit_file joins these steps
// for a kit. Events are read from text or drawn at random from collected data, and
// trafficbuild_event_bytes packs them.
constexpr int32_t k_kinds = 16;
// Both the size of the point buffer in read_parcel and the limit passed with it; the two have to
// agree.
constexpr int32_t k_max_points = 4096;
constexpr double k_collect_km = 10.0;  // half the side of the square collected around the default position
// Coordinates count 3600000 units to a degree, and a degree of latitude is taken as 111.31949 km,
// so one km is about 32339 units.
constexpr double k_units_per_km_y = 3600000.0 / 111.31949;

// A degree of longitude shrinks with the cosine of the latitude, so a km spans more units away
// from the equator: at 60 degrees the cosine is 0.5 and the result doubles to about 64679.
double units_per_km_x(int32_t y) { return k_units_per_km_y / std::cos(y / 3600000.0 * 3.14159265358979 / 180.0); }

// Appends the road elements of one parcel to out->locations. Their location ids are still link
// numbers, which trafficbuild_collect turns into road ids.
int32_t read_parcel(uint32_t parcel, trafficbuild_data* out, std::string* error) {
    gvm_mdb_block b{};
    const int32_t r = gvm_mdb_open_block(parcel, GVM_BLOCK_ROADS, &b);
    // A parcel without road data is normal and adds nothing; other failures end the whole
    // collection.
    if (r == GVM_MDB_ABSENT) return 0;
    if (r != GVM_MDB_OK) {
        *error = "parcel " + std::to_string(parcel) + " did not open (" + std::to_string(r) + ")";
        return -1;
    }
    int32_t layers = 0;
    gvm_mdb_layer_count(&b, &layers);
    std::vector<int32_t> pts(2 * k_max_points);
    std::vector<std::pair<int32_t, gvm_road_record>> roads;
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, &b) != 0 || b.layer_kind != GVM_ELEM_ROAD) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&b)) {
            // Passes the capacity in and brings the number of points back, so it has to be set
            // again for each element.
            int32_t n = k_max_points;
            gvm_mdb_element_points(&b, &n, pts.data());
            // A single point makes no line. The loop condition fetches the next element, so
            // skipping here still moves on.
            if (n < 2) continue;
            const gvm_road_record road = gvm_read_road_record(e);
            trafficbuild_location loc{};
            loc.parcel_id = parcel;
            loc.location_id = static_cast<uint32_t>(road.link);  // replaced by the road id below
            loc.style_index = trafficbuild_style_index(gvm_road_kind(road.attr), gvm_road_direction(road.attr) != 0);
            loc.min_scale_class = trafficbuild_min_class(gvm_road_kind(road.attr));
            loc.points.assign(pts.begin(), pts.begin() + 2 * n);
            // The box is minimum x, minimum y, maximum x, maximum y. It starts from the first
            // point, since starting from zeros would stretch it to the origin.
            loc.box[0] = loc.box[2] = pts[0];
            loc.box[1] = loc.box[3] = pts[1];
            for (int32_t k = 1; k < n; ++k) {
                loc.box[0] = std::min(loc.box[0], pts[2 * k]);
                loc.box[1] = std::min(loc.box[1], pts[2 * k + 1]);
                loc.box[2] = std::max(loc.box[2], pts[2 * k]);
                loc.box[3] = std::max(loc.box[3], pts[2 * k + 1]);
            }
            out->locations.push_back(std::move(loc));
        }
    }
    gvm_mdb_close_block(&b);
    return 0;
}

// The pointers lead into the data's locations, so that vector must not change while entries exist.
struct entry_build {
    std::vector<const trafficbuild_location*> records;
};

// The cast keeps the bit pattern, so negative coordinates are stored in two's complement.
void put_i32(std::vector<uint8_t>& v, size_t at, int32_t x) { gvm_put_u32(v.data() + at, static_cast<uint32_t>(x)); }

}  // namespace

// Indexes the style table that trafficbuild_collect fills: 16 two-way styles, then 16 one-way.
// Kind 3 gives 3, or 19 when one-way; a kind of 16 or more wraps round.
int16_t trafficbuild_style_index(uint32_t kind, bool one_way) {
    return static_cast<int16_t>((kind % k_kinds) + (one_way ? k_kinds : 0));
}

// A lower class takes a road into more of the upper parcels: trafficbuild_encode admits class 1 up
// to level 4, 2 up to level 3 and 3 up to level 2, while 4 stays in its own parcel.
int8_t trafficbuild_min_class(uint32_t kind) {
    switch (kind) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
        case 3:
        case 4:
            return 3;
        default:
            return 4;
    }
}

// Needs an open map. Clears out first, and a failure on the way can leave it partly filled.
int32_t trafficbuild_collect(trafficbuild_data* out, std::string* error) {
    *out = trafficbuild_data{};
    // The side has to be the outer loop, because trafficbuild_style_index expects the styles at
    // kind + 16 * side.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t k = 0; k < k_kinds; ++k)
            out->styles.push_back({static_cast<uint16_t>(k), static_cast<uint8_t>(side)});
    int32_t cx = 0, cy = 0;
    if (gvm_mdb_default_position(&cx, &cy) != 0) {
        *error = "no map data set is open";
        return -1;
    }
    const auto dx = static_cast<int32_t>(k_collect_km * units_per_km_x(cy));
    const auto dy = static_cast<int32_t>(k_collect_km * k_units_per_km_y);
    const int32_t box[4] = {cx - dx, cy - dy, cx + dx, cy + dy};
    // The first call passes no buffers and just counts; the second fills a list of that size.
    const int32_t listed = gvm_mdb_parcels_in_rect(1, 1, box[0], box[1], box[2], box[3], nullptr, nullptr);
    if (listed < 0) {
        *error = "the map's parcels could not be listed";
        return -1;
    }
    // Keeps one element even when nothing is listed; the resize below brings the list to its true
    // length.
    std::vector<uint32_t> ids(static_cast<size_t>(std::max(listed, 1)));
    int32_t count = listed;
    if (listed > 0 && gvm_mdb_parcels_in_rect(1, 1, box[0], box[1], box[2], box[3], &count, ids.data()) < 0) {
        *error = "the parcel list failed";
        return -1;
    }
    ids.resize(static_cast<size_t>(std::max(count, 0)));
    // unique drops only equal neighbours, hence the sort before it. A parcel left in twice would
    // have its roads collected twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const uint32_t id : ids)
        if (read_parcel(id, out, error) != 0) return -1;
    // Location ids: the road id of each element's link; an element whose
    // link has none keeps a number of its own above every road id.
    for (trafficbuild_location& l : out->locations) {
        // location_id still holds the link here, and the lookup needs the map open, so this cannot
        // wait until encoding.
        const int32_t road = gvm_mdb_link_road_id(l.parcel_id, static_cast<int32_t>(l.location_id));
        // Road ids come from a non-negative int32_t and so lie below 0x80000000. Link 5 without a
        // road becomes 0x80000005, which no road id can equal.
        l.location_id = road >= 0 ? static_cast<uint32_t>(road) : 0x80000000u + l.location_id;
    }
    // Stable, so that several elements of one road keep the order in which they were read.
    std::stable_sort(out->locations.begin(), out->locations.end(), [](const auto& a, const auto& b) {
        return a.parcel_id != b.parcel_id ? a.parcel_id < b.parcel_id : a.location_id < b.location_id;
    });
    // Has to come before the bounds, which start from the first location.
    if (out->locations.empty()) {
        *error = "the map has no roads around its default position";
        return -1;
    }
    // The bounds enclose the roads themselves, which can reach beyond the square that was
    // searched.
    out->bounds[0] = out->bounds[2] = out->locations[0].box[0];
    out->bounds[1] = out->bounds[3] = out->locations[0].box[1];
    for (const trafficbuild_location& l : out->locations) {
        out->bounds[0] = std::min(out->bounds[0], l.box[0]);
        out->bounds[1] = std::min(out->bounds[1], l.box[1]);
        out->bounds[2] = std::max(out->bounds[2], l.box[2]);
        out->bounds[3] = std::max(out->bounds[3], l.box[3]);
    }
    return 0;
}

std::vector<uint8_t> trafficbuild_encode(const trafficbuild_data& data, std::string* error) {
    // The entries: a parcel with level-1 road data holds all its records;
    // each upper parcel up to level 4 that holds it those its class admits.
    std::map<uint32_t, entry_build> entries;
    for (const trafficbuild_location& l : data.locations) {
        const int32_t own = gvm_mdb_grid_level_of_id(l.parcel_id);
        entries[l.parcel_id].records.push_back(&l);
        // The limit falls as the level rises: class 3 at level 2, 2 at level 3, 1 at level 4. A
        // class 2 road from a level 1 parcel is thus listed in its own parcel and at levels 2 and
        // 3, with a full record and its points in each.
        for (int32_t level = own + 1; level <= 4; ++level)
            if (l.min_scale_class <= 5 - level)
                entries[gvm_mdb_grid_parcel_at_level(l.parcel_id, level)].records.push_back(&l);
    }
    if (entries.size() * GVM_TMC_PARCEL_ENTRY_SIZE > static_cast<size_t>(GVM_TMC_INLINE_AREA)) {
        *error = std::to_string(entries.size()) + " parcels: more than the overlay's parcel index holds";
        return {};
    }
    // Counts everything before a byte is written, because the start of each section depends on the
    // totals of those in front.
    size_t total_records = 0, total_points = 0;
    for (auto& [id, e] : entries) {
        // An upper parcel gathers roads from several parcels, so records are ordered by their own
        // parcel first and by location id within it.
        std::stable_sort(e.records.begin(), e.records.end(), [](const auto* a, const auto* b) {
            return a->parcel_id != b->parcel_id ? a->parcel_id < b->parcel_id : a->location_id < b->location_id;
        });
        size_t points = 0;
        for (const auto* r : e.records) points += r->points.size() / 2;
        // An entry stores both counts in 16 bits, and larger ones would be cut off.
        if (e.records.size() > UINT16_MAX || points > UINT16_MAX) {
            *error = "parcel " + std::to_string(id) + ": " + std::to_string(e.records.size()) + " records and " +
                     std::to_string(points) + " points, more than an entry counts";
            return {};
        }
        total_records += e.records.size();
        total_points += points;
    }
    // The sections follow one another without gaps, each starting where the one before it ends.
    const size_t style_at = GVM_TMC_HEADER_SIZE;
    const size_t parcel_at = style_at + data.styles.size() * GVM_TMC_STYLE_RECORD_SIZE;
    const size_t record_at = parcel_at + entries.size() * GVM_TMC_PARCEL_ENTRY_SIZE;
    const size_t point_at = record_at + total_records * GVM_TMC_LOCATION_RECORD_SIZE;
    const size_t end = point_at + total_points * GVM_TMC_POINT_SIZE;
    // Keeps every offset within a signed 32-bit number, so the casts to uint32_t below lose
    // nothing.
    if (end > INT32_MAX) {
        *error = "the file would pass 2 GB";
        return {};
    }
    std::vector<uint8_t> f(end, 0);
    gvm_put_u32(f.data() + GVM_TMC_AT_MAGIC, GVM_TMC_LOCATION_MAGIC);
    for (int i = 0; i < 4; ++i) put_i32(f, GVM_TMC_AT_BOUNDS + 4 * static_cast<size_t>(i), data.bounds[i]);
    gvm_put_u32(f.data() + GVM_TMC_AT_STYLE_COUNT, static_cast<uint32_t>(data.styles.size()));
    gvm_put_u32(f.data() + GVM_TMC_AT_STYLE_OFFSET, static_cast<uint32_t>(style_at));
    gvm_put_u32(f.data() + GVM_TMC_AT_VERSION, GVM_TMC_LOCATION_VERSION);
    gvm_put_u32(f.data() + GVM_TMC_AT_PARCEL_COUNT, static_cast<uint32_t>(entries.size()));
    gvm_put_u32(f.data() + GVM_TMC_AT_PARCEL_OFFSET, static_cast<uint32_t>(parcel_at));
    gvm_put_u32(f.data() + GVM_TMC_AT_RECORD_OFFSET, static_cast<uint32_t>(record_at));
    gvm_put_u32(f.data() + GVM_TMC_AT_POINT_OFFSET, static_cast<uint32_t>(point_at));
    for (size_t i = 0; i < data.styles.size(); ++i) {
        uint8_t* s = f.data() + style_at + i * GVM_TMC_STYLE_RECORD_SIZE;
        gvm_put_u16(s + GVM_TMC_STYLE_AT_KIND, data.styles[i].kind);
        s[GVM_TMC_STYLE_AT_SIDE] = data.styles[i].side;
    }
    // Both run on through the whole file and do not restart with each entry. If the first entry
    // has two records of 3 and 4 points, the second starts at record 2 and point 7.
    uint32_t record = 0, point = 0;
    size_t entry = 0;
    // The map iterates by rising parcel id, so the index comes out sorted.
    for (const auto& [id, e] : entries) {
        const uint32_t first_point = point;
        // The number of points is left at 0 and filled in at byte 12 after the entry's records are
        // written. entry moves on here, which is why that later write uses entry - 1.
        gvm_tmc_write_parcel_entry(f.data() + parcel_at + entry++ * GVM_TMC_PARCEL_ENTRY_SIZE,
                                   {id, first_point, record, 0, static_cast<uint16_t>(e.records.size())});
        for (const auto* l : e.records) {
            // points holds x and y in turn, so half its size is the number of points. read_parcel
            // asks for at most 4096, well within int16_t.
            const auto n = static_cast<int16_t>(l->points.size() / 2);
            gvm_tmc_write_location_record(f.data() + record_at + size_t{record} * GVM_TMC_LOCATION_RECORD_SIZE,
                                          {l->location_id, l->parcel_id, l->box[0], l->box[1], l->box[2], l->box[3],
                                           point, n, l->style_index, l->min_scale_class});
            // k counts single coordinates of 4 bytes, while point counts pairs and moves on only
            // after the loop.
            for (size_t k = 0; k < l->points.size(); ++k)
                put_i32(f, point_at + size_t{point} * GVM_TMC_POINT_SIZE + 4 * k, l->points[k]);
            point += static_cast<uint32_t>(n);
            ++record;
        }
        gvm_put_u16(f.data() + parcel_at + (entry - 1) * GVM_TMC_PARCEL_ENTRY_SIZE + 12, point - first_point);
    }
    return f;
}

// Needs an open map, and fills data as a by-product, so a caller can go on to pick events from the
// same locations.
int32_t trafficbuild_write_location_file(const std::string& path, trafficbuild_data* data, std::string* error) {
    if (trafficbuild_collect(data, error) != 0) return -1;
    const std::vector<uint8_t> bytes = trafficbuild_encode(*data, error);
    // An encoded file has at least its header, so an empty result can only mean failure, with the
    // reason already set.
    if (bytes.empty()) return -1;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        *error = "cannot write " + path;
        return -1;
    }
    return 0;
}

// Reads one event per line: parcel id, location id, speed. On success out is replaced as a whole;
// the first bad line empties it and is named in error.
int32_t trafficbuild_parse_events(const std::string& text, std::vector<gvm_tmc_event>* out, std::string* error) {
    std::vector<gvm_tmc_event> events;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t start = line.find_first_not_of(" \t\r");
        // Blank lines and comments are skipped but still counted, so the number in a message is
        // the line's place in the text.
        if (start == std::string::npos || line[start] == '#') continue;
        unsigned long long v[3] = {};
        const char* p = line.c_str() + start;
        const char* why = nullptr;
        for (int k = 0; k < 3 && !why; ++k) {
            while (*p == ' ' || *p == '\t') ++p;
            // Tested before strtoull because that function would take a sign and turn "-1" into a
            // huge number.
            if (*p < '0' || *p > '9') {
                why = k == 0 ? "wants a parcel id" : k == 1 ? "wants a location id" : "wants a speed value";
                break;
            }
            char* end = nullptr;
            v[k] = std::strtoull(p, &end, 10);
            p = end;
            const unsigned long long limit = k == 2 ? 255 : UINT32_MAX;
            // strtoull returns its largest value on overflow, which is above either limit, so
            // overlong numbers fail here too. The second half refuses digits with something
            // attached, such as "12x".
            if (v[k] > limit || (*p && *p != ' ' && *p != '\t' && *p != '\r'))
                why = k == 0 ? "bad parcel id" : k == 1 ? "bad location id" : "the speed wants 0 to 255";
        }
        if (!why) {
            while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
            if (*p) why = "more than three fields";
        }
        if (why) {
            *error = "line " + std::to_string(number) + ": " + why;
            out->clear();
            return -1;
        }
        // The event takes the location before the parcel, the reverse of the text: "7 42 25" is
        // parcel 7, location 42, speed 25.
        events.push_back({static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[0]), static_cast<uint8_t>(v[2])});
    }
    *out = std::move(events);
    return 0;
}

// Picks up to n locations near the centre and gives each a speed. With the same library, the same
// data, centre and seed give the same list.
std::vector<gvm_tmc_event> trafficbuild_jams(const trafficbuild_data& data, int32_t n, uint32_t seed, int32_t centre_x,
                                             int32_t centre_y) {
    // Distinct (parcel, location) pairs by their distance class from the centre.
    std::vector<std::pair<uint32_t, uint32_t>> near, far;
    const double ux = units_per_km_x(centre_y), uy = k_units_per_km_y;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const trafficbuild_location& l : data.locations) {
        const std::pair<uint32_t, uint32_t> key{l.parcel_id, l.location_id};
        // A road of several elements shares one key and must not be drawn twice. Elements out of
        // reach are not entered in the set, so a nearer element of the same road can still
        // qualify.
        if (seen.count(key)) continue;
        // The distance in km from the centre to the box along one axis, 0 where the centre lies
        // within its span. A box that starts 2 km to the east gives 2.
        const double ex = std::max({0.0, (l.box[0] - centre_x) / ux, (centre_x - l.box[2]) / ux});
        const double ey = std::max({0.0, (l.box[1] - centre_y) / uy, (centre_y - l.box[3]) / uy});
        // Near means within 0.5 km east-west and 0.3 km north-south; the rest up to 3 km on both
        // axes is far.
        if (ex <= 0.5 && ey <= 0.3) {
            near.push_back(key);
        } else if (ex <= 3.0 && ey <= 3.0) {
            far.push_back(key);
        } else {
            continue;
        }
        seen.insert(key);
    }
    std::mt19937 rng(seed);
    // Both shuffles and the speeds draw from one generator, so changing their order changes the
    // list for a given seed.
    std::shuffle(near.begin(), near.end(), rng);
    std::shuffle(far.begin(), far.end(), rng);
    // Speeds of the three route classes of the start-up levels: up to 29
    // congested, 30 to 59 slow, above 59 free.
    constexpr int k_low[3] = {3, 30, 60};
    // The number of values in each class, counted from k_low: 3 to 29, 30 to 59 and 60 to 99.
    constexpr int k_span[3] = {27, 30, 40};
    std::vector<gvm_tmc_event> events;
    size_t a = 0, b = 0;
    for (int32_t i = 0; i < n; ++i) {
        std::pair<uint32_t, uint32_t> key;
        // Even turns take a near location and odd ones a far one, and when one list runs out the
        // other fills in. With 1 near, 3 far and n = 5 the picks are near, far, far, far, and then
        // the loop ends with 4 events.
        if ((i % 2 == 0 && a < near.size()) || b >= far.size()) {
            if (a >= near.size()) break;
            key = near[a++];
        } else {
            key = far[b++];
        }
        // The speed classes take turns: six events hold two of each.
        const int c = i % 3;
        const auto speed = static_cast<uint8_t>(k_low[c] + static_cast<int>(rng() % static_cast<uint32_t>(k_span[c])));
        events.push_back({key.second, key.first, speed});
    }
    return events;
}

std::vector<uint8_t> trafficbuild_event_bytes(const std::vector<gvm_tmc_event>& events) {
    std::vector<uint8_t> bytes(events.size() * GVM_TMC_EVENT_SIZE);
    for (size_t i = 0; i < events.size(); ++i) gvm_tmc_write_event(bytes.data() + i * GVM_TMC_EVENT_SIZE, events[i]);
    return bytes;
}

// Opens the kit's map, runs fn and closes the map again, passing on fn's result. A map that does
// not open gives -1 without calling fn.
int32_t trafficbuild_with_map(const std::string& kit, const std::function<int32_t()>& fn, std::string* error) {
    constexpr size_t k_pool_bytes = size_t{8} << 20;
    // Elements of uint64_t give the buffer 8-byte alignment. It holds the map's fixed part and a
    // pool of 8 MiB.
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + k_pool_bytes) / 8);
    // ctx stores a bare pointer to this string's characters, so it has to be a named variable and
    // not a temporary.
    const std::string folder = std::filesystem::absolute(kit).string();
    const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    const int32_t opened = gvm_mdb_open(&ctx);
    if (opened != 0) {
        *error = "the map data set in " + kit + " did not open (" + std::to_string(opened) + ")";
        // Released here too, because the buffer is freed when this function returns.
        gvm_mdb_release_buffer();
        return -1;
    }
    const int32_t r = fn();
    // The map is closed before its buffer is released, and both happen while the vector still
    // exists.
    gvm_mdb_close();
    gvm_mdb_release_buffer();
    return r;
}

int32_t trafficbuild_write_kit_file(const std::string& kit, std::string* error) {
    const std::filesystem::path path = std::filesystem::path(kit) / TRAFFICBUILD_KIT_FILE;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        *error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return -1;
    }
    trafficbuild_data data;
    // Writing runs inside the callback because trafficbuild_collect reads the open map. data
    // serves this one call and is dropped afterwards.
    return trafficbuild_with_map(
        kit, [&] { return trafficbuild_write_location_file(path.string(), &data, error); }, error);
}
