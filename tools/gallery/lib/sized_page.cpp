/*
 * Runs a page's function once per display size and makes the folder for that size's frames. Lines
 * and frames gathered before a failure stay in the result.
 */
#include "tools/gallery/lib/sized_page.h"

#include <filesystem>

namespace gallery {

namespace fs = std::filesystem;

bool run_sized_page(const sized_page_options& o, const std::vector<std::pair<int, int>>& fallback, size_run_fn run,
                    sized_page_result* result, std::string* error) {
    if (!fs::is_directory(o.kit)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    std::error_code ec;
    if (!o.out.empty()) fs::create_directories(o.out, ec);
    // Sizes asked for replace the fallback ones; the two lists are not joined.
    for (const auto& [w, h] : o.sizes.empty() ? fallback : o.sizes)
        if (!run(o, w, h, result, error)) return false;
    return true;
}

std::string size_folder(const sized_page_options& o, int width, int height) {
    if (o.out.empty()) return "";
    const std::string folder = (fs::path(o.out) / (std::to_string(width) + "x" + std::to_string(height))).string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

}  // namespace gallery
