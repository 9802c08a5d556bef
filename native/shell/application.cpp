/*
 * Hosts a web page in a GTK window and connects it to the program's commands through two custom
 * URI schemes. Page requests are served from embedded assets on a worker thread; IPC requests are
 * read and parsed on the main thread, then routed with a SchemeReply that another thread may
 * answer. Messages to the page travel the other way, as scripts evaluated in the view. init() must
 * succeed before run(), which starts the plugins, loads the page and blocks in gtk_main. The
 * window, view and quit flags belong to the main thread, so work from elsewhere is posted there.
 */
#include "shell/application.h"

#include <gtk/gtk.h>
#include <sodium.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <ctime>

#include "platform/files.h"
#include "shell/ipc_request.h"
#include "shell/page_origin.h"
#include "shell/scripts.h"

namespace mirelo::shell {

namespace {


// Adopts the reference it is given without adding one, and drops it at scope exit. Copying is
// disabled because two holders of one reference would unref it twice.
template <class T>
struct GObjectPtr {
  T* p = nullptr;
  GObjectPtr() = default;
  explicit GObjectPtr(T* v) : p(v) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() {
    if (p) g_object_unref(p);
  }
  T* get() const { return p; }
};

// Needs sodium_init() to have run. The 24 random bytes become 48 hex digits, and the buffer of 49
// leaves room for the terminating NUL that the conversion to std::string relies on.
std::string random_token() {
  unsigned char raw[24];
  randombytes_buf(raw, sizeof raw);
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// Writes compact JSON. With the replace handler, invalid UTF-8 in a string becomes U+FFFD, where
// the default handler would throw in the middle of an answer or an emit.
std::string dump_json(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

GBytes* bytes_of(std::string s) {
  // The string moves to the heap before data() is read: a short string keeps its characters inside
  // the object itself, so a pointer taken from the parameter would dangle. GBytes then owns the
  // holder and deletes it through the free function.
  auto holder = std::make_unique<std::string>(std::move(s));
  const char* data = holder->data();
  gsize size = holder->size();
  return g_bytes_new_with_free_func(data, size, [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
                                    holder.release());
}

GBytes* bytes_of(std::vector<std::uint8_t> v) {
  auto holder = std::make_unique<std::vector<std::uint8_t>>(std::move(v));
  const auto* data = holder->data();
  gsize size = holder->size();
  return g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<std::vector<std::uint8_t>>(static_cast<std::vector<std::uint8_t>*>(p)); },
      holder.release());
}

// Answers a scheme request with a status, content type, body and the CORS headers of our origin.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const char* allow_headers = nullptr) {
  // Consumes the caller's reference to body. The stream takes its own reference, so the size has
  // to be read before the unref below but the data lives on until WebKit has read it.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  gsize size = g_bytes_get_size(body);
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  // Only the answer to a CORS preflight passes allow_headers. The browser engine may then reuse
  // that permission for 600 seconds, ten minutes, before it asks again.
  if (allow_headers) {
    soup_message_headers_replace(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_replace(headers, "Access-Control-Allow-Headers", allow_headers);
    soup_message_headers_replace(headers, "Access-Control-Max-Age", "600");
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string text) {
  finish(request, status, "text/plain; charset=utf-8", bytes_of(std::move(text)));
}

// Completes one IPC request exactly once, on the main thread, whichever thread answers.
class SchemeReply : public Reply, public std::enable_shared_from_this<SchemeReply> {
 public:
  // Takes its own reference to the request, because a command may answer long after on_ipc_request
  // has returned.
  explicit SchemeReply(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~SchemeReply() override {
    // Runs when the last holder lets go. If nobody has answered, the reference held in request_
    // passes to post(), which releases it after sending the 500; otherwise it is released here.
    if (!done_.exchange(true)) {
      // Dropped unanswered: never leave the page's promise hanging.
      post(request_, 500, "text/plain; charset=utf-8", bytes_of(std::string("the command ended without an answer")));
    } else {
      g_object_unref(request_);
    }
  }
  void resolve(Json value) override { complete(200, "application/json", bytes_of(dump_json(value))); }
  void resolve_bytes(Bytes bytes) override { complete(200, "application/octet-stream", bytes_of(std::move(bytes))); }
  void resolve_json_text(std::string text) override {
    // The text goes to the page as it stands, so it is parsed first. Malformed text turns into a
    // 400 through reject(), which is still possible because done_ has not been set yet.
    if (!Json::accept(text)) {
      reject("invalid JSON answer");
      return;
    }
    complete(200, "application/json", bytes_of(std::move(text)));
  }
  void reject(std::string error) override { complete(400, "text/plain; charset=utf-8", bytes_of(std::move(error))); }

 private:
  void complete(int status, const char* type, GBytes* body) {
    // The atomic exchange lets one caller win when several threads answer together. Later answers
    // are dropped, but their body must still be released, since complete() owns it.
    if (done_.exchange(true)) {
      g_bytes_unref(body);
      return;
    }
    // The job gets a reference of its own, so the request survives even if this object is
    // destroyed before the main thread reaches the job.
    post(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_)), status, type, body);
  }
  // Takes one reference of request.
  static void post(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
    // Carries the answer across threads. The type pointer is stored without copying the text, so
    // callers must pass string literals or others that outlive the job.
    struct Job {
      WebKitURISchemeRequest* request;
      int status;
      const char* type;
      GBytes* body;
    };
    auto job = std::make_unique<Job>(Job{request, status, type, body});
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* j = static_cast<Job*>(p);
          // finish() consumes one reference to the body while the destroy callback below releases
          // the job's own, hence the extra ref here.
          finish(j->request, j->status, j->type, g_bytes_ref(j->body));
          return G_SOURCE_REMOVE;
        },
        job.release(),
        [](gpointer p) {
          std::unique_ptr<Job> j(static_cast<Job*>(p));
          g_bytes_unref(j->body);
          g_object_unref(j->request);
        });
  }
  WebKitURISchemeRequest* request_;
  std::atomic<bool> done_{false};
};

// Changes ASCII letters only, whatever the locale. Header names are case-insensitive, so
// lower-case keys let later lookups use one spelling.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

class GtkApplication final : public Application, public HostServices {
 public:
  GtkApplication(config::AppConfig config, std::unique_ptr<Router> router, ShellOptions options)
      : config_(std::move(config)), router_(std::move(router)), options_(options), token_(random_token()) {}

  // Also runs after a failed init(), when either pointer may still be null. Destroying the window
  // fires on_window_destroy, which clears window_ and view_; running_ is false once run() has
  // returned, so no gtk_main_quit follows.
  ~GtkApplication() override {
    if (window_) gtk_widget_destroy(window_);
    if (context_) g_object_unref(context_);
  }

  // Builds the web context, then the view, then the window around it. Nothing is loaded or shown
  // until run(). The configuration must hold at least one window, since front() is used without a
  // check.
  Status init() {
    // gtk_init_check reports a missing display as FALSE, where gtk_init would end the process, so
    // the caller gets an error to show.
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");
    if (config_.webview_runtime_folder) {
      g_setenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", config_.webview_runtime_folder->c_str(), TRUE);
    }
    const config::WindowConfig& w = config_.windows.front();
    const std::string id = config_.identity.identifier;
    // Storage and cache go into per-application folders named after the identifier, so two
    // applications with different identifiers do not share web data.
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr));
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // The page and the IPC endpoint use different schemes, so a call from one to the other is
    // cross-origin. It needs CORS enabled here as well as the headers that finish() adds.
    for (const char* scheme : {kPageScheme, kIpcScheme}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context_, kPageScheme, &GtkApplication::on_page_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, kIpcScheme, &GtkApplication::on_ipc_request, this, nullptr);

    if (options_.allow_automation) {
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
    // The first script carries the call token that refuse() later compares. Injection at document
    // start puts it in place before the page's own scripts run, and the top-frame setting together
    // with the allow list keeps it out of embedded frames and foreign pages.
    for (const std::string& text : {ipc_script(token_), app_script(dump_json(info)), std::string(kOpenerScript)}) {
      std::string source = own_origin_only(text);
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                         "is-controlled-by-automation", options_.allow_automation ? TRUE : FALSE,
                                         nullptr));
    // The view holds its own reference to the content manager, so the one from its creation is
    // dropped here.
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Developer tools and console output on stdout follow the automation flag, so they stay off in
    // a normal run.
    webkit_settings_set_enable_developer_extras(settings, options_.allow_automation);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.allow_automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
    GdkGeometry hints{};
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkApplication::on_window_destroy), this);
    if (options_.exit_after_load) g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkApplication::on_load_changed), this);
    return ok_status();
  }

  // Plugins start before the page loads, so they are ready when its first call arrives. The call
  // blocks until quit() ends the loop, and a requested restart happens after that, just before
  // returning.
  Result<int> run() override {
    for (const auto& p : router_->plugins()) p->start(*this);
    std::string url = std::string(kPageOrigin) + "/";
    const std::string& page = config_.windows.front().page;
    // The default page is requested as the bare root: "index.html" gives the origin plus "/",
    // while "settings.html" gives the origin plus "/settings.html".
    if (page != "index.html") url += page;
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(window_);
    running_ = true;
    // A plugin may already have asked to exit while starting. gtk_main_quit has no loop to stop at
    // that point, so the flag is what keeps the loop from being entered at all.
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
  void run_on_main(std::function<void()> fn) override {
    // GLib runs the job at once if the calling thread already owns the main context; otherwise it
    // is queued. Callers must therefore expect fn to finish either before or after this returns.
    // The destroy callback frees the copied function once it has run.
    auto job = std::make_unique<std::function<void()>>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        job.release(), [](gpointer p) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(p)); });
  }

  void emit(const std::string& channel_id, Json message) override {
    // The script text is built on the calling thread, so the main thread only has to evaluate it.
    std::string script = emit_script(channel_id, dump_json(message));
    run_on_main([this, script = std::move(script)] {
      // view_ is tested here and not in emit() itself, because the window may close between
      // posting and running. The message is then dropped silently. The script's result and errors
      // are ignored too, as no callback is given.
      if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  void* main_window() override { return window_; }

  void exit(int code) override {
    run_on_main([this, code] {
      exit_code_ = code;
      quit();
    });
  }

  // Only records the wish and leaves the loop; run() starts the new process afterwards. Any exit
  // code set earlier is reset to 0.
  void restart() override {
    run_on_main([this] {
      restart_requested_ = true;
      exit_code_ = 0;
      quit();
    });
  }

 private:
  // Must run on the main thread. The flag covers a request made before the loop starts, and
  // running_ guards gtk_main_quit, which needs a running loop.
  void quit() {
    quit_requested_ = true;
    if (running_) gtk_main_quit();
  }

  // Starts the executable again with its own path as the sole argument, so command-line arguments
  // of the present run are not passed on. It does not wait for the child.
  static Status spawn_self() {
    std::string self = platform::executable_path();
    if (self.empty()) return make_error("cannot find the running executable");
    char* argv[] = {self.data(), nullptr};
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      return make_error(std::string("cannot restart: ") + error->message);
    }
    return ok_status();
  }

  // GTK frees the view together with the window. Clearing both pointers makes later emits do
  // nothing, makes refuse() reject calls, and stops the destructor from destroying the window a
  // second time.
  static void on_window_destroy(GtkWidget*, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    app->window_ = nullptr;
    app->view_ = nullptr;
    app->quit();
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The benchmark compares this moment with its own clock (both CLOCK_MONOTONIC).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Prints microseconds: 12 s and 345678900 ns give 12345678. The flush matters because stdout
    // is buffered when it goes to a pipe.
    std::printf("mirelo-bench: loaded %lld\n", static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000);
    std::fflush(stdout);
    static_cast<GtkApplication*>(self)->quit();
  }

  // Gives the automation session the existing view, so the driver controls the application's own
  // window and no second one is opened.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkApplication*>(self)->view_;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->config_.identity.identifier.c_str());
    webkit_application_info_set_version(info, 0, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApplication::on_create_web_view), self);
  }

  // Decompressing the font takes a good part of a second: do it on GLib's worker pool and answer
  // on the main thread, so the window stays responsive.
  struct PageJob {
    // Borrowed, not owned: the assets must outlive any job still running on the worker pool.
    const config::EmbeddedAssets* assets;
    std::string uri;
    std::optional<config::ServedAsset> served;
  };

  // Refusals are answered straight away. Otherwise the URI is copied into the job, and the worker
  // touches nothing but that job; the request itself stays with the main thread.
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (auto refusal = refuse_page_request(method ? method : "", uri ? uri : "")) {
      finish_text(request, refusal->status, refusal->text);
      return;
    }
    auto job = std::make_unique<PageJob>(PageJob{app->config_.assets, uri ? uri : "", std::nullopt});
    // The added reference keeps the request alive while the worker runs, and on_page_served
    // releases it. The callback comes back to the main context in which the task was created.
    GTask* task = g_task_new(nullptr, nullptr, &GtkApplication::on_page_served, g_object_ref(request));
    g_task_set_task_data(task, job.release(), [](gpointer p) { std::unique_ptr<PageJob>(static_cast<PageJob*>(p)); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
      auto* j = static_cast<PageJob*>(data);
      j->served = config::serve_asset(*j->assets, j->uri);
      g_task_return_boolean(t, TRUE);
    });
    // The running task holds its own reference, so dropping this one does not cancel it.
    g_object_unref(task);
  }

  static void on_page_served(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<WebKitURISchemeRequest*>(data);
    auto* job = static_cast<PageJob*>(g_task_get_task_data(G_TASK(result)));
    // An empty result means that no asset matched. The task's boolean is always TRUE and says
    // nothing about success.
    if (!job->served) {
      finish_text(request, 404, "not found");
    } else {
      std::string type = job->served->content_type;
      // Names the encoding for text assets: "text/html" becomes "text/html; charset=utf-8", while
      // "image/png" is left alone.
      if (type.rfind("text/", 0) == 0) type += "; charset=utf-8";
      finish(request, 200, type.c_str(), bytes_of(std::move(job->served->body)));
    }
    g_object_unref(request);
  }

  // Why the call may not go on, or nothing.
  std::optional<std::string> refuse(WebKitURISchemeRequest* request, SoupMessageHeaders* headers) const {
    if (webkit_uri_scheme_request_get_web_view(request) != view_ || !view_) return "unknown web view";
    const char* current = webkit_web_view_get_uri(view_);
    // The trailing slash ends the host part, so an address that merely begins with the same
    // characters as the origin does not match.
    const std::string own = std::string(kPageOrigin) + "/";
    if (!current || std::string(current).rfind(own, 0) != 0) return "the page is not the application's own";
    if (headers) {
      const char* origin = soup_message_headers_get_one(headers, "Origin");
      // A missing Origin header is accepted and leaves the decision to the token; one that is
      // present must match exactly.
      if (origin && std::string(origin) != kPageOrigin) return "foreign origin";
      const char* token = soup_message_headers_get_one(headers, kIpcTokenHeader);
      // sodium_memcmp reads a fixed number of bytes, so the lengths must agree first. It compares
      // in constant time, so the duration does not show how many leading characters were right.
      if (token && token_.size() == std::strlen(token) && sodium_memcmp(token, token_.data(), token_.size()) == 0) {
        return std::nullopt;
      }
    }
    return "missing or wrong call token";
  }

  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    // The caller is C code in WebKit, through which a C++ exception must not pass, so failures
    // become a 500 answer here.
    try {
      app->handle_ipc(request);
    } catch (const std::exception& e) {
      finish_text(request, 500, std::string("IPC failure: ") + e.what());
    } catch (...) {
      finish_text(request, 500, "IPC failure");
    }
  }

  void handle_ipc(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    // A header that occurs more than once keeps its last value, because each assignment overwrites
    // the one before.
    Headers headers;
    if (soup_headers) {
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, soup_headers);
      const char* name = nullptr;
      const char* value = nullptr;
      while (soup_message_headers_iter_next(&it, &name, &value)) headers[lower(name)] = value;
    }
    // A preflight is sent by the engine without the custom token header, so it has to be answered
    // before the token check. The reply repeats the header names that were asked for, or a fixed
    // pair if none were named.
    if (method && std::string(method) == "OPTIONS") {
      auto asked = headers.find("access-control-request-headers");
      finish(request, 204, "text/plain", g_bytes_new(nullptr, 0),
             asked != headers.end() ? asked->second.c_str() : "content-type, x-mirelo-ipc-token");
      return;
    }
    if (method && std::string(method) == "POST") {
      // Checked before the body is read, so a refused POST costs no buffering.
      if (auto why = refuse(request, soup_headers)) {
        finish_text(request, 403, "IPC call refused: " + *why);
        return;
      }
    }

    std::string body;
    if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
      GObjectPtr<GInputStream> owned(in);
      // The limit depends on the headers, so it is taken before they are moved into
      // parse_ipc_call.
      const std::size_t limit = body_limit(headers);
      std::vector<char> chunk(1 << 16);
      while (true) {
        g_autoptr(GError) error = nullptr;
        gssize n = g_input_stream_read(in, chunk.data(), chunk.size(), nullptr, &error);
        if (n < 0) {
          finish_text(request, 400, std::string("invalid IPC call: cannot read the body: ") + error->message);
          return;
        }
        if (n == 0) break;
        // Tested before appending, so the buffer never grows past the limit. With a limit of
        // 100000, a read of 65536 bytes fits, but 40000 more would make 105536 and end in a 413;
        // exactly 100000 would pass.
        if (body.size() + static_cast<std::size_t>(n) > limit) {
          finish_text(request, 413, "invalid IPC call: the body is larger than " + std::to_string(limit) + " bytes");
          return;
        }
        body.append(chunk.data(), static_cast<std::size_t>(n));
      }
    }

    const char* path = webkit_uri_scheme_request_get_path(request);
    IpcParse parsed = parse_ipc_call(method ? method : "", path ? path : "", std::move(headers), std::move(body));
    if (!parsed.call) {
      finish_text(request, parsed.status, parsed.error);
      return;
    }
    Invocation call;
    call.command = std::move(parsed.call->command);
    call.body = std::move(parsed.call->body);
    call.headers = std::move(parsed.call->headers);
    call.caller = CallerContext{config_.windows.front().label, true};
    call.reply = std::make_shared<SchemeReply>(request);
    // Keeps the reply reachable after call has been moved into the router. If a handler throws,
    // the page still gets an error; if it had already answered, done_ makes this reject a no-op.
    auto reply = call.reply;
    try {
      router_->route(std::move(call));
    } catch (const std::exception& e) {
      reply->reject(std::string("command failed: ") + e.what());
    }
  }

  config::AppConfig config_;
  std::unique_ptr<Router> router_;
  ShellOptions options_;
  // Made once per application object and handed to the page by the injected script.
  std::string token_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by window_
  GtkWidget* window_ = nullptr;
  bool running_ = false;
  bool quit_requested_ = false;
  bool restart_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace

// libsodium must be ready before the object is built, because the constructor already draws the
// token. sodium_init() returns 1 when it was initialised earlier, so only a negative value is a
// failure.
Result<std::unique_ptr<Application>> create_gtk_application(config::AppConfig config, std::unique_ptr<Router> router,
                                                            ShellOptions options) {
  if (sodium_init() < 0) return make_error("cannot initialise libsodium");
  auto app = std::make_unique<GtkApplication>(std::move(config), std::move(router), options);
  if (Status s = app->init(); !s) return make_error(s.error());
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace mirelo::shell
