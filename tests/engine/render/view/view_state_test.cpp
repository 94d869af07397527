// The view state: its defaults, its setters and getters and their refusals.
#include <cstring>

#include "engine/render/view/view_services.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// Calls the setters and getters and then reads the fields back through state(), the view state
// behind the fixture's ctx. Some calls take that context; others, such as gvm_md_set_day_night,
// take none and still act on the same state. Within a test the order of calls matters, because
// later checks build on values that earlier calls left behind.
class ViewState : public ViewTest {};

// The tests only hand these functions over as pointers of the right type and look at the setters'
// results, so the bodies need no behaviour.
int arrow(int, int, int, int, int, int, int) { return 0; }
int hook(void*, int, int, int) { return 0; }
int no_scene(gvm_app_context*, const gvm_scene_view*) { return 0; }

TEST_F(ViewState, DefaultsAfterInitialisation) {
    const gvm_view_state* st = state();
    EXPECT_EQ(gvm_md_state_size(), 254784u);
    EXPECT_EQ(ctx->view_word, 8000u) << "the junction views' scale";
    EXPECT_EQ(st->dpi_x, 180u);
    EXPECT_EQ(st->drawing_enabled, 1);
    EXPECT_EQ(st->redraw, 1);
    EXPECT_EQ(st->transform_ready, 0);
    EXPECT_EQ(st->display_mode, 0);
    EXPECT_EQ(st->field_of_view, 60);
    EXPECT_EQ(st->camera_tilt, 60);
    EXPECT_EQ(st->junction_metrics.margin, 20);
    EXPECT_EQ(st->junction_metrics.size, 24);
    EXPECT_EQ(st->detail_level, 1);
    for (int band = 0; band < 3; ++band) {
        EXPECT_EQ(st->label_styles.size_codes[band], 3u);
        EXPECT_EQ(st->label_styles.box_sizes[band].width, 16);
        EXPECT_EQ(st->label_styles.box_sizes[band].height, 16);
    }
    EXPECT_EQ(st->mercator.tile_size, 256u);
    EXPECT_EQ(gvm_md_init_state(nullptr), -1);
}

TEST_F(ViewState, RefusalsChangeNothing) {
    // Ten pairs are accepted and eleven refused. Each array is as long as the count passed with
    // it, so even a setter that copied before checking would read valid memory.
    const gvm_size_pair ten[10] = {};
    const gvm_size_pair eleven[11] = {};
    gvm_overlay_colour_table table{};
    gvm_label_style_block block{};
    // The calls run while this array is initialised, in row order, so the state checks after the
    // loop see the outcome of all the rows together.
    const struct {
        const char* what;
        int32_t got;
        int32_t want;
    } table_of_results[] = {
        {"point hook null", gvm_md_set_point_draw_hook(ctx.get(), nullptr), -1},
        {"point hook no context", gvm_md_set_point_draw_hook(nullptr, hook), -1},
        {"map arrow null", gvm_md_set_map_arrow_callback(ctx.get(), nullptr), -1},
        {"junction arrow null", gvm_md_set_junction_arrow_callback(ctx.get(), nullptr), -1},
        {"shields 10", gvm_md_set_shield_sizes(ctx.get(), 10, ten), 0},
        {"shields 11", gvm_md_set_shield_sizes(ctx.get(), 11, eleven), -1},
        {"shields -1", gvm_md_set_shield_sizes(ctx.get(), -1, ten), -1},
        {"shields null", gvm_md_set_shield_sizes(ctx.get(), 2, nullptr), -1},
        {"icon 0 wide", gvm_md_set_icon_size(ctx.get(), 0x00100000u), -1},
        {"icon -3 high", gvm_md_set_icon_size(ctx.get(), 0xFFFD0010u), -1},
        {"icon 16 x 20", gvm_md_set_icon_size(ctx.get(), 0x00140010u), 0},
        {"no_scene no context", gvm_md_set_scene_callback(nullptr, no_scene), -1},
        {"no_scene removed", gvm_md_set_scene_callback(ctx.get(), nullptr), 0},
        {"label block null", gvm_md_set_label_style_block(ctx.get(), nullptr), -1},
        {"label block no context", gvm_md_set_label_style_block(nullptr, &block), -1},
        {"road filter no context", gvm_md_set_road_filter_flag(nullptr, 1), -1},
        {"overlay null", gvm_md_set_overlay_colours(ctx.get(), 0, nullptr), -1},
        {"overlay no context", gvm_md_set_overlay_colours(nullptr, 0, &table), -1},
        {"metrics null", gvm_md_set_junction_view_metrics(nullptr), -1},
        {"metrics out null", gvm_md_get_junction_view_metrics(nullptr), -1},
        {"band flat", gvm_md_get_perspective_band(ctx.get(), 10, 10), -1},
        {"band no context", gvm_md_get_perspective_band(nullptr, 10, 10), -1},
    };
    for (const auto& row : table_of_results) EXPECT_EQ(row.got, row.want) << row.what;
    EXPECT_EQ(state()->point_hook, nullptr);
    EXPECT_EQ(state()->map_arrow, nullptr);
    // The icon word holds the height in its high half and the width in its low half: 0x00140010
    // gives 0x14 = 20 high and 0x10 = 16 wide. The high half is signed, so 0xFFFD means -3.
    EXPECT_EQ(state()->icon_size.width, 16);
    EXPECT_EQ(state()->icon_size.height, 20);
}

TEST_F(ViewState, CallbacksSpacingsAndTheRoadFilter) {
    EXPECT_EQ(gvm_md_set_map_arrow_callback(ctx.get(), arrow), 0);
    EXPECT_EQ(gvm_md_set_junction_arrow_callback(ctx.get(), arrow), 0);
    EXPECT_EQ(gvm_md_set_point_draw_hook(ctx.get(), hook), 0);
    // The word is shared: the map spacing takes 15 bits from bit 2, the junction spacing 15 bits
    // from bit 17. Each setter must leave the other's bits and the low two alone.
    state()->arrow_spacing = 0x3;  // bits 0 and 1 belong to others
    gvm_md_set_map_arrow_spacing(ctx.get(), 50);
    gvm_md_set_junction_arrow_spacing(ctx.get(), 0x18000 | 70);  // only the low 15 bits count
    EXPECT_EQ(state()->arrow_spacing, 0x3u | (50u << 2) | (70u << 17));
    // Storing 0 shows that the old 50 is cleared first; merely OR-ing the new value in would leave
    // it there.
    gvm_md_set_map_arrow_spacing(ctx.get(), 0);
    EXPECT_EQ(state()->arrow_spacing, 0x3u | (70u << 17));
    EXPECT_EQ(gvm_md_set_road_filter_flag(ctx.get(), 0x1FF), 0);
    EXPECT_EQ(state()->road_filter, 0xFF);
}

TEST_F(ViewState, DayNightPerspectiveAndJunctionMetricsRaiseTheRedrawFlag) {
    // The flag starts at 1, so it is lowered by hand before a check; otherwise a raise could not
    // be told from the initial value.
    state()->redraw = 0;
    EXPECT_EQ(gvm_md_set_day_night(0), 0);
    EXPECT_EQ(state()->redraw, 0) << "unchanged";
    EXPECT_EQ(gvm_md_set_day_night(1), 0);
    EXPECT_EQ(state()->display_mode, 1);
    EXPECT_EQ(state()->redraw, 1);
    state()->redraw = 0;
    // The mode is 1 at this point, so reading 0 afterwards shows that 7 was taken as a change to
    // day and not ignored.
    EXPECT_EQ(gvm_md_set_day_night(7), 0);
    EXPECT_EQ(state()->display_mode, 0) << "anything but 1 is day";
    EXPECT_EQ(state()->drawing_flag, 0) << "the claim is released";

    gvm_junction_view_metrics m{};
    // Reading the current metrics first lets the next set pass identical values, which must not
    // ask for a redraw.
    ASSERT_EQ(gvm_md_get_junction_view_metrics(&m), 0);
    state()->redraw = 0;
    EXPECT_EQ(gvm_md_set_junction_view_metrics(&m), 0);
    EXPECT_EQ(state()->redraw, 0) << "the stored values";
    m.portrait = 1;
    EXPECT_EQ(gvm_md_set_junction_view_metrics(&m), 0);
    EXPECT_EQ(state()->redraw, 1);

    // A new field of view alone, with the switch unchanged at 0, is ignored.
    EXPECT_EQ(gvm_md_set_perspective(0, 60, 90, 26), 0);
    // Starts at a value the switch is never given here, so reading 0 proves that the getter wrote
    // it.
    uint32_t on = 9;
    uint16_t tilt = 0, fov = 0, trim = 0;
    gvm_md_get_perspective(&on, &tilt, &fov, &trim);
    EXPECT_EQ(on, 0u);
    EXPECT_EQ(fov, 60);
    EXPECT_EQ(trim, 0);
    // The switch goes from 0 to 1, so the tilt, field of view and trim are all taken over.
    EXPECT_EQ(gvm_md_set_perspective(1, 67, 35, 40), 0);
    gvm_md_get_perspective(&on, &tilt, &fov, &trim);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(tilt, 67);
    EXPECT_EQ(fov, 35);
    EXPECT_EQ(trim, 40);
    EXPECT_EQ(gvm_md_set_perspective(1, 67, 50, 26), 0);
    gvm_md_get_perspective(&on, &tilt, &fov, &trim);
    EXPECT_EQ(fov, 35) << "same switch and tilt: nothing changes";
}

TEST_F(ViewState, OverlayColoursConvertAtMostTheTable) {
    gvm_overlay_colour_table t{};
    t.count = 2;
    t.entries[0] = {255, 255, 255, 0, 0, 0};
    t.entries[1] = {0x12, 0x34, 0x56, 0, 0, 0};
    // White would convert to 0xFFFF, so the differing 0x1234 reveals whether this entry was
    // converted despite lying beyond the count.
    t.entries[2] = {255, 255, 255, 0, 0x1234, 0};
    ASSERT_EQ(gvm_md_set_overlay_colours(ctx.get(), 99, &t), 0);
    EXPECT_EQ(state()->overlay.entries[0].rgb565, 0xFFFF);
    // Five, six and five bits are kept: 0x1000 | 0x01A0 | 0x000A = 0x11AA.
    EXPECT_EQ(state()->overlay.entries[1].rgb565, ((0x12 & 0xF8) << 8) | ((0x34 & 0xFC) << 3) | (0x56 >> 3));
    EXPECT_EQ(state()->overlay.entries[2].rgb565, 0x1234) << "beyond the count: stored as given";
    EXPECT_EQ(state()->canvas.overlay_count, 2);
    EXPECT_EQ(state()->canvas.overlay_colours[0], 0xFFFF);

    // Entry 0 is still white with a stored colour of 0, so reading 0 shows that the new table
    // replaced the earlier 0xFFFF without converting it.
    t.count = 0;
    ASSERT_EQ(gvm_md_set_overlay_colours(ctx.get(), 0, &t), 0);
    EXPECT_EQ(state()->overlay.entries[0].rgb565, 0) << "count 0: stored, nothing converted";
    EXPECT_EQ(state()->canvas.overlay_count, 0);

    // The count exceeds the ten entries, so the conversion and the canvas count must both stop at
    // ten.
    t.count = 500;
    for (auto& e : t.entries) e = {255, 0, 0, 0, 0, 0};
    ASSERT_EQ(gvm_md_set_overlay_colours(ctx.get(), 0, &t), 0);
    EXPECT_EQ(state()->overlay.entries[9].rgb565, 0xF800) << "all ten converted, none beyond";
    EXPECT_EQ(state()->canvas.overlay_count, 10);
}

TEST_F(ViewState, DrawingFlagAndBands) {
    // Entering returns 1 when the claim is taken and 0 when it is already held. Leaving returns 1
    // even when nothing is held.
    EXPECT_EQ(gvm_md_enter_drawing(ctx.get()), 1);
    EXPECT_EQ(gvm_md_enter_drawing(ctx.get()), 0);
    EXPECT_EQ(gvm_md_leave_drawing(ctx.get()), 1);
    EXPECT_EQ(gvm_md_enter_drawing(ctx.get()), 1);
    EXPECT_EQ(gvm_md_leave_drawing(ctx.get()), 1);
    EXPECT_EQ(gvm_md_leave_drawing(ctx.get()), 1);
    EXPECT_EQ(state()->drawing_flag, 0) << "never below 0";
    EXPECT_EQ(gvm_md_enter_drawing(nullptr), 1);

    gvm_view_record v{};
    v.top_row = 10;
    gvm_view_state* st = state();
    // Rows are measured from top_row, here 10: row 57 lies 47 rows down, just inside the limit of
    // 48, and row 58 reaches it.
    st->bands = {1, 100, 50, 48, 57};
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 0), 1) << "mode 1 never gives band 0";
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 57), 1);
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 58), 2);
    // Mode 2 uses two limits, 48 and 96, so band 1 starts at row 10 + 48 = 58 and band 2 at row 10
    // + 96 = 106.
    st->bands = {2, 48, 59, 96, 57};
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 57), 0);
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 58), 1);
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 106), 2);
    st->bands.mode = 0;
    EXPECT_EQ(gvm_md_perspective_band(st, &v, 0, 0), 2);
    // The context form works on main_view and returns -1 unless that view is in perspective, so
    // the mode is set before asking.
    st->main_view.mode = GVM_VIEW_PERSPECTIVE;
    st->main_view.top_row = 0;
    st->bands = {3, 48, 59, 96, 57};
    EXPECT_EQ(gvm_md_get_perspective_band(ctx.get(), 5, 5), 0);
}

}  // namespace
}  // namespace view_test
