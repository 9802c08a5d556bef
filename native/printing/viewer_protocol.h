#pragma once
// What the host and the viewer beside it agree on beyond the four arguments.

namespace mirelo::printing {

// The viewer's exit code for a print dialog the user cancelled.
inline constexpr int kViewerCancelledExitCode = 10;
// Given before the file, followed by a printer name: the dialog opens with that printer selected.
inline constexpr const char* kViewerPrinterFlag = "-print-to";

}  // namespace mirelo::printing
