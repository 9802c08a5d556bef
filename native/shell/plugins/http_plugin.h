#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// "plugin:http|…": the page's HTTP client over libcurl. Each request runs on a worker thread of
// its own; the body is handed to the page in chunks as it arrives, with at most a few
// megabytes held per request, so bodies of any size stream through.
class HttpPlugin : public CommandPlugin {
 public:
  explicit HttpPlugin(UrlScope scope);
  ~HttpPlugin() override;

  struct Request;

 private:
  void fetch(Invocation& call);
  std::shared_ptr<Request> find(const Invocation& call, std::string& error);
  void forget(long long rid);
  void reap_finished();

  UrlScope scope_;
  std::mutex mu_;
  long long next_rid_ = 1;
  std::map<long long, std::shared_ptr<Request>> requests_;
  struct Worker {
    std::shared_ptr<Request> request;
    std::thread thread;
  };
  std::map<long long, Worker> workers_;
};

}  // namespace mirelo::shell::plugins
