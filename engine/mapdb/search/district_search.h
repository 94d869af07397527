#pragma once
// Listings of districts (the district file) and POI categories (the map
// file's category table) for the district and category screens: by parent,
// by mode, by level, filtered and matched by keyword with the name match
// (kind 0 initial letters, 1 GBK substring, 2 UTF-16 substring; a null or
// empty keyword matches every name).
//
// Every listing takes an in/out count: in, the capacity of infos; out, the
// number written.  The infos are cleared first.  A list that is full while
// records remain gives 208 with the infos found so far; damaged records are
// left out.
#include <cstdint>

#include "engine/mapdb/places/districts.h"

// Modes of gvm_srch_districts_by_name in place of a parent code.
enum : int32_t {
    GVM_SRCH_PROVINCES_WITH_DATA = -1,
    GVM_SRCH_ALL_DISTRICTS = -2,
    GVM_SRCH_CHILDLESS_DISTRICTS = -3,
};

// code >= 0: the children of that district; -1 the provinces that have data
// (patch tables, or a POI or crossing index file); -2 every district; -3
// districts without children.  filter: 0 none; 100 or more levels 1 to 3;
// 2 to 99 levels up to the filter; 1 and negative values only districts
// with a centre.  Kind 0 with a keyword ranks the infos by the matched
// initial letter, kept in their score.  0, 1, 202, 205, 208, 211.
int32_t gvm_srch_districts_by_name(int32_t code, const void* keyword, int32_t kind, int32_t filter, int32_t* count,
                                   gvm_district_info* infos);

// Insertion position of a score among n infos sorted by score.
int32_t gvm_srch_district_insert_pos(uint32_t score, const gvm_district_info* infos, int32_t n);

// Categories of one level (the table is grouped by level).  0, 205, 208, 211.
int32_t gvm_srch_districts_by_level(int32_t level, const void* keyword, int32_t kind, int32_t* count,
                                    gvm_district_info* infos);

// Children of a category: code > 0 its children; -1 the top level; -2 every
// category; -3 categories without children (below -3 as -2); 0 nothing.
// exclusion 1 or 2 leaves out the records whose exclusion flag 1 or 2 is
// set.  0, 1, 205, 208, 211.
int32_t gvm_srch_district_children(int32_t code, const void* keyword, int32_t kind, int32_t exclusion, int32_t* count,
                                   gvm_district_info* infos);
