// Handwriting: a 10-stroke character recognised by the recogniser of the
// program folder (budget 15 ms), a pen move in a writing panel (budget
// 5 us) and an association lookup through the association library
// (budget 10 us).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hmi/toolkit_world.h"
#include "device/customer/input_libraries_abi.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "tools/dictbuild/lib/phrase_builder.h"
#include "tools/inkdata/lib/test_ink.h"

namespace {

// The link's target is copied without a terminating zero, so the buffer starts zeroed and one byte
// is held back. For "/opt/b/bench" the last slash is at 6 and the result is "/opt/b/", slash
// included. When readlink fails p is empty, rfind gives npos, npos + 1 wraps to 0 and the result
// is empty, so dlopen is then given a bare name and searches the system's library paths.
std::string own_folder() {
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/') + 1);
}

// 京 and 二 side by side: ten strokes in one ink.
std::vector<gvm_hwr_point> ten_strokes() {
    std::vector<gvm_hwr_point> ink = test_ink_raw(*test_ink_find(u'京'), 0, 0, 150);
    // The last point of 京 goes, so that the joined ink keeps only the closing point of 二; the
    // second character starts at x 160, just past the 150 given to the first.
    ink.pop_back();
    const std::vector<gvm_hwr_point> two = test_ink_raw(*test_ink_find(u'二'), 160, 0, 150);
    ink.insert(ink.end(), two.begin(), two.end());
    return ink;
}

void BM_RecogniseTenStrokes(benchmark::State& state) {
    void* lib = dlopen((own_folder() + "libBrenvoraRWRH.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // The library alone is not enough: without the model file the benchmark is skipped, and a
    // library already opened is closed again.
    if (!lib || !std::filesystem::exists("/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model")) {
        state.SkipWithError("no recogniser library beside the benchmark or no model");
        if (lib) dlclose(lib);
        return;
    }
    auto ram = reinterpret_cast<gvm_hwr_ram_size_fn>(dlsym(lib, GVM_HWR_RAM_SIZE));
    auto init = reinterpret_cast<gvm_hwr_initialize_fn>(dlsym(lib, GVM_HWR_INITIALIZE));
    auto release = reinterpret_cast<gvm_hwr_release_fn>(dlsym(lib, GVM_HWR_RELEASE));
    auto sub = reinterpret_cast<gvm_hwr_sub_fn>(dlsym(lib, GVM_HWR_SUB));
    // The recogniser works in memory its caller owns: every call gets this same buffer, which has
    // to stay in place from init to release. The ink too is made before the loop, so only
    // recognition is timed.
    std::vector<uint8_t> work(static_cast<size_t>(ram()) + 1);
    init(work.data(), 0, 0, 0);
    const std::vector<gvm_hwr_point> ink = ten_strokes();
    int16_t found = 0;
    for (auto _ : state) {
        const int16_t* answer = sub(work.data(), GVM_HWR_ALL_SETS, GVM_HW_RECOGNISER_MAX, ink.data());
        // The first element of the answer is the number of candidates; the counter reports that of
        // the last round.
        found = answer[0];
        benchmark::DoNotOptimize(answer);
    }
    state.counters["candidates"] = found;
    // release is code inside the library, so it has to run before dlclose.
    release(work.data());
    dlclose(lib);
}
BENCHMARK(BM_RecogniseTenStrokes)->Unit(benchmark::kMillisecond);

// One pen move of a stroke in a panel: filter, smoothing, the point stored
// and the panel invalidated (the paint itself waits for the queue).
void BM_PenMove(benchmark::State& state) {
    toolkit_bench::toolkit_world w("gvm-bench-handwriting-");
    if (!w.start()) {
        state.SkipWithError("the platform did not start");
        return;
    }
    plat_window* main = plat_create_window("BENCH", "bench", plat_def_window_proc);
    gvm_hmi_set_main_window(main);
    // Button 1 is the writing area and button 2 the only panel, given the same rectangle below, so
    // the panel fills the whole area of 400 x 300.
    gvm_input_field_desc desc{};
    desc.handwriting_wanted = 1;
    desc.handwriting_area_index = 1;
    desc.panel_first = 2;
    desc.panel_count = 1;
    desc.candidate_first = 10;
    desc.candidate_count = 8;
    gvm_button* b = gvm_hmi_button(0);
    b[1] = {};
    b[1].left = 400, b[1].top = 180, b[1].right = 800, b[1].bottom = 480;
    b[2] = b[1];
    gvm_hmi_begin_text_input(b, &desc, nullptr, nullptr, nullptr, nullptr, nullptr, toolkit_bench::k_slot);
    // The panel is there to be read only after the text input has begun, and the lambda below
    // keeps a copy of its handle.
    plat_window* panel = gvm_hmi_handwriting().panels[0];
    auto down = [panel] {
        gvm_hmi_reset_ink();
        plat_send_message(panel, PLAT_WM_LBUTTONDOWN, 1, plat_make_lparam(0, 0));
    };
    down();
    int x = 0;
    for (auto _ : state) {
        x += 5;
        // Before the store of raw points is full the stroke is ended and a new one begun with the
        // ink reset, outside the timing, so that a timed move still has room for its point. x
        // restarts at 5 because the new stroke went down at 0.
        if (gvm_hmi_handwriting().raw_count >= GVM_HW_RAW_POINTS - 1) {
            state.PauseTiming();
            plat_send_message(panel, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(x, 50));
            down();
            x = 5;
            state.ResumeTiming();
        }
        // The height alternates between 56 and 50 (x 5 gives 56, x 10 gives 50), so each move
        // differs from the one before it in both directions.
        gvm_hmi_handwriting_pen_move(panel, x % 4000, 50 + (x / 5) % 2 * 6);
    }
    gvm_hmi_end_text_input();
    gvm_hmi_close_handwriting_window();
    gvm_hmi_unload_handwriting_recognizer();
    gvm_hmi_set_main_window(nullptr);
}
BENCHMARK(BM_PenMove)->Unit(benchmark::kMicrosecond);

// The characters following 北 through the association library over a
// phrase file written from the installed word list.
void BM_AssociationLookup(benchmark::State& state) {
    // The process number in the name keeps two runs at once from writing into the same folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gvm-bench-phrase-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    if (!dictbuild_write_phrase_file(DICTBUILD_PHRASE_SOURCE, (dir / GVM_PHRASE_DATA).string(), nullptr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ::setenv("GVM_DATA_DIR", dir.c_str(), 1);
    void* lib = dlopen((own_folder() + "libPhrase2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // A null follow stands for both failures, a library that did not load and one without the
    // procedure.
    auto follow = lib ? reinterpret_cast<gvm_phrase_following_fn>(dlsym(lib, GVM_PHRASE_FOLLOWING)) : nullptr;
    if (!follow) {
        state.SkipWithError("no association library beside the benchmark");
        return;
    }
    gvm_hmi_use_association_procedure(follow);
    char16_t out[GVM_ASSOCIATIONS_ROOM];
    gvm_hmi_association_lookup(u'北', out, GVM_ASSOCIATIONS_ROOM);  // reads the file
    int n = 0;
    for (auto _ : state) {
        n = gvm_hmi_association_lookup(u'北', out, GVM_ASSOCIATIONS_ROOM);
        benchmark::DoNotOptimize(out);
    }
    state.counters["following"] = n;
    // The toolkit has to let go of the procedure before dlclose, or it would keep a pointer into
    // an unloaded library.
    gvm_hmi_use_association_procedure(nullptr);
    dlclose(lib);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_AssociationLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
