#include "config/asset_memory.h"

#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"

namespace mirelo::config {

namespace {

// Each block starts with a header saying how it was taken; 16 bytes keep the block aligned
// like malloc's.
struct alignas(16) Header {
  std::size_t mapped_size;  // 0: from malloc
};
static_assert(sizeof(Header) == 16);

}  // namespace

void* acquire_block(std::size_t size) {
  if (size > SIZE_MAX - sizeof(Header) - platform::page_size()) return nullptr;
  const std::size_t total = size + sizeof(Header);
  void* base = nullptr;
  std::size_t mapped = 0;
  if (size >= kOwnPagesFrom) {
    base = platform::map_pages(total);
    if (!base) return nullptr;
    mapped = total;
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
    platform::unmap_pages(header, header->mapped_size);
  } else {
    std::free(header);
  }
}

void drop_file_pages(const void* data, std::size_t size) { platform::drop_file_pages(data, size); }

}  // namespace mirelo::config
