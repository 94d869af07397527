// Reading groups.layout and the table files: tokens, expressions, rows, and
// the checks a table must pass before any code is written from it.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "tools/layoutgen/lib/layout_model.h"

namespace gvm_layoutgen {
namespace {

// Both parse_choose and parse_unary count one level each, so a pair of parentheses costs two: the
// limit of 64 admits 31 nested pairs around a number and refuses the 32nd. The limit bounds the
// parser's own recursion, before any tree exists for k_max_height to measure.
constexpr int k_max_depth = 64;  // nesting of an expression
// Operations from an expression's top to its deepest leaf: a chain of
// `1 + 1 + ...` is as deep as it is long, and every later pass (binding,
// evaluation, the emitters) walks it recursively.
constexpr int k_max_height = 64;
constexpr int k_colour_words = 76;       // words of the scheme colour block
// The largest multiple of 8 that fits 16 bits: 8191 * 8 = 65528. It bounds the image offsets in
// groups.layout as well as w(n), h(n) and bK in the cells.
constexpr int64_t k_max_offset = 65528;  // last image offset a w(n) may name
// Caps the size of one array field, which also keeps `count` and the slot arithmetic on it well
// inside an int.
constexpr int k_max_array = 4096;
constexpr int k_max_table_side = 4096;

// A fault knows its line but not its file; parse_groups and parse_tables add the file name when
// they turn it into a layout_error.
struct fault {
    int line;
    std::string message;
};

// Returns a view into the same characters, so the caller's text must outlive the result. The casts
// to unsigned char are needed because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The comment of a line starts at a '#' at its start or after a blank, so
// that "Group#770016.field" keeps its '#'.
size_t comment_start(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) return i;
    return std::string_view::npos;
}

// Cuts at '\n' and drops one '\r' before it, so both line ending styles read alike. Text that ends
// in a newline yields one extra empty piece: "a\n" gives "a" and "". parse_tables takes that piece
// into account when it works out the last line of the file.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Splits on runs of blanks; the pieces are views into s and none of them is empty. A comma list in
// groups.layout is therefore one word and may not contain blanks.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A leading digit is refused, so a name can't be mistaken for a number in an expression.
bool is_name(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), is_name_char);
}

// A whole number: decimal or 0x hex, at most 4294967295.
bool parse_number(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    int base = 10;
    // Needs at least one character after the prefix: a bare "0x" is read as decimal and fails on
    // the 'x'. There is no sign here; a minus in a cell is an operator handled by parse_unary.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Tested after each digit, so v is at most 4294967295 before the next multiplication and
        // can't overflow int64. `out` is written only on success.
        if (v > 0xFFFFFFFFll) return false;
    }
    out = v;
    return true;
}

// The number returned is the position in prog.groups, which references, rows and slots store
// instead of the name. Names are unique because parse_group_line refuses a second declaration.
int group_index(const program& prog, std::string_view name) {
    for (size_t g = 0; g < prog.groups.size(); ++g)
        if (prog.groups[g].name == name) return static_cast<int>(g);
    return -1;
}

int field_index(const group_decl& g, std::string_view name) {
    for (size_t f = 0; f < g.fields.size(); ++f)
        if (g.fields[f].name == name) return static_cast<int>(f);
    return -1;
}

int instance_index(const group_decl& g, std::string_view name) {
    for (size_t i = 0; i < g.instances.size(); ++i)
        if (g.instances[i] == name) return static_cast<int>(i);
    return -1;
}

bool parse_type(std::string_view s, field_type& t) {
    if (s == "i16")
        t = field_type::i16;
    else if (s == "u16")
        t = field_type::u16;
    else if (s == "u8")
        t = field_type::u8;
    else if (s == "u32")
        t = field_type::u32;
    else if (s == "xy")
        t = field_type::xy;
    else
        return false;
    return true;
}

// "other" is not accepted as a word: a field gets that role by naming none.
bool parse_role(std::string_view s, field_role& r) {
    if (s == "x")
        r = field_role::x;
    else if (s == "y")
        r = field_role::y;
    else if (s == "w")
        r = field_role::w;
    else if (s == "h")
        r = field_role::h;
    else if (s == "font")
        r = field_role::font;
    else if (s == "colour")
        r = field_role::colour;
    else if (s == "pos")
        r = field_role::pos;
    else if (s == "size")
        r = field_role::size;
    else
        return false;
    return true;
}

// Empty items are dropped, so "a,,b" gives two names and an empty list is no fault here. The items
// are copies and don't depend on the text.
std::vector<std::string> comma_list(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view item = trim(s.substr(start, end - start));
        if (!item.empty()) out.emplace_back(item);
        start = end + 1;
    }
    return out;
}

// name or name[count] (declarations) / name[index] / name[a..b] (rows).
bool split_subscript(std::string_view s, std::string_view& name, std::string_view& inside, bool& has) {
    const size_t open = s.find('[');
    has = open != std::string_view::npos;
    if (!has) {
        name = s;
        return true;
    }
    // s holds at least the '[' here, so back() is valid. For "a[3]" the bracket is at 1 and the
    // length is 4, so `inside` is the 4 - 1 - 2 = 1 character "3". `inside` stays untouched when
    // there is no subscript.
    if (s.back() != ']') return false;
    name = s.substr(0, open);
    inside = s.substr(open + 1, s.size() - open - 2);
    return true;
}

// ---------------------------------------------------------------- groups

bool parse_field_line(const std::vector<std::string_view>& w, int line, group_decl& g, fault& f) {
    // Reads one indented line in a fixed order: name, type, optional role with its element and
    // zone, then the image options. The field is built aside and appended to the group only at the
    // end, so a refused line adds nothing.
    field_decl d;
    d.line = line;
    std::string_view name, inside;
    bool has = false;
    if (!split_subscript(w[0], name, inside, has) || !is_name(name)) {
        f = {line, "bad field name '" + std::string(w[0]) + "'"};
        return false;
    }
    d.name = name;
    if (has) {
        int64_t n = 0;
        // A size of 0 is refused because count == 0 is how the rest of the code recognises a plain
        // field.
        if (!parse_number(inside, n) || n < 1 || n > k_max_array) {
            f = {line, "bad array size of " + d.name};
            return false;
        }
        d.count = static_cast<int>(n);
    }
    if (field_index(g, d.name) >= 0) {
        f = {line, "field " + g.name + "." + d.name + " declared twice"};
        return false;
    }
    if (w.size() < 2 || !parse_type(w[1], d.type)) {
        f = {line, "field " + d.name + ": type must be i16, u16, u8 or u32"};
        return false;
    }
    // The role is optional. A third word that is no role leaves k where it is and must then pass
    // as an image option in the loop below.
    size_t k = 2;
    if (k < w.size() && parse_role(w[k], d.role)) {
        ++k;
        const bool corner =
            d.role == field_role::x || d.role == field_role::y || d.role == field_role::w || d.role == field_role::h;
        const bool pair_role = d.role == field_role::pos || d.role == field_role::size;
        // Equal truth values pass: pos on an xy, or x on an i16. A pos on an i16 and an x or font
        // on an xy are both refused.
        if (pair_role != (d.type == field_type::xy)) {
            f = {line, "field " + d.name + ": pos and size are the roles of xy pairs, and only they"};
            return false;
        }
        // A pair may go without an element, unlike x, y, w and h. The words image and images are
        // kept out so that `pos image 80` reads as an option and not as an element called image.
        if (pair_role && k < w.size() && is_name(w[k]) && w[k] != "image" && w[k] != "images") d.element = w[k++];
        if (corner) {
            if (k >= w.size() || !is_name(w[k])) {
                f = {line, "field " + d.name + ": an x, y, w or h names its element"};
                return false;
            }
            d.element = w[k++];
        }
        if (!d.element.empty() && k < w.size() && w[k] == "zone") {
            d.zone = true;
            ++k;
        }
    }
    while (k < w.size()) {
        int64_t n = 0;
        // Offsets must be multiples of 8, the size of one element of the skin record; the same
        // rule holds for w(n) and h(n) in the cells.
        if (w[k] == "image" && k + 1 < w.size() && parse_number(w[k + 1], n) && n <= k_max_offset && n % 8 == 0) {
            d.image = static_cast<int>(n);
            k += 2;
        } else if (w[k] == "images" && d.count > 0 && k + 1 < w.size()) {
            // Every index must lie inside the array, so `images` is accepted only on array fields.
            // image_of looks through these pairs first and takes the first match, before it falls
            // back to image and step.
            for (const std::string& item : comma_list(w[k + 1])) {
                const size_t colon = item.find(':');
                int64_t i = 0, img = 0;
                if (colon == std::string::npos || !parse_number(std::string_view(item).substr(0, colon), i) ||
                    !parse_number(std::string_view(item).substr(colon + 1), img) || i >= d.count ||
                    img > k_max_offset || img % 8 != 0) {
                    f = {line, "field " + d.name + ": images reads index:offset,..."};
                    return false;
                }
                d.images.emplace_back(static_cast<int>(i), static_cast<int>(img));
            }
            k += 2;
        } else if (w[k] == "step" && d.image >= 0 && k + 1 < w.size() && parse_number(w[k + 1], n) && n % 8 == 0 &&
                   n <= 4096) {
            // The condition on d.image means step has to follow image on the line. image_of then
            // adds it per index: image 80 with step 8 gives element 3 the offset 80 + 8 * 3 = 104.
            d.image_step = static_cast<int>(n);
            k += 2;
        } else {
            f = {line, "field " + d.name + ": unexpected '" + std::string(w[k]) + "'"};
            return false;
        }
    }
    // Checked after the options because it needs the final role. check_value keeps u32 fields
    // apart from 16-bit arithmetic, which is why one can't serve as a coordinate or an extent.
    if (d.type == field_type::u32 && d.role != field_role::colour && d.role != field_role::font &&
        d.role != field_role::other) {
        f = {line, "field " + d.name + ": a u32 holds a colour or a size code"};
        return false;
    }
    g.fields.push_back(std::move(d));
    return true;
}

bool parse_group_line(const std::vector<std::string_view>& w, int line, program& prog, fault& f) {
    // Built aside like a field and appended to prog only when the whole line is accepted. The
    // indented lines that follow attach to the last group in prog.
    group_decl g;
    g.line = line;
    if (w.size() < 2 || !is_name(w[1])) {
        f = {line, "group needs a name"};
        return false;
    }
    g.name = w[1];
    if (group_index(prog, g.name) >= 0) {
        f = {line, "group " + g.name + " declared twice"};
        return false;
    }
    for (size_t k = 2; k < w.size(); ++k) {
        // `apart` stands alone; the other options take the next word as their value, and the extra
        // ++k below steps over it. Options may come in any order.
        if (w[k] == "apart") {
            g.apart = true;
        } else if (k + 1 < w.size() && (w[k] == "family" || w[k] == "readers" || w[k] == "instances")) {
            if (w[k] == "family") g.family = w[k + 1];
            if (w[k] == "readers") g.readers = comma_list(w[k + 1]);
            if (w[k] == "instances") {
                g.instances = comma_list(w[k + 1]);
                std::set<std::string> seen;
                // The underscore put in front lets an instance start with a digit, as the screen
                // number in Group#770016 does, while other characters are still held to letters,
                // digits and '_'. Repeats are refused because instance_index would only ever find
                // the first.
                for (const std::string& i : g.instances)
                    if (!is_name(std::string("_") + i) || !seen.insert(i).second) {
                        f = {line, "group " + g.name + ": bad or repeated instance '" + i + "'"};
                        return false;
                    }
            }
            ++k;
        } else {
            f = {line, "group " + g.name + ": unexpected '" + std::string(w[k]) + "'"};
            return false;
        }
    }
    // A family is mandatory because check_tables_complete decides per family which fields a table
    // has to cover.
    if (g.family.empty()) {
        f = {line, "group " + g.name + " has no family"};
        return false;
    }
    prog.groups.push_back(std::move(g));
    return true;
}

// ---------------------------------------------------------------- expressions

struct expr_parser {
    // Recursive descent over one cell, loosest binding first: parse_choose, parse_sum,
    // parse_product, parse_unary, parse_primary. Each returns nullptr on a fault with the reason
    // in f, and callers pass the nullptr up at once. `i` and `#*` stay symbolic in the tree until
    // bind makes a copy for one concrete slot.
    const program& prog;
    std::string_view s;
    size_t pos = 0;
    int line;
    bool allow_index;  // `i` may appear (range rows)
    fault f{0, {}};
    // Raised on entry to parse_choose and parse_unary and lowered on their way out. Some fault
    // paths leave it raised, which has no effect because the parser is given up after the first
    // fault.
    int depth = 0;

    void skip() {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    }
    // Skips blanks first, and they stay skipped when the token does not match. It compares a
    // prefix only and does not look at the character after it.
    bool eat(std::string_view t) {
        skip();
        if (s.substr(pos, t.size()) == t) {
            pos += t.size();
            return true;
        }
        return false;
    }
    // Keeps the first message, so the innermost and most exact reason survives if a caller reports
    // another one while unwinding.
    bool fail(const std::string& m) {
        if (f.message.empty()) f = {line, m};
        return false;
    }
    // Takes letters, digits and '_' and returns an empty view when there are none. Numbers are
    // read through it too, so "12ab" arrives whole at parse_number and is refused instead of being
    // split.
    std::string_view word() {
        skip();
        size_t j = pos;
        while (j < s.size() && is_name_char(s[j])) ++j;
        std::string_view out = s.substr(pos, j - pos);
        pos = j;
        return out;
    }

    expr_ptr make(expr_kind k, int64_t v = 0) {
        auto e = std::make_shared<expr>();
        e->kind = k;
        e->value = v;
        return e;
    }
    // Both operands must be non-null. The height is worked out before they are moved from. A chain
    // of 65 ones joined by '+' has 64 operations and passes; one more operand makes the height 65
    // and is refused. k_max_depth doesn't catch this, since parse_sum handles a chain in a loop.
    expr_ptr binary(expr_kind k, expr_ptr a, expr_ptr b) {
        const int height = 1 + std::max(a->height, b->height);
        if (height > k_max_height) return too_deep();
        expr_ptr e = make(k);
        e->a = std::move(a);
        e->b = std::move(b);
        e->height = height;
        return e;
    }
    expr_ptr too_deep() {
        fail("expression more than " + std::to_string(k_max_height) + " operations deep");
        return nullptr;
    }

    // Entry point for a cell. The text has to be used up: in "4 5" the 4 parses well, and the
    // leftover "5" is the fault.
    expr_ptr parse_all() {
        expr_ptr e = parse_choose();
        if (!e) return nullptr;
        skip();
        if (pos != s.size()) {
            fail("unexpected '" + std::string(s.substr(pos)) + "'");
            return nullptr;
        }
        return e;
    }

    // A variant binds loosest, and both of its branches are parsed by this method again. So `cfg36
    // ? 1 : cfg87 ? 2 : 3` puts the cfg87 choice into the second branch. The condition can only be
    // one of the four variant words, not a general expression.
    expr_ptr parse_choose() {
        if (++depth > k_max_depth) {
            fail("expression nested too deeply");
            return nullptr;
        }
        const size_t save = pos;
        skip();
        variant_kind v{};
        bool is_variant = false;
        if (eat("cfg36"))
            v = variant_kind::cfg36, is_variant = true;
        else if (eat("cfg87"))
            v = variant_kind::cfg87, is_variant = true;
        else if (eat("traffic"))
            v = variant_kind::traffic, is_variant = true;
        else if (eat("orientation")) {
            // Only the comparison with 1 exists, so the node needs to record no more than the
            // variant kind.
            if (!eat("==") || !eat("1")) {
                fail("a variant on the orientation reads 'orientation == 1 ? a : b'");
                return nullptr;
            }
            v = variant_kind::orientation, is_variant = true;
        }
        if (is_variant && !eat("?")) {
            fail("a variant reads 'cond ? a : b'");
            return nullptr;
        }
        if (!is_variant) {
            pos = save;
            expr_ptr e = parse_sum();
            --depth;
            return e;
        }
        expr_ptr a = parse_choose();
        if (!a) return nullptr;
        if (!eat(":")) {
            fail("variant without ':'");
            return nullptr;
        }
        expr_ptr b = parse_choose();
        if (!b) return nullptr;
        // The node comes from binary so that it counts towards the height limit; the variant kind
        // is filled in afterwards.
        expr_ptr e = binary(expr_kind::choose, a, b);
        if (!e) return nullptr;
        e->variant = v;
        --depth;
        return e;
    }

    // The tree grows to the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5. If an operand fails, join
    // returns nullptr and the loop ends with it.
    expr_ptr parse_sum() {
        expr_ptr a = parse_product();
        while (a) {
            if (eat("+"))
                a = join(expr_kind::add, a, parse_product());
            else if (eat("-"))
                a = join(expr_kind::sub, a, parse_product());
            else
                break;
        }
        return a;
    }
    expr_ptr join(expr_kind k, expr_ptr a, expr_ptr b) { return b ? binary(k, a, b) : nullptr; }

    expr_ptr parse_product() {
        expr_ptr a = parse_unary();
        while (a) {
            if (eat("*")) {
                a = join(expr_kind::mul, a, parse_unary());
            } else if (eat("/")) {
                expr_ptr b = parse_unary();
                if (!b) return nullptr;
                // Only a literal may divide, so division by zero is ruled out here and int_value
                // can divide without a test. `W / (4)` passes because parentheses leave no node
                // behind; `W / -4` does not, as its divisor is a neg node.
                if (b->kind != expr_kind::number || b->value == 0) {
                    fail("a divisor is a whole number other than 0");
                    return nullptr;
                }
                a = binary(expr_kind::div, a, b);
            } else {
                break;
            }
        }
        return a;
    }

    // The minus binds tighter than '*' and '/', so -2 * 3 is (-2) * 3. Repeated signs recurse and
    // are bounded by the depth count.
    expr_ptr parse_unary() {
        if (++depth > k_max_depth) {
            fail("expression nested too deeply");
            return nullptr;
        }
        expr_ptr e;
        if (eat("-")) {
            expr_ptr a = parse_unary();
            // A neg node adds one operation, so an operand already at the limit is refused. This
            // repeats the rule of binary, which builds only nodes with two operands.
            if (a && a->height >= k_max_height) {
                e = too_deep();
            } else if (a) {
                e = make(expr_kind::neg);
                e->a = a;
                e->height = a->height + 1;
            }
        } else {
            e = parse_primary();
        }
        --depth;
        return e;
    }

    // Called with the opening parenthesis already taken. The offset is a literal, decimal or hex;
    // `i` or arithmetic inside the parentheses is refused. The offset itself is kept in value.
    expr_ptr skin(expr_kind k) {
        int64_t n = 0;
        std::string_view num = word();
        if (!parse_number(num, n) || !eat(")")) {
            fail("w(n) and h(n) take a record offset");
            return nullptr;
        }
        if (n > k_max_offset || n % 8 != 0) {
            fail("image offset " + std::to_string(n) + " is not an 8-byte element of the skin record");
            return nullptr;
        }
        return make(k, n);
    }
    // Shared by colour(k) and svN, so both spellings give the same node and the same bounds.
    expr_ptr colour_word(int64_t k) {
        if (k < 0 || k >= k_colour_words) {
            fail("colour word " + std::to_string(k) + " outside 0..75");
            return nullptr;
        }
        return make(expr_kind::colour, k);
    }

    // The order of the tests fixes what a word means: W, H, i and the skin and colour forms come
    // first, and what remains is looked up as a group.
    expr_ptr parse_primary() {
        skip();
        if (pos >= s.size()) {
            fail("expression ends too early");
            return nullptr;
        }
        if (eat("(")) {
            expr_ptr e = parse_choose();
            if (e && !eat(")")) {
                fail("missing ')'");
                return nullptr;
            }
            return e;
        }
        if (std::isdigit(static_cast<unsigned char>(s[pos]))) {
            int64_t n = 0;
            std::string_view num = word();
            if (!parse_number(num, n)) {
                fail("bad number '" + std::string(num) + "'");
                return nullptr;
            }
            return make(expr_kind::number, n);
        }
        const size_t start = pos;
        std::string_view w = word();
        if (w.empty()) {
            fail("unexpected '" + std::string(s.substr(pos, 1)) + "'");
            return nullptr;
        }
        if (w == "W") return make(expr_kind::width);
        if (w == "H") return make(expr_kind::height);
        // Only rows written with `..` set allow_index. In other rows there is no running index for
        // bind to put in its place.
        if (w == "i") {
            if (!allow_index) {
                fail("'i' outside a range row");
                return nullptr;
            }
            return make(expr_kind::index);
        }
        // Without the parenthesis, w and h fall through and are tried as group names.
        if ((w == "w" || w == "h") && eat("(")) return skin(w == "w" ? expr_kind::skin_w : expr_kind::skin_h);
        if (w == "colour" && eat("(")) {
            int64_t k = 0;
            std::string_view num = word();
            if (!parse_number(num, k) || !eat(")")) {
                fail("colour(k) takes a word number");
                return nullptr;
            }
            return colour_word(k);
        }
        int64_t n = 0;
        // sv12 is colour word 12. The rest of the word must be a number, so a name that merely
        // starts with sv goes on to the group lookup.
        if (w.size() > 2 && w.substr(0, 2) == "sv" && parse_number(w.substr(2), n)) return colour_word(n);
        // bK names an entry of 8 bytes, so b10.w is the same node as w(80). A word made of b and a
        // number is never looked up as a group: without .w or .h it is a fault.
        if (w.size() > 1 && w[0] == 'b' && parse_number(w.substr(1), n)) {
            if (eat(".w")) return skin_entry(expr_kind::skin_w, n);
            if (eat(".h")) return skin_entry(expr_kind::skin_h, n);
            fail("bK takes .w or .h");
            return nullptr;
        }
        // parse_ref reads the name itself, so the position goes back to the start of the word.
        pos = start;
        return parse_ref();
    }
    expr_ptr skin_entry(expr_kind k, int64_t entry) {
        // The highest entry is 8191, as 8191 * 8 is exactly k_max_offset. The entry is at most
        // 4294967295, so the product can't overflow int64.
        if (entry * 8 > k_max_offset) {
            fail("skin entry " + std::to_string(entry) + " beyond the record");
            return nullptr;
        }
        return make(k, entry * 8);
    }

    // Group[#instance].field[index]
    expr_ptr parse_ref() {
        // Names are resolved to positions here, while index and `#*` are left for bind. Whether
        // the field has been assigned yet is a matter for check_value, which knows the table.
        std::string_view gname = word();
        const int g = group_index(prog, gname);
        if (g < 0) {
            fail("unknown name '" + std::string(gname) + "'");
            return nullptr;
        }
        const group_decl& gd = prog.groups[g];
        expr_ptr e = make(expr_kind::field);
        e->ref.group = g;
        // Looks at the next character without skipping blanks, so group, instance and field must
        // be written together. At the end of the text substr gives an empty view, which matches
        // nothing.
        if (s.substr(pos, 1) == "#") {
            ++pos;
            if (s.substr(pos, 1) == "*") {
                ++pos;
                e->ref.instance = -2;  // the instance the row sets
            } else {
                std::string_view inst = word();
                e->ref.instance = instance_index(gd, inst);
                if (e->ref.instance < 0) {
                    fail("group " + gd.name + " has no instance '" + std::string(inst) + "'");
                    return nullptr;
                }
            }
        } else if (!gd.instances.empty()) {
            fail("group " + gd.name + " needs an instance (#screen)");
            return nullptr;
        }
        // Catches `#*` on a group without instances. A named instance on such a group has already
        // failed in the lookup above.
        if (gd.instances.empty() && e->ref.instance != -1) {
            fail("group " + gd.name + " has no instances");
            return nullptr;
        }
        if (s.substr(pos, 1) != ".") {
            fail("expected '.' after " + gd.name);
            return nullptr;
        }
        ++pos;
        std::string_view fname = word();
        e->ref.field = field_index(gd, fname);
        if (e->ref.field < 0) {
            fail("group " + gd.name + " has no field '" + std::string(fname) + "'");
            return nullptr;
        }
        const field_decl& fd = gd.fields[e->ref.field];
        if (s.substr(pos, 1) == "[") {
            ++pos;
            // Parsed but not evaluated, because `i` has no value yet; bind checks the result
            // against the array for each index. Parsing starts at parse_sum, so a bare variant is
            // refused here, and int_value refuses one in parentheses.
            e->ref.index_expr = parse_sum();
            if (!e->ref.index_expr) return nullptr;
            if (!eat("]")) {
                fail("missing ']'");
                return nullptr;
            }
            if (fd.count == 0) {
                fail(gd.name + "." + fd.name + " is not an array");
                return nullptr;
            }
        } else if (fd.count != 0) {
            fail(gd.name + "." + fd.name + " is an array: give an index");
            return nullptr;
        }
        // A pair has no value as a whole; slot_of gives .x and .y a slot each, so a reference has
        // to pick one.
        if (fd.type == field_type::xy) {
            if (eat(".x"))
                e->ref.part = 0;
            else if (eat(".y"))
                e->ref.part = 1;
            else {
                fail(gd.name + "." + fd.name + " is a pair: read .x or .y");
                return nullptr;
            }
        }
        return e;
    }
};

// ---------------------------------------------------------------- rows

struct cell {
    // Written as `-`, `=` and an expression, in that order. Only a value cell owns a tree in e.
    enum { unassigned, same, value } kind = unassigned;
    expr_ptr e;
};

// One line of a table file before expansion. parse_target fills in where it writes, parse_tags the
// tag and `again`, and parse_tables one cell per column; expand_row then turns it into
// assignments.
struct row {
    int line = 0;
    int group = -1;
    int instance = -1;  // -2: every instance
    int field = -1;
    int first = -1, last = -1;  // index range; -1 for a plain field
    int part = -1;              // .x or .y of a pair
    bool range = false;
    std::vector<cell> cells;
    row_tag tag = row_tag::given;
    // Permits the row to assign slots that already have a value in this table. expand_row refuses
    // the mark when nothing is assigned twice.
    bool again = false;
    int block = 0;
};

// Reads only the words at the start of the comment and stops at the first one that is neither a
// tag nor `again`. "rule, again: moved by 4" gives the rule tag and the mark, and "moved" ends the
// scan. A second tag directly after the first is a fault, even if meant as prose.
bool parse_tags(std::string_view comment, int line, row& r, fault& f) {
    bool tagged = false;
    for (std::string_view w : words(comment)) {
        while (!w.empty() && (w.back() == ':' || w.back() == ',' || w.back() == ';')) w.remove_suffix(1);
        if (w == "given" || w == "rule" || w == "gap") {
            if (tagged) {
                f = {line, "a row has one of the tags given, rule, gap"};
                return false;
            }
            r.tag = w == "given" ? row_tag::given : w == "rule" ? row_tag::rule : row_tag::gap;
            tagged = true;
        } else if (w == "again") {
            r.again = true;
        } else {
            break;
        }
    }
    if (!tagged) f = {line, "row without a tag (given, rule or gap) at the start of its comment"};
    return tagged;
}

// Evaluates an index expression in plain integers, without the 16-bit wrapping of cell values.
// With i = 3, `i * 2 + 1` gives 7. Anything that depends on the run, such as W, a skin extent or
// another field, returns false, because slots must be known before a table runs.
bool int_value(const expr& e, int64_t i, int64_t& out) {
    switch (e.kind) {
        case expr_kind::number:
            out = e.value;
            return true;
        case expr_kind::index:
            out = i;
            return true;
        case expr_kind::neg: {
            int64_t a = 0;
            if (!int_value(*e.a, i, a)) return false;
            out = -a;
            return true;
        }
        case expr_kind::add:
        case expr_kind::sub:
        case expr_kind::mul:
        case expr_kind::div: {
            int64_t a = 0, b = 0;
            if (!int_value(*e.a, i, a) || !int_value(*e.b, i, b)) return false;
            // With both operands within 65536 either way, a product is at most 4294967296 and
            // can't overflow. A larger intermediate result is refused as soon as another operation
            // uses it.
            if (a > 65536 || a < -65536 || b > 65536 || b < -65536) return false;  // no index is that large
            out = e.kind == expr_kind::add   ? a + b
                  : e.kind == expr_kind::sub ? a - b
                  : e.kind == expr_kind::mul ? a * b
                                             : a / b;
            return true;
        }
        default:
            return false;
    }
}

// Splits Group#inst.field[a..b].x at the first dot, which comes before the dots of a range or a
// part. Everything stored in r is validated here, so expand_row can compute its slots without
// further checks.
bool parse_target(const program& prog, std::string_view t, int line, row& r, fault& f) {
    const size_t dot = t.find('.');
    if (dot == std::string_view::npos) {
        f = {line, "a row starts with Group.field"};
        return false;
    }
    std::string_view gpart = t.substr(0, dot), fpart = t.substr(dot + 1);
    std::string_view inst;
    bool has_inst = false;
    if (size_t hash = gpart.find('#'); hash != std::string_view::npos) {
        inst = gpart.substr(hash + 1);
        gpart = gpart.substr(0, hash);
        has_inst = true;
    }
    r.group = group_index(prog, gpart);
    if (r.group < 0) {
        f = {line, "unknown group '" + std::string(gpart) + "'"};
        return false;
    }
    const group_decl& g = prog.groups[r.group];
    if (has_inst != !g.instances.empty()) {
        f = {line, g.instances.empty() ? "group " + g.name + " has no instances"
                                       : "group " + g.name + " needs #* or #screen"};
        return false;
    }
    if (has_inst) {
        r.instance = inst == "*" ? -2 : instance_index(g, inst);
        // -1 is a failed lookup; `#*` has become -2 and passes.
        if (r.instance == -1) {
            f = {line, "group " + g.name + " has no instance '" + std::string(inst) + "'"};
            return false;
        }
    }
    std::string_view fname, inside;
    bool has = false;
    int part = -1;
    // The part is taken off first because split_subscript expects the ']' to be the last
    // character. For "pos[0..3].x" this leaves "pos[0..3]" and part 0.
    if (fpart.size() > 2 && (fpart.substr(fpart.size() - 2) == ".x" || fpart.substr(fpart.size() - 2) == ".y")) {
        part = fpart.back() == 'x' ? 0 : 1;
        fpart.remove_suffix(2);
    }
    if (!split_subscript(fpart, fname, inside, has)) {
        f = {line, "bad field '" + std::string(fpart) + "'"};
        return false;
    }
    r.field = field_index(g, fname);
    if (r.field < 0) {
        f = {line, "group " + g.name + " has no field '" + std::string(fname) + "'"};
        return false;
    }
    const field_decl& fd = g.fields[r.field];
    if ((part >= 0) != (fd.type == field_type::xy)) {
        f = {line, g.name + "." + fd.name + (part >= 0 ? " is not a pair" : " is a pair: set .x or .y")};
        return false;
    }
    r.part = part;
    if (has != (fd.count != 0)) {
        f = {line, g.name + "." + fd.name + (has ? " is not an array" : " is an array: give an index or a range")};
        return false;
    }
    if (has) {
        int64_t a = 0, b = 0;
        const size_t dots = inside.find("..");
        // A single index becomes a range of one: [3] gives a = b = 3. The comma expression copies
        // a to b and then yields true.
        bool ok = dots == std::string_view::npos
                      ? parse_number(inside, a) && (b = a, true)
                      : parse_number(inside.substr(0, dots), a) && parse_number(inside.substr(dots + 2), b);
        // Set by the spelling, not the length: [2..2] is a range and its cells may use `i`, while
        // [2] is not.
        r.range = dots != std::string_view::npos;
        if (!ok || a > b || b >= fd.count) {
            f = {line, "index " + std::string(inside) + " outside " + g.name + "." + fd.name + "[" +
                           std::to_string(fd.count) + "]"};
            return false;
        }
        r.first = static_cast<int>(a);
        r.last = static_cast<int>(b);
    }
    return true;
}

// A copy of e for index i and the row's instance: `i` becomes a number and
// every reference gets its concrete instance and index.
expr_ptr bind(const program& prog, const expr_ptr& e, int64_t i, int instance, int line, fault& f) {
    if (!e) return nullptr;
    // Works on a copy because the parsed tree is shared by all indices, instances and `=` columns
    // of the row; replacing `i` in place would spoil it for the next slot. For `10 + i * 4` on
    // [2..4] the copies hold 18, 22 and 26. The copy keeps its height, as only leaves change.
    auto c = std::make_shared<expr>(*e);
    if (c->kind == expr_kind::index) {
        c->kind = expr_kind::number;
        c->value = i;
        return c;
    }
    if (c->kind == expr_kind::field) {
        if (c->ref.instance == -2) {
            if (instance < 0) {
                f = {line, "'#*' in a cell of a row without instances"};
                return nullptr;
            }
            // The row's instance is carried over as a position in the list of the referenced
            // group, not matched by name. If that list is shorter, slot_of finds no slot and
            // check_value refuses the reference.
            c->ref.instance = instance;
        }
        if (c->ref.index_expr) {
            int64_t idx = 0;
            const field_decl& fd = prog.groups[c->ref.group].fields[c->ref.field];
            // Checked per index, so `a[i + 1]` on a full range fails at the last element, even
            // though the earlier ones bind well.
            if (!int_value(*c->ref.index_expr, i, idx) || idx < 0 || idx >= fd.count) {
                f = {line, "index of " + prog.groups[c->ref.group].name + "." + fd.name + " outside 0.." +
                               std::to_string(fd.count - 1)};
                return nullptr;
            }
            c->ref.index = static_cast<int>(idx);
            c->ref.index_expr.reset();
        }
        return c;
    }
    // A missing operand stays null and is no fault; nullptr from a child that does exist is one,
    // and f already holds the reason.
    if (c->a && !(c->a = bind(prog, c->a, i, instance, line, f))) return nullptr;
    if (c->b && !(c->b = bind(prog, c->b, i, instance, line, f))) return nullptr;
    return c;
}

// Type rules: a u32 field takes a whole number, a colour word or another
// u32 field (or a variant of those); the others take 16-bit arithmetic and
// no colours.  Every reference must be assigned before in this run.
bool check_value(const program& prog, const expr& e, field_type t, const std::vector<int>& assigned_at, int line,
                 bool top, fault& f) {
    switch (e.kind) {
        case expr_kind::number: {
            // A number that is the whole value must fit the field's type; inside arithmetic it
            // only has to fit 16 bits, signed or unsigned. So 300 is refused for a u8 field, while
            // each number in `300 - 100` passes.
            const int64_t lo = !top ? -32768 : t == field_type::i16 ? -32768 : 0;
            const int64_t hi = !top                   ? 65535
                               : t == field_type::i16 ? 32767
                               : t == field_type::u16 ? 65535
                               : t == field_type::u8  ? 255
                                                      : 0xFFFFFFFFll;
            if (e.value < lo || e.value > hi) {
                f = {line, "number " + std::to_string(e.value) + " outside " + std::to_string(lo) + ".." +
                               std::to_string(hi) + " (" + type_name(t) + ")"};
                return false;
            }
            return true;
        }
        case expr_kind::colour:
            if (t != field_type::u32) f = {line, std::string("a colour word in a ") + type_name(t) + " field"};
            return t == field_type::u32;
        case expr_kind::field: {
            // assigned_at belongs to one table and holds the line of the last assignment per slot,
            // or -1. A missing slot is tested first, since it can't be used as a position in that
            // vector.
            const int slot = slot_of(prog, e.ref.group, e.ref.instance, e.ref.field, e.ref.index, e.ref.part);
            if (slot < 0 || assigned_at[slot] < 0) {
                f = {line, slot_name(prog, slot) + " is read before it is assigned in this run"};
                return false;
            }
            const bool wide = prog.groups[e.ref.group].fields[e.ref.field].type == field_type::u32;
            if (wide != (t == field_type::u32)) {
                f = {line, slot_name(prog, slot) + (wide ? " is a u32: it does not mix with 16-bit values"
                                                         : " is a 16-bit value: a u32 field does not take it")};
                return false;
            }
            return true;
        }
        // Both branches have to be valid, whichever a run takes. `top` is handed on, so a number
        // that is a whole branch is held to the range of the field.
        case expr_kind::choose:
            return check_value(prog, *e.a, t, assigned_at, line, top, f) &&
                   check_value(prog, *e.b, t, assigned_at, line, top, f);
        default:
            // Takes W, H, skin extents and all arithmetic. The operands are checked with top =
            // false, since they are no longer the value of the field itself; leaves have no
            // operands and simply pass.
            if (t == field_type::u32) {
                f = {line, "a u32 field takes a number, a colour word or another u32 field"};
                return false;
            }
            if (e.a && !check_value(prog, *e.a, t, assigned_at, line, false, f)) return false;
            if (e.b && !check_value(prog, *e.b, t, assigned_at, line, false, f)) return false;
            return true;
    }
}

bool parse_table_header(std::string_view rest, int line, const std::string& file, program& prog,
                        std::vector<int>& columns, fault& f) {
    size_t start = 0;
    while (start <= rest.size()) {
        size_t bar = rest.find('|', start);
        if (bar == std::string_view::npos) bar = rest.size();
        std::string_view name = trim(rest.substr(start, bar - start));
        // "480x240" splits at the x into 480 and 240. A bar at the end of the line leaves an empty
        // name, which has no x and is refused.
        const size_t x = name.find('x');
        int64_t w = 0, h = 0;
        if (x == std::string_view::npos || !parse_number(name.substr(0, x), w) ||
            !parse_number(name.substr(x + 1), h) || w < 1 || h < 1 || w > k_max_table_side || h > k_max_table_side) {
            f = {line, "table names read WxH, not '" + std::string(name) + "'"};
            return false;
        }
        // prog.tables collects the tables of all files read into prog, so a name is also refused
        // if another file has declared it.
        for (const table_decl& t : prog.tables)
            if (t.name == name) {
                f = {line, "table " + std::string(name) + " declared twice"};
                return false;
            }
        table_decl t;
        t.name = name;
        t.width = static_cast<int>(w);
        t.height = static_cast<int>(h);
        t.file = file;
        // columns maps a column of this file to its table in prog.tables. Positions are kept
        // instead of pointers because push_back may move the tables.
        columns.push_back(static_cast<int>(prog.tables.size()));
        prog.tables.push_back(std::move(t));
        start = bar + 1;
    }
    return true;
}

bool expand_row(program& prog, const std::vector<int>& columns, const row& r,
                std::vector<std::vector<int>>& assigned_at, fault& f) {
    // Unfolds a row column by column, then by instance, then by index. A row on `#*` with 2
    // instances and the range [0..2] adds 6 assignments to each table that has a value there. The
    // order matters, because later assignments may read earlier ones.
    const group_decl& g = prog.groups[r.group];
    // The halves of a pair are checked as plain i16 values; a row always sets one of them, never
    // the pair.
    const field_type t = g.fields[r.field].type == field_type::xy ? field_type::i16 : g.fields[r.field].type;
    std::vector<int> instances;
    if (r.instance == -2)
        for (size_t i = 0; i < g.instances.size(); ++i) instances.push_back(static_cast<int>(i));
    else
        instances.push_back(r.instance);
    bool reassigned = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        // The cell this column runs: `=` takes the nearest column before it
        // that has an expression.
        size_t src = c;
        while (r.cells[src].kind == cell::same) --src;  // column 0 is never `=`
        table_decl& table = prog.tables[columns[c]];
        // An `=` to the right of a `-` ends up here as well, so `- | =` leaves both tables without
        // a value. The slots are noted as kept but not as assigned, so a later row that reads them
        // is still refused.
        if (r.cells[src].kind == cell::unassigned) {
            for (int inst : instances)
                for (int i = r.range || r.first >= 0 ? r.first : -1; i <= (r.first >= 0 ? r.last : -1); ++i)
                    table.kept.push_back(slot_of(prog, r.group, inst, r.field, i, r.part));
            continue;
        }
        // A plain field makes exactly one pass with i = -1, the index slot_of expects for it; an
        // array runs from first to last.
        for (int inst : instances)
            for (int i = r.range || r.first >= 0 ? r.first : -1; i <= (r.first >= 0 ? r.last : -1); ++i) {
                const int slot = slot_of(prog, r.group, inst, r.field, i, r.part);
                // Bound and checked anew for each column, even when `=` repeats the cell, because
                // a field read there may be assigned in one table and not in another.
                expr_ptr e = bind(prog, r.cells[src].e, i, inst, r.line, f);
                if (!e) return false;
                if (!check_value(prog, *e, t, assigned_at[c], r.line, true, f)) {
                    f.message = table.name + ": " + f.message;
                    return false;
                }
                if (assigned_at[c][slot] >= 0) {
                    if (!r.again) {
                        f = {r.line, table.name + ": " + slot_name(prog, slot) + " assigned again (first at line " +
                                         std::to_string(assigned_at[c][slot]) + "); mark the row 'again'"};
                        return false;
                    }
                    reassigned = true;
                }
                // Marked only after the check, so a first assignment can't read its own slot.
                // Marking inside the loop lets a range row build on itself: with a[0] given, `a[i
                // - 1] + 4` on [1..3] finds each predecessor assigned. An `again` row may read the
                // value it replaces.
                assigned_at[c][slot] = r.line;
                table.assignments.push_back({slot, e, r.tag, r.block, r.line});
            }
    }
    // One repeated slot in one column is enough. A mark that has lost its purpose is a fault, so
    // `again` stays a reliable sign of an override.
    if (r.again && !reassigned) {
        f = {r.line, "row marked 'again' assigns nothing a second time"};
        return false;
    }
    return true;
}

}  // namespace

// Returns the words that parse_type reads; a new type needs an entry in both. The final "?" covers
// values outside the enum.
const char* type_name(field_type t) {
    switch (t) {
        case field_type::i16:
            return "i16";
        case field_type::u16:
            return "u16";
        case field_type::u8:
            return "u8";
        case field_type::u32:
            return "u32";
        case field_type::xy:
            return "xy";
    }
    return "?";
}

const char* role_name(field_role r) {
    switch (r) {
        case field_role::x:
            return "x";
        case field_role::y:
            return "y";
        case field_role::w:
            return "w";
        case field_role::h:
            return "h";
        case field_role::font:
            return "font";
        case field_role::colour:
            return "colour";
        case field_role::other:
            return "other";
        case field_role::pos:
            return "pos";
        case field_role::size:
            return "size";
    }
    return "?";
}

const char* tag_name(row_tag t) {
    switch (t) {
        case row_tag::given:
            return "given";
        case row_tag::rule:
            return "rule";
        case row_tag::gap:
            return "gap";
    }
    return "?";
}

int slot_of(const program& prog, int group, int instance, int field, int index, int part) {
    // Slots are laid out group by group, instance by instance, field by
    // field, element by element.
    if (group < 0 || group >= static_cast<int>(prog.slot_base.size())) return -1;
    const group_decl& g = prog.groups[group];
    const int nf = static_cast<int>(g.fields.size());
    // A group without instances is stored as if it had one, at position 0, and is addressed with
    // -1 only. For a group with instances, -1 stays negative and is refused below.
    const int inst = g.instances.empty() ? (instance == -1 ? 0 : -1) : instance;
    if (inst < 0 || field < 0 || field >= nf || inst * nf + field >= static_cast<int>(prog.slot_base[group].size()))
        return -1;
    const int count = g.fields[field].count;
    // A plain field insists on index -1 and an array on a real index, so a caller that mixes them
    // up gets -1 instead of a neighbouring slot.
    if (count == 0 ? index != -1 : (index < 0 || index >= count)) return -1;
    const bool pair = g.fields[field].type == field_type::xy;
    if (pair ? (part < 0 || part > 1) : part != -1) return -1;
    // slot_base has one entry per instance and field: with 3 fields, field 2 of instance 1 is
    // entry 1 * 3 + 2 = 5. If that entry is 40 and the field is an array of pairs, [3].y is 40 + 3
    // * 2 + 1 = 47. parse_groups must number the slots in exactly this order.
    return prog.slot_base[group][inst * nf + field] + (count ? index : 0) * (pair ? 2 : 1) + (pair ? part : 0);
}

// The reverse of slot_of, for messages. It accepts a slot of -1, so callers can name the result of
// a failed lookup without testing it.
std::string slot_name(const program& prog, int slot) {
    if (slot < 0 || slot >= static_cast<int>(prog.slots.size())) return "(no field)";
    const slot_info& si = prog.slots[slot];
    const group_decl& g = prog.groups[si.group];
    std::string n = g.name;
    if (si.instance >= 0) n += "#" + g.instances[si.instance];
    n += "." + g.fields[si.field].name;
    if (si.index >= 0) n += "[" + std::to_string(si.index) + "]";
    if (si.part >= 0) n += si.part ? ".y" : ".x";
    return n;
}

// Reads all declarations first and numbers the slots afterwards, when instances and fields are
// complete. It has to run before parse_tables, which looks up names in prog.groups and sizes its
// bookkeeping from prog.slots.
bool parse_groups(std::string_view text, const std::string& file, program& prog, layout_error& err) {
    fault f{0, {}};
    int line_no = 0;
    for (std::string_view raw : split_lines(text)) {
        ++line_no;
        std::string_view l = raw;
        if (size_t c = comment_start(l); c != std::string_view::npos) l = l.substr(0, c);
        if (trim(l).empty()) continue;
        std::vector<std::string_view> w = words(l);
        // Indentation decides what a line is, so l must not be trimmed before this point. An
        // indented line whose first word is "group" declares a field of that name.
        const bool indented = std::isspace(static_cast<unsigned char>(l[0]));
        bool ok;
        if (!indented && w[0] == "group") {
            ok = parse_group_line(w, line_no, prog, f);
        } else if (indented && !prog.groups.empty()) {
            ok = parse_field_line(w, line_no, prog.groups.back(), f);
        } else {
            f = {line_no, "expected 'group Name family F ...' or an indented field"};
            ok = false;
        }
        if (!ok) {
            err = {file, f.line, f.message};
            return false;
        }
    }
    for (const group_decl& g : prog.groups)
        if (g.fields.empty()) {
            err = {file, g.line, "group " + g.name + " declares no field"};
            return false;
        }
    // The numbering is rebuilt from scratch for all groups in prog. Assignments and kept lists
    // store these numbers, so the order of declarations fixes their meaning.
    prog.slots.clear();
    prog.slot_base.assign(prog.groups.size(), {});
    for (size_t g = 0; g < prog.groups.size(); ++g) {
        const group_decl& gd = prog.groups[g];
        const int ninst = gd.instances.empty() ? 1 : static_cast<int>(gd.instances.size());
        for (int inst = 0; inst < ninst; ++inst)
            for (size_t fi = 0; fi < gd.fields.size(); ++fi) {
                prog.slot_base[g].push_back(static_cast<int>(prog.slots.size()));
                const int n = gd.fields[fi].count;
                const bool pair = gd.fields[fi].type == field_type::xy;
                // A plain field runs once with i = -1 and an array from 0 to n - 1; the part loop
                // does the same for pairs. An xy array of 2 yields [0].x, [0].y, [1].x, [1].y, the
                // order slot_of computes.
                for (int i = n ? 0 : -1; i < (n ? n : 0); ++i)
                    for (int part = pair ? 0 : -1; part < (pair ? 2 : 0); ++part)
                        prog.slots.push_back(
                            {static_cast<int>(g), gd.instances.empty() ? -1 : inst, static_cast<int>(fi), i, part});
            }
    }
    return true;
}

// Handles the file in one pass: each row is parsed, checked and expanded before the next is read,
// which is how "assigned before" follows the order of the lines. On a fault, prog keeps the tables
// and assignments added up to then.
bool parse_tables(std::string_view text, const std::string& file, program& prog, layout_error& err) {
    fault f{0, {}};
    std::vector<int> columns;
    std::vector<std::vector<int>> assigned_at;
    int block = 0;
    int line_no = 0;
    auto fail = [&]() {
        err = {file, f.line, f.message};
        return false;
    };
    for (std::string_view raw : split_lines(text)) {
        ++line_no;
        std::string_view l = raw, comment;
        if (size_t c = comment_start(l); c != std::string_view::npos) {
            comment = l.substr(c + 1);
            l = l.substr(0, c);
        }
        l = trim(l);
        if (l.empty()) continue;
        std::vector<std::string_view> w = words(l);
        if (w[0] == "tables") {
            if (!columns.empty()) {
                f = {line_no, "one 'tables' line per file"};
                return fail();
            }
            if (!parse_table_header(trim(l.substr(6)), line_no, file, prog, columns, f)) return fail();
            // One list per column, because each table is a run of its own and may leave out what
            // another assigns.
            assigned_at.assign(columns.size(), std::vector<int>(prog.slots.size(), -1));
            continue;
        }
        if (columns.empty()) {
            f = {line_no, "the file starts with 'tables WxH | WxH ...'"};
            return fail();
        }
        if (w[0] == "block") {
            int64_t n = 0;
            // Numbers must rise but may skip. Rows before the first block line belong to block 0,
            // so the first number is at least 1.
            if (w.size() != 2 || !parse_number(w[1], n) || n <= block || n > 99) {
                f = {line_no, "blocks are numbered upwards: 'block N'"};
                return fail();
            }
            block = static_cast<int>(n);
            continue;
        }
        row r;
        r.line = line_no;
        r.block = block;
        // The target ends at the first blank, so a subscript must be written without blanks:
        // [0..3], not [0 .. 3].
        const size_t gap = l.find_first_of(" \t");
        if (gap == std::string_view::npos) {
            f = {line_no, "a row has a field and one cell per table"};
            return fail();
        }
        if (!parse_target(prog, l.substr(0, gap), line_no, r, f) || !parse_tags(comment, line_no, r, f)) return fail();
        std::string_view rest = l.substr(gap);
        size_t start = 0;
        // Runs once more after the last bar, so a bar at the end of a row makes an empty cell,
        // which the expression parser refuses.
        while (start <= rest.size()) {
            size_t bar = rest.find('|', start);
            if (bar == std::string_view::npos) bar = rest.size();
            std::string_view text_cell = trim(rest.substr(start, bar - start));
            cell c;
            if (text_cell == "-") {
                c.kind = cell::unassigned;
            } else if (text_cell == "=") {
                // expand_row walks left from an `=` until it finds another kind of cell; this
                // check guarantees that the walk ends at column 0 at the latest.
                if (r.cells.empty()) {
                    f = {line_no, "'=' in the first column"};
                    return fail();
                }
                c.kind = cell::same;
            } else {
                // Starts at position 0 of the cell; r.range decides whether `i` may be used, so
                // the target must have been parsed before the cells.
                expr_parser p{prog, text_cell, 0, line_no, r.range};
                c.kind = cell::value;
                c.e = p.parse_all();
                if (!c.e) {
                    f = p.f;
                    return fail();
                }
            }
            r.cells.push_back(std::move(c));
            start = bar + 1;
        }
        // expand_row indexes the cells by column, so the counts have to agree before it is called.
        if (r.cells.size() != columns.size()) {
            f = {line_no, "row has " + std::to_string(r.cells.size()) + " cells for " + std::to_string(columns.size()) +
                              " tables"};
            return fail();
        }
        if (!expand_row(prog, columns, r, assigned_at, f)) return fail();
    }
    if (columns.empty()) {
        err = {file, line_no, "no 'tables' line"};
        return false;
    }
    const int last_line = !text.empty() && text.back() == '\n' ? line_no - 1 : line_no;
    for (int c : columns) prog.tables[c].end_line = last_line;
    return true;
}

namespace {
// The slot must be valid; there is no range check here.
const std::string& family_of(const program& prog, int slot) {
    return prog.groups[static_cast<size_t>(prog.slots[static_cast<size_t>(slot)].group)].family;
}
}  // namespace

bool check_tables_complete(const program& prog, layout_error& err) {
    for (const table_decl& table : prog.tables) {
        // Marks slots with an assignment or a `-`. Both count as a row, so only fields the file
        // says nothing about remain open.
        std::vector<bool> has_row(prog.slots.size(), false);
        for (const assignment& a : table.assignments)
            if (a.slot >= 0) has_row[static_cast<size_t>(a.slot)] = true;
        for (int slot : table.kept)
            if (slot >= 0) has_row[static_cast<size_t>(slot)] = true;
        // The families the table has begun: the portrait and small tables
        // take the families one at a time, and a family a table has not
        // begun stays unchecked (navi-screens holds only screens whose
        // families are complete to the rules).
        std::set<std::string> begun;
        // One slot with a row begins the whole family, and a family can span several groups: a
        // table that has a row for one of them must then cover all the others too.
        for (size_t slot = 0; slot < prog.slots.size(); ++slot)
            if (has_row[slot]) begun.insert(family_of(prog, static_cast<int>(slot)));
        // Runs in slot order, which is declaration order, so the field named is the first one
        // missing there and not the one nearest to the end of the file.
        for (size_t slot = 0; slot < prog.slots.size(); ++slot)
            if (!has_row[slot] && begun.count(family_of(prog, static_cast<int>(slot))) != 0) {
                err = {table.file, table.end_line,
                       table.name + ": " + slot_name(prog, static_cast<int>(slot)) +
                           " has no row (neither a value nor '-'): is the file cut short?"};
                return false;
            }
    }
    return true;
}

}  // namespace gvm_layoutgen
