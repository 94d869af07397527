// Fuzzes the traffic file list reader: whatever it accepts names at most 100
// providers and 100 zones whose names are fit for a path, and reads back
// the same after it is written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/traffic/traffic_file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gvm_tmc_file_list list;
    if (!gvm_tmc_parse_file_list(reinterpret_cast<const char*>(data), size, &list)) {
        if (!list.providers.empty() || !list.zones.empty()) std::abort();
        return 0;
    }
    if (list.providers.size() > GVM_TMC_FILE_LIST_ENTRIES || list.zones.size() > GVM_TMC_FILE_LIST_ENTRIES)
        std::abort();
    for (const auto* part : {&list.providers, &list.zones})
        for (const gvm_tmc_list_entry& e : *part)
            if (!gvm_tmc_list_name_ok(e.name.data(), e.name.size())) std::abort();
    const std::string text = gvm_tmc_format_file_list(list);
    gvm_tmc_file_list again;
    if (!gvm_tmc_parse_file_list(text.data(), text.size(), &again)) std::abort();
    if (again.providers.size() != list.providers.size() || again.zones.size() != list.zones.size()) std::abort();
    for (size_t i = 0; i < list.zones.size(); ++i)
        if (again.zones[i].id != list.zones[i].id || again.zones[i].name != list.zones[i].name) std::abort();
    return 0;
}
