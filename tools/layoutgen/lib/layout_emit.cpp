// The generated sources: the set's declarations, one straight-line run per
// table, the tables' assigned maps and the field table.  The same program
// always gives the same bytes.
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/layoutgen/lib/layout_model.h"

namespace gvm_layoutgen {
namespace {

// An xy field is declared as a pair, but a slot is one half of it, so emit_source replaces xy by
// i16 when it casts an assigned value.
const char* c_type(field_type t) {
    switch (t) {
        case field_type::i16:
            return "int16_t";
        case field_type::u16:
            return "uint16_t";
        case field_type::u8:
            return "uint8_t";
        case field_type::u32:
            return "uint32_t";
        case field_type::xy:
            return "gvm_layout_xy";
    }
    return "int";
}

// For pos and size this names the first half only. emit_source settles those two from the slot's
// part and calls this for the other roles.
const char* role_constant(field_role r) {
    switch (r) {
        case field_role::x:
            return "GVM_LAYOUT_X";
        case field_role::y:
            return "GVM_LAYOUT_Y";
        case field_role::w:
            return "GVM_LAYOUT_W";
        case field_role::h:
            return "GVM_LAYOUT_H";
        case field_role::font:
            return "GVM_LAYOUT_FONT";
        case field_role::colour:
            return "GVM_LAYOUT_COLOUR";
        case field_role::other:
            return "GVM_LAYOUT_OTHER";
        case field_role::pos:
            return "GVM_LAYOUT_X";
        case field_role::size:
            return "GVM_LAYOUT_W";
    }
    return "GVM_LAYOUT_OTHER";
}

// Gives the type of one slot, hence I16 for an xy field, whose halves are both int16_t.
const char* type_constant(field_type t) {
    switch (t) {
        case field_type::i16:
            return "GVM_LAYOUT_I16";
        case field_type::u16:
            return "GVM_LAYOUT_U16";
        case field_type::u8:
            return "GVM_LAYOUT_U8";
        case field_type::u32:
            return "GVM_LAYOUT_U32";
        case field_type::xy:
            return "GVM_LAYOUT_I16";
    }
    return "GVM_LAYOUT_I16";
}

// The member of the record that holds a slot: "Group_770016.field[3]".
std::string member(const program& prog, int slot) {
    // A negative instance, index or part means the slot has none. Group G, instance a, field p,
    // index 2, part 1 gives "G_a.p[2].y". The names must agree with those emit_group_struct
    // declares.
    const slot_info& si = prog.slots[slot];
    const group_decl& g = prog.groups[si.group];
    std::string m = g.name;
    if (si.instance >= 0) m += "_" + g.instances[si.instance];
    m += "." + g.fields[si.field].name;
    if (si.index >= 0) m += "[" + std::to_string(si.index) + "]";
    if (si.part >= 0) m += si.part ? ".y" : ".x";
    return m;
}

// The prefixes are the parameter names in the signature that emit_source writes for each run, so
// they have to change together.
std::string access(const program& prog, int slot) {
    return std::string(prog.groups[prog.slots[slot].group].apart ? "a." : "s.") + member(prog, slot);
}

// The eval function of layout_eval.cpp has its own test for each of these variants; a change here
// must be carried there, or the generator's results stop matching the generated runs.
const char* variant_test(variant_kind v) {
    switch (v) {
        case variant_kind::cfg36:
            return "in.cfg36 == 1";
        case variant_kind::orientation:
            return "in.orientation == 1";
        case variant_kind::cfg87:
            return "in.cfg87 != 0";
        case variant_kind::traffic:
            return "in.traffic != 0";
    }
    return "false";
}

// Writes the expression tree as nested calls, operands first to last. With wide set, for a u32
// target, numbers get a "u" suffix and fields are read without conversion. The target is handed
// down unchanged because a colour anywhere in the tree needs it. A width minus 10 for an i16 field
// becomes gvm_layout_sub(int32_t{in.width}, 10).
void emit_expr(std::ostream& o, const program& prog, const expr& e, bool wide, const std::string& target) {
    auto op = [&](const char* fn) {
        o << fn << "(";
        emit_expr(o, prog, *e.a, wide, target);
        o << ", ";
        emit_expr(o, prog, *e.b, wide, target);
        o << ")";
    };
    switch (e.kind) {
        case expr_kind::number:
            o << e.value << (wide ? "u" : "");
            break;
        case expr_kind::width:
            o << "int32_t{in.width}";
            break;
        case expr_kind::height:
            o << "int32_t{in.height}";
            break;
        case expr_kind::index:
            o << "0";
            break;  // bound away before emitting
        case expr_kind::skin_w:
            o << "gvm_layout_skin_w(in, " << e.value << ")";
            break;
        case expr_kind::skin_h:
            o << "gvm_layout_skin_h(in, " << e.value << ")";
            break;
        case expr_kind::colour:
            // The assigned field is also the last argument, the counterpart of keep in
            // layout_eval.cpp, which is the result when there is no colour table.
            o << "gvm_layout_colour(in, " << e.value << ", " << target << ")";
            break;
        case expr_kind::field:
            // Braces refuse a narrowing conversion, so i16, u16 and u8 fields pass, but a u32
            // field read for a narrower target would stop the generated source from compiling.
            o << (wide ? "" : "int32_t{")
              << access(prog, slot_of(prog, e.ref.group, e.ref.instance, e.ref.field, e.ref.index, e.ref.part))
              << (wide ? "" : "}");
            break;
        case expr_kind::neg:
            o << "gvm_layout_neg(";
            emit_expr(o, prog, *e.a, wide, target);
            o << ")";
            break;
        case expr_kind::add:
            op("gvm_layout_add");
            break;
        case expr_kind::sub:
            op("gvm_layout_sub");
            break;
        case expr_kind::mul:
            op("gvm_layout_mul");
            break;
        case expr_kind::div:
            op("gvm_layout_div");
            break;
        case expr_kind::choose:
            // A choice between 12 and 0 by traffic comes out as (in.traffic != 0 ? 12 : 0),
            // decided when the run executes and not when it is generated.
            o << "(" << variant_test(e.variant) << " ? ";
            emit_expr(o, prog, *e.a, wide, target);
            o << " : ";
            emit_expr(o, prog, *e.b, wide, target);
            o << ")";
            break;
    }
}

// Turns a name such as 800x480 into 800_480. The result is used only after a prefix such as run_,
// so a leading digit is fine. Every x is replaced, so table names must still differ afterwards:
// they name functions and arrays in one namespace.
std::string c_name(const std::string& table) {
    std::string n;
    for (char c : table) n += (c == 'x' || c == 'X') ? '_' : c;
    return n;
}

const char* tag_constant(row_tag t) {
    switch (t) {
        case row_tag::given:
            return "GVM_LAYOUT_GIVEN";
        case row_tag::rule:
            return "GVM_LAYOUT_RULE";
        case row_tag::gap:
            return "GVM_LAYOUT_GAP";
    }
    return "GVM_LAYOUT_GAP";
}

// Declares the group's struct type and then its variables: one named after the group when it has
// no instances, else one for each instance with the instance name appended. Fields keep their
// declared order, which fixes their offsets.
void emit_group_struct(std::ostream& o, const group_decl& g) {
    o << "    // " << g.family;
    if (!g.readers.empty()) {
        o << "; read by";
        for (const std::string& r : g.readers) o << " " << r;
    }
    o << "\n    struct " << g.name << "_fields {\n";
    for (const field_decl& f : g.fields) {
        o << "        " << c_type(f.type) << " " << f.name;
        // A count of zero means a plain member, not an array.
        if (f.count) o << "[" << f.count << "]";
        o << ";\n";
    }
    o << "    };\n";
    if (g.instances.empty()) {
        o << "    " << g.name << "_fields " << g.name << ";\n";
    } else {
        for (const std::string& i : g.instances) o << "    " << g.name << "_fields " << g.name << "_" << i << ";\n";
    }
}

// Adds no escapes, so the text must not contain a quote or a backslash.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The slots a table keeps on purpose: left `-` by a row and assigned by
// none, in slot order, once each.
std::vector<int> kept_slots(const table_decl& t) {
    // The sets do both the sorting and the removal of duplicates. Kept entries 9, 4, 9, 2 with
    // slot 4 assigned give 2, 9; negative entries are dropped.
    std::set<int> assigned, kept;
    for (const assignment& as : t.assignments) assigned.insert(as.slot);
    for (int slot : t.kept)
        if (slot >= 0 && !assigned.count(slot)) kept.insert(slot);
    return {kept.begin(), kept.end()};
}

}  // namespace

std::string emit_header(const program& prog) {
    std::ostringstream o;
    o << "// Written by navi-layoutgen from the layout group declarations; not to be edited.\n"
         "#pragma once\n#include <cstddef>\n#include <cstdint>\n\n"
         "// A pair of i16: a corner {x; y} or a size {width; height}.\n"
         "struct gvm_layout_xy {\n    int16_t x;\n    int16_t y;\n};\n\n"
         "// The layout variable set: one record, all zero at start-up.\n"
         "struct gvm_layout_set {\n";
    // Groups are split over two records by their apart flag. access and the offsetof in
    // emit_source choose the record by the same flag, so the three must agree.
    for (const group_decl& g : prog.groups)
        if (!g.apart) emit_group_struct(o, g);
    o << "};\n\n// The fields kept outside the record.\nstruct gvm_layout_apart {\n";
    for (const group_decl& g : prog.groups)
        if (g.apart) emit_group_struct(o, g);
    // These are the true counts. For an empty list of groups, tables or rule checks emit_source
    // still writes one filler row, so the array is then longer than its count.
    o << "};\n\nconstexpr size_t GVM_LAYOUT_FIELD_COUNT = " << prog.slots.size() << ";\n"
      << "constexpr size_t GVM_LAYOUT_GROUP_COUNT = " << prog.groups.size() << ";\n"
      << "constexpr size_t GVM_LAYOUT_TABLE_COUNT = " << prog.tables.size() << ";\n"
      << "constexpr size_t GVM_LAYOUT_RULE_CHECK_COUNT = " << check_rules(prog).size() << ";\n";
    return o.str();
}

// Writes each table's run and its two arrays into an unnamed namespace first, because the table
// list near the end refers to them by name. Slot numbers in those arrays are row numbers in
// GVM_LAYOUT_FIELDS.
std::string emit_source(const program& prog) {
    std::ostringstream o;
    o << "// Written by navi-layoutgen from the layout tables; not to be edited.\n"
         "#include <cstddef>\n\n#include \"hmi/layout/layout_tables.h\"\n\nnamespace {\n\n";
    for (const table_decl& t : prog.tables) {
        o << "// " << t.name << " (" << std::filesystem::path(t.file).filename().string() << ")\n";
        o << "void run_" << c_name(t.name)
          << "([[maybe_unused]] const gvm_layout_input& in, [[maybe_unused]] gvm_layout_set& s,\n"
             "        [[maybe_unused]] gvm_layout_apart& a) {\n";
        int block = -1;
        // The order of assignments must be kept: a later expression may read a field that an
        // earlier line has just set. A block heading is written whenever the number differs from
        // the line before.
        for (const assignment& as : t.assignments) {
            if (as.block != block) {
                block = as.block;
                o << "    // block " << block << "\n";
            }
            const field_decl& fd = prog.groups[prog.slots[as.slot].group].fields[prog.slots[as.slot].field];
            const std::string target = access(prog, as.slot);
            o << "    " << target << " = static_cast<" << c_type(fd.type == field_type::xy ? field_type::i16 : fd.type)
              << ">(";
            // Only a u32 field is computed wide; for the others the cast just written narrows the
            // result to the field.
            emit_expr(o, prog, *as.value, fd.type == field_type::u32, target);
            o << ");\n";
        }
        o << "}\n\nconstexpr gvm_layout_assigned k_assigned_" << c_name(t.name) << "[] = {\n";
        for (const assignment& as : t.assignments)
            o << "    {" << as.slot << ", " << tag_constant(as.tag) << ", " << as.block << "},\n";
        // C++ has no arrays of zero length, so an empty table gets a filler row; its entry in the
        // table list still gives the count as 0.
        if (t.assignments.empty()) o << "    {0, GVM_LAYOUT_GAP, 0},\n";
        o << "};\n\nconstexpr uint16_t k_kept_" << c_name(t.name) << "[] = {";
        const std::vector<int> kept = kept_slots(t);
        for (int slot : kept) o << slot << ", ";
        // The comma after the last slot is allowed in an initializer. An empty list becomes {0},
        // again with a true count of 0 in the table list.
        o << (kept.empty() ? "0};\n\n" : "};\n\n");
    }
    o << "}  // namespace\n\nconst gvm_layout_field_info GVM_LAYOUT_FIELDS[] = {\n";
    // Rows must follow slot order, since the assigned and kept arrays refer to them by position.
    for (size_t s = 0; s < prog.slots.size(); ++s) {
        const slot_info& si = prog.slots[s];
        const group_decl& g = prog.groups[si.group];
        const field_decl& f = g.fields[si.field];
        // One pos or size field yields two rows with different roles: part 0 is X or W, part 1 is
        // Y or H.
        const char* role = f.role == field_role::pos    ? (si.part ? "GVM_LAYOUT_Y" : "GVM_LAYOUT_X")
                           : f.role == field_role::size ? (si.part ? "GVM_LAYOUT_H" : "GVM_LAYOUT_W")
                                                        : role_constant(f.role);
        // A pair without an element name of its own takes the field's name, which both of its
        // halves then share.
        const std::string element = f.element.empty() && f.type == field_type::xy ? f.name : f.element;
        // The offset is left to the compiler of the generated code, so it includes whatever
        // padding that compiler inserts. It counts from the start of the record that the apart
        // flag, written just before it, selects.
        o << "    {" << quoted(g.name) << ", " << quoted(si.instance >= 0 ? g.instances[si.instance] : "") << ", "
          << quoted(f.name) << ", " << si.index << ", " << si.part << ", " << type_constant(f.type) << ", " << role
          << ", " << quoted(element) << ", " << f.image_of(si.index) << ", " << quoted(g.family) << ", "
          << (g.apart ? 1 : 0) << ", static_cast<uint32_t>(offsetof("
          << (g.apart ? "gvm_layout_apart" : "gvm_layout_set") << ", " << member(prog, static_cast<int>(s)) << ")), "
          << (f.zone ? 1 : 0) << "},\n";
    }
    o << "};\n\nconst gvm_layout_group_info GVM_LAYOUT_GROUPS[] = {\n";
    for (const group_decl& g : prog.groups) {
        std::string readers;
        // The readers become one string with commas between them, and an empty one when there are
        // none.
        for (const std::string& r : g.readers) readers += (readers.empty() ? "" : ",") + r;
        o << "    {" << quoted(g.name) << ", " << quoted(g.family) << ", " << quoted(readers) << "},\n";
    }
    if (prog.groups.empty()) o << "    {\"\", \"\", \"\"},\n";
    o << "};\n\nconst gvm_layout_table_info GVM_LAYOUT_TABLES[] = {\n";
    for (const table_decl& t : prog.tables)
        o << "    {" << quoted(t.name) << ", " << t.width << ", " << t.height << ", run_" << c_name(t.name)
          << ", k_assigned_" << c_name(t.name) << ", " << t.assignments.size() << ", k_kept_" << c_name(t.name) << ", "
          << kept_slots(t).size() << "},\n";
    if (prog.tables.empty()) o << "    {\"\", 0, 0, nullptr, nullptr, 0, nullptr, 0},\n";
    o << "};\n\nconst gvm_layout_rule_count GVM_LAYOUT_RULE_CHECKS[] = {\n";
    // The header's rule check count comes from the same function, so both outputs must be made
    // from the same program.
    const std::vector<rule_check> checks = check_rules(prog);
    for (const rule_check& c : checks)
        o << "    {" << quoted(c.rule) << ", " << quoted(c.source) << ", " << quoted(c.table) << ", " << c.reproduced
          << ", " << c.checked << "},\n";
    if (checks.empty()) o << "    {\"\", \"\", \"\", 0, 0},\n";
    o << "};\n";
    return o.str();
}

}  // namespace gvm_layoutgen
