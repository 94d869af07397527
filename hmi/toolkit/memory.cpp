// AllocMemory: reserved pages, the 24 MB bump arena or the heap, as the
// configured memory mode says.
#include "hmi/toolkit/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <unordered_set>

#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/sys_wrappers.h"

// The arena is a private anonymous mapping: the original shared it under a
// system-wide name, but nothing outside this process may map our memory.
namespace {
uint8_t* g_view = nullptr;
uint8_t* g_bump = nullptr;
uint16_t g_uses = 0;

// Blocks of reserved pages are never released; remembering them lets a free
// tell them from heap blocks whatever the memory mode is now.
std::unordered_set<void*>& reserved_blocks() {
    static std::unordered_set<void*> blocks;
    return blocks;
}

bool in_arena(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    return g_view && b >= g_view && b < g_view + GVM_ARENA_SIZE;
}
}  // namespace

void* gvm_hmi_reserve_pages(size_t size) {
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (mprotect(p, size, PROT_READ | PROT_WRITE) != 0) {
        munmap(p, size);
        return nullptr;
    }
    reserved_blocks().insert(p);
    return p;
}

int gvm_hmi_arena_map(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"CreateFileMapping fail", u"", 0);
        return 0;
    }
    g_view = static_cast<uint8_t*>(p);
    return 1;
}

void gvm_hmi_arena_unmap() {
    if (g_view) munmap(g_view, GVM_ARENA_SIZE);
    g_view = nullptr;
}

void* gvm_hmi_arena_alloc(size_t size) {
    if (!g_view && !gvm_hmi_arena_map(GVM_ARENA_SIZE)) return nullptr;
    if (!g_bump) g_bump = g_view;
    size_t left = static_cast<size_t>(g_view + GVM_ARENA_SIZE - g_bump);
    if (size > left) return nullptr;
    uint8_t* block = g_bump;
    g_bump += size;
    g_uses++;
    return block;
}

void gvm_hmi_arena_release() {
    if (g_uses > 0) g_uses--;
    if (g_uses == 0) {
        gvm_hmi_arena_unmap();
        g_bump = nullptr;
    }
}

gvm_arena_info gvm_hmi_arena_info() {
    size_t used = g_view && g_bump ? static_cast<size_t>(g_bump - g_view) : 0;
    return {g_view, used, g_uses};
}

void* AllocMemory(size_t size) {
    int mode = gvm_hmi_config().memory_mode;
    void* p;
    switch (mode % 10) {
        case 0:
            p = gvm_hmi_reserve_pages(size);
            break;
        case 1:
            p = gvm_hmi_arena_alloc(size);
            break;
        default:
            p = std::malloc(size);
            break;
    }
    if (!p && mode / 100 == 1) gvm_hmi_message_box(gvm_hmi_foreground_window(), u"AllocMemory error", u"", 0);
    return p;
}

void gvm_hmi_free_memory(void* block) {
    if (!block) return;
    if (reserved_blocks().count(block)) return;
    if (in_arena(block)) {
        gvm_hmi_arena_release();
        return;
    }
    std::free(block);
}

void* gvm_hmi_alloc(size_t size) { return AllocMemory(size); }

void gvm_hmi_free(void* block) {
    if (block) gvm_hmi_free_memory(block);
}
