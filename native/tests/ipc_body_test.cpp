/*
 * Tests reading a call's body into memory, from a GLib input stream with read_body() and from
 * separately arriving parts with gather(). A BodyPlan says whether the body is raw, how long it
 * claims to be and how much is allowed; the outcome is a body with status 0, or an HTTP status
 * with an error text. A declared length must match exactly, while a body without one grows until
 * it ends or passes the limit. gather() takes parts from a BodyStream that another thread fills,
 * and puts them in place in the call's body.
 */
#include "shell/ipc/ipc_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace mirelo::shell {
namespace {

// A stream over `data` that hands out at most `piece` bytes a read, like a body that arrives
// in parts.
struct Stream {
  GInputStream* in;
  // A piece of 0 means the data goes in as one chunk. Otherwise 16 bytes with a piece of 7 become
  // chunks of 7, 7 and 2.
  explicit Stream(const std::string& data, std::size_t piece = 0) {
    in = g_memory_input_stream_new();
    if (piece == 0) piece = data.size() ? data.size() : 1;
    for (std::size_t i = 0; i < data.size(); i += piece) {
      std::string part = data.substr(i, piece);
      // The stream keeps this pointer and releases it with g_free, so it needs a heap copy of its
      // own; part is gone after each round.
      g_memory_input_stream_add_data(G_MEMORY_INPUT_STREAM(in), g_memdup2(part.data(), part.size()),
                                     static_cast<gssize>(part.size()), g_free);
    }
  }
  ~Stream() { g_object_unref(in); }
};

// Makes repeatable bytes in which neighbours differ, taking bits 24 to 31 of the product: index 0
// gives 0, index 1 gives 158, index 2 gives 60. A chunk stored at the wrong place then shows up in
// the comparison, which a constant fill would hide.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 24);
  return s;
}

// An empty length stands for a body whose size wasn't declared.
BodyPlan raw_plan(std::optional<std::size_t> length, std::size_t limit = kMaxRawBody) {
  BodyPlan p;
  p.raw = true;
  p.limit = limit;
  p.length = length;
  return p;
}

TEST(IpcBody, ADeclaredLengthIsReadIntoOneBufferOfThatSize) {
  const std::string data = pattern(3u << 20);
  for (std::size_t piece : {std::size_t(0), std::size_t(65536)}) {
    Stream s(data, piece);
    BodyRead r = read_body(s.in, raw_plan(data.size()));
    ASSERT_EQ(r.status, 0) << r.error;
    const Bytes& got = std::get<Bytes>(r.body);
    // Equal capacity and size show that the buffer was made once at the declared 3145728 bytes.
    // Growing by doubling would usually leave spare room, and cost copies on the way.
    EXPECT_EQ(got.capacity(), data.size()) << piece;
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of data.
    EXPECT_TRUE(std::string(got.begin(), got.end()) == data) << piece;
  }
  Stream small("abcdefghijklmnop", 7);
  BodyRead r = read_body(small.in, raw_plan(16));
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(std::string(std::get<Bytes>(r.body).begin(), std::get<Bytes>(r.body).end()), "abcdefghijklmnop");

  Stream none("");
  // A declared length of 0 with nothing to read is a valid empty body, not a missing one.
  BodyRead empty = read_body(none.in, raw_plan(0));
  ASSERT_EQ(empty.status, 0) << empty.error;
  EXPECT_TRUE(std::get<Bytes>(empty.body).empty());
}

TEST(IpcBody, ABodyOffItsDeclaredLengthIsRefused) {
  struct Case {
    std::string data;
    std::size_t declared;
    std::string error;
  };
  // Filling the buffer isn't enough: with "abcd" declared as 3 bytes, the reader has to look past
  // the third byte to notice the extra one. A declared 0 needs the same look.
  const std::vector<Case> cases = {
      {"abc", 4, "invalid IPC call: the body is shorter than its declared 4 bytes"},
      {"", 1, "invalid IPC call: the body is shorter than its declared 1 bytes"},
      {"abcd", 3, "invalid IPC call: the body is longer than its declared 3 bytes"},
      {"a", 0, "invalid IPC call: the body is longer than its declared 0 bytes"},
  };
  for (const auto& c : cases) {
    Stream s(c.data, 2);
    BodyRead r = read_body(s.in, raw_plan(c.declared));
    EXPECT_EQ(r.status, 400) << c.data << " " << c.declared;
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(IpcBody, NoRoomForADeclaredBodyIsAnAnswerNotACrash) {
  Stream s("abc");
  // The limit is raised to the same 2^62, so the size check lets the plan through and the
  // allocation itself is what fails. The status is 500 and not 400 because the request isn't at
  // fault.
  const std::size_t huge = std::size_t(1) << 62;
  BodyRead r = read_body(s.in, raw_plan(huge, huge));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error, "IPC failure: no room for a body of 4611686018427387904 bytes");
}

TEST(IpcBody, BodiesOfUnknownLengthGrowUpToTheLimit) {
  // Raw without a length and JSON text, across several doublings of the buffer.
  const std::string data = pattern(300000);
  Stream raw(data, 4096);
  BodyRead r = read_body(raw.in, raw_plan(std::nullopt));
  ASSERT_EQ(r.status, 0) << r.error;
  const Bytes& got = std::get<Bytes>(r.body);
  EXPECT_TRUE(std::string(got.begin(), got.end()) == data);

  const std::string json = "{\"name\":\"" + std::string(200000, 'x') + "\"}";
  Stream text(json, 1000);
  // A default plan is not raw and has no length, so the body comes back as a string instead of
  // Bytes.
  BodyPlan jp;
  jp.limit = kMaxJsonBody;
  BodyRead j = read_body(text.in, jp);
  ASSERT_EQ(j.status, 0) << j.error;
  EXPECT_EQ(std::get<std::string>(j.body), json);

  // Exactly at the limit passes; one byte more is refused.
  for (std::size_t size : {std::size_t(100), std::size_t(101)}) {
    Stream s(std::string(size, 'y'), 9);
    BodyPlan p;
    p.limit = 100;
    BodyRead b = read_body(s.in, p);
    if (size == 100) {
      EXPECT_EQ(b.status, 0) << b.error;
      EXPECT_EQ(std::get<std::string>(b.body).size(), 100u);
    } else {
      EXPECT_EQ(b.status, 413);
      EXPECT_EQ(b.error, "invalid IPC call: the body is larger than 100 bytes");
    }
  }
}

}  // namespace
}  // namespace mirelo::shell

namespace mirelo::shell {
namespace {

TEST(IpcBody, PartsAreGatheredWholeForACommandThatTakesNoStream) {
  const std::string data = pattern(5u << 20);
  BodyStream stream(data.size());
  std::atomic<int> acked{0};
  std::thread producer([&] {
    // The parts arrive with the tail first. Its size is the smaller of 2 MiB and what is left, 5 -
    // 4 = 1 MiB; the other two are full. gather() therefore has to place bytes by offset and not
    // append them.
    for (std::size_t off : {std::size_t(4u << 20), std::size_t(0), std::size_t(2u << 20)}) {
      std::size_t n = std::min<std::size_t>(2u << 20, data.size() - off);
      BodyStream::Part p{off, Bytes(data.begin() + off, data.begin() + off + n), [&](const std::string* e) {
                           if (!e) ++acked;
                         }};
      ASSERT_FALSE(stream.add(std::move(p)));
    }
  });
  // The call comes with everything but its body, which gather() fills in while leaving the command
  // as it was.
  ParsedCall call;
  call.command = "greet";
  IpcParse r = gather(stream, std::move(call));
  producer.join();
  ASSERT_TRUE(r.call) << r.error;
  EXPECT_EQ(r.call->command, "greet");
  const Bytes& whole = std::get<Bytes>(r.call->body);
  EXPECT_TRUE(whole == Bytes(data.begin(), data.end()));
  // gather() must ack each part without an error, since a sender may be waiting for that before
  // going on.
  EXPECT_EQ(acked.load(), 3);

  BodyStream failing(10);
  // A part may have a null ack, which must not be called. It brings 4 of 10 bytes, so gather() has
  // to wait for more.
  ASSERT_FALSE(failing.add({0, Bytes(4, 1), nullptr}));
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Failing the stream ends that wait. gather() gives up the partial body and passes this text
    // on with status 400.
    failing.fail("the page went away");
  });
  IpcParse f = gather(failing, ParsedCall{});
  stopper.join();
  EXPECT_FALSE(f.call);
  EXPECT_EQ(f.status, 400);
  EXPECT_EQ(f.error, "the page went away");
}

}  // namespace
}  // namespace mirelo::shell
