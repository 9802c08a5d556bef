#pragma once
// The page origin and the IPC endpoint the injected script posts to.

namespace mirelo::shell {

inline constexpr const char* kPageScheme = "mirelo";
inline constexpr const char* kIpcScheme = "mirelo-ipc";
inline constexpr const char* kPageOrigin = "mirelo://localhost";
// Test build only: takes a POST's body and drops it, the measure of the bare transfer.
inline constexpr const char* kAnchorScheme = "mirelo-anchor";

}  // namespace mirelo::shell
