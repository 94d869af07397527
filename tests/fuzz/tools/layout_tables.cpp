// The layout table generator over any table text: parsing, checking,
// running the table and writing its sources must stay within bounds and
// end, whatever the rows say (deep parentheses, huge numbers, bad names).
// Input: table text, checked against a small fixed set of groups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/layoutgen/lib/layout_model.h"

namespace {
constexpr const char* k_groups = R"(
group Box family f readers 1
  x      i16 x box image 16
  y      i16 y box
  count  u16
  small  u8
  colour u32 colour
  row[8] i16 y row image 24 step 8
group List family f instances 770016,770121
  top    i16 y list
group Apart family f apart
  margin i16
)";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace lg = gvm_layoutgen;
    lg::program prog;
    lg::layout_error err;
    if (!lg::parse_groups(k_groups, "g", prog, err)) __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!lg::parse_tables(text, "t", prog, err)) return 0;
    std::vector<uint8_t> skin(64, 7);
    std::vector<uint32_t> colours(76, 0x123456);
    lg::eval_input in;
    in.width = 480;
    in.height = 240;
    in.skin = skin.data();
    in.skin_size = skin.size();
    in.colours = colours.data();
    std::vector<int64_t> values;
    for (const lg::table_decl& t : prog.tables) lg::run_table(prog, t, in, values);
    (void)lg::emit_header(prog);
    (void)lg::emit_source(prog);
    return 0;
}
