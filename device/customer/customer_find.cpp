// Finding the customer library: the scheme id from the scheme library or the
// system information file names it, else the program's own name does.  A
// name built from outside text is used only when it is a plain file name,
// and libraries come from the program folder only (plat_load_library).
#include <cstdio>
#include <cstring>
#include <string>

#include "device/customer/customer.h"
#include "engine/base/text/text_encoding.h"
#include "platform/platform.h"

namespace {

constexpr const char* k_sysinfo_path = "\\WINDOWS\\SYSINFO.TXT";
// The first line is read into a 50-byte buffer: at most 49 bytes of it.
constexpr size_t k_sysinfo_line = 49;
constexpr size_t k_id_units = 64;

struct resolution_row {
    int larger, smaller, id;
};
constexpr resolution_row k_resolution_ids[] = {
    {320, 240, 1}, {480, 272, 6}, {480, 234, 3}, {400, 234, 2},  {640, 480, 4},
    {800, 480, 5}, {400, 240, 7}, {292, 240, 8}, {480, 240, 11},
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// Blanks around dropped, then cut at the first inner blank.
std::string trimmed_word(const std::string& s) {
    size_t a = 0;
    while (a < s.size() && blank(s[a])) ++a;
    size_t b = a;
    while (b < s.size() && !blank(s[b])) ++b;
    return s.substr(a, b - a);
}

void narrow_copy(const char16_t* id, char* out, size_t size) {
    size_t i = 0;
    for (; id && id[i] && i + 1 < size; ++i) out[i] = static_cast<char>(id[i]);
    out[i] = 0;
}

plat_library* load_named(int resolution, const char16_t* id) {
    char sid[GVM_SCHEME_ID_MAX + 1];
    narrow_copy(id, sid, sizeof sid);
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%sSCH.DLL", "N", resolution, sid);
    return plat_load_library(name);
}

// "naviSCH.DLL" from "\Storage Card\navi.exe": the file name with its
// extension replaced; nothing for a name without one.
plat_library* load_own_name() {
    std::string path = plat_module_file_name();
    const size_t slash = path.find_last_of('\\');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) return nullptr;
    file.resize(dot);
    return plat_load_library((file + "SCH.DLL").c_str());
}

struct finder_state {
    plat_library* scheme_library = nullptr;
    char scheme_id[k_id_units] = {};
};
finder_state g_find;

}  // namespace

int gvm_hmi_resolution_id_from_screen() {
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    const int larger = w > h ? w : h, smaller = w > h ? h : w;
    for (const resolution_row& r : k_resolution_ids)
        if (r.larger == larger && r.smaller == smaller) return r.id;
    return 1;
}

bool gvm_hmi_scheme_id_ok(const char16_t* id) {
    if (!id || !id[0]) return false;
    size_t n = 0;
    for (; id[n]; ++n) {
        const char16_t c = id[n];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) return false;
    }
    if (n > GVM_SCHEME_ID_MAX) {
        // The id would be cut in the start block the library reads.
        std::fprintf(stderr,
                     "navi: the scheme id has %zu characters, more than the %zu the device block holds: not used\n", n,
                     GVM_SCHEME_ID_MAX);
        return false;
    }
    return true;
}

int gvm_hmi_parse_sysinfo(const char* text, size_t size, char16_t id[64]) {
    id[0] = 0;
    if (!text) return 0;
    std::string line(text, size < k_sysinfo_line ? size : k_sysinfo_line);
    line = line.substr(0, line.find_first_of("\r\n"));
    line = line.substr(0, line.find('\0'));
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return 0;
    if (trimmed_word(line.substr(0, eq)) != "SID") return 0;
    const std::string value = trimmed_word(line.substr(eq + 1));
    char16_t wide[k_sysinfo_line + 1];
    gvm_sys_gbk_to_utf16(value.c_str(), wide);
    if (!gvm_hmi_scheme_id_ok(wide)) return 0;
    gvm_sys_wcscpy(id, wide);
    return 1;
}

int gvm_hmi_read_sysinfo(char16_t id[64]) {
    id[0] = 0;
    FILE* f = plat_fopen(k_sysinfo_path, "rb");
    if (!f) return 0;
    char text[k_sysinfo_line + 1] = {};
    const size_t n = std::fread(text, 1, k_sysinfo_line, f);
    std::fclose(f);
    return gvm_hmi_parse_sysinfo(text, n, id);
}

int gvm_hmi_scheme_id_from_library(char16_t id[64]) {
    id[0] = 0;
    plat_library* lib = plat_load_library(GVM_CUS_SCHEME_LIBRARY);
    if (!lib) return 0;
    auto get = reinterpret_cast<gvm_cus_get_scheme_id_fn>(plat_library_symbol(lib, GVM_CUS_SCHEME_PROCEDURE));
    char16_t buffer[k_id_units] = {};
    gvm_cus_scheme_query query{};
    query.one = 1;
    query.buffer_bytes = sizeof buffer;
    query.buffer = buffer;
    query.buffer_chars = k_id_units;
    if (!get || get(query) == 0) {
        plat_free_library(lib);
        return 0;
    }
    buffer[k_id_units - 1] = 0;  // a library that filled the whole buffer
    if (g_find.scheme_library) plat_free_library(g_find.scheme_library);
    g_find.scheme_library = lib;
    if (!gvm_hmi_scheme_id_ok(buffer)) return 0;
    gvm_sys_wcscpy(id, buffer);
    return 1;
}

plat_library* gvm_hmi_load_customer_library() {
    const int resolution = gvm_hmi_resolution_id_from_screen();
    char16_t id[k_id_units] = {};
    const char16_t* found = nullptr;
    plat_library* lib = nullptr;
    if (gvm_hmi_scheme_id_from_library(id)) {
        found = id;
        lib = load_named(resolution, id);
    }
    char16_t file_id[k_id_units] = {};
    if (!lib && gvm_hmi_read_sysinfo(file_id)) {
        found = file_id;
        lib = load_named(resolution, file_id);
    }
    if (!lib) lib = load_own_name();
    narrow_copy(found, g_find.scheme_id, sizeof g_find.scheme_id);
    return lib;
}

const char* gvm_hmi_customer_scheme_id() { return g_find.scheme_id; }

void gvm_hmi_release_scheme_library() {
    if (g_find.scheme_library) plat_free_library(g_find.scheme_library);
    g_find.scheme_library = nullptr;
    g_find.scheme_id[0] = 0;
}
