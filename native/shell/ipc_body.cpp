/*
 * Reads a call's body from a stream and turns each failure into a status and text for the page.
 * With a declared length, read_body fills one exact buffer and then checks that the stream ends;
 * otherwise read_growing collects bytes up to the limit. A zero status in the result means the
 * body is complete.
 */
#include "shell/ipc_body.h"

#include <algorithm>
#include <cstdint>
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
  // With a limit of 100 KiB the room goes from 65536 to 102401, not 131072. A body of exactly the
  // limit still leaves one byte free, so the next read can report the end.
  Buffer buf;
  std::size_t used = 0;
  std::size_t room = std::min<std::size_t>(64u << 10, limit + 1);
  buf.resize(room);
  for (;;) {
    // Growing first keeps the read size above zero; a zero-size read would return 0 and pass for
    // the end of the stream.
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
    // read_all also succeeds when the stream ends early, so a short body shows only in the count.
    if (got < out.size()) return failed(400, body_shorter_than_declared(out.size()));
  }
  // Tries for one byte more; without it, surplus bytes would be dropped unnoticed.
  std::uint8_t probe = 0;
  g_autoptr(GError) error = nullptr;
  gssize more = g_input_stream_read(in, &probe, 1, nullptr, &error);
  if (more < 0) return read_error(error);
  if (more > 0) return failed(400, body_longer_than_declared(out.size()));
  BodyRead r;
  r.body = std::move(out);
  return r;
}

}  // namespace mirelo::shell
