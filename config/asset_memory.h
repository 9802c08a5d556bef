#pragma once
// Memory for decompressing the page's assets. A large block gets pages of its own, so that
// freeing it gives the memory back to the system at once: glibc keeps a freed block of a
// worker thread's heap resident, and after one large free its adaptive threshold puts the next
// large block in such a heap too (three font answers left over 100 MiB resident).
#include <cstddef>

namespace mirelo::config {

// Blocks from this size on are mapped on their own; smaller ones come from malloc.
inline constexpr std::size_t kOwnPagesFrom = 64 * 1024;

// `size` bytes aligned for any scalar type; nullptr when there is no memory. Give it back with
// release_block (nullptr is ignored).
void* acquire_block(std::size_t size);
void release_block(void* block);

// The whole pages inside [data, data + size) of a read-only file mapping are let go now; a
// later read maps them again from the file. Only for memory that is such a mapping (the
// executable's read-only data): anonymous memory would read back as zeros.
void drop_file_pages(const void* data, std::size_t size);

}  // namespace mirelo::config
