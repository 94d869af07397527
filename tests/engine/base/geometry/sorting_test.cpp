/*
 * Pins the results of two quicksort entry points and a binary search that work on raw elements
 * through a comparison callback. Each record carries its starting index, so a test can see where
 * equal keys end up and whether records were lost or mixed. The sort is not stable, yet its order
 * of equal keys is treated as part of its contract. The context forms pass a caller's pointer
 * through to the callback, which these tests use to count comparisons.
 */
#include "engine/base/geometry/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// key alone decides the order; id is the starting position. The fields take 13 bytes, which 4-byte
// alignment of int32_t rounds up to an element size of 16.
struct Record {
    int32_t key;
    int32_t id;
    char pad[5];  // an odd record size
};

int by_key(const void* a, const void* b) {
    const auto* x = static_cast<const Record*>(a);
    const auto* y = static_cast<const Record*>(b);
    // Comparing instead of subtracting avoids overflow for keys far apart, such as INT32_MIN and
    // 1; the random keys below cover the whole int32_t range.
    return (x->key > y->key) - (x->key < y->key);
}

int by_key_ctx(void* ctx, const void* a, const void* b) {
    // ctx must point to an int, since it is incremented before every comparison.
    ++*static_cast<int*>(ctx);
    return by_key(a, b);
}

std::vector<Record> records(const std::vector<int32_t>& keys) {
    std::vector<Record> v;
    for (size_t i = 0; i < keys.size(); ++i) {
        v.push_back({keys[i], static_cast<int32_t>(i), {}});
    }
    return v;
}

std::vector<int32_t> ids(const std::vector<Record>& v) {
    std::vector<int32_t> out;
    for (const auto& r : v) out.push_back(r.id);
    return out;
}

TEST(Quicksort, EqualKeysFollowThePartitionOrder) {
    // Eight records go to the short sort alone: the first of equal maxima
    // moves to the end each round.
    auto eight = records(std::vector<int32_t>(8, 5));
    // Round one swaps ids 0 and 7, giving 7 1 2 3 4 5 6 0. Round two swaps the new front, 7, with
    // the 6 in the seventh place, and so on until 1 2 3 4 5 6 7 0 is left.
    gvm_sys_qsort(eight.data(), 8, sizeof(Record), by_key);
    EXPECT_EQ(ids(eight), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0}));
    // Nine take one partition step first, which leaves equal keys in place.
    auto nine = records(std::vector<int32_t>(9, 5));
    gvm_sys_qsort(nine.data(), 9, sizeof(Record), by_key);
    // Had a run of two or more of these equal keys reached the short sort, its first id would have
    // moved to the end of the run.
    EXPECT_EQ(ids(nine), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    auto three = records({1, 1, 1});
    gvm_sys_qsort(three.data(), 3, sizeof(Record), by_key);
    EXPECT_EQ(ids(three), (std::vector<int32_t>{1, 2, 0}));
}

// Lists with equal keys show on screen in the order the partition leaves
// them; these orders were worked out by hand from the partition steps.
TEST(Quicksort, MixedKeysPinTheEqualKeyOrder) {
    struct row {
        std::vector<int32_t> keys;
        std::vector<int32_t> ids;
    };
    // All three rows hold more than eight records, so each takes at least one partition step. In
    // the first, ids 2, 3, 5 and 7 hold key 1 and come out as 5 2 3 7, while ids 0 and 1 of key 2
    // even swap their order.
    const row rows[] = {
        {{2, 2, 1, 1, 2, 1, 2, 1, 2}, {5, 2, 3, 7, 4, 6, 1, 0, 8}},
        {{3, 1, 2, 1, 3, 2, 1, 2, 3, 1}, {1, 6, 3, 9, 5, 7, 2, 8, 0, 4}},
        {{5, 3, 5, 1, 3, 5, 3, 1, 5, 3, 1, 5}, {7, 3, 10, 4, 6, 9, 1, 8, 2, 5, 0, 11}},
    };
    for (const row& r : rows) {
        auto plain = records(r.keys);
        gvm_sys_qsort(plain.data(), static_cast<int32_t>(plain.size()), sizeof(Record), by_key);
        EXPECT_EQ(ids(plain), r.ids) << r.keys.size();
        auto with_context = records(r.keys);
        int calls = 0;
        gvm_sys_qsort_ctx(with_context.data(), static_cast<int32_t>(with_context.size()), sizeof(Record), by_key_ctx,
                          &calls);
        EXPECT_EQ(ids(with_context), r.ids) << r.keys.size();
    }
}

TEST(Quicksort, SortsAnyInputIntoAPermutation) {
    // The fixed seed gives the same inputs on every run.
    std::mt19937 rng(11);
    std::vector<std::vector<int32_t>> inputs;
    // 7, 8, 9 and 10 surround the size at which the short sort hands over to partitioning; 0 and 1
    // leave nothing to sort.
    for (int n : {0, 1, 2, 7, 8, 9, 10, 31, 100, 1000, 20000}) {
        std::vector<int32_t> k(n);
        std::iota(k.begin(), k.end(), 0);
        inputs.push_back(k);                                           // sorted
        inputs.push_back(std::vector<int32_t>(k.rbegin(), k.rend()));  // reversed
        std::vector<int32_t> organ(n);
        // Rises and then falls: seven keys become 0 1 2 3 3 2 1, with the largest in the middle.
        for (int i = 0; i < n; ++i) organ[i] = std::min(i, n - i);
        inputs.push_back(organ);
        std::vector<int32_t> few(n);
        // Three distinct keys give long runs of duplicates.
        for (auto& x : few) x = static_cast<int32_t>(rng() % 3);
        inputs.push_back(few);
        std::vector<int32_t> any(n);
        for (auto& x : any) x = static_cast<int32_t>(rng());
        inputs.push_back(any);
    }
    for (const auto& keys : inputs) {
        auto v = records(keys);
        int calls = 0;
        gvm_sys_qsort_ctx(v.data(), static_cast<int32_t>(v.size()), sizeof(Record), by_key_ctx, &calls);
        ASSERT_TRUE(std::is_sorted(v.begin(), v.end(), [](const Record& a, const Record& b) { return a.key < b.key; }))
            << keys.size();
        // Ordered keys alone would not reveal a lost or doubled record. The sorted ids must be
        // exactly 0 to n - 1, and each key must still belong to its id, which shows that records
        // moved whole.
        auto seen = ids(v);
        std::sort(seen.begin(), seen.end());
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int32_t>(i));
        for (const auto& r : v) ASSERT_EQ(r.key, keys[r.id]);
        auto plain = records(keys);
        gvm_sys_qsort(plain.data(), static_cast<int32_t>(plain.size()), sizeof(Record), by_key);
        EXPECT_EQ(ids(plain), ids(v)) << "both forms partition alike";
    }
}

TEST(Quicksort, RefusesBadArguments) {
    auto v = records({3, 2, 1});
    // A null array, null callback, negative count, zero size or single element must leave the
    // records alone. A sort that ran would turn ids 0 1 2 into 2 1 0.
    gvm_sys_qsort(nullptr, 3, sizeof(Record), by_key);
    gvm_sys_qsort(v.data(), 3, sizeof(Record), nullptr);
    gvm_sys_qsort(v.data(), -3, sizeof(Record), by_key);
    gvm_sys_qsort(v.data(), 3, 0, by_key);
    gvm_sys_qsort(v.data(), 1, sizeof(Record), by_key);
    EXPECT_EQ(ids(v), (std::vector<int32_t>{0, 1, 2}));
    char a[3] = {1, 2, 3};
    // Swapping a range with itself must keep it, which a swap built on exclusive-or would zero.
    // Length 0 does nothing, so only the last call shows: 1 2 3 becomes 3 2 1.
    gvm_sys_swap_bytes(a, a, 3);
    gvm_sys_swap_bytes(a, a + 1, 0);
    gvm_sys_swap_bytes(a, a + 2, 1);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[2], 1);
}

// The key is the first argument and the element the second. The sign steers the search, so
// exchanging them would send it to the wrong half.
int key_vs_int(void* ctx, const void* key, const void* elem) {
    ++*static_cast<int*>(ctx);
    const int32_t k = *static_cast<const int32_t*>(key);
    const int32_t e = *static_cast<const int32_t*>(elem);
    return (k > e) - (k < e);
}

TEST(BinarySearch, FindsEveryElementAndNothingElse) {
    for (int32_t n = 1; n <= 40; ++n) {
        std::vector<int32_t> v(n);
        for (int32_t i = 0; i < n; ++i) v[i] = i * 2;
        // The elements are the even numbers below 2n, so k also tries values below the first,
        // between neighbours and past the last. For n = 3, 4 must hit v[2], while 6 is even but
        // absent.
        for (int32_t k = -1; k <= 2 * n; ++k) {
            int calls = 0;
            void* hit = gvm_sys_bsearch_ctx(&k, v.data(), n, sizeof(int32_t), key_vs_int, &calls);
            if (k >= 0 && k % 2 == 0 && k < 2 * n) {
                ASSERT_EQ(hit, &v[k / 2]) << n << " " << k;
            } else {
                ASSERT_EQ(hit, nullptr) << n << " " << k;
            }
            // Halving 40 elements takes about six comparisons; the limit of 8 would catch a linear
            // scan.
            ASSERT_LE(calls, 8);
        }
    }
}

TEST(BinarySearch, EdgeCounts) {
    int32_t one = 7;
    int32_t key = 7;
    int calls = 0;
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, &one, 1, 4, key_vs_int, &calls), &one);
    // A single element is compared once, whether it matches or not.
    EXPECT_EQ(calls, 1);
    key = 8;
    calls = 0;
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, &one, 1, 4, key_vs_int, &calls), nullptr);
    EXPECT_EQ(calls, 1);
    calls = 0;
    // An empty array, null base, zero element size or null callback gives null before any
    // comparison, hence the count of 0 at the end.
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, &one, 0, 4, key_vs_int, &calls), nullptr);
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, nullptr, 1, 4, key_vs_int, &calls), nullptr);
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, &one, 1, 0, key_vs_int, &calls), nullptr);
    EXPECT_EQ(gvm_sys_bsearch_ctx(&key, &one, 1, 4, nullptr, &calls), nullptr);
    EXPECT_EQ(calls, 0);
}

}  // namespace
