#include "shell/ipc/ipc_body.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

namespace mirelo::shell {

namespace {

BodyRead failed(int status, std::string error) {
  BodyRead r;
  r.status = status;
  r.error = std::move(error);
  return r;
}

BodyRead read_error(GError* error) {
  return failed(400, std::string("invalid IPC call: cannot read the body: ") + (error ? error->message : "unknown error"));
}

// Reads to the end into `buf`, doubling its room as it fills: one byte past the limit is
// enough to know the body is too large.
template <class Buffer>
BodyRead read_growing(GInputStream* in, std::size_t limit) {
  Buffer buf;
  std::size_t used = 0;
  std::size_t room = std::min<std::size_t>(64u << 10, limit + 1);
  buf.resize(room);
  for (;;) {
    if (used == room) {
      if (used > limit) return failed(413, body_too_large(limit));
      room = std::min(room * 2, limit + 1);
      buf.resize(room);
    }
    g_autoptr(GError) error = nullptr;
    gssize n = g_input_stream_read(in, buf.data() + used, room - used, nullptr, &error);
    if (n < 0) return read_error(error);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return failed(413, body_too_large(limit));
  buf.resize(used);
  BodyRead r;
  r.body = std::move(buf);
  return r;
}

}  // namespace

BodyRead read_body(GInputStream* in, const BodyPlan& plan) {
  if (!plan.length) {
    if (plan.raw) return read_growing<Bytes>(in, plan.limit);
    return read_growing<std::string>(in, plan.limit);
  }
  Bytes out;
  try {
    out.resize(*plan.length);
  } catch (const std::exception&) {
    return failed(500, "IPC failure: no room for a body of " + std::to_string(*plan.length) + " bytes");
  }
  if (!out.empty()) {
    gsize got = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_input_stream_read_all(in, out.data(), out.size(), &got, nullptr, &error)) return read_error(error);
    if (got < out.size()) return failed(400, body_shorter_than_declared(out.size()));
  }
  std::uint8_t probe = 0;
  g_autoptr(GError) error = nullptr;
  gssize more = g_input_stream_read(in, &probe, 1, nullptr, &error);
  if (more < 0) return read_error(error);
  if (more > 0) return failed(400, body_longer_than_declared(out.size()));
  BodyRead r;
  r.body = std::move(out);
  return r;
}

// Reads one part's bytes (its declared length) and hands them to the stream; a part that
// cannot be read or is refused ends the stream, so the call fails instead of waiting.
void read_part_into(GInputStream* in, const BodyPlan& plan, BodyStream& stream, BodyStream::Ack ack) {
  std::string error;
  try {
    BodyRead read = in ? read_body(in, plan) : BodyRead{};
    if (read.status) {
      error = std::move(read.error);
    } else if (!in) {
      error = body_shorter_than_declared(*plan.length);
    } else {
      BodyStream::Part part{plan.part->offset, std::move(std::get<Bytes>(read.body)), ack};
      if (auto refused = stream.add(std::move(part))) error = std::move(*refused);
    }
  } catch (const std::exception& e) {
    error = std::string("IPC failure: ") + e.what();
  }
  if (error.empty()) return;
  stream.fail(error);
  if (ack) ack(&error);
}

// The call with its whole body, once every part is in; or why not.
IpcParse gather(BodyStream& stream, ParsedCall call) {
  Bytes whole;
  try {
    whole.resize(stream.total());
  } catch (const std::exception&) {
    stream.fail("IPC failure: no room for a body of " + std::to_string(stream.total()) + " bytes");
  }
  for (;;) {
    BodyStream::Part p;
    auto next = stream.next(p, kPartWait);
    if (next == BodyStream::Next::Part) {
      std::memcpy(whole.data() + p.offset, p.bytes.data(), p.bytes.size());
      if (p.ack) p.ack(nullptr);
      continue;
    }
    if (next == BodyStream::Next::End) {
      call.body = std::move(whole);
      IpcParse ok;
      ok.call = std::move(call);
      return ok;
    }
    if (next == BodyStream::Next::Timeout) stream.fail(parts_stopped_arriving());
    return IpcParse{std::nullopt, 400, stream.error()};
  }
}

}  // namespace mirelo::shell
