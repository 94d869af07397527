#pragma once
// The synthetic country the country-size routing tests plan on: written once
// per suite into a folder of its own (GVM_TEST_OUT, else the temporary
// folder) and removed after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/mapbuild/lib/country.h"

// The folder `name`_<pid> with the country set written into it; nullptr and
// a test failure when the set cannot be written.
inline std::filesystem::path* country_fixture_write(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    auto* dir = new std::filesystem::path((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                                          (name + "_" + std::to_string(::getpid())));
    std::filesystem::remove_all(*dir);
    std::ostringstream report;
    std::string error;
    EXPECT_EQ(mapbuild_write_country_set(dir->string(), 10000, 1, report, &error), 0) << error;
    return dir;
}

inline void country_fixture_remove(std::filesystem::path*& dir) {
    if (dir) std::filesystem::remove_all(*dir);
    delete dir;
    dir = nullptr;
}
