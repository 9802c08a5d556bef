// Loaded into MiniBrowser by the start-up benchmark (LD_PRELOAD), so that it meets the host on
// equal terms: its windows take the host's size (MIRELO_BENCH_WINDOW=WIDTHxHEIGHT), and it prints
// the moment of its web view's load-finished as the host's benchmark build does. MiniBrowser's
// own --exit-after-load then ends it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static int window_size(int* w, int* h) {
  const char* spec = getenv("MIRELO_BENCH_WINDOW");
  return spec && sscanf(spec, "%dx%d", w, h) == 2;
}

void gtk_window_set_default_size(GtkWindow* window, gint width, gint height) {
  static void (*real)(GtkWindow*, gint, gint);
  if (!real) real = (void (*)(GtkWindow*, gint, gint))dlsym(RTLD_NEXT, "gtk_window_set_default_size");
  window_size(&width, &height);
  real(window, width, height);
}

void gtk_window_resize(GtkWindow* window, gint width, gint height) {
  static void (*real)(GtkWindow*, gint, gint);
  if (!real) real = (void (*)(GtkWindow*, gint, gint))dlsym(RTLD_NEXT, "gtk_window_resize");
  window_size(&width, &height);
  real(window, width, height);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("mirelo-bench: loaded %lld\n", (long long)now.tv_sec * 1000000LL + now.tv_nsec / 1000);
  fflush(stdout);
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*);
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (!g_object_get_data(G_OBJECT(view), "mirelo-bench")) {
    g_object_set_data(G_OBJECT(view), "mirelo-bench", view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  }
  real(view, uri);
}
