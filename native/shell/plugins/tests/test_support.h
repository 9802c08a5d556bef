/*
 * Lets a test drive a plugin without a shell: it builds an invocation, hands it to the plugin on
 * the calling thread and gives back the reply object to inspect. The plugin shares ownership of
 * that reply, so an answer may arrive later from a worker thread; wait until it is done before
 * reading its fields. A self-removing folder gives a test its own place for files.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/ipc/ipc.h"

namespace mirelo::shell::testing {

// Records how an invocation was answered; wait() for answers given on other threads.
class FakeReply : public Reply {
 public:
  void resolve(Json value) override { finish([&] { json = std::move(value); }); }
  void resolve_bytes(Bytes b) override { finish([&] { bytes = std::move(b); }); }
  void reject(std::string e) override { finish([&] { error = std::move(e); }); }

  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return done_; });
  }
  bool done() {
    std::lock_guard lock(mu_);
    return done_;
  }

  // Read these without the lock only after wait() or done() has returned true. One of the three is
  // then set, and a JSON null answer counts as set.
  std::optional<Json> json;
  std::optional<Bytes> bytes;
  std::optional<std::string> error;
  int answers = 0;

 private:
  template <class F>
  void finish(F f) {
    // The first answer wins and later ones are merely counted, so a test can notice a double
    // answer through `answers`.
    std::lock_guard lock(mu_);
    ++answers;
    if (done_) return;
    f();
    done_ = true;
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
};

inline std::shared_ptr<FakeReply> call(Plugin& plugin, const std::string& command, Json args,
                                       Headers headers = {}) {
  auto reply = std::make_shared<FakeReply>();
  Invocation inv;
  inv.command = command;
  inv.body = std::move(args);
  inv.headers = std::move(headers);
  inv.caller = CallerContext{"main", true};
  inv.reply = reply;
  plugin.handle(std::move(inv));
  return reply;
}

inline std::shared_ptr<FakeReply> call_raw(Plugin& plugin, const std::string& command, Bytes body,
                                           Headers headers) {
  auto reply = std::make_shared<FakeReply>();
  Invocation inv;
  inv.command = command;
  inv.body = std::move(body);
  inv.headers = std::move(headers);
  inv.caller = CallerContext{"main", true};
  inv.reply = reply;
  plugin.handle(std::move(inv));
  return reply;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mirelo-test-XXXXXX").string();
    // Canonical, so that paths compare equal even where the temporary folder is reached through a
    // symbolic link.
    if (char* p = ::mkdtemp(tmpl.data())) path_ = std::filesystem::canonical(p).string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

}  // namespace mirelo::shell::testing
