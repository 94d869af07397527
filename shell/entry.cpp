/*
 * Defines one C-linkage entry that ignores its argument and returns 0.
 */
#include "shell/entry.h"

extern "C" int GVM_DLL_MAIN(uintptr_t* host)
{
    (void)host;
    return 0;
}
