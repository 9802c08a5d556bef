#pragma once
// Handing work to the GTK main thread.
#include <glib.h>

#include <functional>
#include <memory>

namespace mirelo::shell {

// Runs fn on the main thread (the default main context), from any thread.
inline void run_on_main_thread(std::function<void()> fn) {
  auto job = std::make_unique<std::function<void()>>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      job.release(), [](gpointer p) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(p)); });
}

}  // namespace mirelo::shell
