#pragma once
// The traffic ticker: a line of traffic text at the bottom of the map while
// the main map's tool bar is hidden, stepping through the records of the
// traffic snapshot with a counter " 1/2".  A record stays for 10 drawings;
// a text too long for the ticker is shown in parts, 3 drawings each, all
// parts twice.  gvm_hmi_draw_traffic_ticker is declared in map_parts.h.
#include <cstdint>

struct gvm_ticker_state {
    int32_t step = 0;  // the record is step / 10
    int32_t part = 0;  // the part is part / 3
};
gvm_ticker_state& gvm_hmi_ticker_state();

// What one drawing shows: the record and the piece of its text
// [start, start + length).
struct gvm_ticker_view {
    int32_t record;
    int32_t start;
    int32_t length;
};
// Chooses what the drawing shows of `count` records (the current one's
// text of `length` units, in `parts` parts) and advances the counters; the
// record -1 when there is none.
gvm_ticker_view gvm_hmi_ticker_advance(gvm_ticker_state& st, int32_t count, int32_t length, int32_t parts);
// The record the next drawing shows (the step held within the count).
int32_t gvm_hmi_ticker_record(gvm_ticker_state& st, int32_t count);
