/*
 * Hosts the program's one window, a GTK window around a WebKit view, and connects it to the page
 * assets, the IPC handler and the plugins. create_gtk_application builds the object and calls
 * init, which sets up context, scripts, view and window in that order; run then starts the
 * plugins, loads the page and stays in the GTK main loop. Requests from the page arrive through
 * the scheme callbacks, and messages to it leave through emit as scripts. Every way of ending the
 * loop goes through quit, which acts once, and a restart launches the new process only after the
 * loop has returned.
 */
#include "shell/app/application.h"

#include <gtk/gtk.h>
#include <sodium.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/app/anchor_scheme.h"
#include "shell/page/asset_scheme.h"
#include "shell/ipc/ipc_scheme.h"
#include "shell/app/main_thread.h"
#include "shell/page/page_origin.h"
#include "shell/ipc/scheme_answer.h"
#include "shell/page/scripts.h"

namespace mirelo::shell {

namespace {

// The replace handler turns invalid UTF-8 into U+FFFD; by default dump would throw on it.
std::string dump_json(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct Version {
  guint16 major = 0, minor = 0, micro = 0;
};
// "0.2.0" -> 0, 2, 0; what is missing or not a number counts as 0.
Version version_numbers(const std::string& text) {
  guint16 parts[3] = {0, 0, 0};
  std::size_t i = 0;
  for (int k = 0; k < 3 && i < text.size(); ++k) {
    // Reading stops once n reaches 65535, so long digit runs cannot overflow: "70000" stops at
    // 70000 and is clamped to 65535. The rest up to the next dot is skipped, so "1.x.3" gives 1,
    // 0, 3.
    unsigned long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 65535) n = n * 10 + (text[i++] - '0');
    parts[k] = static_cast<guint16>(n > 65535 ? 65535 : n);
    while (i < text.size() && text[i] != '.') ++i;
    ++i;
  }
  return Version{parts[0], parts[1], parts[2]};
}

// One object plays both roles, so plugins receive the application itself as their HostServices.
class GtkApplication final : public Application, public HostServices {
 public:
  // The configuration must hold at least one window, since front() is used unchecked here and in
  // init. The view is handed over as a lambda because it does not exist yet and becomes null again
  // when the window goes.
  GtkApplication(config::AppConfig config, std::unique_ptr<Router> router, ShellOptions options)
      : config_(std::move(config)),
        router_(std::move(router)),
        options_(options),
        ipc_(*router_, config_.windows.front().label, [this] { return view_; }) {}

  // Destroying the window runs on_window_destroy on this object, which clears the pointers and
  // drops a waiting exit timer. If the window was already closed, window_ is null and only the
  // context remains to release.
  ~GtkApplication() override {
    if (window_) gtk_widget_destroy(window_);
    if (context_) g_object_unref(context_);
  }

  // Call once, before run. The environment variables come first because WebKit must find them set
  // when it starts up. After a failure the object may be half built; the destructor's null checks
  // cope with that.
  Status init() {
    // Unlike gtk_init, this returns on failure, so the caller can report the message.
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");
    if (config_.webview_runtime_folder) {
      g_setenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", config_.webview_runtime_folder->c_str(), TRUE);
    }
    // The view draws without GPU compositing (below), so the DMA-BUF renderer would only load
    // Mesa into this process and the web process for nothing.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    const config::WindowConfig& w = config_.windows.front();
    const std::string id = config_.identity.identifier;
    // Page storage and cache live in folders named after the identifier, so changing the
    // identifier leaves the stored data behind.
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr));
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    // One page that never navigates back: a browser's page cache and large dead-resource caches
    // would only hold memory.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    std::vector<const char*> schemes = {kPageScheme, kIpcScheme};
    if (options_.allow_automation) schemes.push_back(kAnchorScheme);
    // Secure registration keeps the schemes from counting as insecure content, and CORS
    // registration lets the page fetch across from its own scheme to the others. The anchor scheme
    // joins only when automation is allowed.
    for (const char* scheme : schemes) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    // The callbacks keep a bare pointer to this object, so it must stay at one address for as long
    // as the context can deliver requests.
    webkit_web_context_register_uri_scheme(context_, kPageScheme, &GtkApplication::on_page_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, kIpcScheme, &GtkApplication::on_ipc_request, this, nullptr);

    if (options_.allow_automation) {
      webkit_web_context_register_uri_scheme(context_, kAnchorScheme, &GtkApplication::on_anchor_request, this,
                                             nullptr);
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkApplication::on_automation_started), this);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* own_pages[] = {"mirelo://localhost/*", nullptr};
    Json info = {{"appName", config_.identity.product_name},
                 {"version", config_.identity.version},
                 {"identifier", config_.identity.identifier},
                 {"windowLabel", w.label},
                 {"platform", "linux"}};
    // The scripts are added in this order and run before the page's own. The first carries the IPC
    // token, which is why injection is limited to the top frame and the program's own origin.
    for (const std::string& text : {ipc_script(ipc_.token()), app_script(dump_json(info)), std::string(kOpenerScript)}) {
      std::string source = own_origin_only(text);
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }

    // Context, content manager and automation control can be set only while the view is being
    // constructed, so everything they depend on has to be ready by now.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                         "is-controlled-by-automation", options_.allow_automation ? TRUE : FALSE,
                                         nullptr));
    // The view holds its own reference from here on.
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, options_.allow_automation);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.allow_automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    // Still pages need no GPU compositing; where there is no GPU, software GL held hundreds of MB.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
    GdkGeometry hints{};
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    // The window takes over the view's floating reference, so the view is never released
    // separately.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkApplication::on_window_destroy), this);
    if (options_.exit_after_load) g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkApplication::on_load_changed), this);
    return ok_status();
  }

  Result<int> run() override {
    // Plugins start before the page loads, so they are running when its first call arrives.
    for (const auto& p : router_->plugins()) p->start(*this);
    std::string url = std::string(kPageOrigin) + "/";
    const std::string& page = config_.windows.front().page;
    // The default page loads as the bare origin plus "/"; a page "a.html" is appended to that.
    if (page != "index.html") url += page;
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(window_);
    running_ = true;
    // A quit during start-up finds no loop to stop and only leaves its flag, so the loop must not
    // be entered then.
    if (!quit_requested_) gtk_main();
    running_ = false;
    if (restart_requested_) {
      if (Status s = spawn_self(); !s) return make_error(s.error());
    }
    return exit_code_;
  }

  HostServices& services() override { return *this; }
  const config::AppConfig& config() const override { return config_; }

  // HostServices
  void run_on_main(std::function<void()> fn) override { run_on_main_thread(std::move(fn)); }

  void emit(const std::string& channel_id, Json message) override {
    // Serialised on the calling thread, so only a finished string crosses over. view_ is tested
    // later, on the main thread, because the window may have closed in between.
    std::string script = emit_script(channel_id, dump_json(message));
    run_on_main([this, script = std::move(script)] {
      if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  void* main_window() override { return window_; }

  void exit(int code) override {
    run_on_main([this, code] {
      exit_code_ = code;
      // Quits at once when there is no page to wait for, when no loop is running to deliver the
      // callback, or when an exit is already waiting. A second exit thus replaces the code and
      // ends the wait.
      if (!view_ || !running_ || exit_flush_) return quit();
      // What was already sent to the page (an update's last progress events, this call's answer)
      // is evaluated in order, so the page has heard it all once it has run this empty script.
      // A page that cannot answer does not keep the program alive past the bound.
      exit_flush_ = g_timeout_add(kExitFlushBoundMs, &GtkApplication::on_exit_flush_bound, this);
      // Whichever comes first, this script's callback or the 2000 ms timer, ends the loop.
      webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, nullptr, &GtkApplication::on_exit_flushed,
                                          this);
    });
  }

  // Does not wait for the page as exit does, and replaces an exit code set earlier with 0.
  void restart() override {
    run_on_main([this] {
      restart_requested_ = true;
      exit_code_ = 0;
      quit();
    });
  }

 private:
  void quit() {
    // A zero id also tells a late on_exit_flushed that the exit has already been dealt with.
    if (exit_flush_) {
      g_source_remove(exit_flush_);
      exit_flush_ = 0;
    }
    if (quit_requested_) return;
    quit_requested_ = true;
    // gtk_main_quit is valid only while a loop runs; before that, run reads quit_requested_
    // instead.
    if (running_) gtk_main_quit();
  }

  static void on_exit_flushed(GObject* view, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    // The finish call is needed to collect the result, which belongs to the caller. A script error
    // is ignored, since it ends the wait just as well.
    if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) g_object_unref(v);
    auto* app = static_cast<GtkApplication*>(self);
    if (app->exit_flush_) app->quit();
  }

  static gboolean on_exit_flush_bound(gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    // GLib removes this source itself when the function returns, so the id is cleared first and
    // quit leaves it alone.
    app->exit_flush_ = 0;
    app->quit();
    return G_SOURCE_REMOVE;
  }

  static Status spawn_self() {
    std::string self = platform::executable_path();
    if (self.empty()) return make_error("cannot find the running executable");
    // The new process gets no arguments from this one but inherits its environment, including the
    // variables set in init.
    char* argv[] = {self.data(), nullptr};
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      return make_error(std::string("cannot restart: ") + error->message);
    }
    return ok_status();
  }

  static void on_window_destroy(GtkWidget*, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    // GTK is disposing of both widgets, so the pointers are cleared before anything queued, or the
    // destructor, can use them.
    app->window_ = nullptr;
    app->view_ = nullptr;
    app->quit();
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The benchmark compares this moment with its own clock (both CLOCK_MONOTONIC).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Printed in microseconds: 12 s and 345678901 ns give 12345678. The flush matters when
    // standard output is a pipe, where the line would otherwise wait in the buffer.
    std::printf("mirelo-bench: loaded %lld\n", static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000);
    std::fflush(stdout);
    static_cast<GtkApplication*>(self)->quit();
  }

  // Hands the automation session the existing view, so a test drives the real window and no second
  // one is opened.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkApplication*>(self)->view_;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->config_.identity.identifier.c_str());
    const Version v = version_numbers(app->config_.identity.version);
    webkit_application_info_set_version(info, v.major, v.minor, v.micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApplication::on_create_web_view), self);
  }

  static void on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    serve_page_request(request, static_cast<GtkApplication*>(self)->config_.assets);
  }

  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
    // An exception must not unwind through WebKit's C frames. Turning it into a 500 answer also
    // keeps the page's request from staying open.
    try {
      static_cast<GtkApplication*>(self)->ipc_.handle(request);
    } catch (const std::exception& e) {
      finish_text(request, 500, std::string("IPC failure: ") + e.what());
    } catch (...) {
      finish_text(request, 500, "IPC failure");
    }
  }

  static void on_anchor_request(WebKitURISchemeRequest* request, gpointer) { answer_anchor_request(request); }

  config::AppConfig config_;
  std::unique_ptr<Router> router_;
  ShellOptions options_;
  // Declared after config_ and router_ because its initialiser reads both, and members are built
  // in declaration order.
  IpcScheme ipc_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by window_
  GtkWidget* window_ = nullptr;
  bool running_ = false;
  bool quit_requested_ = false;
  bool restart_requested_ = false;
  int exit_code_ = 0;
  guint exit_flush_ = 0;  // the bound of an exit that waits for the page to hear what was sent
  static constexpr guint kExitFlushBoundMs = 2000;
};

}  // namespace

Result<std::unique_ptr<Application>> create_gtk_application(config::AppConfig config, std::unique_ptr<Router> router,
                                                            ShellOptions options) {
  // A return of 1 means the library was already initialised, so only a negative value is a
  // failure.
  if (sodium_init() < 0) return make_error("cannot initialise libsodium");
  auto app = std::make_unique<GtkApplication>(std::move(config), std::move(router), options);
  if (Status s = app->init(); !s) return make_error(s.error());
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace mirelo::shell
