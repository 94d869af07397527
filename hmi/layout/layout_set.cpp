// The one layout variable set of the program, and the lookups over the
// generated tables.
#include <cstring>
#include <vector>

#include "hmi/layout/layout.h"

namespace {
// Holds the two records that table runs fill and screens read, and looks things up in the
// generated tables. A run finds its table by name and writes both records, while the other lookups
// change nothing. A field number is an index into GVM_LAYOUT_FIELDS, and a table's assigned and
// kept lists use the same numbering.
gvm_layout_set g_set{};
gvm_layout_apart g_apart{};
}  // namespace

gvm_layout_set& gvm_hmi_layout_set() { return g_set; }
gvm_layout_apart& gvm_hmi_layout_apart() { return g_apart; }

const gvm_layout_field_info* gvm_layout_fields(size_t* count) {
    if (count) *count = GVM_LAYOUT_FIELD_COUNT;
    return GVM_LAYOUT_FIELDS;
}

const gvm_layout_group_info* gvm_layout_groups(size_t* count) {
    if (count) *count = GVM_LAYOUT_GROUP_COUNT;
    return GVM_LAYOUT_GROUPS;
}

const gvm_layout_table_info* gvm_layout_tables(size_t* count) {
    if (count) *count = GVM_LAYOUT_TABLE_COUNT;
    return GVM_LAYOUT_TABLES;
}

const gvm_layout_rule_count* gvm_layout_rule_checks(size_t* count) {
    if (count) *count = GVM_LAYOUT_RULE_CHECK_COUNT;
    return GVM_LAYOUT_RULE_CHECKS;
}

const gvm_layout_table_info* gvm_layout_find_table(const char* name) {
    if (!name) return nullptr;
    for (size_t t = 0; t < GVM_LAYOUT_TABLE_COUNT; ++t)
        if (!std::strcmp(GVM_LAYOUT_TABLES[t].name, name)) return &GVM_LAYOUT_TABLES[t];
    return nullptr;
}

// Marks each field the table assigns or deliberately keeps, then fails on the first field of the
// family left unmarked. A family name that no field carries therefore counts as complete.
bool gvm_layout_family_complete(const gvm_layout_table_info& t, const char* family) {
    if (!family) return false;
    std::vector<bool> covered(GVM_LAYOUT_FIELD_COUNT, false);
    for (size_t i = 0; i < t.assigned_count; ++i) covered[t.assigned[i].field] = true;
    for (size_t i = 0; i < t.kept_count; ++i) covered[t.kept[i]] = true;
    for (size_t f = 0; f < GVM_LAYOUT_FIELD_COUNT; ++f)
        if (!covered[f] && !std::strcmp(GVM_LAYOUT_FIELDS[f].family, family)) return false;
    return true;
}

// A size of 0 or less counts as one pixel, so a bare corner must itself lie on the screen.
bool gvm_layout_on_screen(int x, int y, int w, int h, bool zone, int width, int height) {
    const int ew = w > 0 ? w : 1, eh = h > 0 ? h : 1;
    if (x < 0 || y < 0) return false;
    if (!zone) return x + ew <= width && y + eh <= height;
    // A zone needs only half its extent, rounded up, inside the right and bottom edges: 41 wide on
    // an 800 screen, it passes at x 779 (779 + 21 = 800) and fails at 780.
    return x + (ew + 1) / 2 <= width && y + (eh + 1) / 2 <= height;
}

int64_t gvm_layout_field_value(const gvm_layout_set& set, const gvm_layout_apart& apart, size_t field) {
    if (field >= GVM_LAYOUT_FIELD_COUNT) return 0;
    const gvm_layout_field_info& f = GVM_LAYOUT_FIELDS[field];
    // The offset counts from the start of whichever record holds the field, so the base must be
    // chosen by the apart flag.
    const auto* base = f.apart ? reinterpret_cast<const uint8_t*>(&apart) : reinterpret_cast<const uint8_t*>(&set);
    const uint8_t* p = base + f.offset;
    switch (f.type) {
        case GVM_LAYOUT_I16: {
            int16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case GVM_LAYOUT_U16: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case GVM_LAYOUT_U8:
            return *p;
        // Every remaining type is read as four unsigned bytes, so a set top bit gives a large
        // positive result, unlike the signed 16-bit case.
        default: {
            uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
}

int gvm_hmi_run_layout_table(const char* name, const gvm_layout_input& in) {
    const gvm_layout_table_info* t = gvm_layout_find_table(name);
    if (!t) return 0;
    // Writes go straight into the shared records, so references taken earlier see the new values.
    t->run(in, g_set, g_apart);
    return 1;
}
