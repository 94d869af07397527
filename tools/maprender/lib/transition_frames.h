#pragma once
// The screen transitions as PNG frames: the demo city's map at 1:20000 by
// day is the old screen and by night the new one; the five software
// effects and the four set-ups of the rotating box on OpenGL ES 1 and 2
// run with the kit's 3D configuration, and every presented frame is kept.
#include <cstdint>
#include <string>

// Writes kindK_NN.png (K 1..5) and cubeS_esE_NN.png (S 0..3, E 1 and 2)
// into out and one line per transition to *log: its frame count, the total
// time, the longest frame and, for the box, the time its pacing takes.
// 0, or -1 with the reason in *error.
int32_t maprender_transitions(const std::string& kit, const std::string& out, std::string* log, std::string* error);
