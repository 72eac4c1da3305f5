#pragma once
// Scripted fake opponents under tests/fixtures and checks that a child process left nothing
// behind.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "match/opponent_engine.h"

inline std::string fixturePath(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name)
      .string();
}

// Short waits so a failing opponent costs milliseconds, not the shipped half minute.
inline talvek::match::OpponentTimeouts fastTimeouts() {
  talvek::match::OpponentTimeouts timeouts;
  timeouts.lineMs = 20;
  timeouts.readyMs = 300;
  timeouts.uciMs = 500;
  timeouts.moveGraceMs = 300;
  return timeouts;
}

inline int openDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// True when this process has no child left, running or unreaped.
inline bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Runs `body` while this process can open only `freeSlots` more descriptors.
inline void withDescriptorsLeft(int freeSlots, const std::function<void()>& body) {
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  int fd = 0;
  for (int found = 0; found <= freeSlots; ++fd)
    if (fcntl(fd, F_GETFD) == -1) ++found;
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(fd - 1);  // the (freeSlots + 1)-th free number is out of reach
  setrlimit(RLIMIT_NOFILE, &tight);
  body();
  setrlimit(RLIMIT_NOFILE, &saved);
}
