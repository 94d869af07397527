// Fuzzes the city choice 770121 and the district list 800006 over district
// sets of random levels and parents: the input's head makes up to 24
// districts (a level 1 to 4 and a parent among the earlier ones, names from
// a few characters), which the map builder writes as a district file (a set
// it refuses is skipped); the rest of the input is a run of browsing steps
// on both screens (filters typed, rows chosen, back, up one level, take
// this district).  The levels, counts and marks must stay within the
// screens' bounds.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace {

std::string g_folder;
std::string g_scratch;
gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "district_browse: %s\n", what);
    std::abort();
}

const char16_t k_chars[] = {u'东', u'西', u'城', u'区', u'市', u'省', u'A', u'B', u'Q', u'S'};

std::u16string name_of(uint8_t a, uint8_t b) {
    std::u16string n;
    n += k_chars[a % std::size(k_chars)];
    n += k_chars[b % std::size(k_chars)];
    n += k_chars[(a / 16) % std::size(k_chars)];
    return n;
}

// Up to 24 districts from four bytes each: level, parent, two name bytes.
std::vector<mapbuild_category> districts_of(const uint8_t*& data, size_t& size) {
    std::vector<mapbuild_category> v;
    if (size < 1) return v;
    const size_t n = std::min<size_t>(data[0] % 25, (size - 1) / 4);
    ++data;
    --size;
    for (size_t i = 0; i < n; ++i, data += 4, size -= 4) {
        const uint8_t level = static_cast<uint8_t>(1 + data[0] % 4);
        uint32_t parent = 0;
        uint32_t code = 0;
        if (level > 1 && !v.empty()) {
            const mapbuild_category& p = v[data[1] % v.size()];
            parent = p.code;
            code = p.code * (p.level >= 3 ? 100 : 1) + (p.level == 1 ? 100 : 1) * static_cast<uint32_t>(i + 1);
        } else {
            code = 10000 * static_cast<uint32_t>(1 + (i + data[1]) % 90);
        }
        mapbuild_category c{code, parent, level, name_of(data[2], data[3])};
        c.initials = "AB";
        c.has_centre = (data[3] & 1) != 0;
        c.centre = {410000000 + 1000 * static_cast<int32_t>(i), 81000000};
        v.push_back(std::move(c));
    }
    return v;
}

// The district file of a set, or empty when the builder refuses it.
std::vector<uint8_t> district_file(const std::vector<mapbuild_category>& districts) {
    mapbuild_model m = mapbuild_demo_model();
    m.districts = districts;
    mapbuild_report report;
    if (mapbuild_write(m, "", &report) != 0) return {};
    return report.files["NAVIDIST.BRV"];
}

void setup() {
    const std::string pid = std::to_string(::getpid());
    g_folder = fuzz_files::work_folder("district_browse");
    const std::filesystem::path shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : g_folder;
    g_scratch = (shm / ("fuzz_district_browse_" + pid + ".brv")).string();
    mapbuild_model m = mapbuild_demo_model();
    m.districts = mapbuild_demo_city_districts();
    mapbuild_report report;
    if (mapbuild_write(m, g_folder, &report) != 0) fail("the base set");
    if (fuzz_map::open(g_folder, 1u << 20) != 0) fail("the base set did not open");
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.screen_width = 800;
    g_ctx.screen_height = 480;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_hmi_init_search_options(g_settings.search_query);
    g_settings.keyboard_start_option = 1;
    gvm_layout_input in;
    in.width = 800;
    in.height = 480;
    in.skin = gvm_hmi_skin_values();
    in.skin_size = GVM_SKIN_RECORD_SIZE;
    gvm_hmi_run_layout_table("800x480", in);
    std::atexit([] {
        gvm_hmi_end_text_input();
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove(g_scratch, ec);
    });
}

void check() {
    const gvm_city_choice_view c = gvm_hmi_city_choice_view();
    if (c.level < 0 || c.level >= GVM_DISTRICT_STACK) fail("city choice level");
    if (c.count < 0 || c.count > 200 || c.marked >= std::max(c.count, 1)) fail("city choice rows");
    const gvm_search_list_view d = gvm_hmi_district_list_view();
    if (d.level < 0 || d.level > 4) fail("district list level");
    if (d.count < 0 || d.count > 200 || d.marked >= std::max(d.count, 1)) fail("district list rows");
}

// One browsing step on the screen that is current.
void step(bool city, uint8_t op, uint8_t arg) {
    const int32_t screen = gvm_hmi_get_current_screen();
    if (screen != (city ? GVM_SCREEN_CITY_CHOICE : GVM_SCREEN_DISTRICT_LIST)) {
        gvm_hmi_end_text_input();
        if (city) {
            gvm_hmi_set_current_screen(GVM_SCREEN_CITY_CHOICE);
            gvm_hmi_city_choice_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
        } else {
            gvm_hmi_district_list_enter_from(GVM_SCREEN_SEARCH_MENU, 0);
        }
    }
    int32_t next = 0;
    switch (op % 5) {
        case 0: {
            const std::u16string text = name_of(arg, arg / 3).substr(0, arg % 4);
            gvm_hmi_set_input_text(text.c_str());
            break;
        }
        case 1:
        case 2:
            next = city ? gvm_hmi_city_choice_choose(arg % 32) : gvm_hmi_district_list_choose(arg % 32);
            break;
        case 3:
            next = city ? gvm_hmi_city_choice_action(arg % 5) : gvm_hmi_district_list_action(arg % 5 == 1 ? 0 : arg % 5);
            break;
        default: {
            gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(arg % 10 == 1 ? 0 : arg % 10), 0, 0};
            next = city ? gvm_hmi_city_choice_input(&ev) : gvm_hmi_district_list_input(&ev);
            break;
        }
    }
    if (next != 0) gvm_hmi_set_current_screen(next);
    check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || size < 2) return 0;
    const bool city_first = data[0] & 1;
    ++data;
    --size;
    const std::vector<uint8_t> file = district_file(districts_of(data, size));
    if (file.empty()) return 0;
    {
        std::ofstream out(g_scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    gvm_mdb_file* f = gvm_mdb_file_open(g_scratch.c_str(), "rb");
    if (!f) return 0;
    gvm_mdb_file* kept = s->district_file;
    const auto header = s->district_header;
    s->district_file = f;
    s->district_header.fill(0);
    gvm_mdb_read_at(s->district_header.data(), f, 0, GVM_MDB_DISTRICT_HEADER_SIZE);
    gvm_hmi_reset_search_menu_screens();
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    g_settings.search_city = size > 0 ? 10000u * (1 + data[0] % 90) + (data[0] & 0x80 ? 101 : 0) : 10000;
    for (size_t i = 0; i + 1 < size && i < 256; i += 2)
        step(((i / 16) % 2 == 0) == city_first, data[i], data[i + 1]);
    gvm_hmi_end_text_input();
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    gvm_mdb_close_file(f);
    s->district_file = kept;
    s->district_header = header;
    return 0;
}
