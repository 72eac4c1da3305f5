#pragma once
// A test fixture holding one engine session driven over UCI, with the reading helpers the
// black-box tests of a long conversation share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

class UciSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
  }
  // Every line the command prints, read up to the "readyok" of an "isready" sent after it.
  std::vector<std::string> reply(const std::string& command) {
    engine.send(command);
    engine.send("isready");
    std::vector<std::string> lines = engine.readUntil("readyok", 30000);
    EXPECT_FALSE(lines.empty()) << command;
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
  // The lines of one search, "bestmove" last.
  std::vector<std::string> search(const std::string& go) {
    engine.send(go);
    return engine.readUntil("bestmove", 60000);
  }
  static std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
      if (startsWith(line, prefix)) return line;
    return "";
  }

  EngineSession engine;
};
