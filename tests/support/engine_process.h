#pragma once
// Runs the real talvek binary as a child process, the way a GUI does, for black-box tests.

#include <string>
#include <vector>

struct ProcessResult {
  std::string output;
  int exitStatus = -1;  // -1 when the process did not exit normally in time
  bool timedOut = false;  // still running at the time limit, and killed
};

// Starts the engine with the arguments, writes the whole input to its stdin, closes it, and
// collects stdout until exit (killed after timeoutMs).
ProcessResult runEngine(const std::vector<std::string>& args, const std::string& input,
                        int timeoutMs = 60000, const std::string& workingDir = "");

// The same for any program: a name without a slash is looked up in PATH as a GUI's launcher
// would, after the environment changes ("NAME=value" sets, a bare "NAME" unsets) are made.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, int timeoutMs, const std::string& workingDir,
                         const std::vector<std::string>& environment);

// An interactive session: send lines and wait for expected output.
class EngineSession {
 public:
  explicit EngineSession(const std::vector<std::string>& args = {});
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  void send(const std::string& line);
  // Reads lines until one starts with `prefix`; returns every line read (the match last).
  // Empty result on timeout or end of output.
  std::vector<std::string> readUntil(const std::string& prefix, int timeoutMs = 30000);
  // Closes stdin and waits for the exit status (-1 on timeout or abnormal end).
  int finish(int timeoutMs = 30000);

 private:
  bool readLine(std::string& line, int timeoutMs);
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

// A started child: its id, the write end of its stdin and the read end of its stdout.
struct ChildProcess {
  int pid = -1;
  int toChild = -1;
  int fromChild = -1;
};
// Forks the program with pipes on stdin and stdout (stderr too when mergeStderr, else left
// alone), after the environment changes and the change of directory runProgram describes.
ChildProcess spawnProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workingDir = "",
                          const std::vector<std::string>& environment = {},
                          bool mergeStderr = false);
// Waits until the child exits or timeoutMs passes, then kills it: the exit status, or -1 when
// it ended abnormally or had to be killed (then also *timedOut = true).
int waitExit(int pid, int timeoutMs, bool* timedOut = nullptr);

std::vector<std::string> splitLines(const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
// The word following `key` in a line, or "" when absent.
std::string field(const std::string& line, const std::string& key);
