#pragma once
// Answering requests of our own schemes: status, content type, body and the CORS headers that
// let the page's origin read the answer.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/ipc/ipc.h"

namespace mirelo::shell {

// Holds one GObject reference.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* v) : p_(v) {}
  GObjectPtr(GObjectPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  GObjectPtr& operator=(GObjectPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }
  T* get() const { return p_; }
  void reset() {
    if (p_) g_object_unref(p_);
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// GBytes that own the moved-in buffer (no copy).
GBytes* bytes_of(std::string s);
GBytes* bytes_of(Bytes v);

// Answers with the CORS header of the page origin; `allow_headers` also makes it a preflight
// answer for POST with those request headers. Takes `body`. Main thread only.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const char* allow_headers = nullptr);
void finish_text(WebKitURISchemeRequest* request, int status, std::string text);

// The answer to a CORS preflight: the headers the page asked for, or ours.
void finish_preflight(WebKitURISchemeRequest* request, const Headers& headers);

// A Reply that answers `request` once, on the main thread, whichever thread completes it; one
// dropped unanswered answers 500 so the page's promise never hangs.
std::shared_ptr<Reply> make_scheme_reply(WebKitURISchemeRequest* request);

// The request's headers with lower-case names.
Headers request_headers(WebKitURISchemeRequest* request);

}  // namespace mirelo::shell
