// The manifest of the demo packs (format: manifest.h).  Sizes: '*' for the
// small displays, 4 and 5 for 640x480 and 800x480; 'p' marks portrait skins.
#include "tools/packbuild/lib/manifest.h"

namespace packbuild {

const std::string& demo_manifest() {
    static const std::string text = R"(
# The pack picture and the two icon strips (133 icons each).
picture gen=logo size=*:200x120
strip n=1 gen=poi_icon size=*:16x16
strip n=2 gen=poi_icon size=*:20x20

# Car arrows by heading, named by angle and stored in the text order of
# their names; the arrow at 456 gives the vehicle arrow's size.
image at=8 gen=car_arrow names=0:358:2 order=text size=*:28x28,4:40x40,5:40x40

# Scale buttons: 13 levels of normal, focused and pressed faces.
image at=13496 count=3 gen=scale level=0 size=*:40x24,4:56x32,5:56x32
image at=13520 count=3 gen=scale level=1 size=*:40x24,4:56x32,5:56x32
image at=11600 count=3 gen=scale level=2 size=*:40x24,4:56x32,5:56x32
image at=13544 count=3 gen=scale level=3 size=*:40x24,4:56x32,5:56x32
image at=11624 count=3 gen=scale level=4 size=*:40x24,4:56x32,5:56x32
image at=13568 count=3 gen=scale level=5 size=*:40x24,4:56x32,5:56x32
image at=11648 count=3 gen=scale level=6 size=*:40x24,4:56x32,5:56x32
image at=13592 count=3 gen=scale level=7 size=*:40x24,4:56x32,5:56x32
image at=13616 count=3 gen=scale level=8 size=*:40x24,4:56x32,5:56x32
image at=13640 count=3 gen=scale level=9 size=*:40x24,4:56x32,5:56x32
image at=13664 count=3 gen=scale level=10 size=*:40x24,4:56x32,5:56x32
image at=1856 count=3 gen=scale level=11 size=*:40x24,4:56x32,5:56x32
image at=13688 count=3 gen=scale level=12 size=*:40x24,4:56x32,5:56x32

# Compass: 36 steps of normal, focused and pressed.
image at=13712 count=108 gen=compass size=*:32x32,4:44x44,5:44x44

# Road-number shield digits, each run 1..9 then 0.
image at=1888 gen=shield style=provincial names=1,2,3,4,5,6,7,8,9,0 size=*:10x16,4:14x22,5:14x22
image at=2024 gen=shield style=national names=1,2,3,4,5,6,7,8,9,0 size=*:10x16,4:14x22,5:14x22
image at=2104 gen=shield style=small names=1,2,3,4,5,6,7,8,9,0 size=*:8x12,4:11x16,5:11x16

# Direction markers, named 1..72 and stored in the text order of their names.
image at=21200 gen=direction names=1:72:1 order=text size=*:24x24,4:32x32,5:32x32

# List rows (normal, focused, pressed), the row images of the sound table.
image at=4848 count=4 gen=list_row size=*:300x30,4:600x44,5:760x44,5p:440x44

# User point icons 0..20 and 21..23, and the slots between them.
image at=5064 count=21 gen=user_point first=0 size=*:20x24,4:28x32,5:28x32
image at=5232 count=8 gen=placeholder size=*:20x24,4:28x32,5:28x32
image at=5296 count=3 gen=user_point first=21 size=*:20x24,4:28x32,5:28x32
image at=5320 count=2 gen=placeholder size=*:20x24,4:28x32,5:28x32

# The direction pad of the 3D view (normal, focused, pressed) over the
# 240 x 120 zone mask.
image at=4048 gen=dpad state=normal size=*:240x120
image at=4056 gen=dpad state=focused size=*:240x120
image at=4064 gen=dpad state=pressed size=*:240x120

# The other images drawn from memory: framed placeholders until their
# screens bring their art.
image at=4608 count=5 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=4800 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=5352 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=25144 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11280 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11312 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=20032 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11320 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=17360 count=2 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=15000 count=14 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=7000 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11784 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=7032 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=16576 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=16608 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11352 count=6 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11432 count=4 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11400 count=4 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18864 count=6 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18776 count=4 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18920 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18840 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18952 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=20088 gen=placeholder size=*:40x30,4:56x40,5:56x40
)";
    return text;
}

}  // namespace packbuild
