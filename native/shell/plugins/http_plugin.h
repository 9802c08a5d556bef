#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <vector>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/scopes/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// How long a fetch may take to connect, and how long it may go without any byte received (nor
// sent) before it ends; a page that has not read a full body buffer for that long ends it too.
struct HttpLimits {
  long connect_seconds = 15;
  long idle_seconds = 30;
};

// "plugin:http|…": the page's HTTP client over libcurl. Requests run on a fixed set of worker
// threads (further ones wait their turn); the body is handed to the page in chunks as it
// arrives, with at most a few megabytes held per request, so bodies of any size stream through.
// Redirects are followed one hop at a time, each target checked against the scope before
// anything connects to it.
//
// A stalled server cannot hold the client: every fetch ends when it cannot connect in time or
// when nothing has moved for a while, and one origin never holds more than a share of the
// workers, so the others stay free for calls elsewhere.
class HttpPlugin : public CommandPlugin {
 public:
  static constexpr std::size_t kWorkers = 16;

  using Limits = HttpLimits;

  explicit HttpPlugin(UrlScope scope, std::size_t workers = kWorkers, Limits limits = {});
  ~HttpPlugin() override;

  struct Request;

 private:
  void fetch(Invocation& call);
  std::shared_ptr<Request> find(const Invocation& call, std::string& error);
  void forget(long long rid);
  void reap_finished();
  void work();
  std::shared_ptr<Request> next_runnable();  // with mu_ held

  UrlScope scope_;
  Limits limits_;
  std::size_t per_origin_;  // workers one origin may hold at once
  std::map<std::string, std::size_t> running_by_origin_;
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
