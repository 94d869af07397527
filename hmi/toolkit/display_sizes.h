#pragma once
// The display sizes the program has layouts for, each with its resolution
// class (the resolution id of the configuration and the folder of its
// resources).
struct gvm_hmi_display_size {
    int width, height, resolution_class;
};
inline constexpr gvm_hmi_display_size GVM_HMI_DISPLAY_SIZES[] = {
    {240, 320, 0}, {320, 240, 1}, {400, 234, 2}, {480, 234, 3},  {640, 480, 4}, {800, 480, 5},
    {480, 272, 6}, {400, 240, 7}, {240, 292, 8}, {480, 640, 10}, {480, 240, 11}};
