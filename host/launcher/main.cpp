#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    (void)argc;
    std::string self = argv[0];
    std::string dir = self.substr(0, self.find_last_of('/') + 1);
    std::string lib = dir + "libgvmnavi.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW);
    if (!h) {
        std::fprintf(stderr, "navi: cannot load %s: %s\n", lib.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<int (*)(uintptr_t*)>(dlsym(h, "GVM_DLL_MAIN"));
    if (!entry) {
        std::fprintf(stderr, "navi: %s has no GVM_DLL_MAIN\n", lib.c_str());
        return 1;
    }
    uintptr_t block[16] = {};
    return entry(block);
}
