// The address book at 800x480 over the demo city, in a run of the program:
// the list 770500 of a group holding all 2000 entries, opened and drawn
// (goal: under 20 ms) and a page turned and drawn (goal: under 5 ms), and
// the duplicate test of a new point over the full book (goal: under 1 ms);
// the book's 2000 entries exported and imported back into an empty book
// through the import screen, each with the duplicate test, and saved (goal:
// under 200 ms); 100 destination history entries exported (goal: under
// 10 ms).
// GVM_BENCH_KIT names a demo kit to use; without it one is made first.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "shell/params/user_data.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_level = 3;
constexpr int k_rounds = 100;
constexpr uint16_t k_group = 8;

const std::string& book_kit() { return bench_demo_kit("address-book"); }

// 2000 entries of group 8, 3000 units apart; the group after the eight of
// the default table.
void put_book() {
    uint8_t* points = gvm_hmi_user_points();
    if (!points) return;
    for (int i = 0; i < GVM_ADDR_ENTRIES_MAX; ++i) {
        gvm_user_point p{};
        p.x = k_x + 3000 * (i % 50);
        p.y = k_y + 3000 * (i / 50);
        char16_t name[GVM_ADDR_NAME_UNITS] = u"地点";
        for (int n = i + 1, at = 5; n > 0 && at > 1; n /= 10, --at) name[at] = static_cast<char16_t>(u'0' + n % 10);
        gvm_hmi_addr_copy_name(p.name, name);
        p.icon = i % 24;
        p.group = k_group;
        std::memcpy(points + sizeof p * static_cast<size_t>(i), &p, sizeof p);
    }
    gvm_user_data& d = gvm_hmi_user_data();
    d.user_point_count = GVM_ADDR_ENTRIES_MAX;
    gvm_addr_group g{k_group, {}};
    gvm_hmi_addr_copy_name(g.name, u"常去");
    if (d.group_count < static_cast<int16_t>(GVM_GROUPS_MAX)) {
        std::memcpy(d.groups.data() + sizeof g * static_cast<size_t>(d.group_count), &g, sizeof g);
        ++d.group_count;
    }
    gvm_hmi_addr_state().current_group = g;
}

void open_list() {
    gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_LIST);
    gvm_hmi_addr_list_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
    gvm_hmi_addr_list_draw(nullptr);
}

void BM_AddressListOpened(benchmark::State& state) {
    if (book_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(book_kit(), k_level, [&] {
        put_book();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            open_list();
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_AddressListOpened)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

// The down arrow pages toward the end of the group: each page's rows are
// found from the cached first entry over the whole book.
void BM_AddressListPage(benchmark::State& state) {
    if (book_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(book_kit(), k_level, [&] {
        put_book();
        open_list();
        gvm_input_event ev{};
        ev.type = GVM_INPUT_KEY;
        ev.key = 5;  // down
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 4; ++i) gvm_hmi_addr_list_input(&ev);
            gvm_hmi_addr_list_draw(nullptr);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_AddressListPage)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

// A new point of a name the book does not hold, near none of its entries:
// both searches run over all 2000.
void BM_AddressDuplicateTest(benchmark::State& state) {
    if (book_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(book_kit(), k_level, [&] {
        put_book();
        gvm_user_point p{};
        p.x = k_x + 1500;
        p.y = k_y + 1500;
        gvm_hmi_addr_copy_name(p.name, u"新的地点");
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            const int near = gvm_hmi_find_addr_entry_near_point(p);
            const int named = gvm_hmi_find_addr_entry_by_name(p);
            us.push_back(bench_us_since(t0));
            benchmark::DoNotOptimize(near + named);
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_AddressDuplicateTest)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

// The exchange file of the full book, imported into an emptied book: the
// shell's checked open, the screen's ticks, 2000 duplicate tests and
// appends, the save of the entries.
void BM_AddressImport2000(benchmark::State& state) {
    if (book_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(book_kit(), k_level, [&] {
        put_book();
        // Every entry a name of its own, so that none asks as a duplicate.
        uint8_t* points = gvm_hmi_user_points();
        for (int i = 0; points && i < GVM_ADDR_ENTRIES_MAX; ++i) {
            const std::string digits = std::to_string(10000 + i);
            std::u16string name = u"地点";
            name.append(digits.begin(), digits.end());
            gvm_hmi_addr_copy_name(reinterpret_cast<gvm_user_point*>(points)[i].name, name.c_str());
        }
        if (gvm_hmi_write_addrbook_export() != 0) return state.SkipWithError("no exchange file");
        for (auto _ : state) {
            gvm_hmi_user_data().user_point_count = 0;
            const auto t0 = std::chrono::steady_clock::now();
            if (gvm_hmi_screens_open_addrbook_import() != 0) return state.SkipWithError("the file was refused");
            gvm_hmi_set_current_screen(GVM_SCREEN_ADDR_IMPORT);
            gvm_hmi_addr_import_enter_from(GVM_SCREEN_ADDR_GROUPS, 0);
            gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_ALL);
            const int32_t next = gvm_hmi_addr_import_action(GVM_ADDR_IMPORT_RUN);
            us.push_back(bench_us_since(t0));
            if (next != GVM_SCREEN_ADDR_GROUPS || gvm_hmi_user_data().user_point_count != GVM_ADDR_ENTRIES_MAX)
                return state.SkipWithError("the import did not take every entry");
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_AddressImport2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// 100 history entries across the demo city's districts written to
// "NaviHisDest.txt".
void BM_HistoryExport100(benchmark::State& state) {
    if (book_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(book_kit(), k_level, [&] {
        gvm_settings* s = gvm_hmi_get_settings();
        if (!s) return state.SkipWithError("no settings");
        for (int i = 0; i < static_cast<int>(GVM_HISTORY_ENTRIES); ++i) {
            gvm_history_entry& e = s->history[i];
            e = {};
            e.x = k_x - 200000 + 4000 * i;
            e.y = k_y - 200000 + 4000 * i;
            const char16_t name[] = u"历史地点";
            std::memcpy(e.name, name, sizeof name);
            e.kind = i == 0 ? GVM_HISTORY_START : GVM_HISTORY_DEST;
        }
        s->history_count = static_cast<int16_t>(GVM_HISTORY_ENTRIES);
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            const int r = gvm_hmi_history_export();
            us.push_back(bench_us_since(t0));
            if (r != 0) return state.SkipWithError("the export failed");
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 10;
}
BENCHMARK(BM_HistoryExport100)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

}  // namespace
