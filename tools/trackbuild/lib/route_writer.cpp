/*
 * Parses a text description of a route and lays the result out as bytes. In the text a "leg" line
 * opens a leg, and the records after it fill that leg until the next one. The bytes are the leg
 * count and the option, then a table with a fixed number of leg slots, then the items of each leg
 * behind their count. The ranges accepted by the parser are the widths of the packed bit fields,
 * so the masks in the writer cut nothing from a parsed route; a route built in code must keep to
 * them itself.
 */
#include "tools/trackbuild/lib/route_writer.h"

#include <string>

namespace {

// The size of what write_leg puts out: fourteen 32-bit fields, two 16-bit flags, the packed word
// and the first item index, 56 + 4 + 4 + 4.
constexpr size_t k_leg_size = 68;
constexpr int64_t k_i32_min = INT32_MIN, k_i32_max = INT32_MAX;

// Appends values low byte first whatever the host's byte order: u32(0x01020304) adds 04 03 02 01.
struct byte_writer {
    std::vector<uint8_t> bytes;
    // Bits above the lower 16 are dropped.
    void u16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
};

bool fail(tb_error* error, int32_t line, std::string reason) {
    *error = {line, std::move(reason)};
    return false;
}

// Reads words 1..n of a line as integers into outs, each within its range.
struct field {
    const char* name;
    int64_t lo, hi;
    int64_t* out;
};

// Word 0 is the keyword, so reading starts at 1. A missing word is reported by tb_integer, but
// surplus words go unnoticed here; callers check the word count themselves. After a failure the
// outputs before the bad word are already set.
bool read_fields(const tb_line& l, std::initializer_list<field> fields, tb_error* error) {
    size_t i = 1;
    for (const field& f : fields)
        if (!tb_integer(l, i++, f.lo, f.hi, f.name, f.out, error)) return false;
    return true;
}

bool parse_item(const tb_line& l, tb_route_item* item, tb_error* error) {
    // The keyword plus 10 values, or 12 with the link bits and node bits. These two come only as a
    // pair, so 12 words are refused.
    if (l.words.size() != 11 && l.words.size() != 13)
        return fail(error, l.number, "item takes 10 or 12 values, not " + std::to_string(l.words.size() - 1));
    // Zeroed so that the two optional bit values are 0 when the line leaves them out.
    int64_t v[12] = {};
    if (!read_fields(l,
                     {{"link", 0, 65535, &v[0]},
                      {"node", 0, 65535, &v[1]},
                      {"connections", 0, 31, &v[2]},
                      {"length", 0, 524287, &v[3]},
                      {"time", 0, 65535, &v[4]},
                      {"direction", 0, 1, &v[5]},
                      {"level", 0, 7, &v[6]},
                      {"x", k_i32_min, k_i32_max, &v[7]},
                      {"y", k_i32_min, k_i32_max, &v[8]},
                      {"parcel", 0, UINT32_MAX, &v[9]}},
                     error))
        return false;
    if (l.words.size() == 13 &&
        !(tb_integer(l, 11, 0, 31, "link bits", &v[10], error) && tb_integer(l, 12, 0, 15, "node bits", &v[11], error)))
        return false;
    *item = {static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]),  static_cast<uint32_t>(v[2]),
             static_cast<uint32_t>(v[3]), static_cast<uint32_t>(v[4]),  static_cast<uint32_t>(v[5]),
             static_cast<uint32_t>(v[6]), static_cast<int32_t>(v[7]),   static_cast<int32_t>(v[8]),
             static_cast<uint32_t>(v[9]), static_cast<uint32_t>(v[10]), static_cast<uint32_t>(v[11])};
    return true;
}

// Fields of a leg record by keyword.
bool parse_leg_line(const tb_line& l, tb_route_leg& leg, tb_error* error) {
    // Word 0 exists because tb_read_lines keeps no empty lines. Except for "item", which appends,
    // a record given twice in a leg overwrites the earlier one.
    const std::string_view k = l.words[0];
    int64_t a = 0, b = 0, c = 0, d = 0;
    // Fills a and b from words 1 and 2, which leaves word 3 to the caller.
    auto xy = [&](const char* n1, const char* n2) {
        return read_fields(l, {{n1, k_i32_min, k_i32_max, &a}, {n2, k_i32_min, k_i32_max, &b}}, error);
    };
    if (k == "request") {
        if (!tb_word_count(l, 5, error) || !read_fields(l,
                                                        {{"start x", k_i32_min, k_i32_max, &a},
                                                         {"start y", k_i32_min, k_i32_max, &b},
                                                         {"end x", k_i32_min, k_i32_max, &c},
                                                         {"end y", k_i32_min, k_i32_max, &d}},
                                                        error))
            return false;
        leg.request_start_x = static_cast<int32_t>(a);
        leg.request_start_y = static_cast<int32_t>(b);
        leg.request_end_x = static_cast<int32_t>(c);
        leg.request_end_y = static_cast<int32_t>(d);
    } else if (k == "start" || k == "end") {
        if (!tb_word_count(l, 4, error) || !xy("x", "y") || !tb_integer(l, 3, k_i32_min, k_i32_max, "point", &c, error))
            return false;
        (k == "start" ? leg.start_x : leg.end_x) = static_cast<int32_t>(a);
        (k == "start" ? leg.start_y : leg.end_y) = static_cast<int32_t>(b);
        (k == "start" ? leg.start_point : leg.end_point) = static_cast<int32_t>(c);
    } else if (k == "lengths") {
        if (!tb_word_count(l, 3, error) ||
            !read_fields(l, {{"start length", 0, UINT32_MAX, &a}, {"end length", 0, UINT32_MAX, &b}}, error))
            return false;
        leg.start_length = static_cast<uint32_t>(a);
        leg.end_length = static_cast<uint32_t>(b);
    } else if (k == "node") {
        if (!tb_word_count(l, 3, error) || !xy("x", "y")) return false;
        leg.node_x = static_cast<int32_t>(a);
        leg.node_y = static_cast<int32_t>(b);
    } else if (k == "at-node") {
        if (!tb_word_count(l, 3, error) ||
            !read_fields(l, {{"start flag", 0, 65535, &a}, {"end flag", 0, 65535, &b}}, error))
            return false;
        leg.start_at_node = static_cast<uint16_t>(a);
        leg.end_at_node = static_cast<uint16_t>(b);
    } else if (k == "border") {
        if (!tb_word_count(l, 2, error) || !tb_integer(l, 1, 0, 65535, "border index", &a, error)) return false;
        leg.border = static_cast<uint32_t>(a);
    } else if (k == "state") {
        if (!tb_word_count(l, 2, error) || !tb_integer(l, 1, 0, 3, "leg state", &a, error)) return false;
        leg.state = static_cast<uint32_t>(a);
    } else if (k == "item") {
        tb_route_item item;
        if (!parse_item(l, &item, error)) return false;
        // The count has 14 bits in the packed word of the leg, and 16383 is the largest value they
        // hold.
        if (leg.items.size() >= 16383) return fail(error, l.number, "more than 16383 items in one leg");
        leg.items.push_back(item);
    } else {
        return fail(error, l.number, "unknown record: " + std::string(k));
    }
    return true;
}

// The order of these calls is the record layout. Adding or widening a field means changing
// k_leg_size too, or the slots after an unused one would no longer line up.
void write_leg(byte_writer& w, const tb_route_leg& leg, uint32_t first_item) {
    w.i32(leg.request_start_x);
    w.i32(leg.request_start_y);
    w.i32(leg.request_end_x);
    w.i32(leg.request_end_y);
    w.i32(leg.start_x);
    w.i32(leg.start_y);
    w.i32(leg.start_point);
    w.i32(leg.end_x);
    w.i32(leg.end_y);
    w.i32(leg.end_point);
    w.u32(leg.start_length);
    w.u32(leg.end_length);
    w.i32(leg.node_x);
    w.i32(leg.node_y);
    w.u16(leg.start_at_node);
    w.u16(leg.end_at_node);
    // Border in bits 0 to 15, state in 16 and 17, item count from 18 up: border 5, state 2 and 3
    // items give 0xE0005.
    w.u32((leg.border & 0xFFFF) | ((leg.state & 3) << 16) | (static_cast<uint32_t>(leg.items.size()) << 18));
    w.u32(first_item);
}

}  // namespace

// Connections take bits 0 to 4 and the length the 19 bits above: 3 connections and length 100 give
// 3 + 100 * 32 = 3203.
uint32_t tb_item_length_word(const tb_route_item& item) {
    return (item.connections & 0x1F) | ((item.length & 0x7FFFF) << 5);
}

// Time in bits 0 to 15, direction in 16, level in 19 to 21, link bits in 22 to 26, node bits in 27
// to 30; bits 17, 18 and 31 stay 0. Time 10, direction 1 and level 2 give 10 + 65536 + 1048576 =
// 1114122.
uint32_t tb_item_time_word(const tb_route_item& item) {
    return (item.time & 0xFFFF) | ((item.direction & 1) << 16) | ((item.level & 7) << 19) |
           ((item.link_bits & 0x1F) << 22) | ((item.node_bits & 0xF) << 27);
}

// Works on a local route and hands it over only at the end, so *route is unchanged after an error.
bool tb_parse_route(std::string_view text, tb_route* route, tb_error* error) {
    std::vector<tb_line> lines;
    if (!tb_read_lines(text, &lines, error)) return false;
    tb_route r;
    // A separate flag is needed because 0 is a valid option. The option line may stand anywhere,
    // before the first leg or between legs.
    bool option_seen = false;
    for (const tb_line& l : lines) {
        const std::string_view k = l.words[0];
        if (k == "option") {
            int64_t v = 0;
            if (option_seen) return fail(error, l.number, "option given twice");
            if (!tb_word_count(l, 2, error) || !tb_integer(l, 1, 0, UINT32_MAX, "route option", &v, error))
                return false;
            r.option = static_cast<uint32_t>(v);
            option_seen = true;
        } else if (k == "leg") {
            if (!tb_word_count(l, 1, error)) return false;
            // Tested before the leg is added, since the writer has just TB_ROUTE_MAX_LEGS slots.
            if (r.legs.size() >= TB_ROUTE_MAX_LEGS) return fail(error, l.number, "more than 11 legs");
            r.legs.emplace_back();
        } else if (r.legs.empty()) {
            return fail(error, l.number, std::string(k) + " before the first leg");
        } else if (!parse_leg_line(l, r.legs.back(), error)) {
            return false;
        }
    }
    if (r.legs.empty()) return fail(error, 0, "no leg");
    *route = std::move(r);
    return true;
}

// With 11 slots the items start at byte 8 + 11 * 68 = 756. Each leg then takes 4 bytes for its
// count and 24 for each item, so one leg with two items gives 808 bytes in all.
std::vector<uint8_t> tb_write_route(const tb_route& route) {
    byte_writer w;
    w.u32(static_cast<uint32_t>(route.legs.size()));
    w.u32(route.option);
    // Running index over the items of all legs, without the count words between them: legs of 3, 2
    // and 4 items start at 0, 3 and 5.
    uint32_t first = 0;
    for (size_t i = 0; i < TB_ROUTE_MAX_LEGS; ++i) {
        if (i < route.legs.size()) {
            write_leg(w, route.legs[i], first);
            first += static_cast<uint32_t>(route.legs[i].items.size());
        } else {
            // Unused slots are zero-filled so that the items start at the same offset for any
            // number of legs.
            w.bytes.resize(w.bytes.size() + k_leg_size, 0);
        }
    }
    for (const tb_route_leg& leg : route.legs) {
        // Repeats the count from the leg's packed word, and is written for a leg without items
        // too, as 0.
        w.u32(static_cast<uint32_t>(leg.items.size()));
        for (const tb_route_item& it : leg.items) {
            w.u16(it.link);
            w.u16(it.node);
            w.u32(tb_item_length_word(it));
            w.u32(tb_item_time_word(it));
            w.i32(it.x);
            w.i32(it.y);
            w.u32(it.parcel);
        }
    }
    // bytes is a member of a local, not a local itself, so without std::move it would be copied.
    return std::move(w.bytes);
}
