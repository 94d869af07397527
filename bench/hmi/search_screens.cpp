// The search front-end on the demo data set: the brand table (filled, then
// every code of its range asked) and the nearby kind list at the demo
// city's centre (goal: each under 1 ms), and the POI name search of the
// search city after a typed character (the index open, the keyword one
// character longer each time).  The name search 770016 at 800x480 in a run
// of the program on the demo kit: a typed character to its presented frame
// (goal: median and 95th percentile under 30 ms), a hardware digit key
// through the window procedure as the device hands it over, and characters
// put into the field (the candidates' way) that list two POIs and a bus
// station of the demo city, or fill the list with 200 stores of the search
// city.  In a run of the program at 800x480, a step of the list-item preview
// 660300 and of the search-result preview 660400 through twelve results
// around the city's centre, from the pen on the step button to the
// presented frame (goal: median and 95th percentile under 16 ms).
// A typed character on the road and crossing search 770018 (the roads of
// the demo city) and on the category search 770300 (the POIs of a category
// of the search city) to the presented frame at 800x480 (goal: median and
// 95th percentile under 30 ms).  The nearby result list's toilet search
// with its 200 rows drawn, and the heap sort of 200 results (below).
// GVM_BENCH_KIT names a demo kit to use; without it one is made first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "shell/start/shell_state.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_nearby_pois.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

class city {
  public:
    city() : dir_(std::filesystem::temp_directory_path() / ("bench_search_screens_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        folder_ = dir_.string();
        poi_ = folder_ + "/POI_DATA";
        mapbuild_report report;
        std::string error;
        if (mapbuild_write_city_set(folder_, &report, &error, nullptr) != 0) return;
        buffer_.resize((gvm_mdb_fixed_size() + (16u << 20)) / 8);
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        if (gvm_mdb_open(&ctx) != 0) return;
        ctx.data_folder = poi_.c_str();
        ok_ = gvm_mdb_open_extra_data(&ctx) == 0;
        ctx_.settings = &settings_;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_search_options(settings_.search_query);
        settings_.search_city = MAPBUILD_SEARCH_CITY;
    }
    ~city() {
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI);
        gvm_hmi_set_app_context(nullptr);
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }

  private:
    std::filesystem::path dir_;
    std::string folder_, poi_;
    std::vector<uint64_t> buffer_;
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    bool ok_ = false;
};

city& the_city() {
    static city c;
    return c;
}

void brand_table(benchmark::State& state) {
    int brands = 0;
    for (auto _ : state) {
        gvm_hmi_init_brand_table();
        brands = 0;
        for (int32_t code = 2900; code <= 3001; ++code) brands += gvm_hmi_is_brand_code(code);
        brands += static_cast<int>(gvm_hmi_brand_group_code(2915) != 0);
        benchmark::DoNotOptimize(brands);
    }
    state.counters["brands"] = brands;
    state.counters["goal_us"] = 1000;
}
BENCHMARK(brand_table)->Unit(benchmark::kMicrosecond);

void nearby_kind_list(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    int32_t n = 0;
    for (auto _ : state) {
        n = gvm_hmi_fill_nearby_kind_list(centre.x, centre.y, static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(n);
    }
    state.counters["kinds"] = n;
    state.counters["goal_us"] = 1000;
}
BENCHMARK(nearby_kind_list)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One typed character: the keyword grows by one character from a fresh
// search of its first two each round, as the name search asks.
void typed_character_search(benchmark::State& state) {
    if (!the_city().ok()) return state.SkipWithError("the demo city did not open");
    const uint32_t city_code = MAPBUILD_SEARCH_CITY;
    gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, city_code);
    int32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gvm_hmi_search_poi_by_name(u"海川", 1, &city_code, 0, nullptr);
        state.ResumeTiming();
        n = gvm_hmi_search_poi_by_name(u"海川明", 1, &city_code, 0, nullptr);
        n = gvm_hmi_add_station_results(GVM_KIND_METRO, u"海川明", n);
        n = gvm_hmi_add_station_results(GVM_KIND_BUS, u"海川明", n);
        benchmark::DoNotOptimize(n);
    }
    state.counters["results"] = n;
}
BENCHMARK(typed_character_search)->Unit(benchmark::kMicrosecond);

// ---- the name search in a run of the program -----------------------------

constexpr int k_rounds = 60;
constexpr uint32_t k_goal_us = 30000;
constexpr uint32_t k_digit_method = 2;

const std::string& kit() { return bench_demo_kit("search-screens"); }

void counters(benchmark::State& state, const std::vector<double>& us, int32_t rows) {
    bench_goal_counters(state, us, k_goal_us);
    state.counters["rows"] = rows;
}

// Runs `measure` once the program waits, with the name search opened from
// the main map in `city` (no hint; the keyboard in `method`) and drawn.
template <typename F>
void on_the_name_search(uint32_t city, uint32_t method, F measure) {
    bench_program_run(
        kit(),
        [&] {
            gvm_settings* s = gvm_hmi_get_settings();
            s->search_city = city;
            s->search_city_follows_car = 0;
            s->name_search_hint = 0;
            s->keyboard_start_option = method;
            gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
            gvm_hmi_name_search_enter_from(GVM_SCREEN_MAIN_MAP, 0);
            gvm_hmi_redraw_screen();
            measure();
        },
        800, 480);
}

// The digit key 6 after the query "5" in the search city's digit method:
// the key down as the window procedure takes it (the key table, the
// keyboard, the search, the screen drawn and presented).
void BM_NameSearchDigitKey(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t rows = 0;
    on_the_name_search(MAPBUILD_SEARCH_CITY, k_digit_method, [&] {
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                gvm_hmi_set_input_text(u"5");
                gvm_hmi_reset_multitap();  // a fresh press, not the next letter of a quick repeat
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_window_proc(gvm_hmi_get_main_window(), PLAT_WM_KEYDOWN, '6', 0);
                us.push_back(bench_us_since(t0));
            }
        rows = gvm_hmi_name_search_view().count;
    });
    counters(state, us, rows);
}
BENCHMARK(BM_NameSearchDigitKey)->Unit(benchmark::kMillisecond)->Iterations(1);

// A character put into the field after the query before it was searched,
// then the frame the dispatcher draws after the input.
void typed_character(benchmark::State& state, uint32_t city, const char16_t* before, const char16_t* after) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t rows = 0;
    on_the_name_search(city, 1, [&] {
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                gvm_hmi_set_input_text(before);
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_set_input_text(after);
                gvm_hmi_redraw_screen();
                us.push_back(bench_us_since(t0));
            }
        rows = gvm_hmi_name_search_view().count;
    });
    counters(state, us, rows);
}

// Two filling stations and the bus stop named after them.
void BM_NameSearchTypedCharacter(benchmark::State& state) {
    typed_character(state, MAPBUILD_CITY_CODE, u"玉兰明珠", u"玉兰明珠加");
}
BENCHMARK(BM_NameSearchTypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stores of the search city fill the list.
void BM_NameSearchTypedCharacterFullList(benchmark::State& state) {
    typed_character(state, MAPBUILD_SEARCH_CITY, u"海川便", u"海川便利");
}
BENCHMARK(BM_NameSearchTypedCharacterFullList)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the previews' steps ------------------------------------------------------

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int k_results = 12;

gvm_srch_result result(int i) {
    gvm_srch_result r{};
    r.id = 1201;
    r.x = k_x + 3000 * (i % 4);
    r.y = k_y + 3000 * (i / 4);
    const std::u16string name = u"海川加油站" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    std::copy(name.begin(), name.end(), r.name);
    return r;
}

// A pen down and up at the centre of button `index`.
void tap(int index, int32_t (*input)(gvm_input_event*)) {
    const gvm_button& b = *gvm_hmi_button(index);
    const auto x = static_cast<int16_t>((b.left + b.right) / 2), y = static_cast<int16_t>((b.top + b.bottom) / 2);
    gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, x, y};
    input(&down);
    gvm_input_event up{GVM_INPUT_PEN_UP, 0, x, y};
    input(&up);
}

// Next through the results and back again, each tap with the frame after
// it.
void step_frames(benchmark::State& state, std::vector<double>* us, int next, int previous,
                 int32_t (*input)(gvm_input_event*), void (*draw)(const gvm_screen*)) {
    for (auto _ : state)
        for (int i = 0; i < k_rounds; ++i) {
            const bool forward = i % (2 * (k_results - 1)) < k_results - 1;
            const auto t0 = std::chrono::steady_clock::now();
            tap(forward ? next : previous, input);
            draw(nullptr);
            us->push_back(bench_us_since(t0));
        }
}

void BM_ListPreviewStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(kit(), 3, [&] {
        for (int i = 0; i < k_results; ++i) gvm_hmi_search_results()[i] = result(i);
        gvm_hmi_preview_item_count() = k_results;
        gvm_hmi_preview_item_index() = 0;
        gvm_hmi_build_map_preview_point(0);
        gvm_hmi_list_item_map_enter_from(GVM_SCREEN_NAME_SEARCH, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_LIST_ITEM_PREVIEW);
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_list_item_map_draw(nullptr);
        step_frames(state, &us, GVM_LIST_PREVIEW_NEXT, GVM_LIST_PREVIEW_PREVIOUS, gvm_hmi_list_item_map_input,
                    gvm_hmi_list_item_map_draw);
    });
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_ListPreviewStep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResultPreviewStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    static gvm_srch_result results[k_results];
    bench_on_the_main_map(kit(), 3, [&] {
        for (int i = 0; i < k_results; ++i) results[i] = result(i);
        gvm_hmi_nearby_request().centre = {k_x, k_y};
        gvm_hmi_nearby_results() = {results, k_results, 0};
        gvm_hmi_result_map_enter_from(776655, 0);
        gvm_hmi_set_current_screen(GVM_RESULT_PREVIEW_IDS[0]);
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_result_map_draw(nullptr);
        step_frames(state, &us, GVM_RESULT_PREVIEW_NEXT, GVM_RESULT_PREVIEW_PREVIOUS, gvm_hmi_result_map_input,
                    gvm_hmi_result_map_draw);
        gvm_hmi_nearby_results() = {nullptr, 0, -1};
    });
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_ResultPreviewStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the road and category searches --------------------------------------

// Chooses the row of category `code` on the category search (its list
// control's row buttons follow the first three buttons and the arrows).
void open_category(uint32_t code) {
    const gvm_search_list_view v = gvm_hmi_category_search_view();
    for (int32_t i = 0; i < v.count; ++i)
        if (gvm_hmi_category_search_row_code(i) == code) {
            gvm_hmi_category_search_choose(i);
            return;
        }
}


// Runs `measure` once the program waits, with screen `id` opened from the
// search menu in `city` (letters on the keyboard) and drawn.
template <typename F>
void on_the_search(uint32_t city, int32_t id, void (*enter_from)(int32_t, int32_t), F measure) {
    bench_program_run(
        kit(),
        [&] {
            gvm_settings* s = gvm_hmi_get_settings();
            s->search_city = city;
            s->search_city_follows_car = 0;
            s->keyboard_start_option = 1;
            gvm_hmi_set_current_screen(id);
            enter_from(GVM_SCREEN_SEARCH_MENU, 0);
            gvm_hmi_redraw_screen();
            measure();
        },
        800, 480);
}

// The text put into the field before and after one more character, the
// frame the dispatcher draws after the input measured.
template <typename Prepare>
void typed_on(benchmark::State& state, uint32_t city, int32_t id, void (*enter_from)(int32_t, int32_t),
              Prepare prepare, const char16_t* before, const char16_t* after, int32_t (*count)()) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t rows = 0;
    on_the_search(city, id, enter_from, [&] {
        prepare();
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                gvm_hmi_set_input_text(before);
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_set_input_text(after);
                gvm_hmi_redraw_screen();
                us.push_back(bench_us_since(t0));
            }
        rows = count();
    });
    counters(state, us, rows);
}

// The second character of a road name: the road search of the demo city.
void BM_RoadSearchTypedCharacter(benchmark::State& state) {
    typed_on(
        state, MAPBUILD_CITY_CODE, GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_enter_from, [] {}, u"人", u"人民",
        [] { return gvm_hmi_road_search_view().count; });
}
BENCHMARK(BM_RoadSearchTypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(1);

// A character filtering the POIs of the convenience stores (a category of
// the shopping group) of the search city: 200 rows before, fewer after.
void BM_CategorySearchTypedCharacter(benchmark::State& state) {
    typed_on(
        state, MAPBUILD_SEARCH_CITY, GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from,
        [] {
            // Shopping, then its convenience stores (level 2: their POIs).
            open_category(20004);
            open_category(1409);
        },
        u"", u"1", [] { return gvm_hmi_category_search_view().count; });
}
BENCHMARK(BM_CategorySearchTypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// ---- the nearby result list ------------------------------------------------------
// The toilet search at the demo city's nearby places with the 2 km range
// (200 results: every kind's limit reached) and the list drawn, in a run of
// the program at 800x480 (goal: under 50 ms); the heap sort of 200 results
// by distance (goal: under 50 us).

void BM_NearbyToiletSearchAndList(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t rows = 0;
    bench_on_the_main_map(kit(), 3, [&] {
        const mapbuild_xy at = mapbuild_city_km(MAPBUILD_NEARBY_EAST_KM, MAPBUILD_NEARBY_NORTH_KM);
        gvm_hmi_map_follows_car_flag() = 0;
        gvm_hmi_get_settings()->nearby_search_range = 2;
        gvm_nearby_request& r = gvm_hmi_nearby_request();
        r = {};
        r.centre = {at.x, at.y};
        r.toilet = 1;
        gvm_hmi_set_current_screen(GVM_SCREEN_NEARBY_RESULTS);
        gvm_hmi_nearby_results_enter_from(GVM_SCREEN_NEARBY_SEARCH, 0);
        for (auto _ : state)
            for (int i = 0; i < 20; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_nearby_poi_search(u"");
                gvm_hmi_redraw_screen();
                us.push_back(bench_us_since(t0));
            }
        rows = gvm_hmi_nearby_results().count;
        gvm_hmi_end_text_input();
    });
    bench_goal_counters(state, us, 50000);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_NearbyToiletSearchAndList)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NearbyHeapSort200(benchmark::State& state) {
    std::vector<gvm_srch_result> input(GVM_NEARBY_RESULTS), work;
    uint32_t seed = 12345;
    for (gvm_srch_result& r : input) {
        seed = seed * 1103515245u + 12345u;
        r.distance = static_cast<int32_t>(seed >> 12) % 20000;
    }
    std::vector<double> us;
    for (auto _ : state) {
        work = input;
        const auto t0 = std::chrono::steady_clock::now();
        gvm_hmi_sort_results_by_distance(work.data(), GVM_NEARBY_RESULTS);
        us.push_back(bench_us_since(t0));
        benchmark::DoNotOptimize(work.data());
    }
    bench_goal_counters(state, us, 50);
}
BENCHMARK(BM_NearbyHeapSort200)->Unit(benchmark::kMicrosecond);
