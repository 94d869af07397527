#pragma once
// A headless platform over a fresh folder, with the shared records and the
// work buffers that the parameter files read and write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/params/main_params.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"
#include "shell/params/user_data.h"
#include "tests/shell/shell_fixture.h"

class ParamFiles : public ShellOnHeadless {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellOnHeadless::SetUp());
        gvm_hmi_alloc_work_buffers();
        std::memset(gvm_hmi_get_settings(), 0, sizeof(gvm_settings));
        std::memset(gvm_hmi_get_gps_connection(), 0, sizeof(gvm_gps_connection));
        gvm_hmi_user_data() = gvm_user_data{};
        gvm_hmi_default_place_names();
        gvm_hmi_default_map_centre();
        gvm_hmi_shell() = gvm_shell_state{};
        gvm_hmi_param_power_cut() = {};
    }
    void TearDown() override {
        gvm_hmi_param_power_cut() = {};
        gvm_hmi_close_import();
        gvm_hmi_free_work_buffers();
        ShellOnHeadless::TearDown();
    }

    std::string host(const std::string& rel) const { return root_ + "/" + rel; }
    std::vector<uint8_t> file(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }
};

inline const char k_main[] = "NaviParamsDH/NaviParams.brv";
inline const char k_addr[] = "NaviParamsDH/AddrParams.brv";
inline const char k_tracks[] = "NaviParamsDH/HisTrackParams.brv";
inline const char k_routes[] = "NaviParamsDH/RPParams.brv";
inline const char k_addr_export[] = "AddrBook/AddrBook.brv";
