#pragma once
// The positioned elements a table run leaves in the set (each element's
// corner, and its extent from its width and height fields or else its skin
// image), and the elements of one record that overlap.  The gallery draws
// and reviews them; the layout tests hold the tables to them.
//
// Several buttons of one record overlap by design: a label and its mark
// share one place, a panel picture lies under its buttons, the key sets of
// different input methods or the pages of a paged screen are never shown
// together.  Those pairs are declared once, with their reason, in
// k_overlaps_by_design (layout_elements.cpp); every other overlap of two
// buttons a table places is a fault.
#include <string>
#include <vector>

#include "hmi/layout/layout_tables.h"

struct gvm_layout_element {
    std::string record;    // "Group" or "Group#screen"
    std::string group;     // "Group"
    std::string instance;  // "screen", "" for a group without instances
    std::string name;      // "button[9]"
    std::string family;
    std::string x_field;  // the full name of its x field ("Group#screen.button_x[9]")
    int x = 0, y = 0, w = 0, h = 0;
    int image = -1;           // the skin image giving its extent, -1 if none
    bool has_size = false;    // from its size fields or its image
    bool from_image = false;  // the size is its image's
    bool given = true;        // both corner fields were given to the table
    bool zone = false;        // a touch zone nothing draws
};

// The elements whose corner (both x and y) table `t` assigns, with the
// values `set` and `apart` hold after a run of it over `in` (whose skin
// record gives the images' sizes), ordered by record and element name.
std::vector<gvm_layout_element> gvm_layout_elements(const gvm_layout_table_info& t, const gvm_layout_set& set,
                                                    const gvm_layout_apart& apart, const gvm_layout_input& in);

// Whether an element lies within width x height (see gvm_layout_on_screen).
bool gvm_layout_element_on_screen(const gvm_layout_element& e, int width, int height);

// A pair of buttons of one record that may overlap, and why.  `group`, `a`
// and `b` are patterns of a group name (every member screen's record of
// it) and of element names: `*` stands for any run of characters, `|`
// separates alternatives, `%` in both for one run of characters and `[=]`
// in both for one index, the same on both sides ("%_label" and "%_tick":
// high_label over high_tick, not over low_tick; "label[=]" and "mark[=]":
// label 2 over mark 2, not over mark 3).
struct gvm_layout_overlap_rule {
    const char* group;
    const char* a;
    const char* b;
    const char* reason;
};
const gvm_layout_overlap_rule* gvm_layout_overlaps_by_design(size_t* count);

struct gvm_layout_overlap {
    size_t a, b;                         // indices into the element list
    const gvm_layout_overlap_rule* why;  // the declared reason, null for a fault
};

// The pairs of buttons of one record whose rectangles share a pixel, each
// with the rule that allows it if one does.  A button is an element that
// takes the size of its skin image, as a button of a screen's button list
// does; an element sized by fields of its own (a text line, a list area)
// is drawn, not touched, and may lie under buttons.
std::vector<gvm_layout_overlap> gvm_layout_overlaps(const std::vector<gvm_layout_element>& elements);
