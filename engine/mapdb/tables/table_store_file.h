#pragma once
// The table store's file access: positioned reads and writes on a handle,
// one system call per page.  Handles are -1 when not open.
#include <cstddef>
#include <cstdint>

namespace gvm_tbl {

// Opens for reading, or for reading and writing (falling back to reading
// when the file cannot be written; *opened_writable says which came out);
// -1 when it cannot be opened.  A host path that does not exist as written
// is looked up again component by component without regard to letter case.
int file_open(const char* path, bool writable, bool* opened_writable = nullptr);
bool file_read(int fd, uint64_t off, void* buf, size_t n);
// Reads what there is up to n bytes; the count read.
size_t file_read_some(int fd, uint64_t off, void* buf, size_t n);
bool file_write(int fd, uint64_t off, const void* buf, size_t n);
// Size in bytes, or -1.
int64_t file_size(int fd);
void file_close(int& fd);

}  // namespace gvm_tbl
