#pragma once
// Thread-local variables of code that goes into the program's library take
// the static TLS block (the initial-exec model).  The launcher loads the
// library with dlopen, so they would otherwise be reached through
// __tls_get_addr, whose blocks LeakSanitizer's thread scan (clang 14's
// runtime with glibc 2.36) sizes from a guessed heap header: a wrong guess
// crashed its tracer at the end of a run.  They are a few words, well
// within the surplus glibc keeps in the static block for loaded libraries.
#define GVM_STATIC_TLS __attribute__((tls_model("initial-exec")))
