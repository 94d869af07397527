#pragma once
// Devices of the OpenGL ES entry library (libgvmgles.so) for the tests: one
// per API, frame format and size, made once per test program (a context
// costs 130-220 ms).  Where EGL cannot make a context the tests skip with a
// message, unless GVM_REQUIRE_GL=1 (CI) makes that a failure.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/base/records/gl_device.h"
#include "engine/render/3d/scene_api.h"

namespace gl_test {

inline bool required() {
    const char* v = std::getenv("GVM_REQUIRE_GL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

inline void* library() {
    static void* handle = dlopen((std::string(GVM_BIN_DIR) + "/libgvmgles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename F>
F entry(const char* name) {
    return library() ? reinterpret_cast<F>(dlsym(library(), name)) : nullptr;
}

// A device of the library: es 1 or 2, bits 16 (RGB565) or 32 (RGBA); null
// when EGL made no context.  The caller makes it current with its init.
inline gvm_gl_device* device(int es, int bits, int width = 160, int height = 96) {
    // The whole device block: the header and the scene state behind it.
    static std::map<std::tuple<int, int, int, int>, std::unique_ptr<uint64_t[]>> made;
    const auto key = std::make_tuple(es, bits, width, height);
    auto found = made.find(key);
    if (found != made.end()) return reinterpret_cast<gvm_gl_device*>(found->second.get());
    const size_t bytes = gvm_3d_device_block_size();
    auto block = std::make_unique<uint64_t[]>(bytes / 8 + 1);
    std::memset(block.get(), 0, bytes);
    auto* d = reinterpret_cast<gvm_gl_device*>(block.get());
    d->header.param_a = static_cast<uint32_t>(es);
    d->header.param_b = static_cast<uint8_t>(bits);
    d->header.frame_width = static_cast<uint16_t>(width);
    d->header.frame_height = static_cast<uint16_t>(height);
    const auto enable = entry<gvm_pxl_enable_fn>("pxl_enable");
    if (enable != nullptr) enable(d);
    if (d->header.init == nullptr) block.reset();
    return reinterpret_cast<gvm_gl_device*>((made[key] = std::move(block)).get());
}

}  // namespace gl_test

// Skips (or, with GVM_REQUIRE_GL=1, fails) a test whose device is null.
#define GVM_NEED_GL(d)                                                                             \
    do {                                                                                           \
        if ((d) == nullptr) {                                                                      \
            if (gl_test::required()) FAIL() << "EGL made no OpenGL ES context (GVM_REQUIRE_GL=1)"; \
            GTEST_SKIP() << "no OpenGL ES context: EGL cannot make one on this machine";           \
        }                                                                                          \
    } while (0)
