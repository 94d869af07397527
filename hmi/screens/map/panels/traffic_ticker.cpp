// The traffic ticker at the bottom of the map.
#include "hmi/screens/map/panels/traffic_ticker.h"

#include <algorithm>
#include <iterator>

#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/panels/guidance_panels.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows one traffic record at a time in a box on the map, with a counter behind its text. Each
// drawing measures the current record's text, splits it into as many parts as the box needs and
// lets gvm_hmi_ticker_advance choose the piece and move the counters on. Those counters live in
// one shared state and count drawings, not time, so the ticker's pace follows how often it is
// drawn.
gvm_ticker_state g_ticker{};

constexpr int32_t k_record_drawings = 10;  // drawings a record stays
constexpr int32_t k_part_drawings = 3;     // drawings a part stays
constexpr int32_t k_text_units = 56;       // the shown text with its terminator

}  // namespace

// The ticker's box while it shows (an empty rectangle never matches), which
// the map's hot areas test the pen against.
namespace {
gvm_rect g_ticker_rect{};
}  // namespace

gvm_rect& gvm_hmi_ticker_hot_rect() { return g_ticker_rect; }

gvm_ticker_state& gvm_hmi_ticker_state() { return g_ticker; }

int32_t gvm_hmi_ticker_record(gvm_ticker_state& st, int32_t count) {
    if (count <= 0) {
        st.step = 0;
        return -1;
    }
    // With 2 records, steps 0 to 9 give record 0, 10 to 19 record 1, and 20 starts over. A step
    // left beyond a list that has shrunk starts over as well.
    if (st.step / k_record_drawings >= count || st.step < 0) st.step = 0;
    return st.step / k_record_drawings;
}

gvm_ticker_view gvm_hmi_ticker_advance(gvm_ticker_state& st, int32_t count, int32_t length, int32_t parts) {
    const int32_t record = gvm_hmi_ticker_record(st, count);
    if (record < 0) return {-1, 0, 0};
    if (parts <= 1) {
        ++st.step;
        return {record, 0, length};
    }
    if (st.part / k_part_drawings >= parts || st.part < 0) st.part = 0;
    // The last part takes the remainder of the division: 50 units in 3 parts are shown as 16, 16
    // and 18.
    const int32_t k = st.part / k_part_drawings, piece = length / parts;
    const gvm_ticker_view v{record, k * piece, k + 1 == parts ? length - k * piece : piece};
    // The step moves only on the last drawing of a round of parts. From step 0 the first round
    // adds 9 and the second adds 1, so step 10, the next record, comes after two rounds.
    if (st.part + 1 >= k_part_drawings * parts) st.step += st.step % k_record_drawings == 0 ? k_record_drawings - 1 : 1;
    ++st.part;
    return v;
}

void gvm_hmi_draw_traffic_ticker(int, int suppress, int, int) {
    // Cleared before the checks below, so a drawing that shows no ticker leaves no box for the pen
    // to hit.
    gvm_hmi_ticker_hot_rect() = {};
    gvm_hmi_refresh_gps_button(suppress & 0xFF);
    if (gvm_hmi_tool_bar_hidden() == 0 || (suppress & 0xFF) != 0) return;
    const int32_t count = gvm_tmc_get_record_count();
    const int32_t record = gvm_hmi_ticker_record(g_ticker, count);
    const uint8_t* r = nullptr;
    if (record < 0 || gvm_tmc_get_record(record, &r) != 0 || !r) return;
    // The record's name, UTF-8 within its field.
    char name[GVM_TMC_NAME_SIZE + 1] = {};
    std::copy_n(reinterpret_cast<const char*>(r + GVM_TMC_DESC_AT_NAME), GVM_TMC_NAME_SIZE, name);
    char16_t text[k_text_units] = {};
    gvm_sys_utf8_to_utf16(name, std::size(text), text);
    text[k_text_units - 1] = 0;
    char16_t counter[16] = {};
    gvm_hmi_format_text(counter, std::size(counter), " %d/%d", record + 1, count);
    const auto& L = gvm_hmi_layout_set().TrafficTickerLayout;
    int text_width = 0, counter_width = 0, height = 0;
    gvm_hmi_text_extent(L.font_size, text, &text_width, &height);
    gvm_hmi_text_extent(L.font_size, counter, &counter_width, &height);
    int32_t length = 0;
    while (text[length]) ++length;
    const int32_t room = L.box_width - counter_width;
    // A text 450 wide in a room of 200 gets 450 / 200 + 1 = 3 parts.
    const int32_t parts = room > 0 ? text_width / room + 1 : 1;
    const gvm_ticker_view v = gvm_hmi_ticker_advance(g_ticker, count, length, parts);
    char16_t shown[k_text_units + 16] = {};
    std::copy_n(text + v.start, std::clamp<int32_t>(v.length, 0, length - v.start), shown);
    size_t n = 0;
    while (shown[n]) ++n;
    std::copy(std::begin(counter), std::end(counter) - 1, shown + n);
    gvm_hmi_ticker_hot_rect() = {L.box_x, L.box_y, L.box_x + L.box_width, L.box_y + L.box_height};
    // The box is set before this return, and the counters have moved too: with an unchanged view
    // nothing is painted, but the pen can still hit the ticker.
    if (!gvm_hmi_map_view_changed()) return;
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_TICKER_BACK), L.box_x, L.box_y, slot);
    const gvm_rect box{L.box_x, L.box_y, L.box_x + L.box_width - 1, L.box_y + L.box_height - 1};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, shown, L.text_colour, -1, L.font_size, slot);
}
