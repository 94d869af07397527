#pragma once
// The insertion position of a key among n records sorted by that key
// (ascending): the position of a record with an equal key that the binary
// search meets, or after the records below the key.  The district lists
// (by score), the nearby searches (by distance) and the point objects share
// it; key_at(i) gives record i's key.
#include <cstdint>

template <typename Key, typename KeyAt>
int32_t gvm_mdb_sorted_insert_pos(Key key, int32_t n, KeyAt key_at) {
    if (n <= 0) return 0;
    if (n == 1) return key >= key_at(0) ? 1 : 0;
    int32_t low = 0;
    int32_t high = n - 1;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (middle == low) break;
        const Key k = key_at(middle);
        if (k == key) return middle;
        if (k < key)
            low = middle;
        else
            high = middle;
    }
    if (key > key_at(high)) return high + 1;
    if (key >= key_at(low)) return low + 1;
    return low;
}
