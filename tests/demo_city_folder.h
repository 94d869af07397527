// The demo city's map data set, written once per test program into a
// temporary folder of its own and removed when the program ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tools/mapbuild/lib/city_set.h"

namespace gvm_test {

struct demo_city_folder {
    std::filesystem::path path;
    bool written = false;
    std::string error;
    explicit demo_city_folder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
        mapbuild_report report;
        written = mapbuild_write_city_set(path.string(), &report, &error) == 0;
    }
    ~demo_city_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    demo_city_folder(const demo_city_folder&) = delete;
    demo_city_folder& operator=(const demo_city_folder&) = delete;
};

}  // namespace gvm_test
