#pragma once
// The demo data kit for the tests that start navi on it.  Building it (fonts
// above all) takes a minute under the sanitizers, so `navi-datakit` builds it
// once per build of the command into a shared folder, and each test gets its
// own copy: small files copied (a test may rewrite a configuration file),
// the large ones (fonts, the map) hard links, which nothing writes to: the
// program only reads them and creates its own files beside them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kit_copy {

// Size and change time of the builder: a rebuilt command builds the kit anew.
inline std::string builder_stamp(const std::string& builder) {
    struct stat st {};
    if (stat(builder.c_str(), &st) != 0) return {};
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// Where the kit is built and its build log kept: one folder per build tree,
// so trees of other branches on the same machine build theirs beside it
// instead of replacing it under our copy.
inline std::filesystem::path cache_folder() {
    const char* out = std::getenv("GVM_TEST_OUT");
    const std::string builder = std::string(GVM_BIN_DIR) + "/navi-datakit";
    return std::filesystem::path(out && *out ? out : std::filesystem::temp_directory_path().string()) /
           ("datakit-cache-" + std::to_string(std::hash<std::string>{}(builder)));
}

// Fills `dest` (replaced) with the kit; false with the reason in *error.
inline bool make(const std::filesystem::path& dest, std::string* error) {
    namespace fs = std::filesystem;
    const std::string builder = std::string(GVM_BIN_DIR) + "/navi-datakit";
    const fs::path base = cache_folder();
    const fs::path kit = base / "kit";
    std::error_code ec;
    fs::create_directories(base, ec);
    // Test programs run side by side: one builds while the others wait.
    const int lock = ::open((base / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + (base / "lock").string();
        if (lock >= 0) ::close(lock);
        return false;
    }
    const std::string stamp = builder_stamp(builder);
    std::string had;
    std::getline(std::ifstream(base / "stamp"), had);
    bool ok = true;
    if (stamp.empty() || had != stamp || !fs::exists(kit / "NAVIMAP.BRV")) {
        fs::remove(base / "stamp", ec);
        fs::remove_all(kit, ec);
        const std::string cmd = builder + " --out " + kit.string() + " > " + (base / "build.log").string() + " 2>&1";
        ok = std::system(cmd.c_str()) == 0;
        if (ok) std::ofstream(base / "stamp") << stamp << "\n";
        if (!ok) *error = "navi-datakit failed, see " + (base / "build.log").string();
    }
    // The copy is made under the lock too: a rebuild must not remove the
    // kit while it is being copied.
    const auto done = [&](bool result) {
        flock(lock, LOCK_UN);
        ::close(lock);
        return result;
    };
    if (!ok) return done(false);
    fs::remove_all(dest, ec);
    fs::create_directories(dest, ec);
    for (auto it = fs::recursive_directory_iterator(kit, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path to = dest / fs::relative(it->path(), kit);
        if (it->is_directory())
            fs::create_directories(to, ec);
        else if (it->file_size() < (256u << 10))
            fs::copy_file(it->path(), to, ec);
        else
            fs::create_hard_link(it->path(), to, ec);
    }
    if (ec) *error = "cannot copy the kit to " + dest.string() + ": " + ec.message();
    return done(!ec);
}

}  // namespace kit_copy
