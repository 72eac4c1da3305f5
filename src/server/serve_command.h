#pragma once
// "talvek --serve": the play page's web server on the command line.

#include <optional>
#include <ostream>
#include <string>

namespace talvek::server {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  int maxGames = 8;
  int maxReviews = 2;
  int idleSeconds = 600;
};

// Reads the words after "--serve"; nullopt with a one-line reason for anything unknown or
// out of range.
std::optional<ServeOptions> parseServeOptions(int argc, char** argv, int first, std::string& error);
// True for addresses that only this machine can reach.
bool isLoopbackHost(const std::string& host);
// Runs the server when argv[1] is "--serve" and returns its exit status; -1 otherwise.
int runServeOption(int argc, char** argv, std::ostream& out);

}  // namespace talvek::server
