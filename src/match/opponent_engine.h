#pragma once
// An outside UCI engine run as a child process: its standard input and output on pipes, its
// output read by a background thread into a queue of lines, and the UCI handshake.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace talvek::match {

// How long the match waits for the opponent. Tests shorten them; the defaults are the shipped
// values.
struct OpponentTimeouts {
  int lineMs = 500;        // one read_line
  int readyMs = 30000;     // "readyok" after "isready"
  int uciMs = 60000;       // "uciok" after "uci"
  int moveGraceMs = 15000;  // beyond the opponent's move time before its move counts as lost
};

class OpponentEngine {
 public:
  explicit OpponentEngine(const OpponentTimeouts& timeouts = {});
  ~OpponentEngine();
  OpponentEngine(const OpponentEngine&) = delete;
  OpponentEngine& operator=(const OpponentEngine&) = delete;

  // Starts the program at `path` with no arguments. A program that cannot be executed still
  // starts (its child exits with 127) and shows up as a handshake time-out.
  bool start(const std::string& path);
  // Writes the line and a line feed in one write; a dead child is noticed by time-outs only.
  void send(const std::string& line);
  // The oldest queued line; false when none arrives within the line time-out.
  bool read_line(std::string& out);
  // Waits for "readyok", discarding other lines.
  bool wait_ready();
  // Sends "uci" and waits for "uciok", showing "id name" lines on `out`; false on time-out.
  bool uci_exchange(std::ostream& out);
  // The match's handshake: the UCI exchange, the fixed options, our own search threads.
  // 0 on success, 4 when "uciok" does not come, 5 when "readyok" does not.
  int handshake(int our_threads, std::ostream& out);
  // Kills and reaps the child, joins the reader and closes the pipes; safe to call twice.
  void stop();

  // True while the child's output is open (false once it died or closed its output).
  bool running() const { return running_.load(); }
  // The child's process id; -1 when none runs.
  int pid() const { return pid_; }
  const OpponentTimeouts& timeouts() const { return timeouts_; }

 private:
  void readLoop();

  OpponentTimeouts timeouts_;
  std::thread reader_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace talvek::match
