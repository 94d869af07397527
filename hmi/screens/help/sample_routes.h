#pragma once
// The sample routes of the demonstrations: five of the route demonstration
// 881112 (which the help viewer's demonstrations 0 to 4 also drive) and four
// of the 3D demonstration 771630; and the landmarks of the four landmark
// pages 771830, 771930, 772030 and 772130.  The built-in places lie in
// large cities; a data kit may carry "SampleRoutes.txt" in the install
// folder whose lines replace them one by one, in our own format (UTF-8,
// one route or landmark a line, fields separated by commas):
//
//     screen,button,start name,start x,start y,destination name,x,y
//     881112,2,市中心,410600000,81160000,五岔路口,410630000,81170000
//     screen,button,x,y,scale level
//     771830,2,410610000,81150000,2
//
// Names are 1 to 19 UTF-16 units, scale levels 0 to 12; blank lines and
// lines starting with '#' are neither.  A line that does not parse is
// skipped and counted.
#include <cstddef>
#include <cstdint>

constexpr int32_t GVM_SCREEN_ROUTE_DEMO = 881112;
constexpr int32_t GVM_SCREEN_3D_DEMO = 771630;
constexpr char GVM_SAMPLE_ROUTES_FILE[] = "SampleRoutes.txt";
constexpr int GVM_SAMPLE_NAME_UNITS = 20;  // with the terminator

struct gvm_sample_route {
    int32_t screen;
    int16_t button;
    char16_t start_name[GVM_SAMPLE_NAME_UNITS];
    int32_t start_x, start_y;
    char16_t dest_name[GVM_SAMPLE_NAME_UNITS];
    int32_t dest_x, dest_y;
};

// The routes of both screens: 881112 buttons 2 to 6, then 771630 buttons
// 2 to 5.
constexpr int GVM_SAMPLE_ROUTE_COUNT = 9;
struct gvm_sample_routes {
    gvm_sample_route route[GVM_SAMPLE_ROUTE_COUNT];
};

// The built-in table.
const gvm_sample_routes& gvm_hmi_builtin_sample_routes();
// The lines of a SampleRoutes.txt text laid over `routes`: the routes
// replaced; `skipped` (may be null) counts the lines that did not parse.
int gvm_hmi_parse_sample_routes(const char* text, size_t size, gvm_sample_routes* routes, int* skipped);
// The table in use: the built-in one with the kit's file laid over it
// (read again at every call; a missing file changes nothing).
gvm_sample_routes gvm_hmi_sample_routes(int* skipped = nullptr);
// The route of a screen's button, null when the screen has none there.
const gvm_sample_route* gvm_hmi_find_sample_route(const gvm_sample_routes& routes, int32_t screen, int button);

// ---------------------------------------------------------------------------
// The landmarks: pages 771830, 771930, 772130 buttons 2 to 5, 772030
// buttons 2 to 4; each a map point and the scale level it is shown at.
constexpr int32_t GVM_SCREEN_LANDMARK_PAGES[4] = {771830, 771930, 772030, 772130};
constexpr int GVM_LANDMARK_COUNT = 15;
struct gvm_landmark {
    int32_t screen;
    int16_t button;
    int16_t scale_level;
    int32_t x, y;
};
struct gvm_landmarks {
    gvm_landmark landmark[GVM_LANDMARK_COUNT];
};
const gvm_landmarks& gvm_hmi_builtin_landmarks();
// The number of landmark buttons of a page (0 for another screen).
int gvm_hmi_landmark_buttons(int32_t screen);
// Both line kinds laid over `routes` and `landmarks` (either may be null:
// its lines are then read and left out); the places replaced.
int gvm_hmi_parse_demo_places(const char* text, size_t size, gvm_sample_routes* routes, gvm_landmarks* landmarks,
                              int* skipped);
// The landmarks in use: the built-in ones with the kit's file laid over.
gvm_landmarks gvm_hmi_landmarks(int* skipped = nullptr);
const gvm_landmark* gvm_hmi_find_landmark(const gvm_landmarks& landmarks, int32_t screen, int button);
