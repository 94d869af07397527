#pragma once
#include <cstdint>

// Work another thread does for the present moment in real time (a worker
// connecting and sending its request): while any is held, a headless run's
// virtual clock does not jump over an idle stretch (it waits a few seconds
// of real time at most each time).  Any thread; each hold is released once.
// Without the virtual clock nothing changes.
void plat_clock_hold();
void plat_clock_release();

// A worker pacing itself on the program's clock while it holds the clock
// (plat_clock_hold) between its wake-ups: sleeps ms of clock time.  With the
// virtual clock the wake-up is a moment the clock runs to when the program
// is idle, as a timer's is, registered before the caller's hold is given
// back, so the clock cannot jump over it; at that moment the sleeper holds
// the clock again and the program waits for the request it sends before it
// handles anything else of the same moment.  Without the virtual clock it
// sleeps in real time.  Either way it returns early, false, once *cancel
// (read atomically, may be null) is non-zero; on return the caller holds
// the clock again.
bool plat_clock_held_sleep(uint32_t ms, const uint32_t* cancel);
