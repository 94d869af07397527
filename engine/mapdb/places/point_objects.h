#pragma once
// Point objects (layer kind 12 of block type 7, the map's point-object
// class): typed points such as cameras, each with an id word, a word, two
// values and a name, found around a point nearest first.
#include <cstdint>

// A point object as the data set stores it (24 bytes): u32 id word, i32 x,
// i32 y, u32 word, u16 value, u16 value, u32 offset of its UTF-16 name from
// the start of the parcel data set.
constexpr int32_t GVM_MDB_POINT_OBJECT_SIZE = 24;
constexpr uint16_t GVM_ELEM_POINT_OBJECT = 12;
// The radius the search takes, in metres.
constexpr int32_t GVM_MDB_POINT_OBJECT_RADIUS_MIN = 1;
constexpr int32_t GVM_MDB_POINT_OBJECT_RADIUS_MAX = 10000;

// What the caller receives for one point object.
struct gvm_point_object {
    uint32_t id;
    int32_t x;
    int32_t y;
    uint32_t word;
    uint32_t value1;
    uint32_t value2;
    int32_t distance;   // metres
    char16_t name[32];  // at most 31 characters
};
static_assert(sizeof(gvm_point_object) == 92);

// The point objects within radius metres (clamped to 1 .. 10000) of the
// point, nearest first, at most capacity of them (the records are cleared
// first): their number, or -1 when engine memory is exhausted.
int32_t gvm_mdb_point_objects_nearby(int32_t x, int32_t y, int32_t radius, gvm_point_object* records, int32_t capacity);
// Where a record of that distance goes among count records sorted by distance.
int32_t gvm_mdb_point_object_insert_pos(int32_t distance, const gvm_point_object* records, int32_t count);
