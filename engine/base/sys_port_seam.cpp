// Seam: the porting layer is not built yet; these few operations follow its
// description so the shell can start.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/base/sys_port.h"
#include "engine/base/text_encoding.h"
#include "platform/platform.h"

namespace {
// The position is the key index, so entries must not shift: 8 sits at 21, 48 to 57 at 22 to 31 and
// 65 to 90 at 32 to 57, matching the GVM_KEY_INDEX constants.
int16_t g_keys[63] = {13, 27, 38, 40, 37, 39, 197, 193, 196, 123, 122, -1, -1, -1, 121, -1, -1, -1, -1, 124, 125, 8,
                      48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                      65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
                      -1, -1, -1, 117, 118};
char g_folder[200];
}  // namespace

int gvm_sys_key_index(int vk)
{
    for (int i = 0; i < 63; ++i)
        if (g_keys[i] == vk)
            return i;
    return -1;
}

void gvm_sys_set_key_table(const int16_t* codes) { std::memcpy(g_keys, codes, sizeof g_keys); }

int gvm_sys_poll_input(gvm_sys_polled_event* ev)
{
    ev->type = 0xFFFF;
    ev->key = 0xFFFF;
    plat_msg m{};
    if (!plat_peek_message(&m, PLAT_WM_KEYFIRST, PLAT_WM_INPUT_LAST, true))
        return 0;
    switch (m.message) {
    case PLAT_WM_KEYUP:
        ev->type = 0;
        // A code missing from the table gives -1, which the cast turns into 0xFFFF, the value for
        // an unknown key.
        ev->key = static_cast<uint16_t>(gvm_sys_key_index(static_cast<int16_t>(m.wparam)));
        return 1;
    case PLAT_WM_LBUTTONDOWN:
    case PLAT_WM_MOUSEMOVE:
    case PLAT_WM_LBUTTONUP:
        ev->type = m.message == PLAT_WM_LBUTTONUP ? 2 : 1;
        ev->key = 0;
        ev->x = static_cast<uint16_t>(plat_lparam_x(m.lparam));
        ev->y = static_cast<uint16_t>(plat_lparam_y(m.lparam));
        // A move fills the event as type 1 yet returns 0; a caller going by the return value sees
        // only presses and releases.
        return m.message == PLAT_WM_MOUSEMOVE ? 0 : 1;
    default:
        return 0;
    }
}

void gvm_sys_debug_message(const char* gbk_text)
{
    char cut[769];
    // strncpy leaves out the terminator when the text has 768 bytes or more, hence the zero stored
    // next.
    std::strncpy(cut, gbk_text ? gbk_text : "", 768);
    cut[768] = 0;
    char16_t wide[769];
    gvm_sys_gbk_to_utf16(cut, wide);
    // Each GBK byte gives at most one UTF-16 unit and each unit at most three bytes, so 768 bytes
    // need at most 2305 here, terminator included.
    char utf8[769 * 3];
    gvm_sys_utf16_to_utf8(wide, sizeof utf8, utf8);
    plat_message_box(nullptr, utf8, "DEBUG POPUP MESSAGE", 0);
}

const char* gvm_sys_get_program_folder()
{
    std::string path = plat_module_file_name();
    size_t cut = path.find_last_of('\\');
    if (cut != std::string::npos)
        path.resize(cut);
    size_t n = std::min(path.size(), sizeof g_folder - 1);
    path.copy(g_folder, n);
    g_folder[n] = 0;
    return g_folder;
}
