/*
 * Turns the text of a manifest into a list of checked entries and picks the picture size that
 * applies to a display. parse_manifest cuts each line into a keyword and key=value fields, hands
 * the fields to take_common and then has check_entry judge the finished entry, since its rules
 * depend on several fields at once. Keys that take_common doesn't know end up in the entry's
 * params. The first error stops the parse with its line number. size_for works later on the sizes
 * gathered here.
 */
#include "tools/packbuild/lib/manifest.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "hmi/toolkit/packs/pack_format.h"
#include "tools/packbuild/lib/art.h"

namespace packbuild {
namespace {

// The 12-character limit keeps the number far inside 64 bits, so strtoll can't overflow and errno
// needs no check. A lone "-" or trailing text leaves `end` on a character and is refused.
bool whole(const std::string& s, int64_t* out) {
    if (s.empty() || s.size() > 12) return false;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != 0) return false;
    *out = v;
    return true;
}

bool small_whole(const std::string& s, int lo, int hi, int* out) {
    int64_t v = 0;
    if (!whole(s, &v) || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Empty items in the middle are kept, but a trailing separator adds none: "A,,B," gives "A", ""
// and "B". An empty string gives an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

// Each item is CLASS[p]:WxH, so "3p:480x800" is class 3, portrait only, 480 wide and 800 high.
// Items before a bad one stay in `out`.
bool parse_sizes(const std::string& text, std::vector<manifest_size>* out) {
    for (const std::string& item : split(text, ',')) {
        const size_t colon = item.find(':'), x = item.find('x', colon == std::string::npos ? 0 : colon);
        if (colon == std::string::npos || x == std::string::npos) return false;
        manifest_size s;
        std::string cls = item.substr(0, colon);
        if (!cls.empty() && cls.back() == 'p') {
            s.portrait = true;
            cls.pop_back();
        }
        // With "*" the class keeps its default; size_for reads -1 as matching every class.
        if (cls != "*" && !small_whole(cls, 0, 11, &s.resolution_class)) return false;
        if (!small_whole(item.substr(colon + 1, x - colon - 1), 1, 4096, &s.width) ||
            !small_whole(item.substr(x + 1), 1, 4096, &s.height))
            return false;
        out->push_back(s);
    }
    return !out->empty();
}

// names=A:B:STEP (a range of numbers) or names=X,Y,.. (a list).
bool parse_names(const std::string& text, std::vector<std::string>* out) {
    const std::vector<std::string> range = split(text, ':');
    // Three parts are always read as a number range. The end is included only when a step lands on
    // it: 8:24:8 gives 8, 16, 24, but 8:30:8 gives the same three.
    if (range.size() == 3) {
        int a = 0, b = 0, step = 0;
        if (!small_whole(range[0], 0, 100000, &a) || !small_whole(range[1], 0, 100000, &b) ||
            !small_whole(range[2], 1, 100000, &step) || b < a)
            return false;
        for (int v = a; v <= b; v += step) out->push_back(std::to_string(v));
        return true;
    }
    *out = split(text, ',');
    return !out->empty() && std::none_of(out->begin(), out->end(), [](const std::string& n) { return n.empty(); });
}

// Returns false so that callers can report and leave in one statement.
bool fail(std::string* error, int line, const std::string& why) {
    *error = "manifest line " + std::to_string(line) + ": " + why;
    return false;
}

// The fields every entry may carry, the rest going to the generator.
bool take_common(manifest_entry& e, const std::string& key, const std::string& value, bool* taken) {
    *taken = true;
    if (key == "gen")
        e.generator = value;
    else if (key == "png")
        e.png = value;
    else if (key == "size")
        return parse_sizes(value, &e.sizes);
    else if (key == "at")
        return small_whole(value, 0, static_cast<int>(GVM_SKIN_RECORD_SIZE) - 8, &e.at);
    else if (key == "count")
        return small_whole(value, 1, static_cast<int>(GVM_SKIN_RECORD_SIZE / 8), &e.count);
    else if (key == "n")
        return small_whole(value, 1, 2, &e.strip);
    else if (key == "names")
        return parse_names(value, &e.names);
    else if (key == "u32" || key == "i16") {
        // A nonzero width also records that a number was given; check_entry refuses a value entry
        // where it is still 0.
        e.value_bytes = key == "u32" ? 4 : 2;
        return whole(value, &e.value);
    } else
        *taken = false;
    return true;
}

// Also completes the entry: for images it settles the count and the names, so the order of the
// steps matters.
bool check_entry(manifest_entry& e, std::string* error) {
    const bool has_source = !e.generator.empty() || !e.png.empty();
    if (e.what == entry_kind::value) {
        if (e.value_bytes == 0) return fail(error, e.line, "a value needs u32= or i16=");
        if (e.at < 8) return fail(error, e.line, "values start at record offset 8");
        return true;
    }
    if (!has_source || (!e.generator.empty() && !e.png.empty()))
        return fail(error, e.line, "one source expected: gen=NAME or png=FILE");
    if (!e.generator.empty() && !is_generator(e.generator))
        return fail(error, e.line, "unknown generator '" + e.generator + "'");
    if (e.sizes.empty()) return fail(error, e.line, "size= expected");
    if (e.what == entry_kind::strip && e.strip == 0) return fail(error, e.line, "a strip needs n=1 or n=2");
    // Pictures and strips are done here; what follows concerns only images, which occupy slots of
    // the record.
    if (e.what != entry_kind::image) return true;
    if (e.at < 8 || e.at % 8 != 0) return fail(error, e.line, "images lie at record offsets 8, 16, ..");
    // Several names without a larger count set the count themselves, before the checks below rely
    // on it: at=8 names=8:24:8 becomes three slots, bytes 8 to 31.
    if (!e.names.empty() && e.count == 1 && e.names.size() > 1) e.count = static_cast<int>(e.names.size());
    if (!e.names.empty() && static_cast<int>(e.names.size()) != e.count)
        return fail(error, e.line, "names and count differ");
    if (e.at + 8 * e.count > static_cast<int>(GVM_SKIN_RECORD_SIZE))
        return fail(error, e.line, "the run passes the end of the record");
    // Unnamed images are named after their own offsets: at=16 count=3 gives "16", "24", "32".
    if (e.names.empty())
        for (int i = 0; i < e.count; ++i) e.names.push_back(std::to_string(e.at + 8 * i));
    auto order = e.params.find("order");
    if (order != e.params.end()) {
        if (order->second != "text") return fail(error, e.line, "order=text expected");
        // Sorted as text, not by number: "8", "16", "24" becomes "16", "24", "8". The key is then
        // erased, so it doesn't stay among the generator's parameters.
        std::sort(e.names.begin(), e.names.end());
        e.params.erase(order);
    }
    return true;
}

}  // namespace

bool parse_manifest(const std::string& text, std::vector<manifest_entry>* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    // Slots claimed so far, kept across the whole manifest so that clashes between different lines
    // are found.
    std::set<int> taken;
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' cuts the line wherever it stands, even inside a value.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        manifest_entry e;
        e.line = number;
        if (keyword == "image")
            e.what = entry_kind::image;
        else if (keyword == "value")
            e.what = entry_kind::value;
        else if (keyword == "picture")
            e.what = entry_kind::picture;
        else if (keyword == "strip")
            e.what = entry_kind::strip;
        else
            return fail(error, number, "unknown entry '" + keyword + "'");
        for (std::string field; words >> field;) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos || eq == 0) return fail(error, number, "key=value expected: " + field);
            const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            bool common = false;
            if (!take_common(e, key, value, &common)) return fail(error, number, "bad " + key + "=" + value);
            // A repeated key of this sort keeps its last value.
            if (!common) e.params[key] = value;
        }
        if (!check_entry(e, error)) return false;
        // Each 8-byte slot of the record is declared once.
        const int first = e.what == entry_kind::value ? e.at / 8 : e.at / 8;
        // An image run claims one slot per image, a value the whole slot it starts in: values at
        // 40 and 44 both fall in slot 5 and clash. Pictures and strips claim none.
        const int slots = e.what == entry_kind::image ? e.count : e.what == entry_kind::value ? 1 : 0;
        for (int s = first; s < first + slots; ++s)
            if (!taken.insert(s).second)
                return fail(error, number, "record offset " + std::to_string(8 * s) + " declared twice");
        out->push_back(std::move(e));
    }
    return true;
}

// Returns false, with width and height untouched, when no item matches.
bool size_for(const manifest_entry& e, int resolution_class, uint32_t kind, int* width, int* height) {
    const bool portrait = kind == GVM_SKIN_KIND_PORTRAIT;
    // The most specific item wins: class and kind, class, '*' and kind, '*'.
    int best = -1;
    const manifest_size* found = nullptr;
    for (const manifest_size& s : e.sizes) {
        if (s.resolution_class != -1 && s.resolution_class != resolution_class) continue;
        // A portrait item never serves another kind, but a plain item can serve portrait.
        if (s.portrait && !portrait) continue;
        // Class outweighs kind: for class 3 in portrait, "*", "*p", "3" and "3p" rank 0, 1, 2 and
        // 3. On equal rank the earlier item stays.
        const int rank = (s.resolution_class != -1 ? 2 : 0) + (s.portrait ? 1 : 0);
        if (rank > best) best = rank, found = &s;
    }
    if (!found) return false;
    *width = found->width;
    *height = found->height;
    return true;
}

}  // namespace packbuild
