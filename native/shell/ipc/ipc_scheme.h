#pragma once
// The IPC scheme: each page call is a POST, checked (our web view, our page, our origin, the
// per-run token), its body read on a worker thread, then routed on the main thread in the
// order the calls came, so a large body holds up neither the window nor the order of calls.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/ipc/router.h"

namespace mirelo::shell {

class IpcScheme {
 public:
  // `view` gives the window's web view, null once it is gone.
  IpcScheme(Router& router, std::string window_label, std::function<WebKitWebView*()> view);
  ~IpcScheme();
  IpcScheme(const IpcScheme&) = delete;
  IpcScheme& operator=(const IpcScheme&) = delete;

  // The per-run token the injected script sends with every call.
  const std::string& token() const;
  // Main thread only.
  void handle(WebKitURISchemeRequest* request);

  // Shared with the calls whose bodies are still being read.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace mirelo::shell
