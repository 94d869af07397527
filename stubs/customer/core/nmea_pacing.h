#pragma once
// The stand-in customer library's replay of a recorded NMEA log: the log cut
// into the deliveries of one fix each, with the time since the first fix at
// which each came from the receiver.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stub_nmea_epoch {
    uint32_t at_ms;    // since the first fix of the log
    std::string text;  // its sentences, each ending in CR LF
};

// A new delivery starts at each sentence whose UTC time (RMC, GGA, GNS, ZDA,
// GLL) differs from the current one's; sentences without a time go with the
// delivery they follow.  Comment lines ('#') and empty lines are left out;
// times that go back by more than 12 hours passed midnight.
std::vector<stub_nmea_epoch> stub_split_nmea_log(std::string_view log);

// A sentence's UTC time of day in milliseconds, or -1 when it carries none.
int64_t stub_sentence_time_ms(std::string_view sentence);
