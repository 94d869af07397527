// Running a table in the generator, with the arithmetic of the generated
// runs (hmi/layout/layout_tables.h): the reference for checking them.
#include "tools/layoutgen/lib/layout_model.h"

namespace gvm_layoutgen {
namespace {

// Keeps the low 16 bits and reads them as signed: 32767 + 1 becomes -32768, and 40000 becomes
// -25536.
int64_t wrap(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu)); }

int64_t skin_size(const eval_input& in, int64_t n, int part) {
    // Width and height are two bytes each, so all four must lie inside the data whichever is asked
    // for. With a size of 10, n = 6 is the last offset accepted. The negative test must precede
    // the cast, which would turn -1 into a huge number.
    if (!in.skin || n < 0 || static_cast<size_t>(n) + 4 > in.skin_size) return 0;
    const uint8_t* p = in.skin + n + part * 2;
    // Low byte first, read as a signed 16-bit value.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Only the arithmetic cases wrap to 16 bits; numbers, fields and colours return whole, so a u32
// value survives if it is merely copied. The keep value passes down unchanged for the colour case.
int64_t eval(const program& prog, const expr& e, const eval_input& in, const std::vector<int64_t>& v, int64_t keep) {
    switch (e.kind) {
        case expr_kind::number:
            return e.value;
        case expr_kind::width:
            return in.width;
        case expr_kind::height:
            return in.height;
        case expr_kind::index:
            return 0;
        case expr_kind::skin_w:
            return skin_size(in, e.value, 0);
        case expr_kind::skin_h:
            return skin_size(in, e.value, 1);
        case expr_kind::colour:
            return in.colours ? in.colours[e.value] : keep;
        case expr_kind::field:
            return v[slot_of(prog, e.ref.group, e.ref.instance, e.ref.field, e.ref.index, e.ref.part)];
        case expr_kind::neg:
            return wrap(-eval(prog, *e.a, in, v, keep));
        case expr_kind::add:
            return wrap(eval(prog, *e.a, in, v, keep) + eval(prog, *e.b, in, v, keep));
        case expr_kind::sub:
            return wrap(eval(prog, *e.a, in, v, keep) - eval(prog, *e.b, in, v, keep));
        case expr_kind::mul:
            return wrap(eval(prog, *e.a, in, v, keep) * eval(prog, *e.b, in, v, keep));
        case expr_kind::div:
            // Division truncates toward zero, so -7 / 2 gives -3. In 64 bits -32768 / -1 is 32768,
            // which wraps back to -32768.
            return wrap(eval(prog, *e.a, in, v, keep) / eval(prog, *e.b, in, v, keep));
        case expr_kind::choose: {
            bool on = false;
            switch (e.variant) {
                case variant_kind::cfg36:
                    on = in.cfg36 == 1;
                    break;
                case variant_kind::orientation:
                    on = in.orientation == 1;
                    break;
                case variant_kind::cfg87:
                    // Only the low 16 bits decide, so 65536 counts as zero.
                    on = static_cast<int16_t>(in.cfg87) != 0;
                    break;
                case variant_kind::traffic:
                    on = in.traffic != 0;
                    break;
            }
            return on ? eval(prog, *e.a, in, v, keep) : eval(prog, *e.b, in, v, keep);
        }
    }
    return 0;
}

}  // namespace

int64_t eval_expr(const program& prog, const expr& e, const eval_input& in, const std::vector<int64_t>& values) {
    // There is no target slot here, so a colour without a colour table gives 0.
    return eval(prog, e, in, values, 0);
}

void run_table(const program& prog, const table_decl& table, const eval_input& in, std::vector<int64_t>& values) {
    // New slots start at zero, but values already present stay, so slots this table doesn't assign
    // carry over from an earlier run.
    values.resize(prog.slots.size(), 0);
    for (const assignment& as : table.assignments) {
        const field_type t = prog.groups[prog.slots[as.slot].group].fields[prog.slots[as.slot].field].type;
        // Reads the live values, so each assignment sees the results of those before it. The
        // slot's old value is passed as keep.
        const int64_t v = eval(prog, *as.value, in, values, values[as.slot]);
        switch (t) {
            case field_type::xy:
            case field_type::i16:
                values[as.slot] = static_cast<int16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
                break;
            case field_type::u16:
                values[as.slot] = static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
                break;
            case field_type::u8:
                // Each type keeps just its own low bits: 300 stored in a u8 field becomes 44, and
                // -1 in a u16 field 65535.
                values[as.slot] = static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu);
                break;
            case field_type::u32:
                values[as.slot] = static_cast<uint32_t>(static_cast<uint64_t>(v));
                break;
        }
    }
}

}  // namespace gvm_layoutgen
