// The destination history written to "NaviHisDest.txt" in the program
// folder: one GBK line per entry in list order, "province,city,name" or,
// for a point in a second-level district without children, "province,name";
// CR LF line ends, no header, no quoting.  The file is written under a
// temporary name and renamed over the old one, so a failed write leaves the
// previous export as it was.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/places/districts.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"

namespace {

constexpr int k_field_bytes = 63;
constexpr int k_walk_steps = 4;
constexpr char k_nearby_gbk[] = "...\xB8\xBD\xBD\xFC";  // "...附近"

struct line_fields {
    char province[k_field_bytes + 1] = {};
    char city[k_field_bytes + 1] = {};
    bool two_fields = false;
};

void put_field(char* field, const char16_t* name) {
    char gbk[2 * 32 + 1] = {};
    gvm_sys_utf16_to_gbk(name, gbk);
    std::string s(gbk);
    // A GBK pair is never cut in half.
    size_t n = 0;
    while (n < s.size()) {
        const size_t step = static_cast<unsigned char>(s[n]) >= 0x81 && n + 1 < s.size() ? 2 : 1;
        if (n + step > static_cast<size_t>(k_field_bytes)) break;
        n += step;
    }
    s.copy(field, n);
    field[n] = 0;
}

// The walk up from a district's code; each district of an export is walked
// once (`cache`: the fields by the code found at the point).
line_fields walk(int32_t code);
line_fields district_fields(int32_t x, int32_t y, std::map<int32_t, line_fields>* cache) {
    int32_t code = -1;
    if (gvm_mdb_district_at_point(x, y, &code) < 0 || code < 0) return {};
    if (!cache) return walk(code);
    const auto found = cache->find(code);
    if (found != cache->end()) return found->second;
    return cache->emplace(code, walk(code)).first->second;
}

line_fields walk(int32_t code) {
    line_fields f;
    for (int step = 0; step < k_walk_steps; ++step) {
        gvm_district_info info{};
        if (gvm_mdb_district_info(static_cast<uint32_t>(code), &info) != 0) break;
        info.name[31] = 0;
        if (info.level == 1) {
            put_field(f.province, info.name);
        } else if (info.level == 2 && info.child_count > 0) {
            put_field(f.city, info.name);
        } else if (info.level == 2) {
            f.two_fields = true;
            gvm_district_info parent{};
            if (info.parent != 0 && gvm_mdb_district_info(info.parent, &parent) == 0 && parent.level == 1) {
                parent.name[31] = 0;
                put_field(f.province, parent.name);
            }
            break;
        }
        if (info.level == 0 || info.parent == 0 || info.level == 1) break;
        code = static_cast<int32_t>(info.parent);
    }
    return f;
}

std::string export_path() {
    std::string folder = gvm_hmi_get_program_folder() ? gvm_hmi_get_program_folder() : "";
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    char path[512] = {};
    std::snprintf(path, sizeof path, "%s%s%s", folder.c_str(), "\\", GVM_HISTORY_EXPORT_FILE);
    return path;
}

}  // namespace

namespace {

std::string export_line(const gvm_history_entry& e, std::map<int32_t, line_fields>* cache) {
    char16_t name[GVM_HISTORY_NAME_UNITS] = {};
    for (int n = 0; n < GVM_HISTORY_NAME_UNITS - 1 && e.name[n]; ++n) name[n] = e.name[n];
    char text[2 * GVM_HISTORY_NAME_UNITS + 1] = {};
    gvm_sys_utf16_to_gbk(name, text);
    const char* shown = name[0] ? text : k_nearby_gbk;
    const line_fields f = district_fields(e.x, e.y, cache);
    char line[3 * (k_field_bytes + 1) + sizeof text + 8] = {};
    if (f.two_fields)
        std::snprintf(line, sizeof line, "%s,%s\r\n", f.province, shown);
    else
        std::snprintf(line, sizeof line, "%s,%s,%s\r\n", f.province, f.city, shown);
    return line;
}

}  // namespace

std::string gvm_hmi_history_export_line(const gvm_history_entry& e) { return export_line(e, nullptr); }

int gvm_hmi_history_export() {
    const std::string path = export_path();
    const std::string temporary = path + ".tmp";
    FILE* file = gvm_hmi_fopen(temporary.c_str(), "w+b");
    if (!file) return -1;
    bool ok = true;
    if (const gvm_settings* s = gvm_hmi_get_settings()) {
        const int count = std::clamp<int>(s->history_count, 0, GVM_HISTORY_ENTRIES);
        std::map<int32_t, line_fields> districts;
        for (int i = 0; i < count && ok; ++i) {
            const std::string line = export_line(s->history[i], &districts);
            ok = gvm_hmi_fwrite(line.data(), 1, line.size(), file) == line.size();
        }
    }
    // The close's own answer: a write the storage refused at the end shows
    // here.
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = plat_rename(temporary.c_str(), path.c_str());
    if (!ok) {
        gvm_hmi_delete_file(temporary.c_str());
        return -1;
    }
    return 0;
}
