#include <gio/gio.h>

#include "platform/linux/linux.h"

namespace mirelo::platform::linux_impl {

// The file goes to GIO as a GFile, never through a command line; the program is started
// detached and not waited for.
Status GioLauncher::open_with_default(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
    return make_error(error ? error->message : "Unknown error");
  return ok_status();
}

}  // namespace mirelo::platform::linux_impl
