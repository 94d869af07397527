// The replay along a route: the tool plays the shell's part around the
// position-fix handler.  The main map is the current screen, takes fixes
// and is redrawn on each; its frame asks for the guidance announcement, as
// the map screens do after drawing.  The customer library is a recorder
// that keeps every WAV image.  Fixes are handled on the virtual clock of
// the headless platform at their own times (a fix a second apart is a
// second of virtual time apart).
#include "tools/nmea-replay/lib/route_replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "device/device_services.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "device/voice/announcements.h"
#include "device/voice/voice_output.h"
#include "device/voice/wav_image.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/host_transform.h"
#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/view/view_state.h"
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"
#include "tools/cli_file.h"
#include "tools/nmea-replay/lib/box_check.h"
#include "tools/routeplan/lib/route_drive_check.h"
#include "tools/routeplan/lib/route_session.h"
#include "tools/routeplan/lib/route_track.h"
#include "tools/say/lib/recorder.h"

namespace {

constexpr uint32_t k_map_buffer_mb = 8;
constexpr int k_reroute_phrase = 2;  // the re-route prompt of the map screens
// A drive whose last true position lies this near the route's destination
// has reached it.
constexpr double k_arrived_m = 30;

// The true position of a fix and the speed driven there.
struct true_point {
    int32_t x = 0, y = 0;
    int32_t kmh = 0;
};

struct replay {
    std::FILE* out = nullptr;
    gvm_route_replay_result* result = nullptr;
    routeplan_session* session = nullptr;
    say::recorder* recorder = nullptr;
    gvm_settings* settings = nullptr;
    std::string out_dir;
    std::map<int32_t, true_point> truth;  // by UTC time of day
    // The drive check on the true positions: the odometer along them and
    // the longest move between two fixes.
    std::unique_ptr<routeplan_check_recorder> check;
    bool have_last_truth = false;
    true_point last_truth;
    double odometer_m = 0, longest_move_m = 0;
    // The last prompt list the voice output was given.
    std::vector<gvm_prompt_item> list;
    uint32_t max_fixes = 0;
    // The virtual clock: the tick of the first fix, its second of the day
    // and the seconds the log has run since.
    uint32_t base_ms = 0;
    int32_t last_second = -1;
    int64_t seconds = 0;
    bool redraw = false;
    uint32_t notices = 0;
    gvm_gps_track recording{};
    int rc = 0;
};
replay* g_replay = nullptr;

// What the handler did with a fix, as one word of the fix line.
const char* fate_word(gvm_gps_fix_fate fate) {
    switch (fate) {
        case gvm_gps_fix_fate::none:
            return "unhandled";
        case gvm_gps_fix_fate::no_screen:
            return "no-screen";
        case gvm_gps_fix_fate::first:
            return "first";
        case gvm_gps_fix_fate::continued:
            return "continued";
        case gvm_gps_fix_fate::stopped:
            return "continuation-stopped";
        case gvm_gps_fix_fate::paused:
            return "simulation-ending";
        case gvm_gps_fix_fate::positioned:
            return "positioned";
        case gvm_gps_fix_fate::no_position:
            return "no-position";
        case gvm_gps_fix_fate::outside_box:
            return "outside-box";
        case gvm_gps_fix_fate::not_converted:
            return "not-converted";
        case gvm_gps_fix_fate::simulated:
            return "simulated";
        case gvm_gps_fix_fate::not_taken:
            return "not-taken";
    }
    return "?";
}

int32_t seconds_of(int32_t hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

std::string clock_text(int32_t hhmmss) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", hhmmss / 10000 % 100, hhmmss / 100 % 100, hhmmss % 100);
    return t;
}

// The shell's part, for the handler.
int32_t main_map_screen() { return GVM_SCREEN_MAIN_MAP; }
int answer_yes() { return 1; }
void redraw_screen() {
    g_replay->redraw = true;
    // The map draws the re-route notice while a re-route runs.
    gvm_gps_draw_reroute_notice();
}
void draw_notice(const char16_t*) { ++g_replay->notices; }
gvm_gps_track* recording_track() { return &g_replay->recording; }
void play_reroute_prompt() {
    if (g_replay->settings->mute) return;
    const gvm_prompt_item item{GVM_PROMPT_PHRASE, gvm_snd_resolve_phrase(k_reroute_phrase)};
    gvm_snd_play_prompt_list(1, &item);
}

// Moves the virtual clock to the fix's time: the seconds since the first
// fix (a log that passes midnight goes on counting).
void advance_clock(int32_t hhmmss) {
    replay& r = *g_replay;
    const int32_t s = seconds_of(hhmmss);
    if (r.last_second < 0) {
        r.base_ms = plat_tick_ms();
    } else {
        int32_t d = s - r.last_second;
        if (d < 0) d += 86400;
        r.seconds += d;
    }
    r.last_second = s;
    const uint64_t target = r.base_ms + static_cast<uint64_t>(r.seconds) * 1000;
    const uint32_t now = plat_tick_ms();
    if (target > now) plat_sleep(static_cast<uint32_t>(target - now));
}

// The queue entries' played flags, to tell which one a prompt was.
std::vector<uint8_t> played_flags(const gvm_rg_state& g) {
    std::vector<uint8_t> p;
    for (int32_t i = 0; i < g.queue_count && i < GVM_RG_QUEUE_SIZE; ++i) p.push_back(g.queue[i].played);
    return p;
}

void on_fix() {
    replay& r = *g_replay;
    gvm_route_replay_result& res = *r.result;
    if (r.max_fixes && res.fixes.size() >= r.max_fixes) return;
    gvm_app_context& ctx = r.session->ctx;
    const gvm_gps_fix& f = r.session->nav.gps_fix;
    advance_clock(f.utc_hhmmss);

    gvm_route_replay_fix line;
    line.index = static_cast<int32_t>(res.fixes.size()) + 1;
    line.hhmmss = f.utc_hhmmss;
    line.tick_ms = plat_tick_ms();
    line.has_position = (f.flags & GVM_FIX_NO_POSITION) == 0;
    line.raw_x = f.x;
    line.raw_y = f.y;
    const size_t images = r.recorder->count();  // the handler speaks too (re-route, overspeed)
    const uint32_t reroutes = gvm_gps_handler().reroutes;
    const bool was_continuing = gvm_gps_handler().continuing;
    gvm_gps_on_fix();
    const gvm_gps_handler_state& h = gvm_gps_handler();
    line.fate = fate_word(h.fate);
    if (h.fate == gvm_gps_fix_fate::positioned || h.fate == gvm_gps_fix_fate::no_position) {
        line.handed_x = h.work.x;
        line.handed_y = h.work.y;
        const gvm_loc_verdict v = gvm_loc_last_verdict(&ctx);
        line.verdict = v == gvm_loc_verdict::accepted || v == gvm_loc_verdict::dead_reckoned ? "accepted" : "dropped";
        if (v == gvm_loc_verdict::accepted) ++res.summary.accepted;
    }
    line.continuing = h.continuing;
    if (h.reroutes != reroutes) {
        line.reroute = h.last_reroute_result;
        line.reroute_full = h.last_reroute_full;
        ++res.summary.reroutes;
        if (h.last_reroute_full) ++res.summary.full_reroutes;
        if (h.last_reroute_result != 0) ++res.summary.failed_reroutes;
    }
    if (h.continuing && !was_continuing) ++res.summary.continuations;
    const gvm_car_state& car = *ctx.car;
    line.car_x = car.x;
    line.car_y = car.y;
    line.parcel = car.parcel;
    line.link = static_cast<int16_t>(car.link);
    line.car_flags = car.flags;
    const true_point* truth = nullptr;
    if (const auto t = r.truth.find(f.utc_hhmmss); t != r.truth.end()) {
        truth = &t->second;
        line.has_truth = true;
        line.true_x = t->second.x;
        line.true_y = t->second.y;
    }
    switch (h.fate) {
        case gvm_gps_fix_fate::positioned:
            ++res.summary.positioned;
            break;
        case gvm_gps_fix_fate::no_position:
            ++res.summary.no_position;
            break;
        case gvm_gps_fix_fate::outside_box:
            ++res.summary.outside_box;
            break;
        case gvm_gps_fix_fate::not_converted:
            ++res.summary.not_converted;
            break;
        case gvm_gps_fix_fate::not_taken:
            ++res.summary.not_taken;
            break;
        case gvm_gps_fix_fate::first:
            ++res.summary.first;
            break;
        case gvm_gps_fix_fate::continued:
        case gvm_gps_fix_fate::stopped:
            ++res.summary.continued;
            break;
        default:
            ++res.summary.other;
            break;
    }
    ++res.summary.fixes;

    // The drive's odometer runs along the true positions.
    if (r.check && truth) {
        if (r.have_last_truth) {
            const double d = gvm_geo_distance_double(r.last_truth.x, r.last_truth.y, truth->x, truth->y);
            r.odometer_m += d;
            r.longest_move_m = std::max(r.longest_move_m, d);
        }
        r.have_last_truth = true;
        r.last_truth = *truth;
        r.check->before_prompt(truth->x, truth->y, static_cast<int64_t>(r.odometer_m + 0.5), truth->kmh);
    }
    // The main map's frame after the fix: the announcement due now.
    gvm_rg_state* g = gvm_rg_state_of(&ctx);
    const size_t by_handler = r.recorder->count();
    const std::vector<uint8_t> before = g ? played_flags(*g) : std::vector<uint8_t>();
    if (r.redraw) {
        r.redraw = false;
        r.list.clear();
        gvm_snd_announce_guidance();
    }
    const bool announced = r.recorder->count() > by_handler && !r.list.empty();
    std::vector<gvm_route_replay_prompt> heard;
    for (size_t i = images; i < r.recorder->count(); ++i) {
        gvm_route_replay_prompt p;
        p.fix = line.index;
        p.hhmmss = f.utc_hhmmss;
        p.car_x = car.x;
        p.car_y = car.y;
        p.by_handler = i < by_handler;
        if (g && !p.by_handler) {
            const std::vector<uint8_t> after = played_flags(*g);
            for (size_t q = 0; q < after.size() && q < before.size(); ++q)
                if (after[q] && !before[q] && g->queue[q].slot < GVM_RG_SLOTS) {
                    p.slot = g->queue[q].slot;
                    break;
                }
            if (p.slot >= 0) {
                const gvm_rg_maneuver& m = g->slots[p.slot];
                p.type = m.head.type;
                p.turn_class = m.head.turn_class;
                p.distance = m.head.distance;
                p.maneuver_x = m.head.x;
                p.maneuver_y = m.head.y;
            }
        }
        if (r.check && truth && announced && !p.by_handler)
            r.check->prompt(r.list.data(), static_cast<int32_t>(r.list.size()), p.slot, truth->kmh);
        const std::vector<uint8_t>& image = r.recorder->images()[i];
        gvm_wav_memory bytes{image.data(), image.size()};
        gvm_wav_layout layout{};
        if (gvm_wav_locate(gvm_wav_memory_source(&bytes), &layout) && layout.format.byte_rate)
            p.seconds = double(layout.data_size) / layout.format.byte_rate;
        const size_t number = res.prompts.size() + heard.size() + 1;
        std::string error;
        if (!r.out_dir.empty()) {
            if (r.recorder->write(i, r.out_dir, number, &error)) {
                p.wav = say::wav_name(number);
                ++res.summary.wavs;
            } else {
                std::fprintf(stderr, "nmea-replay: %s\n", error.c_str());
                r.rc = 4;
            }
        }
        heard.push_back(p);
    }
    line.prompts = static_cast<int32_t>(heard.size());

    std::fprintf(r.out, "fix %d %s raw ", line.index, clock_text(line.hhmmss).c_str());
    if (line.has_position)
        std::fprintf(r.out, "%d,%d", line.raw_x, line.raw_y);
    else
        std::fprintf(r.out, "-");
    std::fprintf(r.out, " %s", line.fate.c_str());
    if (!line.verdict.empty()) {
        std::fprintf(r.out, " %s", line.verdict.c_str());
        if (line.verdict == "dropped") {
            std::string why;
            switch (gvm_loc_last_verdict(&ctx)) {
                case gvm_loc_verdict::no_position:
                    why = "no position";
                    break;
                case gvm_loc_verdict::satellites:
                    why = "satellites";
                    break;
                case gvm_loc_verdict::standstill:
                    why = "standstill";
                    break;
                case gvm_loc_verdict::slow:
                    why = "slow";
                    break;
                case gvm_loc_verdict::step:
                    why = "step";
                    break;
                case gvm_loc_verdict::untrusted:
                    why = "untrusted";
                    break;
                default:
                    why = "other";
                    break;
            }
            std::fprintf(r.out, "(%s)", why.c_str());
        }
    }
    std::fprintf(r.out, " car %d,%d link %u/%d flags 0x%08x", line.car_x, line.car_y, line.parcel, line.link,
                 line.car_flags);
    if (line.continuing) std::fprintf(r.out, " continuing");
    if (line.reroute != GVM_ROUTE_REPLAY_NO_REROUTE)
        std::fprintf(r.out, " re-route %s result %d", line.reroute_full ? "full" : "rejoin", line.reroute);
    std::fprintf(r.out, "\n");
    for (gvm_route_replay_prompt& p : heard) {
        std::fprintf(r.out, "prompt %zu after fix %d %s car %d,%d", res.prompts.size() + 1, p.fix,
                     clock_text(p.hhmmss).c_str(), p.car_x, p.car_y);
        if (p.by_handler)
            std::fprintf(r.out, " by the fix handler");
        else if (p.slot >= 0)
            std::fprintf(r.out, " slot %d type %u turn %u at %d m", p.slot, p.type, p.turn_class, p.distance);
        std::fprintf(r.out, ": %s %.2f s\n", p.wav.empty() ? "-" : p.wav.c_str(), p.seconds);
        res.prompts.push_back(p);
        ++res.summary.prompts;
    }
    res.fixes.push_back(line);
}

// "second hhmmss x y course kmh position|none satellites" lines.
bool read_truth(const std::string& path, std::map<int32_t, true_point>* truth) {
    std::string text;
    if (!gvm_cli_read_file(path, &text)) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        long second = 0, hhmmss = 0, x = 0, y = 0, course = 0;
        double kmh = 0;
        if (std::sscanf(line.c_str(), "%ld %ld %ld %ld %ld %lf", &second, &hhmmss, &x, &y, &course, &kmh) == 6)
            (*truth)[static_cast<int32_t>(hhmmss)] = {static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                      static_cast<int32_t>(kmh + 0.5)};
    }
    return true;
}

// The first position of the log, where the device starts (it starts where
// it saved the car): the feed run once over the text.
gvm_gps_fix g_probe{};
uint16_t g_probe_status = 0;
bool g_probe_found = false;
gvm_point g_probe_at{};
void probe_fix() {
    if (!g_probe_found && (g_probe.flags & GVM_FIX_NO_POSITION) == 0 && (g_probe.flags & GVM_FIX_PRESENT_MASK)) {
        g_probe_found = true;
        g_probe_at = {g_probe.x, g_probe.y};
    }
}
int receiver_started(int) { return 1; }

void keep_list(int count, const gvm_prompt_item* items) {
    if (g_replay && items && count > 0) g_replay->list.assign(items, items + count);
}

bool first_position(const std::string& text, gvm_point* at) {
    gvm_gps_reset_module();
    gvm_gps_ui_hooks h{};
    h.run_fix_handler = probe_fix;
    gvm_gps_set_ui_hooks(h);
    gvm_gps_set_config({0, 0, 0});
    gvm_gps_set_customer_procs({nullptr, receiver_started, nullptr});
    g_probe_found = false;
    gvm_gps_start_receiver(&g_probe, &g_probe_status);
    for (size_t at_byte = 0; at_byte < text.size() && !g_probe_found; at_byte += 4096)
        gvm_gps_feed_nmea(text.data() + at_byte, static_cast<int32_t>(std::min<size_t>(4096, text.size() - at_byte)));
    gvm_gps_stop_receiver();
    gvm_gps_reset_module();
    *at = g_probe_at;
    return g_probe_found;
}

}  // namespace

int gvm_route_replay(const gvm_route_replay_options& opt, std::FILE* out, gvm_route_replay_result* result) {
    gvm_route_replay_result local;
    gvm_route_replay_result& res = result ? *result : local;
    res = {};
    std::string text;
    if (!gvm_cli_read_file(opt.log, &text)) return 2;
    replay r;
    r.out = out;
    r.result = &res;
    r.max_fixes = opt.max_fixes;
    if (!opt.truth.empty() && !read_truth(opt.truth, &r.truth)) {
        std::fprintf(stderr, "nmea-replay: cannot read %s\n", opt.truth.c_str());
        return 2;
    }
    if (!opt.out.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.out, ec);
        if (!std::filesystem::is_directory(opt.out, ec)) {
            std::fprintf(stderr, "nmea-replay: cannot make the folder %s\n", opt.out.c_str());
            return 4;
        }
        r.out_dir = opt.out;
    }
    gvm_point start{};
    const bool has_start = first_position(text, &start);

    // The voice output on the kit; it starts the headless platform, whose
    // clock the fixes run on.
    // The hooks as they were come back on every way out, after the recorder
    // has put back what it found: the flag set below lives on this stack,
    // and a later run in the same process must not read it.
    struct hooks_back {
        gvm_snd_hooks saved = gvm_snd_get_hooks();
        ~hooks_back() { gvm_snd_set_hooks(saved); }
    } restore;
    say::recorder recorder;
    std::string error;
    say::recorder_setup setup;
    setup.kit = opt.kit;
    setup.tts = opt.tts;
    // The program's settings and the shell's hooks of the announcements
    // before the recorder fills in the voice fields.
    auto settings = std::make_unique<gvm_settings>();
    uint16_t route_just_planned = 0;
    gvm_snd_hooks sh = restore.saved;
    sh.route_just_planned = &route_just_planned;
    gvm_snd_set_hooks(sh);
    if (!recorder.start(setup, &error)) {
        std::fprintf(stderr, "nmea-replay: %s\n", error.c_str());
        return 3;
    }
    r.recorder = &recorder;
    // The speech engine runs as in the program whichever voice is
    // selected (the recorder starts it for the speech voice): the handler
    // speaks its texts with it.
    if (!opt.tts) gvm_snd_start_tts(setup.speaker);
    r.settings = settings.get();
    settings->gps_signal_voice = opt.signal_voice ? 1 : 0;

    std::ostringstream why;
    routeplan_session session;
    // The map data set is opened by its host path.
    const std::string kit = std::filesystem::absolute(opt.kit).lexically_normal().string();
    if (!session.open(kit, k_map_buffer_mb, why) || !session.load(opt.route, why)) {
        std::fprintf(stderr, "%s", why.str().c_str());
        return 3;
    }
    r.session = &session;
    gvm_app_context& ctx = session.ctx;
    gvm_point route_end{};
    // The route request the route was planned from, as the re-route needs
    // it: its start and each leg's end on the route's roads.
    {
        std::vector<routeplan_path_point> path;
        std::vector<gvm_point> ends;
        std::string reason;
        if (!routeplan_route_path(&ctx, &path, &reason, &ends) || ends.size() < 2) {
            std::fprintf(stderr, "nmea-replay: %s: %s\n", opt.route.c_str(),
                         reason.empty() ? "the route has no legs" : reason.c_str());
            return 3;
        }
        session.request = {};
        session.request.start_x = ends[0].x;
        session.request.start_y = ends[0].y;
        const size_t points = std::min<size_t>(ends.size() - 1, 3);
        for (size_t i = 0; i < points; ++i) session.request.points[i] = {ends[i + 1].x, ends[i + 1].y};
        session.request.point_count = static_cast<int16_t>(points);
        session.request.route_option = GVM_ROUTE_OPTION_1;
        route_end = ends.back();
    }
    std::vector<uint64_t> positioning((gvm_loc_state_size() + 7) / 8);
    std::vector<uint8_t> view(gvm_md_state_size());
    ctx.positioning_state = positioning.data();
    ctx.view_state = view.data();
    ctx.settings = settings.get();
    ctx.transform = &gvm_host_identity_transform;
    std::snprintf(ctx.data_folder, sizeof ctx.data_folder, "%s", "\\Storage Card");
    session.nav.simulation = GVM_SIM_LIVE;
    if (has_start) {
        ctx.start_x = start.x;
        ctx.start_y = start.y;
    }
    gvm_loc_set_date_source(gvm_gps_get_date);
    gvm_loc_init(&ctx);
    // The drive check needs the route's turns before guidance starts, and
    // its recorder of guidance's trace while it runs.
    std::vector<routeplan_check_step> steps;
    if (!r.truth.empty()) {
        routeplan_check_route_steps(&ctx, &steps);
        r.check = std::make_unique<routeplan_check_recorder>(&ctx);
    }
    // Guidance composes for the voice selected, as the program installs it.
    const gvm_rg_hooks saved_guidance = gvm_rg_get_hooks();
    gvm_rg_hooks guidance = saved_guidance;
    guidance.is_tts_voice = gvm_snd_is_tts_voice;
    guidance.resolve_phrase = gvm_snd_resolve_phrase;
    gvm_rg_set_hooks(guidance);
    intptr_t saved_alert = 0;
    gvm_rg_get_option(&ctx, 301, &saved_alert);
    gvm_rg_set_option(&ctx, 301, reinterpret_cast<intptr_t>(&gvm_snd_build_camera_alert));
    if (gvm_rg_restart(&ctx) != 0) {
        std::fprintf(stderr, "nmea-replay: guidance does not start on %s\n", opt.route.c_str());
        gvm_rg_set_hooks(saved_guidance);
        gvm_loc_set_date_source(nullptr);
        return 3;
    }
    route_just_planned = 1;

    g_replay = &r;
    gvm_snd_set_prompt_observer(keep_list);
    gvm_gps_reset_module();
    gvm_gps_reset_handler();
    gvm_gps_ui_hooks h{};
    h.run_fix_handler = on_fix;
    h.current_screen = main_map_screen;
    h.redraw_screen = redraw_screen;
    h.is_position_screen = answer_yes;
    h.redraws_on_fix = answer_yes;
    h.draw_reroute_notice = draw_notice;
    h.recording_track = recording_track;
    h.play_reroute_prompt = play_reroute_prompt;
    h.reroute_phrase = opt.reroute_phrase;
    gvm_gps_set_ui_hooks(h);
    gvm_gps_set_config({0, 0, 0});
    gvm_gps_set_customer_procs({nullptr, receiver_started, nullptr});
    gvm_gps_start_receiver(&session.nav.gps_fix, &settings->fix_status);
    const size_t chunk = opt.chunk ? opt.chunk : 1;
    for (size_t at = 0; at < text.size() && !(opt.max_fixes && res.fixes.size() >= opt.max_fixes); at += chunk)
        gvm_gps_feed_nmea(text.data() + at, static_cast<int32_t>(std::min(chunk, text.size() - at)));
    gvm_gps_stop_receiver();
    gvm_gps_reset_module();
    gvm_gps_reset_handler();
    gvm_snd_set_prompt_observer(nullptr);
    gvm_rg_set_option(&ctx, 301, saved_alert);
    gvm_rg_set_hooks(saved_guidance);
    gvm_loc_set_date_source(nullptr);
    g_replay = nullptr;
    res.images = recorder.images();
    if (r.check) {
        // What was said, checked against the odometer of the true drive.
        routeplan_check_input& in = r.check->input();
        in.steps = std::move(steps);
        in.step_m = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(r.longest_move_m)));
        in.arrived = r.have_last_truth &&
                     gvm_geo_distance_double(r.last_truth.x, r.last_truth.y, route_end.x, route_end.y) <= k_arrived_m;
        std::ostringstream text;
        routeplan_check_print_maneuvers(in, text);
        res.check = routeplan_check_drive(in, text);
        res.checked = true;
        std::fputs(text.str().c_str(), out);
        r.check.reset();
    }

    const gvm_route_replay_summary& s = res.summary;
    const uint32_t dropped = s.no_position + s.outside_box + s.not_converted + s.not_taken + s.first + s.other;
    std::fprintf(out,
                 "fixes %u positioned %u (accepted %u) dropped %u (no position %u, outside box %u, not converted %u, "
                 "not taken %u, first %u)\n",
                 s.fixes, s.positioned, s.accepted, dropped, s.no_position, s.outside_box, s.not_converted, s.not_taken,
                 s.first);
    std::fprintf(out, "continued %u (continuations %u) re-routes %u (full %u, failed %u) prompts %u wavs %u\n",
                 s.continued, s.continuations, s.reroutes, s.full_reroutes, s.failed_reroutes, s.prompts, s.wavs);
    return gvm_replay_box_check(r.rc, s.fixes, s.outside_box);
}
