#pragma once
// The stand-in customer library's GPS receiver: the device its port names
// (GVM_COM<n>, else /dev/ttyS<n-1>) read as it comes, or a recorded NMEA
// log (GVM_COM<n> naming a plain file) replayed at its fix times.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device/customer/customer_abi.h"
#include "stubs/customer/core/nmea_pacing.h"

class stub_gps_source {
  public:
    struct setup {
        std::string port;  // "COM1:".."COM255:"
        int32_t baud = 0;
        gvm_cus_feed_fn feed = nullptr;
        gvm_cus_tick_fn tick = nullptr;
        void (*say)(const char* text) = nullptr;
    };
    ~stub_gps_source() { stop(); }
    void start(const setup& s);
    void stop();
    bool running() const { return thread_.joinable(); }

  private:
    void run(setup s);
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // A log named for the port, read and split by start() on the caller's
    // thread, and the program's tick then.
    bool log_named_ = false, log_read_ = false;
    std::string log_path_;
    std::vector<stub_nmea_epoch> epochs_;
    uint32_t log_start_ = 0;
};

// The port number of "COMn:" (any letter case), 0 when it is none.
int stub_port_number(const std::string& name);
