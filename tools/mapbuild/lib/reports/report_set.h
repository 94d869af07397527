#pragma once
// What the builder's reports share: a data set opened from its folder (the
// map file and its "POI_DATA" root) for the length of one report, and UTF-8
// of the engine's UTF-16 texts.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/roads/road_network.h"

inline std::string mapbuild_utf8(const char16_t* text, size_t units = 64) {
    std::u16string t;
    for (size_t i = 0; text && i < units && text[i]; ++i) t += text[i];
    std::vector<char> out(4 * t.size() + 1);
    gvm_sys_utf16_to_utf8(t.c_str(), out.size(), out.data());
    return out.data();
}

// A map database code in words, for the reports' "... (CODE: words)".
inline const char* mapbuild_code_words(int32_t code) {
    switch (code) {
        case GVM_MDB_OK:
            return "done";
        case GVM_MDB_NOT_FOUND:
            return "not found";
        case GVM_MDB_NO_MAP_FILE:
            return "no map file";
        case GVM_MDB_READ_FAILED:
            return "cannot be read";
        case GVM_MDB_ABSENT:
            return "no such file";
        case GVM_MDB_BAD_VERSION:
            return "of another version";
        case GVM_MDB_NO_MEMORY:
            return "not enough memory";
        case GVM_MDB_INFLATE_FAILED:
            return "cannot be unpacked";
        case GVM_MDB_BAD_ARGUMENT:
            return "bad argument";
        case GVM_MDB_INDEX_BAD:
            return "damaged, or an index already open";
        case GVM_MDB_LOCK_BUSY:
            return "busy";
        case GVM_MDB_NOT_IN_PATCH:
            return "outside the patch tables";
        default:
            return "failed";
    }
}

class mapbuild_open_set {
  public:
    explicit mapbuild_open_set(const std::string& folder)
        : buffer_((gvm_mdb_fixed_size() + (4u << 20)) / 8 + 2), poi_(folder + "/POI_DATA") {
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder.c_str()};
        result_ = gvm_mdb_open(&ctx);
        if (result_ != 0) return;
        ctx.data_folder = poi_.c_str();
        gvm_mdb_open_extra_data(&ctx);
    }
    ~mapbuild_open_set() { gvm_mdb_release_buffer(); }
    mapbuild_open_set(const mapbuild_open_set&) = delete;
    mapbuild_open_set& operator=(const mapbuild_open_set&) = delete;
    int32_t result() const { return result_; }

  private:
    std::vector<uint64_t> buffer_;
    std::string poi_;
    int32_t result_ = 0;
};

// The set of a report opened and the district under a point: 0 with
// *district, or the failure's code (then printed).
inline int32_t mapbuild_report_district(const mapbuild_open_set& set, const std::string& folder, int32_t x, int32_t y,
                                        std::ostream& out, int32_t* district) {
    if (set.result() != 0) {
        out << "cannot open the data set in " << folder << " (" << set.result() << ": "
            << mapbuild_code_words(set.result()) << ")\n";
        return set.result();
    }
    *district = -1;
    if (gvm_mdb_district_at_point(x, y, district) != 0 || *district < 0) {
        out << "no district at " << x << " " << y << "\n";
        return GVM_MDB_ABSENT;
    }
    return 0;
}

// The road nearest a point, as far as the planner reaches for a start or a
// destination, and the node of that link nearest the point (a named place
// names a node): 0, or the failure's code (a missing road printed).
struct mapbuild_near_node {
    uint32_t parcel = 0;
    int16_t link = -1;
    uint16_t node = 0;
    gvm_mdb_node_pos pos{};
};
inline int32_t mapbuild_find_near_node(int32_t x, int32_t y, std::ostream& out, mapbuild_near_node* n) {
    int32_t r = gvm_mdb_nearest_road_stepped(1, x, y, 175000, &n->link, &n->parcel);
    if (r != 0) {
        out << "no road near " << x << " " << y << " (" << r << ")\n";
        return r;
    }
    gvm_mdb_link_attr a{};
    if ((r = gvm_mdb_read_link_attributes(n->parcel, n->link, &a)) != 0) return r;
    gvm_mdb_node_pos s{}, e{};
    const bool have_s = gvm_rg_get_node(n->parcel, a.start_node, &s) == 0;
    const bool have_e = gvm_rg_get_node(n->parcel, a.end_node, &e) == 0;
    const auto apart = [&](const gvm_mdb_node_pos& p) {
        return (p.x > x ? int64_t{p.x} - x : int64_t{x} - p.x) + (p.y > y ? int64_t{p.y} - y : int64_t{y} - p.y);
    };
    const bool at_end = have_e && (!have_s || apart(e) < apart(s));
    n->node = at_end ? a.end_node : a.start_node;
    n->pos = at_end ? e : s;
    return 0;
}
