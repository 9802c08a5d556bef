/*
 * Looks up compressed page files in a sorted table, decompresses them and picks which one answers
 * a request. serve_asset reduces a request to a decoded path, tries a few keys in turn and calls
 * EmbeddedAssets::get for the first that exists. get finds the entry and passes its stream to
 * brotli_decompress, which holds the result against the stated size. A decompression error travels
 * back inside the ServedAsset, while a refused path gives no ServedAsset at all. No decompressed
 * body is kept between calls.
 */
#include "config/assets.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <brotli/decode.h>

namespace mirelo::config {

namespace {

// Lets a unique_ptr own the decoder, so the early error returns of brotli_decompress destroy it
// too.
struct DestroyDecoder {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// The decoder's ring buffer (up to its window, 4 MiB for the table's streams) is a large block
// too, so it takes the same memory as the bodies.
void* decoder_alloc(void*, std::size_t size) { return acquire_block(size); }
void decoder_free(void*, void* block) { release_block(block); }

std::string bytes_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Gives 0 to 15 for a hex digit of either case and -1 otherwise, which decode_path takes as a bad
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; refuses escapes that would change its structure or smuggle a NUL.
std::optional<std::string> decode_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // Both digits must be there: in "/bad%4" the '%' is at 4 and the size is 6, so the path is
      // refused.
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%6d" gives 6 * 16 + 13 = 109, the letter 'm'.
      char d = static_cast<char>(hi * 16 + lo);
      // Tested after decoding, since "%2f" would otherwise add a separator. A decoded '.' passes
      // here and is judged by has_dot_segment, which must therefore run on the decoded path.
      if (d == '/' || d == '\\' || d == '\0') return std::nullopt;
      out.push_back(d);
      i += 2;
    } else {
      if (c == '\0' || c == '\\') return std::nullopt;
      out.push_back(c);
    }
  }
  return out;
}

bool has_dot_segment(std::string_view path) {
  std::size_t start = 0;
  // start may equal the size after a final slash; that gives an empty last segment and then ends
  // the loop. Whole segments are compared, so a name like "a..b" passes.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<AssetBody> AssetBody::with_size(std::size_t size) {
  AssetBody body;
  // A size of zero leaves the block null and still succeeds, so an empty asset differs from a
  // failed allocation.
  if (size > 0) {
    body.block_.reset(static_cast<std::uint8_t*>(acquire_block(size)));
    if (!body.block_) return std::nullopt;
  }
  body.size_ = size;
  return body;
}

// The decoder writes straight into a body allocated at the stated size, so avail_out is the room
// left and size - avail_out the bytes produced. The stream must fill the body exactly and use up
// all input.
Result<AssetBody> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t size) {
  std::optional<AssetBody> body = AssetBody::with_size(size);
  if (!body) return make_error("no memory for " + bytes_text(size));
  std::unique_ptr<BrotliDecoderState, DestroyDecoder> state(
      BrotliDecoderCreateInstance(&decoder_alloc, &decoder_free, nullptr));
  if (!state) return make_error("no memory for the Brotli decoder");
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  std::uint8_t* next_out = body->data();
  std::size_t avail_out = size;
  BrotliDecoderResult r;
  do {
    r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && avail_out > 0);
  if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    // The stated size is filled; the stream may still end without giving another byte.
    std::uint8_t extra = 0;
    std::uint8_t* extra_out = &extra;
    std::size_t extra_room = 1;
    // The extra byte has its own room counter. If that falls to 0, the stream holds more than
    // stated; avail_out stays 0, so produced below still equals size.
    r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &extra_room, &extra_out, nullptr);
    if (extra_room == 0 || r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      return make_error("the Brotli stream gives more than its stated " + bytes_text(size));
    }
  }
  const std::size_t produced = size - avail_out;
  if (r == BROTLI_DECODER_RESULT_ERROR) {
    return make_error(std::string("corrupt Brotli stream (") +
                      BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())) + ") after " +
                      bytes_text(produced) + " of " + std::to_string(size));
  }
  // The whole input was offered at once, so a wish for more can only mean that the stream was cut
  // short.
  if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
    return make_error("truncated Brotli stream: it stops after " + bytes_text(produced) + " of " +
                      std::to_string(size));
  }
  if (produced != size) {
    return make_error("the Brotli stream ends after " + bytes_text(produced) + " of its stated " +
                      std::to_string(size));
  }
  // The decoder stops at the end of its stream and leaves later bytes counted in avail_in.
  if (avail_in != 0) return make_error(bytes_text(avail_in) + " after the end of the Brotli stream");
  return std::move(*body);
}

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
  // The binary search relies on sorted entries. It gives the first key not less than the one
  // asked, so a miss can land on a neighbour, which the equality test below rejects.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

Result<AssetBody> EmbeddedAssets::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return make_error("no asset " + std::string(key));
  Result<AssetBody> body = brotli_decompress({e->data, e->size}, e->decompressed_size);
  // The stream is not read again until the asset is asked again (most are asked once); let go,
  // its pages stop counting against the process (the font's are 8.9 MB).
  if (storage_ == Storage::kExecutable) drop_file_pages(e->data, e->size);
  // Tested after the pages are let go, so a broken stream gives them back too.
  if (!body) return make_error(std::string(key) + ": " + body.error());
  return body;
}

// Only the part after the last slash is searched for a dot, so "/dir.d/noext" has no extension.
std::string content_type_for(std::string_view key) {
  std::size_t slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which it
  // does not accept.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain"},
      {"pdf", "application/pdf"},
      {"bcmap", "application/octet-stream"},
  }};
  for (const auto& [e, t] : types) {
    if (e == ext) return std::string(t);
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request) {
  // Cut first, so that a "://" inside a query is not taken for a scheme and an escaped "%3f" stays
  // part of the name.
  std::size_t cut = request.find_first_of("?#");
  if (cut != std::string_view::npos) request = request.substr(0, cut);
  if (std::size_t scheme = request.find("://"); scheme != std::string_view::npos) {
    std::size_t path_start = request.find('/', scheme + 3);
    request = path_start == std::string_view::npos ? std::string_view{} : request.substr(path_start);
  }
  std::optional<std::string> decoded = decode_path(request);
  if (!decoded) return std::nullopt;
  std::string path = std::move(*decoded);
  if (path.empty() || path == "/") {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  if (has_dot_segment(path)) return std::nullopt;

  const std::string key = "/" + path;
  // The first key present wins: "/about" misses as it is and then finds "/about.html". The last
  // candidate lets unknown paths answer with the entry page.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (!assets.contains(candidate)) continue;
    // The choice is final even when get fails, so a broken entry reports its own error and is not
    // hidden by the next candidate.
    return ServedAsset{candidate, content_type_for(candidate), assets.get(candidate)};
  }
  return std::nullopt;
}

}  // namespace mirelo::config
