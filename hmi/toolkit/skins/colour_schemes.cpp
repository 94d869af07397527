// The colour scheme file, the skin names and descriptions, and the current
// scheme colour block.
#include "hmi/toolkit/skins/colour_schemes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "engine/render/style/style_files.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "hmi/toolkit/skins/skin_text.h"
#include "hmi/toolkit/sys_wrappers.h"

// Reads the colour file into one shared state of skin descriptions, skin names, colour schemes and
// style pack labels, and answers lookups from it. Built-in descriptions are filled in on first
// use, so lookups work without a file. Loading takes skin names first, because they set the
// description ids that the style names are then matched against. Sorting afterwards ties
// descriptions to style packs by key, and selecting a scheme copies its colours into the current
// block.
static_assert(GVM_COLOUR_BLOCK_WORDS == GVM_SCHEME_COLOUR_WORDS);

namespace {

struct builtin_description {
    uint32_t id;
    const char16_t* name;
    uint32_t index;
    const char16_t* display;
    const char* key;
};
// Row 5 shares its pack index, display name and key with row 1. The last two rows have empty keys,
// so sorting leaves their pack index alone unless the file supplies a key.
constexpr builtin_description k_builtin[GVM_SKIN_DESCRIPTIONS] = {
    {1, u"皮肤1", 1, u"浅蓝", "cambridgeblue"},
    {2, u"皮肤2", 2, u"淡蓝", "babyblue"},
    {3, u"皮肤3", 3, u"淡绿", "peagreen"},
    {4, u"皮肤4", 4, u"浅黄", "buff"},
    {5, u"皮肤5", 1, u"浅蓝", "cambridgeblue"},
    {6, u"皮肤6", 6, u"淡黄", "canary"},
    {7, u"皮肤7", 7, u"深灰", "deepgray"},
    {8, u"皮肤8", 8, u"深蓝", "navyblue"},
    {9, u"皮肤9", 9, u"表达9", ""},
    {10, u"皮肤10", 10, u"表达10", ""},
};

struct state {
    bool ready = false;
    gvm_skin_description descriptions[GVM_SKIN_DESCRIPTIONS]{};
    gvm_skin_name_entry names[GVM_SKIN_NAMES_MAX]{};
    int name_count = 0;
    gvm_colour_scheme schemes[GVM_COLOUR_SCHEMES_MAX]{};
    int scheme_count = 0;
    gvm_style_pack_list packs{};
};
state g;

// Writes to g directly: going through st() while `ready` is still false would recurse without end.
void fill_builtin() {
    for (int i = 0; i < GVM_SKIN_DESCRIPTIONS; ++i) {
        gvm_skin_description& d = g.descriptions[i];
        d = {};
        d.skin_id = k_builtin[i].id;
        d.pack_index = k_builtin[i].index;
        gvm_hmi_utf16_to_gbk_field(k_builtin[i].name, 16, d.skin_name, sizeof d.skin_name);
        gvm_hmi_utf16_to_gbk_field(k_builtin[i].display, 16, d.display_name, sizeof d.display_name);
        std::snprintf(d.style_key, sizeof d.style_key, "%s", k_builtin[i].key);
    }
    g.ready = true;
}

state& st() {
    if (!g.ready) fill_builtin();
    return g;
}

// Reads `n` bytes at `at` of a file of `size` bytes; false unless all of
// them lie in the file and came.
bool read_at(FILE* f, uint64_t size, uint64_t at, uint8_t* dst, size_t n) {
    // Subtracting instead of adding at + n keeps the test from wrapping. With size 100, at 90 and
    // n 20, 20 is more than the 10 bytes left, so the read is refused.
    if (at > size || n > size - at) return false;
    if (gvm_hmi_fseek(f, static_cast<long>(at), SEEK_SET) != 0) return false;
    return gvm_hmi_fread(dst, 1, n, f) == n;
}

// Leaves the position at the end of the file, which does no harm because read_at seeks before each
// read. A failure gives 0, and then the header read fails too.
uint64_t file_size(FILE* f) {
    if (gvm_hmi_fseek(f, 0, SEEK_END) != 0) return 0;
    const long n = std::ftell(f);
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// A count of the header: negative counts as none.
uint32_t count_at(const uint8_t* header, size_t at) {
    const int32_t n = gvm_get_i32(header + at);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// `out` must have room for units + 1 characters, because a terminator is added.
void read_utf16(const uint8_t* p, size_t units, char16_t* out) {
    for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(gvm_get_u16(p + 2 * i));
    out[units] = 0;
}

// A negative count reads nothing, and the first entry outside the file ends the loop with the
// earlier ones kept.
void read_skin_names(FILE* f, uint64_t size, const uint8_t* header) {
    const int16_t n = gvm_get_i16(header + GVM_COLOUR_NAME_COUNT_AT);
    const uint32_t base = gvm_get_u32(header + GVM_COLOUR_NAME_TABLE_AT);
    int count = 0;
    for (int i = 0; i < n && count < GVM_SKIN_NAMES_MAX; ++i) {
        uint8_t rec[GVM_SKIN_NAME_ENTRY_SIZE];
        // The offset is computed in 64 bits, so a table base near the 32-bit limit cannot wrap
        // back into the file.
        if (!read_at(f, size, uint64_t{base} + uint64_t(i) * sizeof rec, rec, sizeof rec)) break;
        gvm_skin_name_entry& e = g.names[count];
        e.skin_id = gvm_get_i16(rec + GVM_SKIN_NAME_ID_AT);
        read_utf16(rec + GVM_SKIN_NAME_TEXT_AT, GVM_SKIN_NAME_UNITS, e.name);
        // Names and descriptions are paired by position, not by id: the entry gives its id to the
        // description in the same place. An empty name leaves the existing skin name standing.
        gvm_skin_description& d = g.descriptions[count];
        // Widened with its sign, so -1 is stored as 0xFFFFFFFF and compares as -1 again in
        // read_style_names.
        d.skin_id = static_cast<uint32_t>(static_cast<int32_t>(e.skin_id));
        if (e.name[0] != 0) gvm_hmi_utf16_to_gbk_field(e.name, GVM_SKIN_NAME_UNITS, d.skin_name, sizeof d.skin_name);
        ++count;
    }
    g.name_count = count;
}

void read_style_names(FILE* f, uint64_t size, const uint8_t* header) {
    const uint32_t n = count_at(header, GVM_COLOUR_STYLE_COUNT_AT);
    const uint32_t base = gvm_get_u32(header + GVM_COLOUR_STYLE_TABLE_AT);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t rec[GVM_STYLE_NAME_RECORD_SIZE];
        if (!read_at(f, size, uint64_t{base} + uint64_t(i) * sizeof rec, rec, sizeof rec)) break;
        char16_t key16[GVM_STYLE_NAME_KEY_UNITS + 1], display16[GVM_STYLE_NAME_DISPLAY_UNITS + 1];
        read_utf16(rec + GVM_STYLE_NAME_KEY_AT, GVM_STYLE_NAME_KEY_UNITS, key16);
        read_utf16(rec + GVM_STYLE_NAME_DISPLAY_AT, GVM_STYLE_NAME_DISPLAY_UNITS, display16);
        char key[GVM_SKIN_TEXT_BYTES], display[GVM_SKIN_TEXT_BYTES];
        gvm_hmi_utf16_to_gbk_field(key16, GVM_STYLE_NAME_KEY_UNITS, key, sizeof key);
        gvm_hmi_utf16_to_gbk_field(display16, GVM_STYLE_NAME_DISPLAY_UNITS, display, sizeof display);
        // One record can label several descriptions, since it carries a list of ids; if two
        // records name the same id, the later one wins.
        for (gvm_skin_description& d : g.descriptions)
            for (size_t k = 0; k < GVM_STYLE_NAME_ID_COUNT; ++k)
                if (static_cast<int32_t>(d.skin_id) == gvm_get_i16(rec + GVM_STYLE_NAME_IDS_AT + 2 * k)) {
                    // Copies the whole buffer, terminator included, so the target fields must hold
                    // at least GVM_SKIN_TEXT_BYTES.
                    std::memcpy(d.display_name, display, sizeof display);
                    std::memcpy(d.style_key, key, sizeof key);
                }
        // An empty key would name every pack.
        if (key[0] == 0) continue;
        char file[GVM_SKIN_TEXT_BYTES + 8];
        // A key of "buff" is looked for as "buff.dll" within each render path. Only packs already
        // in the list get the label, so the list has to be filled before the file is loaded.
        std::snprintf(file, sizeof file, "%s.dll", key);
        for (int p = 0; p < g.packs.count && p < GVM_STYLE_PACK_MAX; ++p)
            if (gvm_hmi_contains_nocase(g.packs.packs[p].render_path, file))
                std::memcpy(g.packs.packs[p].display_name, display, sizeof display);
    }
}

void read_schemes(FILE* f, uint64_t size, const uint8_t* header) {
    const uint32_t n = count_at(header, GVM_COLOUR_SCHEME_COUNT_AT);
    const uint32_t base = gvm_get_u32(header + GVM_COLOUR_SCHEME_TABLE_AT);
    for (uint32_t i = 0; i < n && g.scheme_count < GVM_COLOUR_SCHEMES_MAX; ++i) {
        uint8_t rec[GVM_COLOUR_SCHEME_ENTRY_SIZE];
        if (!read_at(f, size, uint64_t{base} + uint64_t(i) * sizeof rec, rec, sizeof rec)) break;
        const int16_t id = gvm_get_i16(rec + GVM_COLOUR_SCHEME_ID_AT);
        // The first scheme with a given id is kept. Since the count is not reset here, a second
        // load adds only ids not yet present.
        const bool known = std::any_of(g.schemes, g.schemes + g.scheme_count,
                                       [id](const gvm_colour_scheme& s) { return s.scheme_id == id; });
        if (known) continue;
        gvm_colour_scheme& s = g.schemes[g.scheme_count++];
        s.scheme_id = id;
        for (size_t w = 0; w < GVM_COLOUR_BLOCK_WORDS; ++w)
            s.colours[w] = gvm_get_u32(rec + GVM_COLOUR_SCHEME_BLOCK_AT + 4 * w);
    }
}

}  // namespace

// Returned by reference so that callers can fill the list; a reset of the schemes empties it as
// well.
gvm_style_pack_list& gvm_hmi_style_pack_list() { return st().packs; }
const gvm_skin_description* gvm_hmi_skin_descriptions() { return st().descriptions; }
const gvm_skin_name_entry* gvm_hmi_skin_names(int* count) {
    if (count) *count = st().name_count;
    return st().names;
}
int gvm_hmi_colour_scheme_count() { return st().scheme_count; }
const gvm_colour_scheme* gvm_hmi_colour_scheme(int index) {
    // g can be used directly because st() has already run in the condition.
    return index >= 0 && index < st().scheme_count ? &g.schemes[index] : nullptr;
}

void gvm_hmi_reset_colour_schemes() {
    g = state{};
    fill_builtin();
}

int gvm_hmi_load_colour_schemes(const char* folder) {
    // The built-ins must be in place before reading: the readers write to g directly, and a first
    // st() afterwards would overwrite what they loaded.
    st();
    char path[640];
    const int len = std::snprintf(path, sizeof path, "%s\\%s", folder ? folder : "", GVM_COLOUR_FILE_NAME);
    // A path cut short by the buffer could name another file, so it is refused.
    if (len < 0 || static_cast<size_t>(len) >= sizeof path) return 0;
    FILE* f = gvm_hmi_fopen(path, "rb");
    if (!f) return 0;
    const uint64_t size = file_size(f);
    uint8_t header[GVM_COLOUR_HEADER_SIZE];
    if (read_at(f, size, 0, header, sizeof header)) {
        read_skin_names(f, size, header);
        read_style_names(f, size, header);
        read_schemes(f, size, header);
    }
    gvm_hmi_fclose(f);
    // 1 says that the file was opened, even if its header or tables could not be read in full.
    return 1;
}

void gvm_hmi_sort_colour_schemes() {
    state& s = st();
    // Ids compare as unsigned, so a negative one sorts last; equal ids keep their order. The
    // separate names array is not sorted and may no longer match by position.
    std::stable_sort(
        s.descriptions, s.descriptions + GVM_SKIN_DESCRIPTIONS,
        [](const gvm_skin_description& a, const gvm_skin_description& b) { return a.skin_id < b.skin_id; });
    for (gvm_skin_description& d : s.descriptions) {
        if (d.style_key[0] == 0) continue;
        for (int p = 0; p < GVM_STYLE_PACK_MAX; ++p)
            if (gvm_hmi_contains_nocase(s.packs.packs[p].render_path, d.style_key)) {
                // The first pack whose path contains the key wins, and its list position replaces
                // the old index: a key found in packs[2] gives pack_index 2. Without a match the
                // description keeps its values.
                std::memcpy(d.display_name, s.packs.packs[p].display_name, sizeof d.display_name);
                d.pack_index = static_cast<uint32_t>(p);
                break;
            }
    }
}

// An unknown skin id leaves the current colour block unchanged.
void gvm_hmi_select_scheme_colours(int skin) {
    for (int i = 0; i < st().scheme_count; ++i)
        if (g.schemes[i].scheme_id == skin)
            std::memcpy(gvm_hmi_scheme_colour_block(), g.schemes[i].colours, sizeof g.schemes[i].colours);
}

int gvm_hmi_load_selected_style_pack() {
    const gvm_style_pack_list& list = st().packs;
    // An empty list counts as success and loads nothing. A style index past the end passes null
    // for both paths, and missing settings select pack 0.
    if (list.count <= 0) return 1;
    const gvm_settings* s = gvm_hmi_get_settings();
    const int index = s ? s->map_style : 0;
    if (index >= list.count) return gvm_md_load_style_files(nullptr, nullptr);
    return gvm_md_load_style_files(list.packs[index].symbol_path, list.packs[index].render_path);
}
