/*
 * Compares two PNG files pixel by pixel on red, green and blue, leaving alpha out. The return
 * value says whether the comparison could be made; whether the frame passed stands in the result.
 * The difference image is built during the count but written only when the tolerance is exceeded.
 */
#include "tools/screens/lib/frame_compare.h"

#include <filesystem>

#include "tools/packbuild/lib/png_io.h"

namespace screens {

bool compare_frame(const std::string& frame, const std::string& reference, const std::string& difference,
                   compare_result* out, std::string* error, int tolerance) {
    *out = {};
    packbuild::rgba_image a, b;
    if (!packbuild::read_png(frame, &a, error) || !packbuild::read_png(reference, &b, error)) return false;
    out->same_size = a.width == b.width && a.height == b.height;
    if (!out->same_size) {
        // Sizes that differ never pass: the frame's whole area counts as differing and no
        // difference image is written.
        out->differing = a.width * a.height;
        return true;
    }
    packbuild::rgba_image diff = b;
    for (size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
        uint8_t* d = &diff.pixels[i];
        const bool differs =
            a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
        if (differs) {
            ++out->differing;
            d[0] = 255;
            d[1] = d[2] = 0;
        } else {
            // Half the average of the three channels: white, 765 / 6, becomes 127.
            const auto grey = static_cast<uint8_t>((b.pixels[i] + b.pixels[i + 1] + b.pixels[i + 2]) / 6);
            d[0] = d[1] = d[2] = grey;
        }
        d[3] = 255;
    }
    out->passed = out->differing <= tolerance;
    if (!out->passed) {
        if (!packbuild::write_png(difference, diff, error)) return false;
        out->difference = difference;
    }
    return true;
}

// "a/steps/main.steps" with frame "home" gives "a/references/main/home.png".
std::string reference_path(const std::string& steps_path, const std::string& frame_name) {
    const std::filesystem::path p(steps_path);
    return (p.parent_path() / ".." / "references" / p.stem() / (frame_name + ".png")).lexically_normal().string();
}

}  // namespace screens
