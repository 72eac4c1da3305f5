#pragma once
// `talvek --serve` started as a user would, on a free loopback port, and stopped by SIGTERM.

#include <string>
#include <vector>

class ServeProcess {
 public:
  // Starts the server with the extra arguments and waits for its "open http://..." line.
  explicit ServeProcess(const std::vector<std::string>& args = {});
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  int port() const { return port_; }
  const std::string& banner() const { return banner_; }
  // The process ids of the server's children (its engines).
  std::vector<int> children() const;
  // Sends SIGTERM and waits; the exit status, or -1 when it did not end in time. The output
  // after the banner is kept in `rest`.
  int terminate(int timeoutMs = 10000);
  const std::string& rest() const { return rest_; }

 private:
  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string rest_;
  int port_ = -1;
  std::string banner_;
};

// True while a process with this id exists and is not a zombie.
bool processAlive(int pid);
