// Fuzzes the destination history screen over stored history bytes: random
// bytes become the settings record's history count and its 100 entries (as
// a damaged parameter file could hand them over); then the screen opens,
// rows are selected, pages turn, entries are deleted at random indices, one
// is shown on the map and the history is exported.  The count must stay
// within 0..100, the selection inside the list, and every export line end
// in CR LF within the length three fields and a name allow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/records/app_records.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

gvm_settings g_settings{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "history_records: %s\n", what);
    std::abort();
}

void setup() {
    g_ctx.settings = &g_settings;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_screen_hooks h;
    h.save_params = [](uint32_t) { return 0; };
    gvm_hmi_set_screen_hooks(h);
}

void check() {
    const gvm_history_view v = gvm_hmi_history_view();
    if (v.count < 0 || v.count > static_cast<int>(GVM_HISTORY_ENTRIES)) fail("the count left 0..100");
    if (v.selected >= 0 && v.selected >= v.count) fail("a selection past the list");
    if (v.first < 0 || (v.count > 0 && v.first >= v.count)) fail("the first row past the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 8) return 0;
    std::memset(&g_settings, 0, sizeof g_settings);
    std::memcpy(&g_settings.history_count, data, sizeof g_settings.history_count);
    const uint8_t* steps = data + 2;
    data += 8;
    size -= 8;
    std::memcpy(g_settings.history, data, std::min(size, sizeof g_settings.history));
    gvm_hmi_set_current_screen(GVM_SCREEN_HISTORY);
    gvm_hmi_history_enter_from(770604, 0);  // the search menu
    check();
    const gvm_history_view v = gvm_hmi_history_view();
    for (int i = 0; i < 6; ++i) {
        const uint8_t s = steps[i];
        switch (s % 4) {
            case 0:
                gvm_hmi_history_action(v.first_row + s / 4 % (v.rows > 0 ? v.rows : 1));
                break;
            case 1:
                gvm_hmi_history_action(GVM_HISTORY_PAGE_DOWN);
                break;
            case 2:
                gvm_hmi_history_delete_entry(gvm_hmi_history_view().selected >= 0 ? gvm_hmi_history_view().selected
                                                                                  : s / 4 - 10);
                break;
            default:
                gvm_hmi_history_action(GVM_HISTORY_PAGE_UP);
                break;
        }
        check();
    }
    const int count = gvm_hmi_history_view().count;
    for (int i = 0; i < count; ++i) {
        const std::string line = gvm_hmi_history_export_line(g_settings.history[i]);
        if (line.size() < 4 || line.compare(line.size() - 2, 2, "\r\n") != 0) fail("a line without its end");
        if (line.size() > 3 * 64 + 2 * 19 + 8) fail("a line longer than its fields");
    }
    gvm_hmi_history_to_result_list();
    gvm_hmi_history_clear();
    check();
    return 0;
}
