/*
 * Routes a plugin call to the handler registered for its command and reads JSON arguments without
 * failing on wrong types. Subclasses register handlers through on or on_sync; handle then looks
 * one up, runs it on the calling thread and turns a thrown standard exception into a rejection.
 * WorkQueue stands apart: a single thread that takes jobs from a locked deque.
 */
#include "shell/plugins/command_plugin.h"

#include <cstring>

namespace mirelo::shell::plugins {

std::string command_part(const std::string& command) {
  auto bar = command.find('|');
  return bar == std::string::npos ? command : command.substr(bar + 1);
}

std::string not_supported(const std::string& command) {
  return command + " is not supported by this shell";
}

const Json& args_of(const Invocation& call) {
  // Static, so a reference to it stays valid; the other result points into the call and lives only
  // as long.
  static const Json empty = Json::object();
  const Json* j = call.json();
  return j && j->is_object() ? *j : empty;
}

std::optional<std::string> string_arg(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<long long> int_arg(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  // A number such as 2.0 or a string such as "2" counts as missing; nothing is converted.
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<long long>();
}

bool bool_arg(const Json& obj, const char* key, bool fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

const Json& object_arg(const Json& obj, const char* key) {
  static const Json empty = Json::object();
  if (!obj.is_object()) return empty;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_object()) return empty;
  return *it;
}

std::string os_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

WorkQueue::WorkQueue()
    : thread_([this] {
        for (;;) {
          std::function<void()> job;
          {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // Woken with no jobs only after stop_ is set, so queued jobs still run before the
            // thread ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
          }
          // Runs without the lock, so a job can post another. It must not throw: an exception
          // leaving the thread ends the process.
          job();
        }
      }) {}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock, or the worker could find stop_ unset, miss the notify and sleep for
    // good.
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void CommandPlugin::on_sync(const std::string& command, SyncHandler handler) {
  on(command, [handler = std::move(handler)](Invocation& call) {
    auto result = handler(call);
    if (result.ok())
      call.reply->resolve(std::move(result).value());
    else
      call.reply->reject(result.error());
  });
}

void CommandPlugin::handle(Invocation call) {
  auto it = handlers_.find(command_part(call.command));
  if (it == handlers_.end()) {
    call.reply->reject(not_supported(call.command));
    return;
  }
  // A copy, because the handler gets the call by reference and may move its reply away.
  auto reply = call.reply;
  try {
    it->second(call);
  } catch (const std::exception& e) {
    // Malformed arguments must never escape into the shell.
    reply->reject(std::string("invalid arguments: ") + e.what());
  }
}

}  // namespace mirelo::shell::plugins
