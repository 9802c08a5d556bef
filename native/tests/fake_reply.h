/*
 * Provides a reply that stores its answer instead of sending it, and two helpers that build calls
 * with a JSON or a raw body. A test keeps the shared pointer to the reply and inspects it after
 * the call has run.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "shell/ipc/ipc.h"

namespace mirelo::native::testing {

// Records how a call was answered.
struct FakeReply : shell::Reply {
  std::optional<std::string> json_text;  // resolve() or resolve_json_text(), as sent
  std::optional<shell::Bytes> bytes;
  std::optional<std::string> error;
  // Counts answers of all kinds, so tests can catch a call answered twice or not at all.
  int answers = 0;

  void resolve(shell::Json value) override {
    ++answers;
    json_text = value.dump();
  }
  // Stored unparsed, so key order and spacing can be checked exactly as sent.
  void resolve_json_text(std::string text) override {
    ++answers;
    json_text = std::move(text);
  }
  void resolve_bytes(shell::Bytes b) override {
    ++answers;
    bytes = std::move(b);
  }
  void reject(std::string e) override {
    ++answers;
    error = std::move(e);
  }
};

// The reply may be null for tests that don't answer the call.
inline shell::Invocation json_call(std::string command, shell::Json args, std::shared_ptr<FakeReply> reply) {
  shell::Invocation call;
  call.command = std::move(command);
  call.body = std::move(args);
  call.caller = {"main", true};
  call.reply = std::move(reply);
  return call;
}

inline shell::Invocation raw_call(std::string command, shell::Bytes bytes, std::shared_ptr<FakeReply> reply) {
  shell::Invocation call;
  call.command = std::move(command);
  call.body = std::move(bytes);
  call.caller = {"main", true};
  call.reply = std::move(reply);
  return call;
}

}  // namespace mirelo::native::testing
