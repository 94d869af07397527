#pragma once
// Input files of the developer tools, read whole without exceptions.  A
// folder, a file that cannot be opened or read, or one larger than the
// command can use gives one line "<file>: <reason>" on stderr, and the
// command ends with exit code 2, as for a bad number (cli_number.h).
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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
