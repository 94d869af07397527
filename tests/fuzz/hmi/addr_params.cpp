// Fuzzes the address book over stored records: random bytes become user
// point records and address groups as the shell's load lets them through
// (names terminated; any icon, sound and group), then the list opens on a
// random group, rows are pressed, an entry is edited and stored, a sound
// is named and played, a point is added, an entry deleted, a group
// deleted and a group cleared.  The count must stay within 0..2000, every
// stored name end inside its field and no entry of a deleted group stay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

std::vector<gvm_user_point> g_points(GVM_ADDR_ENTRIES_MAX);
int16_t g_count = 0;
gvm_addr_group g_groups[GVM_ADDR_GROUPS_MAX];
int16_t g_group_count = 0;
gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "addr_params: %s\n", what);
    std::abort();
}

void setup() {
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_car;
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
    gvm_hmi_set_screen_hooks(h);
}

void check() {
    if (g_count < 0 || g_count > GVM_ADDR_ENTRIES_MAX) fail("the entry count left 0..2000");
    if (g_group_count < 0 || g_group_count > GVM_ADDR_GROUPS_MAX) fail("the group count left 0..20");
    for (int i = 0; i < g_count; ++i)
        if (std::find(std::begin(g_points[i].name), std::end(g_points[i].name), u'\0') == std::end(g_points[i].name))
            fail("a name runs on");
    const gvm_places_view v = gvm_hmi_places_view(GVM_SCREEN_ADDR_LIST);
    if (v.selected_row >= v.row_count && v.selected_row != -1) fail("the selected row left the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 12) return 0;
    const uint8_t* op = data;
    data += 12;
    size -= 12;
    g_group_count = static_cast<int16_t>(op[0] % (GVM_ADDR_GROUPS_MAX + 1));
    for (int i = 0; i < g_group_count; ++i) {
        gvm_addr_group& g = g_groups[i];
        g = {};
        const size_t n = std::min(size, sizeof g);
        std::memcpy(&g, data, n);
        data += n;
        size -= n;
        g.name[GVM_ADDR_NAME_UNITS - 1] = 0;
    }
    // Entries: whole records from the bytes, then copies of them far apart
    // so that the count reaches the limit now and then.
    const int count = (op[1] | op[2] << 8) % (GVM_ADDR_ENTRIES_MAX + 1);
    for (int i = 0; i < count; ++i) {
        gvm_user_point& p = g_points[static_cast<size_t>(i)];
        p = {};
        if (size >= sizeof p) {
            std::memcpy(&p, data, sizeof p);
            data += sizeof p;
            size -= sizeof p;
        } else {
            p.x = i * 5000;
            p.name[0] = static_cast<char16_t>(u'a' + i % 26);
            p.group = static_cast<uint16_t>(i % 11);
        }
        p.name[GVM_ADDR_NAME_UNITS - 1] = 0;
    }
    g_count = static_cast<int16_t>(count);
    gvm_hmi_reset_address_book_state();
    gvm_address_book_state& st = gvm_hmi_addr_state();
    gvm_hmi_select_addr_group(op[3] % 24 - 2);
    if (st.current_group_index < 0) st.current_group = {};
    gvm_hmi_addr_list_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
    gvm_hmi_addr_list_layout();
    const gvm_places_view v = gvm_hmi_places_view(GVM_SCREEN_ADDR_LIST);
    (void)v;
    check();
    // Row presses through the list's row buttons.
    for (int k = 0; k < 3; ++k) {
        gvm_input_event ev{};
        ev.type = GVM_INPUT_KEY;
        ev.key = static_cast<uint16_t>(2 + op[4 + k] % 8);
        gvm_hmi_addr_list_input(&ev);
    }
    check();
    // Edit the selected entry and store it.
    st.selected_entry = static_cast<int16_t>(op[5] % (count + 2) - 1);
    if (gvm_hmi_addr_entry(st.selected_entry, &st.edited)) {
        st.edited.sound = static_cast<uint16_t>(op[6] * 7);
        gvm_hmi_store_addr_entry();
    }
    char16_t name[GVM_ADDR_NAME_UNITS];
    gvm_hmi_addr_sound_name(st.edited.sound, name);
    if (name[GVM_ADDR_NAME_UNITS - 1] != 0) fail("a sound name runs on");
    gvm_hmi_play_addr_sound(gvm_hmi_addr_sound_phrase(st.edited.sound));
    (void)gvm_hmi_addr_icon_image(st.edited.icon);
    check();
    // Add a point near another one or anywhere.
    st.edited.x += op[7] * 10;
    gvm_hmi_add_addr_entry();
    check();
    gvm_hmi_delete_addr_entry(op[8] % (g_count + 2) - 1);
    check();
    gvm_hmi_select_addr_group(op[9] % 22);
    const int deleted = st.current_group_index;
    const uint32_t gone = st.current_group.id;
    const bool builtin = gvm_hmi_is_builtin_addr_group(deleted) != 0;
    gvm_hmi_delete_addr_group();
    if (deleted >= 0 && !builtin) {
        // Another group of the same id keeps its entries.
        if (gvm_hmi_addr_group_index_of(gone) < 0)
            for (int i = 0; i < g_count; ++i)
                if (g_points[static_cast<size_t>(i)].group == gone) fail("an entry of a deleted group stayed");
    }
    check();
    gvm_hmi_clear_addr_group_entries(op[10] % 4 == 0 ? 0 : op[10]);
    check();
    return 0;
}
