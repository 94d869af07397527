/*
 * Turns the bytes of a 3D configuration into one record whose tables and keyframes share a single
 * heap allocation. A path is opened and handed to the stream reader, which collects the bytes in
 * memory and passes them to the parser, so the format is checked in one place. Each of these entry
 * points releases the target record first and fills it only on full success, so a failure leaves
 * it empty. The record must therefore be zeroed or validly loaded before its first use here.
 */
#include "engine/render/3d/config_3d.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/byte_order.h"

namespace {

constexpr size_t k_max_file = 1u << 20;  // the largest file: 255-entry tables and sets fit many times over

// Carriage return counts as a blank, so lines ending in CR LF parse like lines ending in LF alone.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One decimal number of a keyframe line at *p (blanks before it skipped).
bool read_number(const char*& p, const char* end, float* out) {
    while (p < end && is_blank(*p)) ++p;
    // std::from_chars takes no leading plus, so it is skipped here. A second sign is refused,
    // because "+-5" would otherwise be read as -5.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) return false;
    }
    if (p == end) return false;
    float v = 0;
    // from_chars also accepts "inf" and "nan", which the finite test below turns away.
    const auto [next, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > GVM_3D_KEYFRAME_LIMIT) return false;
    p = next;
    *out = v;
    return true;
}

// A keyframe line: six numbers separated by blanks, ended by a line feed
// (or by the end of the file).
bool read_keyframe(const char*& p, const char* end, gvm_3d_keyframe* k) {
    float v[6];
    for (float& x : v) {
        if (!read_number(p, end, &x)) return false;
        // A number must end at a blank, a line feed or the end of the data, so "1.5x" is refused.
        // A line feed after fewer than six numbers makes the next read_number fail, since it does
        // not skip line feeds.
        if (p < end && !is_blank(*p) && *p != '\n') return false;
    }
    while (p < end && is_blank(*p)) ++p;
    if (p < end) {
        if (*p != '\n') return false;
        ++p;
    }
    *k = gvm_3d_keyframe{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {1.0f, 1.0f, 1.0f}};
    return true;
}

}  // namespace

// Null covers ok, refused and bad_data, so a caller must test the result before showing it.
const char* gvm_3d_config_message(gvm_3d_config_status status) {
    switch (status) {
        case gvm_3d_config_status::bad_version:
            return "3D配置数据版本号不兼容!";
        case gvm_3d_config_status::bad_size:
            return "3D配置文件的头部结构定义大小校验错误!";
        case gvm_3d_config_status::no_memory:
            return "3D配置数据内存分配失败!";
        default:
            return nullptr;
    }
}

// The switch has no default; the return after it is reached only by a value outside the
// enumeration.
const char* gvm_3d_config_problem(gvm_3d_config_status status) {
    switch (status) {
        case gvm_3d_config_status::ok:
            return "";
        case gvm_3d_config_status::refused:
            return "is not a 3D configuration (shorter than its header, or without its magic number)";
        case gvm_3d_config_status::bad_version:
            return "is of another version";
        case gvm_3d_config_status::bad_size:
            return "gives its configuration block a wrong size";
        case gvm_3d_config_status::no_memory:
            return "asks for more memory than there is";
        case gvm_3d_config_status::bad_data:
            return "is damaged: its tables are cut short, or a keyframe line is not six numbers in range";
    }
    return "cannot be read";
}

// Clearing the whole record also drops the pointers into the freed storage and makes a second
// release harmless.
void gvm_3d_config_release(gvm_3d_config* config) {
    if (config == nullptr) return;
    ::operator delete(config->storage, std::nothrow);
    *config = gvm_3d_config{};
}

gvm_3d_config_status gvm_3d_config_parse(const uint8_t* data, size_t size, gvm_3d_config* out) {
    gvm_3d_config_release(out);
    // The size test comes before the magic is read, and it also covers the block copy below.
    if (data == nullptr || size < GVM_3D_CONFIG_TABLES || gvm_get_u32(data) != GVM_3D_CONFIG_MAGIC) {
        return gvm_3d_config_status::refused;
    }
    gvm_3d_config c{};
    std::memcpy(c.block, data + GVM_3D_CONFIG_HEADER, GVM_3D_CONFIG_BLOCK);
    if (c.block[GVM_3D_CFG_VERSION] != GVM_3D_CONFIG_VERSION) return gvm_3d_config_status::bad_version;
    if (gvm_get_u32(c.block + GVM_3D_CFG_SIZE) != GVM_3D_CONFIG_BLOCK) return gvm_3d_config_status::bad_size;

    size_t entries = 0;
    for (int kind = 1; kind <= 5; ++kind) {
        c.step_count[kind - 1] = c.block[gvm_3d_config_steps_offset(kind)];
        entries += c.step_count[kind - 1];
    }
    c.detail_count = c.block[GVM_3D_CFG_DETAIL_COUNT];
    entries += c.detail_count;
    size_t frames = 0;
    for (int set = 0; set < 4; ++set) {
        c.keyframe_count[set] = c.block[GVM_3D_CFG_KEYFRAMES1 + set];
        frames += c.keyframe_count[set];
    }
    // The table bytes are rounded up to a multiple of 4 so that the floats behind them are
    // aligned: 5 entries take 10 bytes and the keyframes start at byte 12.
    const size_t table_bytes = (2 * entries + 3) & ~size_t{3};
    c.storage = ::operator new(table_bytes + sizeof(gvm_3d_keyframe) * frames + 4, std::nothrow);
    if (c.storage == nullptr) return gvm_3d_config_status::no_memory;

    auto fail = [&c] {
        ::operator delete(c.storage, std::nothrow);
        return gvm_3d_config_status::bad_data;
    };
    // The subtraction cannot wrap, because size was checked to be at least GVM_3D_CONFIG_TABLES.
    if (size - GVM_3D_CONFIG_TABLES < 2 * entries) return fail();
    auto* tables = static_cast<uint16_t*>(c.storage);
    const uint8_t* p = data + GVM_3D_CONFIG_TABLES;
    for (size_t i = 0; i < entries; ++i) tables[i] = gvm_get_u16(p + 2 * i);
    const uint16_t* next = tables;
    // The tables follow in kind order 1 to 5, although the block stores the count of kind 2 before
    // that of kind 1. An empty table gets the same pointer as its successor, so the count must be
    // consulted.
    for (int kind = 0; kind < 5; ++kind) {
        c.steps[kind] = next;
        next += c.step_count[kind];
    }
    c.detail = next;

    auto* keyframes = reinterpret_cast<gvm_3d_keyframe*>(static_cast<uint8_t*>(c.storage) + table_bytes);
    const char* text = reinterpret_cast<const char*>(p + 2 * entries);
    const char* end = reinterpret_cast<const char*>(data + size);
    gvm_3d_keyframe* k = keyframes;
    // One cursor runs through all sets: with counts 2, 0, 3, 1 they start at keyframes 0, 2, 2 and
    // 5. Text after the last expected line is not looked at.
    for (int set = 0; set < 4; ++set) {
        c.keyframes[set] = k;
        for (int i = 0; i < c.keyframe_count[set]; ++i, ++k) {
            if (!read_keyframe(text, end, k)) return fail();
        }
    }
    *out = c;
    return gvm_3d_config_status::ok;
}

gvm_3d_config_status gvm_3d_config_read(std::FILE* f, gvm_3d_config* out) {
    gvm_3d_config_release(out);
    if (f == nullptr || std::fseek(f, 0, SEEK_SET) != 0) return gvm_3d_config_status::refused;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n = 0;
    // Reading stops once the limit is passed, so an oversized file costs at most one chunk more
    // than k_max_file. A file of exactly that size is still accepted.
    while (bytes.size() <= k_max_file && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (bytes.size() > k_max_file) return gvm_3d_config_status::bad_data;
    return gvm_3d_config_parse(bytes.data(), bytes.size(), out);
}

gvm_3d_config_status gvm_3d_config_read_file(const char* path, gvm_3d_config* out) {
    gvm_3d_config_release(out);
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return gvm_3d_config_status::refused;
    const gvm_3d_config_status s = gvm_3d_config_read(f, out);
    std::fclose(f);
    return s;
}

bool gvm_3d_config_library_name(const gvm_3d_config& config, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return false;
    out[0] = 0;
    if (config.storage == nullptr) return false;
    const uint8_t* field = config.block + GVM_3D_LIBRARY_NAME_OFFSET;
    // The terminator must fit as well: a name of 5 characters needs an out_size of 6. Running out
    // of room, a missing terminator or a non-ASCII unit ends at the bottom, where the partial copy
    // is blanked.
    for (size_t i = 0; i < GVM_3D_LIBRARY_NAME_UNITS && i < out_size; ++i) {
        const uint16_t u = gvm_get_u16(field + 2 * i);
        if (u == 0) {
            out[i] = 0;
            // An empty name is reported as false too, with out holding "".
            return i > 0;
        }
        if (u >= 0x80) break;
        out[i] = static_cast<char>(u);
    }
    out[0] = 0;
    return false;
}
