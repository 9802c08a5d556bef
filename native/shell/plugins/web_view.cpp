/*
 * Walks the GTK widget tree depth first from the given window and returns the first WebKitWebView
 * it meets, or null.
 */
#include "shell/plugins/web_view.h"

namespace mirelo::shell::plugins {
namespace {

WebKitWebView* search(GtkWidget* widget) {
  if (!widget) return nullptr;
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  WebKitWebView* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = search(GTK_WIDGET(l->data));
  // GTK hands over the list but not the widgets, so only the list is freed.
  g_list_free(children);
  return found;
}

}  // namespace

WebKitWebView* find_web_view(void* window) {
  if (!window || !GTK_IS_WIDGET(window)) return nullptr;
  return search(GTK_WIDGET(window));
}

}  // namespace mirelo::shell::plugins
