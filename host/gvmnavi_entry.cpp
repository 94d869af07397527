// The shared library's only export is GVM_DLL_MAIN (shell/start/entry.cpp); this
// unit pulls it in from the shell's static library.
#include "shell/start/entry.h"

namespace {
[[maybe_unused]] __attribute__((used)) int (*const entry_anchor)(uintptr_t*) = &GVM_DLL_MAIN;
}
