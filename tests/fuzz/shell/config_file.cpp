// The system configuration file comes from the storage card: whatever its
// bytes, unscrambling and applying them (screen geometry, the 191 fields, the
// key codes, the display presets) must stay within every buffer.  The bytes
// go to the loader in memory (finding the file is the unit tests' business),
// and the shared records are made once, so an input costs only its parsing.
//
// Input: [0] bit 0: the rest changes the fields of the builder's demo
//        file, which the builder scrambles with the shared key (so the
//        fuzzer works on the fields themselves); clear: the rest is the
//        whole file as stored.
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
#include <string>
#include <vector>

#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/params/config_file.h"
#include "shell/start/records.h"
#include "tools/configbuild/lib/config_builder.h"

namespace {

void setup() {
    char tmpl[] = "/tmp/gvm-fuzz-config-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    const std::string root = tmpl;
    if (mkdir((root + "/run").c_str(), 0700) != 0) std::abort();
    plat_config c;
    c.backend = "headless";
    c.width = 800;
    c.height = 480;
    c.data_dir = root;
    c.runtime_dir = root + "/run";
    c.frame_dir = root;
    c.module_path = "\\Storage Card\\navi.exe";
    if (plat_init(&c) != 0) std::abort();
    gvm_hmi_config().memory_mode = 2;
    gvm_hmi_alloc_app_context();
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
    std::vector<uint8_t> image;
    if (data[0] & 1) {
        if (size < 3) return 0;
        configbuild_description d = configbuild_default(data[2] % 13);
        d.count = header_count(data[1]);
        for (size_t at = 3; at + 2 <= size;) {
            const size_t f = data[at] % d.fields.size();
            const size_t n = std::min<size_t>(data[at + 1] % (GVM_CONFIG_FIELD_SIZE + 1), size - at - 2);
            d.fields[f].assign(reinterpret_cast<const char*>(data + at + 2), n);
            at += 2 + n;
        }
        image = configbuild_image(d);
    } else {
        image.assign(data + 1, data + size);
    }

    // Start-up's order: the fields (with the resolution the file names),
    // then the display presets.
    const gvm_config fresh{};
    gvm_hmi_config() = fresh;
    gvm_hmi_config().memory_mode = 2;
    const int count = gvm_hmi_load_config_image(image.data(), image.size());
    const int id = count >= 1 ? gvm_hmi_config_number(6) : 100;
    if (id == 100)
        gvm_hmi_detect_resolution_class(800, 480);
    else
        gvm_hmi_set_resolution_class(id);
    if (gvm_hmi_apply_config()) {
        for (int preset = 1; preset <= 3; ++preset) gvm_hmi_apply_display_preset(preset);
        gvm_hmi_apply_option_string(gvm_hmi_config().presets[0], 1);
    }
    return 0;
}
