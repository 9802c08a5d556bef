#pragma once
// Installing a verified package on Linux: the package (a .tar.gz of the install folder's
// contents) is unpacked beside the install folder and then swapped in its place in one step.
// Whatever fails, the installed folder is left as it was.
#include <string>

#include "common/result.h"

namespace mirelo::updater {

// Unpacks `package` next to `install_dir`, checks that it holds the executable
// `executable_name`, then puts it in place of `install_dir`; the old folder is removed.
Status install_package(const std::string& package, const std::string& install_dir,
                       const std::string& executable_name);

// A fresh folder "<parent>/.<name>.<tag>-XXXXXX", for files that must end up beside `dir`.
Result<std::string> make_sibling_dir(const std::string& dir, const std::string& tag);

}  // namespace mirelo::updater
