#include "serve_process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Starts talvek with its output on a pipe; the read end is returned in `output`.
int spawn(const std::vector<std::string>& args, int& output) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(TALVEK_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TALVEK_BINARY, argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  output = pipeFds[0];
  return pid;
}

// Reads what arrives until `done` says enough, the pipe closes, or the time is up.
template <typename Done>
std::string readUntil(int fd, int timeoutMs, Done done) {
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (!done(text) && Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

int waitExit(int pid, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& args) {
  std::vector<std::string> all{"--serve", "--port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  pid_ = spawn(all, output_);
  if (pid_ < 0) return;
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
  rest_ = readUntil(output_, timeoutMs, [](const std::string&) { return false; });
  close(output_);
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
