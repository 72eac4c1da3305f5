#include "match/opponent_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "search/thread_count.h"

namespace talvek::match {

using namespace search;

namespace {

using Clock = std::chrono::steady_clock;

// How often the reader looks at the running flag while the child is silent: a child that
// left a grandchild holding its output pipe must not keep the reader (and stop) waiting.
constexpr int READER_POLL_MS = 50;

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void execChild(const char* path, int inputRead, int outputWrite) {
  dup2(inputRead, STDIN_FILENO);
  dup2(outputWrite, STDOUT_FILENO);
  dup2(outputWrite, STDERR_FILENO);
  if (inputRead > STDERR_FILENO) close(inputRead);
  if (outputWrite > STDERR_FILENO) close(outputWrite);
  // The parent ignores SIGPIPE; the opponent gets the usual default back.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
  // A parent that waits for its own signals blocks them; the opponent must still get them.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>(path), nullptr};
  execv(path, argv);
  _exit(127);
}

}  // namespace

OpponentEngine::OpponentEngine(const OpponentTimeouts& timeouts) : timeouts_(timeouts) {}

OpponentEngine::~OpponentEngine() { stop(); }

bool OpponentEngine::start(const std::string& path) {
  stop();
  lines_.clear();
  // Writing to a child that died must fail with EPIPE instead of ending this process.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  // Close-on-exec keeps these pipes out of every other child this process starts; dup2 in
  // the child clears the flag on the copies that become its standard streams.
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
    return false;
  }
  if (pid == 0) execChild(path.c_str(), input[0], output[1]);

  close(input[0]);
  close(output[1]);
  pid_ = pid;
  toChild_ = input[1];
  fromChild_ = output[0];
  running_.store(true);
  reader_ = std::thread([this] { readLoop(); });
  return true;
}

void OpponentEngine::readLoop() {
  std::string carry;
  char buffer[4096];
  while (running_.load()) {
    pollfd waiting = {fromChild_, POLLIN, 0};
    const int ready = poll(&waiting, 1, READER_POLL_MS);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(fromChild_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    carry.append(buffer, size_t(n));
    size_t begin = 0;
    for (size_t end; (end = carry.find('\n', begin)) != std::string::npos; begin = end + 1) {
      std::string line = carry.substr(begin, end - begin);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      {
        std::lock_guard guard(lock_);
        lines_.push_back(std::move(line));
      }
      ready_.notify_all();
    }
    carry.erase(0, begin);
  }
  running_.store(false);
  ready_.notify_all();
}

void OpponentEngine::send(const std::string& line) {
  if (toChild_ < 0) return;
  const std::string text = line + '\n';
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(toChild_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += size_t(n);
  }
}

bool OpponentEngine::read_line(std::string& out) {
  // Waits out the whole time-out even after the child has gone: callers poll until their
  // own deadlines, and returning at once would make them spin.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.lineMs);
  std::unique_lock guard(lock_);
  if (!ready_.wait_until(guard, deadline, [this] { return !lines_.empty(); })) return false;
  out = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

bool OpponentEngine::wait_ready() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.readyMs);
  std::string line;
  while (Clock::now() < deadline) {
    if (read_line(line)) {
      if (line == "readyok") return true;
    } else if (!running()) {
      return false;  // the engine is gone and said everything it had to say
    }
  }
  return false;
}

bool OpponentEngine::uci_exchange(std::ostream& out) {
  send("uci");
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.uciMs);
  std::string line;
  while (Clock::now() < deadline) {
    if (!read_line(line)) {
      if (!running()) return false;  // a program that could not start or died at once
      continue;
    }
    if (line.starts_with("id name")) out << "   " << line << '\n' << std::flush;
    if (line == "uciok") return true;
  }
  return false;
}

int OpponentEngine::handshake(int our_threads, std::ostream& out) {
  if (!uci_exchange(out)) {
    out << "match: opponent did not answer 'uci'" << std::endl;
    return 4;
  }
  send("setoption name Threads value 1");
  send("setoption name Hash value 64");
  send("setoption name Move Overhead value 30");
  set_thread_count(our_threads);
  send("isready");
  if (!wait_ready()) {
    out << "match: opponent did not answer 'isready'" << std::endl;
    return 5;
  }
  return 0;
}

void OpponentEngine::stop() {
  running_.store(false);
  ready_.notify_all();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  // The reader still polls the output pipe, so it is joined before the pipes close.
  if (reader_.joinable()) reader_.join();
  closeIfOpen(toChild_);
  closeIfOpen(fromChild_);
}

}  // namespace talvek::match
