#pragma once
// Shared plumbing of the plugin services: command lookup by the part after '|', argument
// reading and the answer for granted commands this shell does not implement.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/result.h"
#include "shell/ipc/ipc.h"

namespace mirelo::shell::plugins {

// "plugin:fs|mkdir" -> "mkdir"; the whole text when there is no bar.
std::string command_part(const std::string& command);
std::string not_supported(const std::string& command);

// The JSON arguments of a call (an empty object for raw-body calls).
const Json& args_of(const Invocation& call);
std::optional<std::string> string_arg(const Json& obj, const char* key);
std::optional<long long> int_arg(const Json& obj, const char* key);
bool bool_arg(const Json& obj, const char* key, bool fallback = false);
const Json& object_arg(const Json& obj, const char* key);  // empty object when missing

// The system error text used in answers: message + " (os error N)".
std::string os_error(int err);

class CommandPlugin : public Plugin {
 public:
  explicit CommandPlugin(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  void handle(Invocation call) override;

 protected:
  using Handler = std::function<void(Invocation&)>;
  using SyncHandler = std::function<Result<Json>(const Invocation&)>;
  void on(const std::string& command, Handler handler) { handlers_[command] = std::move(handler); }
  // A command answered at once with a JSON value or an error.
  void on_sync(const std::string& command, SyncHandler handler);

 private:
  std::string name_;
  std::map<std::string, Handler> handlers_;
};

// One worker thread that runs jobs in the order they were posted; what is still queued runs
// before the destructor returns.
class WorkQueue {
 public:
  WorkQueue();
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;
  void post(std::function<void()> job);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

// A group whose granted commands all answer "not supported" except those registered.
class UnsupportedPlugin : public CommandPlugin {
 public:
  explicit UnsupportedPlugin(std::string name) : CommandPlugin(std::move(name)) {}
};

}  // namespace mirelo::shell::plugins
