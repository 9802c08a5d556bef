#pragma once
// What each system's memory file provides; memory.cpp has already rounded to whole pages.
#include <cstddef>

namespace mirelo::platform::backend {

void* map_whole_pages(std::size_t size);  // nullptr: no memory
void unmap_whole_pages(void* pages, std::size_t size);
void drop_whole_pages(const void* pages, std::size_t size);

}  // namespace mirelo::platform::backend
