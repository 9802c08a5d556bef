#pragma once
// The page's files, compiled into the executable Brotli-compressed, and the rules by which the
// shell serves them under the page origin.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirelo::config {

struct AssetEntry {
  std::string_view key;  // path in the page origin, beginning with "/"
  const std::uint8_t* data;
  std::size_t size;
};

class EmbeddedAssets {
 public:
  // entries must be sorted by key (the generator writes them so).
  explicit EmbeddedAssets(std::span<const AssetEntry> entries) : entries_(entries) {}

  // Exact-match lookup; decompresses anew on every call. Nothing when the key is absent or the
  // stored bytes do not decompress.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries_;
};

// The table generated from the page's build output.
const EmbeddedAssets& embedded_assets();

struct ServedAsset {
  std::string key;  // the table key that answered
  std::vector<std::uint8_t> body;
  std::string content_type;
};

// Maps a request (a full URL of the page origin, or just its path) to the table entry that answers
// it. Nothing only when the table has no "/index.html" or a path is unsafe (NUL, "..", encoded
// slashes or backslashes); the shell then answers 404.
std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request);

// Content type by the key's extension.
std::string content_type_for(std::string_view key);

// Brotli decompression in 4,096-byte blocks; nothing on corrupt or truncated input.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace mirelo::config
