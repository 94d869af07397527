#pragma once
// Input files of the developer tools, read whole without exceptions.  A
// folder, a file that cannot be opened or read, or one larger than the
// command can use gives one line "<file>: <reason>" on stderr, and the
// command ends with exit code 2, as for a bad number (cli_number.h).
// Outputs are written under a temporary name beside them and renamed into
// place once whole, so a command that fails leaves no partial output.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

// More than any input of a tool: map lists, logs, pictures, packs.
constexpr uint64_t GVM_CLI_FILE_LIMIT = uint64_t{1} << 30;

// Prints "<file>: <reason>" and answers the exit code of a bad input.
inline int gvm_cli_bad_file(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    return 2;
}

// Why the file cannot be read whole (then `out` is left empty), or an empty
// text with the bytes in `out`.  Bytes: std::string or std::vector of a
// byte type.
template <typename Bytes>
std::string gvm_cli_file_problem(const std::string& path, Bytes* out, uint64_t limit = GVM_CLI_FILE_LIMIT) {
    out->clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit)
        return "larger than " + std::to_string(limit) + " bytes";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::strerror(errno);
    std::string problem;
    char chunk[65536];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (out->size() + n > limit) {
            problem = "larger than " + std::to_string(limit) + " bytes";
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            if (std::ferror(f)) problem = std::string("cannot be read: ") + std::strerror(errno);
            break;
        }
    }
    std::fclose(f);
    if (!problem.empty()) out->clear();
    return problem;
}

// The whole file, or false after the one-line reason on stderr.
template <typename Bytes>
bool gvm_cli_read_file(const std::string& path, Bytes* out, uint64_t limit = GVM_CLI_FILE_LIMIT) {
    const std::string problem = gvm_cli_file_problem(path, out, limit);
    if (problem.empty()) return true;
    gvm_cli_bad_file(path, problem);
    return false;
}

// The temporary name of an output: beside it, so that the rename stays on
// one file system, and of this process.
inline std::string gvm_cli_partial_name(const std::string& path) {
    return path + ".partial-" + std::to_string(::getpid());
}

// Writes `size` bytes to `path` through its temporary name, renamed over
// `path` once written whole; on failure nothing is left and the reason
// comes back (empty on success).
inline std::string gvm_cli_write_file(const std::string& path, const void* data, size_t size) {
    const std::string partial = gvm_cli_partial_name(path);
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return std::strerror(errno);
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::string problem = ok ? "" : std::string("cannot be written: ") + std::strerror(errno);
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        problem = std::string("cannot be written: ") + std::strerror(errno);
    }
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        ok = false;
        problem = std::string("cannot be renamed into place: ") + std::strerror(errno);
    }
    if (!ok) std::remove(partial.c_str());
    return problem;
}

// An output folder filled under its temporary name and moved into place by
// commit(): its entries replace those of the same name in the folder (which
// is made when missing; other entries there stay).  Not committed, the
// temporary folder goes with the object.
class gvm_cli_staged_folder {
  public:
    explicit gvm_cli_staged_folder(std::string folder)
        : folder_(std::move(folder)), staging_(gvm_cli_partial_name(folder_)) {
        std::error_code ec;
        std::filesystem::remove_all(staging_, ec);
        std::filesystem::create_directories(staging_, ec);
    }
    ~gvm_cli_staged_folder() {
        std::error_code ec;
        std::filesystem::remove_all(staging_, ec);
    }
    gvm_cli_staged_folder(const gvm_cli_staged_folder&) = delete;
    gvm_cli_staged_folder& operator=(const gvm_cli_staged_folder&) = delete;

    // Where the command writes.
    const std::string& path() const { return staging_; }
    // Moves what was written into the folder; the reason when that fails
    // (empty on success).
    std::string commit() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        if (ec) return folder_ + ": " + ec.message();
        for (const fs::directory_entry& e : fs::directory_iterator(staging_, ec)) {
            const fs::path to = fs::path(folder_) / e.path().filename();
            if (fs::is_directory(to, ec)) fs::remove_all(to, ec);
            fs::rename(e.path(), to, ec);
            if (ec) return to.string() + ": " + ec.message();
        }
        return ec ? staging_ + ": " + ec.message() : "";
    }

  private:
    std::string folder_, staging_;
};
