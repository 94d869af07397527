/*
 * Plays a steps file against the program on a headless display of one size and records what each
 * step led to. run_steps checks the size and the kit and hands over to a session, which mirrors
 * the kit, splits the steps at restarts and launches the program for each part. While the program
 * runs, the display calls feed: at an idle moment it closes the running step with finish and
 * starts the next with begin. Trace and draw-log callbacks fill the current record and picture in
 * between. Hooks and environment variables are global to the process, so sessions must not
 * overlap.
 */
#include "tools/screens/lib/runner.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "device/gps/gps_port_scan.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "device/http/http_client.h"
#include "engine/base/raster/draw_log.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "shell/params/config_file.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "shell/start/shell_state.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/portscan/lib/pty_receiver.h"
#include "tools/screens/lib/frame_compare.h"
#include "tools/screens/lib/preset_writer.h"

namespace fs = std::filesystem;
using gvm_plat::script_event;
using gvm_plat::script_op;

namespace screens {
namespace {

// Whether the layout table the program runs on gives every field the
// screen reads: each family of the groups that name it as a reader, and
// the shared family, assigned or kept there.  A screen no group names is
// not known to be complete.
bool layouts_complete_for(int32_t screen) {
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    // Tables are looked up by a name such as "800x480"; without a table for the size, the answer
    // is false.
    const std::string name = std::to_string(D.width) + "x" + std::to_string(D.height);
    const gvm_layout_table_info* t = gvm_layout_find_table(name.c_str());
    if (!t) return false;
    const std::string id = std::to_string(screen);
    std::vector<std::string> families;
    size_t count = 0;
    const gvm_layout_group_info* groups = gvm_layout_groups(&count);
    for (size_t g = 0; g < count; ++g) {
        // The readers are a comma-separated list compared entry by entry as text, so screen 12
        // does not match an entry 112.
        std::istringstream readers(groups[g].readers);
        for (std::string r; std::getline(readers, r, ',');)
            if (r == id) families.push_back(groups[g].family);
    }
    if (families.empty()) return false;
    families.push_back("shared");
    return std::all_of(families.begin(), families.end(),
                       [t](const std::string& f) { return gvm_layout_family_complete(*t, f.c_str()); });
}

// Virtual time between one step's end and the next step's input, so that
// a replay from the script meets the program in the same state.
constexpr uint64_t k_step_gap_ms = 100;
// The road a `car` step puts the car on: the nearest within this (map
// units, about 50 m).
constexpr int32_t k_car_road_radius = 1700;
// A drag moves the pen every this many milliseconds.
constexpr uint64_t k_drag_slice_ms = 20;
// The parameter folder and the files the program writes into the kit's
// root: never taken over from the kit, so every run starts afresh.
constexpr const char* k_fresh[] = {"NaviParamsDH", "registry.txt"};
// gps LOG names the log for the ports COM1 to COM9.
constexpr int k_gps_ports = 9;

// What is remembered of a file between two snapshots; changes reports a file when either value
// differs.
struct file_state {
    uint64_t size = 0;
    uint64_t hash = 0;
};
using snapshot = std::map<std::string, file_state>;

// Hashes the content byte by byte in order, to tell two states of a file apart within a run. A
// file that cannot be opened gives the starting value.
uint64_t fnv1a(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    uint64_t h = 1469598103934665603ull;
    char buf[65536];
    while (f) {
        f.read(buf, sizeof buf);
        // The last read usually comes up short and ends the loop, but gcount still tells how many
        // bytes of it belong to the file.
        for (std::streamsize i = 0; i < f.gcount(); ++i) h = (h ^ static_cast<uint8_t>(buf[i])) * 1099511628211ull;
    }
    return h;
}

// The program's own files in the kit copy: everything but the links to the
// kit.
snapshot take_snapshot(const std::string& root) {
    snapshot s;
    std::error_code ec;
    // A folder error ends the walk early and the files found so far are returned; no error is
    // reported.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The link test is needed as well, because is_regular_file follows links and would let the
        // kit's whole content be hashed at every step. A file that the program puts in place of a
        // link does show up.
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const std::string p = it->path().string();
        // Paths are stored relative to the root, which is also how they appear in the records.
        s[fs::relative(it->path(), root, ec).string()] = {static_cast<uint64_t>(it->file_size(ec)), fnv1a(p)};
    }
    return s;
}

// Lists files that are new or differ from before, in name order and with their new size. A file
// that has been deleted is not listed.
std::vector<file_written> changes(const snapshot& before, const snapshot& after) {
    std::vector<file_written> out;
    for (const auto& [name, st] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second.size != st.size || it->second.hash != st.hash)
            out.push_back({name, st.size});
    }
    return out;
}

bool is_fresh_name(const std::string& name) {
    // Ignores case, so a kit folder spelled "naviparamsdh" is left out too.
    return std::any_of(std::begin(k_fresh), std::end(k_fresh),
                       [&](const char* f) { return strcasecmp(f, name.c_str()) == 0; });
}

// The kit copy: real folders, links to the kit's files, and no parameter
// folder (the program writes into the copy only).
bool mirror_kit(const fs::path& kit, const fs::path& copy, std::string* error) {
    std::error_code ec;
    // Removes what an earlier run left. remove_all deletes links themselves and does not follow
    // them, so the kit's files stay. An error here is overwritten by the next call, which fails
    // itself if the folder cannot be made.
    fs::remove_all(copy, ec);
    fs::create_directories(copy, ec);
    if (ec) {
        *error = copy.string() + ": " + ec.message();
        return false;
    }
    for (auto it = fs::recursive_directory_iterator(kit, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), kit, ec);
        // The names are skipped at the top level of the kit alone; the same name deeper down is
        // mirrored. Without disable_recursion_pending the walk would still go into the skipped
        // folder and link its files.
        if (it.depth() == 0 && is_fresh_name(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        // Folders are made real so that new files land in the copy. The link target has to be
        // absolute, since a relative one would be resolved from the folder the link lies in.
        if (it->is_directory(ec))
            fs::create_directories(copy / rel, ec);
        else
            fs::create_symlink(fs::absolute(it->path()), copy / rel, ec);
        // Leaves before the loop's increment can overwrite the error.
        if (ec) break;
    }
    if (ec) {
        *error = kit.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::string utf16_to_utf8(const char16_t* s, size_t n) {
    // Stops at the first zero or after n units, so a buffer filled to its end needs no terminator.
    std::u16string w(s, std::find(s, s + n, u'\0'));
    // Three bytes per unit are enough: a unit alone needs at most three, and a surrogate pair
    // needs four for its two units. The extra byte holds the final zero, at which the string is
    // cut below.
    std::string out(w.size() * 3 + 1, '\0');
    gvm_sys_utf16_to_utf8(w.c_str(), out.size(), out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::vector<uint8_t> utf16le(const std::string& s) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        // The lead byte tells how many continuation bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. Any other byte from 0x80 up gives -1 and is replaced.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t u = extra <= 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        // Makes sure the last continuation byte still lies inside the string before the loop reads
        // it.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            ok = (cc & 0xC0) == 0x80;
            u = (u << 6) | (cc & 0x3Fu);
        }
        // Replaces one byte and goes on with the next, so a broken sequence costs no valid
        // character after it.
        if (!ok || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            put(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        // Splits a character above 0xFFFF into a surrogate pair: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        if (u >= 0x10000) {
            u -= 0x10000;
            put(0xD800 + (u >> 10));
            put(0xDC00 + (u & 0x3FF));
        } else {
            put(u);
        }
    }
    return out;
}

// Matches either orientation, so 480x800 gets the id of 800x480. run_steps refuses a size for
// which this returns -1.
int resolution_id(int w, int h) {
    for (const gvm_config_resolution& r : GVM_CONFIG_RESOLUTIONS)
        if ((r.width == w && r.height == h) || (r.width == h && r.height == w)) return r.id;
    return -1;
}

std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The size of the program's window, which the frames show; unchanged
// without a window.
void screen_now(int* w, int* h) {
    plat_window* win = plat_main_window();
    int x = 0, y = 0, ww = 0, wh = 0;
    if (win) plat_get_window_rect(win, &x, &y, &ww, &wh);
    if (ww > 0 && wh > 0) {
        *w = ww;
        *h = wh;
    }
}

// One size's run of the file: the steps of each start of the program (the
// file split at its restarts), fed to the headless display one at a time.
class session {
  public:
    // The file, the options and the result are held by reference or pointer, and presets_ points
    // into the file's steps, so all three have to outlive the session.
    session(const steps_file& f, const run_options& o, size_run* r) : f_(f), o_(o), r_(r) {}

    // Returns false when the folders could not be prepared. A step that fails still gives true;
    // that outcome is in r_->ok and r_->error.
    bool run(std::string* error) {
        const std::string name = size_name(o_.width, o_.height);
        copy_ = o_.out + "/" + name + ".kit";
        frames_ = o_.out + "/" + name;
        r_->kit_copy = copy_;
        std::error_code ec;
        fs::create_directories(frames_, ec);
        if (ec || !mirror_kit(o_.kit, copy_, error)) {
            // mirror_kit writes its own message, so an empty one means that the frames folder
            // could not be made.
            if (error->empty()) *error = frames_ + ": " + ec.message();
            return false;
        }
        // mkdtemp writes the final name into this array, which therefore cannot be a string
        // constant.
        char tmpl[] = "/tmp/gvm-screens-XXXXXX";
        if (!mkdtemp(tmpl)) {
            *error = "no runtime folder";
            return false;
        }
        runtime_ = tmpl;
        size_t at = 0;
        int start = 1;
        r_->ok = true;
        // Each round runs the steps from at up to the next restart, or to the end. For tap,
        // restart, tap the ranges are 0 to 1 and 2 to 3, ends excluded. A restart as the last step
        // gives one more start with no steps at all.
        while (r_->ok) {
            size_t end = at;
            while (end < f_.steps.size() && f_.steps[end].word != step_word::restart) ++end;
            if (!start_program(at, end, start)) break;
            if (end >= f_.steps.size()) break;
            at = end + 1;  // past the restart
            ++start;
        }
        fs::remove_all(runtime_, ec);
        return true;
    }

  private:
    // ---- one start of the program -----------------------------------------
    bool start_program(size_t first, size_t end, int start) {
        // The state below belongs to one start and is reset here. config_ is not: fields set
        // before an earlier start stay in the description and are written again with the next
        // config step.
        next_ = first;
        end_ = end;
        script_.clear();
        script_start_ = start;
        gps_log_.clear();
        receiver_log_.clear();
        traffic_server_.clear();
        traffic_no_fix_ = false;
        // Set-up steps at the run's head go in before the start.
        std::vector<const step*> presets;
        while (next_ < end_ && is_setup_word(f_.steps[next_].word)) {
            const step& s = f_.steps[next_];
            comment(s, s.word == step_word::preset ? "written into the kit copy's parameter folder before the start"
                                                   : "set up in the kit copy before the start");
            // Presets are put aside because they need the running program's records; the other
            // set-up words take effect at once.
            if (s.word == step_word::preset)
                presets.push_back(&s);
            else if (!set_up(s))
                return false;
            ++next_;
        }
        // At this point no step is current, so a problem is reported at the first step of this
        // start, or without a line when the start has no steps.
        if (!traffic_server_.empty() && !take_traffic_file(first < f_.steps.size() ? &f_.steps[first] : nullptr))
            return false;
        if (!receiver_log_.empty() && !start_receiver(first < f_.steps.size() ? &f_.steps[first] : nullptr))
            return false;
        // Besides setting the variables, this gives the text that heads the replay command. The
        // traffic part is added to that text alone, since launch passes the server through the
        // display's configuration.
        std::string env = gps_environment();
        if (!traffic_server_.empty())
            env += "GVM_TRAFFIC=" + traffic_server_ + " " + (traffic_no_fix_ ? "GVM_TRAFFIC_NO_FIX=1 " : "");
        if (!presets.empty()) {
            presets_ = presets;
            const bool ok = launch(true);
            presets_.clear();
            if (!ok) {
                // This early return has to undo the same things as the normal path: the variables
                // and the receiver.
                restore_gps_environment();
                stop_receiver();
                return false;
            }
        }
        // The result can be ignored because r_->ok holds it, and the clean-up and the replay
        // script follow in either case.
        launch(false);
        restore_gps_environment();
        stop_receiver();
        if (o_.write_script) write_script(env);
        return r_->ok;
    }

    // One start of the program: with `presetting`, the start that writes the
    // presets at its first idle moment and closes again.
    bool launch(bool presetting) {
        // The flags describe a single launch, and a session launches several times, so they are
        // set back here.
        presetting_ = presetting;
        presets_done_ = false;
        started_ = false;
        in_step_ = false;
        quitting_ = false;
        rules_failed_ = false;
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = o_.width;
        cfg.height = o_.height;
        cfg.data_dir = copy_;
        cfg.program_dir = o_.program_dir.empty() ? own_folder() : o_.program_dir;
        cfg.runtime_dir = runtime_;
        cfg.frame_dir = frames_;
        cfg.start_time = o_.start_time;
        // The start that writes the presets asks no traffic server.
        cfg.traffic_server = presetting ? "" : traffic_server_;
        cfg.traffic_without_fix = traffic_no_fix_;
        // This configuration is a global object; without the reset, a later start would begin with
        // the values of the one before.
        gvm_hmi_config() = gvm_config{};
        // The display calls feed to ask for further input and the second function for a message
        // box, whose caption and text go into the current record.
        gvm_plat::set_script_driver(
            {[this](uint64_t now, bool idle, std::vector<script_event>* more) { feed(now, idle, more); },
             [this](const char* caption, const char* text) {
                 cur_.messages.push_back(std::string("[") + caption + "] " + text);
             }});
        // The trace and the recorder live on this function's stack, so the global pointers to them
        // have to be cleared before it returns.
        gvm_screen_trace trace{this, on_switched, on_opened, on_saved};
        gvm_hmi_screen_trace = &trace;
        gvm_draw_recorder recorder{this, on_text, on_image, on_fill};
        gvm_draw_log = &recorder;
        picture_.clear();
        caller_ = -1;
        param_ = k_no_param;
        cur_ = {};
        // The first record stands for the start itself; feed closes it at the first idle moment.
        cur_.step = "start";
        // For the preset start the snapshot is taken in write_presets instead, so files written
        // while the program starts are not counted as the presets' work.
        if (!presetting) before_ = take_snapshot(copy_);
        int rc = -1;
        // The stand-in libraries find the kit's data (the association
        // library its "Phrase2.dat") where the launcher hands the data
        // folder on to them.
        const char* data_was = std::getenv("GVM_DATA_DIR");
        // Kept as a copy, because the text getenv points to may be gone after setenv. An absent
        // variable is remembered as such and removed again afterwards.
        const std::optional<std::string> data_before = data_was ? std::optional<std::string>(data_was) : std::nullopt;
        setenv("GVM_DATA_DIR", copy_.c_str(), 1);
        if (plat_init(&cfg) == 0) {
            // Returns when the program has ended; the steps are played from feed during this call.
            rc = run_as_launched();
            plat_shutdown();
        } else {
            fail_at(nullptr, "the headless display did not start");
        }
        if (data_before)
            setenv("GVM_DATA_DIR", data_before->c_str(), 1);
        else
            unsetenv("GVM_DATA_DIR");
        gvm_hmi_screen_trace = nullptr;
        gvm_draw_log = nullptr;
        if (s_watching == this) s_watching = nullptr;
        gvm_plat::set_script_driver({});
        if (presetting) {
            presetting_ = false;
            // Catches a program that ends before its first idle moment. If write_preset failed,
            // r_->ok is already false and its own message stays.
            if (r_->ok && !presets_done_)
                fail_at(presets_.front(), "the program ended before the presets were written");
            // The files are compared after the shutdown and once for all presets together, so the
            // whole list is attached to the last preset's record.
            if (r_->ok && !r_->steps.empty()) r_->steps.back().files = changes(before_, take_snapshot(copy_));
            before_ = take_snapshot(copy_);
            return r_->ok;
        }
        // What the shutdown did: saves, files.
        if (r_->ok) {
            const bool restart = end_ < f_.steps.size();
            cur_.line = restart ? f_.steps[end_].line : 0;
            cur_.step = restart ? "restart" : "end";
            // cur_ is not cleared first: saves and messages traced since the last step was closed
            // belong to this record.
            cur_.files = changes(before_, take_snapshot(copy_));
            cur_.screen = gvm_hmi_get_current_screen();
            cur_.caller = caller_;
            cur_.param = param_;
            r_->steps.push_back(cur_);
            // Steps left over mean that the program closed by itself before they could be played.
            // The record above is kept all the same.
            if (next_ < end_) fail_at(&f_.steps[next_], "the program ended (code " + std::to_string(rc) + ")");
        }
        return r_->ok;
    }

    // The presets, at the first moment the started program waits for input:
    // one record each, with the saves it made.
    void write_presets() {
        before_ = take_snapshot(copy_);
        for (const step* s : presets_) {
            // A fresh record before the write, because on_saved adds the save masks to whichever
            // record is current.
            cur_ = {};
            cur_.line = s->line;
            cur_.step = step_text(*s);
            std::string why;
            if (!write_preset(s->words, &why)) {
                // Leaves presets_done_ false; feed then quits the program all the same.
                fail_at(s, why);
                return;
            }
            cur_.screen = gvm_hmi_get_current_screen();
            cur_.caller = -1;
            r_->steps.push_back(cur_);
        }
        cur_ = {};
        presets_done_ = true;
    }

    // traffic HOST:PORT: the run uses the kit's traffic service, so the
    // copy's parameter folder starts with the kit's traffic file (the zone
    // table navi-trafficbuild wrote) unless the program saved its own.
    bool take_traffic_file(const step* at) {
        // Drops the constant's first character. A right-hand path that began with a slash would
        // replace the folder before it instead of extending it.
        const std::string folder = GVM_PARAM_FOLDER + 1;
        const fs::path from = fs::path(o_.kit) / folder / GVM_PARAM_TMC_FILE;
        const fs::path to = fs::path(copy_) / folder / GVM_PARAM_TMC_FILE;
        std::error_code ec;
        // A file already in the copy, for instance from before a restart, is kept. A kit without
        // the file is no failure either.
        if (fs::exists(to, ec) || !fs::is_regular_file(from, ec)) return true;
        fs::create_directories(to.parent_path(), ec);
        fs::copy_file(from, to, ec);
        if (ec) return fail_at(at, "cannot copy " + from.string() + ": " + ec.message());
        return true;
    }

    // gps LOG: the stand-in customer library replays a log named by the
    // port's variable (GVM_COM<n>); every port the program may open names
    // it.  The replay command of the script line carries the same.
    std::string gps_environment() {
        if (gps_log_.empty()) return "";
        std::string env;
        for (int port = 1; port <= k_gps_ports; ++port) {
            const std::string var = "GVM_COM" + std::to_string(port);
            const char* was = std::getenv(var.c_str());
            // Remembers the former value, or that there was none, so that restore_gps_environment
            // can tell setting back from removing.
            saved_env_.emplace_back(var, was ? std::optional<std::string>(was) : std::nullopt);
            setenv(var.c_str(), gps_log_.c_str(), 1);
            env += var + "=" + gps_log_ + " ";
        }
        return env;
    }
    // receiver LOG PORT RATE: a pseudo-terminal receiver plays the log at
    // the rate for the run; its port's variable names the receiver's
    // device, every other port a path that does not exist, so the machine's
    // own serial devices are never touched.
    bool start_receiver(const step* at) {
        // The log is read and the receiver started before any variable is touched, so a failure
        // here leaves the environment as it was.
        std::string text;
        if (!gvm_read_nmea_log(receiver_log_, &text)) return fail_at(at, "cannot read " + receiver_log_);
        receiver_ = gvm_pty_receiver_start({text, receiver_rate_, 0, 1});
        if (!receiver_) return fail_at(at, "no pseudo-terminal for the receiver");
        for (int port = 1; port <= k_gps_ports; ++port) {
            const std::string var = "GVM_COM" + std::to_string(port);
            const char* was = std::getenv(var.c_str());
            saved_env_.emplace_back(var, was ? std::optional<std::string>(was) : std::nullopt);
            const std::string device = port == receiver_port_ ? std::string(gvm_pty_receiver_device(receiver_))
                                                               : runtime_ + "/absent-COM" + std::to_string(port);
            setenv(var.c_str(), device.c_str(), 1);
        }
        return true;
    }
    void stop_receiver() {
        // Clearing the pointer makes a second call do nothing, so it can be called whether or not
        // a receiver was started.
        if (receiver_) gvm_pty_receiver_stop(receiver_);
        receiver_ = nullptr;
    }

    void restore_gps_environment() {
        for (const auto& [var, was] : saved_env_) {
            if (was)
                setenv(var.c_str(), was->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        // Emptied so that the next start saves the values afresh.
        saved_env_.clear();
    }

    // ---- the trace ---------------------------------------------------------
    static void on_switched(void* user, int32_t from, int32_t to) {
        auto* s = static_cast<session*>(user);
        s->caller_ = from;
        s->switched_ = true;
        // Takes the parameter that on_opened put aside for this screen and removes it, so a later
        // switch to the same screen does not inherit it.
        auto it = s->opened_.find(to);
        s->param_ = it == s->opened_.end() ? k_no_param : it->second;
        s->opened_.erase(to);
    }
    // The opening may be traced before or after the switch. If the screen is already current, its
    // parameter counts at once; otherwise it waits in opened_ until on_switched arrives.
    static void on_opened(void* user, int32_t id, int32_t, int32_t param) {
        auto* s = static_cast<session*>(user);
        if (id == gvm_hmi_get_current_screen())
            s->param_ = param;
        else
            s->opened_[id] = param;
    }
    static void on_saved(void* user, uint32_t mask) { static_cast<session*>(user)->cur_.saves.push_back(mask); }

    // ---- the draw log: the picture since the screen was last filled whole --
    static void put(drawn_item& d, const gvm_rect& r) {
        d.left = r.left;
        d.top = r.top;
        d.right = r.right;
        d.bottom = r.bottom;
    }
    static void on_text(void* user, int slot, const char16_t* text, const gvm_rect& drawn, const gvm_rect* box) {
        auto* s = static_cast<session*>(user);
        // Keeps what is drawn on the screen's own surface; drawing into other slots is not part of
        // the picture.
        if (slot != gvm_hmi_screen_slot()) return;
        drawn_item d;
        d.kind = drawn_item::a_text;
        d.text = utf16_to_utf8(text, std::char_traits<char16_t>::length(text));
        put(d, drawn);
        // Without a box in_box keeps its default, and broken_rules then tests the text against the
        // screen alone.
        if (box) {
            d.in_box = true;
            d.box_left = box->left;
            d.box_top = box->top;
            d.box_right = box->right;
            d.box_bottom = box->bottom;
        }
        s->picture_.push_back(std::move(d));
    }
    static void on_image(void* user, int slot, uint32_t handle, const gvm_rect& where) {
        if (slot != gvm_hmi_screen_slot()) return;
        drawn_item d;
        d.kind = drawn_item::an_image;
        d.handle = handle;
        put(d, where);
        static_cast<session*>(user)->picture_.push_back(std::move(d));
    }
    static void on_fill(void* user, int slot, const gvm_rect& where, uint32_t colour) {
        auto* s = static_cast<session*>(user);
        if (slot != gvm_hmi_screen_slot()) return;
        // A fill of the whole surface (in its shape of the moment) starts a
        // new picture.
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, slot);
        if (where.left <= r.left && where.top <= r.top && where.right >= r.right && where.bottom >= r.bottom)
            s->picture_.clear();
        // The fill is added after the clearing, so a full fill becomes the first item of the new
        // picture.
        drawn_item d;
        d.kind = drawn_item::a_fill;
        d.colour = colour;
        put(d, where);
        s->picture_.push_back(std::move(d));
    }

    // ---- set-up before a start -------------------------------------------------
    bool set_up(const step& s) {
        switch (s.word) {
            case step_word::config: {
                // Created at the first config step and kept, so several config steps add up in one
                // description instead of replacing each other.
                if (!config_) {
                    const int id = resolution_id(o_.width, o_.height);
                    config_ = std::make_unique<configbuild_description>(configbuild_default(id < 0 ? 5 : id));
                }
                if (!configbuild_set(config_.get(), static_cast<int>(s.n[0]), s.text))
                    return fail_at(&s, "the value does not fit the field");
                // The folder name puts the longer side first: a 480x800 run writes to the folder
                // for 800 by 480.
                const int w = std::max(o_.width, o_.height), h = std::min(o_.width, o_.height);
                char folder[32];
                std::snprintf(folder, sizeof folder, GVM_CONFIG_RES_FOLDER_FORMAT, w, h);
                const std::string dir = copy_ + "/" + folder;
                std::error_code ec;
                fs::create_directories(dir, ec);
                const std::string file = dir + "/" + GVM_CONFIG_RES_FILE_NAME;
                // Without the removal, the write below could go through the link and change the
                // kit itself.
                fs::remove(file, ec);  // the link to the kit's file
                std::string why;
                if (!configbuild_write(*config_, file, &why)) return fail_at(&s, why);
                return true;
            }
            case step_word::gps: {
                std::error_code ec;
                // kit:FILE names a file of the kit copy (a log the kit brings).
                const bool in_kit = s.text.rfind("kit:", 0) == 0;
                // A relative log path starts at the folder of the steps file, not at the working
                // folder, and is made absolute because it goes into the environment and the replay
                // command.
                const fs::path log = in_kit ? fs::absolute(fs::path(copy_) / s.text.substr(4), ec)
                                            : fs::absolute(fs::path(f_.dir.empty() ? "." : f_.dir) / s.text, ec);
                if (ec || !fs::is_regular_file(log, ec)) return fail_at(&s, "no log " + log.string());
                // Both words set the same GVM_COM variables; with both, the later one would
                // overwrite the earlier and the saved values would no longer be the original ones.
                if (!receiver_log_.empty()) return fail_at(&s, "gps and receiver both name the serial ports");
                gps_log_ = log.string();
                return true;
            }
            case step_word::traffic:
                traffic_server_ = s.text;
                // A further number on the step, whatever its value, switches this on.
                traffic_no_fix_ = !s.n.empty();
                return true;
            case step_word::receiver: {
                std::error_code ec;
                const bool in_kit = s.text.rfind("kit:", 0) == 0;
                const fs::path log = in_kit ? fs::absolute(fs::path(copy_) / s.text.substr(4), ec)
                                            : fs::absolute(fs::path(f_.dir.empty() ? "." : f_.dir) / s.text, ec);
                if (ec || !fs::is_regular_file(log, ec)) return fail_at(&s, "no log " + log.string());
                if (!gps_log_.empty()) return fail_at(&s, "gps and receiver both name the serial ports");
                receiver_log_ = log.string();
                receiver_port_ = static_cast<int>(s.n[0]);
                receiver_rate_ = static_cast<uint32_t>(s.n[1]);
                return true;
            }
            default:
                return true;
        }
    }

    // ---- feeding the display ---------------------------------------------------
    void feed(uint64_t now, bool idle, std::vector<script_event>* more) {
        // Once quit has been sent, further calls add nothing and the program can close
        // undisturbed.
        if (quitting_) return;
        if (presetting_) {
            // The preset start plays no steps: it waits for the first idle moment, writes, and
            // quits whether or not the writing worked.
            if (!idle) return;
            write_presets();
            quit(now, more);
            return;
        }
        // A traffic download runs on its worker in real time: the program is
        // not idle until its reply has been handled.
        if (idle && gvm_tmc_http_running()) {
            // The short sleep gives the worker real time to go on, and clearing idle keeps the
            // step open in the branch for a busy program.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            idle = false;
        }
        // So does a GPS port scan: its probes read the serial ports in real
        // time, and what it finds is applied by requests to this thread.
        if (idle && gvm_gps_port_scan_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            idle = false;
        }
        if (!idle) {
            // The limit applies to a step in progress. While the program is still starting
            // in_step_ is false, so the start has no limit here.
            if (in_step_ && now - step_started_ > o_.step_budget_ms) {
                fail_at(&f_.steps[step_index_], "still busy after " + std::to_string(o_.step_budget_ms) +
                                                    " ms of virtual time (screen " +
                                                    std::to_string(gvm_hmi_get_current_screen()) + ")");
                quit(now, more);
            }
            return;
        }
        // Being idle again means that the events of the last step have been dealt with; at the
        // first idle moment it is the start that gets closed.
        if (!started_ || in_step_) finish(now);
        if (!started_) watch_fixes();
        started_ = true;
        in_step_ = false;
        // Set by the finish just above when a frame broke a rule or differed from its reference;
        // no further step is begun.
        if (rules_failed_) {
            quit(now, more);
            return;
        }
        while (next_ < end_) {
            const step& s = f_.steps[next_];
            // next_ moves on before the step begins, so finish needs this index to name the right
            // step in a failure.
            step_index_ = next_++;
            cur_ = {};
            cur_.line = s.line;
            cur_.step = step_text(s);
            const uint64_t t = now + k_step_gap_ms;
            if (!begin(s, now, t, more)) {
                quit(now, more);
                return;
            }
            // A step that sent no event would never bring another idle moment of its own, so it is
            // closed here and the next one begins in the same call.
            if (more->empty()) {
                finish(now);  // done at once (expect-screen)
                if (rules_failed_) break;
                continue;
            }
            in_step_ = true;
            step_started_ = now;
            return;
        }
        quit(now, more);
    }

    // The fix observer: the program's redraw after a fix, followed by the
    // run's observer when the fix reached positioning and guidance.
    static inline session* s_watching = nullptr;
    // Static, because the hook is a plain function pointer without an argument that could carry
    // the session.
    static inline void (*s_redraw)() = nullptr;
    static void redraw_then_observe() {
        // The program's redraw runs first, so the observer gets the picture with the new fix
        // already drawn.
        if (s_redraw) s_redraw();
        session* s = s_watching;
        if (s && s->o_.on_fix && gvm_gps_handler().fate == gvm_gps_fix_fate::positioned) s->o_.on_fix(s->picture_);
    }
    void watch_fixes() {
        if (!o_.on_fix) return;
        gvm_gps_ui_hooks h = gvm_gps_get_ui_hooks();
        // Taking this function over as s_redraw would make it call itself without end.
        if (h.redraw_screen == redraw_then_observe) return;
        s_watching = this;
        s_redraw = h.redraw_screen;
        h.redraw_screen = redraw_then_observe;
        gvm_gps_set_ui_hooks(h);
    }

    void finish(uint64_t) {
        // The state after this step is also the state before the next, so one snapshot serves both
        // comparisons.
        const snapshot after = take_snapshot(copy_);
        cur_.files = changes(before_, after);
        before_ = after;
        cur_.screen = gvm_hmi_get_current_screen();
        cur_.caller = caller_;
        cur_.param = param_;
        // The message screen's text, when the step opened it.
        if (switched_ && (cur_.screen == GVM_SCREEN_MESSAGE_BOX || cur_.screen == GVM_SCREEN_CONFIRM_BOX)) {
            const gvm_message_request& m = gvm_hmi_message_request();
            cur_.messages.push_back(utf16_to_utf8(m.text, std::size(m.text)));
        }
        // The picture is copied and checked for steps that wrote a frame; other records stay small
        // and have no broken rules.
        if (!cur_.frame.empty()) {
            cur_.picture = picture_;
            // The frame's own size: a turned display shows the run's size
            // the other way round.
            int w = o_.width, h = o_.height;
            screen_now(&w, &h);
            cur_.broken = broken_rules(picture_, w, h);
            if (o_.fixture_skin) {
                std::vector<uint16_t> pixels;
                int fw = 0, fh = 0;
                if (plat_get_frame(&pixels, &fw, &fh)) cur_.button_images = fixture_button_images(pixels, fw, fh);
            }
            // Has to come before the record is stored, because it fills in the reference and the
            // number of differing pixels.
            check_reference();
        }
        r_->steps.push_back(cur_);
        cur_ = {};
        switched_ = false;
        // The checks follow after the record is stored, so a failing step still appears in the
        // results.
        const step_record& done = r_->steps.back();
        if (!done.broken.empty() && o_.check_rules &&
            (!o_.rules_where_layouts_complete || layouts_complete_for(done.screen))) {
            fail_at(&f_.steps[step_index_], "the frame breaks a rule: " + done.broken.front());
            rules_failed_ = true;
        }
        if (!reference_problem_.empty()) {
            // If a broken rule was reported just before, fail_at keeps that message and this one
            // is dropped. Clearing the text keeps it from being reported again at the next step.
            fail_at(&f_.steps[step_index_], reference_problem_);
            reference_problem_.clear();
            rules_failed_ = true;
        }
    }

    // The frame against its reference, or written as the reference.
    void check_reference() {
        // References exist for one size, so runs at other sizes are not compared.
        if (o_.references.empty() || o_.width != 800 || o_.height != 480) return;
        const std::string name = fs::path(cur_.frame).stem().string();
        cur_.reference = o_.references + "/" + name + ".png";
        std::error_code ec;
        // In this mode the frame replaces an existing reference and no comparison takes place.
        if (o_.write_references) {
            fs::create_directories(o_.references, ec);
            fs::copy_file(cur_.frame, cur_.reference, fs::copy_options::overwrite_existing, ec);
            if (ec) reference_problem_ = cur_.reference + ": " + ec.message();
            return;
        }
        if (!fs::exists(cur_.reference, ec)) {
            // A missing reference is not a failure; the empty path shows that nothing was
            // compared.
            cur_.reference.clear();
            return;
        }
        compare_result c;
        std::string why;
        // False means that no comparison could be made, which fails the step too. A difference in
        // size is reported ahead of a count of pixels.
        if (!compare_frame(cur_.frame, cur_.reference, frames_ + "/" + name + ".diff.png", &c, &why)) {
            reference_problem_ = why;
            return;
        }
        cur_.differing = c.differing;
        if (!c.same_size)
            reference_problem_ = "the frame is not the size of its reference " + cur_.reference;
        else if (!c.passed)
            reference_problem_ = "the frame differs from its reference " + cur_.reference + " in " +
                                 std::to_string(c.differing) + " pixels (difference: " + c.difference + ")";
    }

    void quit(uint64_t now, std::vector<script_event>* more) {
        quitting_ = true;
        script_event e{};
        e.time = now + k_step_gap_ms;
        e.op = script_op::quit;
        emit(e, more);
    }

    // Sends an event to the display and writes the same event as a line of the replay script, so
    // the two cannot drift apart.
    void emit(const script_event& e, std::vector<script_event>* more) {
        more->push_back(e);
        if (presetting_) return;  // the preset start is not part of the replay
        std::string line = std::to_string(e.time) + " ";
        switch (e.op) {
            case script_op::down:
                line += "down " + std::to_string(e.x) + " " + std::to_string(e.y);
                break;
            case script_op::move:
                line += "move " + std::to_string(e.x) + " " + std::to_string(e.y);
                break;
            case script_op::up:
                line += "up " + std::to_string(e.x) + " " + std::to_string(e.y);
                break;
            case script_op::keydown:
                line += "keydown " + std::to_string(e.key);
                break;
            case script_op::keyup:
                line += "keyup " + std::to_string(e.key);
                break;
            case script_op::frame:
                line += "frame " + e.name;
                break;
            case script_op::quit:
                line += "quit";
                break;
            case script_op::rotate:
                line += "rotate " + std::to_string(e.x);
                break;
            case script_op::type:
                line += "type " + e.text;
                break;
            default:
                // A mark has no word in the script, so its line becomes a comment such as "# 1200
                // (the clock runs on)".
                line = "# " + line + "(the clock runs on)";
                break;
        }
        script_.push_back(line);
    }

    void comment(const step& s, const std::string& why) {
        script_.push_back("# line " + std::to_string(s.line) + ": " + step_text(s) + " (" + why + ")");
    }

    script_event event(uint64_t t, script_op op, int x = 0, int y = 0) {
        script_event e{};
        e.time = t;
        e.op = op;
        e.x = x;
        e.y = y;
        return e;
    }

    // A mark that lets the clock run to t before the step counts as done.
    void settle(uint64_t t, std::vector<script_event>* more) { emit(event(t, script_op::mark), more); }

    // Turns one step into events for the display, from time t on. False means that fail_at has
    // recorded the reason and the program should quit. Leaving more empty tells feed that the step
    // is already done.
    bool begin(const step& s, uint64_t now, uint64_t t, std::vector<script_event>* more) {
        switch (s.word) {
            case step_word::tap:
            case step_word::press: {
                int x = 0, y = 0;
                // The button is looked up when the step begins, so the tap goes to where the
                // current screen has it.
                if (!button_centre(s, static_cast<int>(s.n[0]), &x, &y)) return false;
                emit(event(t, script_op::down, x, y), more);
                // A tap lifts the pen at the time it was put down; a press lifts it the given
                // number of milliseconds later.
                emit(event(t + (s.word == step_word::press ? static_cast<uint64_t>(s.n[1]) : 0), script_op::up, x, y),
                     more);
                return true;
            }
            case step_word::pen:
            case step_word::hold: {
                const uint64_t held = s.word == step_word::hold ? static_cast<uint64_t>(s.n[2]) : 0;
                emit(event(t, script_op::down, static_cast<int>(s.n[0]), static_cast<int>(s.n[1])), more);
                emit(event(t + held, script_op::up, static_cast<int>(s.n[0]), static_cast<int>(s.n[1])), more);
                return true;
            }
            case step_word::drag: {
                // Each leg of the stroke takes an equal share of MS.
                const size_t legs = s.n.size() / 2 - 1;
                // The numbers are x y pairs followed by the duration: three points make 7 numbers,
                // and 7 / 2 - 1 gives 2 legs.
                const auto ms = static_cast<uint64_t>(s.n.back());
                const auto px = [&](size_t k) { return static_cast<int>(s.n[2 * k]); };
                const auto py = [&](size_t k) { return static_cast<int>(s.n[2 * k + 1]); };
                emit(event(t, script_op::down, px(0), py(0)), more);
                // At least one move per leg, however short the drag. 400 ms over 2 legs give 400 /
                // 20 / 2 = 10 moves each.
                const uint64_t slices = std::max<uint64_t>(1, ms / k_drag_slice_ms / legs);
                for (size_t leg = 0; leg < legs; ++leg) {
                    const int x0 = px(leg), y0 = py(leg), x1 = px(leg + 1), y1 = py(leg + 1);
                    for (uint64_t i = 1; i <= slices; ++i) {
                        const auto f = static_cast<double>(i) / static_cast<double>(slices);
                        // Computed from the start of the drag rather than added up, so rounding
                        // does not collect: in the second of those legs, move 5 comes at 400 * 15
                        // / 20 = 300 ms. The last move falls on t + ms, together with the lifting
                        // of the pen.
                        const uint64_t at = t + ms * (leg * slices + i) / (legs * slices);
                        emit(event(at, script_op::move, x0 + static_cast<int>((x1 - x0) * f),
                                   y0 + static_cast<int>((y1 - y0) * f)),
                             more);
                    }
                }
                emit(event(t + ms, script_op::up, px(legs), py(legs)), more);
                return true;
            }
            case step_word::tap_map: {
                int x = 0, y = 0;
                if (!map_point(s, &x, &y)) return false;
                emit(event(t, script_op::down, x, y), more);
                emit(event(t, script_op::up, x, y), more);
                return true;
            }
            case step_word::key: {
                script_event e = event(t, script_op::keydown);
                e.key = s.key;
                emit(e, more);
                e.op = script_op::keyup;
                emit(e, more);
                return true;
            }
            case step_word::wait:
                // Counted from now, so the wait is not lengthened by the usual gap between steps.
                settle(now + static_cast<uint64_t>(s.n[0]), more);
                return true;
            case step_word::frame: {
                script_event e = event(t, script_op::frame);
                e.name = s.text;
                emit(e, more);
                // A path set here is what makes finish keep the picture and check the frame.
                cur_.frame = frames_ + "/" + s.text + ".png";
                r_->frames.push_back(cur_.frame);
                return true;
            }
            case step_word::expect_screen:
                return expect(s);
            case step_word::open:
                comment(s, "no script word: the runner opens the screen");
                if (!open(s)) return false;
                // The screen was opened directly and without an event. The mark supplies one, so
                // the step ends at the next idle moment and not at once.
                settle(t, more);
                return true;
            case step_word::car:
                comment(s, "no script word: the runner sets the car");
                set_car(s);
                settle(t, more);
                return true;
            case step_word::send:
                comment(s, "no script word: navi --send hands it to the running program");
                send(s.text);
                settle(t, more);
                return true;
            case step_word::type: {
                // The script starts a comment at any '#': such a text would
                // replay cut.
                if (s.text.find('#') != std::string::npos)
                    return fail_at(&s, "typed text with a '#' cannot be written into the replay script");
                script_event e = event(t, script_op::type);
                e.text = s.text;
                emit(e, more);
                return true;
            }
            case step_word::config:
            case step_word::preset:
            case step_word::gps:
            case step_word::traffic:
            case step_word::receiver:
                // Set-up words at the head of a start are used up before the launch, so one that
                // arrives here comes after an input.
                return fail_at(
                    &s,
                    "config, preset, gps and traffic come before a run's first input (at the start or after a "
                    "restart)");
            case step_word::rotate:
                emit(event(t, script_op::rotate, static_cast<int>(s.n[0])), more);
                return true;
            case step_word::restart:
                // Not reached while playing: the range given to a start ends before its restart
                // step.
                break;
        }
        return true;
    }

    bool button_centre(const step& s, int index, int* x, int* y) {
        const gvm_button& b = *gvm_hmi_button(index);
        // A rectangle turned inside out or made of four zeros stands for no button. Edges are
        // inclusive, so right equal to left is still one pixel wide.
        const bool absent =
            b.right < b.left || b.bottom < b.top || (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0);
        // An absent button that is merely not enabled is reported as absent, which the second test
        // sees to; the disabled state takes precedence over both.
        if (b.state == GVM_BUTTON_DISABLED || (!absent && !b.enabled))
            return fail_at(&s, "button " + std::to_string(index) + " is disabled");
        if (absent) return fail_at(&s, "button " + std::to_string(index) + " is absent");
        *x = (b.left + b.right) / 2;
        *y = (b.top + b.bottom) / 2;
        // It is the centre that must lie on the screen; a button may reach over the edge and still
        // be tapped.
        int w = o_.width, h = o_.height;
        screen_now(&w, &h);
        if (*x < 0 || *y < 0 || *x >= w || *y >= h)
            return fail_at(&s, "button " + std::to_string(index) + " lies off the screen (" + std::to_string(b.left) +
                                   "," + std::to_string(b.top) + "-" + std::to_string(b.right) + "," +
                                   std::to_string(b.bottom) + ")");
        return true;
    }

    bool map_point(const step& s, int* x, int* y) {
        gvm_md_view_args view{};
        const auto get = gvm_hmi_toolkit_hooks().get_map_view;
        if (get) get(&view);
        // The view starts out zeroed, so a hook that fills in nothing leaves the scale at 0 and is
        // caught as well.
        if (!get || view.scale <= 0) return fail_at(&s, "the screen shows no map view");
        int16_t sx = 0, sy = 0;
        if (gvm_md_world_to_screen(&view, static_cast<int32_t>(s.n[0]), static_cast<int32_t>(s.n[1]), &sx, &sy) != 0 ||
            sx < view.left || sx > view.right || sy < view.top || sy > view.bottom)
            return fail_at(&s, "the map point lies outside the view");
        *x = sx;
        *y = sy;
        return true;
    }

    bool expect(const step& s) {
        const int32_t screen = gvm_hmi_get_current_screen();
        std::string want = std::to_string(s.n[0]);
        bool ok = screen == s.n[0];
        // Caller and parameter are compared when the step gives all three numbers. k_any matches
        // whatever is found and is shown as "-".
        if (s.n.size() == 3) {
            ok = ok && (s.n[1] == k_any || s.n[1] == caller_) && (s.n[2] == k_any || s.n[2] == param_);
            want += " caller " + (s.n[1] == k_any ? std::string("-") : std::to_string(s.n[1])) + " param " +
                    (s.n[2] == k_any ? std::string("-") : std::to_string(s.n[2]));
        }
        if (ok) return true;
        return fail_at(&s, "expected screen " + want + ", found " + std::to_string(screen) + " caller " +
                               std::to_string(caller_) + " param " +
                               (param_ == k_no_param ? std::string("-") : std::to_string(param_)));
    }

    bool open(const step& s) {
        const auto id = static_cast<int32_t>(s.n[0]);
        const gvm_screen* r = gvm_hmi_get_screen_record(id);
        // Tested before anything is changed, so an unknown number leaves the current screen in
        // place.
        if (!r) return fail_at(&s, "no screen " + std::to_string(id) + " in the table");
        gvm_hmi_set_current_screen(id);
        // The screen tells its caller and parameter itself once it traces.
        caller_ = static_cast<int32_t>(s.n[1]);
        param_ = s.n[2];
        // The screen has to be current before its entry function runs, and the redraw comes last
        // so that it shows what that function set up.
        if (r->enter_from) r->enter_from(static_cast<int32_t>(s.n[1]), static_cast<int32_t>(s.n[2]));
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_redraw_screen();
        return true;
    }

    void set_car(const step& s) {
        gvm_nav_state* nav = gvm_hmi_get_nav_state();
        if (!nav) return;
        nav->car.x = static_cast<int32_t>(s.n[0]);
        nav->car.y = static_cast<int32_t>(s.n[1]);
        nav->car.heading = static_cast<uint16_t>(s.n[2]);
        // The speed is stored twice in different units: for 60 km/h this field gets 60000 and the
        // fix speed below gets 60 * 3600 * 1000 / 1852 = 116630, the fraction being cut off.
        nav->car.speed = static_cast<uint32_t>(s.n[3] * 1000);
        // The road under the car as the map matching names it: the nearest
        // level-1 link within 50 m, else none.
        int16_t link = 0;
        uint32_t parcel = 0;
        const bool on_road =
            gvm_mdb_nearest_road_stepped(1, nav->car.x, nav->car.y, k_car_road_radius, &link, &parcel) == 0 && link > 0;
        // 0xFFFF stands for no road, and the parcel is then 0 rather than whatever the search left
        // behind.
        nav->car.link = on_road ? static_cast<uint16_t>(link) : 0xFFFF;
        nav->car.parcel = on_road ? parcel : 0;
        // Knots x 3600 from kilometres per hour: km/h / 1.852 * 3600.
        nav->gps_fix.speed = static_cast<uint32_t>(s.n[3] * 3600 * 1000 / 1852);
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_redraw_screen();
    }

    void send(const std::string& text) {
        const std::vector<uint8_t> bytes = utf16le(text);
        // The length is in bytes, two for each UTF-16 unit, and no final zero is sent. The
        // structure points into bytes, which has to stay alive during the call.
        plat_copydata cd{1, static_cast<uint32_t>(bytes.size()), bytes.data()};
        if (plat_window* w = plat_main_window())
            plat_send_message(w, PLAT_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cd));
    }

    bool fail_at(const step* s, const std::string& why) {
        // The first failure wins; later ones, often its consequences, do not replace it. The
        // result is false in either case, so callers can return it directly.
        if (!r_->ok) return false;
        r_->ok = false;
        r_->error = f_.name + ":" + (s ? std::to_string(s->line) : std::string("-")) + ": " + why + " (screen " +
                    std::to_string(gvm_hmi_get_current_screen()) + ")";
        return false;
    }

    void write_script(const std::string& env) {
        // The first start writes "800x480.script", the second "800x480.run2.script". The heading
        // gives the full command, including the variables this start was run with.
        const std::string name = size_name(o_.width, o_.height);
        const std::string path =
            o_.out + "/" + name + (script_start_ == 1 ? "" : ".run" + std::to_string(script_start_)) + ".script";
        std::ofstream f(path);
        f << "# " << f_.name << " at " << name << ", start " << script_start_ << "; replay with\n"
          << "#   " << env << "GVM_START_TIME=" << o_.start_time << " navi --data " << copy_ << " --size " << name
          << " --backend headless --script " << path << " --frames DIR\n";
        for (const std::string& l : script_) f << l << "\n";
        r_->scripts.push_back(path);
    }

    const steps_file& f_;
    const run_options& o_;
    size_run* r_;
    // The kit copy, the folder for frames and the temporary runtime folder. run removes the last
    // one at its end, while the copy stays because the replay command names it.
    std::string copy_, frames_, runtime_;
    std::unique_ptr<configbuild_description> config_;
    // The steps from next_ up to but not including end_ are still to be played; step_index_ is the
    // one in progress or just closed.
    size_t next_ = 0, end_ = 0, step_index_ = 0;
    bool started_ = false, in_step_ = false, quitting_ = false, switched_ = false, rules_failed_ = false;
    // What is on the screen at the moment, cleared by a full fill and not by a new step, so a
    // frame also shows what earlier steps drew.
    std::vector<drawn_item> picture_;
    std::string reference_problem_;
    uint64_t step_started_ = 0;
    // The record being filled; finish stores it and starts an empty one.
    step_record cur_;
    snapshot before_;
    int32_t caller_ = -1;
    int64_t param_ = k_no_param;
    // Parameters of screens that were opened but not yet switched to, by screen number.
    std::map<int32_t, int64_t> opened_;
    std::vector<std::string> script_;
    int script_start_ = 1;
    bool presetting_ = false, presets_done_ = false;
    std::vector<const step*> presets_;
    std::string gps_log_;
    std::string receiver_log_;  // receiver LOG PORT RATE
    int receiver_port_ = 0;
    uint32_t receiver_rate_ = 0;
    gvm_pty_receiver* receiver_ = nullptr;
    std::string traffic_server_;  // traffic HOST:PORT: the run's GVM_TRAFFIC
    bool traffic_no_fix_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

std::string hex(uint32_t v) {
    char b[16];
    // At least three digits, so 0x5 prints as 0x005; the longest value takes 11 bytes with its
    // final zero.
    std::snprintf(b, sizeof b, "0x%03x", v);
    return b;
}

}  // namespace

std::string own_folder() {
    std::error_code ec;
    // The link leads to the running executable itself, whatever the working folder is. If it
    // cannot be read, the current folder is used.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// False with *error means that the run could not be prepared. How the steps went is in r, which is
// emptied first.
bool run_steps(const steps_file& file, const run_options& o, size_run* r, std::string* error) {
    *r = {};
    r->width = o.width;
    r->height = o.height;
    if (resolution_id(o.width, o.height) < 0) {
        *error = size_name(o.width, o.height) + ": no display of that size";
        return false;
    }
    struct stat st {};
    // stat follows links, so a link to a folder is accepted as the kit.
    if (stat(o.kit.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    session s(file, o, r);
    return s.run(error);
}

// Calls the program's entry point in this process and returns its exit code when it ends. The host
// words not set here stay 0.
int run_as_launched() {
    uintptr_t host[GVM_HMI_HOST_WORDS] = {};
    host[GVM_HMI_HOST_SHOW_COMMAND] = 1;
    return gvm_hmi_dll_main(host);
}

// Takes the texts from the given picture but the buttons from the program's live table, so it has
// to be called while the screen that drew the picture is still current.
std::vector<std::string> broken_rules(const std::vector<drawn_item>& picture, int width, int height) {
    std::vector<std::string> out;
    auto rect = [](int l, int t, int r, int b) {
        return "(" + std::to_string(l) + "," + std::to_string(t) + ")-(" + std::to_string(r) + "," + std::to_string(b) +
               ")";
    };
    // The right and bottom edges are inclusive: on a width of 800 the last allowed column is 799.
    auto on_screen = [&](int l, int t, int r, int b) { return l >= 0 && t >= 0 && r < width && b < height; };
    for (int i = 0; i < GVM_BUTTON_COUNT; ++i) {
        const gvm_button& b = *gvm_hmi_button(i);
        const bool present = b.right >= b.left && b.bottom >= b.top && (b.left | b.top | b.right | b.bottom) != 0;
        if (present && b.enabled && b.state != GVM_BUTTON_DISABLED && !on_screen(b.left, b.top, b.right, b.bottom))
            out.push_back("button " + std::to_string(i) + " at " + rect(b.left, b.top, b.right, b.bottom) +
                          " leaves the screen");
    }
    for (const drawn_item& d : picture) {
        if (d.kind != drawn_item::a_text) continue;
        // A text that leaves the screen is reported once, without a second line about its box.
        if (!on_screen(d.left, d.top, d.right, d.bottom))
            out.push_back("text \"" + d.text + "\" at " + rect(d.left, d.top, d.right, d.bottom) +
                          " leaves the screen");
        else if (d.in_box &&
                 (d.left < d.box_left || d.top < d.box_top || d.right > d.box_right || d.bottom > d.box_bottom))
            out.push_back("text \"" + d.text + "\" at " + rect(d.left, d.top, d.right, d.bottom) + " leaves its box " +
                          rect(d.box_left, d.box_top, d.box_right, d.box_bottom));
    }
    return out;
}

std::string format_record(const step_record& s, bool texts) {
    std::ostringstream o;
    o << s.line << "  " << s.step << "  | screen " << s.screen << " caller " << s.caller << " param "
      << (s.param == k_no_param ? std::string("-") : std::to_string(s.param));
    if (!s.saves.empty()) {
        o << " | saved";
        for (uint32_t m : s.saves) o << " " << hex(m);
    }
    if (!s.files.empty()) {
        o << " | files";
        for (const file_written& f : s.files) o << " " << f.name << " " << f.size;
    }
    for (const std::string& m : s.messages) o << " | message \"" << m << "\"";
    if (!s.frame.empty()) o << " | frame " << s.frame;
    // A negative count means that no comparison was made; 0 is printed, as it tells that the frame
    // matched.
    if (s.differing >= 0) o << " | reference " << s.differing << " pixels apart";
    for (const std::string& b : s.broken) o << "\n    broken: " << b;
    for (const button_image& b : s.button_images) o << "\n    " << format_button_image(b);
    if (texts)
        for (const drawn_item& d : s.picture)
            if (d.kind == drawn_item::a_text)
                o << "\n    text \"" << d.text << "\" (" << d.left << "," << d.top << ")-(" << d.right << ","
                  << d.bottom << ")";
    return o.str();
}

}  // namespace screens
