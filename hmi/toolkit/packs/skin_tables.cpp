// The skin image tables, copied from the skin value record in the order
// their users index them.  No builder checks a handle: an empty skin image
// gives an empty entry.
#include "hmi/toolkit/packs/skin_tables.h"

#include <algorithm>
#include <string>

#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"

namespace {

gvm_skin_tables g_tables{};

uint32_t handle_of(int offset) { return gvm_hmi_skin_image(offset).handle; }

// Where a series stored by its decimal names sorted as text keeps the image
// named `value` (names first, first + step, .., count of them).
template <int Count>
std::array<int, Count> text_order(int first, int step) {
    std::array<std::string, Count> names;
    for (int i = 0; i < Count; ++i) names[static_cast<size_t>(i)] = std::to_string(first + i * step);
    std::array<std::string, Count> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::array<int, Count> position{};
    for (int i = 0; i < Count; ++i)
        position[static_cast<size_t>(i)] =
            static_cast<int>(std::find(sorted.begin(), sorted.end(), names[static_cast<size_t>(i)]) - sorted.begin());
    return position;
}

// Labels of the sound entries 1..16 in the UI text table, and their sounds.
constexpr int k_sound_label_text[GVM_USER_POINT_SOUNDS] = {0,   135, 136, 137, 138, 139, 140, 141, 142,
                                                           143, 144, 145, 146, 147, 188, 189, 190};
constexpr int32_t k_sound_id[GVM_USER_POINT_SOUNDS] = {
    GVM_NO_SOUND, 1, 201, 202, 199, 200, 196, 198, 4, 5, 6, 7, 8, 207, 206, 999, GVM_NO_SOUND};

}  // namespace

gvm_skin_tables& gvm_hmi_skin_tables() { return g_tables; }

// Entry i is the arrow for heading 2i: the image named (2i + 90) mod 360.
void gvm_hmi_build_car_arrow_table() {
    static const std::array<int, GVM_CAR_ARROWS> stored = text_order<GVM_CAR_ARROWS>(0, 2);
    for (int i = 0; i < GVM_CAR_ARROWS; ++i) {
        const int name = (2 * i + 90) % 360;
        g_tables.car_arrow[static_cast<size_t>(i)] = handle_of(GVM_CAR_ARROW_FIRST + 8 * stored[name / 2]);
    }
}

// Entry i is the marker named i + 1.
void gvm_hmi_build_direction_image_table() {
    static const std::array<int, GVM_DIRECTIONS> stored = text_order<GVM_DIRECTIONS>(1, 1);
    for (int i = 0; i < GVM_DIRECTIONS; ++i)
        g_tables.direction[static_cast<size_t>(i)] = handle_of(GVM_DIRECTION_FIRST + 8 * stored[i]);
}

void gvm_hmi_build_compass_image_table() {
    for (int j = 0; j < GVM_COMPASS_STEPS; ++j)
        for (int s = 0; s < 3; ++s)
            g_tables.compass[static_cast<size_t>(j)][static_cast<size_t>(s)] =
                handle_of(GVM_COMPASS_FIRST + 8 * (3 * j + s));
}

void gvm_hmi_build_scale_image_table() {
    for (int l = 0; l < GVM_SCALE_IMAGE_LEVELS; ++l)
        for (int s = 0; s < 3; ++s)
            g_tables.scale[static_cast<size_t>(l)][static_cast<size_t>(s)] = handle_of(GVM_SCALE_FIRST[l] + 8 * s);
}

// Each run of ten holds the digits 1..9, then 0.
void gvm_hmi_build_shield_digit_tables() {
    for (int t = 0; t < GVM_SHIELD_TABLES; ++t)
        for (int d = 0; d < 10; ++d) {
            const int offset = GVM_SHIELD_FIRST[t] + 8 * (d == 0 ? 9 : d - 1);
            const gvm_skin_image img = gvm_hmi_skin_image(offset);
            g_tables.shield[static_cast<size_t>(t)][static_cast<size_t>(d)] = {img.handle, img.width, img.height};
        }
}

void gvm_hmi_build_user_point_icon_table() {
    for (int i = 0; i < 21; ++i)
        g_tables.user_point_icon[static_cast<size_t>(i)] = handle_of(GVM_USER_POINT_ICON_FIRST + 8 * i);
    for (int i = 0; i < 3; ++i)
        g_tables.user_point_icon[static_cast<size_t>(21 + i)] = handle_of(GVM_USER_POINT_ICON_LAST[i]);
}

void gvm_hmi_build_user_point_sound_table() {
    for (int e = 0; e < GVM_USER_POINT_SOUNDS; ++e) {
        gvm_user_point_sound& s = g_tables.user_point_sound[static_cast<size_t>(e)];
        s = {};
        s.sound_id = k_sound_id[e];
        if (e == 0) continue;
        gvm_hmi_wcsncpy(s.label, gvm_hmi_ui_text(k_sound_label_text[e]), GVM_SOUND_LABEL_UNITS - 1);
        s.image1 = handle_of(GVM_LIST_ROW_IMAGES[0]);
        s.image2 = handle_of(GVM_LIST_ROW_IMAGES[1]);
    }
}
