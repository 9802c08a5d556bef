#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <vector>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// "plugin:http|…": the page's HTTP client over libcurl. Requests run on a fixed set of worker
// threads (further ones wait their turn); the body is handed to the page in chunks as it
// arrives, with at most a few megabytes held per request, so bodies of any size stream through.
// Redirects are followed one hop at a time, each target checked against the scope before
// anything connects to it.
class HttpPlugin : public CommandPlugin {
 public:
  static constexpr std::size_t kWorkers = 16;

  explicit HttpPlugin(UrlScope scope, std::size_t workers = kWorkers);
  ~HttpPlugin() override;

  struct Request;

 private:
  void fetch(Invocation& call);
  std::shared_ptr<Request> find(const Invocation& call, std::string& error);
  void forget(long long rid);
  void reap_finished();
  void work();

  UrlScope scope_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  long long next_rid_ = 1;
  std::map<long long, std::shared_ptr<Request>> requests_;
  std::deque<std::shared_ptr<Request>> queue_;    // waiting for a worker
  std::vector<std::shared_ptr<Request>> running_;  // on a worker now
  std::vector<std::thread> workers_;
};

}  // namespace mirelo::shell::plugins
