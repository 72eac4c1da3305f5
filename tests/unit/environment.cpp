// Builds the engine's global tables once before any unit test runs.
#include <gtest/gtest.h>

#include "uci/startup.h"

using namespace talvek::uci;

namespace {
struct EngineEnvironment : ::testing::Environment {
  void SetUp() override { initGlobalTables(); }
};
const auto* registered = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace
