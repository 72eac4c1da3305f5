/*
 * Turns the words after --serve into checked options, finds the page's folder and runs the HTTP
 * server until a stop signal or a socket failure. Control passes from runServeOption through
 * parseServeOptions and findWebFolder to serve, which prepares signals, registries, routes and
 * port in that order before it listens. A failed parse, folder search, route set-up or bind prints
 * a message and returns a nonzero status.
 */
#include "server/serve_command.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "bots/data_dir.h"
#include "server/game_registry.h"
#include "server/http_api.h"
#include "server/review_registry.h"

namespace talvek::server {

using namespace bots;

namespace {

constexpr int MAX_GAMES_LIMIT = 64;
constexpr int MAX_REVIEWS_LIMIT = 16;

// stol throws on text without a number or beyond a long's range, but stops quietly at trailing
// characters, so the used length is compared: "8080x" uses 4 of 5 and fails. On failure value
// keeps what it held.
bool readInt(const std::string& text, int low, int high, int& value) {
  try {
    size_t used = 0;
    const long parsed = std::stol(text, &used);
    if (used != text.size() || parsed < low || parsed > high) return false;
    value = int(parsed);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The folder holding index.html under the data directory; empty when there is none.
std::string findWebFolder() {
  // sizeof counts the literal's closing NUL, so 12 - 1 = 11 characters come off:
  // "/x/web/index.html" becomes "/x/web".
  const std::string index = findDataFile("web/index.html");
  return index.empty() ? std::string() : index.substr(0, index.size() - sizeof "/index.html" + 1);
}

// Serves until SIGINT or SIGTERM. The signals are blocked in every thread and taken by one
// waiting thread, so stopping happens outside a signal handler.
int serve(const ServeOptions& options, const std::string& webDir, std::ostream& out) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, so it must be set before anything below starts one; a thread
  // with the signals unblocked could let SIGTERM end the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A browser that goes away in the middle of an answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  RegistrySettings settings;
  settings.maxGames = options.maxGames;
  settings.idleMs = int64_t(options.idleSeconds) * 1000;
  // Each game's engine is this very build.
  settings.engine.path = runningExecutablePath("/proc/self/exe");
  // Both registries are declared before the server and so are destroyed after it.
  GameRegistry games(settings);
  ReviewRegistrySettings reviewSettings;
  reviewSettings.maxRunning = options.maxReviews;
  reviewSettings.engine = settings.engine;
  ReviewRegistry reviews(reviewSettings);
  httplib::Server server;
  if (!installRoutes(server, games, reviews, webDir, isLoopbackHost(options.host))) {
    out << "serve: cannot serve the web folder " << webDir << std::endl;
    return 1;
  }
  // Binding is separate from listening so that the real port, chosen by the system for port 0, is
  // known when the address is printed.
  const int port = options.port == 0
                       ? server.bind_to_any_port(options.host)
                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port < 0) {
    out << "serve: cannot listen on " << options.host << " port " << options.port << std::endl;
    return 1;
  }
  if (!isLoopbackHost(options.host))
    out << "warning: listening on " << options.host
        << ", so other machines can reach the page; it has no login" << std::endl;
  // A URL needs brackets around an IPv6 address to set its colons apart from the port's: "::1" is
  // shown as "[::1]".
  const std::string shownHost =
      options.host.find(':') != std::string::npos ? '[' + options.host + ']' : options.host;
  out << "Talvek play page: open http://" << shownHost << ':' << port
      << "/ in a browser (Ctrl-C stops the server)" << std::endl;

  // Started only after the early returns, because destroying a joinable thread terminates the
  // process. Its stop() call makes listen_after_bind return.
  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
  });
  server.listen_after_bind();
  // The listener also ends without a signal when its socket fails; wake the waiter then.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  out << "serve: stopped" << std::endl;
  return 0;
}

}  // namespace

std::optional<ServeOptions> parseServeOptions(int argc, char** argv, int first,
                                              std::string& error) {
  ServeOptions options;
  // Words are read in pairs, and a repeated option keeps its last value.
  for (int i = first; i < argc; i += 2) {
    const std::string name = argv[i] ? argv[i] : "";
    if (i + 1 >= argc || !argv[i + 1]) {
      error = "serve: " + name + " needs a value";
      return std::nullopt;
    }
    const std::string value = argv[i + 1];
    bool valid = true;
    if (name == "--port")
      valid = readInt(value, 0, 65535, options.port);
    else if (name == "--host")
      options.host = value, valid = !value.empty();
    else if (name == "--max-games")
      valid = readInt(value, 1, MAX_GAMES_LIMIT, options.maxGames);
    else if (name == "--max-reviews")
      valid = readInt(value, 1, MAX_REVIEWS_LIMIT, options.maxReviews);
    else if (name == "--idle-seconds")
      valid = readInt(value, 1, 7 * 24 * 3600, options.idleSeconds);
    else {
      error = "serve: unknown option " + name;
      return std::nullopt;
    }
    if (!valid) {
      error = "serve: bad value for " + name + ": " + value;
      return std::nullopt;
    }
  }
  return options;
}

bool isLoopbackHost(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return ntohl(address.s_addr) >> 24 == 127;
  return host == "localhost" || host == "::1";
}

// Status 2 means bad options and 1 a missing folder or failed start.
int runServeOption(int argc, char** argv, std::ostream& out) {
  if (argc < 2 || !argv[1] || std::string(argv[1]) != "--serve") return -1;
  std::string error;
  const auto options = parseServeOptions(argc, argv, 2, error);
  if (!options) {
    out << error << std::endl;
    return 2;
  }
  const std::string webDir = findWebFolder();
  if (webDir.empty()) {
    out << "serve: cannot find the web folder (data/web beside the executable)" << std::endl;
    return 1;
  }
  return serve(*options, webDir, out);
}

}  // namespace talvek::server
