// The file chooser and the scope it feeds, on a private Xvfb display the test starts itself.
#include "shell/plugins/dialog_plugin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;
using testing::TempDir;

// Xvfb on a display number it picks itself (-displayfd), stopped with the test program.
class XvfbDisplay {
 public:
  // The child inherits the write end of the pipe and Xvfb reports its display number there, ended
  // by a newline. When any step fails display_ stays empty, and the suite then skips its tests
  // instead of failing them.
  XvfbDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      // Only the standard output and error streams are silenced. The pipe's write end stays open
      // across exec, and its number is passed on the command line.
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      // -noreset: a server that resets when its last client leaves drops a client still in its
      // handshake, as a desktop session (which always has other clients) never does.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now. That lets read return 0 once the child exits
    // without writing, for example when Xvfb is not installed, so the loop ends instead of
    // waiting. The number may arrive in several pieces, hence the search for the newline.
    std::string text;
    char buf[32];
    ssize_t n;
    while (text.find('\n') == std::string::npos && (n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, n);
    ::close(fds[0]);
    auto end = text.find('\n');
    if (end != std::string::npos) {
      text.resize(end);
      // The number alone is not a display name: "99" becomes ":99".
      display_ = ':';
      display_ += text;
    }
  }
  // The guard matters: a failed fork leaves -1 in pid_, and kill with -1 signals every process the
  // user may signal. Waiting afterwards collects the child, so no zombie is left.
  ~XvfbDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Stands in for the shell around the plugin. run_on_main calls the function at once, which fits
// because the tests themselves run on the thread that drives GTK. The window is borrowed; the
// fixture destroys it.
class FakeHost : public HostServices {
 public:
  explicit FakeHost(GtkWidget* window) : window_(window) {}
  void run_on_main(std::function<void()> fn) override { fn(); }
  void emit(const std::string&, Json) override {}
  void* main_window() override { return window_; }
  void exit(int) override {}
  void restart() override {}

 private:
  GtkWidget* window_;
};

// Works off the events that are already queued and returns; FALSE keeps an iteration from blocking
// when the queue is empty.
void pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The file chooser dialog the plugin opened, once it is shown.
GtkFileChooser* wait_for_chooser() {
  // The dialog appears only while events are handled, so each round pumps before it looks. After
  // ten seconds the answer is null, which the tests turn into a failure instead of a hang.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    pump();
    GList* tops = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    // A chooser that exists but is not visible yet is passed over, so a test never answers a
    // dialog before it is shown.
    for (GList* l = tops; l; l = l->next)
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        found = GTK_FILE_CHOOSER(l->data);
    // Only the list is freed; the windows in it belong to GTK.
    g_list_free(tops);
    if (found) return found;
    g_usleep(10000);
  }
  return nullptr;
}

// One X server serves the whole suite, while each test gets its own window, scope, plugin and
// folder. A test starts a call, waits for the chooser, answers it as a user would, and then pumps
// events until the reply is in.
class DialogPluginTest : public ::testing::Test {
 protected:
  // The environment has to be complete before gtk_init_check, which connects to the display named
  // there. If the server did not start, ready stays false.
  static void SetUpTestSuite() {
    xvfb = std::make_unique<XvfbDisplay>();
    if (xvfb->display().empty()) return;
    ::setenv("DISPLAY", xvfb->display().c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GTK_USE_PORTAL", "0", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // Keep the chooser's settings and recent files away from the real user's.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Lives as long as the suite, because GTK keeps using these folders through all tests.
    home = std::make_unique<TempDir>();
    ::setenv("HOME", home->path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (*home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (*home / "cache").c_str(), 1);
    ready = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    xvfb.reset();
    home.reset();
  }

  void SetUp() override {
    if (!ready) GTEST_SKIP() << "no X display";
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    host = std::make_unique<FakeHost>(window);
    std::string root = d.path();
    // Each variable resolves to the cache folder, so Pictures starts outside the scope. Whatever a
    // test finds allowed there was added by the dialog.
    scope = std::make_shared<FsScope>(std::vector<std::string>{"$APPCACHE/**"},
                                      [root](const std::string&) { return root + "/cache"; });
    plugin = std::make_unique<DialogPlugin>(scope);
    plugin->start(*host);
    std::filesystem::create_directories(d / "Pictures/trip");
  }
  void TearDown() override {
    // The window is null when SetUp skipped the test, since TearDown runs even then.
    if (window) gtk_widget_destroy(window);
    pump();
  }

  // Pumps events until the reply is in or ten seconds are over. The reply comes back either way,
  // so a caller must still check that it holds a result.
  std::shared_ptr<testing::FakeReply> answer(std::shared_ptr<testing::FakeReply> r) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!r->done() && std::chrono::steady_clock::now() < until) {
      pump();
      g_usleep(5000);
    }
    return r;
  }

  static inline std::unique_ptr<XvfbDisplay> xvfb;
  static inline bool ready = false;
  static inline std::unique_ptr<TempDir> home;
  TempDir d;
  GtkWidget* window = nullptr;
  // Members are destroyed in reverse order, so the plugin goes before the host it was started
  // with.
  std::unique_ptr<FakeHost> host;
  std::shared_ptr<FsScope> scope;
  std::unique_ptr<DialogPlugin> plugin;
};

// Covers the whole way of a save: the path is refused before the dialog, the chooser opens with
// the suggested name and filter, and after the answer that one file is allowed. A neighbour in the
// same folder stays refused.
TEST_F(DialogPluginTest, SaveStartsAtTheDefaultPathAndThePickedFileJoinsTheScope) {
  const std::string picked = d / "Pictures/sheet.pdf";
  EXPECT_FALSE(scope->allows(picked));
  auto r = call(*plugin, "plugin:dialog|save",
                {{"options", {{"defaultPath", picked}, {"filters", {{{"name", "PDF 文档"}, {"extensions", {"pdf"}}}}}}}});
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  // The name field shows the last part of defaultPath alone; the folder part is not in it.
  g_autofree char* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "sheet.pdf");
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "PDF 文档");
  // The filters belong to the chooser, so only the list around them is freed.
  g_slist_free(filters);
  // The file does not exist yet, which is normal when saving. Sending the response afterwards has
  // the effect of pressing the dialog's button.
  gtk_file_chooser_set_filename(chooser, picked.c_str());
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  answer(r);
  ASSERT_TRUE(r->json) << r->error.value_or("no answer");
  EXPECT_EQ(*r->json, picked);
  EXPECT_TRUE(scope->allows(picked));
  EXPECT_FALSE(scope->allows(d / "Pictures/other.pdf"));
}

TEST_F(DialogPluginTest, AFolderPickedInFolderModeAllowsItsDirectContents) {
  const std::string folder = d / "Pictures";
  auto r = call(*plugin, "plugin:dialog|open",
                {{"options", {{"directory", true}, {"defaultPath", folder}, {"title", "选择保存位置（共 3 张）"}}}});
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "选择保存位置（共 3 张）");
  gtk_file_chooser_set_filename(chooser, folder.c_str());
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  answer(r);
  ASSERT_TRUE(r->json) << r->error.value_or("no answer");
  ASSERT_TRUE(r->json->is_string());
  // The checks use the folder as the plugin reported it, since that is the text a page would build
  // its file names from.
  const std::string got = *r->json;
  EXPECT_TRUE(scope->allows(got + "/sheet-1.png"));
  // A picked folder opens its direct contents only; "trip" is a real folder below it and stays
  // closed.
  EXPECT_FALSE(scope->allows(got + "/trip/deeper.png"));
}

// Cancelling is a normal outcome, answered with JSON null and not with an error. The suggested
// path must not slip into the scope merely because it was offered.
TEST_F(DialogPluginTest, CancellingAnswersNullAndAddsNothing) {
  auto r = call(*plugin, "plugin:dialog|save", {{"options", {{"defaultPath", d / "Pictures/x.pdf"}}}});
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  answer(r);
  ASSERT_TRUE(r->json) << r->error.value_or("no answer");
  EXPECT_TRUE(r->json->is_null());
  EXPECT_FALSE(scope->allows(d / "Pictures/x.pdf"));
}

TEST(DroppedPaths, FilesAsThemselvesFoldersWithEverythingBelow) {
  TempDir d;
  std::filesystem::create_directories(d / "drop/inner");
  std::filesystem::create_directories(d / "other");
  { std::ofstream(d / "one.png") << "x"; }
  // A scope without patterns allows nothing, so what is allowed below came from the drop.
  FsScope scope({}, nullptr);
  g_autofree char* file_uri = g_filename_to_uri((d / "one.png").c_str(), nullptr, nullptr);
  g_autofree char* dir_uri = g_filename_to_uri((d / "drop").c_str(), nullptr, nullptr);
  // Entries that are not file addresses add nothing and do not stop the others. The dropped folder
  // counts with all depths, even for paths that do not exist yet, as "drop/inner/deep" shows.
  remember_dropped(scope, {file_uri, dir_uri, "https://example.com/x.png", "not a uri"});
  EXPECT_TRUE(scope.allows(d / "one.png"));
  EXPECT_FALSE(scope.allows(d / "two.png"));
  EXPECT_TRUE(scope.allows(d / "drop"));
  EXPECT_TRUE(scope.allows(d / "drop/inner/deep/x.png"));
  EXPECT_FALSE(scope.allows(d / "other/x.png"));
  // The text begins with the dropped folder, but the path leads to its neighbour.
  EXPECT_FALSE(scope.allows(d / "drop/../other/x.png"));
}

// Without start there is no window to attach a dialog to, so the call is answered at once and no
// events need pumping. An unknown command is refused by its own text even then.
TEST(DialogPluginNoWindow, RejectsBeforeStart) {
  DialogPlugin p(std::make_shared<FsScope>(std::vector<std::string>{}, nullptr));
  EXPECT_EQ(*call(p, "plugin:dialog|save", Json::object())->error, "dialogs need the application window");
  EXPECT_EQ(*call(p, "plugin:dialog|message", Json::object())->error,
            "plugin:dialog|message is not supported by this shell");
}

}  // namespace
}  // namespace mirelo::shell::plugins

namespace mirelo::shell::plugins {
namespace {

// A drop and its data can come in either order, and the gate releases the addresses only when both
// have happened for the same drag. Whichever comes second returns them; the first returns nothing.
// The second argument of data_arrived says whether the drag came from outside the program.
TEST(DropGateTest, OnlyACompletedDropFromOutsideWidensTheScope) {
  const std::vector<std::string> root = {"file:///"};
  // Only the addresses of these variables matter: each stands for one drag, and their values are
  // not used.
  int a = 0, b = 0, c = 0, e = 0;
  DropGate gate;
  // Data during the motion, then the drop: let through at the drop.
  EXPECT_TRUE(gate.data_arrived(&a, true, {"file:///home/u/x.png"}).empty());
  EXPECT_EQ(gate.dropped(&a), std::vector<std::string>{"file:///home/u/x.png"});
  EXPECT_TRUE(gate.dropped(&a).empty());  // once
  // The drop first, the data after it.
  EXPECT_TRUE(gate.dropped(&b).empty());
  EXPECT_EQ(gate.data_arrived(&b, true, root), root);
  // A drag the page started (it has a source widget in this program): never.
  EXPECT_TRUE(gate.data_arrived(&c, false, root).empty());
  EXPECT_TRUE(gate.dropped(&c).empty());
  EXPECT_TRUE(gate.dropped(&e).empty());
  EXPECT_TRUE(gate.data_arrived(&e, false, root).empty());
  // Passing over the view without a drop (cancelled, or dropped elsewhere): never.
  int passing = 0;
  // Data may be delivered again and again while a drag hovers, so many arrivals without a drop
  // must still release nothing.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(gate.data_arrived(&passing, true, root).empty());
}

}  // namespace
}  // namespace mirelo::shell::plugins
