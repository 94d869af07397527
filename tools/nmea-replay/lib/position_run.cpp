/*
 * Runs GPS fixes through the positioning engine in an application context of its own and tells
 * what became of each. The constructor makes that context the current one and the destructor puts
 * the former one back, so nested runs must end in reverse order. on_fix passes a fix to treat,
 * reads the verdict positioning left behind, counts it and prints a line; print_summary adds up
 * those counts. A caller that uses treat directly gets no counts.
 */
#include "tools/nmea-replay/lib/position_run.h"

#include "device/gps/gps_receiver.h"
#include "engine/base/app_context.h"
#include "engine/base/records/host_transform.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/view/view_state.h"

namespace {
// Indexed by reason, so the order here must follow that enum.
constexpr const char* k_reason_names[] = {"no position", "satellites", "standstill", "slow",     "step",
                                          "untrusted",   "transform",  "no kind",    "standing", "no step"};
}

// The state size is rounded up to units of 8 bytes: 20 bytes give (20 + 7) / 8 = 3 units. The
// former context is noted before the body replaces it.
gvm_position_run::gvm_position_run(int32_t convert_mode)
    : mode_(convert_mode),
      positioning_((gvm_loc_state_size() + 7) / 8),
      view_(gvm_md_state_size()),
      previous_(gvm_sys_app_context()) {
    ctx_.nav = &nav_;
    ctx_.car = &nav_.car;
    ctx_.positioning_state = positioning_.data();
    ctx_.view_state = view_.data();
    ctx_.transform = &gvm_host_identity_transform;
    // The context is filled in completely before it becomes current and positioning starts on it.
    gvm_sys_set_app_context(&ctx_);
    gvm_loc_set_date_source(gvm_gps_get_date);
    gvm_loc_init(&ctx_);
}

// Without this the engine would keep pointing at a context that no longer exists.
gvm_position_run::~gvm_position_run() {
    gvm_loc_set_date_source(nullptr);
    gvm_sys_set_app_context(previous_);
}

// Positioning is initialised again so that it begins from the new start; call it before the first
// fix. The counts are not reset.
void gvm_position_run::start_at(int32_t x, int32_t y) {
    ctx_.start_x = x;
    ctx_.start_y = y;
    gvm_loc_init(&ctx_);
}

const gvm_loc_state* gvm_position_run::state() const { return gvm_loc_state_of(const_cast<gvm_app_context*>(&ctx_)); }

// Conversion changes the fix in place, hence the copy. A fix without a position skips conversion
// but still reaches positioning, which gives it a verdict. False means that conversion failed and
// positioning never saw the fix.
bool gvm_position_run::treat(const gvm_gps_fix& fix) {
    gvm_gps_fix copy = fix;
    const bool has_position = (copy.flags & GVM_FIX_NO_POSITION) == 0;
    if (has_position && gvm_loc_gps_to_map(mode_, &copy) != 0) return false;
    gvm_loc_treat_signal(&copy);
    return true;
}

void gvm_position_run::on_fix(const gvm_gps_fix& fix, std::FILE* out) {
    ++fixes_;
    const int32_t t = fix.utc_hhmmss;
    std::fprintf(out, "%02d:%02d:%02d ", t / 10000 % 100, t / 100 % 100, t % 100);
    if (!treat(fix)) {
        // The verdict is not read here, as it would still be that of an earlier fix.
        ++dropped_[transform];
        std::fprintf(out, "dropped(%s)", k_reason_names[transform]);
    } else {
        const gvm_loc_verdict v = gvm_loc_last_verdict(&ctx_);
        // A verdict without a case below keeps this value and is counted as "no kind".
        reason r = no_kind;
        switch (v) {
            case gvm_loc_verdict::accepted:
            case gvm_loc_verdict::dead_reckoned:
                ++accepted_;
                std::fprintf(out, v == gvm_loc_verdict::dead_reckoned ? "dead-reckoned" : "accepted");
                // The value reasons marks a fix that was not dropped. Dead-reckoned fixes count as
                // accepted too.
                r = reasons;
                break;
            case gvm_loc_verdict::no_position:
                r = no_position;
                break;
            case gvm_loc_verdict::satellites:
                r = satellites;
                break;
            case gvm_loc_verdict::standstill:
                r = standstill;
                break;
            case gvm_loc_verdict::slow:
                r = slow;
                break;
            case gvm_loc_verdict::step:
                r = step;
                break;
            case gvm_loc_verdict::untrusted:
                r = untrusted;
                break;
            case gvm_loc_verdict::standing:
                r = standing;
                break;
            case gvm_loc_verdict::no_step:
                r = no_step;
                break;
            default:
                break;
        }
        if (r != reasons) {
            ++dropped_[r];
            std::fprintf(out, "dropped(%s)", k_reason_names[r]);
        }
    }
    // Printed for dropped fixes as well, showing where the car then stands.
    const gvm_car_state& c = nav_.car;
    std::fprintf(out, " heading %u speed %u x %d y %d flags 0x%08x\n", c.heading, c.speed, c.x, c.y, c.flags);
}

void gvm_position_run::print_summary(std::FILE* out) const {
    uint32_t dropped = 0;
    for (uint32_t n : dropped_) dropped += n;
    std::fprintf(out,
                 "fixes %u accepted %u dropped %u (no position %u, satellites %u, standstill %u, slow %u, step %u, "
                 "untrusted %u",
                 fixes_, accepted_, dropped, dropped_[no_position], dropped_[satellites], dropped_[standstill],
                 dropped_[slow], dropped_[step], dropped_[untrusted]);
    // These four reasons appear only when they occurred; the six above are always printed.
    if (dropped_[transform]) std::fprintf(out, ", transform %u", dropped_[transform]);
    if (dropped_[no_kind]) std::fprintf(out, ", no kind %u", dropped_[no_kind]);
    if (dropped_[standing]) std::fprintf(out, ", standing %u", dropped_[standing]);
    if (dropped_[no_step]) std::fprintf(out, ", no step %u", dropped_[no_step]);
    std::fprintf(out, ")\n");
}
