// The checks every system shares; each backend file holds only its system calls.
#include "platform/memory.h"

#include <cstdint>

#include "platform/memory_backend.h"

namespace mirelo::platform {

void* map_pages(std::size_t size) {
  const std::size_t page = page_size();
  if (size == 0 || size > SIZE_MAX - (page - 1)) return nullptr;
  return backend::map_whole_pages((size + page - 1) / page * page);
}

void unmap_pages(void* pages, std::size_t size) {
  if (!pages || size == 0) return;
  const std::size_t page = page_size();
  backend::unmap_whole_pages(pages, (size + page - 1) / page * page);
}

void drop_file_pages(const void* data, std::size_t size) {
  const std::size_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (!data || size > UINTPTR_MAX - begin) return;
  // inward: a page the range shares with its neighbours keeps what they still read
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + size) / page * page;
  if (end <= first) return;
  backend::drop_whole_pages(reinterpret_cast<const void*>(first), end - first);
}

}  // namespace mirelo::platform
