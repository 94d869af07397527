#pragma once
// Small OpenStreetMap extracts written by the tests (OSM XML, plain or
// gzip-compressed): nodes placed in metres east and north of an origin,
// ways with their tags, turn restrictions.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct osm_fixture {
    using tags = std::vector<std::pair<std::string, std::string>>;
    // The origin, in degrees: inside a level-1 cell of the map grid.
    double lon0 = 15.6013, lat0 = 48.4011;
    std::string body;

    static std::string quoted(const std::string& s) {
        std::string o;
        for (const char c : s) {
            if (c == '&')
                o += "&amp;";
            else if (c == '<')
                o += "&lt;";
            else if (c == '"')
                o += "&quot;";
            else
                o += c;
        }
        return o;
    }
    static std::string tag_lines(const tags& t) {
        std::string s;
        for (const auto& [k, v] : t) s += "    <tag k=\"" + quoted(k) + "\" v=\"" + quoted(v) + "\"/>\n";
        return s;
    }
    // Degrees of a point east_m, north_m from the origin.
    double lon(double east_m) const { return lon0 + east_m / (111319.49 * std::cos(lat0 * 3.14159265358979 / 180)); }
    double lat(double north_m) const { return lat0 + north_m / 111319.49; }

    void node(int64_t id, double east_m, double north_m, const tags& t = {}) {
        char line[160];
        std::snprintf(line, sizeof line, "  <node id=\"%lld\" version=\"1\" lat=\"%.8f\" lon=\"%.8f\"",
                      static_cast<long long>(id), lat(north_m), lon(east_m));
        body += line;
        body += t.empty() ? "/>\n" : ">\n" + tag_lines(t) + "  </node>\n";
    }
    void way(int64_t id, const std::vector<int64_t>& nodes, const tags& t) {
        body += "  <way id=\"" + std::to_string(id) + "\" version=\"1\">\n";
        for (const int64_t n : nodes) body += "    <nd ref=\"" + std::to_string(n) + "\"/>\n";
        body += tag_lines(t) + "  </way>\n";
    }
    // A restriction via a node (via_way: via a way instead).
    void restriction(int64_t id, const std::string& kind, int64_t from, int64_t via, int64_t to, bool via_way = false,
                     const tags& more = {}) {
        body += "  <relation id=\"" + std::to_string(id) + "\" version=\"1\">\n";
        body += "    <member type=\"way\" ref=\"" + std::to_string(from) + "\" role=\"from\"/>\n";
        body += std::string("    <member type=\"") + (via_way ? "way" : "node") + "\" ref=\"" + std::to_string(via) +
                "\" role=\"via\"/>\n";
        body += "    <member type=\"way\" ref=\"" + std::to_string(to) + "\" role=\"to\"/>\n";
        tags t{{"type", "restriction"}};
        if (!kind.empty()) t.emplace_back("restriction", kind);
        t.insert(t.end(), more.begin(), more.end());
        body += tag_lines(t) + "  </relation>\n";
    }
    std::string text() const {
        return "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"test\">\n" + body + "</osm>\n";
    }
    // Writes the extract: ".osm" plain, ".osm.gz" compressed; keep_bytes > 0
    // keeps only that many bytes of the file (a truncated download).
    void write(const std::filesystem::path& file, size_t keep_bytes = 0) const {
        std::string bytes = text();
        if (file.extension() == ".gz") {
            uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 32;
            std::string packed(size, '\0');
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);  // gzip wrapper
            z.next_in = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
            bytes = std::move(packed);
        }
        if (keep_bytes > 0 && keep_bytes < bytes.size()) bytes.resize(keep_bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
};
