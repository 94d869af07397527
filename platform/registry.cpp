// The registry stand-in: "key=value" lines in one text file, rewritten
// whole (through a temporary file and a rename) on every change.  A file
// kept on the storage card (the default) cannot be reached while the card
// is out.
#include "platform/internal.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>

namespace {
// Keeps no cache: a read parses the whole file into a map, and a write does the same, changes one
// entry and stores the map again. The u32 calls go through the text calls, which check their
// arguments and the card before taking this mutex.
std::mutex g_mu;

std::string registry_path() {
    const plat_config& c = plat_get_config();
    if (!c.registry_file.empty()) return c.registry_file;
    return (c.data_dir.empty() ? std::string(".") : c.data_dir) + "/registry.txt";
}

bool reachable() {
    if (!gvm_plat::storage_card_taken_out()) return true;
    const plat_config& c = plat_get_config();
    const std::string root = (c.data_dir.empty() ? std::string(".") : c.data_dir) + "/";
    // Tests for a prefix only: with the card out and data_dir "/d", "/d/registry.txt" is
    // unreachable but "/e/r.txt" still works.
    return registry_path().rfind(root, 0) != 0;
}

// A missing file gives an empty map, so the first set creates it.
std::map<std::string, std::string> load() {
    std::map<std::string, std::string> m;
    std::ifstream f(registry_path());
    for (std::string line; std::getline(f, line);) {
        auto eq = line.find('=');
        // Splits at the first '=', so "a=b=c" yields key "a" and value "b=c"; a repeated key keeps
        // its last value.
        if (eq != std::string::npos && eq > 0) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

bool store(const std::map<std::string, std::string>& m) {
    std::string path = registry_path(), tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::trunc);
        for (const auto& [k, v] : m) f << k << '=' << v << '\n';
        // Flushing first lets the check below see failed buffered writes; the block then closes
        // the stream before the rename.
        f.flush();
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// These characters would break the line format when read back.
bool key_ok(const char* k) {
    if (!k || !*k) return false;
    for (const char* p = k; *p; ++p)
        if (*p == '=' || *p == '\n' || *p == '\r') return false;
    return true;
}

bool value_ok(const char* v) {
    for (const char* p = v; *p; ++p)
        if (*p == '\n' || *p == '\r') return false;
    return true;
}
}  // namespace

bool plat_registry_get_text(const char* key, std::string* value) {
    if (!key_ok(key) || !value || !reachable()) return false;
    std::lock_guard lk(g_mu);
    auto m = load();
    auto it = m.find(key);
    if (it == m.end()) return false;
    *value = it->second;
    return true;
}

bool plat_registry_set_text(const char* key, const char* value) {
    if (!key_ok(key) || !value || !value_ok(value) || !reachable()) return false;
    // Held from load to store, or two concurrent sets could lose one change.
    std::lock_guard lk(g_mu);
    auto m = load();
    m[key] = value;
    return store(m);
}

bool plat_registry_get_u32(const char* key, uint32_t* value) {
    std::string s;
    if (!value || !plat_registry_get_text(key, &s)) return false;
    uint32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number in range: "12x", "-1" and "4294967296" fail, leaving *value
    // untouched.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return false;
    *value = v;
    return true;
}

bool plat_registry_set_u32(const char* key, uint32_t value) {
    return plat_registry_set_text(key, std::to_string(value).c_str());
}
