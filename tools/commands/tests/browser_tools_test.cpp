// The browser page reports on fixture pages and hand-made cases, and the
// three browser tools against a fake host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/browser_page_host.h"
#include "corvane/commands/browser_reports.h"
#include "corvane/commands/command_tools.h"
#include "corvane/core/data_protection.h"

namespace corvane::commands {
namespace {

using core::JSONValue;

// The stream is not checked, so a misspelt or absent fixture reaches the parser as empty text.
// Look at the name and at CORVANE_COMMANDS_TEST_DATA first when a test fails here.
JSONValue fixture(const std::string& name) {
  std::ifstream in(std::string(CORVANE_COMMANDS_TEST_DATA) + "/browser/" + name);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return JSONValue::parse(buffer.str());
}

// Gives each text the level "error", in the order passed and with repeats kept, so a test decides
// for itself how many duplicates the report has to deal with.
JSONValue errorMessages(const std::vector<std::string>& texts) {
  JSONValue::Array a;
  for (const auto& t : texts) a.push_back(JSONValue::object({{"level", "error"}, {"message", t}}));
  return JSONValue(std::move(a));
}

TEST(BrowserReportsTest, PageCheckOfAFixturePage) {
  const auto r = BrowserReports::pageCheck(fixture("page_check_errors.json"));
  EXPECT_EQ(r.string("load"), "loaded");
  EXPECT_EQ(r.member("failed")->boolValue(), true);
  // Pins the wording for a count of one in each group. Failed scripts, stylesheets and documents
  // count as page errors, while a failed API call or image gets a sentence of its own that calls
  // it possibly intended.
  EXPECT_EQ(r.string("verdict"),
            "The page loaded with 1 uncaught exception, 1 console error, 1 script, stylesheet or document that did not "
            "load. 1 other request (API, image) failed; that can be intended.");
  const JSONValue& out = *r.member("pageOutput");
  EXPECT_EQ(out.member("uncaughtExceptions")->jsonString(false), "[\"Uncaught TypeError: x is undefined\"]");
  // The bytes C3 97 are the multiplication sign. A message logged twice becomes one line marked
  // (2×), and the verdict above counts it as 1 console error.
  EXPECT_EQ(out.member("consoleErrors")->jsonString(false), "[\"Failed to fetch /api/score (2\xC3\x97)\"]");
  EXPECT_EQ(out.string("note"), BrowserReports::kPageOutputNote);
}

TEST(BrowserReportsTest, NotOpenLoadErrorsAndStates) {
  // An object without "open" must give exactly the notChecked report, so both are compared as JSON
  // text.
  EXPECT_EQ(BrowserReports::pageCheck(JSONValue::object()).jsonString(false),
            BrowserReports::notChecked("The page could not be checked in the built-in browser.").jsonString(false));
  // The description is empty, so the code takes its place, and the number 404.0 is printed as 404.
  // The load error also pushes out the resource error passed along with it: that list comes back
  // empty.
  auto r = BrowserReports::pageCheck(JSONValue::object(
      {{"open", true}, {"loadError", JSONValue::object({{"description", ""}, {"code", 404.0}})},
       {"resourceErrors", JSONValue::array({JSONValue::object({{"affectsPage", true}})})}}));
  EXPECT_EQ(r.string("verdict"), "The page did not load: 404. Is the server running?");
  EXPECT_EQ(r.member("pageOutput")->member("consoleErrors")->jsonString(false), "[\"Page failed to load: 404\"]");
  EXPECT_EQ(r.member("pageOutput")->member("resourceErrors")->jsonString(false), "[]");
  r = BrowserReports::pageCheck(
      JSONValue::object({{"open", true}, {"loadError", JSONValue::object({{"code", "ERR"}})}}));
  // A code that is a string appears with its JSON quotes, unlike the number above.
  EXPECT_EQ(r.string("verdict"), "The page did not load: \"ERR\". Is the server running?");
  // A null loadError counts as no error. With both `loading` set and the panel hidden, the loading
  // verdict wins, and the report is marked failed although no error was seen.
  r = BrowserReports::pageCheck(JSONValue::object({{"open", true}, {"loadError", JSONValue()}, {"loading", true}, {"visible", false}}));
  EXPECT_EQ(r.string("verdict"), "The page was still loading after 20 seconds; no errors so far.");
  EXPECT_EQ(r.member("failed")->boolValue(), true);
  // Without `loading` the page counts as loaded. The hidden panel then adds its warning, because
  // code that runs in animation frames has not been exercised.
  r = BrowserReports::pageCheck(JSONValue::object({{"open", true}, {"visible", false}}));
  EXPECT_EQ(r.string("verdict"),
            "The page loaded without errors. The browser panel was not on screen, so animation frames did not run: "
            "errors of the game loop may be missing.");
}

// The 20 numbered texts and the three added below make 23 different messages. The last two merely
// resemble the wording of uncaught errors and must still count as console errors, so the verdict
// names no exceptions.
TEST(BrowserReportsTest, ManyErrorsAreCountedAndLinesClipped) {
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) texts.push_back("error " + std::to_string(i));
  texts.push_back("  " + std::string(400, 'x') + "  ");
  texts.push_back("Uncaughtly not");
  texts.push_back("Unhandled promise rejection: no");
  const auto r = BrowserReports::pageCheck(JSONValue::object({{"open", true}, {"consoleMessages", errorMessages(texts)}}));
  // 23 messages less these 8 leaves 15 that are listed; the verdict still gives the full number.
  EXPECT_EQ(r.member("pageOutput")->member("moreErrors")->intValue(), 8);
  EXPECT_EQ(r.string("verdict"), "The page loaded with 23 console errors.");
  // Leading blanks go first, then 400 characters are cut to 299 plus an ellipsis, 300 in all. The
  // ellipsis is one character but three bytes in UTF-8, so the length in bytes is 302.
  EXPECT_EQ(BrowserReports::lineText("  " + std::string(400, 'x'), std::nullopt), std::string(299, 'x') + "\xE2\x80\xA6");
  // The plural is made by adding an s at the end of the whole phrase, so "script" and "stylesheet"
  // stay singular.
  EXPECT_EQ(BrowserReports::counted(2, "script, stylesheet or document"), "2 script, stylesheet or documents");
}

TEST(BrowserReportsTest, ActionRunOfAFixtureRun) {
  // The list gives the kind of each step: the third entry supplies the "(click)" in the verdict,
  // and its length the "of 4".
  const auto r = BrowserReports::actionRun(fixture("action_run.json"), {"click", "type", "click", "scroll"}, false);
  EXPECT_EQ(r.string("verdict"), "Step 3 of 4 (click) failed: the element was not found. No new errors after the actions.");
  EXPECT_EQ(r.member("failed")->boolValue(), true);
  EXPECT_EQ(r.string("instruction"),
            "A step did not work (see steps). Check the element's text or selector in the page text or the code and try "
            "again, or fix the page if the control is missing.");
  // Errors from before the run are kept apart, which is why the verdict can still say that there
  // are no new ones.
  EXPECT_EQ(r.member("pageOutput")->member("errorsBeforeTheActions")->jsonString(false), "[\"old error\"]");
  EXPECT_EQ(r.string("screenshot"), "none");
  // Two steps carry ok and the third does not, so a cancelled run reports 2 steps as done,
  // although three entries came back.
  const auto stopped = BrowserReports::actionRun(
      JSONValue::object({{"cancelled", true},
                         {"steps", JSONValue::array({JSONValue::object({{"ok", true}}), JSONValue::object({{"ok", true}}),
                                                     JSONValue::object({{"detail", "Not run."}})})}}),
      {}, false);
  EXPECT_EQ(stopped.string("verdict"), "The run was stopped after 2 steps. No new errors after the actions.");
  // A result without steps is no failure: it reads as "All 0 steps ran", and the empty page text
  // is replaced by a placeholder.
  const auto empty = BrowserReports::actionRun(JSONValue::object({{"text", ""}}), {}, false);
  EXPECT_EQ(empty.string("verdict"), "All 0 steps ran. No new errors after the actions.");
  EXPECT_EQ(empty.member("pageOutput")->string("text"), "(no visible text)");
}

// Unlike pageCheck, pageView leaves repeated messages as separate entries. Of the 25 failed
// requests 15 remain, and the number among the site names is left out of the sentence about other
// sites.
TEST(BrowserReportsTest, PageViewKeepsMessagesAsLoggedAndNamesOtherSites) {
  JSONValue::Array failures;
  for (int i = 0; i < 25; ++i) failures.push_back(JSONValue::object({{"url", "u" + std::to_string(i)}}));
  const auto v = BrowserReports::pageView(
      JSONValue::object({{"consoleMessages", errorMessages({"same", "same"})},
                         {"resourceErrors", JSONValue(failures)},
                         {"screenshotOmitted", "other-site-frames"},
                         {"otherSites", JSONValue::array({"https://a.example", 3.0, "https://b.example"})}}),
      false);
  EXPECT_EQ(v.string("text"), "(no visible text)");
  EXPECT_EQ(v.member("consoleErrors")->jsonString(false), "[\"same\",\"same\"]");
  EXPECT_EQ(v.member("failedRequests")->arrayValue()->size(), 15U);
  EXPECT_EQ(v.string("screenshot"),
            "none: the page embeds content of other sites (https://a.example, https://b.example), which is not shown to you");
}

// A browser panel that answers from fixtures and records what it was asked.
class FakeHost final : public BrowserPageHost {
 public:
  // Describes a loaded, visible page on localhost, the case in which the tools neither ask for
  // approval nor have to bring up the panel. Tests replace it before a call to get the other
  // cases.
  JSONValue state = JSONValue::object({{"open", true}, {"url", "http://localhost:5173/"}, {"loading", false}, {"visible", true}});
  JSONValue page = fixture("page_view_local.json");
  JSONValue check = fixture("page_check_errors.json");
  JSONValue run = fixture("action_run.json");
  // One line of text for each request, in order of arrival. Tests compare these lines exactly, so
  // a change to the format below must be made in the expectations too.
  std::vector<std::string> calls;

  JSONValue openPage(const std::string& url, const std::string& chatId, std::stop_token) override {
    calls.push_back("open " + url + " for " + chatId);
    return check;
  }
  // " shot" and the origin are added just when they were passed, so the recorded line also shows
  // what the tool left out.
  JSONValue viewPage(bool stateOnly, bool includeScreenshot, const std::optional<std::string>& origin,
                     std::stop_token) override {
    calls.push_back(std::string("view ") + (stateOnly ? "state" : "page") + (includeScreenshot ? " shot" : "") +
                    (origin ? " " + *origin : ""));
    return stateOnly ? state : page;
  }
  JSONValue runPageActions(const JSONValue& actions, bool includeScreenshot, std::stop_token) override {
    calls.push_back("run " + actions.jsonString(false) + (includeScreenshot ? " shot" : ""));
    return run;
  }
};

class BrowserToolsTest : public ::testing::Test {
 protected:
  // The sandbox state is given as a fixed value and the login shell path is switched off, so that
  // the outcome does not hang on the machine running the tests.
  void SetUp() override {
    CommandManagerConfiguration c;
    c.readLoginShellPath = false;
    c.sandboxOverride = agent::SandboxInfo{false, std::nullopt, "not_working"};
    manager = std::make_unique<CommandManager>(c);
  }

  // Stands in for the user as well: `approve` is the answer to each approval request. The callback
  // keeps `this`, so a context must not outlive the test object. The default arguments mean
  // online, with the default policy, and a user who refuses.
  std::unique_ptr<agent::ToolContext> context(std::shared_ptr<agent::AgentHost> h, bool offline = false,
                                              agent::CommandAdminPolicy policy = {}, bool approve = false) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", offline, std::nullopt, store, std::move(h), std::nullopt,
        policy, approvals, agent::ThreadState{}, [this, approve](agent::AgentEvent event) {
          // Keeps the address of each browser event, which is how tests see that a page was to be
          // shown without needing a real panel.
          if (const auto* b = event.get<agent::AgentEvent::Browser>()) browserEvents.push_back(b->url);
          const auto* command = event.get<agent::AgentEvent::Command>();
          if (command == nullptr) return;
          const auto* s = std::get_if<agent::CommandEvent::State>(&command->event.value);
          if (s != nullptr && s->command.status == agent::CommandStatus::approval) {
            // The answer is given inside the event callback, on the thread that reports the
            // request, so a test needs no second thread to play the user.
            approvals.resolve(s->command.id, agent::ApprovalCenter::Decision{approve, std::nullopt});
          }
        });
  }

  // Looks the tool up by its public name, so a renamed tool fails here with the name as the
  // message. The empty output returned then merely lets the function end.
  agent::ToolOutput call(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    for (const auto& t : CommandTools::allTools(*manager)) {
      if (t->name() == name) return t->run(args, ctx);
    }
    ADD_FAILURE() << name;
    return {};
  }
  // For results that are a single JSON text. A view with a screenshot returns a list of parts
  // instead and has to go through call().
  JSONValue callJSON(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    return JSONValue::parse(*call(name, args, ctx).content.stringValue());
  }

  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  std::unique_ptr<CommandManager> manager;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::vector<std::string> browserEvents;
};

TEST_F(BrowserToolsTest, OpenInBrowserOnlyOpensLocalPages) {
  auto ctx = context(host);
  EXPECT_EQ(callJSON("open_in_browser", JSONValue::object({{"url", "https://example.com/"}}), *ctx).string("error"),
            "Only local addresses (localhost, 127.0.0.1) can be opened.");
  // A refused address must not cause a browser event either; the error text alone would not show
  // that.
  EXPECT_TRUE(browserEvents.empty());
  // The address is passed without a path and comes back with "/" added, in the result, in the
  // event and in the request to the host.
  const auto r = callJSON("open_in_browser", JSONValue::object({{"url", "http://localhost:5173"}}), *ctx);
  EXPECT_EQ(r.string("opened"), "http://localhost:5173/");
  EXPECT_EQ(browserEvents, std::vector<std::string>{"http://localhost:5173/"});
  // The panel is asked for beside the run's own chat.
  EXPECT_EQ(host->calls.back(), "open http://localhost:5173/ for chat");
  EXPECT_EQ(r.member("failed")->boolValue(), true);
  EXPECT_NE(r.string("instruction")->find("Failed API requests or images in resourceErrors can be intended"),
            std::string::npos);
  // Without a host nothing can report on the page, so the result has just the address and an
  // instruction, with no verdict and no failed flag.
  auto noHost = context(nullptr);
  EXPECT_EQ(callJSON("open_in_browser", JSONValue::object({{"url", "http://127.0.0.1:1/x"}}), *noHost).jsonString(false),
            "{\"instruction\":\"The page is shown in the desktop browser panel next to the chat.\",\"opened\":\"http://127.0.0.1:1/x\"}");
}

// Called without arguments, the tool asks for a screenshot. The result then has two parts: the
// report as JSON text, followed by the image as a data URL.
TEST_F(BrowserToolsTest, ViewLocalPageAttachesTheScreenshot) {
  auto ctx = context(host);
  const auto out = call("view_browser_page", JSONValue::object(), *ctx);
  ASSERT_TRUE(out.content.isArray());
  const auto& parts = *out.content.arrayValue();
  ASSERT_EQ(parts.size(), 2U);
  const auto report = JSONValue::parse(*parts[0].string("text"));
  EXPECT_EQ(report.string("text"), "Question 1 of 10");
  EXPECT_EQ(report.string("screenshot"), "attached as an image");
  EXPECT_EQ(parts[1].member("image_url")->string("url"), "data:image/jpeg;base64,SU1BR0U=");
  // The origin sent to the host is scheme, host and port, without the closing slash of the page
  // address.
  EXPECT_EQ(host->calls.back(), "view page shot http://localhost:5173");
}

TEST_F(BrowserToolsTest, OtherSitesNeedApprovalAndAreRefusedOffline) {
  host->state = JSONValue::object({{"open", true}, {"url", "https://example.com/a"}, {"loading", false}});
  // Offline is decided before approval: the result is an error, not the "denied" status that this
  // context's refusing user would give.
  auto offline = context(host, true);
  EXPECT_EQ(callJSON("view_browser_page", JSONValue::object(), *offline).string("error"),
            "Offline the assistant can only look at pages on this computer (localhost).");
  // Reading a page runs no program: with local commands switched off the
  // user is still asked, and may allow it.
  const agent::CommandAdminPolicy commandsOff(false, false, std::nullopt, false);
  auto offDenied = context(host, false, commandsOff);
  EXPECT_EQ(callJSON("view_browser_page", JSONValue::object(), *offDenied).string("status"), "denied");
  auto offApproved = context(host, false, commandsOff, true);
  // Leaving out the screenshot makes the content a plain string, which is what stringValue() needs
  // here.
  const auto read = call("view_browser_page", JSONValue::object({{"includeScreenshot", false}}), *offApproved);
  EXPECT_EQ(JSONValue::parse(*read.content.stringValue()).string("text"), "Question 1 of 10");
  auto denied = context(host);
  // Compared as a whole, because the instruction not to retry is part of what the model receives
  // after a refusal.
  EXPECT_EQ(callJSON("view_browser_page", JSONValue::object(), *denied).jsonString(false),
            "{\"instruction\":\"The user did not allow looking at this page. Do not retry unless the user asks.\","
            "\"status\":\"denied\"}");
  auto approved = context(host, false, {}, true);
  const auto out = call("view_browser_page", JSONValue::object({{"includeScreenshot", false}}), *approved);
  EXPECT_EQ(JSONValue::parse(*out.content.stringValue()).string("text"), "Question 1 of 10");
}

TEST_F(BrowserToolsTest, UseBrowserPageChecksStepsFirst) {
  auto ctx = context(host);
  // 21 steps are too many and throw a ToolFailure, whereas the badly formed steps below come back
  // as an ordinary result with an error that names the step.
  JSONValue::Array many(21, JSONValue::object({{"wait", JSONValue::object({{"ms", 1.0}})}}));
  EXPECT_THROW(call("use_browser_page", JSONValue::object({{"actions", JSONValue(many)}}), *ctx), agent::ToolFailure);
  // A text of blanks counts as missing, so this click has no target.
  EXPECT_EQ(callJSON("use_browser_page",
                     JSONValue::object({{"actions", JSONValue::array({JSONValue::object(
                                                        {{"click", JSONValue::object({{"text", "  "}})}})})}}),
                     *ctx)
                .string("error"),
            "Step 1: click needs text or selector.");
  EXPECT_EQ(callJSON("use_browser_page",
                     JSONValue::object({{"actions", JSONValue::array({JSONValue::object(
                                                        {{"click", JSONValue::object({{"text", "a"}})},
                                                         {"wait", JSONValue::object({{"ms", 1.0}})}})})}}),
                     *ctx)
                .string("error"),
            "Step 1 must have exactly one of click, type, press, wait or scroll.");
  // Not even the page state was requested: the steps are checked before the host is involved.
  EXPECT_TRUE(host->calls.empty());
}

// The panel starts out hidden, so a browser event for the page's own address has to come first.
// The fake host returns the same fixture whatever it is asked; the four steps match it, so that
// "Step 3 of 4 (click)" fits.
TEST_F(BrowserToolsTest, UseBrowserPageShowsAHiddenPanelThenRuns) {
  host->state = JSONValue::object({{"open", true}, {"url", "http://localhost:5173/"}, {"loading", false}, {"visible", false}});
  auto ctx = context(host);
  const JSONValue actions = JSONValue::array({JSONValue::object({{"click", JSONValue::object({{"text", "Start"}})}}),
                                              JSONValue::object({{"type", JSONValue::object({{"text", "four"}})}}),
                                              JSONValue::object({{"click", JSONValue::object({{"text", "Next"}})}}),
                                              JSONValue::object({{"scroll", JSONValue::object({{"y", 10.0}})}})});
  const auto r = callJSON("use_browser_page", JSONValue::object({{"actions", actions}}), *ctx);
  EXPECT_EQ(browserEvents, std::vector<std::string>{"http://localhost:5173/"});
  EXPECT_EQ(r.string("verdict"), "Step 3 of 4 (click) failed: the element was not found. No new errors after the actions.");
  // The steps reach the host unchanged, and without " shot", as use_browser_page does not ask for
  // a screenshot unless told to.
  EXPECT_EQ(host->calls.back(), "run " + actions.jsonString(false));
  // A page of another site gives an error here; viewing such a page would lead to an approval
  // request.
  host->state = JSONValue::object({{"open", true}, {"url", "https://example.com/"}, {"loading", false}});
  EXPECT_NE(callJSON("use_browser_page", JSONValue::object({{"actions", actions}}), *ctx).string("error")->find("only works on pages on this computer"),
            std::string::npos);
}

TEST_F(BrowserToolsTest, PageToolsNeedTheDesktopHost) {
  auto ctx = context(nullptr);
  try {
    call("view_browser_page", JSONValue::object(), *ctx);
    FAIL();
  } catch (const agent::ToolFailure& e) {
    // The message is Dutch although "en" is also passed to the context: the language follows the
    // "nl" in the chat scope.
    EXPECT_EQ(e.message(), "De ingebouwde browser is alleen beschikbaar in de desktopapp.");
  }
}

}  // namespace
}  // namespace corvane::commands
