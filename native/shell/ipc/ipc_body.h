#pragma once
// Reading a call's body from the request's stream. Blocking, so it runs on a worker thread; the
// stream must not be touched elsewhere meanwhile.
#include <gio/gio.h>

#include <string>

#include "shell/ipc/body_stream.h"
#include "shell/ipc/ipc_request.h"

namespace mirelo::shell {

struct BodyRead {
  IpcBody body;
  int status = 0;  // not 0: answer the call with it and `error`
  std::string error;
};

// A raw body of declared length is read straight into one buffer of that size and must end
// there; any other body grows as it is read, up to the plan's limit.
BodyRead read_body(GInputStream* in, const BodyPlan& plan);

// Reads one part of a streamed body (plan.part says which) and hands it to the stream; a part
// that cannot be read or is refused fails the stream and is answered through `ack`.
void read_part_into(GInputStream* in, const BodyPlan& plan, BodyStream& stream, BodyStream::Ack ack);

// The call with its whole body once every part is in, for commands that take no stream; or the
// status and error that answer it. Blocks while parts arrive.
IpcParse gather(BodyStream& stream, ParsedCall call);

}  // namespace mirelo::shell
