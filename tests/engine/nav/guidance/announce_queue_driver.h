#pragma once
// Drives the announcement queue through a sequence of maneuvers read from
// bytes (gaps of 5-3000 m, road classes, maneuver types, cameras, the
// restart flag, options 200-203), with the car moving on and slots being
// passed and merged, and checks what must always hold: the count never
// passes 32, separation and drops never reorder entries, every window that
// is not suppressed closes after it opens, and after a drop no entry of the
// passed slot remains while the others carry their new slot numbers.
// Shared by the queue test and the fuzz target.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/announce_fixture.h"

namespace announce_test {

class byte_reader {
  public:
    byte_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    uint32_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t next16() { return next() | next() << 8; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A ring of one link, so every maneuver's road can be read.
inline void one_link_ring(guidance_context& g) {
    gvm_rg_ring_reset(&g.ctx);
    gvm_rg_ring_fields f{};
    f.parcel = 5;
    f.link = 10;
    f.length = 100;
    f.speed = 50;
    f.kind = 3;
    const gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
    gvm_rg_ring_push(&g.st().ring, &e);
}

// Each entry's spoken distance (which neither separation nor the drops
// read) carries its index while an operation runs; the entries after it
// tell where each came from.
struct stamped {
    int32_t count = 0;
    gvm_rg_queue_entry before[GVM_RG_QUEUE_SIZE]{};
};

inline stamped stamp(gvm_rg_state& st) {
    stamped s;
    s.count = st.queue_count;
    for (int32_t i = 0; i < s.count; ++i) {
        s.before[i] = st.queue[i];
        st.queue[i].spoken = static_cast<uint8_t>(i);
    }
    return s;
}

inline int32_t origin(const gvm_rg_queue_entry& e) { return e.spoken; }

inline void unstamp(gvm_rg_state& st, const stamped& s) {
    for (int32_t i = 0; i < st.queue_count; ++i) st.queue[i].spoken = s.before[origin(st.queue[i])].spoken;
}

inline std::string check_always(gvm_rg_state& st, const char* after) {
    if (st.queue_count > GVM_RG_QUEUE_SIZE) return std::string(after) + ": count above 32";
    for (int32_t i = 0; i < st.queue_count; ++i) {
        const gvm_rg_queue_entry& e = st.queue[i];
        if (!e.suppressed && e.slot < GVM_RG_SLOTS && e.trigger >= e.announce)
            return std::string(after) + ": entry " + std::to_string(i) + " closes at " + std::to_string(e.trigger) +
                   " before it opens at " + std::to_string(e.announce) + " (slot " + std::to_string(e.slot) +
                   ", kind " + std::to_string(e.kind) + ", stage " + std::to_string(e.stage) + ", maneuver type " +
                   std::to_string(st.slots[e.slot].head.type) + "/" +
                   std::to_string(st.slots[e.slot].head.sub_type & 0x1FF) + ")";
    }
    return {};
}

inline std::string check_order(const gvm_rg_state& st, const char* after) {
    for (int32_t i = 0; i < st.queue_count; ++i)
        if (origin(st.queue[i]) >= GVM_RG_QUEUE_SIZE) return std::string(after) + ": an entry from nowhere";
    for (int32_t i = 1; i < st.queue_count; ++i)
        if (origin(st.queue[i]) <= origin(st.queue[i - 1])) return std::string(after) + ": entries reordered";
    return {};
}

// Maneuver types the sequence draws from: {type, sub-type word}.
constexpr uint32_t k_driver_types[][2] = {
    {0, 0}, {0, 0},  {1, 0},  {2, 19}, {2, 22}, {3, 1}, {4, 0}, {4, 4 | 2 << 9 | 5 << 16},
    {5, 0}, {5, 4},  {6, 0},  {6, 1},  {7, 0},  {7, 1}, {8, 0}, {8, 1},
    {8, 5}, {10, 4}, {10, 0},
};

// Runs one sequence; an empty answer when everything held.
inline std::string run_queue_sequence(const uint8_t* data, size_t size) {
    guidance_context g;
    gvm_rg_state& st = g.st();
    one_link_ring(g);
    byte_reader in(data, size);
    const uint32_t setup = in.next();
    st.restart = static_cast<uint16_t>(setup & 1);
    for (int i = 0; i < 4; ++i) gvm_rg_set_option(&g.ctx, 200 + i, (setup >> (1 + i)) & 1);
    int32_t last_distance = 0;  // where the last maneuver lies from the car
    int32_t steps = 0;
    while (in.more() && ++steps < 200) {
        const uint32_t op = in.next() % 8;
        std::string fail;
        if (op <= 2) {
            // The next maneuver, into the first free maneuver slot.
            int16_t slot = 0;
            while (slot < 3 && st.slots[slot].head.active) ++slot;
            if (slot == 3) continue;
            const uint32_t* t = k_driver_types[in.next() % (sizeof k_driver_types / sizeof k_driver_types[0])];
            const int32_t gap = 5 + static_cast<int32_t>(in.next16() % 2996);
            gvm_rg_maneuver& m = st.slots[slot];
            m = gvm_rg_maneuver{};
            m.head.type = t[0];
            m.head.sub_type = t[1];
            m.head.turn_class = in.next() % 8;
            m.head.active = 1;
            m.head.on_ring = 1;
            m.tail.pending_length = static_cast<int32_t>(in.next() % 4) * 50;
            m.picture_attr_low = static_cast<uint16_t>(in.next() % 4 | (in.next() % 3) << 12);
            m.picture_attr_high = static_cast<int16_t>(in.next() * 4);
            const int32_t base =
                slot == 0 ? 0 : st.slots[slot - 1].head.distance + st.slots[slot - 1].tail.pending_length;
            m.head.distance = std::max(base, last_distance) + gap;
            last_distance = m.head.distance;
            gvm_vg_plan_announcements(&g.ctx, slot, static_cast<int16_t>(1 + in.next() % 3));
            fail = check_always(st, "planning a maneuver");
        } else if (op == 3) {
            // A camera ahead in slot 4.
            if (st.slots[GVM_RG_SLOT_CAMERA].head.active) {
                gvm_vg_remove_slot_entries(&g.ctx, GVM_RG_SLOT_CAMERA);
                st.slots[GVM_RG_SLOT_CAMERA].head.active = 0;
            }
            gvm_rg_maneuver& m = st.slots[GVM_RG_SLOT_CAMERA];
            m = gvm_rg_maneuver{};
            m.head.type = GVM_RG_TYPE_SPECIAL;
            m.head.sub_type = 3;
            m.head.active = 1;
            m.head.distance = 5 + static_cast<int32_t>(in.next16() % 1200);
            gvm_vg_plan_announcements(&g.ctx, GVM_RG_SLOT_CAMERA, static_cast<int16_t>(1 + in.next() % 3));
            fail = check_always(st, "planning a camera");
        } else if (op == 4) {
            // The car drives on.
            const int32_t step = static_cast<int32_t>(in.next() * 8);
            for (gvm_rg_maneuver& m : st.slots) m.head.distance -= step;
            last_distance -= step;
            st.restart = 0;
            for (int32_t i = 0; i < st.queue_count; ++i)
                if (in.next() & 1) st.queue[i].played = 1;
        } else if (op == 5 || op == 6) {
            // Slot 0 passed (5) or slot 1 merged away (6).
            const int16_t slot = op == 5 ? 0 : 1;
            const stamped s = stamp(st);
            if (op == 5)
                gvm_vg_drop_slot(&g.ctx, slot);
            else
                gvm_vg_forget_slot(&g.ctx, slot);
            fail = check_order(st, "a drop");
            for (int32_t i = 0; i < st.queue_count && fail.empty(); ++i) {
                const gvm_rg_queue_entry& e = st.queue[i];
                const gvm_rg_queue_entry& was = s.before[origin(e)];
                const bool special = gvm_vg_is_special_entry(&was);
                if (was.slot == slot && !special) fail = "a drop kept an entry of the slot";
                const int32_t want = special || was.slot < slot ? was.slot : was.slot - 1;
                if (e.slot != want)
                    fail = "an entry of slot " + std::to_string(was.slot) + " moved to " + std::to_string(e.slot);
            }
            unstamp(st, s);
            for (int16_t k = slot; k < 2; ++k) st.slots[k] = st.slots[k + 1];
            st.slots[2] = gvm_rg_maneuver{};
            if (fail.empty()) fail = check_always(st, "a drop");
        } else {
            const stamped s = stamp(st);
            gvm_vg_separate_entries(&g.ctx);
            fail = check_order(st, "separation");
            unstamp(st, s);
            if (fail.empty()) fail = check_always(st, "separation");
        }
        if (!fail.empty()) return fail;
    }
    return {};
}

}  // namespace announce_test
