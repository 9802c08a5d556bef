// Fixture: resolves the device identifier as the host does on a machine whose registry holds
// no MachineGuid, over the real Windows folders. Prints the identifier on standard output and
// the log lines on standard error.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "device/device.h"
#include "platform/system.h"

namespace {
class NoMachineGuid final : public mirelo::platform::MachineIdentity {
 public:
  std::optional<std::string> machine_guid() override { return std::nullopt; }
};
}  // namespace

int main() {
  using namespace mirelo;
  // The lines as the host writes them, without the C runtime's CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  platform::Platform p = platform::make_platform();
  NoMachineGuid none;
  device::Context ctx{none, *p.folders, *p.version, p.name, p.fallback_os_version,
                      [](const std::string& line) { std::cerr << line << '\n'; }};
  auto id = device::resolve_device_id(ctx);
  if (!id) {
    std::cerr << id.error() << '\n';
    return 1;
  }
  std::cout << id.value();
  return 0;
}
