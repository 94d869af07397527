// Fuzzes the address-book import end to end: random bytes become the
// address-book exchange file (its header kept right in most runs, so that
// the descriptor and the records are reached), which the shell's import
// opens; the import screen then ticks every candidate it lists and imports
// them into a book of a few entries, each duplicate answered by a fuzzed
// choice.  The book must stay within 2000 entries, every imported name end
// within its field and every imported entry belong to a group of the table
// or to 7.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "shell/params/param_container.h"
#include "shell/params/user_data.h"

namespace {

char g_path[GVM_PARAM_PATH_SIZE];
std::vector<gvm_user_point> g_points(GVM_ADDR_ENTRIES_MAX);
int16_t g_count = 0;
gvm_addr_group g_groups[GVM_ADDR_GROUPS_MAX] = {};
int16_t g_group_count = 0;
gvm_settings g_settings{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "addr_exchange_imports: %s\n", what);
    std::abort();
}

void setup() {
    static char root[] = "/tmp/gvm-fuzz-addr-exchange-XXXXXX";
    if (!mkdtemp(root)) fail("no folder");
    plat_config cfg;
    cfg.backend = "headless";
    cfg.data_dir = root;
    if (plat_init(&cfg) != 0) fail("no platform");
    char folder[GVM_PARAM_PATH_SIZE];
    if (gvm_hmi_export_folder_path("AddrBook", folder, sizeof folder) != GVM_PARAM_OK) fail("no folder name");
    gvm_hmi_create_directory(folder);
    if (gvm_hmi_export_path("AddrBook", "AddrBook", g_path, sizeof g_path) != GVM_PARAM_OK) fail("no file name");
    g_ctx.settings = &g_settings;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_screen_hooks h;
    h.save_params = [](uint32_t) { return 0; };
    h.address_store = [] {
        gvm_address_store a;
        a.points = reinterpret_cast<uint8_t*>(g_points.data());
        a.count = &g_count;
        a.groups = reinterpret_cast<uint8_t*>(g_groups);
        a.group_count = &g_group_count;
        return a;
    };
    h.import_count = gvm_hmi_import_count;
    h.import_skipped = gvm_hmi_import_skipped;
    h.import_record = gvm_hmi_import_record;
    h.close_import = gvm_hmi_close_import;
    gvm_hmi_set_screen_hooks(h);
    for (int i = 0; i < 8; ++i) {
        g_groups[i].id = static_cast<uint32_t>(i);
        g_groups[i].name[0] = static_cast<char16_t>(u'A' + i);
    }
    g_group_count = 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 4) return 0;
    const uint8_t answers = data[1], book = data[2] % 4;
    std::vector<uint8_t> image;
    if (data[0] % 8 != 0) {
        gvm_hmi_put_param_header(image, {"Brenvora Navi Address", 432068, GVM_VERSION_EXPORT});
        image.resize(GVM_PARAM_HEADER_SIZE);
    }
    image.insert(image.end(), data + 4, data + size);
    FILE* f = gvm_hmi_fopen(g_path, "wb");
    if (!f) fail("cannot write the file");
    if (!image.empty()) std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    std::fill(g_points.begin(), g_points.end(), gvm_user_point{});
    g_count = 0;
    for (int i = 0; i < book; ++i) {
        g_points[static_cast<size_t>(i)].name[0] = static_cast<char16_t>(u'a' + i);
        g_points[static_cast<size_t>(i)].group = 1;
        ++g_count;
    }
    if (gvm_hmi_open_addrbook_import() != GVM_PARAM_OK) return 0;
    gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
    gvm_hmi_addr_import_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
    gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
    int32_t next = gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_RUN);
    for (int asked = 0; next == GVM_SCREEN_CHOICE4_DIALOG && asked < 4000; ++asked) {
        const gvm_choice4_request& r = gvm_hmi_choice4_request();
        const int choice = (answers >> (2 * (asked % 4))) & 3;
        if (r.choices[choice]) r.choices[choice](r.parameter);
        gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
        gvm_hmi_addr_import_resume(GVM_SCREEN_CHOICE4_DIALOG);
        next = gvm_hmi_get_current_screen();
        if (choice == 3) break;
    }
    if (g_count < 0 || g_count > GVM_ADDR_ENTRIES_MAX) fail("the book left 0..2000");
    for (int i = book; i < g_count; ++i) {
        const gvm_user_point& p = g_points[static_cast<size_t>(i)];
        bool ends = false;
        for (char16_t c : p.name) ends = ends || c == 0;
        if (!ends) fail("an imported name runs on");
        if (p.group != GVM_ADDR_OTHER_GROUP_ID && gvm_hmi_addr_group_exists(p.group) < 0)
            fail("an imported entry in a group the table lacks");
    }
    gvm_hmi_close_import();
    return 0;
}
