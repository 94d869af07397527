#pragma once
// How the tags of OpenStreetMap ways, nodes and relations read for the road
// model: which ways are car roads and their class (the classes of the
// shared road lists: motorway 0, trunk 1, primary 2, secondary 3, tertiary
// 4, residential, unclassified and road 5, living street and service 6; a
// *_link way takes its road's class), one-way code, speed, name, route
// number, form, minor-road bits and signposts; exit numbers of motorway
// junctions; turn restrictions that bind cars.
#include <cstdint>
#include <osmium/osm/tag.hpp>
#include <string>
#include <vector>

enum mapbuild_osm_way_use : int32_t {
    MAPBUILD_OSM_NOT_A_ROAD = 0,  // no car road's class
    MAPBUILD_OSM_CAR_ROAD = 1,
    MAPBUILD_OSM_CLOSED = 2,  // access no or private
    MAPBUILD_OSM_AREA = 3,    // area=yes
};

struct mapbuild_osm_way_tags {
    uint8_t road_class = 0;
    // 1 along the way (yes, 1, true; roundabouts and motorways unless told
    // otherwise), 2 against it (-1, reverse), 0 both ways.
    uint8_t oneway = 0;
    uint8_t speed = 0;    // maxspeed in km/h (mph converted), else the class's speed
    uint8_t form = 0;     // mapbuild_link_form
    uint8_t minor = 0;    // service roads and alleys (mapbuild_road::minor)
    std::u16string name;  // the name, else the route number
    std::u16string ref;   // the route number
    // The signpost of each travel direction (one part for a one-way road,
    // two for a two-way road: along and against the way), from the
    // destination tags: "REF(DESTINATION,...);DESTINATION".
    std::vector<std::u16string> sign;
    bool bridge = false, tunnel = false;
    int32_t names_cut = 0;  // name and route number cut to 63 characters
};

// The class's speed in km/h when a way states none.
uint8_t mapbuild_osm_class_speed(uint8_t road_class);

// Reads a way's tags; *out is filled for a car road only.
mapbuild_osm_way_use mapbuild_osm_read_way_tags(const osmium::TagList& tags, mapbuild_osm_way_tags* out);

// A turn restriction that binds cars (restriction:motorcar, else
// restriction; not one that excepts cars): true with *only for only_*,
// false for other vehicles or an unknown kind.
bool mapbuild_osm_restriction_kind(const osmium::TagList& tags, bool* only);

// The exit number of a motorway junction node (the number its ref starts
// with, 1 to 1023, the branch numbers guidance reads), 0 none.
uint16_t mapbuild_osm_exit_number(const osmium::TagList& tags);
