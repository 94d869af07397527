#pragma once
// A thread-local of our code: kept in the static TLS block, also in the
// libraries loaded with dlopen (the program, the device libraries), whose
// few bytes fit the room glibc keeps for them.  Dynamic TLS goes through
// __tls_get_addr, where AddressSanitizer's bookkeeping (clang 14 against
// glibc 2.36) misreads a block that lands 16 bytes into a page, and
// LeakSanitizer then scans garbage and crashes at exit ("Tracer caught
// signal 11"), depending only on where the heap put the block.
// tests/build/static_tls_test.cpp checks the libraries for dynamic TLS.
#define GVM_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
