// navi-portscan: runs the GPS port scan over COM1 to COM9 against a
// pseudo-terminal receiver that plays an NMEA log, and prints every probe.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/cli_number.h"
#include "tools/portscan/lib/portscan_run.h"

namespace {

// Goes to stderr when the call was wrong and to stdout when help was asked for.
void usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: navi-portscan --receiver LOG --port N [--rate RATE] [--start OFFSET]\n"
                 "                     [--probe-ms MS] [--poll-ms MS]\n"
                 "  --receiver  NMEA log the receiver plays (comment lines dropped)\n"
                 "  --port      the receiver's port 1..9; 0 for no receiver (the others are absent)\n"
                 "  --rate      the receiver's rate (default 9600)\n"
                 "  --start     offset in the log of the receiver's first byte (default 0)\n"
                 "  --probe-ms  longest wait of one probe (default 4000)\n"
                 "  --poll-ms   the reader's wait for data (default 20)\n"
                 "exit status: 0 found, 1 not found, 2 usage or set-up error\n");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-portscan";
    if (argc == 1) {
        usage();
        return 2;
    }
    gvm_portscan_options opt;
    // Needed because 0 is a valid port value, so opt.port alone cannot tell "--port 0" from no
    // --port.
    bool have_port = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        // Returns true so that it can follow the name test in the chain below: && calls it only
        // for the matching option. With "--rate 4800" the --port test fails without reading a
        // value, then the --rate test puts 4800 in v. It takes i by address so the helper can step
        // over the value.
        auto take = [&](long long lo, long long hi) {
            v = gvm_cli_take_number(k_tool, argc, argv, &i, lo, hi);
            return true;
        };
        if (a == "--receiver") {
            opt.log = gvm_cli_take_value(k_tool, argc, argv, &i, "LOG");
        } else if (a == "--port" && take(0, 9)) {
            opt.port = static_cast<int>(v);
            have_port = true;
        } else if (a == "--rate" && take(1, 4000000)) {
            // The lower bound of 1 matters: gvm_pty_receiver_start refuses a rate of 0.
            opt.rate = static_cast<uint32_t>(v);
        } else if (a == "--start" && take(0, 1LL << 40)) {
            opt.start = static_cast<size_t>(v);
        } else if (a == "--probe-ms" && take(1, 600000)) {
            // Starts at 1 because 0 in the options stands for the scan's own setting; the same
            // goes for --poll-ms.
            opt.probe_ms = static_cast<uint32_t>(v);
        } else if (a == "--poll-ms" && take(1, 1000)) {
            opt.poll_ms = static_cast<uint32_t>(v);
        } else if (gvm_cli_is_help(argv[i])) {
            // Ends the program at once, so arguments after the help option are not looked at.
            usage(stdout);
            return 0;
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (!have_port) return gvm_cli_missing(k_tool, "--port", "the receiver's port 1..9, or 0 for none");
    // With port 0 no receiver is started, and a log given anyway is not read.
    if (opt.port != 0 && opt.log.empty())
        return gvm_cli_missing(k_tool, "--receiver", "a receiver on a port plays an NMEA log");
    return gvm_portscan_run(opt, stdout);
}
