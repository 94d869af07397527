// Positioned file access for the table store over POSIX descriptors.
#include "engine/mapdb/tables/table_store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace gvm_tbl {

namespace {

int open_as(const char* path, bool writable, bool* opened_writable) {
    int fd = -1;
    if (writable) fd = ::open(path, O_RDWR | O_CLOEXEC);
    // Settled before the read-only retry, so a descriptor from that retry reports false here.
    if (opened_writable) *opened_writable = fd >= 0;
    if (fd < 0) fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

int file_open(const char* path, bool writable, bool* opened_writable) {
    int fd = open_as(path, writable, opened_writable);
    std::string found;
    // errno comes from the read-only attempt, the last open made; a failure other than ENOENT,
    // such as EACCES, skips the lookup.
    if (fd < 0 && errno == ENOENT && plat_find_host_path(path, &found))
        fd = open_as(found.c_str(), writable, opened_writable);
    return fd;
}

size_t file_read_some(int fd, uint64_t off, void* buf, size_t n) {
    size_t got = 0;
    while (fd >= 0 && got < n) {
        // pread may return less than asked: if 1000 of 4096 bytes arrive, the next pass asks for
        // 3096 at off + 1000.
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, n - got, off_t(off + got));
        if (r < 0 && errno == EINTR) continue;
        // End of file and a real error both stop here, so the caller sees only a short count.
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

bool file_read(int fd, uint64_t off, void* buf, size_t n) { return file_read_some(fd, off, buf, n) == n; }

bool file_write(int fd, uint64_t off, const void* buf, size_t n) {
    size_t put = 0;
    while (fd >= 0 && put < n) {
        ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + put, n - put, off_t(off + put));
        if (r < 0 && errno == EINTR) continue;
        // Earlier passes may already have written part of the buffer when this fails.
        if (r <= 0) return false;
        put += size_t(r);
    }
    return put == n;
}

int64_t file_size(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

void file_close(int& fd) {
    if (fd >= 0) ::close(fd);
    // Resetting the caller's handle makes a second close do nothing.
    fd = -1;
}

}  // namespace gvm_tbl
