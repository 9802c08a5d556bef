#include "config/asset_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace mirelo::config {

namespace {

// Each block starts with a header saying how it was taken; 16 bytes keep the block aligned
// like malloc's.
struct alignas(16) Header {
  std::size_t mapped_size;  // 0: from malloc
};
static_assert(sizeof(Header) == 16);

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

void* acquire_block(std::size_t size) {
  if (size > SIZE_MAX - sizeof(Header) - page_size()) return nullptr;
  const std::size_t total = size + sizeof(Header);
  void* base = nullptr;
  std::size_t mapped = 0;
  if (size >= kOwnPagesFrom) {
    mapped = (total + page_size() - 1) / page_size() * page_size();
    base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  } else {
    base = std::malloc(total);
    if (!base) return nullptr;
  }
  auto* header = static_cast<Header*>(base);
  header->mapped_size = mapped;
  return header + 1;
}

void release_block(void* block) {
  if (!block) return;
  Header* header = static_cast<Header*>(block) - 1;
  if (header->mapped_size != 0) {
    munmap(header, header->mapped_size);
  } else {
    std::free(header);
  }
}

void drop_file_pages(const void* data, std::size_t size) {
  const std::size_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + size) / page * page;
  if (end <= first) return;
  // Advice only: when it fails the pages simply stay.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace mirelo::config
