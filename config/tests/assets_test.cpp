/*
 * Exercises the asset code with streams compressed on the spot, asks the kernel whether memory was
 * really given back, and ends with the table built into the executable. compress makes a stream,
 * blob_of adds a key and a stated size, and entry_of points a table entry at the result. Entries
 * and tables only view that data, so the owning vectors and Blobs must outlive them. The memory
 * checks depend on Linux and glibc: they use mincore, /proc/self/pagemap and malloc's habit of
 * keeping freed blocks.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/asset_memory.h"
#include "config/assets.h"

namespace mirelo::config {
namespace {

// lgwin is the base-2 logarithm of the window, so 22 means about 4 MiB. size goes in as the room
// available and comes back as the length written, hence the resize.
std::vector<std::uint8_t> compress(const std::string& s, int lgwin = 22) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, lgwin, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const std::uint8_t*>(s.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }
std::string text(const AssetBody& b) { return text(b.bytes()); }
// A failed result turns into text, so a comparison prints the error where value() could not be
// used.
std::string text(const Result<AssetBody>& b) { return b ? text(b.value()) : "error: " + b.error(); }

// Bytes that compress poorly, so that their stream is long too.
std::string noise(std::size_t n, unsigned seed) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// An entry of a table: its Brotli stream and the size it states.
struct Blob {
  std::string key;
  std::vector<std::uint8_t> stream;
  // Normally the true length; tests change it to make an entry that misstates its size.
  std::size_t stated;
};
Blob blob_of(std::string key, const std::string& content) { return {std::move(key), compress(content), content.size()}; }
// The entry views the key and stream of b. Changing either afterwards can leave it pointing at old
// memory or stating an old length.
AssetEntry entry_of(const Blob& b) { return {b.key, b.stream.data(), b.stream.size(), b.stated}; }

// A small table like the page's, sorted by key.
struct Fixture {
  std::vector<Blob> blobs;
  std::vector<AssetEntry> entries;
  EmbeddedAssets assets{std::span<const AssetEntry>{}};

  Fixture() {
    // Listed in key order, because the lookup is a binary search.
    blobs = {
        blob_of("/about.html", "about page"),
        blob_of("/assets/main.js", "console.log('main');"),
        blob_of("/assets/style.css", "body{}"),
        blob_of("/docs/index.html", "docs index"),
        blob_of("/fonts/cjk.ttf", std::string(20000, 'f')),
        blob_of("/index.html", "<!doctype html><title>entry</title>"),
    };
    // Entries are taken only once blobs is complete: a growing vector moves its Blobs, and short
    // keys are stored inside the string objects themselves.
    for (const Blob& b : blobs) entries.push_back(entry_of(b));
    // The table keeps a span of entries, so nothing may be added to that vector from here on.
    assets = EmbeddedAssets(entries);
  }
};

TEST(EmbeddedAssets, LooksUpKeysExactly) {
  Fixture f;
  ASSERT_TRUE(f.assets.get("/index.html"));
  EXPECT_EQ(text(f.assets.get("/index.html")), "<!doctype html><title>entry</title>");
  EXPECT_EQ(text(f.assets.get("/assets/main.js")), "console.log('main');");
  // Near misses: no leading slash, a shortened extension, another case, a trailing slash, a bare
  // folder. get does none of the fallback that serve_asset does.
  for (const char* miss : {"index.html", "/index.htm", "/INDEX.html", "/index.html/", "", "/", "/assets"}) {
    auto got = f.assets.get(miss);
    ASSERT_FALSE(got) << miss;
    EXPECT_EQ(got.error(), "no asset " + std::string(miss));
  }
}

TEST(EmbeddedAssets, DecompressesAcrossManyBlocksAndAnewEachTime) {
  std::string big;
  // Each number adds at least two bytes, so the text passes 100000 and its body lands on pages of
  // its own. The largest product, 49999 * 7919, still fits an int.
  for (int i = 0; i < 50000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  auto blob = compress(big);
  AssetEntry e{"/big.txt", blob.data(), blob.size(), big.size()};
  EmbeddedAssets assets({&e, 1});
  auto first = assets.get("/big.txt");
  auto second = assets.get("/big.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(text(first), big);
  // Both bodies are alive here, so different addresses prove that the second call decompressed
  // anew.
  EXPECT_NE(first.value().data(), second.value().data());
  EXPECT_TRUE(first.value() == second.value());
}

TEST(EmbeddedAssets, CorruptOrTruncatedBlobGivesNothing) {
  auto blob = compress(std::string(10000, 'x') + "tail");
  std::vector<std::uint8_t> truncated(blob.begin(), blob.begin() + blob.size() / 2);
  std::vector<std::uint8_t> garbage = {0xff, 0xfe, 0x00, 0x13, 0x37, 0x42};
  std::vector<std::uint8_t> trailing = blob;
  trailing.push_back(0x00);
  // The stated 10004 is right (10000 plus the 4 of "tail"), so only the stream can be the reason
  // for refusal.
  for (const auto* b : {&truncated, &garbage, &trailing}) {
    EXPECT_FALSE(brotli_decompress(*b, 10004));
  }
  EXPECT_TRUE(brotli_decompress(blob, 10004));
}

TEST(BrotliDecompress, FillsABodyOfExactlyTheStatedSize) {
  struct Case {
    std::string what;
    std::string content;
    // Varies the encoder's window, and with it the ring buffer the decoder asks for.
    int lgwin;
  };
  std::string digits;
  for (int i = 0; digits.size() < 300000; ++i) digits += std::to_string(i * 7919 % 10007) + ",";
  // Sizes sit on both sides of the limits: 4095 to 4097 around a page, 65535 and 65536 around
  // kOwnPagesFrom, and more than 5 MiB to outrun a 4 MiB window. The empty case needs a body
  // without a block.
  const std::vector<Case> cases = {
      {"empty", "", 22},
      {"one byte", "x", 22},
      {"a page less one", std::string(4095, 'a'), 22},
      {"a page", std::string(4096, 'a'), 22},
      {"a page and one", std::string(4097, 'a'), 22},
      {"just below own pages", noise(kOwnPagesFrom - 1, 1), 22},
      {"own pages", noise(kOwnPagesFrom, 2), 22},
      {"text", digits, 22},
      {"beyond the window", noise((5u << 20) + 3, 3), 22},
      {"a 16 MiB window", noise((5u << 20) + 7, 4), 24},
  };
  for (const auto& c : cases) {
    auto body = brotli_decompress(compress(c.content, c.lgwin), c.content.size());
    ASSERT_TRUE(body) << c.what << ": " << body.error();
    EXPECT_EQ(body.value().size(), c.content.size()) << c.what;
    // Compared inside EXPECT_TRUE, so a failure does not print megabytes of noise.
    EXPECT_TRUE(text(body.value()) == c.content) << c.what;
  }
}

TEST(BrotliDecompress, BrokenStreamsAndWrongSizesGiveAClearError) {
  // 100000 + 50000 bytes make the 150000 seen in the messages. The noise keeps the stream long, so
  // the cuts fall inside its data.
  const std::string content = noise(100000, 5) + std::string(50000, 'z');
  const auto stream = compress(content);
  const std::size_t n = content.size();
  auto cut = [&](std::size_t keep) { return std::vector<std::uint8_t>(stream.begin(), stream.begin() + keep); };
  auto with_tail = stream;
  with_tail.push_back(0x00);
  const auto empty_stream = compress("");
  struct Case {
    std::string what;
    std::vector<std::uint8_t> stream;
    std::size_t stated;
    std::string error;  // the text the error holds
  };
  // The first six cases state the right size and break the stream; the others pair a whole stream
  // with a wrong size. SIZE_MAX / 2 passes the overflow test in acquire_block, so it is the
  // mapping itself that has to fail.
  const std::vector<Case> cases = {
      {"no bytes at all", {}, n, "truncated Brotli stream: it stops after 0 bytes of 150000"},
      {"cut after its header", cut(4), n, "truncated Brotli stream"},
      {"cut in the middle", cut(stream.size() / 2), n, "truncated Brotli stream"},
      {"cut before its last byte", cut(stream.size() - 1), n, "truncated Brotli stream"},
      {"garbage", {0xff, 0xfe, 0x00, 0x13, 0x37, 0x42}, n, "corrupt Brotli stream"},
      {"a byte after the end", with_tail, n, "1 byte after the end of the Brotli stream"},
      {"one more than stated", stream, n - 1, "the Brotli stream gives more than its stated 149999 bytes"},
      {"far more than stated", stream, 10, "gives more than its stated 10 bytes"},
      {"anything when nothing is stated", stream, 0, "gives more than its stated 0 bytes"},
      {"one less than stated", stream, n + 1, "the Brotli stream ends after 150000 bytes of its stated 150001"},
      {"empty when one is stated", empty_stream, 1, "ends after 0 bytes of its stated 1"},
      {"no memory for the stated size", stream, SIZE_MAX / 2, "no memory for"},
  };
  for (const auto& c : cases) {
    auto body = brotli_decompress(c.stream, c.stated);
    ASSERT_FALSE(body) << c.what;
    // A part of the message is enough, since some end in byte counts or decoder text that depend
    // on the library.
    EXPECT_NE(body.error().find(c.error), std::string::npos) << c.what << ": " << body.error();
  }
  // The same streams pass with their true sizes, zero included, so the errors above are not the
  // streams' own.
  EXPECT_TRUE(brotli_decompress(stream, n));
  EXPECT_TRUE(brotli_decompress(empty_stream, 0));
}

TEST(EmbeddedAssets, ABrokenEntryIsAnErrorNamingItsKey) {
  Blob good = blob_of("/a.js", "let a = 1;");
  Blob longer = blob_of("/b.js", "let b = 22;");
  // The text has 11 bytes and the entry now states 10.
  longer.stated -= 1;
  Blob cut = blob_of("/c.js", noise(3000, 6));
  // Cut before entry_of runs below, because the entry copies the stream's length.
  cut.stream.resize(cut.stream.size() / 2);
  Blob index = blob_of("/index.html", "<p>");
  const std::vector<AssetEntry> entries = {entry_of(good), entry_of(longer), entry_of(cut), entry_of(index)};
  EmbeddedAssets assets(entries);
  EXPECT_EQ(text(assets.get("/a.js")), "let a = 1;");
  EXPECT_EQ(assets.get("/b.js").error(), "/b.js: the Brotli stream gives more than its stated 10 bytes");
  // rfind with position 0 tests for a prefix: the key must open the message.
  EXPECT_EQ(assets.get("/c.js").error().rfind("/c.js: truncated Brotli stream", 0), 0u) << assets.get("/c.js").error();
  // Served, the entry still answers (the shell says 500, not 404), with the same error.
  auto served = serve_asset(assets, "/b.js");
  // The ServedAsset exists although its body is an error; the key is present, so serve_asset does
  // not fall back to "/index.html".
  ASSERT_TRUE(served);
  EXPECT_EQ(served->key, "/b.js");
  EXPECT_EQ(served->content_type, "text/javascript");
  ASSERT_FALSE(served->body);
  EXPECT_EQ(served->body.error(), "/b.js: the Brotli stream gives more than its stated 10 bytes");
  EXPECT_EQ(text(serve_asset(assets, "/a.js")->body), "let a = 1;");
}

// Whether the page holding `p` is mapped in this process.
bool mapped(const void* p) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char resident = 0;
  // mincore wants a page-aligned address, hence the division and multiplication. It fails for an
  // unmapped page, so the return value answers the question and the resident byte is ignored.
  return mincore(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) / page * page), 1, &resident) == 0;
}

TEST(AssetMemory, LargeBlocksGoBackToTheSystemWhenReleased) {
  // Once glibc has freed a large block of its own it raises its threshold, and blocks below it
  // then stay in its heap after free: the case a large block must not fall into.
  void* volatile raise = std::malloc(16u << 20);  // volatile: the pair is not optimised away
  ASSERT_NE(raise, nullptr);
  std::free(raise);
  void* from_malloc = std::malloc(1u << 20);
  ASSERT_NE(from_malloc, nullptr);
  std::memset(from_malloc, 2, 1u << 20);
  std::free(from_malloc);
  // Confirms the setting: if malloc's freed block were unmapped too, the checks below would prove
  // nothing. The probe is 512 KiB into the block, away from its edges.
  EXPECT_TRUE(mapped(static_cast<char*>(from_malloc) + (1u << 19))) << "glibc now returns such blocks itself";

  // The smallest size that gets own pages, 1 MiB, and one that does not fill its last page.
  for (std::size_t size : {kOwnPagesFrom, std::size_t{1} << 20, (std::size_t{15} << 20) + 12345}) {
    auto* block = static_cast<std::uint8_t*>(acquire_block(size));
    ASSERT_NE(block, nullptr) << size;
    // The block starts 16 bytes after a page boundary, behind the header, so it stays a multiple
    // of 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    std::memset(block, 3, size);
    EXPECT_EQ(block[size - 1], 3) << size;
    release_block(block);
    // After the release, block serves only as an address to ask about; reading through it would
    // crash. First and last byte are both checked, so a partial unmapping shows.
    EXPECT_FALSE(mapped(block)) << size;
    EXPECT_FALSE(mapped(block + size - 1)) << size;
  }
  // An asset's body is such a block.
  const std::uint8_t* data = nullptr;
  {
    auto made = AssetBody::with_size(2u << 20);
    ASSERT_TRUE(made);
    // The move empties the optional's body, so the block has one owner and is released once, when
    // body leaves this scope.
    AssetBody body = std::move(*made);
    EXPECT_EQ(made->size(), 0u);
    EXPECT_EQ(made->data(), nullptr);
    ASSERT_EQ(body.size(), 2u << 20);
    data = body.data();
    std::memset(body.data(), 4, body.size());
    EXPECT_TRUE(mapped(data));
  }
  // body is gone by now, and its block with it; data is merely the old address.
  EXPECT_FALSE(mapped(data));
  // Small blocks come from malloc, aligned as its blocks are, and are written to their end.
  for (std::size_t size : {std::size_t{1}, std::size_t{100}, kOwnPagesFrom - 1}) {
    auto* block = static_cast<std::uint8_t*>(acquire_block(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    std::memset(block, 5, size);
    // Nothing is asked about the mapping here, because malloc may keep a freed small block.
    release_block(block);
  }
  release_block(nullptr);
  // Adding the 16-byte header to SIZE_MAX - 8 would wrap round to 7, so acquire_block has to
  // refuse before it adds.
  EXPECT_EQ(acquire_block(SIZE_MAX - 8), nullptr);
}

TEST(ServeAsset, FollowsTheServingRules) {
  Fixture f;
  struct Case {
    std::string request;
    std::string key;
  };
  // "/docs" finds "/docs/index.html", but "/docs/" would need "/docs//index.html" and so falls
  // back to the entry page. The dots after '?' are cut off with the query and do not count as a
  // path.
  const std::vector<Case> cases = {
      {"mirelo://localhost/", "/index.html"},
      {"mirelo://localhost", "/index.html"},
      {"", "/index.html"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"mirelo://localhost/topic/abc?x=1", "/index.html"},
      {"/topic/abc#frag", "/index.html"},
      {"mirelo://localhost/assets/main.js#top", "/assets/main.js"},
      {"/assets/main.js?v=1#x", "/assets/main.js"},
      {"/assets/%6dain.js", "/assets/main.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/index.html"},
      {"/nothing/here.png", "/index.html"},
      {"/x?../../etc/passwd", "/index.html"},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(f.assets, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
    // Compared with a direct get, so the body must belong to the key that was reported.
    EXPECT_EQ(text(served->body), text(f.assets.get(c.key))) << c.request;
  }
}

TEST(ServeAsset, RefusesUnsafePaths) {
  Fixture f;
  // Dot segments, plain and escaped, then escaped or raw separators, NULs and malformed escapes.
  // The explicit length 15 (11 + 1 + 3) keeps the NUL and the ".js" after it, which a plain
  // literal would lose.
  const std::vector<std::string> bad = {
      "/assets/../index.html",
      "/../index.html",
      "/%2e%2e/index.html",
      "/assets/%2E%2E/fonts/cjk.ttf",
      "/assets%2fmain.js",
      "/assets%2Fmain.js",
      "/assets%5cmain.js",
      "/assets\\main.js",
      "/index.html%00.js",
      std::string("/index.html\0.js", 15),
      "/./index.html",
      "/bad%zzescape",
      "/bad%4",
  };
  for (const auto& r : bad) {
    // The Fixture has an "/index.html", so a path that was merely unknown would be answered;
    // nothing at all means it was refused.
    EXPECT_FALSE(serve_asset(f.assets, r)) << r;
  }
}

TEST(ServeAsset, NoEntryDocumentMeansNothing) {
  auto blob = compress("x");
  AssetEntry e{"/a.js", blob.data(), blob.size(), 1};
  EmbeddedAssets assets({&e, 1});
  EXPECT_TRUE(serve_asset(assets, "/a.js"));
  // The last candidate, "/index.html", is absent here as well, so the list runs out.
  EXPECT_FALSE(serve_asset(assets, "/b.js"));
}

TEST(ContentType, ByExtension) {
  // Includes an upper-case extension, a name with several dots where the last one counts, and a
  // dot that belongs to a folder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},           {"/assets/index-AB.js", "text/javascript"},
      {"/assets/pdf.worker.min-x.mjs", "text/javascript"}, {"/assets/index-AB.css", "text/css"},
      {"/fonts/cjk.ttf", "font/ttf"},         {"/logo.SVG", "image/svg+xml"},
      {"/p.png", "image/png"},                {"/data.json", "application/json"},
      {"/noext", "application/octet-stream"}, {"/dir.d/noext", "application/octet-stream"},
      {"/x.wasm", "application/wasm"},
  };
  for (const auto& [k, t] : cases) EXPECT_EQ(content_type_for(k), t) << k;
}

TEST(EmbeddedTable, HoldsThePageBuild) {
  const EmbeddedAssets& assets = embedded_assets();
  ASSERT_FALSE(assets.entries().empty());
  auto index = assets.get("/index.html");
  ASSERT_TRUE(index);
  std::string html = text(index);
  EXPECT_NE(html.find("lang=\"zh-CN\""), std::string::npos);
  EXPECT_NE(html.find("<title>禾页 · ze，vaz</title>"), std::string::npos);
  EXPECT_NE(html.find("id=\"root\""), std::string::npos);
  EXPECT_FALSE(assets.get("index.html"));
  for (std::size_t i = 0; i < assets.entries().size(); ++i) {
    const auto& e = assets.entries()[i];
    EXPECT_EQ(e.key.front(), '/');
    if (i > 0) {
      // Strictly less, so duplicates fail as well; the lookup depends on this order.
      EXPECT_LT(assets.entries()[i - 1].key, e.key);
    }
    // Decompresses each entry of the real table, so one with a damaged stream or a wrong size
    // fails with its key in the message.
    auto body = assets.get(e.key);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body.value().size(), e.decompressed_size) << e.key;
  }
}

// Of the whole pages inside [p, p + size): how many are mapped in this process now.
std::size_t present_pages(const void* p, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  // Rounds the start up and the end down. With 4096-byte pages, an address of 100 and a size of
  // 9000 give first 1 and last 2, so one whole page is counted.
  const std::uintptr_t first = (begin + page - 1) / page;
  const std::uintptr_t last = (begin + size) / page;
  std::FILE* f = std::fopen("/proc/self/pagemap", "rb");
  EXPECT_NE(f, nullptr);
  // SIZE_MAX cannot be mistaken for "no page present", the answer one caller hopes for.
  if (!f) return SIZE_MAX;
  std::size_t present = 0;
  for (std::uintptr_t i = first; i < last; ++i) {
    std::uint64_t bits = 0;
    // pagemap holds one 64-bit entry per virtual page, so page i is found at byte i * 8.
    if (std::fseek(f, static_cast<long>(i * sizeof bits), SEEK_SET) != 0 || std::fread(&bits, sizeof bits, 1, f) != 1) {
      ADD_FAILURE() << "cannot read pagemap";
      break;
    }
    // Bit 63 of an entry says that the page is present in memory.
    present += (bits >> 63) & 1;
  }
  std::fclose(f);
  return present;
}

TEST(EmbeddedTable, LetsTheStreamPagesGoAndReadsThemAgain) {
  const EmbeddedAssets& assets = embedded_assets();
  const AssetEntry* largest = &assets.entries()[0];
  for (const auto& e : assets.entries()) {
    if (e.size > largest->size) largest = &e;
  }
  ASSERT_GT(largest->size, 1u << 20) << "the page build has the font";
  // A stream need not begin on a page boundary, so it may hold one whole page fewer than the
  // division gives.
  const std::size_t pages = largest->size / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) - 1;
  // Read by hand, the stream's pages are mapped (most of them at least: the system may take
  // some back at any time); after a decompression none is.
  unsigned sum = 0;
  // Steps of 512 bytes touch each page. sum is printed below, so the reads cannot be optimised
  // away.
  for (std::size_t i = 0; i < largest->size; i += 512) sum += largest->data[i];
  EXPECT_GE(present_pages(largest->data, largest->size), pages / 2) << sum;
  auto first = assets.get(largest->key);
  ASSERT_TRUE(first) << first.error();
  // Holds only if the embedded table was made with Storage::kExecutable, since get lets pages go
  // for that kind alone.
  EXPECT_EQ(present_pages(largest->data, largest->size), 0u);

  // Let go while other threads decompress the same stream: every body is whole.
  std::vector<std::thread> threads;
  // One int per thread: elements of a vector<bool> share bytes, and writing them from several
  // threads would be a race.
  std::vector<int> same(4, 0);
  for (std::size_t t = 0; t < same.size(); ++t) {
    // t is captured by value, because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        auto again = assets.get(largest->key);
        // && stops at a failed result before value() is reached. Each whole body adds 1, so three
        // rounds must end at 3; first is only read, which lets the threads share it.
        same[t] += again && again.value() == first.value();
      }
    });
  }
  // same may be read only after the joins, when no thread writes to it any more.
  for (auto& t : threads) t.join();
  EXPECT_EQ(same, std::vector<int>(same.size(), 3));
}

}  // namespace
}  // namespace mirelo::config
