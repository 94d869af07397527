#pragma once
// The replay's positioning run: an application context of its own with the
// positioning state, the navigation state block and the view state's byte
// the conversion keeps, installed for the length of one replay.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/base/records/app_records.h"

struct gvm_loc_state;

class gvm_position_run {
  public:
    explicit gvm_position_run(int32_t convert_mode);
    ~gvm_position_run();
    gvm_position_run(const gvm_position_run&) = delete;
    gvm_position_run& operator=(const gvm_position_run&) = delete;

    // Converts and treats one fix as the fix handler does; prints its line.
    void on_fix(const gvm_gps_fix& fix, std::FILE* out);
    // The same without the line: false when the conversion failed.
    bool treat(const gvm_gps_fix& fix);
    void print_summary(std::FILE* out) const;
    const gvm_car_state& car() const { return nav_.car; }
    // Starts positioning again with the car at (x, y), as a device starts
    // at the position it saved.
    void start_at(int32_t x, int32_t y);
    const gvm_loc_state* state() const;

  private:
    enum reason : size_t {
        no_position,
        satellites,
        standstill,
        slow,
        step,
        untrusted,
        transform,
        no_kind,
        standing,
        no_step,
        reasons
    };
    int32_t mode_;
    gvm_app_context ctx_{};
    gvm_nav_state nav_{};
    std::vector<uint64_t> positioning_;
    std::vector<uint8_t> view_;
    gvm_app_context* previous_ = nullptr;
    uint32_t fixes_ = 0;
    uint32_t accepted_ = 0;
    std::array<uint32_t, reasons> dropped_{};
};
