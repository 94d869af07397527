// The one set of configuration values and display option flags.
#include "hmi/toolkit/config_values.h"

gvm_config& gvm_hmi_config() {
    static gvm_config c;
    return c;
}

gvm_option_flags& gvm_hmi_option_flags() {
    static gvm_option_flags f;
    return f;
}
