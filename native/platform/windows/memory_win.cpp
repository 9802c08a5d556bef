#include <windows.h>

#include "platform/memory.h"
#include "platform/memory_backend.h"

namespace mirelo::platform {

std::size_t page_size() {
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return size;
}

namespace backend {

// Committed at once: a block is written in full right after it is taken.
void* map_whole_pages(std::size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Released whole: the size is the one of the reservation.
void unmap_whole_pages(void* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

// Unlocking pages that are not locked takes them out of the working set; they stay in the
// image, so a later read faults them back in. It reports ERROR_NOT_LOCKED, which is the point.
void drop_whole_pages(const void* pages, std::size_t size) { VirtualUnlock(const_cast<void*>(pages), size); }

}  // namespace backend
}  // namespace mirelo::platform
