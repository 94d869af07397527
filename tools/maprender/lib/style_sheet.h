#pragma once
// The map's styles as the kit's style files give them: a sheet per display
// mode (every road class of each scale group as a stroke with its outline
// and width, the area symbols of the area classes as swatches, the point
// symbols of the point classes as sample texts), and one class's resolved
// style as text.
#include <cstdint>
#include <string>

// Writes style_day.png and style_night.png into out.  0, or -1 with the
// reason in *error (the kit's style files did not load, a frame could not
// be written).
int32_t maprender_style_sheet(const std::string& kit, const std::string& out, std::string* log, std::string* error);

// The style of a road or pseudo-class at a flat scale level (0..12) by day
// or at night: its render record, line, outline and perspective symbols
// with their colours, and the canvas pen they set.  0, or -1 with the
// reason in *error.
int32_t maprender_describe_style(const std::string& kit, int32_t class_code, int32_t level, bool night,
                                 std::string* text, std::string* error);
