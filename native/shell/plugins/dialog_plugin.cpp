/*
 * Shows GTK's file chooser for the page and adds what the user picks or drops to the file scope.
 * show reads the options and posts the building of the chooser to the main thread; on_response
 * later widens the scope and answers the page. Drops take another path: the view's drag signals
 * feed DropGate, and the URIs it releases go to remember_dropped. The dialog owns its Pending
 * record and the web view its DropWatch, so signal handlers use plain pointers to them.
 */
#include "shell/plugins/dialog_plugin.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cctype>

#include "shell/plugins/web_view.h"

namespace mirelo::shell::plugins {
namespace {

// Carries what on_response needs after show's closure has ended; the shared pointers keep the
// reply and the scope alive while the dialog is open.
struct Pending {
  std::shared_ptr<Reply> reply;
  std::shared_ptr<FsScope> scope;
  bool save = false;
  bool directory = false;
  bool multiple = false;
  bool recursive = false;
};

void free_pending(gpointer p) { std::unique_ptr<Pending> owned(static_cast<Pending*>(p)); }

bool is_dir(const std::string& p) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as one; a failing stat counts as no folder.
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dir_of(const std::string& p) {
  auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return {};
  // "/a/b.pdf" gives "/a" and "/b.pdf" gives "/"; a bare "b.pdf" has already given an empty
  // string.
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string base_of(const std::string& p) {
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "*.pdf" and "*.PDF" alike; GTK patterns are case-sensitive.
std::string any_case_pattern(const std::string& ext) {
  if (ext == "*") return "*";
  std::string pattern = "*.";
  // "mp3" becomes "*.[mM][pP]3". The characters are unsigned because isalpha is undefined for most
  // negative values.
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  std::vector<std::string> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* l = files; l; l = l->next) {
      picked.emplace_back(static_cast<char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(files);
  }
  if (picked.empty()) {
    p->reply->resolve(nullptr);
  } else {
    // The scope is widened before the answer goes out, so the page can use the path as soon as it
    // has it.
    remember_picked(*p->scope, picked, p->directory, p->recursive);
    // With `multiple`, even one file comes as an array; a save or a single choice is a plain
    // string.
    if (p->multiple && !p->save)
      p->reply->resolve(Json(picked));
    else
      p->reply->resolve(Json(picked.front()));
  }
  // Drops the reference taken at creation; the pending record goes with the dialog.
  g_object_unref(dialog);
}

// What the drop handlers share; lives as long as the web view's signal handlers.
struct DropWatch {
  std::shared_ptr<FsScope> scope;
  DropGate gate;
};

void on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                  gpointer user) {
  auto* watch = static_cast<DropWatch*>(user);
  std::vector<std::string> list;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** u = uris; *u; ++u) list.emplace_back(*u);
    g_strfreev(uris);
  }
  // A drag that began in one of our own widgets (the page's own) has a source widget here.
  const bool from_outside = gtk_drag_get_source_widget(context) == nullptr;
  remember_dropped(*watch->scope, watch->gate.data_arrived(context, from_outside, std::move(list)));
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer user) {
  auto* watch = static_cast<DropWatch*>(user);
  remember_dropped(*watch->scope, watch->gate.dropped(context));
  return FALSE;  // the web view handles the drop itself
}

void free_watch_data(gpointer p) { std::unique_ptr<DropWatch> owned(static_cast<DropWatch*>(p)); }

}  // namespace

void remember_picked(FsScope& scope, const std::vector<std::string>& paths, bool directory,
                     bool recursive) {
  for (const auto& p : paths) {
    if (directory)
      scope.allow_directory(p, recursive);
    else
      scope.allow_file(p);
  }
}

void remember_dropped(FsScope& scope, const std::vector<std::string>& uris) {
  for (const auto& uri : uris) {
    g_autofree char* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) continue;
    // The path is looked at when the drop is handled; one that does not exist is added as a file.
    if (is_dir(path))
      scope.allow_directory(path, true);
    else
      scope.allow_file(path);
  }
}

DropGate::Drag& DropGate::find(const void* drag) {
  for (auto& d : drags_)
    if (d.id == drag) return d;
  // Giving up the oldest record at 16 keeps the list bounded. Adding or erasing can move records,
  // so a returned reference is good only until the list next changes.
  if (drags_.size() >= 16) drags_.erase(drags_.begin());  // drags whose end we never saw
  drags_.push_back(Drag{drag});
  return drags_.back();
}

std::vector<std::string> DropGate::data_arrived(const void* drag, bool from_outside, std::vector<std::string> uris) {
  Drag& d = find(drag);
  d.from_outside = from_outside;
  d.has_data = true;
  d.uris = std::move(uris);
  // Data and drop can come in either order, and the second one releases the URIs: data that comes
  // first is only stored, data after the drop goes on through dropped.
  if (!d.dropped) return {};
  return dropped(drag);
}

std::vector<std::string> DropGate::dropped(const void* drag) {
  Drag& d = find(drag);
  d.dropped = true;
  // The drop is noted, and data_arrived finishes the work when the URIs come.
  if (!d.has_data) return {};
  std::vector<std::string> out;
  // For a drag begun in this program `out` stays empty, though its URIs did arrive.
  if (d.from_outside) out = std::move(d.uris);
  forget(drag);
  return out;
}

void DropGate::forget(const void* drag) {
  for (auto it = drags_.begin(); it != drags_.end(); ++it) {
    if (it->id != drag) continue;
    if (!it->dropped) drags_.erase(it);
    return;
  }
}

void watch_drops(void* window, std::shared_ptr<FsScope> scope) {
  WebKitWebView* view = find_web_view(window);
  // Without a web view nothing is watched, so the view must exist by the time DialogPlugin::start
  // runs.
  if (!view) return;
  // Call this once per view: storing a second watch under the same key frees the first, which the
  // earlier handlers still point to.
  auto owned = std::make_unique<DropWatch>(DropWatch{std::move(scope), {}});
  DropWatch* watch = owned.get();
  // Data arrives while the drag moves over the view (and GTK sends a leave just before the
  // drop), so nothing is decided before the drop itself.
  g_object_set_data_full(G_OBJECT(view), "mirelo-drop-watch", owned.release(), free_watch_data);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), watch);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), watch);
}

DialogPlugin::DialogPlugin(std::shared_ptr<FsScope> scope)
    : CommandPlugin("dialog"), scope_(std::move(scope)) {
  on("save", [this](Invocation& call) { show(call, true); });
  on("open", [this](Invocation& call) { show(call, false); });
}

void DialogPlugin::start(HostServices& host) {
  host_ = &host;
  watch_drops(host.main_window(), scope_);
}

void DialogPlugin::show(Invocation& call, bool save) {
  if (!host_) return call.reply->reject("dialogs need the application window");
  // Copied, since object_arg returns a reference that may point into the call, and the closure may
  // run after the call is gone.
  Json options = object_arg(args_of(call), "options");
  auto reply = call.reply;
  host_->run_on_main([this, options, reply, save] {
    auto* parent = static_cast<GtkWindow*>(host_->main_window());
    auto pending = std::make_unique<Pending>();
    pending->reply = reply;
    pending->scope = scope_;
    pending->save = save;
    // Folder and multiple choice apply to open only; `recursive` is read for both but matters just
    // for folders.
    pending->directory = !save && bool_arg(options, "directory");
    pending->multiple = !save && bool_arg(options, "multiple");
    pending->recursive = bool_arg(options, "recursive");
    auto title = string_arg(options, "title");
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : pending->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        title ? title->c_str() : nullptr, parent, action, save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

    // An existing folder is opened as it is. Otherwise save with "/docs/a.pdf" starts in "/docs",
    // if that exists, and proposes "a.pdf", while open selects the file itself.
    if (auto def = string_arg(options, "defaultPath"); def && !def->empty()) {
      if (is_dir(*def)) {
        gtk_file_chooser_set_current_folder(chooser, def->c_str());
      } else if (save) {
        std::string dir = dir_of(*def);
        if (!dir.empty() && is_dir(dir)) gtk_file_chooser_set_current_folder(chooser, dir.c_str());
        gtk_file_chooser_set_current_name(chooser, base_of(*def).c_str());
      } else {
        gtk_file_chooser_set_filename(chooser, def->c_str());
      }
    }
    auto fit = options.find("filters");
    // Entries of the wrong type are skipped, not refused: a filter that is no object is left out,
    // and a missing name becomes empty.
    if (fit != options.end() && fit->is_array()) {
      for (const auto& f : *fit) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, string_arg(f, "name").value_or("").c_str());
        auto exts = f.find("extensions");
        if (exts != f.end() && exts->is_array())
          for (const auto& e : *exts)
            if (e.is_string())
              gtk_file_filter_add_pattern(filter, any_case_pattern(e.get<std::string>()).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating ref
      }
    }
    Pending* raw = pending.get();
    // From here the dialog owns the record; `raw` stays valid for on_response until the dialog's
    // last reference goes.
    g_object_set_data_full(G_OBJECT(native), "mirelo-pending", pending.release(), free_pending);
    g_signal_connect(native, "response", G_CALLBACK(on_response), raw);
    // Does not wait for the user. The reference from creation keeps the dialog alive until
    // on_response drops it.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  });
}

}  // namespace mirelo::shell::plugins
