/*
 * Cleans a folder of old print files in one pass, skipping entries whose type or age cannot be
 * read.
 */
#include "printing/prints_folder.h"

#include <system_error>

namespace mirelo::printing {

namespace fs = std::filesystem;

int remove_old_prints(const fs::path& folder, fs::file_time_type now, const LogSink& log) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    // The entry itself, not what a link points to.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec || !fs::is_regular_file(status)) continue;
    const fs::file_time_type written = entry.last_write_time(ec);
    // A file exactly 24 hours old stays.
    if (ec || now - written <= kPrintFileAge) continue;
    // False when the file could not be removed or was already gone, so the count holds real
    // removals only.
    if (fs::remove(entry.path(), ec)) ++removed;
  }
  if (removed > 0) log("[prints] removed " + std::to_string(removed) + " print files older than a day");
  return removed;
}

}  // namespace mirelo::printing
