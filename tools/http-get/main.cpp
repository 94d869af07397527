// navi-http-get: fetches one URL through the navigator's HTTP client, or
// serves a scripted reply on the loopback interface and fetches that.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/http-get/lib/http_get_tool.h"
#include "tools/http-get/lib/loopback_server.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: navi-http-get [--wait-ms MS] [--deadline-ms MS] [-o FILE] http://HOST[:PORT]/PATH\n"
                 "       navi-http-get [options] --serve BEHAVIOUR /PATH\n"
                 "  --serve        answer on 127.0.0.1 with BEHAVIOUR and fetch PATH from it; behaviours:\n"
                 "                ");
    for (const std::string& n : gvm_loopback_names()) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr,
                 "\n"
                 "  --wait-ms      longest wait for connect, each send and each receive (default 5000)\n"
                 "  --deadline-ms  longest whole download (default 30000)\n"
                 "  -o FILE        write the body to FILE\n");
}

bool number(const char* text, unsigned long lo, unsigned long hi, uint32_t* v) {
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    if (!end || end == text || *end || n < lo || n > hi) return false;
    *v = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gvm_http_get_options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--serve" && has_value) {
            opt.serve = argv[++i];
        } else if (a == "--wait-ms" && has_value && number(argv[i + 1], 1, 600000, &opt.wait_ms)) {
            ++i;
        } else if (a == "--deadline-ms" && has_value && number(argv[i + 1], 1, 3600000, &opt.deadline_ms)) {
            ++i;
        } else if (a == "-o" && has_value) {
            opt.out_file = argv[++i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (opt.target.empty() && !a.empty() && (a[0] != '-' || !opt.serve.empty())) {
            opt.target = a;
        } else {
            usage();
            return 2;
        }
    }
    if (opt.target.empty()) {
        usage();
        return 2;
    }
    return gvm_http_get_run(opt, stdout, stderr);
}
