// nmea-replay: feeds an NMEA log, a serial device or a pseudo-terminal
// through the program's GPS feed and prints each fix, the satellites and the
// fix status word.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/args/number_arg.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: nmea-replay [--mode N] [--tolerance N] [--chunk BYTES] [--baud RATE]\n"
                 "                   [--count FIXES] [--idle-ms MS] LOG|DEVICE\n"
                 "  --mode       NMEA feed mode (0 lines, 1 one unit per delivery, 2 as 1 and posted)\n"
                 "  --tolerance  invalid RMC sentences tolerated before the status word becomes 1\n"
                 "  --chunk      bytes per delivery when replaying a log (default 4096)\n"
                 "  --baud       serial rate of a device\n"
                 "  --count      stop after this many fixes\n"
                 "  --idle-ms    end when a device stays silent this long (default 5000)\n");
}

}  // namespace

int main(int argc, char** argv) {
    gvm_nmea_replay_options opt;
    struct option {
        const char* name;
        long long lo, hi;
        void (*set)(gvm_nmea_replay_options&, long long);
    };
    static constexpr option k_options[] = {
        {"--mode", 0, 2, [](gvm_nmea_replay_options& o, long long v) { o.feed_mode = static_cast<int32_t>(v); }},
        {"--tolerance", -1, 1000,
         [](gvm_nmea_replay_options& o, long long v) { o.invalid_tolerance = static_cast<int32_t>(v); }},
        {"--chunk", 1, 1 << 20, [](gvm_nmea_replay_options& o, long long v) { o.chunk = static_cast<uint32_t>(v); }},
        {"--baud", 1, 4000000, [](gvm_nmea_replay_options& o, long long v) { o.baud = static_cast<uint32_t>(v); }},
        {"--count", 1, UINT32_MAX,
         [](gvm_nmea_replay_options& o, long long v) { o.max_fixes = static_cast<uint32_t>(v); }},
        {"--idle-ms", 1, 3600000,
         [](gvm_nmea_replay_options& o, long long v) { o.idle_ms = static_cast<uint32_t>(v); }},
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const option* o = nullptr;
        for (const option& k : k_options)
            if (a == k.name) o = &k;
        if (o) {
            long long v = 0;
            const char* text = i + 1 < argc ? argv[++i] : "";
            if (!tool_args::number(text, o->lo, o->hi, &v))
                return tool_args::bad_number("nmea-replay", o->name, text, o->lo, o->hi);
            o->set(opt, v);
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && opt.path.empty()) {
            opt.path = a;
        } else {
            usage();
            return 2;
        }
    }
    if (opt.path.empty()) {
        usage();
        return 2;
    }
    int rc = gvm_nmea_replay(opt, stdout);
    if (rc != 0) std::fprintf(stderr, "nmea-replay: cannot read %s\n", opt.path.c_str());
    return rc;
}
