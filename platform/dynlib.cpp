// Libraries the program names as "X.dll" are our own shared libraries
// libX.so, loaded from the program folder only, and only under a plain name:
// a name that comes from a data file cannot point anywhere else.
#include "platform/internal.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <strings.h>

#include <cstring>

struct plat_library {
    void* handle;
};

namespace {

bool plain_name(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) && info.dli_fname) {
        std::string p = info.dli_fname;
        auto slash = p.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    }
    return ".";
}

// The file a library name stands for; empty for a name that is not plain.
std::string library_path(const char* name) {
    if (!name) return {};
    std::string n = name;
    if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".dll") == 0) n.resize(n.size() - 4);
    if (!plain_name(n)) return {};
    std::string dir = plat_get_config().program_dir;
    if (dir.empty()) dir = own_folder();
    return dir + "/lib" + n + ".so";
}

}  // namespace

plat_library* plat_load_library(const char* name) {
    const std::string path = library_path(name);
    if (path.empty()) return nullptr;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    return new plat_library{h};
}

bool plat_library_present(const char* name) {
    const std::string path = library_path(name);
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void* plat_library_symbol(plat_library* lib, const char* symbol) {
    if (!lib || !symbol) return nullptr;
    return dlsym(lib->handle, symbol);
}

void plat_free_library(plat_library* lib) {
    if (!lib) return;
    dlclose(lib->handle);
    delete lib;
}
