// The program hands the screen table and the hook records to the lower
// layers at the start of every run; the screen, widget and shell tests
// drive them without a run, so they do it once before their tests.
#include <gtest/gtest.h>

#include "shell/start/shell_state.h"

namespace {
class LayerHooks : public ::testing::Environment {
  public:
    void SetUp() override { gvm_hmi_install_layer_hooks(); }
};
const ::testing::Environment* const k_layer_hooks = ::testing::AddGlobalTestEnvironment(new LayerHooks);
}  // namespace
