// The files of navi-route --drive: its folder's route, prompt lines, WAVs
// and route frame, and the drive as NMEA.
#include "tools/routeplan/lib/route_drive_out.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "device/voice/announcements.h"
#include "device/voice/voice_output.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"
#include "tools/say/lib/recorder.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

// The items of the last list the voice output was given.
std::vector<gvm_prompt_item> g_heard;

// The observer gets no user argument, so the list goes to a file-level vector. A null or empty
// list leaves g_heard as it was; announce() clears it before each prompt and can therefore take an
// empty vector to mean silence.
void hear(int count, const gvm_prompt_item* items) {
    if (items && count > 0) g_heard.assign(items, items + count);
}

std::string in_folder(const std::string& dir, const char* name) { return (std::filesystem::path(dir) / name).string(); }

bool write_route(gvm_app_context* ctx, const std::string& file, std::ostream& err) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        err << "navi-route: cannot write " << file << "\n";
        return false;
    }
    uint32_t written = 0;
    const int32_t r = gvm_rp_save_route(ctx, 1, f, 0, &written);
    // Buffered data may only reach the disk on closing, so a failing fclose counts as a failed
    // write even when the save returned 0.
    const bool closed = std::fclose(f) == 0;
    if (r != 0 || !closed) {
        err << "navi-route: writing " << file << " failed (" << r << ")\n";
        return false;
    }
    return true;
}

}  // namespace

routeplan_drive_outputs::routeplan_drive_outputs() = default;
// The observer is a single global hook: destroying one object unhooks it for any other, so only
// one should live at a time.
routeplan_drive_outputs::~routeplan_drive_outputs() { gvm_snd_set_prompt_observer(nullptr); }

// The observer is hooked before the test for a folder, because announce() needs it on a drive that
// writes no files too.
bool routeplan_drive_outputs::start(gvm_app_context* ctx, const routeplan_drive_options& o, std::ostream& err) {
    o_ = o;
    gvm_snd_set_prompt_observer(hear);
    gvm_snd_guidance_hold = 0;
    // Without a folder rec_ stays null, which prompt() and finish() test before they touch the
    // recorder.
    if (o.out.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    log_.open(in_folder(o.out, ROUTEPLAN_DRIVE_LOG));
    if (ec || !log_) {
        err << "navi-route: cannot write " << in_folder(o.out, ROUTEPLAN_DRIVE_LOG) << "\n";
        return false;
    }
    // The WAVs of an earlier drive would pass for this one's.
    for (const auto& e : std::filesystem::directory_iterator(o.out, ec)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 is a prefix test: prompt-12.wav goes, route.png stays.
        if (name.rfind("prompt-", 0) == 0 && e.path().extension() == ".wav") std::filesystem::remove(e.path(), ec);
    }
    if (!write_route(ctx, in_folder(o.out, ROUTEPLAN_DRIVE_ROUTE), err)) return false;
    say::recorder_setup setup;
    setup.kit = o.kit;
    setup.tts = !o.voice.empty();
    rec_ = std::make_unique<say::recorder>();
    std::string why;
    if (!rec_->start(setup, &why)) {
        err << "navi-route: the prompts cannot be recorded: " << why << "\n";
        return false;
    }
    return true;
}

void routeplan_drive_outputs::step(gvm_app_context* ctx) {
    if (o_.nmea_out.empty()) return;
    const gvm_car_state& car = *ctx->car;
    // A standing car adds no point. Only the last point is compared, so a place passed again later
    // is recorded again.
    if (!path_.empty() && path_.back().x == car.x && path_.back().y == car.y) return;
    // The speed of the road the car is on: the ring's front link.
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rg_ring_entry* front = g ? gvm_rg_ring_front(&g->ring) : nullptr;
    // With an empty ring the point takes over the kind of the one before it, or 0 when it is the
    // first.
    const uint32_t kind = front ? gvm_rg_ring_kind(*front) : (path_.empty() ? 0 : path_.back().kind);
    path_.push_back({car.x, car.y, kind});
}

int32_t routeplan_drive_outputs::announce(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity,
                                          int16_t* slot) {
    *slot = -1;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const int32_t count = g ? std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE) : 0;
    std::vector<uint8_t> played(static_cast<size_t>(count));
    // The played flags are copied before the call, since only the difference afterwards tells
    // which entry was taken: flags 1 0 0 turning into 1 1 0 give the slot of entry 1.
    for (int32_t i = 0; i < count; ++i) played[static_cast<size_t>(i)] = g->queue[i].played;
    g_heard.clear();
    images_before_ = rec_ ? rec_->count() : 0;
    gvm_snd_announce_guidance();
    if (g_heard.empty()) return 0;
    // Indices can be compared only while the queue has kept its length; otherwise the slot stays
    // -1 though items are returned.
    if (g && g->queue_count == count)
        for (int32_t i = 0; i < count && *slot < 0; ++i)
            if (!played[static_cast<size_t>(i)] && g->queue[i].played) *slot = g->queue[i].slot;
    // The capacity must not be negative: cast to size_t it would become huge and lift the limit.
    const auto n = static_cast<int32_t>(std::min<size_t>(g_heard.size(), static_cast<size_t>(capacity)));
    std::copy_n(g_heard.begin(), n, items);
    return n;
}

void routeplan_drive_outputs::prompt(const std::string& line) {
    if (log_) log_ << line;
    if (!rec_) return;
    // Prompts without an image are counted too, so WAV numbers follow the prompts: if prompt 3
    // gave none, the files go from 2 to 4.
    ++prompts_;
    if (rec_->count() == images_before_) {
        faults_.push_back("prompt " + std::to_string(prompts_) + " gave the voice output no image");
        return;
    }
    const size_t last = rec_->count() - 1;
    std::string why;
    // An image that fails the test is noted as a fault but still written.
    if (!say::voice_image_ok(rec_->images()[last], &why))
        faults_.push_back("prompt " + std::to_string(prompts_) + ": " + why);
    if (!rec_->write(last, o_.out, static_cast<size_t>(prompts_), &why))
        faults_.push_back(why);
    else
        ++wavs_;
    // One image a prompt: the recorder need not keep them all.
    rec_->clear();
}

bool routeplan_drive_outputs::finish(std::ostream& out, std::ostream& err) {
    if (log_) log_.flush();
    if (!o_.nmea_out.empty()) {
        const tb_track track = routeplan_path_track(path_, ROUTEPLAN_DRIVE_NMEA_SEED);
        std::vector<tb_fix> fixes;
        tb_error e;
        // Two points are the least that make a path. The size is tested first, so tb_build_track
        // does not run on a shorter one and e is read only after it ran.
        if (path_.size() < 2 || !tb_build_track(track, &fixes, &e)) {
            faults_.push_back("the drive's NMEA: " + (path_.size() < 2 ? std::string("the car did not move") : e.reason));
        } else {
            std::ofstream f(o_.nmea_out, std::ios::binary);
            f << tb_track_nmea(track, fixes);
            // Stream errors persist, so this one test catches a failed open, write or flush.
            if (!f.flush())
                faults_.push_back("cannot write " + o_.nmea_out);
            else
                out << "nmea " << o_.nmea_out << ": " << fixes.size() << " fixes\n";
        }
    }
    if (rec_) out << "wavs " << wavs_ << " in " << o_.out << "\n";
    for (const std::string& f : faults_) err << "navi-route: " << f << "\n";
    return faults_.empty();
}

int32_t routeplan_drive_draw(const routeplan_drive_options& o, const std::vector<gvm_point>& maneuvers,
                             std::ostream& err) {
    // Having nothing to draw counts as success.
    if (o.out.empty() || !o.draw) return 0;
    std::string log, error;
    const std::string png = in_folder(o.out, ROUTEPLAN_DRIVE_FRAME);
    if (o.draw(o.kit, in_folder(o.out, ROUTEPLAN_DRIVE_ROUTE), maneuvers, png, &log, &error) != 0) {
        err << "navi-route: " << png << " not drawn: " << error << "\n";
        return 1;
    }
    return 0;
}
