// Fixture: resolves the device identifier the way the host does, with the machine value read
// from the file named by argv[1] (a missing file stands for a machine without one). Prints the
// identifier on standard output and the log lines on standard error.
#include <iostream>

#include "device/device.h"
#include "platform/linux/linux.h"

int main(int argc, char** argv) {
  using namespace mirelo;
  if (argc < 2) return 2;
  platform::linux_impl::PosixProcessRunner runner;
  platform::linux_impl::XdgFolders folders;
  platform::linux_impl::MachineIdFile identity({argv[1]});
  platform::linux_impl::OsReleaseVersion version(runner);
  device::Context ctx{identity, folders, version, "linux", "Linux",
                      [](const std::string& line) { std::cerr << line << '\n'; }};
  auto id = device::resolve_device_id(ctx);
  if (!id) {
    std::cerr << id.error() << '\n';
    return 1;
  }
  std::cout << id.value();
  return 0;
}
