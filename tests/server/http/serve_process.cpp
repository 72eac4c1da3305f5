/*
 * Runs the server binary as a child process so that tests can read its output, list its children
 * and stop it. The constructor spawns it with port 0, collects stdout and stderr until the banner
 * appears, and takes the real port from the address in the banner. terminate() signals the
 * process, drains the pipe and reaps it; the destructor calls it when the test has not.
 */
#include "serve_process.h"

#include "engine_process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what arrives until `done` says enough, the pipe closes, or the time is up.
template <typename Done>
std::string readUntil(int fd, int timeoutMs, Done done) {
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (!done(text) && Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    // Waiting in slices of 50 ms brings the loop back to the deadline check even when the pipe
    // stays silent.
    if (poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& args) {
  std::vector<std::string> all{"--serve", "--port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  // stdin stays open: the server must not take its end for a reason to stop.
  const ChildProcess child = spawnProcess(TALVEK_BINARY, all, "", {}, true);
  pid_ = child.pid;
  input_ = child.toChild;
  output_ = child.fromChild;
  banner_ = readUntil(output_, 10000, [](const std::string& text) {
    return text.find("/ in a browser") != std::string::npos;
  });
  std::smatch match;
  if (std::regex_search(banner_, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/)")))
    port_ = std::stoi(match[1]);
}

ServeProcess::~ServeProcess() {
  if (pid_ > 0) terminate();
}

std::vector<int> ServeProcess::children() const {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself hold spaces or ')', so the fields count from the last
    // one: "42 (a b) S 7" gives state S and parent 7.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int parent;
    rest >> state >> parent;
    if (parent == pid_ && state != 'Z') found.push_back(pid);
  }
  closedir(proc);
  return found;
}

int ServeProcess::terminate(int timeoutMs) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  // The predicate is never satisfied, so this reads until the pipe closes or the time is up.
  // Draining before waiting keeps a server that still writes from blocking on a full pipe.
  rest_ = readUntil(output_, timeoutMs, [](const std::string&) { return false; });
  close(output_);
  close(input_);
  const int status = waitExit(pid_, timeoutMs);
  pid_ = -1;
  return status;
}

bool processAlive(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}
