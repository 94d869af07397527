// A scheme library "NaviSchemID.DLL" for the tests: GetSchemID answers the
// text of GVM_SCHEME_ID (unset: no scheme, result 0) and writes what it was
// asked to GVM_SCHEME_LOG when that is set.
#include <cstdio>
#include <cstdlib>

#include "device/customer/customer_abi.h"

extern "C" __attribute__((visibility("default"))) int32_t GetSchemID(gvm_cus_scheme_query q) {
    bool zero = true;
    for (uint8_t b : q.zero) zero = zero && b == 0;
    if (const char* log = std::getenv("GVM_SCHEME_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "GetSchemID zero=%d one=%u bytes=%u chars=%u buffer=%d\n", zero ? 1 : 0, q.one,
                         q.buffer_bytes, q.buffer_chars, q.buffer ? 1 : 0);
            std::fclose(f);
        }
    }
    const char* id = std::getenv("GVM_SCHEME_ID");
    if (!id || !q.buffer || q.buffer_chars == 0) return 0;
    uint32_t i = 0;
    for (; id[i] && i + 1 < q.buffer_chars; ++i) q.buffer[i] = static_cast<unsigned char>(id[i]);
    q.buffer[i] = 0;
    return 1;
}
