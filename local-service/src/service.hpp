#pragma once

#include "faults.hpp"
#include "world.hpp"

#include <httplib.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rirozu::local {

struct ServiceOptions {
  int port = 0;             // 0: any free port
  bool control = false;     // enables /__control/*
  int draftStepMs = 1500;   // time a draft spends queued, then processing
};

// A request body as read: raw bytes, or the parts of a multipart form in their order.
struct Body {
  std::string raw;
  bool multipart = false;
  std::vector<httplib::MultipartFormData> parts;

  const httplib::MultipartFormData* part(const std::string& name) const;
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
  void handleApi(const httplib::Request& req, const Body& body, httplib::Response& res,
                 const std::vector<std::string>& seg);
  void handleControl(const httplib::Request& req, const Body& body, httplib::Response& res,
                     const std::vector<std::string>& seg);
  void handleLogin(const httplib::Request& req, const Body& body, httplib::Response& res, const std::string& locale);
  void handleMenu(const Body& body, httplib::Response& res, const std::string& account);
  void record(const httplib::Request& req, const Body& body);

  ServiceOptions options_;
  World world_;
  FaultTable faults_;
  httplib::Server server_;
  int port_ = -1;
  int listenFd_ = -1;
  std::thread thread_;

  std::mutex logMutex_;
  std::deque<Json> requestLog_;
};

}  // namespace rirozu::local
