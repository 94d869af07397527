// The system configuration file comes from the storage card: whatever its
// bytes, finding, unscrambling and applying it (screen geometry, the 191
// fields, the key codes, the display presets) must stay within every buffer.
//
// Input: [0] bit 0: the rest changes the fields of the builder's demo
//        file, which the builder scrambles with the shared key (so the
//        fuzzer works on the fields themselves); clear: the rest is the
//        whole file as stored.  bit 1: the file lies in the resolution
//        folder (the second name) instead of beside the program.
//        Fields only: [1] the header's field count, 191 below 0xF0, else
//        one of the counts the reader checks; [2] the resolution id of the
//        demo file; then records {u8 field (mod 250); u8 length (mod 81);
//        that many bytes of any value} replacing a field's text.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/config.h"
#include "shell/config_file.h"
#include "shell/records.h"
#include "tools/configbuild/lib/config_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;

void setup() {
    char tmpl[] = "/tmp/gvm-fuzz-config-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_root = tmpl;
    fs::create_directories(g_root / "run");
    fs::permissions(g_root / "run", fs::perms::owner_all);
    fs::create_directories(g_root / "RES_800x480_H");
    plat_config c;
    c.backend = "headless";
    c.width = 800;
    c.height = 480;
    c.data_dir = g_root.string();
    c.runtime_dir = (g_root / "run").string();
    c.frame_dir = g_root.string();
    c.module_path = "\\Storage Card\\navi.exe";
    if (plat_init(&c) != 0) std::abort();
}

void spill(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int header_count(uint8_t choice) {
    static constexpr int k_counts[] = {0, 1, 190, 192, 250, 251, -1, 65727, INT32_MIN};
    if (choice < 0xF0) return GVM_CONFIG_FIELD_COUNT;
    return k_counts[(choice - 0xF0) % std::size(k_counts)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    if (size < 1) return 0;
    const bool field_text = data[0] & 1;
    const fs::path file = (data[0] & 2) ? g_root / "RES_800x480_H" / GVM_CONFIG_RES_FILE_NAME : g_root / "naviCFG.dll";
    fs::remove(g_root / "naviCFG.dll");
    fs::remove(g_root / "RES_800x480_H" / GVM_CONFIG_RES_FILE_NAME);
    if (field_text) {
        if (size < 3) return 0;
        configbuild_description d = configbuild_default(data[2] % 13);
        d.count = header_count(data[1]);
        for (size_t at = 3; at + 2 <= size;) {
            const size_t f = data[at] % d.fields.size();
            const size_t n = std::min<size_t>(data[at + 1] % (GVM_CONFIG_FIELD_SIZE + 1), size - at - 2);
            d.fields[f].assign(reinterpret_cast<const char*>(data + at + 2), n);
            at += 2 + n;
        }
        const std::vector<uint8_t> image = configbuild_image(d);
        spill(file, image.data(), image.size());
    } else {
        spill(file, data + 1, size - 1);
    }

    // Start-up's order: geometry (which loads the file), then the fields.
    // The records come from the heap so that every run gives them back.
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_config().memory_mode = 2;
    int16_t width = 0, height = 0;
    gvm_hmi_init_screen_geometry(&width, &height);
    if (gvm_hmi_apply_config()) {
        for (int preset = 1; preset <= 3; ++preset) gvm_hmi_apply_display_preset(preset);
        gvm_hmi_apply_option_string(gvm_hmi_config().presets[0], 1);
    }
    gvm_hmi_config().memory_mode = 2;
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_settings();
    return 0;
}
