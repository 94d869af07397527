#pragma once
// Runs a command line through the shell with its error output joined to its
// output, for the tests that run the tools themselves.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct command_result {
    int code = -1;  // the exit code, -1 when the command did not exit
    std::string output;
};

inline command_result run_command(const std::string& command) {
    command_result r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Whether a command's output holds a part.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
