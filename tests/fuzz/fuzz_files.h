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
#include <vector>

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

// A file made from a fuzzer input: bit 2 of the first byte takes the rest of
// the input as the whole file; otherwise the original with byte pokes (three
// bytes each: offset low, offset high, value; the first byte's high nibble
// reaches further offsets) and, with bit 1, cut to the length in bytes 1-2.
// The input must hold at least one byte and the original at least one.
inline std::vector<uint8_t> damaged(const std::vector<uint8_t>& original, const uint8_t* data, size_t size) {
    if (data[0] & 4) return std::vector<uint8_t>(data + 1, data + size);
    std::vector<uint8_t> file = original;
    for (size_t i = 3; i + 2 < size; i += 3) {
        const size_t at = (static_cast<size_t>(data[i]) | (static_cast<size_t>(data[i + 1]) << 8) |
                           (static_cast<size_t>(data[0] & 0xF0) << 12)) %
                          file.size();
        file[at] = data[i + 2];
    }
    if (data[0] & 2)
        file.resize((static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8)) % (file.size() + 1));
    return file;
}

}  // namespace fuzz_files
