// Keypad dictionary lookups on the demo kit's file (read through the
// platform's files, as the program reads it) and pinyin-initial filtering
// of a full address book.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hmi/toolkit/input/keypad_dictionary.h"
#include "platform/platform.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace {

constexpr int32_t k_district = 110108;  // the demo names' 海淀区

// Sets up the platform over a folder of its own, writes the dictionary there and opens it. There
// is no benchmark state here to report through, so a failed step aborts the program.
struct demo_dictionary {
    std::filesystem::path root;
    demo_dictionary() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/gvm-bench-dict-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = tmpl;
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        if (plat_init(&c) != 0) std::abort();
        std::vector<dictbuild_district> districts;
        std::vector<uint8_t> image;
        std::string error;
        // The kit's file; its stroke section (when the source is installed) only adds size.
        dictbuild_strokes strokes;
        bool with_strokes = dictbuild_read_strokes(DICTBUILD_STROKE_SOURCE, &strokes, &error);
        // The steps run left to right and stop at the first failure: names parsed, image built,
        // file written. Missing strokes are no failure; the image is then built with a null in
        // their place.
        if (!dictbuild_parse_names(dictbuild_demo_names(), &districts, &error) ||
            !dictbuild_write(districts, with_strokes ? &strokes : nullptr, &image, &error) ||
            !dictbuild_write_file(image, (root / "tatotblx.pak").string(), &error))
            std::abort();
        // The file just written to root is opened by its name under the platform's data folder,
        // which is why plat_init comes first.
        if (gvm_hmi_open_input_dictionary("\\tatotblx.pak") != GVM_DICT_OPENED) std::abort();
        // The lookups below name no district; they rely on the one selected here.
        if (!gvm_hmi_select_dictionary_entry(k_district)) std::abort();
    }
    // The reverse of the setup: the dictionary is closed while the platform still runs, and the
    // folder goes last. The error code keeps a failed removal from throwing in a destructor.
    ~demo_dictionary() {
        gvm_hmi_close_input_dictionary();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

demo_dictionary& dictionary() {
    static demo_dictionary d;
    return d;
}

void BM_FollowingCachedFirstCharacter(benchmark::State& state) {
    dictionary();
    char16_t out[64];
    int count = 0;
    // This lookup outside the loop reads the run of 北, so that the timed ones find it cached.
    gvm_hmi_dictionary_following(u"北", 64, out, &count);
    for (auto _ : state) benchmark::DoNotOptimize(gvm_hmi_dictionary_following(u"北", 64, out, &count));
    if (count == 0) state.SkipWithError("no following characters");
}
BENCHMARK(BM_FollowingCachedFirstCharacter)->Unit(benchmark::kMicrosecond);

// Two first characters in turn: every lookup reads its run from the file.
void BM_FollowingUncachedFirstCharacter(benchmark::State& state) {
    dictionary();
    char16_t out[64];
    int count = 0;
    const char16_t* prefixes[] = {u"北", u"中"};
    size_t i = 0;
    // i++ & 1 gives 0, 1, 0 and so on, so no two lookups in a row share a first character.
    for (auto _ : state) benchmark::DoNotOptimize(gvm_hmi_dictionary_following(prefixes[i++ & 1], 64, out, &count));
    if (count == 0) state.SkipWithError("no following characters");
}
BENCHMARK(BM_FollowingUncachedFirstCharacter)->Unit(benchmark::kMicrosecond);

// Held at file scope because the address book source is a plain function without arguments; it
// must be filled before full_book is called.
std::vector<uint8_t> g_book;

gvm_address_book_view full_book() { return {g_book.data(), GVM_ADDR_FILTER_MAX}; }

// 2000 user points with names of 2 to 10 common characters, one in ten
// holding 北京 somewhere.
void BM_FilterAddressBookTwoLetters(benchmark::State& state) {
    const std::u16string pool = u"东南西北中山路街道大学医院公园市场广场酒店银行花园新村桥站";
    // The fixed seed gives the same names in every run, so times and the passing count can be
    // compared.
    std::mt19937 rng(5);
    // Only the characters of a name are copied below; the zeros written here are what follows
    // them.
    g_book.assign(GVM_ADDR_FILTER_MAX * GVM_ADDR_RECORD_SIZE, 0);
    for (int i = 0; i < GVM_ADDR_FILTER_MAX; ++i) {
        std::u16string name;
        size_t length = 2 + rng() % 9;
        while (name.size() < length) name += pool[rng() % pool.size()];
        // The start leaves room for both characters: a name of 2 can only start at 0, one of 10 at
        // 0 to 8. The length stays as it was, and since it is at least 2 the remainder is never
        // taken by 0.
        if (i % 10 == 0) name.replace(rng() % (length - 1), 2, u"北京");
        std::memcpy(g_book.data() + i * GVM_ADDR_RECORD_SIZE + GVM_ADDR_NAME_AT, name.data(), name.size() * 2);
    }
    gvm_hmi_set_address_book_source(full_book);
    int found = 0;
    for (auto _ : state) benchmark::DoNotOptimize(found = gvm_hmi_filter_address_book(-1, u"BJ"));
    state.counters["passing"] = found;
    // The source is taken back so that later code does not filter this book.
    gvm_hmi_set_address_book_source(nullptr);
}
BENCHMARK(BM_FilterAddressBookTwoLetters)->Unit(benchmark::kMicrosecond);

}  // namespace
