#pragma once
// Where the tests find the built commands, the shared reference data, the
// test libraries and the source tree.  The macros GVM_BIN_DIR,
// GVM_SHARED_DIR, GVM_TEST_LIB_DIR and GVM_SOURCE_DIR call these; the paths
// themselves are compiled into one small file per test binary, so that no
// other test file depends on where the tree lies (and a clone elsewhere
// reuses the compiled objects).
const char* gvm_test_bin_dir();
const char* gvm_test_shared_dir();
const char* gvm_test_lib_dir();
const char* gvm_test_source_dir();
