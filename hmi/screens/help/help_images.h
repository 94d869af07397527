#pragma once
// The skin images of the demonstration hub, the 3D browse button help, the
// button guide page and the illustrated help pages: skin entries (entry k
// of the skin bitmap table is the skin image at record offset 8k), shared
// with the demo skins' builder (tools/packbuild/lib/demo_manifest.cpp).
// A button's focused, pressed and disabled images follow its normal one
// one, two and three entries on.

constexpr int gvm_skin_entry(int entry) { return 8 * entry; }

// The standard button placer's kinds: normal, pressed, focused, disabled
// (-1 none).
struct gvm_standard_button_kind {
    int normal, pressed, focused, disabled;
};
constexpr gvm_standard_button_kind GVM_STANDARD_BUTTON_KINDS[8] = {
    {2602, 2604, 2603, 2605},  // gesture guide
    {2626, 2628, 2627, -1},    // junction picture demonstration
    {324, 326, 325, -1},       // 3D simulated navigation
    {320, 322, 321, -1},       // 3D landmarks
    {936, 938, 937, 939},      // next page
    {940, 942, 941, 943},      // previous page
    {509, 511, 510, 512},      // guide to the 3D browse buttons
    {2484, 2484, 2484, 2484},  // blank tile
};

// The hub's title band (our own: no entry is given for it).
constexpr int GVM_SKIN_DEMO_HUB_TITLE = 18128;

// The 3D browse button help's hot areas 1 to 12: the map buttons whose
// sizes they take (the layout's touch zones name the same images), and the
// explanation pictures of each area, normal, focused and pressed, from
// entry 1959 on (our own entries: three a hot area).
constexpr int GVM_3D_HELP_PICTURE_FIRST = 1959;
constexpr int GVM_3D_HELP_PICTURES_PER_AREA = 3;

// The button guide page: its back button, and the 3D direction pad's zone
// pictures 1 to 6 and the pad's own list picture for no zone yet.
constexpr int GVM_GUIDE_BACK = 2109;
constexpr int GVM_GUIDE_BACK_FOCUSED = 2110;
constexpr int GVM_GUIDE_BACK_PRESSED = 2111;
constexpr int GVM_GUIDE_PAD_ZONE_FIRST = 801;
constexpr int GVM_GUIDE_PAD_NO_ZONE = 791;

// The illustrated pages' buttons (k normal, k + 1 focused, k + 2 pressed,
// k + 3 disabled) and pictures.
constexpr int GVM_HELP_MAP_BUTTON = 1477;
constexpr int GVM_HELP_BACK_BUTTON = 1481;
constexpr int GVM_HELP_PREVIOUS_BUTTON = 1200;
constexpr int GVM_HELP_NEXT_BUTTON = 1204;
constexpr int GVM_GESTURE_PAGE_BEFORE_FIRST = 2606;     // page p: 2606 + p
constexpr int GVM_GESTURE_CAPTION_BEFORE_FIRST = 2615;  // page p < 8: 2615 + p
constexpr int GVM_GESTURE_CAPTION_LAST = 193;           // page 8
constexpr int GVM_HELP_SEQUENCE_TITLE = 2421;
constexpr int GVM_HELP_SEQUENCE_PAGES[2] = {2422, 2423};
constexpr int GVM_HELP_TOPICS_TITLE = 2265;
constexpr int GVM_HELP_TOPIC_BUTTONS[8] = {2432, 2436, 2439, 2442, 2445, 2448, 2451, 2454};
constexpr int GVM_HELP_TOPIC_PAGES[9] = {2457, 2458, 2459, 2461, 2462, 2463, 2464, 2465, 2466};
