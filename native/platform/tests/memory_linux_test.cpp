// Dropping file pages on Linux: a private writable mapping of a file shows which pages went back
// to the file (they read the file's bytes again) and which stayed (they keep what was written).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/memory.h"
#include "support.h"

namespace mirelo::platform {
namespace {

TEST(MemoryLinux, DropsOnlyTheWholePagesInside) {
  const std::size_t page = page_size();
  const std::size_t pages = 4;
  testing::TempDir dir;
  const std::string file = (dir / "pages").string();
  testing::write_file(file, std::string(pages * page, 'f'));
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* map = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(map, MAP_FAILED);
  auto* bytes = static_cast<char*>(map);
  std::memset(bytes, 'w', pages * page);

  struct Case {
    const char* name;
    std::size_t from, size;
    std::string after;  // per page: f = back to the file, w = kept
  } cases[] = {
      {"inside one page", page + 1, page - 2, "wwww"},
      {"empty", page, 0, "wwww"},
      {"straddling two pages", page + page / 2, page, "wwww"},
      {"two whole pages inside, edges unaligned", 100, 3 * page, "wffw"},
      {"aligned, one page", 3 * page, page, "wwwf"},
  };
  for (const Case& c : cases) {
    std::memset(bytes, 'w', pages * page);
    drop_file_pages(bytes + c.from, c.size);
    std::string seen;
    for (std::size_t i = 0; i < pages; ++i) {
      // every byte of the page tells the same
      const char first = bytes[i * page];
      EXPECT_EQ(bytes[i * page + page - 1], first) << c.name << " page " << i;
      seen.push_back(first);
    }
    EXPECT_EQ(seen, c.after) << c.name;
  }
  munmap(map, pages * page);
}

}  // namespace
}  // namespace mirelo::platform
