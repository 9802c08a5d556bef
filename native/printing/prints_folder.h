#pragma once
// The print files the page writes under the application cache folder ("prints", one per print).
#include <chrono>
#include <filesystem>

#include "printing/printing.h"

namespace mirelo::printing {

// How long a print file is kept: long enough for a print queue to have read it.
inline constexpr std::chrono::hours kPrintFileAge{24};

// Removes the regular files directly in `folder` last written more than kPrintFileAge before
// `now`; anything else (folders, links, newer files) stays. A missing folder or an entry that
// cannot be removed is no failure. Answers how many were removed; logs the count when above 0.
int remove_old_prints(const std::filesystem::path& folder, std::filesystem::file_time_type now,
                      const LogSink& log = stdout_log);

}  // namespace mirelo::printing
