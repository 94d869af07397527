// navi-dictbuild: writes and queries the keypad dictionary "tatotblx.pak".
//
//   navi-dictbuild --out FILE [--stroke-source YAML | --no-strokes] NAMES.txt
//   navi-dictbuild --out FILE --demo [--stroke-source YAML]
//   navi-dictbuild --query FILE --list
//   navi-dictbuild --query FILE --district CODE --prefix TEXT
//   navi-dictbuild --query FILE --strokes LETTERS
//   navi-dictbuild --filter FILTER NAMES.txt
//   navi-dictbuild --phrases YAML --out Phrase2.dat
//   navi-dictbuild --follow CHARACTER Phrase2.dat
//
// NAMES.txt holds lines "district code TAB name" in UTF-8; the first line of
// a code names the district.  A names file for --filter may hold plain names.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "stubs/phrase/core/phrase_file.h"
#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/dictbuild/lib/dict_builder.h"
#include "tools/dictbuild/lib/phrase_builder.h"

namespace {

// Command-line front end that builds the keypad dictionary or the phrase file, asks questions of
// either, or tries a name filter on a list. Arguments are gathered into one options value and
// checked for contradictions before any file is opened, so the form functions rely on the options
// they need being there. The form is then picked by which options are present, with building as
// the last choice. Dictionary questions first open the file in the toolkit's reader, and the later
// lookups go to that open dictionary without a handle. Forms return 0 on success, 1 through the
// shared failure helper and 2 when a names or phrase file cannot be read.
const char k_usage[] =
    "usage: navi-dictbuild --out FILE [--stroke-source YAML | --no-strokes] NAMES.txt\n"
    "       navi-dictbuild --out FILE --demo [--stroke-source YAML]\n"
    "       navi-dictbuild --query FILE --list\n"
    "       navi-dictbuild --query FILE --district CODE --prefix TEXT\n"
    "       navi-dictbuild --query FILE --strokes LETTERS\n"
    "       navi-dictbuild --filter FILTER NAMES.txt\n"
    "       navi-dictbuild --phrases YAML --out Phrase2.dat\n"
    "       navi-dictbuild --follow CHARACTER Phrase2.dat\n";

struct options {
    // Presence is asked with count(), so an option given with an empty value still counts as
    // given. A repeated option keeps its last value.
    std::map<std::string, std::string> values;  // --out, --query, --district, --prefix, --strokes, --filter...
    bool list = false, demo = false, no_strokes = false;
    // The single argument that is not an option: a names file, or the phrase file for --follow.
    std::string names;
};

constexpr const char* k_tool = "navi-dictbuild";

// Options and their values; a bad one ends the command with its one-line error.
void parse(int argc, char** argv, options* o) {
    static const char* const with_value[] = {"--out",    "--query",         "--district", "--prefix", "--strokes",
                                             "--filter", "--stroke-source", "--phrases",  "--follow"};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool takes = false;
        // Options match by their full spelling only; a form such as --out=FILE is not split.
        for (const char* w : with_value) takes |= a == w;
        if (takes) {
            // The index goes in by address so that the helper can step over the value it takes.
            o->values[a] = gvm_cli_take_value(k_tool, argc, argv, &i, "VALUE");
        } else if (a == "--list") {
            o->list = true;
        } else if (a == "--demo") {
            o->demo = true;
        } else if (a == "--no-strokes") {
            o->no_strokes = true;
        } else if (gvm_cli_is_help(argv[i])) {
            std::fputs(k_usage, stdout);
            std::exit(0);
        } else if (a.rfind("-", 0) != 0 && o->names.empty()) {
            o->names = a;
        } else {
            std::exit(gvm_cli_unknown(k_tool, argv[i]));
        }
    }
    long long code = 0;
    auto district = o->values.find("--district");
    // Checked here once, so the district query can convert the same text again without looking at
    // the result.
    if (district != o->values.end() && !gvm_cli_number(district->second.c_str(), INT32_MIN, INT32_MAX, code))
        std::exit(gvm_cli_bad_number(k_tool, "--district", district->second.c_str(), INT32_MIN, INT32_MAX));
    // Each count is 0 or 1, so the sum is the number of forms asked for. --phrases is left out
    // because it goes together with --out.
    const int forms = static_cast<int>(o->values.count("--out") + o->values.count("--query") +
                                       o->values.count("--filter") + o->values.count("--follow"));
    if (forms == 0)
        std::exit(gvm_cli_missing(k_tool, "--out", "--out FILE, --query FILE or --filter FILTER names the form"));
    if (forms > 1)
        std::exit(gvm_cli_bad(k_tool, o->values.count("--query") ? "--query" : "--filter", nullptr,
                              "one form at a time (--help)"));
    if (o->values.count("--phrases") && !o->values.count("--out"))
        std::exit(gvm_cli_missing(k_tool, "--out", "--phrases YAML --out Phrase2.dat"));
    // Tested before the plain --out branch: a phrase build also has --out and would otherwise be
    // asked for a names file.
    if (o->values.count("--phrases")) {
        if (o->demo || !o->names.empty())
            std::exit(gvm_cli_bad(k_tool, "--phrases", nullptr, "writes the phrase file alone"));
    } else if (o->values.count("--follow")) {
        if (o->names.empty()) std::exit(gvm_cli_missing(k_tool, "Phrase2.dat", "--follow CHARACTER Phrase2.dat"));
    } else if (o->values.count("--out")) {
        if (o->demo && !o->names.empty())
            std::exit(gvm_cli_bad(k_tool, "--demo", nullptr, "not with a names file (%s)", o->names.c_str()));
        if (!o->demo && o->names.empty())
            std::exit(gvm_cli_missing(k_tool, "NAMES.txt", "--out FILE NAMES.txt, or --out FILE --demo"));
        if (o->no_strokes && o->values.count("--stroke-source"))
            std::exit(gvm_cli_bad(k_tool, "--no-strokes", nullptr, "not with --stroke-source"));
    } else if (o->values.count("--query")) {
        // --district and --prefix are two halves of one question, so together they add 1 to the
        // sum. --list with --district makes 2 and is refused; either half alone passes the sum and
        // is caught by the two checks below.
        const bool district_query = o->values.count("--district") || o->values.count("--prefix");
        const int queries =
            (o->list ? 1 : 0) + (district_query ? 1 : 0) + static_cast<int>(o->values.count("--strokes"));
        if (queries == 0)
            std::exit(
                gvm_cli_missing(k_tool, "--list", "--query FILE wants --list, --district and --prefix, or --strokes"));
        if (queries > 1) std::exit(gvm_cli_bad(k_tool, "--query", nullptr, "one question at a time (--help)"));
        if (district_query && !o->values.count("--district"))
            std::exit(gvm_cli_missing(k_tool, "--district", "--prefix asks within a district"));
        if (district_query && !o->values.count("--prefix"))
            std::exit(gvm_cli_missing(k_tool, "--prefix", "--district CODE --prefix TEXT"));
    } else if (o->names.empty()) {
        std::exit(gvm_cli_missing(k_tool, "NAMES.txt", "--filter FILTER NAMES.txt"));
    }
}

// Converts a counted run of units, which need not be terminated; this lets callers pass the
// address of a single character with a length of 1.
std::string utf8(const char16_t* text, size_t units) {
    std::u16string s(text, units);
    // One unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its two
    // units, so three per unit plus the terminator always suffices.
    std::vector<char> buffer(s.size() * 3 + 1);
    gvm_sys_utf16_to_utf8(s.c_str(), buffer.size(), buffer.data());
    return buffer.data();
}

std::u16string utf16(const std::string& text) {
    // Sized by bytes, since no UTF-8 text has more UTF-16 units than bytes; the extra one is for
    // the terminator.
    std::vector<char16_t> buffer(text.size() + 1);
    gvm_sys_utf8_to_utf16(text.c_str(), buffer.size(), buffer.data());
    return buffer.data();
}

// Prints the reason to stderr and gives back exit status 1, so a caller can return the call
// itself.
int fail(const std::string& why) {
    std::fprintf(stderr, "navi-dictbuild: %s\n", why.c_str());
    return 1;
}

// Reads every input before writing: names, then strokes, then the image in memory and last the
// file. An error in the names or the stroke table therefore leaves an existing output file
// untouched.
int build(const options& o) {
    std::string error, text;
    std::vector<dictbuild_district> districts;
    if (o.demo) {
        text = dictbuild_demo_names();
    } else if (o.names.empty()) {
        return fail("no names file given");
    } else if (!gvm_cli_read_file(o.names, &text)) {
        return 2;
    }
    if (!dictbuild_parse_names(text, &districts, &error)) return fail(o.names + ": " + error);
    dictbuild_strokes strokes;
    auto source = o.values.find("--stroke-source");
    std::string stroke_path = source != o.values.end() ? source->second : DICTBUILD_STROKE_SOURCE;
    // Applies to the installed table and to a named one alike. When stat fails, this test is
    // passed over and the cause is reported further down.
    if (struct stat st{}; !o.no_strokes && ::stat(stroke_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return gvm_cli_bad_file(stroke_path, "a folder, not a file");
    // A stroke table named on the command line is an input like the names;
    // the installed one missing is a package to install (exit 1).
    if (struct stat st{}; !o.no_strokes && source != o.values.end() && ::stat(stroke_path.c_str(), &st) != 0)
        return gvm_cli_bad_file(stroke_path, std::strerror(errno));
    if (!o.no_strokes && !dictbuild_read_strokes(stroke_path, &strokes, &error)) return fail(error);
    std::vector<uint8_t> image;
    // The file is written only if the image was built, and whichever step fails has left its
    // reason in error.
    if (!dictbuild_write(districts, o.no_strokes ? nullptr : &strokes, &image, &error) ||
        !dictbuild_write_file(image, o.values.at("--out"), &error))
        return fail(error);
    std::printf("%zu districts, %zu bytes written to %s\n", districts.size(), image.size(),
                o.values.at("--out").c_str());
    return 0;
}

// The entries' keys are read from the file one at a time, as far as the
// file holds them.
int list_entries(const std::string& path) {
    // A second handle on the path the reader already has open: the keys come from here, the names
    // from the reader, so query() must have opened the dictionary first.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return gvm_cli_bad_file(path, std::strerror(errno));
    uint8_t header[GVM_DICT_HEADER_SIZE] = {};
    // A file shorter than the header counts as holding no entries, and the list comes out empty.
    const uint32_t count =
        std::fread(header, 1, sizeof header, f) == sizeof header ? gvm_get_u32(header + GVM_DICT_ENTRY_COUNT_AT) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[GVM_DICT_ENTRY_SIZE];
        // The count is taken from the file as it stands; the first short read ends the loop, so a
        // count larger than the file does no harm beyond that.
        if (std::fread(entry, 1, sizeof entry, f) != sizeof entry) break;
        // Keys are stored as 32 unsigned bits but are signed numbers: 0xFFFFFFFF prints as -1.
        const auto key = static_cast<int32_t>(gvm_get_u32(entry + GVM_DICT_ENTRY_KEY_AT));
        const uint8_t* name = gvm_hmi_select_dictionary_entry(key);
        char16_t units[GVM_DICT_ENTRY_NAME_UNITS] = {};
        // Copies at most one unit fewer than the array holds, so the last stays zero and ends the
        // name for length(). A key the reader does not find is still listed, with an empty name.
        for (size_t u = 0; name && u + 1 < GVM_DICT_ENTRY_NAME_UNITS; ++u) units[u] = gvm_get_u16(name + 2 * u);
        std::printf("%d\t%s\n", key, utf8(units, std::char_traits<char16_t>::length(units)).c_str());
    }
    std::fclose(f);
    return 0;
}

// Prints the characters that can come after a prefix within one district, one to a line.
int following(const std::string& district, const std::string& prefix_text) {
    long long code = 0;
    gvm_cli_number(district.c_str(), INT32_MIN, INT32_MAX, code);  // checked with the options
    // The lookups below take no district, so the entry has to be selected before them.
    if (!gvm_hmi_select_dictionary_entry(static_cast<int32_t>(code)))
        return fail("no district " + district + " in the dictionary");
    std::u16string prefix = utf16(prefix_text);
    // A prefix of exactly one unit has its own lookup, which also gives a count for each
    // character, printed after a tab. Longer prefixes, and an empty one, list characters alone.
    if (prefix.size() == 1) {
        std::vector<gvm_dict_item> items(GVM_DICT_ONE_CHAR_ITEMS_MAX);
        int count = 0;
        int n = gvm_hmi_dictionary_following_items(prefix[0], items.data(), static_cast<int>(items.size()), &count);
        for (int i = 0; i < n; ++i) std::printf("%s\t%u\n", utf8(&items[i].character, 1).c_str(), items[i].count);
        return 0;
    }
    // 65536 slots, one for each value a char16_t can have, so a list without repeats always fits.
    std::vector<char16_t> out(0x10000);
    int count = 0;
    int n = gvm_hmi_dictionary_following(prefix.c_str(), static_cast<int>(out.size()), out.data(), &count);
    for (int i = 0; i < n; ++i) std::printf("%s\n", utf8(&out[i], 1).c_str());
    return 0;
}

int strokes(const std::string& letters) {
    int count = 0;
    const char16_t* chars = gvm_hmi_stroke_lookup(letters.c_str(), &count);
    // With no match only the count line is printed; the characters have a line of their own just
    // when there are some.
    if (chars) std::printf("%s\n", utf8(chars, static_cast<size_t>(count)).c_str());
    std::printf("%d characters\n", count);
    return 0;
}

// Opens the dictionary in the reader, then passes on to the one question that was asked. Nothing
// is asked of the reader unless opening succeeded.
int query(const options& o) {
    const std::string& path = o.values.at("--query");
    // Read in pieces by the program's own reader, never whole: the file may
    // be of any size.
    struct stat st {};
    // Tested by itself because fopen can succeed on a folder on Linux, and the failure would then
    // only show up while reading.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return gvm_cli_bad_file(path, "a folder, not a file");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return gvm_cli_bad_file(path, std::strerror(errno));
    const int r = gvm_hmi_open_input_dictionary_stream(f);
    if (r != GVM_DICT_OPENED) {
        // These two results mean the file is something else altogether; the others are put into
        // words by the reader's own problem text.
        if (r == GVM_DICT_BAD_TAG || r == GVM_DICT_MISSING)
            return fail(path + " is not a keypad dictionary (" + std::to_string(r) + ": " +
                        (r == GVM_DICT_MISSING ? "nothing to read" : "wrong format tag") + ")");
        return fail(path + ": " + gvm_hmi_dictionary_problem(r) + " (" + std::to_string(r) + ")");
    }
    if (o.list) return list_entries(path);
    if (o.values.count("--district") && o.values.count("--prefix"))
        return following(o.values.at("--district"), o.values.at("--prefix"));
    // Option checking let exactly one question through, so with the other two ruled out --strokes
    // is present and at() cannot throw.
    return strokes(o.values.at("--strokes"));
}

// Prints the names that match the filter, in file order and in their original bytes; the UTF-16
// form serves the comparison only.
int filter(const options& o) {
    std::string text;
    if (o.names.empty()) return fail("no names file given");
    if (!gvm_cli_read_file(o.names, &text)) return 2;
    std::u16string filter_text = utf16(o.values.at("--filter"));
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name is what follows the last tab, so "12 TAB Name" gives Name, and a line with no
        // tab is a name as a whole.
        size_t tab = line.find_last_of('\t');
        std::string name = tab == std::string::npos ? line : line.substr(tab + 1);
        if (!name.empty() && gvm_hmi_match_name_filter(utf16(name).c_str(), filter_text.c_str()))
            std::printf("%s\n", name.c_str());
    }
    return 0;
}

// The totals are printed only on success, since the builder fills them in at the very end.
int phrases(const options& o) {
    std::string error;
    dictbuild_phrase_stats stats;
    if (!dictbuild_write_phrase_file(o.values.at("--phrases"), o.values.at("--out"), &stats, &error))
        return fail(error);
    std::printf("%zu words, %zu leading characters written to %s\n", stats.words, stats.leading,
                o.values.at("--out").c_str());
    return 0;
}

// The following characters of one character, read by the library's reader.
int follow(const options& o) {
    std::string image;
    if (!gvm_cli_read_file(o.names, &image)) return 2;
    // Declared after image, so the bytes it was opened on outlive it.
    gvm_phrase_file file;
    if (!gvm_phrase_file_open(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &file))
        return fail(o.names + " is not a phrase file (damaged or another format)");
    const std::u16string lead = utf16(o.values.at("--follow"));
    // Length is counted in UTF-16 units: a character outside the BMP makes two and is refused, as
    // is an empty value. The phrase builder drops words with such characters, so its files have no
    // entry for them.
    if (lead.size() != 1) return fail("--follow takes one character, not \"" + o.values.at("--follow") + "\"");
    // One slot more than the builder keeps for a leading character.
    char16_t out[GVM_PHRASE_KEPT_FOLLOWING + 1];
    const int n = gvm_phrase_file_following(file, lead[0], out, static_cast<int>(std::size(out)));
    std::string line;
    // The separator goes before each character but the first. With nothing found, the output is an
    // empty line.
    for (int i = 0; i < n; ++i) line += (i ? " " : "") + utf8(&out[i], 1);
    std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A bare call is a usage error, sent to stderr with status 2; the same text asked for with the
    // help option goes to stdout with status 0.
    if (argc == 1) {
        std::fputs(k_usage, stderr);
        return 2;
    }
    options o;
    parse(argc, argv, &o);
    if (o.values.count("--query")) return query(o);
    if (o.values.count("--filter")) return filter(o);
    // Has to come before the fall-through to build(), because both forms carry --out.
    if (o.values.count("--phrases")) return phrases(o);
    if (o.values.count("--follow")) return follow(o);
    // With the other forms ruled out, the checks in parse() guarantee --out, which build() reads
    // with at().
    return build(o);
}
