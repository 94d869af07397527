// The program's file names on a Linux folder.  The program names its files
// as on the handheld: "\Storage Card\..." (where it and its data live),
// "\NaviParamsDH\..." (its settings), "\WINDOWS\SYSINFO.TXT", or a name
// relative to its own folder.  All of them land under the configured root;
// "\Storage Card" is the root itself.  The handheld's file system ignores
// letter case, so every existing component is found whatever its case.
#include "platform/internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace gvm_plat {
namespace {

constexpr char k_card[] = "Storage Card";

// Cuts at either kind of slash and drops empty and "." parts: "\Storage Card\\maps\a.dat" gives
// "Storage Card", "maps" and "a.dat". A ".." part fails the whole name, which keeps names from
// climbing above the root.
bool split(const char* path, std::vector<std::string>* parts, bool* absolute) {
    parts->clear();
    *absolute = path[0] == '\\' || path[0] == '/';
    std::string cur;
    for (const char* p = path;; ++p) {
        // The terminating zero counts as a separator too, so the last part is stored before the
        // loop ends.
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (cur == "..") return false;
            if (!cur.empty() && cur != ".") parts->push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return true;
}

// The entry of `dir` whose name equals `name` ignoring case, else `name`.
std::string find_entry(const std::string& dir, const std::string& name) {
    std::string exact = dir + "/" + name;
    struct stat st {};
    // The exact spelling is tried first, which spares a folder scan and settles the choice when
    // two entries differ only in case. lstat also finds a link whose target is missing.
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Counts only syncs that succeeded.
std::atomic<uint64_t> g_folder_syncs{0};

// Syncs the folder that holds host_path, so that an entry just made or
// renamed there survives a power cut.
void sync_folder_of(const std::string& host_path) {
    const size_t slash = host_path.find_last_of('/');
    // "/a/b" gives "/a", "/b" gives "/", and a bare name gives the current folder.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped silently; the create or rename before it still
    // stands.
    if (fd < 0) return;
    if (fsync(fd) == 0) ++g_folder_syncs;
    ::close(fd);
}

std::string root_dir() {
    const std::string& r = plat_get_config().data_dir;
    return r.empty() ? std::string(".") : r;
}

}  // namespace
}  // namespace gvm_plat

using namespace gvm_plat;

// Builds the host path part by part, looking each one up in the folder found so far. With root
// /data and a folder "maps" on disk, "\storage card\MAPS\x.dat" becomes /data/maps/x.dat. Parts
// that do not exist keep the given spelling, so names of files yet to be created map too.
// *host_path is written only on success.
bool plat_map_path(const char* program_path, std::string* host_path) {
    if (!program_path || !host_path) return false;
    // Everything the program names lies on the card.
    if (storage_card_taken_out()) return false;
    std::vector<std::string> parts;
    bool absolute = false;
    if (!split(program_path, &parts, &absolute)) return false;
    size_t first = 0;
    // Only the first part of an absolute name can mean the card; in a relative name "Storage Card"
    // is an ordinary folder.
    if (absolute && !parts.empty() && strcasecmp(parts[0].c_str(), k_card) == 0) first = 1;
    std::string out = root_dir();
    for (size_t i = first; i < parts.size(); ++i) out += "/" + find_entry(out, parts[i]);
    *host_path = out;
    return true;
}

std::string plat_module_file_name() { return plat_get_config().module_path; }

bool plat_is_host_path(const char* path) { return path && path[0] == '/'; }

std::string plat_absolute_path(const std::string& path) {
    if (path.empty()) return path;
    // realpath also resolves links but needs the whole path to exist. Its result is heap memory
    // that must be freed here.
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    // A path that does not exist (yet) is normalised by its text alone.
    std::string whole = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return path;
        whole = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> kept;
    size_t at = 0;
    // Walks the parts and lets ".." remove the one kept before it: "/a/../b" ends as "/b". At the
    // top ".." has nothing to remove and is ignored. The <= lets the walk end one past the string.
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!part.empty() && part != ".") {
            kept.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& k : kept) out += "/" + k;
    return out.empty() ? "/" : out;
}

// Ignores letter case as plat_map_path does, but takes an absolute host path, does not put it
// under the data folder, and requires each part to exist. *found is set only on success.
bool plat_find_host_path(const char* host_path, std::string* found) {
    if (!plat_is_host_path(host_path) || !found) return false;
    std::string out;
    const std::string whole = host_path;
    size_t at = 1;
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        const std::string name = find_entry(out.empty() ? "/" : out, part);
        struct stat st {};
        // find_entry hands back the requested name when nothing matches, so this test is what
        // detects a missing part.
        if (lstat((out + "/" + name).c_str(), &st) != 0) return false;
        out += "/" + name;
    }
    *found = out.empty() ? "/" : out;
    return true;
}

FILE* plat_fopen(const char* program_path, const char* mode) {
    std::string p;
    if (!mode || !plat_map_path(program_path, &p)) return nullptr;
    return std::fopen(p.c_str(), mode);
}

bool plat_file_exists(const char* program_path) {
    std::string p;
    struct stat st {};
    // stat follows links, so a link to a regular file counts as a file.
    return plat_map_path(program_path, &p) && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Maps a whole regular file read-only. On success the caller gives the view back with
// plat_unmap_file; on failure the view is empty and *error holds an errno value, which is not
// written on success.
bool plat_map_file(const char* program_path, plat_file_view* view, int* error) {
    static const uint8_t k_empty = 0;
    *view = {};
    std::string p;
    if (!plat_map_path(program_path, &p)) {
        *error = ENOENT;
        return false;
    }
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        *error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        *error = EISDIR;
        ok = false;
    } else if (st.st_size == 0) {
        // mmap refuses a length of zero, so an empty file gets a pointer to a static byte with
        // size 0. Callers can thus tell it from a failure by the non-null data.
        view->data = &k_empty;
    } else {
        void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = m != MAP_FAILED;
        if (ok) {
            view->data = static_cast<const uint8_t*>(m);
            view->size = static_cast<size_t>(st.st_size);
        } else {
            *error = errno;
        }
    }
    ::close(fd);
    // The mapping outlives the descriptor, which can therefore be closed on success as well.
    return ok;
}

void plat_unmap_file(plat_file_view* view) {
    // The size test keeps the static byte of an empty file away from munmap. Clearing the view
    // afterwards makes a second call do nothing.
    if (view->data && view->size > 0) munmap(const_cast<uint8_t*>(view->data), view->size);
    *view = {};
}

bool plat_dir_exists(const char* program_path) {
    std::string p;
    struct stat st {};
    return plat_map_path(program_path, &p) && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes one level only: the parent must exist, and a folder that is already there gives false.
bool plat_create_directory(const char* program_path) {
    std::string p;
    if (!plat_map_path(program_path, &p) || mkdir(p.c_str(), 0755) != 0) return false;
    sync_folder_of(p);
    return true;
}

bool plat_delete_file(const char* program_path) {
    std::string p;
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder can be deleted and its target stays.
    // Real folders are left to plat_remove_directory.
    return plat_map_path(program_path, &p) && lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
           unlink(p.c_str()) == 0;
}

bool plat_remove_directory(const char* program_path) {
    std::string p;
    // rmdir removes only an empty folder.
    return plat_map_path(program_path, &p) && rmdir(p.c_str()) == 0;
}

// An existing file under the new name is replaced, as rename does on POSIX systems. The folder
// syncs come after the rename because they are to record its result.
bool plat_rename(const char* from, const char* to) {
    std::string a, b;
    if (!plat_map_path(from, &a) || !plat_map_path(to, &b) || std::rename(a.c_str(), b.c_str()) != 0) return false;
    sync_folder_of(b);
    // A move between folders changes two of them; within one folder a single sync covers both
    // names.
    if (a.substr(0, a.find_last_of('/')) != b.substr(0, b.find_last_of('/'))) sync_folder_of(a);
    return true;
}

uint64_t plat_folder_syncs() { return g_folder_syncs; }

// The caller's list is cleared only once the folder is open, so a failure leaves it as it was.
bool plat_list_directory(const char* program_path, std::vector<plat_dir_entry>* out) {
    std::string p;
    if (!out || !plat_map_path(program_path, &p)) return false;
    DIR* d = opendir(p.c_str());
    if (!d) return false;
    out->clear();
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        std::string full = p + "/" + e->d_name;
        // Entries that cannot be examined, such as links to nothing, are left out instead of
        // failing the listing.
        if (stat(full.c_str(), &st) != 0) continue;
        out->push_back({e->d_name, S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size)});
    }
    closedir(d);
    // readdir gives no fixed order. Sorting compares bytes, so "B" comes before "a".
    std::sort(out->begin(), out->end(),
              [](const plat_dir_entry& a, const plat_dir_entry& b) { return a.name < b.name; });
    return true;
}

// fflush moves the stdio buffer to the kernel and fsync moves it on to the device; the other way
// round the buffered bytes would miss the sync.
bool plat_flush_file(FILE* f) {
    if (!f || std::fflush(f) != 0) return false;
    return fsync(fileno(f)) == 0;
}
