// The bench: its node count at a fixed depth is the search's fingerprint. A change that alters
// the search updates BENCH_NODES in the same commit (docs/development.md, "The bench").

#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"

namespace {

// One thread, the default Hash of 32 MiB, each position from an empty table.
const std::string BENCH_DEPTH = "10";
const std::string BENCH_NODES = "3289697";

TEST(Bench, NodeCountIsTheSearchFingerprint) {
  const ProcessResult cli = runEngine({"--bench", BENCH_DEPTH}, "", 300000);
  ASSERT_EQ(cli.exitStatus, 0) << cli.output;
  const auto cliLines = splitLines(cli.output);
  ASSERT_FALSE(cliLines.empty());
  EXPECT_EQ(cliLines.back(), "Bench: " + BENCH_NODES)
      << "the search changed: if on purpose, update BENCH_NODES in this commit\n"
      << cli.output;

  // The same count from the UCI command, also after a search has filled the table and the
  // histories, and with helper threads configured: the bench always runs one thread.
  const ProcessResult uci = runEngine(
      {}, "setoption name Threads value 3\nposition startpos\ngo depth 8\nbench " + BENCH_DEPTH +
              "\nbench " + BENCH_DEPTH + "\nquit\n",
      300000);
  ASSERT_EQ(uci.exitStatus, 0) << uci.output;
  const auto lines = splitLines(uci.output);
  int counts = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!startsWith(lines[i], "info string bench ")) continue;
    ++counts;
    EXPECT_EQ(field(lines[i], "nodes"), BENCH_NODES) << lines[i];
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1], "Bench: " + BENCH_NODES);
  }
  EXPECT_EQ(counts, 2) << uci.output;
  EXPECT_EQ(lines.back(), "Bench: " + BENCH_NODES);
}

}  // namespace
