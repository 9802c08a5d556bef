/*
 * Checks how a call gets from its command name to the function that does the work, and how the
 * outcome gets back to the reply. Each test builds a call with a FakeReply, runs it through
 * dispatch() with recording bodies, and then looks at both the recorded calls and the captured
 * answer. A successful body result becomes JSON text and an error becomes a rejection. A name that
 * isn't known leaves the reply unanswered and is reported by dispatch() returning false.
 */
#include "dispatcher.h"

#include <gtest/gtest.h>

#include "fake_reply.h"

namespace mirelo::native {
namespace {

using shell::Json;
using testing::FakeReply;
using testing::json_call;
using testing::raw_call;

// Bodies that record what they were given instead of touching the system.
struct Recorder {
  // One line per body that ran, with the arguments it was given. An empty list proves that no body
  // was reached.
  std::vector<std::string> calls;
  // The functions capture this recorder by pointer, so it has to outlive the returned bodies. In
  // run() they last only for the dispatch() call.
  CommandBodies bodies() {
    CommandBodies b;
    b.print_pdf = [this](const std::string& path, const std::optional<std::string>& printer) -> Result<std::string> {
      calls.push_back("print_pdf " + path + " " + printer.value_or("<none>"));
      return std::string("submitted");
    };
    b.print_pdf_native_dialog = [this](const std::string& path, const std::optional<std::string>& printer) -> Result<std::string> {
      calls.push_back("print_pdf_native_dialog " + path + " " + printer.value_or("<none>"));
      return std::string("printed");
    };
    b.open_pdf_external = [this](const std::string& path) -> Result<std::string> {
      calls.push_back("open_pdf_external " + path);
      // This body fails on purpose, so one route in the table covers the way from an error result
      // to the reply's rejection.
      return make_error("no program is associated with PDF files");
    };
    b.list_printers = [this]() -> Result<nlohmann::ordered_json> {
      calls.push_back("list_printers");
      // The ordered type keeps keys as inserted: name, status, is_default. The default nlohmann
      // type would sort them, and the literal text compared further down wouldn't match.
      nlohmann::ordered_json p;
      p["name"] = "Office";
      p["status"] = "idle";
      p["is_default"] = true;
      return nlohmann::ordered_json::array({p});
    };
    b.get_device_id = [this](const AppInfo& app) -> Result<std::string> {
      calls.push_back("get_device_id " + app.identifier);
      return std::string("dev-1");
    };
    b.get_device_info = [this](const AppInfo& app) -> Result<nlohmann::ordered_json> {
      calls.push_back("get_device_info " + app.identifier);
      nlohmann::ordered_json d;
      d["device_id"] = "dev-1";
      d["platform"] = "linux";
      d["os_version"] = "Debian GNU/Linux 12";
      return d;
    };
    return b;
  }
};

// The identifier shows up in the records of the two device commands, which proves that dispatch()
// passes the application info through to them.
const AppInfo kApp{"dore.mirelo.app", "禾页", "0.2.0"};

struct Outcome {
  bool handled;
  std::shared_ptr<FakeReply> reply;
};

// Runs one call against fresh bodies and returns what dispatch() said together with the reply.
Outcome run(Recorder& rec, shell::Invocation call) {
  // The cast is unchecked, so calls passed in must carry a FakeReply, as they do throughout these
  // tests.
  auto reply = std::static_pointer_cast<FakeReply>(call.reply);
  bool handled = dispatch(call, rec.bodies(), kApp);
  return {handled, reply};
}

TEST(Dispatcher, GreetAnswersHere) {
  Recorder rec;
  // greet has no entry among the recorder's bodies; dispatch() answers it without them.
  auto o = run(rec, json_call("greet", {{"name", "小明"}}, std::make_shared<FakeReply>()));
  ASSERT_TRUE(o.handled);
  ASSERT_TRUE(o.reply->json_text);
  // The answer is JSON text, so the greeting arrives quoted and possibly escaped; parsing it gives
  // the plain string back.
  std::string text = Json::parse(*o.reply->json_text).get<std::string>();
  // rfind with position 0 is a prefix test: it yields 0 if the text starts with the greeting. What
  // follows the greeting is left open.
  EXPECT_EQ(text.rfind("Hello, 小明!", 0), 0u) << text;
  EXPECT_EQ(greet("x").rfind("Hello, x!", 0), 0u);
  auto missing = run(rec, json_call("greet", Json::object(), std::make_shared<FakeReply>()));
  EXPECT_EQ(missing.reply->error, "invalid args `name` for command `greet`: command greet missing required key name");
}

TEST(Dispatcher, UnknownNamesAreNotHandled) {
  Recorder rec;
  // Names match exactly: other letter case, a trailing space, camel case and the empty name all
  // miss.
  for (const char* name : {"PRINT_PDF", "Print_Pdf", "greet ", "", "printPdf", "plugin:fs|write_file"}) {
    auto o = run(rec, json_call(name, {{"path", "/a.pdf"}}, std::make_shared<FakeReply>()));
    EXPECT_FALSE(o.handled) << name;
    // The reply must stay untouched for an unhandled name, so that the caller is still free to
    // answer it.
    EXPECT_EQ(o.reply->answers, 0) << name;
  }
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Dispatcher, ReadsArgumentsAndRoutesToTheBodies) {
  Recorder rec;
  // A case sets either answer or error and leaves the other empty. Comparing both with the reply
  // proves that a success carries no error and a failure no answer.
  struct Case {
    std::string command;
    Json args;
    std::string call;
    std::optional<std::string> answer;  // JSON text
    std::optional<std::string> error;
  };
  // A null printer and a missing one reach the body alike, as no printer. list_printers ignores
  // its arguments altogether, so a path of the wrong type does no harm there. String answers carry
  // their JSON quotes, as in "\"submitted\"".
  const std::vector<Case> cases = {
      {"print_pdf", {{"path", "/a.pdf"}, {"printer", "Office"}}, "print_pdf /a.pdf Office", "\"submitted\"", {}},
      {"print_pdf", {{"path", "/a.pdf"}, {"printer", nullptr}}, "print_pdf /a.pdf <none>", "\"submitted\"", {}},
      {"print_pdf", {{"path", "/a.pdf"}}, "print_pdf /a.pdf <none>", "\"submitted\"", {}},
      {"print_pdf_native_dialog", {{"path", "/b.pdf"}}, "print_pdf_native_dialog /b.pdf <none>", "\"printed\"", {}},
      {"print_pdf_native_dialog", {{"path", "/b.pdf"}, {"printer", "Lab 2"}}, "print_pdf_native_dialog /b.pdf Lab 2",
       "\"printed\"", {}},
      {"open_pdf_external", {{"path", "/c.pdf"}}, "open_pdf_external /c.pdf", {},
       "no program is associated with PDF files"},
      {"list_printers", {{"unknown", 1}, {"path", 5}}, "list_printers",
       R"([{"name":"Office","status":"idle","is_default":true}])", {}},
      {"get_device_id", Json::object(), "get_device_id dore.mirelo.app", "\"dev-1\"", {}},
      {"get_device_info", Json::object(), "get_device_info dore.mirelo.app",
       R"({"device_id":"dev-1","platform":"linux","os_version":"Debian GNU/Linux 12"})", {}},
  };
  for (const auto& c : cases) {
    // The recorder is shared by the cases; without clearing it, the comparison with a single
    // expected call would fail from the second case on.
    rec.calls.clear();
    auto o = run(rec, json_call(c.command, c.args, std::make_shared<FakeReply>()));
    ASSERT_TRUE(o.handled) << c.command;
    // Exactly one answer: a second one would overwrite or add to the first and could otherwise go
    // unnoticed.
    EXPECT_EQ(o.reply->answers, 1);
    EXPECT_EQ(rec.calls, std::vector<std::string>{c.call}) << c.command;
    EXPECT_EQ(o.reply->json_text, c.answer) << c.command;
    EXPECT_EQ(o.reply->error, c.error) << c.command;
  }
}

TEST(Dispatcher, ArgumentErrorsStopBeforeTheBody) {
  // One recorder serves all the failing calls, so the single check for an empty list at the end
  // covers every one of them.
  Recorder rec;
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"print_pdf_native_dialog", {{"path", 5}},
       "invalid args `path` for command `print_pdf_native_dialog`: invalid type: integer `5`, expected a string"},
      {"print_pdf_native_dialog", {{"path", "/b.pdf"}, {"printer", false}},
       "invalid args `printer` for command `print_pdf_native_dialog`: invalid type: boolean `false`, expected a string"},
      {"print_pdf", {{"path", "/a.pdf"}, {"printer", 3}},
       "invalid args `printer` for command `print_pdf`: invalid type: integer `3`, expected a string"},
      // The first argument that cannot be read decides.
      {"print_pdf", {{"printer", 3}},
       "invalid args `path` for command `print_pdf`: command print_pdf missing required key path"},
      {"open_pdf_external", Json::object(),
       "invalid args `path` for command `open_pdf_external`: command open_pdf_external missing required key path"},
  };
  for (const auto& c : cases) {
    auto o = run(rec, json_call(c.command, c.args, std::make_shared<FakeReply>()));
    // Bad arguments still count as handled. The command was recognised and its reply rejected, so
    // the caller must not look for another handler.
    ASSERT_TRUE(o.handled);
    EXPECT_EQ(o.reply->error, c.error);
  }
  auto raw = run(rec, raw_call("print_pdf", {'%', 'P', 'D', 'F'}, std::make_shared<FakeReply>()));
  EXPECT_EQ(raw.reply->error,
            "invalid args `path` for command `print_pdf`: command print_pdf expected a value for key path but the IPC "
            "call used a bytes payload");
  // This has to come before the list_printers call below, which does reach its body and adds a
  // record.
  EXPECT_TRUE(rec.calls.empty());
  // Commands without arguments take any body, raw bytes included.
  auto listed = run(rec, raw_call("list_printers", {0, 1}, std::make_shared<FakeReply>()));
  EXPECT_TRUE(listed.reply->json_text);
}

}  // namespace
}  // namespace mirelo::native
