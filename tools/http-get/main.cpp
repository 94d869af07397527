// navi-http-get: fetches one URL through the navigator's HTTP client, or
// serves a scripted reply on the loopback interface and fetches that.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/cli_number.h"
#include "tools/http-get/lib/http_get_tool.h"
#include "tools/http-get/lib/loopback_server.h"

namespace {

// Help that was asked for goes to stdout; a call without arguments gets the same text on stderr.
void usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: navi-http-get [--wait-ms MS] [--deadline-ms MS] [-o FILE] http://HOST[:PORT]/PATH\n"
                 "       navi-http-get [options] --serve BEHAVIOUR /PATH\n"
                 "  --serve        answer on 127.0.0.1 with BEHAVIOUR and fetch PATH from it; behaviours:\n"
                 "                ");
    for (const std::string& n : gvm_loopback_names()) std::fprintf(to, " %s", n.c_str());
    std::fprintf(to,
                 "\n"
                 "  --wait-ms      longest wait for connect, each send and each receive (default 5000)\n"
                 "  --deadline-ms  longest whole download (default 30000)\n"
                 "  -o FILE        write the body to FILE\n");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-http-get";
    if (argc == 1) {
        usage();
        return 2;
    }
    gvm_http_get_options opt;
    // The helpers that take a value receive the address of i, so they can step over the argument
    // they use.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--serve") {
            opt.serve = gvm_cli_take_value(k_tool, argc, argv, &i, "BEHAVIOUR");
        } else if (a == "--wait-ms") {
            // The smallest value accepted is 1, which leaves 0 in the options to mean that the
            // limit was not given.
            opt.wait_ms = static_cast<uint32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 600000));
        } else if (a == "--deadline-ms") {
            opt.deadline_ms = static_cast<uint32_t>(gvm_cli_take_number(k_tool, argc, argv, &i, 1, 3600000));
        } else if (a == "-o") {
            opt.out_file = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (gvm_cli_is_help(argv[i])) {
            usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-' && ((a.size() > 1 && a[1] == '-') || opt.serve.empty())) {
            // Once --serve has been read, a word with a single leading dash passes as the request
            // path, while one with two is still refused. The order counts: before --serve, any
            // word starting with a dash that is not a known option ends here.
            return gvm_cli_unknown(k_tool, argv[i]);
        } else if (opt.target.empty()) {
            opt.target = a;
        } else {
            // A second plain argument, as the target is already set.
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    // An empty argument also ends here, because it leaves the target empty.
    if (opt.target.empty())
        return gvm_cli_missing(
            k_tool, opt.serve.empty() ? "URL" : "PATH",
            opt.serve.empty() ? "navi-http-get http://HOST[:PORT]/PATH" : "navi-http-get --serve BEHAVIOUR /PATH");
    return gvm_http_get_run(opt, stdout, stderr);
}
