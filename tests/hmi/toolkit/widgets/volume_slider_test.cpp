// The volume track both ways along an axis: the knob's position for a
// volume, the volume at a pen position, and no slider on a track of no
// length.
#include <gtest/gtest.h>

#include "hmi/toolkit/widgets/volume_slider.h"

namespace {

TEST(VolumeSlider, KnobAndVolumeBothWays) {
    // Up a bar from its bottom (volume 0) at 300 to its top (65535) at 100,
    // and across a track from 100 (volume 0) to 300.
    const struct {
        int zero, full;
        int64_t volume;
        int knob;
    } cases[] = {
        {300, 100, GVM_VOLUME_MAX, 100}, {300, 100, 0, 300}, {300, 100, 32767, 200},          {300, 100, -5, 300},
        {300, 100, 70000, 100},          {100, 300, 0, 100}, {100, 300, GVM_VOLUME_MAX, 300}, {100, 300, 32767, 200},
        {200, 200, 1000, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gvm_hmi_volume_knob_at(c.volume, c.zero, c.full), c.knob)
            << c.zero << ".." << c.full << " volume " << c.volume;
    const struct {
        int zero, full, pos;
        int32_t volume;
    } taps[] = {
        {300, 100, 300, 0},
        {300, 100, 310, 0},
        {300, 100, 100, GVM_VOLUME_MAX},
        {300, 100, 90, GVM_VOLUME_MAX},
        {300, 100, 200, 100 * 327},
        {100, 300, 200, 100 * 327},
        {100, 300, 99, 0},
        {200, 200, 200, 0},
    };
    for (const auto& t : taps)
        EXPECT_EQ(gvm_hmi_volume_at(t.pos, t.zero, t.full), t.volume) << t.zero << ".." << t.full << " at " << t.pos;
    EXPECT_EQ(gvm_hmi_volume_track_step(300, 100), 327);
    EXPECT_EQ(gvm_hmi_volume_track_step(0, 70000), 0) << "longer than the volume range: no slider";
}

}  // namespace
