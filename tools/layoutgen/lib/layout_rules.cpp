// The check of the placing rules against the values the tables were given
// (hmi/layout/README.md, "Values the tables were not given"): each rule is
// applied to every field a table was given where the rule's source table
// was given the field too, and the result is compared with the given
// value over a few skins (colours apart: they are the same words on every
// table).  The counts go into the generated sources, where
// the gallery's coverage prints them.
#include <map>
#include <random>

#include "tools/layoutgen/lib/layout_model.h"

namespace gvm_layoutgen {
namespace {

// Which way a field's constants scale: 'x' across, 'y' up and down, 0 not.
char scale_axis(const program& prog, int slot) {
    const slot_info& s = prog.slots[slot];
    const field_decl& f = prog.groups[s.group].fields[s.field];
    switch (f.role) {
        case field_role::x:
        case field_role::w:
            return 'x';
        case field_role::y:
        case field_role::h:
            return 'y';
        case field_role::pos:
        case field_role::size:
            return s.part == 1 ? 'y' : 'x';
        default:
            return 0;
    }
}

// The expression with each added or subtracted constant above 10 scaled by
// num / den (truncating); factors, divisors and margins of 10 or less stay.
expr_ptr scaled(const expr_ptr& e, int64_t num, int64_t den, bool term) {
    if (!e) return e;
    auto out = std::make_shared<expr>(*e);
    switch (e->kind) {
        case expr_kind::number:
            if (term && e->value > 10) out->value = e->value * num / den;
            break;
        case expr_kind::add:
        case expr_kind::sub:
        case expr_kind::choose:
            out->a = scaled(e->a, num, den, true);
            out->b = scaled(e->b, num, den, true);
            break;
        case expr_kind::neg:
            out->a = scaled(e->a, num, den, term);
            break;
        case expr_kind::mul:
        case expr_kind::div:
            out->a = scaled(e->a, num, den, false);
            out->b = scaled(e->b, num, den, false);
            break;
        default:
            break;
    }
    return out;
}

const table_decl* find(const program& prog, const char* name) {
    for (const table_decl& t : prog.tables)
        if (t.name == name) return &t;
    return nullptr;
}

// The first given expression of each slot on a table.
std::map<int, expr_ptr> given_of(const table_decl& t) {
    std::map<int, expr_ptr> out;
    for (const assignment& as : t.assignments)
        if (as.tag == row_tag::given && !out.count(as.slot)) out[as.slot] = as.value;
    return out;
}

}  // namespace

std::vector<rule_check> check_rules(const program& prog) {
    std::vector<rule_check> out;
    // Three skins of pseudo-random image sizes, the same every build.
    std::vector<std::vector<uint8_t>> skins(3, std::vector<uint8_t>(32768, 0));
    std::mt19937 rng(76);
    for (auto& s : skins)
        for (size_t at = 0; at + 4 <= s.size(); at += 8) {
            const int w = 8 + static_cast<int>(rng() % 90), h = 8 + static_cast<int>(rng() % 60);
            s[at] = static_cast<uint8_t>(w), s[at + 2] = static_cast<uint8_t>(h);
        }
    std::vector<uint32_t> colours(76);
    for (size_t k = 0; k < colours.size(); ++k) colours[k] = 0x010101u * static_cast<uint32_t>(k);
    struct rule_def {
        const char* rule;
        const char* source;
        const char* target;
        int x_den, y_den;  // the source's W and H
    };
    // Rule 1: the 480-wide tables take 480x234's expression with their own
    // H (480x240's on 480x272 as well, within the wide tables); rule 2:
    // 480x240 scaled; rule 3: 800x480 scaled, on the wide tables and on the
    // seven others.  Rule 5: a portrait or small landscape table takes the
    // expression of the nearest table of its family with its own W and H;
    // rule 6: that expression scaled (hmi/layout/README.md).
    const rule_def defs[] = {{"rule 1", "480x234", "480x240", 0, 0},     {"rule 1", "480x234", "480x272", 0, 0},
                             {"rule 1", "480x240", "480x272", 0, 0},     {"rule 2", "480x240", "640x480", 480, 240},
                             {"rule 2", "480x240", "800x480", 480, 240}, {"rule 3", "800x480", "480x240", 800, 480},
                             {"rule 3", "800x480", "480x272", 800, 480}, {"rule 3", "800x480", "640x480", 800, 480},
                             {"rule 3", "800x480", "240x320", 800, 480}, {"rule 3", "800x480", "240x400", 800, 480},
                             {"rule 3", "800x480", "480x640", 800, 480}, {"rule 3", "800x480", "320x240", 800, 480},
                             {"rule 3", "800x480", "400x234", 800, 480}, {"rule 3", "800x480", "400x240", 800, 480},
                             {"rule 3", "800x480", "480x234", 800, 480}, {"rule 5", "240x320", "240x400", 0, 0},
                             {"rule 5", "400x234", "400x240", 0, 0},     {"rule 5", "400x234", "480x234", 0, 0},
                             {"rule 6", "240x320", "480x640", 240, 320}, {"rule 6", "240x400", "480x640", 240, 400},
                             {"rule 6", "400x234", "320x240", 400, 234}};
    for (const rule_def& d : defs) {
        const table_decl* src = find(prog, d.source);
        const table_decl* dst = find(prog, d.target);
        if (!src || !dst) continue;
        rule_check c;
        c.rule = d.rule, c.source = d.source, c.table = d.target;
        const std::map<int, expr_ptr> from = given_of(*src), to = given_of(*dst);
        std::vector<std::vector<int64_t>> values(skins.size());
        std::vector<eval_input> ins(skins.size());
        for (size_t s = 0; s < skins.size(); ++s) {
            ins[s].width = dst->width, ins[s].height = dst->height;
            ins[s].skin = skins[s].data(), ins[s].skin_size = skins[s].size();
            ins[s].colours = colours.data();
            run_table(prog, *dst, ins[s], values[s]);
        }
        for (const auto& [slot, given] : to) {
            const auto f = from.find(slot);
            // Colours are words of the colour block on every table: they
            // would count for every rule alike.
            if (f == from.end() ||
                prog.groups[prog.slots[slot].group].fields[prog.slots[slot].field].role == field_role::colour)
                continue;
            const char axis = scale_axis(prog, slot);
            expr_ptr candidate = f->second;
            if (d.x_den && axis)
                candidate =
                    scaled(candidate, axis == 'x' ? dst->width : dst->height, axis == 'x' ? d.x_den : d.y_den, true);
            bool same = true;
            for (size_t s = 0; s < skins.size() && same; ++s)
                same = eval_expr(prog, *candidate, ins[s], values[s]) == eval_expr(prog, *given, ins[s], values[s]);
            ++c.checked;
            if (same)
                ++c.reproduced;
            else
                c.missed.push_back(slot_name(prog, slot));
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace gvm_layoutgen
