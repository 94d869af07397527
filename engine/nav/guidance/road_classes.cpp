// Road classes of items, links, ring entries and speeds; turn angles and
// turn classes.
#include "engine/nav/guidance/road_classes.h"

namespace {
constexpr uint32_t k_item_class3 = 1u << 22;
constexpr uint32_t k_link_class3 = 1u << 16;
constexpr uint32_t k_default_kmh = 60;

int32_t selected_heading(const gvm_mdb_link_attr* link, uint16_t end) {
    return end ? link->end_value : link->start_value;
}
}  // namespace

// Only the low 16 bits count; 79 gives class 1 and 80 gives class 2.
uint32_t gvm_rg_road_class_of_speed(uint32_t speed) {
    return (speed & 0xFFFF) < GVM_RG_FAST_KMH ? GVM_RG_CLASS_ORDINARY : GVM_RG_CLASS_FAST;
}

uint32_t gvm_rg_road_class_of_item(const gvm_rp_item* item) {
    if (!item) return GVM_RG_CLASS_ORDINARY;
    if (item->time_word & k_item_class3) return GVM_RG_CLASS_3;
    const uint32_t time = gvm_rp_item_time(*item);
    // With metres, the factor 36 gives km/h for a time in tenths of a second: 500 * 36 / 200 = 90,
    // class 2. A time of 0 cannot divide, so 60 stands in and gives class 1.
    const uint32_t speed = time ? gvm_rp_item_length(*item) * 36 / time : k_default_kmh;
    return speed < GVM_RG_FAST_KMH ? GVM_RG_CLASS_ORDINARY : GVM_RG_CLASS_FAST;
}

uint32_t gvm_rg_road_class_of_link(const gvm_mdb_link_attr* link) {
    if (!link) return GVM_RG_CLASS_ORDINARY;
    if (link->word_a & k_link_class3) return GVM_RG_CLASS_3;
    return (link->word_b >> 24) < GVM_RG_FAST_KMH ? GVM_RG_CLASS_ORDINARY : GVM_RG_CLASS_FAST;
}

uint32_t gvm_rg_road_class_of_ring_entry(const gvm_rg_ring_entry* entry) {
    if (!entry) return GVM_RG_CLASS_ORDINARY;
    if (gvm_rg_ring_class3(*entry)) return GVM_RG_CLASS_3;
    return gvm_rg_ring_speed(*entry) < GVM_RG_FAST_KMH ? GVM_RG_CLASS_ORDINARY : GVM_RG_CLASS_FAST;
}

int32_t gvm_rg_turn_angle(const gvm_mdb_link_attr* in, uint16_t in_end, const gvm_mdb_link_attr* out,
                          uint16_t out_end) {
    // A missing link gives angle 0, which gvm_rg_turn_class reads as straight on.
    if (!in || !out) return 0;
    // The direction of arrival is the arriving link's heading turned round.
    int32_t arrival = selected_heading(in, in_end) - 180;
    if (arrival < 0) arrival += 360;
    // An arriving heading of 10 gives arrival 190. Leaving at 220 is then 30, slight left; leaving
    // at 170 is -20, wrapped to 340, slight right.
    int32_t angle = selected_heading(out, out_end) - arrival;
    if (angle < 0) angle += 360;
    return angle;
}

uint32_t gvm_rg_turn_class(int32_t angle) {
    if (angle < 0 || angle > 360) return GVM_RG_TURN_CLASS_NONE;
    // Angles above 180 become negative right turns: 350 is -10 and straight, 200 is -160 and sharp
    // right. 180 stays positive, so turning back counts as sharp left, and 360 folds to 0.
    const int32_t a = angle > 180 ? angle - 360 : angle;
    if (a >= -10 && a <= 10) return GVM_RG_TURN_CLASS_STRAIGHT;
    if (a > 0) {
        if (a <= 45) return GVM_RG_TURN_CLASS_SLIGHT_LEFT;
        if (a <= 155) return GVM_RG_TURN_CLASS_LEFT;
        return GVM_RG_TURN_CLASS_SHARP_LEFT;
    }
    if (a >= -45) return GVM_RG_TURN_CLASS_SLIGHT_RIGHT;
    if (a >= -155) return GVM_RG_TURN_CLASS_RIGHT;
    return GVM_RG_TURN_CLASS_SHARP_RIGHT;
}

void gvm_rg_turn_between_links(const gvm_mdb_link_attr* in, uint16_t in_end, const gvm_mdb_link_attr* out,
                               uint16_t out_end, uint16_t* angle, uint32_t* turn_class, uint16_t* side) {
    const int32_t a = gvm_rg_turn_angle(in, in_end, out, out_end);
    if (angle) *angle = static_cast<uint16_t>(a);
    if (turn_class) *turn_class = gvm_rg_turn_class(a);
    // The side comes from the raw angle, so 355 is straight by class and yet has side 1.
    if (side) *side = a > 180 ? 1 : 0;
}
