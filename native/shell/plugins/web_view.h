#pragma once
// Finding the web view inside window "main" (the shell hands plugins only the window).
#include <webkit2/webkit2.h>

namespace mirelo::shell::plugins {

// The first WebKitWebView below `window` (a GtkWindow*), or nullptr.
WebKitWebView* find_web_view(void* window);

}  // namespace mirelo::shell::plugins
