/*
 * Starts programs with pipes on their stdin and stdout and offers two ways to drive them.
 * runProgram() is for a single exchange: it feeds the input, collects the output and waits for the
 * exit under one deadline. EngineSession keeps the engine open for a talk line by line and holds
 * unread bytes between calls. Both rest on spawnProcess(), whose caller owns the two descriptors
 * and has to reap the child, for which waitExit() is there.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// A steady clock, so that a change of the system time cannot move a deadline.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ChildProcess spawnProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workingDir,
                          const std::vector<std::string>& environment, bool mergeStderr) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  const int pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (mergeStderr) dup2(out[1], 2);
    // The child drops the original descriptors. If it kept in[1], its own stdin would never reach
    // its end.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    // "NAME=value" sets a variable, a bare "NAME" removes it.
    for (const std::string& change : environment) {
      const size_t equals = change.find('=');
      if (equals == std::string::npos)
        unsetenv(change.c_str());
      else
        setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    // execvp wants pointers to writable text, so the arguments are copied. The copies must not
    // change once their addresses are in argv.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(name.c_str(), argv.data());
    _exit(127);
  }
  // The parent lets go of the child's ends. With out[1] still open here, reading would never see
  // the end of the output.
  close(in[0]);
  close(out[1]);
  // Writing to a child that has gone now fails with an error instead of killing the test program.
  // The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  return {pid, in[1], out[0]};
}

int waitExit(int pid, int timeoutMs, bool* timedOut) {
  const long long deadline = nowMs() + timeoutMs;
  int status = 0;
  while (true) {
    const int r = waitpid(pid, &status, WNOHANG);
    // The exit code counts only for a normal exit; death by a signal gives -1, as do a failed wait
    // and a timeout. `timedOut` tells the last one apart.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (nowMs() > deadline) {
      if (timedOut) *timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(1000);
  }
}

ProcessResult runEngine(const std::vector<std::string>& args, const std::string& input,
                        int timeoutMs, const std::string& workingDir) {
  return runProgram(TALVEK_BINARY, args, input, timeoutMs, workingDir, {});
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, int timeoutMs, const std::string& workingDir,
                         const std::vector<std::string>& environment) {
  const ChildProcess child = spawnProcess(program, args, workingDir, environment);
  const int pid = child.pid, toChild = child.toChild, fromChild = child.fromChild;
  const long long deadline = nowMs() + timeoutMs;
  ProcessResult result;
  size_t written = 0;
  // A blocking write of a large input could hang while the child is itself stuck writing output
  // that nobody reads.
  fcntl(toChild, F_SETFL, O_NONBLOCK);
  bool inputOpen = true;
  if (input.empty()) {
    close(toChild);
    inputOpen = false;
  }
  while (nowMs() < deadline) {
    // poll() ignores a negative descriptor, so a closed input simply drops out of the wait.
    pollfd fds[2] = {{fromChild, POLLIN, 0}, {inputOpen ? toChild : -1, POLLOUT, 0}};
    if (poll(fds, 2, 50) < 0) break;
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(toChild, input.data() + written, input.size() - written);
      if (n > 0) written += size_t(n);
      if (n < 0 || written == input.size()) {
        // Closing the pipe is what tells the child that its input has ended.
        close(toChild);
        inputOpen = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char chunk[65536];
      const ssize_t n = read(fromChild, chunk, sizeof chunk);
      if (n <= 0) break;
      result.output.append(chunk, size_t(n));
    }
  }
  if (inputOpen) close(toChild);
  close(fromChild);
  // The wait gets only what is left of the deadline, and at 0 waitExit() still looks once before
  // it kills.
  result.exitStatus = waitExit(pid, int(std::max(0LL, deadline - nowMs())), &result.timedOut);
  return result;
}

EngineSession::EngineSession(const std::vector<std::string>& args) {
  const ChildProcess child = spawnProcess(TALVEK_BINARY, args);
  pid_ = child.pid;
  toChild_ = child.toChild;
  fromChild_ = child.fromChild;
}

EngineSession::~EngineSession() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  // finish() sets pid_ to -1 after reaping, so only a session that was not finished is killed
  // here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void EngineSession::send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(toChild_, text.data(), text.size()) < 0) return;
}

bool EngineSession::readLine(std::string& line, int timeoutMs) {
  const long long deadline = nowMs() + timeoutMs;
  while (true) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      // What follows the newline stays in buffer_ for the next call, as one read may bring several
      // lines.
      buffer_.erase(0, end + 1);
      return true;
    }
    const long long left = deadline - nowMs();
    if (left <= 0) return false;
    pollfd fd{fromChild_, POLLIN, 0};
    if (poll(&fd, 1, int(left)) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, size_t(n));
  }
}

std::vector<std::string> EngineSession::readUntil(const std::string& prefix, int timeoutMs) {
  std::vector<std::string> lines;
  const long long deadline = nowMs() + timeoutMs;
  std::string line;
  // At least 1 ms is passed on, and lines already buffered are returned without looking at the
  // time.
  while (readLine(line, int(std::max(1LL, deadline - nowMs())))) {
    lines.push_back(line);
    if (startsWith(line, prefix)) return lines;
  }
  // Without a match the lines read so far are dropped; on success the last one is the match.
  return {};
}

int EngineSession::finish(int timeoutMs) {
  // The end of its input is the engine's cue to exit; waitExit() kills it if it does not.
  close(toChild_);
  toChild_ = -1;
  const int status = waitExit(pid_, timeoutMs);
  pid_ = -1;
  return status;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal and does not throw.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Returns the word after the first `key`: with "black_samples" the line "white_samples 4
// black_samples 3" gives "3". It is empty when the key is absent or comes last.
std::string field(const std::string& line, const std::string& key) {
  std::istringstream words(line);
  std::string word;
  while (words >> word)
    if (word == key && words >> word) return word;
  return "";
}
