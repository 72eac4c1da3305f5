// The opponent engine process: handshake replies, line assembly, time-outs, and a stop that
// leaves no child and no descriptor behind.

#include <gtest/gtest.h>

#include <sstream>

#include "match/opponent_engine.h"
#include "match_fixtures.h"
#include "search/thread_count.h"

using namespace talvek::match;
using namespace talvek::search;

namespace {

TEST(OpponentEngine, HandshakeResultsForEachKindOfOpponent) {
  const struct {
    std::string path;
    int status;
    const char* shown;  // expected on the output
  } cases[] = {
      {fixturePath("opponent_split_crlf.sh"), 0, "   id name Split\n"},
      {fixturePath("opponent_no_bestmove.sh"), 0, "   id name Never Moves\n"},
      {fixturePath("opponent_no_readyok.sh"), 5,
       "   id name Never Ready\nmatch: opponent did not answer 'isready'\n"},
      {"/nonexistent/engine", 4, "match: opponent did not answer 'uci'\n"},
  };
  const int descriptors = openDescriptorCount();
  for (const auto& c : cases) {
    OpponentEngine engine(fastTimeouts());
    ASSERT_TRUE(engine.start(c.path)) << c.path;
    std::ostringstream out;
    EXPECT_EQ(engine.handshake(3, out), c.status) << c.path;
    EXPECT_EQ(out.str(), c.shown) << c.path;
    engine.stop();
    EXPECT_TRUE(noChildLeft()) << c.path;
    EXPECT_EQ(openDescriptorCount(), descriptors) << c.path;
  }
  EXPECT_EQ(configured_thread_count(), 3);  // set by the handshakes that got "uciok"
  set_thread_count(0);
}

TEST(OpponentEngine, SplitWritesWithCarriageReturnsBecomeWholeLines) {
  OpponentEngine engine(fastTimeouts());
  ASSERT_TRUE(engine.start(fixturePath("opponent_split_crlf.sh")));
  engine.send("uci");
  std::string line;
  std::vector<std::string> lines;
  for (int tries = 0; tries < 50 && lines.size() < 2; ++tries)
    if (engine.read_line(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"id name Split", "uciok"}));
  engine.send("isready");
  EXPECT_TRUE(engine.wait_ready());
}

TEST(OpponentEngine, SilenceAndDeathShowAsTimeouts) {
  OpponentEngine engine(fastTimeouts());
  ASSERT_TRUE(engine.start(fixturePath("opponent_no_bestmove.sh")));
  std::string line;
  EXPECT_FALSE(engine.read_line(line));  // nothing sent, nothing comes
  engine.send("go movetime 10");
  EXPECT_FALSE(engine.read_line(line));
  EXPECT_TRUE(engine.running());

  engine.send("quit");  // the child exits; its closed output ends the reader
  for (int tries = 0; tries < 100 && engine.running(); ++tries) engine.read_line(line);
  EXPECT_FALSE(engine.running());
  engine.send("isready");  // writing to the dead child must not end this process
  EXPECT_FALSE(engine.wait_ready());
}

TEST(OpponentEngine, StopIsSafeInEveryState) {
  const int descriptors = openDescriptorCount();
  {
    OpponentEngine never;  // never started
    never.stop();
  }
  {
    OpponentEngine twice(fastTimeouts());
    ASSERT_TRUE(twice.start(fixturePath("opponent_no_bestmove.sh")));
    twice.stop();
    twice.stop();
    // A stopped engine can be started again, as the games host does after a crash.
    ASSERT_TRUE(twice.start(fixturePath("opponent_no_bestmove.sh")));
    std::ostringstream out;
    EXPECT_EQ(twice.handshake(1, out), 0);
  }  // the destructor stops the restarted child
  EXPECT_TRUE(noChildLeft());
  EXPECT_EQ(openDescriptorCount(), descriptors);
  set_thread_count(0);
}

TEST(OpponentEngine, StartFailsCleanlyWhenNoPipeCanBeMade) {
  const int descriptors = openDescriptorCount();
  for (int freeSlots : {1, 3}) {  // no first pipe; a first pipe but no second
    OpponentEngine engine(fastTimeouts());
    withDescriptorsLeft(freeSlots, [&] {
      EXPECT_FALSE(engine.start(fixturePath("opponent_no_bestmove.sh"))) << freeSlots;
    });
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(openDescriptorCount(), descriptors) << freeSlots;
  }
  EXPECT_TRUE(noChildLeft());
}

}  // namespace
