#include "platform/script.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace gvm_plat {
namespace {

struct named_key {
    const char* name;
    uint32_t vk;
};
constexpr named_key k_keys[] = {
    {"RETURN", PLAT_VK_RETURN}, {"ENTER", PLAT_VK_RETURN}, {"ESCAPE", PLAT_VK_ESCAPE},
    {"BACK", PLAT_VK_BACK},     {"SPACE", PLAT_VK_SPACE},  {"UP", PLAT_VK_UP},
    {"DOWN", PLAT_VK_DOWN},     {"LEFT", PLAT_VK_LEFT},    {"RIGHT", PLAT_VK_RIGHT},
};

bool to_u64(const std::string& s, uint64_t* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool to_coord(const std::string& s, int* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && *v >= -32768 && *v <= 32767;
}

bool safe_frame_name(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    return std::all_of(n.begin(), n.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

}  // namespace

bool parse_key_name(const std::string& word, uint32_t* vk) {
    std::string w = word;
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const named_key& k : k_keys)
        if (w == k.name) {
            *vk = k.vk;
            return true;
        }
    if (w.size() == 1 &&
        (std::isdigit(static_cast<unsigned char>(w[0])) || std::isupper(static_cast<unsigned char>(w[0])))) {
        *vk = static_cast<uint32_t>(w[0]);
        return true;
    }
    uint64_t n = 0;
    if (w.size() >= 2 && w[0] == 'F' && to_u64(w.substr(1), &n) && n >= 1 && n <= 24) {
        *vk = PLAT_VK_F1 + static_cast<uint32_t>(n - 1);
        return true;
    }
    if (to_u64(w, &n) && n > 0 && n < 256) {
        *vk = static_cast<uint32_t>(n);
        return true;
    }
    return false;
}

bool parse_script(const std::string& text, std::vector<script_event>* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    uint64_t prev = 0;
    int lineno = 0;
    auto fail = [&](const char* why) {
        *error = "line " + std::to_string(lineno) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineno;
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        if (w.size() < 2) return fail("expected a time and a command");
        uint64_t t = 0;
        bool rel = w[0][0] == '+';
        if (!to_u64(rel ? w[0].substr(1) : w[0], &t) || t > (1ull << 40)) return fail("bad time");
        if (rel) t += prev;
        if (t > (1ull << 40)) return fail("time too large");
        prev = t;
        script_event e{};
        e.time = t;
        e.op = script_op::quit;
        const std::string& c = w[1];
        size_t args = w.size() - 2;
        if (c == "down" || c == "move" || c == "up" || c == "tap") {
            if (args != 2 || !to_coord(w[2], &e.x) || !to_coord(w[3], &e.y)) return fail("expected X Y");
            e.op = c == "move" ? script_op::move : c == "up" ? script_op::up : script_op::down;
            out->push_back(e);
            if (c == "tap") {
                e.op = script_op::up;
                out->push_back(e);
            }
        } else if (c == "keydown" || c == "keyup" || c == "key") {
            if (args != 1 || !parse_key_name(w[2], &e.key)) return fail("expected a key");
            e.op = c == "keyup" ? script_op::keyup : script_op::keydown;
            out->push_back(e);
            if (c == "key") {
                e.op = script_op::keyup;
                out->push_back(e);
            }
        } else if (c == "frame") {
            if (args != 1 || !safe_frame_name(w[2]))
                return fail("expected a frame name of letters, digits, '-' and '_'");
            e.op = script_op::frame;
            e.name = w[2];
            out->push_back(e);
        } else if (c == "card") {
            if (args != 1 || (w[2] != "out" && w[2] != "in")) return fail("expected card out or card in");
            e.op = w[2] == "out" ? script_op::card_out : script_op::card_in;
            out->push_back(e);
        } else if (c == "rotate") {
            if (args != 1 || (w[2] != "0" && w[2] != "90" && w[2] != "180" && w[2] != "270"))
                return fail("expected rotate 0, 90, 180 or 270");
            e.op = script_op::rotate;
            e.x = std::stoi(w[2]);
            out->push_back(e);
        } else if (c == "quit") {
            if (args != 0) return fail("quit takes no arguments");
            out->push_back(e);
        } else {
            return fail("unknown command");
        }
    }
    std::stable_sort(out->begin(), out->end(),
                     [](const script_event& a, const script_event& b) { return a.time < b.time; });
    return true;
}

}  // namespace gvm_plat
