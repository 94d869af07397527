// The pseudo-terminal receiver: one thread that writes what the line carries
// every few milliseconds.
#include "tools/portscan/lib/pty_receiver.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/cli_file.h"

// Shared by the caller and the playing thread. The thread reads master and options without a lock,
// which works because they are set before it starts and left alone until it is joined; only stop
// changes in between.
struct gvm_pty_receiver {
    int master = -1;
    std::string device;
    gvm_pty_receiver_options options;
    std::atomic<bool> stop{false};
    std::thread thread;
};

namespace {

constexpr auto k_tick = std::chrono::milliseconds(2);

// A byte a UART at the wrong rate makes of a stream: anything but letters,
// so no sentence tag can form.
uint8_t junk_byte(std::mt19937& rng) {
    // A letter gets its top bit set, so 'G' (0x47) becomes 0xC7; other bytes pass as drawn.
    auto b = static_cast<uint8_t>(rng());
    return std::isalpha(b) ? static_cast<uint8_t>(b | 0x80) : b;
}

void play(gvm_pty_receiver* r) {
    const std::string& text = r->options.text;
    const uint32_t rate = r->options.rate;
    std::mt19937 rng(r->options.seed);
    // An offset past the end wraps round. The text cannot be empty here, since
    // gvm_pty_receiver_start refuses that.
    size_t pos = r->options.start % text.size();
    uint64_t sent = 0;
    std::vector<uint8_t> chunk;
    const auto t0 = std::chrono::steady_clock::now();
    while (!r->stop.load()) {
        std::this_thread::sleep_for(k_tick);
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
        // Counted from t0 and not per tick, so late wake-ups and rounding do not add up. At 9600,
        // 10 ms give 9.6 and so 9 bytes; the fraction shows up in a later tick.
        uint64_t due = static_cast<uint64_t>(us) * rate / 10 / 1000000;
        if (due <= sent) continue;
        chunk.resize(static_cast<size_t>(due - sent));
        // Read once per chunk, so a reader's change of rate takes effect from the next chunk.
        bool in_step = gvm_pty_slave_rate(r->master) == rate;
        for (uint8_t& b : chunk) {
            b = in_step ? static_cast<uint8_t>(text[pos]) : junk_byte(rng);
            // Moves on under junk too: the log keeps running while the reader is at the wrong
            // rate.
            pos = (pos + 1) % text.size();
        }
        // Nobody reading (slave closed, queue full): the bytes are lost.
        (void)!write(r->master, chunk.data(), chunk.size());
        sent = due;
    }
}

}  // namespace

gvm_pty_receiver* gvm_pty_receiver_start(const gvm_pty_receiver_options& options) {
    if (options.text.empty() || options.rate == 0) return nullptr;
    // Non-blocking, so a full queue makes the write fail at once instead of holding up the thread
    // and its stop.
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m < 0) return nullptr;
    termios t{};
    const char* name = nullptr;
    if (grantpt(m) != 0 || unlockpt(m) != 0 || !(name = ptsname(m)) || tcgetattr(m, &t) != 0) {
        close(m);
        return nullptr;
    }
    // Raw from the start: no echo or line editing before a reader sets it.
    cfmakeraw(&t);
    tcsetattr(m, TCSANOW, &t);
    auto* r = new gvm_pty_receiver;
    r->master = m;
    // Copied into the string, because ptsname returns a static buffer that a later call may
    // overwrite.
    r->device = name;
    r->options = options;
    // Started last, as play reads the fields filled above.
    r->thread = std::thread(play, r);
    return r;
}

const char* gvm_pty_receiver_device(const gvm_pty_receiver* r) { return r ? r->device.c_str() : ""; }

uint32_t gvm_pty_receiver_line_rate(const gvm_pty_receiver* r) { return r ? gvm_pty_slave_rate(r->master) : 0; }

void gvm_pty_receiver_stop(gvm_pty_receiver* r) {
    if (!r) return;
    r->stop.store(true);
    // The thread uses both the descriptor and the struct, so it has to end before either goes.
    r->thread.join();
    close(r->master);
    delete r;
}

bool gvm_read_nmea_log(const std::string& path, std::string* text) {
    std::string whole;
    if (!gvm_cli_file_problem(path, &whole).empty()) return false;
    std::istringstream in(whole);
    text->clear();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '#') continue;
        *text += line;
        // A last line without a newline stays without one, so the text joins straight onto its own
        // start when played round.
        if (!in.eof()) *text += '\n';
    }
    return true;
}
