#include <cstdio>

#include "shell/sys_wrappers.h"

// Large transfers are split so that each file-system call stays small on the
// storage-card driver.  The total is taken as a signed 32-bit count, as the
// stored formats size their records; anything that does not fit is refused.
namespace {
template <typename Piece>
size_t transfer(size_t item_size, size_t count, FILE* file, Piece piece)
{
    if (!file)
        return 0;
    unsigned long long total_u = static_cast<unsigned long long>(item_size) * count;
    if (item_size != 0 && total_u / item_size != count)
        return 0;
    if (total_u > 0x7FFFFFFFull)
        return 0;
    int32_t total = static_cast<int32_t>(total_u);
    if (total < GVM_FILE_WHOLE_LIMIT + 1)
        return piece(0, item_size, count);
    int32_t offset = 0;
    for (; offset < total - GVM_FILE_PIECE; offset += GVM_FILE_PIECE)
        if (piece(offset, GVM_FILE_PIECE, 1) != 1)
            return 0;
    return piece(offset, static_cast<size_t>(total - offset), 1) == 1 ? count : 0;
}
}  // namespace

size_t gvm_hmi_fread(void* buffer, size_t item_size, size_t count, FILE* file)
{
    auto* base = static_cast<uint8_t*>(buffer);
    return transfer(item_size, count, file, [&](int32_t off, size_t size, size_t n) {
        return std::fread(base + off, size, n, file);
    });
}

size_t gvm_hmi_fwrite(const void* buffer, size_t item_size, size_t count, FILE* file)
{
    auto* base = static_cast<const uint8_t*>(buffer);
    return transfer(item_size, count, file, [&](int32_t off, size_t size, size_t n) {
        return std::fwrite(base + off, size, n, file);
    });
}

int gvm_hmi_fseek(FILE* file, long offset, int origin)
{
    return file ? std::fseek(file, offset, origin) : -1;
}

int gvm_hmi_fclose(FILE* file)
{
    if (file)
        std::fclose(file);
    return -1;
}
