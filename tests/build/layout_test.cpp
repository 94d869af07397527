/*
 * Opens the built library with RTLD_NOW, so an unresolved function fails the open itself, then
 * asks dlsym which names are visible.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

// The shared library exports exactly the program entry.
TEST(Library, ExportsEntry) {
    std::string lib = std::string(GVM_BIN_DIR) + "/libgvmnavi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_NE(dlsym(h, "GVM_DLL_MAIN"), nullptr);
    EXPECT_EQ(dlsym(h, "gvm_hmi_get_app_context"), nullptr) << "only the entry is exported";
    dlclose(h);
}
