/*
 * Sorts typed points and named points into grid parcels and encodes one single-layer data set per
 * parcel into the model. Both functions group pointers to the caller's records by parcel id, then
 * build, encode and store parcel by parcel in ascending id. They differ in how a position is
 * stored and in how much of the parcel's former content survives. An error stops the run with the
 * parcels before it already in the model; empty input changes nothing.
 */
#include "tools/mapbuild/lib/point_object_builder.h"

#include <map>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/point_objects.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

int32_t mapbuild_add_point_objects(const std::vector<mapbuild_point_object>& objects, mapbuild_model* model,
                                   std::string* error) {
    std::map<uint32_t, std::vector<const mapbuild_point_object*>> by_parcel;
    // The map holds pointers into the caller's vector, and members of a parcel keep their input
    // order.
    for (const auto& o : objects)
        by_parcel[static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, o.at.x, o.at.y))].push_back(&o);
    for (const auto& [parcel, members] : by_parcel) {
        mapbuild_data_set d;
        gvm_mdb_grid_parcel_rect(parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
        mapbuild_layer layer{0, GVM_ELEM_POINT_OBJECT, 0, 0, {}};
        for (const mapbuild_point_object* o : members) {
            mapbuild_element e;
            e.code = o->kind;
            // The position goes in as plain map coordinates, unlike the named points below, which
            // are converted against the parcel's rectangle.
            e.x = o->at.x;
            e.y = o->at.y;
            e.extra = o->attributes;
            // A negative direction is tested before the remainder is taken, so it becomes the
            // any-direction mark; 370 becomes 10.
            e.value1 =
                o->direction < 0 ? GVM_MDB_POINT_OBJECT_ANY_DIRECTION : static_cast<uint16_t>(o->direction % 360);
            e.value2 = o->value;
            e.name = o->name;
            layer.elements.push_back(std::move(e));
        }
        d.layers.push_back(std::move(layer));
        std::vector<uint8_t> bytes = mapbuild_data_set_bytes(d);
        if (bytes.empty()) {
            *error = "the point objects of parcel " + std::to_string(parcel) + " do not fit one data set";
            return -1;
        }
        // Assigns the whole slot list, so other slots the parcel had go too.
        model->classes[3].parcels[parcel] = {std::move(bytes)};
    }
    return 0;
}

int32_t mapbuild_add_named_points(const std::vector<mapbuild_named_point>& points, int32_t level, mapbuild_model* model,
                                  std::string* error) {
    std::map<uint32_t, std::vector<const mapbuild_named_point*>> by_parcel;
    for (const auto& p : points)
        by_parcel[static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, p.at.x, p.at.y))].push_back(&p);
    for (const auto& [parcel, members] : by_parcel) {
        mapbuild_data_set d;
        gvm_mdb_grid_parcel_rect(parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
        mapbuild_layer layer{0, 4, 0, 0, {}};
        for (const mapbuild_named_point* p : members) {
            mapbuild_element e;
            e.code = p->code;
            // The conversion needs the parcel's rectangle, so the rectangle call above has to come
            // first.
            e.points = {mapbuild_store_point(p->at.x, p->at.y, d.min_x, d.min_y, d.max_x, d.max_y)};
            e.name = p->name;
            e.extra = p->extra;
            layer.elements.push_back(std::move(e));
        }
        d.layers.push_back(std::move(layer));
        std::vector<uint8_t> bytes = mapbuild_data_set_bytes(d);
        if (bytes.empty()) {
            *error = "the named points of parcel " + std::to_string(parcel) + " do not fit one data set";
            return -1;
        }
        auto& slots = model->classes[0].parcels[parcel];
        // Grows the list only when it is short, so slot 0 and slots past 1 keep their bytes; a new
        // parcel gets an empty slot 0.
        if (slots.size() < 2) slots.resize(2);
        slots[1] = std::move(bytes);
    }
    return 0;
}
