#include "config/assets.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <brotli/decode.h>

namespace mirelo::config {

namespace {

constexpr std::size_t kBlock = 4096;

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
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      char d = static_cast<char>(hi * 16 + lo);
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

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, kBlock> block{};
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (true) {
    std::uint8_t* next_out = block.data();
    std::size_t avail_out = block.size();
    r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), block.data(), next_out);
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
  }
  BrotliDecoderDestroyInstance(state);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress({e->data, e->size});
}

std::string content_type_for(std::string_view key) {
  std::size_t slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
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
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (!assets.contains(candidate)) continue;
    auto body = assets.get(candidate);
    if (!body) return std::nullopt;
    return ServedAsset{candidate, std::move(*body), content_type_for(candidate)};
  }
  return std::nullopt;
}

}  // namespace mirelo::config
