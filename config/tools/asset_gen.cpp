// Builds the embedded-asset table from the page's build output: every file Brotli-compressed,
// the blobs pulled into the object file with .incbin, the table sorted by key for exact lookup.
// Usage: mirelo_asset_gen <dist dir> <out dir> [quality]
// Compressed blobs are kept between runs and redone only when their source changes, and the
// generated source is rewritten only when it would differ, so an unchanged page costs nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::uint64_t fnv1a(const std::string& data) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool write_if_changed(const fs::path& p, const std::string& content) {
  std::string old;
  if (read_file(p, old) && old == content) return true;
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '@' || c == '+') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// The window bounds the decoder's ring buffer, which the host allocates on every answer: a
// 4 MiB window keeps it near 4.5 MiB, where 16 MiB took 24 MiB while decoding the font and saved
// 579 of its 8.9 million bytes.
constexpr int kWindowBits = 22;

bool compress(const std::string& in, int quality, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, kWindowBits, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

struct Item {
  std::string key;
  fs::path blob;
  std::size_t stored = 0;
  std::size_t original = 0;
  std::uint64_t hash = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: mirelo_asset_gen <dist dir> <out dir> [quality]\n";
    return 2;
  }
  const fs::path dist = fs::absolute(argv[1]);
  const fs::path out_dir = fs::absolute(argv[2]);
  const int quality = argc > 3 ? std::stoi(argv[3]) : 5;
  if (!fs::is_regular_file(dist / "index.html")) {
    std::cerr << "mirelo_asset_gen: " << (dist / "index.html").string()
              << " is missing; build the page first (npm run build:web)\n";
    return 1;
  }
  const fs::path blobs = out_dir / "blobs";
  if (out_dir.string().find_first_of("\"\\\n") != std::string::npos) {
    std::cerr << "mirelo_asset_gen: the output folder name cannot hold quotes or backslashes\n";
    return 1;
  }
  fs::create_directories(blobs);

  struct Job {
    fs::path source;
    fs::path stamp_path;
    std::string stamp;
    bool ok = true;
  };
  std::vector<Item> items;
  std::vector<Job> jobs;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dist).generic_string();
    Item item;
    item.key = "/" + rel;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv1a(item.key)));
    item.blob = blobs / (std::string(name) + ".br");
    Job job{entry.path(), blobs / (std::string(name) + ".stamp"), {}};
    items.push_back(std::move(item));
    jobs.push_back(std::move(job));
  }

  // Compress what changed, one thread per file (the font dominates; the rest are small).
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    workers.emplace_back([&, i] {
      Job& job = jobs[i];
      Item& item = items[i];
      // Keyed by content: the page's build rewrites every file, mostly unchanged.
      std::string source;
      if (!read_file(job.source, source)) {
        job.ok = false;
        return;
      }
      item.original = source.size();
      std::ostringstream stamp;
      stamp << item.key << ' ' << source.size() << ' ' << std::hex << fnv1a(source) << std::dec << ' ' << quality
            << " w" << kWindowBits << '\n';
      job.stamp = stamp.str();
      std::string old_stamp;
      std::string data;
      if (!(read_file(job.stamp_path, old_stamp) && old_stamp == job.stamp && read_file(item.blob, data))) {
        if (!compress(source, quality, data) || !write_if_changed(item.blob, data) ||
            !write_if_changed(job.stamp_path, job.stamp)) {
          job.ok = false;
          return;
        }
      }
      item.stored = data.size();
      item.hash = fnv1a(data);
    });
  }
  for (auto& w : workers) w.join();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].ok) {
      std::cerr << "mirelo_asset_gen: cannot compress " << jobs[i].source.string() << "\n";
      return 1;
    }
  }
  // Blobs of files that left the page's build are dropped.
  for (const auto& entry : fs::directory_iterator(blobs)) {
    fs::path stem = entry.path().stem();
    bool used = std::any_of(items.begin(), items.end(), [&](const Item& it) { return it.blob.stem() == stem; });
    if (!used) fs::remove(entry.path());
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  std::ostringstream src;
  src << "// Generated by mirelo_asset_gen from the page's build output; do not edit.\n"
      << "#include <cstdint>\n\n#include \"config/assets.h\"\n\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    src << "// " << items[i].key << " " << items[i].original << " -> " << items[i].stored << " bytes, "
        << std::hex << items[i].hash << std::dec << "\n";
  }
  src << "\n__asm__(\n  \".pushsection .rodata.mirelo_assets,\\\"a\\\",@progbits\\n\"\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    src << "  \".balign 16\\n\"\n"
        << "  \".hidden mirelo_asset_" << i << "\\n\"\n"
        << "  \".global mirelo_asset_" << i << "\\n\"\n"
        << "  \"mirelo_asset_" << i << ":\\n\"\n"
        << "  \".incbin \\\"" << items[i].blob.string() << "\\\"\\n\"\n";
  }
  src << "  \".popsection\\n\");\n\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    src << "extern \"C\" const std::uint8_t mirelo_asset_" << i << "[];\n";
  }
  src << "\nnamespace mirelo::config {\n\nnamespace {\nconst AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    src << "    {" << c_string(items[i].key) << ", mirelo_asset_" << i << ", " << items[i].stored << "u, "
        << items[i].original << "u},\n";
  }
  src << "};\n}  // namespace\n\n"
      << "const EmbeddedAssets& embedded_assets() {\n"
      << "  static const EmbeddedAssets assets{kEntries, EmbeddedAssets::Storage::kExecutable};\n"
      << "  return assets;\n}\n\n"
      << "}  // namespace mirelo::config\n";
  if (!write_if_changed(out_dir / "assets_table.cpp", src.str())) {
    std::cerr << "mirelo_asset_gen: cannot write " << (out_dir / "assets_table.cpp").string() << "\n";
    return 1;
  }
  return 0;
}
