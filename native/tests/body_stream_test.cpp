/*
 * Exercises a stream that collects the byte ranges of one body, added in any order, and hands them
 * to a reader in order of arrival. A producer calls add(), which returns a refusal text or
 * nothing; a reader calls next() until it gets End, Failed or Timeout. Each part may carry an ack
 * callback, which is told of an error when the part is dropped before being taken. StreamedBody
 * ties the stream to the life of a call and fails it if the call ends early.
 */
#include "shell/ipc/body_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace mirelo::shell {
namespace {

using namespace std::chrono_literals;

// Fills the part with the low byte of its offset. With a list given, the ack appends the error
// text, or "taken" when called with null, so a test can see which parts were answered and how.
BodyStream::Part part(std::uint64_t offset, std::size_t size, std::vector<std::string>* acks = nullptr) {
  BodyStream::Part p;
  p.offset = offset;
  p.bytes.assign(size, static_cast<std::uint8_t>(offset));
  if (acks) p.ack = [acks](const std::string* e) { acks->push_back(e ? *e : "taken"); };
  return p;
}

TEST(BodyStream, PartsInAnyOrderMakeTheWholeAndOverlapsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::size_t>> parts;  // offset, size
    std::vector<bool> accepted;
  };
  // The body is 10 bytes long, and the accepted parts of a case cover it exactly once. In
  // "reaching into the next", bytes 4 to 7 are held when a part for 2 to 5 arrives; it's refused,
  // and 0 to 3 and 8 to 9 then still complete the body. A refusal therefore leaves the stream
  // usable.
  const std::vector<Case> cases = {
      {"in order", {{0, 4}, {4, 4}, {8, 2}}, {true, true, true}},
      {"backwards", {{8, 2}, {4, 4}, {0, 4}}, {true, true, true}},
      {"same offset twice", {{0, 4}, {0, 4}, {4, 6}}, {true, false, true}},
      {"reaching into the next", {{4, 4}, {2, 4}, {0, 4}, {8, 2}}, {true, false, true, true}},
      {"reaching into the one before", {{0, 4}, {3, 2}, {4, 6}}, {true, false, true}},
      {"covering another", {{4, 2}, {0, 10}, {0, 4}, {6, 4}}, {true, false, true, true}},
      {"past the end", {{8, 3}, {10, 1}, {0, 10}}, {false, false, true}},
      {"empty", {{0, 0}, {0, 10}}, {false, true}},
  };
  for (const auto& c : cases) {
    BodyStream s(10);
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      auto refused = s.add(part(c.parts[i].first, c.parts[i].second));
      EXPECT_EQ(!refused, c.accepted[i]) << c.name << " part " << i << (refused ? ": " + *refused : "");
    }
    // The stream is complete as soon as all bytes have been added, before the reader has taken any
    // of them.
    EXPECT_TRUE(s.complete()) << c.name;
    std::uint64_t taken = 0;
    BodyStream::Part p;
    while (s.next(p, 1s) == BodyStream::Next::Part) taken += p.bytes.size();
    EXPECT_EQ(taken, 10u) << c.name;
    // End repeats: the loop above already stopped on it, and asking again gives the same answer.
    EXPECT_EQ(s.next(p, 1s), BodyStream::Next::End) << c.name;
  }
}

TEST(BodyStream, AReaderWaitsForPartsAddedOnAnotherThread) {
  BodyStream s(6u << 20);
  std::thread producer([&] {
    // The parts of 2 MiB start at 4, 0 and 2 MiB. The reader must get them in this order, because
    // next() doesn't sort by offset; whoever needs the bytes in place has to use each part's
    // offset.
    for (std::uint64_t off : {4u << 20, 0u, 2u << 20}) {
      std::this_thread::sleep_for(5ms);
      // A failed assertion leaves just this lambda. The reader would then stop on its 5 second
      // timeout, so the test would fail rather than hang.
      ASSERT_FALSE(s.add(part(off, 2u << 20)));
    }
  });
  std::vector<std::uint64_t> offsets;
  BodyStream::Part p;
  BodyStream::Next n;
  while ((n = s.next(p, 5s)) == BodyStream::Next::Part) offsets.push_back(p.offset);
  producer.join();
  EXPECT_EQ(n, BodyStream::Next::End);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{4u << 20, 0u, 2u << 20}));
}

TEST(BodyStream, FailingTellsWaitingPartsAndWakesTheReader) {
  BodyStream s(10);
  std::vector<std::string> acks;
  ASSERT_FALSE(s.add(part(0, 4, &acks)));
  BodyStream::Part first;
  // Taking a part hands its ack over uncalled. That's why the list below holds no "taken" entry
  // for this one: answering is up to whoever took it.
  ASSERT_EQ(s.next(first, 1s), BodyStream::Next::Part);
  ASSERT_FALSE(s.add(part(4, 2, &acks)));

  // Starts at -1 so that a reader that never stored a result can't be mistaken for one of the
  // outcomes.
  std::atomic<int> seen{-1};
  std::thread reader([&] {
    BodyStream::Part p;
    // The waiting part was dropped by the failure, so the reader sees the failure, not it.
    std::this_thread::sleep_for(20ms);
    seen = static_cast<int>(s.next(p, 5s));
  });
  // The reader sleeps first so that this call gets in ahead of it and drops the part at offset 4.
  s.fail("gone");
  reader.join();
  EXPECT_EQ(seen.load(), static_cast<int>(BodyStream::Next::Failed));
  EXPECT_EQ(acks, (std::vector<std::string>{"gone"}));  // only the part not yet taken
  // A failed stream refuses new parts with the text it failed with, even though bytes 6 to 9 would
  // have fitted.
  EXPECT_EQ(s.add(part(6, 4, &acks)), std::optional<std::string>("gone"));
  EXPECT_TRUE(s.failed());
  EXPECT_EQ(s.error(), "gone");
}

TEST(BodyStream, AReaderWithNothingComingTimesOutAndTheStreamStaysOpen) {
  BodyStream s(10);
  BodyStream::Part p;
  // Running out of time isn't a failure. A slow producer can still add its part, and the same
  // reader can go on to take it.
  EXPECT_EQ(s.next(p, 20ms), BodyStream::Next::Timeout);
  EXPECT_FALSE(s.failed());
  ASSERT_FALSE(s.add(part(0, 10)));
  EXPECT_EQ(s.next(p, 1s), BodyStream::Next::Part);
}

TEST(BodyStream, ACallEndingEarlyFailsTheStreamButNotOnceAllWasTaken) {
  {
    auto stream = std::make_shared<BodyStream>(10);
    std::vector<std::string> acks;
    ASSERT_FALSE(stream->add(part(0, 4, &acks)));
    { StreamedBody held(stream); }  // the call was refused before it read anything
    EXPECT_TRUE(stream->failed());
    EXPECT_EQ(acks, (std::vector<std::string>{"IPC failure: the call ended before all of its body arrived"}));
  }
  {
    auto stream = std::make_shared<BodyStream>(4);
    ASSERT_FALSE(stream->add(part(0, 4)));
    BodyStream::Part p;
    ASSERT_EQ(stream->next(p, 1s), BodyStream::Next::Part);
    { StreamedBody held(stream); }
    // All 4 bytes were taken before the holder went, so the call used its whole body and there's
    // nothing to report as failed.
    EXPECT_FALSE(stream->failed());
  }
  {
    // Parts never taken by anyone are still answered when the stream goes.
    std::vector<std::string> acks;
    {
      BodyStream s(10);
      // Bytes 2 to 5 of 10 leave gaps on both sides, and nobody reads them. The stream's
      // destructor must still call the ack, or the sender would wait for an answer that can't
      // come.
      ASSERT_FALSE(s.add(part(2, 4, &acks)));
    }
    EXPECT_EQ(acks, (std::vector<std::string>{"IPC failure: the call ended without using this part"}));
  }
}

}  // namespace
}  // namespace mirelo::shell
