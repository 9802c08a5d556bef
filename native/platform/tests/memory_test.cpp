// The memory calls through the interface alone, so the same cases run against every backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory.h"

namespace mirelo::platform {
namespace {

TEST(Memory, PageSizeIsAPowerOfTwo) {
  const std::size_t page = page_size();
  EXPECT_GE(page, 4096u);
  EXPECT_EQ(page & (page - 1), 0u);
}

TEST(Memory, MappedPagesAreZeroedWritableAndApart) {
  const std::size_t page = page_size();
  struct Block {
    std::size_t size;
    std::uint8_t* p;
  };
  std::vector<Block> blocks;
  for (std::size_t size : {std::size_t{1}, page - 1, page, page + 1, (std::size_t{3} << 20) + 5}) {
    auto* p = static_cast<std::uint8_t*>(map_pages(size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % page, 0u) << size;
    // the whole rounded size is there and zeroed
    const std::size_t whole = (size + page - 1) / page * page;
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < whole; ++i) nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u) << size;
    std::memset(p, static_cast<int>(blocks.size() + 1), whole);
    blocks.push_back({whole, p});
  }
  // each still holds its own mark: no two blocks share a page
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const auto mark = static_cast<std::uint8_t>(b + 1);
    EXPECT_EQ(blocks[b].p[0], mark);
    EXPECT_EQ(blocks[b].p[blocks[b].size - 1], mark);
  }
  for (const Block& b : blocks) unmap_pages(b.p, b.size);
  unmap_pages(nullptr, page);
}

TEST(Memory, SizesThatCannotBeMapped) {
  const std::size_t page = page_size();
  EXPECT_EQ(map_pages(0), nullptr);
  EXPECT_EQ(map_pages(SIZE_MAX), nullptr);  // rounding up would wrap
  EXPECT_EQ(map_pages(SIZE_MAX - page + 2), nullptr);
  EXPECT_EQ(map_pages(SIZE_MAX / 2 + 1), nullptr);  // more than any address space
}

}  // namespace
}  // namespace mirelo::platform
