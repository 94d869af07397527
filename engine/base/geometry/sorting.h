#pragma once
#include <cstdint>

// The engine's own in-place quicksort of fixed-size records and a binary
// search with a caller context.  The sort is not stable; the order of equal
// keys is the one its partition produces, which lists shown on screen
// (labels, search hits) rely on.  Nothing is allocated: pending ranges wait
// on a 30-entry stack in the sort's frame.

using gvm_compare_fn = int (*)(const void* a, const void* b);
using gvm_compare_ctx_fn = int (*)(void* context, const void* a, const void* b);

// Nothing happens when base or compare is null, count < 2 or size < 1.
void gvm_sys_qsort(void* base, int32_t count, int32_t size, gvm_compare_fn compare);
void gvm_sys_qsort_ctx(void* base, int32_t count, int32_t size, gvm_compare_ctx_fn compare, void* context);

// The short-range sort of lo .. hi (both inclusive): the first of equal
// maxima goes to the end, repeatedly.
void gvm_sys_qsort_short(char* lo, char* hi, int32_t size, gvm_compare_fn compare);
void gvm_sys_qsort_short_ctx(char* lo, char* hi, int32_t size, gvm_compare_ctx_fn compare, void* context);

// Exchanges two records byte by byte; nothing when they are the same or
// size is 0.
void gvm_sys_swap_bytes(char* a, char* b, int32_t size);

// Address of an element matching key (compare(context, key, element) == 0)
// or null; null without a comparison for an empty array.
void* gvm_sys_bsearch_ctx(const void* key, const void* base, int32_t count, int32_t size, gvm_compare_ctx_fn compare,
                          void* context);
