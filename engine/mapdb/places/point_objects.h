#pragma once
// Point objects (layer kind 12 of block type 7, the map's point-object
// class): typed points such as cameras, each with an id word, a word, two
// values and a name, found around a point nearest first.
#include <cstdint>

// A point object as the data set stores it (24 bytes): u32 kind, i32 x,
// i32 y, u32 attribute word, u16 direction (0xFFFF any), u16 value, u32
// offset of its UTF-16 name from the start of the parcel data set.
constexpr int32_t GVM_MDB_POINT_OBJECT_SIZE = 24;
// The stored direction of an object that applies in every direction.
constexpr uint16_t GVM_MDB_POINT_OBJECT_ANY_DIRECTION = 0xFFFF;
constexpr uint16_t GVM_ELEM_POINT_OBJECT = 12;
// The radius the search takes, in metres.
constexpr int32_t GVM_MDB_POINT_OBJECT_RADIUS_MIN = 1;
constexpr int32_t GVM_MDB_POINT_OBJECT_RADIUS_MAX = 10000;

// What the caller receives for one point object (the camera record of
// guidance is one of these).
struct gvm_point_object {
    uint32_t kind;  // camera or facility type
    int32_t x;
    int32_t y;
    uint32_t attributes;
    int32_t direction;  // degrees counter-clockwise from east in which it applies; -1 any
    int32_t value;      // a camera's speed limit, km/h
    int32_t distance;   // metres from the query point
    char16_t name[32];  // at most 31 characters
};
static_assert(sizeof(gvm_point_object) == 92);

// The point objects within radius metres (clamped to 1 .. 10000) of the
// point, nearest first, at most capacity of them (the records are cleared
// first): their number, or -1 when engine memory is exhausted.
int32_t gvm_mdb_point_objects_nearby(int32_t x, int32_t y, int32_t radius, gvm_point_object* records, int32_t capacity);
// Where a record of that distance goes among count records sorted by distance.
int32_t gvm_mdb_point_object_insert_pos(int32_t distance, const gvm_point_object* records, int32_t count);
