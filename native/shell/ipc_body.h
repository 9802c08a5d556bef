#pragma once
// Reading a call's body from the request's stream. Blocking, so it runs on a worker thread; the
// stream must not be touched elsewhere meanwhile.
#include <gio/gio.h>

#include <string>

#include "shell/ipc_request.h"

namespace mirelo::shell {

struct BodyRead {
  IpcBody body;
  int status = 0;  // not 0: answer the call with it and `error`
  std::string error;
};

// A raw body of declared length is read straight into one buffer of that size and must end
// there; any other body grows as it is read, up to the plan's limit.
BodyRead read_body(GInputStream* in, const BodyPlan& plan);

}  // namespace mirelo::shell
