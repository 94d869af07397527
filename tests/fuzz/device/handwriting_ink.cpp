// libFuzzer target: ink through the recogniser stand-in's stroke step and
// recognition.  The input is points (x, y as two bytes each) with a maximum
// in its first byte; the ink is ended as the program ends it.  The stroke
// step keeps at most 64 points a stroke plus its end, the answer at most
// the maximum asked; nothing is read past the ink's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/customer/input_libraries_abi.h"

extern "C" {
int32_t GetRAMSize();
int32_t HWRInitialize(void* work, int32_t, int32_t, int32_t);
const gvm_hwr_point* POS(void* work, const gvm_hwr_point* stroke);
const int16_t* SUB(void* work, int32_t sets, int32_t max, const gvm_hwr_point* ink);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The recogniser stays for the process (never destroyed, so that it
    // is still reachable when the leak check runs at exit).
    static std::vector<uint8_t>& work = *[] {
        auto* w = new std::vector<uint8_t>(static_cast<size_t>(GetRAMSize()) + 1);
        HWRInitialize(w->data(), 0, 0, 0);
        return w;
    }();
    if (size < 1) return 0;
    const int max = static_cast<int8_t>(data[0]);
    std::vector<gvm_hwr_point> ink;
    for (size_t i = 1; i + 4 <= size && ink.size() < 1024; i += 4)
        ink.push_back(
            {static_cast<int16_t>(data[i] | data[i + 1] << 8), static_cast<int16_t>(data[i + 2] | data[i + 3] << 8)});
    ink.push_back({GVM_HWR_STROKE_END, GVM_HWR_STROKE_END});
    ink.push_back({GVM_HWR_INK_END, GVM_HWR_INK_END});
    for (size_t start = 0; start < ink.size(); ++start) {
        if (start > 0 && ink[start - 1].x != GVM_HWR_STROKE_END) continue;
        const gvm_hwr_point* kept = POS(work.data(), &ink[start]);
        int n = 0;
        while (kept && kept[n].x != GVM_HWR_STROKE_END) {
            if (++n > GVM_HWR_STROKE_POINTS) __builtin_trap();
        }
    }
    const int16_t* answer = SUB(work.data(), GVM_HWR_ALL_SETS, max, ink.data());
    if (!answer || answer[0] < 0 || answer[0] > GVM_HWR_MAX_ANSWER || (max >= 0 && answer[0] > max)) __builtin_trap();
    return 0;
}
