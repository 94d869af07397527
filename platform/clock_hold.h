#pragma once
// Work another thread does for the present moment in real time (a worker
// connecting and sending its request): while any is held, a headless run's
// virtual clock does not jump over an idle stretch (it waits a few seconds
// of real time at most each time).  Any thread; each hold is released once.
// Without the virtual clock nothing changes.
void plat_clock_hold();
void plat_clock_release();
