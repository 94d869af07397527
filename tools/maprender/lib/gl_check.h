#pragma once
// navi-maprender --gl-check: the 3D side started headless on a data kit's
// configuration and the entry library of the program folder (versions,
// kind, GL level, filled slots, ready flag), and the test box drawn on
// OpenGL ES 1 and 2 through the device's slots, written as PNG with each
// read-back time.
#include <string>

struct gvm_gl_device;

// 0, or -1 with the reason in *error (the 3D side not ready).
int maprender_gl_check(const std::string& kit, const std::string& out, std::string* log, std::string* error);

// The test box's front face (400 x 240, turned 30 degrees about (1, 1, 0))
// drawn with the box projection and camera of an 800 x 480 frame, blue on
// white, on either pipeline.  The device must be current.  False when a
// slot it needs is empty or GL reports an error.
bool maprender_draw_test_box(gvm_gl_device* d);
