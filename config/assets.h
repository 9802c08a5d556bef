#pragma once
// The page's files, compiled into the executable Brotli-compressed, and the rules by which the
// shell serves them under the page origin.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "config/asset_memory.h"

namespace mirelo::config {

struct AssetEntry {
  std::string_view key;  // path in the page origin, beginning with "/"
  const std::uint8_t* data;  // one Brotli stream
  std::size_t size;          // its length
  std::size_t decompressed_size;  // what it decompresses to, exactly
};

// One decompressed asset, in a single block of exactly its size (a large one on pages of its
// own, given back to the system when the body is dropped). Move-only.
class AssetBody {
 public:
  AssetBody() = default;
  AssetBody(AssetBody&& o) noexcept : block_(std::move(o.block_)), size_(std::exchange(o.size_, 0)) {}
  AssetBody& operator=(AssetBody&& o) noexcept {
    block_ = std::move(o.block_);
    size_ = std::exchange(o.size_, 0);
    return *this;
  }
  // Room for `size` bytes, contents unset; nothing when there is no memory.
  static std::optional<AssetBody> with_size(std::size_t size);

  std::uint8_t* data() { return block_.get(); }
  const std::uint8_t* data() const { return block_.get(); }
  std::size_t size() const { return size_; }
  std::span<const std::uint8_t> bytes() const { return {block_.get(), size_}; }
  friend bool operator==(const AssetBody& a, const AssetBody& b) { return std::ranges::equal(a.bytes(), b.bytes()); }

 private:
  struct Release {
    void operator()(std::uint8_t* p) const { release_block(p); }
  };
  std::unique_ptr<std::uint8_t, Release> block_;
  std::size_t size_ = 0;
};

class EmbeddedAssets {
 public:
  enum class Storage {
    kMemory,      // the blobs are ordinary memory
    kExecutable,  // read-only pages of the executable: let go after each decompression
  };
  // entries must be sorted by key (the generator writes them so).
  explicit EmbeddedAssets(std::span<const AssetEntry> entries, Storage storage = Storage::kMemory)
      : entries_(entries), storage_(storage) {}

  // Exact-match lookup; decompresses anew on every call into a body of the entry's stated
  // size. An error (naming the key) when the key is absent or the stored bytes are not a whole
  // Brotli stream of exactly that size.
  Result<AssetBody> get(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries_;
  Storage storage_;
};

// The table generated from the page's build output.
const EmbeddedAssets& embedded_assets();

struct ServedAsset {
  std::string key;  // the table key that answered
  std::string content_type;
  Result<AssetBody> body;  // an error when that entry's bytes are broken (the shell answers 500)
};

// Maps a request (a full URL of the page origin, or just its path) to the table entry that answers
// it and decompresses that entry. Nothing only when the table has no "/index.html" or a path is
// unsafe (NUL, "..", encoded slashes or backslashes); the shell then answers 404.
std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request);

// Content type by the key's extension.
std::string content_type_for(std::string_view key);

// Decompresses one whole Brotli stream straight into a body of `size` bytes (the decoder's own
// memory, at most a little over its window, is given back before this returns). An error when
// the stream is corrupt, ends early, is followed by other bytes, or gives more or fewer than
// `size` bytes.
Result<AssetBody> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t size);

}  // namespace mirelo::config
