// The reply reader: status line, header and body of one HTTP/1.1 reply,
// pulled from a byte source through a small staging buffer.
//
// Every length the server announces is checked against the body buffer
// before a byte is stored, so no reply, however malformed or cut, writes
// past the buffer or hands on bytes that were never received.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "device/http/http_reply.h"

namespace {

constexpr size_t k_header_max = 1024;  // status line, fields and the closing empty line
constexpr size_t k_line_max = 1024;    // a length line with its CR LF
constexpr size_t k_piece = 1024;       // body bytes per receive

enum class line_result { ok, too_long, cut };

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A chunk size line: unsigned hexadecimal, optional blanks, then nothing or
// ";" and extensions (ignored).  False for an empty, non-hex or larger-than-
// limit size.
bool parse_chunk_size(std::string_view line, uint32_t limit, uint32_t* size) {
    uint64_t v = 0;
    size_t i = 0;
    for (; i < line.size() && hex_digit(line[i]) >= 0; ++i) {
        v = v * 16 + static_cast<uint64_t>(hex_digit(line[i]));
        if (v > limit) return false;
    }
    if (i == 0) return false;
    std::string_view rest = trim(line.substr(i));
    if (!rest.empty() && rest.front() != ';') return false;
    *size = static_cast<uint32_t>(v);
    return true;
}

// Content-Length: decimal digits only, at most limit.
bool parse_decimal(std::string_view text, uint32_t limit, uint32_t* value) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > limit) return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

bool has_chunked(std::string_view codings) {
    while (!codings.empty()) {
        size_t comma = codings.find(',');
        if (same_text(trim(codings.substr(0, comma)), "chunked")) return true;
        if (comma == std::string_view::npos) break;
        codings.remove_prefix(comma + 1);
    }
    return false;
}

// What the header says about the body.
struct framing {
    int status = 0;
    bool chunked = false;
    bool has_length = false;
    uint32_t length = 0;
};

// "HTTP/x.y NNN reason": the status number, or -1.
int parse_status_line(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") return -1;
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos || line.size() < sp + 4) return -1;
    std::string_view code = line.substr(sp + 1, 3);
    if (line.size() > sp + 4 && line[sp + 4] != ' ') return -1;
    int v = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The header without its closing empty line; false when malformed.
bool parse_header(std::string_view header, uint32_t limit, framing* f) {
    size_t eol = header.find("\r\n");
    f->status = parse_status_line(header.substr(0, eol));
    if (f->status < 0) return false;
    while (eol != std::string_view::npos) {
        header.remove_prefix(eol + 2);
        eol = header.find("\r\n");
        std::string_view line = header.substr(0, eol);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (same_text(name, "transfer-encoding")) {
            f->chunked = f->chunked || has_chunked(value);
        } else if (same_text(name, "content-length")) {
            uint32_t n = 0;
            if (!parse_decimal(value, limit, &n) || (f->has_length && n != f->length)) return false;
            f->has_length = true;
            f->length = n;
        }
    }
    return true;
}

class reply_reader {
  public:
    reply_reader(const gvm_http_source& source, std::span<uint8_t> body, gvm_tmc_http_progress_cb progress)
        : src_(source), body_(body), progress_(progress) {}

    gvm_http_reply run() {
        std::string_view header;
        if (!read_header(&header)) return fail(silent_ ? GVM_HTTP_NO_REPLY : GVM_HTTP_BAD_REPLY);
        framing f;
        if (!parse_header(header, limit(), &f)) return fail(GVM_HTTP_BAD_REPLY);
        if (f.status < 200 || f.status > 299) return fail(GVM_HTTP_STATUS_NOT_OK);
        if (f.has_length && !f.chunked) return read_sized(f.length);
        return read_chunked();
    }

  private:
    uint32_t limit() const { return static_cast<uint32_t>(std::min<size_t>(body_.size(), UINT32_MAX)); }

    gvm_http_reply fail(int32_t code) const { return {code, received_}; }

    bool fill() {
        if (ended_) return false;
        int n = src_.read(src_.self, stage_.data(), stage_.size());
        if (n <= 0) {
            ended_ = true;
            // Silence before the status line is whole is no reply in time:
            // a server that stops inside it has not answered.
            silent_ = n == 0 && !status_line_;
            return false;
        }
        pos_ = 0;
        end_ = std::min(static_cast<size_t>(n), stage_.size());
        return true;
    }

    int next() {
        if (pos_ == end_ && !fill()) return -1;
        return stage_[pos_++];
    }

    bool read_header(std::string_view* header) {
        size_t n = 0;
        while (n < header_.size()) {
            int c = next();
            if (c < 0) return false;
            header_[n++] = static_cast<char>(c);
            if (n >= 2 && header_[n - 2] == '\r' && header_[n - 1] == '\n') status_line_ = true;
            if (n >= 4 && std::memcmp(&header_[n - 4], "\r\n\r\n", 4) == 0) {
                *header = std::string_view(header_.data(), n - 2);
                return true;
            }
        }
        return false;
    }

    line_result read_line(std::string_view* line) {
        size_t n = 0;
        for (;;) {
            if (n == line_.size()) return line_result::too_long;
            int c = next();
            if (c < 0) return line_result::cut;
            line_[n++] = static_cast<char>(c);
            if (n >= 2 && line_[n - 2] == '\r' && line_[n - 1] == '\n') {
                *line = std::string_view(line_.data(), n - 2);
                return line_result::ok;
            }
        }
    }

    void report(uint32_t total) {
        if (progress_) progress_(body_.data(), total, received_);
    }

    // count more body bytes behind those received; false when the stream
    // ended first.
    bool read_body(uint32_t count, uint32_t total) {
        uint32_t end = received_ + count;
        while (received_ < end) {
            uint8_t* dst = body_.data() + received_;
            size_t want = std::min<size_t>(end - received_, k_piece);
            size_t got;
            if (pos_ < end_) {
                got = std::min(want, end_ - pos_);
                std::memcpy(dst, stage_.data() + pos_, got);
                pos_ += got;
            } else {
                int n = ended_ ? -1 : src_.read(src_.self, dst, want);
                if (n <= 0) {
                    ended_ = true;
                    return false;
                }
                got = std::min(static_cast<size_t>(n), want);
            }
            received_ += static_cast<uint32_t>(got);
            report(total);
        }
        return true;
    }

    gvm_http_reply read_sized(uint32_t length) {
        report(length);
        if (!read_body(length, length)) return fail(GVM_HTTP_BODY_CUT);
        return {GVM_HTTP_OK, received_};
    }

    gvm_http_reply read_chunked() {
        uint32_t total = 0;
        for (bool first = true;; first = false) {
            std::string_view line;
            line_result r = read_line(&line);
            if (r == line_result::cut) return fail(first ? GVM_HTTP_BAD_REPLY : GVM_HTTP_BODY_CUT);
            uint32_t size = 0;
            if (r == line_result::too_long || !parse_chunk_size(line, limit() - total, &size))
                return fail(GVM_HTTP_BAD_REPLY);
            total += size;
            if (first) report(total);
            if (size == 0) return {GVM_HTTP_OK, received_};
            if (!read_body(size, total)) return fail(GVM_HTTP_BODY_CUT);
            r = read_line(&line);  // the CR LF that closes the chunk's data
            if (r == line_result::cut) return fail(GVM_HTTP_BODY_CUT);
            if (r == line_result::too_long || !line.empty()) return fail(GVM_HTTP_BAD_REPLY);
        }
    }

    const gvm_http_source& src_;
    std::span<uint8_t> body_;
    gvm_tmc_http_progress_cb progress_;
    std::array<uint8_t, k_piece> stage_{};
    size_t pos_ = 0, end_ = 0;
    bool ended_ = false, silent_ = false;
    bool status_line_ = false;  // the status line arrived whole
    uint32_t received_ = 0;
    std::array<char, k_header_max> header_{};
    std::array<char, k_line_max> line_{};
};

}  // namespace

gvm_http_reply gvm_tmc_http_read_reply(const gvm_http_source& source, std::span<uint8_t> body,
                                       gvm_tmc_http_progress_cb progress) {
    reply_reader r(source, body, progress);
    return r.run();
}
