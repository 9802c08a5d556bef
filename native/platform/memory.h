#pragma once
// Memory straight from the system, for blocks whose pages should go back the moment they are
// freed (the allocator would keep them), and advice about pages the process can do without.
//
//   void* p = platform::map_pages(n);   // zeroed, page-aligned, read-write; nullptr: no memory
//   platform::unmap_pages(p, n);        // the same n
//   platform::drop_file_pages(data, size);
#include <cstddef>

namespace mirelo::platform {

// The system's page size (a power of two).
std::size_t page_size();

// `size` bytes (whole pages, rounded up) of zeroed read-write memory shared with no other block;
// nullptr when the system has none or size is 0 or too large to round.
void* map_pages(std::size_t size);

// Gives back what map_pages returned; `size` as it was asked. nullptr is ignored.
void unmap_pages(void* pages, std::size_t size);

// The whole pages inside [data, data + size) of a read-only file mapping are let go now; a later
// read brings them back from the file. Only for such a mapping (the executable's read-only data):
// anonymous memory could read back as zeros. Advice only: when the system refuses, they stay.
void drop_file_pages(const void* data, std::size_t size);

}  // namespace mirelo::platform
