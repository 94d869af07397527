#pragma once
// The shell's memory arena: every long-lived block of the shell and the
// screens comes from `AllocMemory`, which draws from reserved pages, from a
// 24 MB bump arena or from the heap as the configured memory mode says.
#include <cstddef>
#include <cstdint>

constexpr size_t GVM_ARENA_SIZE = 0x1800000;

void* AllocMemory(size_t size);
void gvm_hmi_free_memory(void* block);
void* gvm_hmi_alloc(size_t size);
void gvm_hmi_free(void* block);

void* gvm_hmi_reserve_pages(size_t size);
int gvm_hmi_arena_map(size_t size);
void gvm_hmi_arena_unmap();
void* gvm_hmi_arena_alloc(size_t size);
void gvm_hmi_arena_release();

// What the arena holds now, for the memory screens and the tests.
struct gvm_arena_info {
    void* view;          // null while unmapped
    size_t used;         // bytes handed out since the mapping
    uint16_t use_count;  // blocks handed out and not yet released
};
gvm_arena_info gvm_hmi_arena_info();
