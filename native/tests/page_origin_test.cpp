/*
 * Checks which URIs count as the app's own page, which asset requests are refused and with what
 * status, and that injected scripts take effect only on such a page. The first two groups call the
 * C++ functions directly. The last one runs the generated JavaScript in a real node process
 * through run_in, so node must be on the PATH.
 */
#include "shell/page/page_origin.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "shell/page/scripts.h"

namespace mirelo::shell {
namespace {

TEST(PageOrigin, OnlyOurHostWithoutUserOrPortIsOurs) {
  for (const char* own : {"mirelo://localhost", "mirelo://localhost/", "mirelo://localhost/index.html",
                          "mirelo://localhost/topic/abc?x=1", "mirelo://localhost#top"}) {
    EXPECT_TRUE(is_own_page_uri(own)) << own;
  }
  for (const char* other : {"mirelo://localhost:8080/", "mirelo://user@localhost/", "mirelo://localhost.evil/",
                            "mirelo://localhostx/", "mirelo://other/", "mirelo://127.0.0.1/", "http://localhost/",
                            "mirelo-ipc://localhost/", "", "mirelo:/localhost/"}) {
    EXPECT_FALSE(is_own_page_uri(other)) << other;
  }
}

TEST(PageOrigin, AssetsAnswerOnlyGetAndHeadOnOurHost) {
  EXPECT_FALSE(refuse_page_request("GET", "mirelo://localhost/index.html"));
  EXPECT_FALSE(refuse_page_request("HEAD", "mirelo://localhost/"));
  struct Case {
    const char* method;
    const char* uri;
    int status;
  };
  for (const Case& c : {Case{"POST", "mirelo://localhost/index.html", 405}, Case{"PUT", "mirelo://localhost/", 405},
                        Case{"DELETE", "mirelo://localhost/", 405}, Case{"GET", "mirelo://localhost:8080/", 404},
                        Case{"GET", "mirelo://user@localhost/index.html", 404}, Case{"POST", "mirelo://evil/", 404}}) {
    auto r = refuse_page_request(c.method, c.uri);
    ASSERT_TRUE(r) << c.method << " " << c.uri;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.uri;
  }
}

// Runs the wrapped call script in node with a stand-in window at `href`; prints whether the
// call door (and so the token) reached the page.
std::string run_in(const std::string& href) {
  std::string script = own_origin_only(ipc_script("feedfacefeedface"));
  // The href is pasted into a JavaScript string literal unescaped, so callers must pass no quote
  // or backslash. Making window the global object lets the last line of the program see what the
  // script defines on it.
  std::string program = "var window = globalThis; var location = { href: " + std::string("\"") + href +
                        "\" };\n" + script +
                        "\nprocess.stdout.write(typeof window.__MIRELO_IPC__ === 'undefined' ? 'absent' : 'present');\n";
  // The process id keeps test processes running in parallel apart. Calls within one process can
  // share the name because each waits for node to finish and then removes the file.
  std::string path = std::string(g_get_tmp_dir()) + "/mirelo-origin-" + std::to_string(::getpid()) + ".js";
  g_file_set_contents(path.c_str(), program.c_str(), static_cast<gssize>(program.size()), nullptr);
  char* argv[] = {const_cast<char*>("node"), path.data(), nullptr};
  g_autofree char* out = nullptr;
  g_autofree char* err = nullptr;
  int status = 0;
  bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, nullptr);
  ::unlink(path.c_str());
  // This text equals neither "present" nor "absent", so a missing node or a script that throws
  // fails the test instead of passing as "absent".
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) return std::string("failed: ") + (err ? err : "");
  return out ? out : "";
}

TEST(PageOrigin, InjectedScriptsRunOnlyInOurOwnOrigin) {
  EXPECT_EQ(run_in("mirelo://localhost/"), "present");
  EXPECT_EQ(run_in("mirelo://localhost/topic/abc?x=1"), "present");
  for (const char* other : {"mirelo://localhost:8080/", "mirelo://user@localhost/", "mirelo://localhost.evil/",
                            "about:blank", "http://localhost/"}) {
    EXPECT_EQ(run_in(other), "absent") << other;
  }
}

}  // namespace
}  // namespace mirelo::shell
