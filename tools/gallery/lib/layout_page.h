#pragma once
// The gallery's `layouts` page: the layout variable set of a table drawn
// over a skin of the kit, one frame per layout group, and the
// coverage of the tables.
#include <cstdint>
#include <string>
#include <vector>

namespace gallery {

struct layout_page_options {
    std::string kit;                    // the data kit folder (its RES_<w>x<h>_H folders)
    std::string table = "all";          // "WxH" or "all"
    std::vector<int> skins;             // skins to load; empty: skin 1
    std::vector<std::string> families;  // only groups of these families; empty: every family
    std::string out;                    // folder of the frames
    bool coverage = false;
};

// One line of the coverage: per table and family the fields the table was
// given, derived by the placing rules, filled where none was given, kept
// unassigned on purpose (a `-` row), missing, and the positioned elements
// that lie off the screen.
struct coverage_line {
    std::string table;
    std::string family;
    int given = 0, rule = 0, gap = 0, kept = 0, missing = 0, off_screen = 0;
};

struct layout_page_result {
    std::vector<std::string> frames;  // PNG files written
    std::vector<coverage_line> coverage;
    // With coverage and chosen families: each missing field and each
    // element off the screen (in any of the variants of fields 36 and 72)
    // by name ("480x240 MapButtonsLayout.gps_x"),
    // those placed by given values apart (they stand as given), and the
    // elements of one record that overlap: those the screens' design does
    // not allow (gvm_layout_overlaps_by_design, hmi/layout/layout_elements.h),
    // and for review those it allows, each with its reason.
    std::vector<std::string> missing, off_screen, given_off_screen, overlaps, overlaps_by_design;
};

// Runs the page: false with `error` set when the kit or table is unusable.
bool run_layout_page(const layout_page_options& o, layout_page_result* result, std::string* error);

}  // namespace gallery
