#pragma once
// Working folders of the fuzz targets whose readers take files: on a
// memory-backed file system when there is one (/dev/shm), so that writing an
// input costs no disk work, and removed when the target exits.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

inline std::string& folder_to_remove() {
    static std::string folder;
    return folder;
}

// A fresh folder named after the target; aborts when none can be made.
inline std::string work_folder(const char* target) {
    std::string bases[2] = {"/dev/shm", std::filesystem::temp_directory_path().string()};
    for (const std::string& base : bases) {
        std::string tmpl = base + "/gvm-fuzz-" + target + "-XXXXXX";
        if (!mkdtemp(tmpl.data())) continue;
        folder_to_remove() = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder_to_remove(), ec);
        });
        return tmpl;
    }
    std::abort();
}

// Replaces the file's content with the bytes.
inline void put(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace fuzz_files
