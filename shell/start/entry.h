#pragma once
// The library's one exported function.
#include <cstdint>

// The library's exported entry: runs the program on the caller's thread until
// it quits.  `host` points at the host parameter block (see host/host_block.h).
extern "C" __attribute__((visibility("default"))) int GVM_DLL_MAIN(uintptr_t* host);
