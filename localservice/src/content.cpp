/*
 * Answers an HTTP request with a file from below a root folder. serve_file first checks the raw
 * target, the joined path, the type and the file's status, and turns a failure of any of these
 * into the same 404. The file's size and modification time then form the ETag and also decide
 * whether cached bytes are still current. After that the answer is a 304, a copy from memory or a
 * stream, with types_any choosing between the last two. The cache is shared by all calls and does
 * its own locking.
 */
#include "content.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace mirelo::localservice {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 << 10;

// The picture pack's files in memory: read once, answered from here while the file on disk keeps
// its size and time. Bounded both per file and in all.
class FileCache {
 public:
  static constexpr std::uintmax_t kMaxFile = 1 << 20;
  static constexpr std::size_t kMaxTotal = 128 << 20;

  // Looks up under a shared lock, then reads the disk with no lock held, so a slow read doesn't
  // hold up other requests. Two threads may read the same file at once; the later one replaces the
  // entry. Null tells serve_file to stream instead.
  std::shared_ptr<const std::string> get(const std::string& path, std::uintmax_t size, std::int64_t mtime_ns) {
    {
      std::shared_lock lock(mu_);
      auto it = files_.find(path);
      if (it != files_.end() && it->second.size == size && it->second.mtime_ns == mtime_ns) return it->second.bytes;
    }
    if (size > kMaxFile) return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
    in.read(bytes->data(), static_cast<std::streamsize>(size));
    // The peek catches growth: if stat said 100 bytes and the file now has 101, the read succeeds
    // but a byte is left over, so nothing is cached.
    if (!in || in.gcount() != static_cast<std::streamsize>(size) || in.peek() != std::char_traits<char>::eof())
      return nullptr;  // changing under us: stream it instead
    std::unique_lock lock(mu_);
    auto& entry = files_[path];
    // The old copy is subtracted before the limit test, so a replaced file isn't counted twice.
    // With 128 MiB held, swapping one 1 MiB file for another gives 127 + 1 and still fits. Nothing
    // is evicted to make room.
    if (entry.bytes) total_ -= entry.bytes->size();
    if (total_ + size > kMaxTotal) {
      files_.erase(path);
      return bytes;  // served, not kept
    }
    entry = {bytes, size, mtime_ns};
    total_ += size;
    return bytes;
  }

 private:
  struct Entry {
    std::shared_ptr<const std::string> bytes;
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0;
  };
  std::shared_mutex mu_;
  std::unordered_map<std::string, Entry> files_;
  // Sum of the content sizes held in files_; mu_ guards both, and they must change together.
  std::size_t total_ = 0;
};

// Looks at the target before percent-decoding and ignores the query. Lowercasing lets one pattern
// match both cases: "/a%2Fb" becomes "/a%2fb" and is refused.
bool raw_target_is_clean(std::string_view target) {
  std::string path(target.substr(0, target.find('?')));
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* bad : {"%2f", "%5c", "%00", "\\"})
    if (path.find(bad) != std::string::npos) return false;
  return true;
}

// Appends one segment at a time. No segment can contain a slash, so the append can't replace root
// as an absolute path would.
std::optional<fs::path> safe_join(const fs::path& root, std::string_view relative) {
  if (relative.empty() || relative.size() > 1024) return std::nullopt;
  fs::path out = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    std::string_view seg = relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The empty test refuses a leading, doubled or trailing slash; the dot test covers "..", "."
    // and hidden names.
    if (seg.empty() || seg[0] == '.' || seg.size() > 255) return std::nullopt;
    for (unsigned char c : seg)
      if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return std::nullopt;
    out /= std::string(seg);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<std::string> content_type_for(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".webp") return "image/webp";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return std::nullopt;
}

void serve_file(const httplib::Request& req, httplib::Response& res, const fs::path& root, std::string_view relative,
                const std::string& cache_control, bool types_any) {
  auto not_found = [&] {
    res.status = 404;
    res.set_content("not found\n", "text/plain; charset=utf-8");
  };
  // An empty root turns serving off; without this test names would resolve against the working
  // directory.
  if (root.empty() || !raw_target_is_clean(req.target)) return not_found();
  auto file = safe_join(root, relative);
  if (!file) return not_found();
  auto type = content_type_for(*file);
  if (!type && !types_any) return not_found();
  struct stat st {};
  if (::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return not_found();
  auto size = static_cast<std::uintmax_t>(st.st_size);
  std::int64_t mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // Built without a stream: a stream takes the global locale, one more shared count every loop touches.
  char digits[48];
  // Two 64-bit values take at most 16 hex digits each, 33 characters with the dash, so the buffer
  // can't run out. Size 4096 modified at one second gives "1000-3b9aca00".
  char* end = std::to_chars(digits, digits + sizeof digits, size, 16).ptr;
  *end++ = '-';
  end = std::to_chars(end, digits + sizeof digits, static_cast<std::uint64_t>(mtime_ns), 16).ptr;
  const std::string etag = '"' + std::string(digits, end) + '"';
  res.set_header("Cache-Control", cache_control);
  res.set_header("ETag", etag);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cross-Origin-Resource-Policy", "cross-origin");
  if (type && *type == "image/svg+xml")  // a drawing opened on its own runs no script
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  // Compares the whole header value, so a list of tags gets the full answer. The headers are
  // already set and go out with the 304 too.
  if (req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    return;
  }
  // Pictures are small and asked for again and again: from memory.
  if (!types_any) {
    static FileCache cache;
    if (auto bytes = cache.get(file->string(), size, mtime_ns)) {
      res.status = 200;
      // The type is present here, since a missing one was refused above when types_any is false.
      // Capturing bytes keeps the data alive after the cache replaces its entry.
      res.set_content_provider(bytes->size(), *type,
                               [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes->data() + offset, length);
                               });
      return;
    }
  }
  // Streamed in pieces: a release package can be hundreds of megabytes, and several download at once.
  auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
  if (!*in) return not_found();
  res.status = 200;
  res.set_content_provider(
      static_cast<std::size_t>(size), type.value_or("application/octet-stream"),
      [in, buffer = std::make_shared<std::vector<char>>(kChunk)](std::size_t offset, std::size_t length,
                                                                 httplib::DataSink& sink) {
        // A read that hits the end leaves the fail bit set, and seekg would then do nothing.
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        // Each call sends at most one buffer, and the library asks again from the new offset: 150
        // KiB goes out as 64, 64 and 22.
        in->read(buffer->data(), static_cast<std::streamsize>(std::min(length, buffer->size())));
        std::streamsize got = in->gcount();
        if (got <= 0) return false;  // the file shrank under us: end the answer short
        return sink.write(buffer->data(), static_cast<std::size_t>(got));
      });
}

}  // namespace mirelo::localservice
