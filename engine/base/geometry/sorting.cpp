/*
 * Sorts arrays of fixed-size records in place and searches sorted ones. The public sort functions
 * check their arguments and hand over to one quicksort template, which splits long ranges around a
 * median-of-three pivot and leaves short ones to a selection sort. A callback with a context is
 * wrapped in a lambda, so both callback forms make the same comparisons and swaps. Records are
 * moved as raw bytes, so their type must allow that.
 */
#include "engine/base/geometry/sorting.h"

#include <array>
#include <utility>

namespace {

constexpr int32_t k_short_sort_max = 8;
// The range kept in hand is at most half the one before, and ranges of 8 or fewer are not split,
// so a 32-bit count needs at most 28 entries.
constexpr int k_stack_depth = 30;

// Finds the largest record, swaps it to the end and shortens the range by one. 3, 1, 2 becomes 2,
// 1, 3 and then 1, 2, 3. The strict comparison picks the first of equal maxima, which fixes the
// order of equal keys.
template <typename Compare>
void short_sort(char* lo, char* hi, int32_t size, Compare cmp) {
    while (hi > lo) {
        char* max = lo;
        for (char* p = lo + size; p <= hi; p += size) {
            if (cmp(p, max) > 0) {
                max = p;
            }
        }
        gvm_sys_swap_bytes(max, hi, size);
        hi -= size;
    }
}

template <typename Compare>
void quick_sort(char* base, int32_t count, int32_t size, Compare cmp) {
    std::array<std::pair<char*, char*>, k_stack_depth> stack{};
    int depth = 0;
    // Cannot fill up for 32-bit counts; sorting the range at once keeps
    // the result right should it ever happen.
    auto push = [&](char* a, char* b) {
        if (depth < k_stack_depth) {
            stack[depth++] = {a, b};
        } else {
            short_sort(a, b, size, cmp);
        }
    };
    char* lo = base;
    // Formed in 64 bits, as count times size can pass the 32-bit range.
    char* hi = base + static_cast<int64_t>(count - 1) * size;
    for (;;) {
        const int64_t n = (hi - lo) / size + 1;
        bool next_range = false;
        if (n <= k_short_sort_max) {
            short_sort(lo, hi, size, cmp);
            next_range = true;
        } else {
            char* mid = lo + (n / 2) * size;
            // Orders the first, middle and last record so that their median sits at mid and serves
            // as the pivot.
            if (cmp(lo, mid) > 0) gvm_sys_swap_bytes(lo, mid, size);
            if (cmp(lo, hi) > 0) gvm_sys_swap_bytes(lo, hi, size);
            if (cmp(mid, hi) > 0) gvm_sys_swap_bytes(mid, hi, size);

            char* lg = lo;
            char* hg = hi;
            for (;;) {
                // The upward scan is split in two so that the pivot is not compared with itself.
                // If the first loop stops below mid on a larger record, the second is skipped.
                if (mid > lg) {
                    do {
                        lg += size;
                    } while (lg < mid && cmp(lg, mid) <= 0);
                }
                if (mid <= lg) {
                    do {
                        lg += size;
                    } while (lg <= hi && cmp(lg, mid) <= 0);
                }
                do {
                    hg -= size;
                } while (hg > mid && cmp(hg, mid) > 0);
                if (hg < lg) {
                    break;
                }
                gvm_sys_swap_bytes(lg, hg, size);
                // The swap has just moved the pivot record to lg, so mid has to follow it;
                // otherwise later comparisons would use the wrong record.
                if (mid == hg) {
                    mid = lg;
                }
            }
            // Elements equal to the pivot stay out of the lower range.
            hg += size;
            // Steps down over records equal to the pivot, first above mid and then below it. What
            // lies between hg and lg is then in its final place. With nine equal keys hg ends at
            // lo and lg beyond hi, so one pass finishes the range.
            if (mid < hg) {
                do {
                    hg -= size;
                } while (hg > mid && cmp(hg, mid) == 0);
            }
            if (mid >= hg) {
                do {
                    hg -= size;
                } while (hg > lo && cmp(hg, mid) == 0);
            }
            // The larger range waits on the stack; the smaller goes first,
            // so the stack never holds more than log2(count) ranges.
            if (hg - lo >= hi - lg) {
                // A range of one record is already sorted and is not pushed.
                if (lo < hg) push(lo, hg);
                if (lg < hi) {
                    lo = lg;
                } else {
                    next_range = true;
                }
            } else {
                if (lg < hi) push(lg, hi);
                if (lo < hg) {
                    hi = hg;
                } else {
                    next_range = true;
                }
            }
        }
        if (next_range) {
            // No range is waiting, so the whole array is sorted.
            if (depth == 0) {
                return;
            }
            --depth;
            lo = stack[depth].first;
            hi = stack[depth].second;
        }
    }
}

}  // namespace

void gvm_sys_swap_bytes(char* a, char* b, int32_t size) {
    if (a == b) {
        return;
    }
    for (int32_t i = 0; i < size; ++i) {
        std::swap(a[i], b[i]);
    }
}

// Arguments are not checked here. With lo below hi, a size of 0 would keep the scan from advancing
// and it would never end.
void gvm_sys_qsort_short(char* lo, char* hi, int32_t size, gvm_compare_fn compare) {
    short_sort(lo, hi, size, compare);
}

void gvm_sys_qsort_short_ctx(char* lo, char* hi, int32_t size, gvm_compare_ctx_fn compare, void* context) {
    short_sort(lo, hi, size, [&](const void* a, const void* b) { return compare(context, a, b); });
}

void gvm_sys_qsort(void* base, int32_t count, int32_t size, gvm_compare_fn compare) {
    if (base == nullptr || compare == nullptr || count < 2 || size < 1) {
        return;
    }
    quick_sort(static_cast<char*>(base), count, size, compare);
}

void gvm_sys_qsort_ctx(void* base, int32_t count, int32_t size, gvm_compare_ctx_fn compare, void* context) {
    if (base == nullptr || compare == nullptr || count < 2 || size < 1) {
        return;
    }
    quick_sort(static_cast<char*>(base), count, size,
               [&](const void* a, const void* b) { return compare(context, a, b); });
}

// The array must be in ascending order under the same comparison. Among equal elements it returns
// the first one probed, not the first in the array: for three equal ones that is the middle.
void* gvm_sys_bsearch_ctx(const void* key, const void* base, int32_t count, int32_t size, gvm_compare_ctx_fn compare,
                          void* context) {
    if (base == nullptr || count <= 0 || size <= 0 || compare == nullptr) {
        return nullptr;
    }
    // Indices rather than pointers: the upper bound may step below the
    // first element.
    const auto* bytes = static_cast<const char*>(base);
    auto at = [&](int64_t i) { return const_cast<char*>(bytes + i * size); };
    int64_t lo = 0;
    int64_t hi = count - 1;
    int64_t n = count;
    while (lo <= hi) {
        const int64_t half = n / 2;
        // One element is left, so a single comparison decides.
        if (half == 0) {
            if (n != 0 && compare(context, key, at(lo)) == 0) {
                return at(lo);
            }
            return nullptr;
        }
        const bool odd = (n & 1) != 0;
        // n is the number of elements in lo .. hi. An even n probes the lower of the two middle
        // ones: 6 leaves 2 below and 3 above, while 7 leaves 3 on either side. The updates of n
        // below must match this split.
        const int64_t mid = lo + (odd ? half : half - 1);
        const int r = compare(context, key, at(mid));
        if (r == 0) {
            return at(mid);
        }
        if (r < 0) {
            hi = mid - 1;
            n = odd ? half : half - 1;
        } else {
            lo = mid + 1;
            n = half;
        }
    }
    return nullptr;
}
