#pragma once
// Runs a command line through the shell with its error output joined to its
// output (or apart), for the tests that run the tools themselves.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

// A command's output and its error output apart.
struct command_streams {
    int code = -1;
    std::string out, err;
};

inline command_streams run_command_streams(const std::string& command) {
    command_streams r;
    char name[] = "/tmp/gvm-command-err-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return r;
    close(fd);
    FILE* p = popen((command + " 2>" + name).c_str(), "r");
    if (p) {
        std::array<char, 512> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
        const int st = pclose(p);
        r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    if (FILE* e = fopen(name, "rb")) {
        std::array<char, 512> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), e)) r.err.append(buf.data(), n);
        fclose(e);
    }
    unlink(name);
    return r;
}

// Whether a command's output holds a part.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
