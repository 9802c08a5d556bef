/*
 * Asks Linux for the page size once and wraps mmap, munmap and madvise for callers that have
 * already rounded their sizes to whole pages.
 */
#include <sys/mman.h>
#include <unistd.h>

#include "platform/memory.h"
#include "platform/memory_backend.h"

namespace mirelo::platform {

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

namespace backend {

void* map_whole_pages(std::size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the nullptr that
  // callers test for.
  return p == MAP_FAILED ? nullptr : p;
}

void unmap_whole_pages(void* pages, std::size_t size) { munmap(pages, size); }

void drop_whole_pages(const void* pages, std::size_t size) {
  madvise(const_cast<void*>(pages), size, MADV_DONTNEED);
}

}  // namespace backend
}  // namespace mirelo::platform
