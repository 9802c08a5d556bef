#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/assets.h"

namespace mirelo::config {
namespace {

std::vector<std::uint8_t> compress(const std::string& s) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const std::uint8_t*>(s.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A small table like the page's, sorted by key.
struct Fixture {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blobs;
  std::vector<AssetEntry> entries;
  EmbeddedAssets assets{std::span<const AssetEntry>{}};

  Fixture() {
    blobs = {
        {"/about.html", compress("about page")},
        {"/assets/main.js", compress("console.log('main');")},
        {"/assets/style.css", compress("body{}")},
        {"/docs/index.html", compress("docs index")},
        {"/fonts/cjk.ttf", compress(std::string(20000, 'f'))},
        {"/index.html", compress("<!doctype html><title>entry</title>")},
    };
    for (auto& [k, v] : blobs) entries.push_back({k, v.data(), v.size()});
    assets = EmbeddedAssets(entries);
  }
};

TEST(EmbeddedAssets, LooksUpKeysExactly) {
  Fixture f;
  ASSERT_TRUE(f.assets.get("/index.html"));
  EXPECT_EQ(text(*f.assets.get("/index.html")), "<!doctype html><title>entry</title>");
  EXPECT_EQ(text(*f.assets.get("/assets/main.js")), "console.log('main');");
  for (const char* miss : {"index.html", "/index.htm", "/INDEX.html", "/index.html/", "", "/", "/assets"}) {
    EXPECT_FALSE(f.assets.get(miss)) << miss;
  }
}

TEST(EmbeddedAssets, DecompressesAcrossManyBlocksAndAnewEachTime) {
  std::string big;
  for (int i = 0; i < 50000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  auto blob = compress(big);
  AssetEntry e{"/big.txt", blob.data(), blob.size()};
  EmbeddedAssets assets({&e, 1});
  auto first = assets.get("/big.txt");
  auto second = assets.get("/big.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(text(*first), big);
  EXPECT_EQ(*first, *second);
}

TEST(EmbeddedAssets, CorruptOrTruncatedBlobGivesNothing) {
  auto blob = compress(std::string(10000, 'x') + "tail");
  std::vector<std::uint8_t> truncated(blob.begin(), blob.begin() + blob.size() / 2);
  std::vector<std::uint8_t> garbage = {0xff, 0xfe, 0x00, 0x13, 0x37, 0x42};
  std::vector<std::uint8_t> trailing = blob;
  trailing.push_back(0x00);
  for (const auto* b : {&truncated, &garbage, &trailing}) {
    EXPECT_FALSE(brotli_decompress(*b));
  }
  EXPECT_TRUE(brotli_decompress(blob));
}

TEST(ServeAsset, FollowsTheServingRules) {
  Fixture f;
  struct Case {
    std::string request;
    std::string key;
  };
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
    EXPECT_EQ(served->body, *f.assets.get(c.key)) << c.request;
  }
}

TEST(ServeAsset, RefusesUnsafePaths) {
  Fixture f;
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
    EXPECT_FALSE(serve_asset(f.assets, r)) << r;
  }
}

TEST(ServeAsset, NoEntryDocumentMeansNothing) {
  auto blob = compress("x");
  AssetEntry e{"/a.js", blob.data(), blob.size()};
  EmbeddedAssets assets({&e, 1});
  EXPECT_TRUE(serve_asset(assets, "/a.js"));
  EXPECT_FALSE(serve_asset(assets, "/b.js"));
}

TEST(ContentType, ByExtension) {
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
  std::string html = text(*index);
  EXPECT_NE(html.find("lang=\"zh-CN\""), std::string::npos);
  EXPECT_NE(html.find("<title>禾页 · ze，vaz</title>"), std::string::npos);
  EXPECT_NE(html.find("id=\"root\""), std::string::npos);
  EXPECT_FALSE(assets.get("index.html"));
  for (std::size_t i = 0; i < assets.entries().size(); ++i) {
    const auto& e = assets.entries()[i];
    EXPECT_EQ(e.key.front(), '/');
    if (i > 0) {
      EXPECT_LT(assets.entries()[i - 1].key, e.key);
    }
    EXPECT_TRUE(assets.get(e.key)) << e.key;
  }
}

}  // namespace
}  // namespace mirelo::config
