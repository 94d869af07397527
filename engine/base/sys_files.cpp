// Binary files and zlib inflate of the porting layer.
#include "engine/base/sys_port.h"

#include "platform/platform.h"

#include <zlib.h>

// A non-zero mode opens an existing file for reading only; mode 0 opens it for reading and writing
// and creates it when missing. The size stays 0 on failure and for a new file.
FILE* gvm_sys_file_open(const char* path, int32_t mode, uint32_t* size) {
    uint32_t dummy = 0;
    uint32_t* sz = size ? size : &dummy;
    *sz = 0;
    if (!path) return nullptr;
    FILE* f = nullptr;
    if (mode != 0) {
        f = plat_fopen(path, "rb");
    } else if (!plat_file_exists(path)) {
        // Only a file that is not there is created: one that exists but
        // cannot be read must not be emptied.
        return plat_fopen(path, "w+b");
    } else {
        f = plat_fopen(path, "r+b");
    }
    if (!f) return nullptr;
    // The size is found by seeking to the end; a length that does not fit 32 bits is reported as
    // 0.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long end = std::ftell(f);
        *sz = end > 0 && end <= 0xFFFFFFFFL ? static_cast<uint32_t>(end) : 0;
    }
    std::fseek(f, 0, SEEK_SET);
    return f;
}

uint32_t gvm_sys_file_read(void* buffer, uint32_t n, FILE* file) {
    if (!file || !buffer) return 0;
    // With an element size of 1 the result counts bytes, and is less than n at the end of the file
    // or on an error.
    return static_cast<uint32_t>(std::fread(buffer, 1, n, file));
}

uint32_t gvm_sys_file_write(const void* buffer, uint32_t n, FILE* file) {
    if (!file || !buffer) return 0;
    return static_cast<uint32_t>(std::fwrite(buffer, 1, n, file));
}

int32_t gvm_sys_file_seek(FILE* file, int32_t offset) {
    if (!file) return -1;
    return std::fseek(file, offset, SEEK_SET);
}

void gvm_sys_file_close(FILE* file) {
    if (file) std::fclose(file);
}

int32_t gvm_sys_uncompress(uint8_t* dst, uint32_t* dst_len, const uint8_t* src, uint32_t src_len) {
    if (!dst || !dst_len || !src) return Z_STREAM_ERROR;
    // On entry dst_len holds the capacity of dst, afterwards the bytes produced. zlib's length
    // type can be wider than 32 bits, hence the local.
    uLongf out = *dst_len;
    int r = uncompress(dst, &out, src, src_len);
    *dst_len = static_cast<uint32_t>(out);
    return r;
}
