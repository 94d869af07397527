#pragma once
// Steps files of the screen test runner: one command a line, '#' at the
// start of a line or after a blank begins a comment.
//
//   tap B | press B MS             button B of the button array, at its centre
//   pen X Y | drag X Y X Y [X Y]... MS   raw pixels (a stroke through the points)
//   hold X Y MS                    the pen held MS ms at raw pixels, not moved
//   tap-map X Y                    a map point through the screen's view
//   key K | type TEXT | wait MS | frame NAME
//   expect-screen ID [CALLER PARAM]   CALLER and PARAM may be '-' (any)
//   open ID CALLER PARAM           the screen's enter-from, then it is current
//   car X Y HEADING KMH            the car as positioning publishes it
//   gps LOG | send TEXT
//   traffic HOST:PORT [no-fix]      the traffic server of the run (no-fix: it works without a fix)
//   receiver LOG PORT RATE         a receiver playing LOG on COM<PORT> at RATE, the other ports absent
//   config FIELD VALUE | preset KIND ARGS... (presets.h)   before a run's first input
//   restart
//   rotate DEG                     the display turned to 0, 90, 180 or 270 degrees
#include <cstdint>
#include <string>
#include <vector>

namespace screens {

enum class step_word {
    tap,
    press,
    pen,
    hold,
    drag,
    tap_map,
    key,
    type,
    wait,
    frame,
    expect_screen,
    open,
    car,
    gps,
    traffic,
    receiver,
    send,
    config,
    preset,
    restart,
    rotate,
};

// `-` in expect-screen.
constexpr int64_t k_any = INT64_MIN;

struct step {
    int line = 0;
    step_word word = step_word::wait;
    std::vector<int64_t> n;          // the numbers, in order
    std::string text;                // key name, frame name, TEXT, LOG, config value, HOST:PORT
    std::vector<std::string> words;  // preset: the kind, then its words
    uint32_t key = 0;                // key: the virtual key
};

struct steps_file {
    std::string name;  // as errors name it
    std::string dir;   // folder of the file: where gps logs are found
    std::vector<step> steps;
};

// Reads steps text; false with "NAME:LINE: reason" in *error.
bool read_steps(const std::string& text, const std::string& name, steps_file* out, std::string* error);
// Reads a steps file (at most 1 MiB).
bool read_steps_file(const std::string& path, steps_file* out, std::string* error);

// The step's word as written ("tap-map").
const char* step_word_name(step_word w);
// The step as one line of text, normalised.
std::string step_text(const step& s);
// True for the words that set up a run: config, preset, gps, traffic,
// receiver.
bool is_setup_word(step_word w);

}  // namespace screens
