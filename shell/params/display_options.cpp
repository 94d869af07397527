// The display option string (40 characters, '1' = on) and the three display
// presets of the configuration file.
#include <cstring>

#include "engine/nav/guidance.h"
#include "shell/params/config.h"
#include "shell/start/records.h"

namespace {
constexpr size_t k_option_length = 40;

void set_option(gvm_app_context* ctx, int id, intptr_t value) { gvm_rg_set_option(ctx, id, value); }
}  // namespace

// The string is copied into a zeroed buffer, so a null or short string leaves the remaining
// options off, and any character other than '1' counts as off.
void gvm_hmi_apply_option_string(const char* options, int startup) {
    char o[k_option_length] = {};
    if (options) std::memcpy(o, options, strnlen(options, k_option_length));
    auto on = [&](int i) { return o[i] == '1' ? 1 : 0; };
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_option_flags& flags = gvm_hmi_option_flags();
    set_option(ctx, 0, 100);
    set_option(ctx, 2, 75);
    // Options 203, 202, 201 and 200 are stored inverted: a '1' in the string gives 0.
    set_option(ctx, 203, on(0) ? 0 : 1);
    set_option(ctx, 202, on(1) ? 0 : 1);
    set_option(ctx, 201, on(2) ? 0 : 1);
    flags.voice = on(3);
    // Option 4 forces option 5 on. This comes before on(5) is first read, because the lambda looks
    // at the buffer at the time of the call.
    if (on(4)) o[5] = '1';
    flags.camera_alert_a = on(4);
    flags.camera_alert_b = on(5);
    set_option(ctx, 104, on(5));
    set_option(ctx, 105, on(6));
    flags.map_text_speaking = on(7);
    // A nonzero startup leaves the overspeed settings as they are; otherwise all four follow
    // character 8, inverted.
    if (startup == 0 && s) {
        uint16_t v = on(8) ? 0 : 1;
        s->overspeed_all_off = v;
        s->overspeed_off_low = v;
        s->overspeed_off_high = v;
        s->overspeed_off_mid = v;
    }
    if (s) s->gps_signal_voice = static_cast<uint8_t>(on(9));
    set_option(ctx, 1, on(10) && s ? s->prompt_distance_km : 0);
    set_option(ctx, 3, on(11));
    set_option(ctx, 100, on(12));
    set_option(ctx, 101, on(13));
    set_option(ctx, 103, on(14));
    set_option(ctx, 106, on(15));
    set_option(ctx, 200, on(16) ? 0 : 1);
    set_option(ctx, 400, 0);
    // The recompute comes last so that it works from the complete set of options.
    gvm_rg_recompute(ctx);
}

void gvm_hmi_apply_display_options(const char* options) { gvm_hmi_apply_option_string(options, 0); }

void gvm_hmi_store_display_options(const char* options) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s || !options) return;
    // Copies the full width of option_string without looking for a terminator, so the source must
    // hold at least that many bytes.
    std::memcpy(s->option_string, options, sizeof s->option_string);
}

void gvm_hmi_apply_display_preset(int preset) {
    const gvm_config& c = gvm_hmi_config();
    // Any number other than 1 or 3 selects the second preset, while display_preset records the
    // number as passed.
    const char* options = preset == 1 ? c.presets[0] : preset == 3 ? c.presets[2] : c.presets[1];
    if (gvm_settings* s = gvm_hmi_get_settings()) s->display_preset = static_cast<uint32_t>(preset);
    gvm_hmi_store_display_options(options);
    gvm_hmi_apply_display_options(options);
}
