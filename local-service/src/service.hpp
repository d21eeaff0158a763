#pragma once

#include "faults.hpp"
#include "request_body.hpp"
#include "request_log.hpp"
#include "world.hpp"

#include <httplib.h>

#include <string>
#include <thread>

namespace rirozu::local {

struct ServiceOptions {
  int port = 0;            // 0: any free port
  bool control = false;    // enables /__control/*
  int draftStepMs = 1500;  // time a draft spends queued, then processing
};

// The stand-in of the service on 127.0.0.1: API, login page and dashboard pages.
class LocalService {
 public:
  explicit LocalService(ServiceOptions options);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Binds 127.0.0.1; the port, or -1 when it cannot be bound.
  int bind();
  // Serves until stop(); call after bind().
  void serve();
  // bind() and serve() on a thread of its own; the port, or -1.
  int start();
  void stop();

  int port() const { return port_; }
  std::string origin() const;

 private:
  void route();
  void handle(const httplib::Request& req, const Body& body, httplib::Response& res);

  ServiceOptions options_;
  World world_;
  FaultTable faults_;
  RequestLog requestLog_;
  httplib::Server server_;
  int port_ = -1;
  int listenFd_ = -1;
  std::thread thread_;
};

}  // namespace rirozu::local
