#pragma once
// The page-to-native call as the shell hands it to the dispatcher and to plugin services.
//
// Wire form (page side in web/bridge, native side in ipc_scheme.cpp): the page POSTs to
// "mirelo-ipc://localhost/<command, URI-encoded>" with the body either JSON
// (Content-Type: application/json) or raw bytes (application/octet-stream, their length in
// X-Mirelo-Body-Length) and any extra headers of the call. The answer is 200 with a JSON body (application/json) or raw bytes
// (application/octet-stream), or a non-200 status whose UTF-8 body is the one error string.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_depth.h"
#include "shell/ipc/body_stream.h"

namespace mirelo::shell {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
// Header names are stored lower-case.
using Headers = std::map<std::string, std::string>;

// How an invocation is answered. Completed exactly once, from any thread; later calls are ignored.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(Json value) = 0;
  virtual void resolve_bytes(Bytes bytes) = 0;
  virtual void reject(std::string error) = 0;
  // Answers with JSON text as it stands, so records keep their member order (nlohmann::json
  // sorts keys; build such records with nlohmann::ordered_json and dump them compactly).
  virtual void resolve_json_text(std::string text) {
    if (!json_depth_within(text)) return reject("invalid JSON answer: " + json_too_deep());
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded()) {
      reject("invalid JSON answer");
    } else {
      resolve(std::move(v));
    }
  }
};

// Json for JSON calls, Bytes for raw-body calls; a large raw body for a command that takes it
// in parts (Router::takes_body_stream) comes as a stream.
using CallBody = std::variant<Json, Bytes, std::shared_ptr<StreamedBody>>;

struct CallerContext {
  std::string window_label;  // "main"
  bool own_page = false;     // the top frame of our own origin made the call
};

struct Invocation {
  std::string command;
  CallBody body;
  Headers headers;
  CallerContext caller;
  std::shared_ptr<Reply> reply;

  bool is_raw() const { return body.index() != 0; }
  const Json* json() const { return std::get_if<Json>(&body); }
  const Bytes* bytes() const { return std::get_if<Bytes>(&body); }
  BodyStream* stream() const {
    auto* s = std::get_if<std::shared_ptr<StreamedBody>>(&body);
    return s && *s ? (*s)->stream.get() : nullptr;
  }
};

// What plugin services need from the running shell.
class HostServices {
 public:
  virtual ~HostServices() = default;
  // Runs fn on the main (GTK) thread; safe to call from any thread.
  virtual void run_on_main(std::function<void()> fn) = 0;
  // Sends one message to a page channel (the id the page passed, e.g. as `onEvent`); messages of
  // one channel arrive in the order they were sent.
  virtual void emit(const std::string& channel_id, Json message) = 0;
  // The GtkWindow* of window "main", for dialogs; only valid on the main thread.
  virtual void* main_window() = 0;
  // Ends the event loop and the process with this code; restart starts the executable again first.
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

// A plugin service: "plugin:<name>|<command>" calls that passed the grant check arrive here.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Called once on the main thread after the window exists, before the page loads.
  virtual void start(HostServices&) {}
  // Must complete call.reply (now or later, from any thread).
  virtual void handle(Invocation call) = 0;
  // Whether `command` (without the group) reads a large raw body part by part as it arrives;
  // other commands get it whole.
  virtual bool takes_body_stream(const std::string& /*command*/) const { return false; }
};

// The program's own commands (the dispatcher); answers false when it does not know the command.
using CommandHandler = std::function<bool(Invocation& call)>;

}  // namespace mirelo::shell
