/*
 * Reads the command line, binds the service, announces its origin and then blocks in serve.
 * Binding comes before the announcement, so a launcher that reads the line can connect to a port
 * that is already taken. The exit code is 2 for bad arguments, 1 when binding fails and 0 once
 * serve returns.
 */
#include "service.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: rirozu-local-service --port <n> [--control] [--draft-step-ms <ms>] [--exit-on-stdin-close]\n"
               "  --port 0 picks a free port; the first line on stdout names the origin.\n");
}

std::optional<int> number(const char* text, int min, int max) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Empty text and trailing characters are refused: "8080" passes, "8080x" does not. strtol clamps
  // huge numbers, which then fail the range check.
  if (!*text || *end || v < min || v > max) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  rirozu::local::ServiceOptions options;
  bool portGiven = false;
  bool exitOnStdinClose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value fails this test and ends in the usage branch.
    if (arg == "--port" && i + 1 < argc) {
      const auto v = number(argv[++i], 0, 65535);
      if (!v) return usage(), 2;
      options.port = *v;
      portGiven = true;
    } else if (arg == "--draft-step-ms" && i + 1 < argc) {
      const auto v = number(argv[++i], 0, 600000);
      if (!v) return usage(), 2;
      options.draftStepMs = *v;
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--exit-on-stdin-close") {
      exitOnStdinClose = true;
    } else {
      usage();
      return 2;
    }
  }
  if (!portGiven) return usage(), 2;

  // A client that hangs up mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  rirozu::local::LocalService service(options);
  if (service.bind() < 0) {
    std::fprintf(stderr, "rirozu-local-service: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  if (exitOnStdinClose) {
    // The launcher keeps our stdin open; when it dies, so do we.
    std::thread([&service] {
      char buf[256];
      // The input is thrown away; only its end matters, when fread returns 0.
      while (std::fread(buf, 1, sizeof buf, stdin) > 0) {}
      service.stop();
    }).detach();
  }
  std::printf("listening on %s\n", service.origin().c_str());
  // stdout to a pipe is buffered, so without the flush the launcher could wait for this line while
  // serve blocks.
  std::fflush(stdout);
  service.serve();
  return 0;
}
