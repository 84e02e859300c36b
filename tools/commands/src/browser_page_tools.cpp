// open_in_browser, view_browser_page and use_browser_page over the host's
// browser panel.
#include "browser_page_tools.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/browser_page_host.h"
#include "corvane/commands/browser_reports.h"
#include "corvane/commands/command_rules.h"
#include "corvane/commands/command_tools.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"

namespace corvane::commands::browser {

using agent::ToolContext;
using agent::ToolFailure;
using agent::ToolOutput;
using core::JSONValue;

namespace {

const char* const kNoHost = "De ingebouwde browser is alleen beschikbaar in de desktopapp.";
const char* const kTooSlow = "De ingebouwde browser reageerde niet op tijd.";

// The pointer is borrowed from the context. It is null when there is no host or the host has no
// browser panel, and callers must test for that.
BrowserPageHost* pageHost(const ToolContext& context) {
  return dynamic_cast<BrowserPageHost*>(context.host().get());
}

// A missing member, or a value that is not an object, counts as false. Where false and missing
// must differ, read the member directly, as useBrowserPage does for "visible".
bool isTrue(const JSONValue& v, const char* key) {
  const JSONValue* m = v.isObject() ? v.member(key) : nullptr;
  return m != nullptr && m->boolValue() == true;
}

// The result points into the given value, so that value must stay alive and unchanged while the
// pointer is in use.
const std::string* text(const JSONValue& v, const char* key) {
  const JSONValue* m = v.isObject() ? v.member(key) : nullptr;
  return m != nullptr ? m->stringValue() : nullptr;
}

// Runs a host operation on a thread of its own for at most `limit`; past it
// the operation is asked to stop (and waited for) and the call fails.
JSONValue withBrowserTimeout(std::chrono::seconds limit, std::stop_token run,
                             const std::function<JSONValue(std::stop_token)>& operation) {
  // The worker writes to these locals by reference. They are declared before it so that they are
  // destroyed after it, and the jthread destructor joins if an exception leaves this function
  // early.
  std::mutex mutex;
  std::condition_variable_any done;
  std::optional<JSONValue> value;
  std::exception_ptr error;
  bool finished = false;
  std::jthread worker([&](std::stop_token stop) {
    std::optional<JSONValue> v;
    std::exception_ptr e;
    // An exception that left the thread function would end the process, so it is kept here and
    // rethrown on the calling thread.
    try {
      v = operation(stop);
    } catch (...) {
      e = std::current_exception();
    }
    std::lock_guard lock(mutex);
    value = std::move(v);
    error = e;
    finished = true;
    done.notify_all();
  });
  bool inTime = false;
  {
    std::unique_lock lock(mutex);
    // Wakes on a result, on a stop of the run or at the limit, and returns the predicate's value.
    // A result that is already there therefore counts as in time even if the stop comes at the
    // same moment.
    inTime = done.wait_for(lock, run, limit, [&] { return finished; });
  }
  if (!inTime) {
    // The operation sees the worker's own stop token and not `run`, so the stop must be passed on
    // here. The join then waits until the operation returns, which means the call can last longer
    // than `limit`; a result that arrives this late is dropped.
    worker.request_stop();
    worker.join();
    // Both a stopped run and a time-out end up here; the token tells them apart, so that a stop is
    // not reported as a slow browser.
    if (run.stop_requested()) throw core::CancelledError();
    throw ToolFailure(kTooSlow);
  }
  // After the join the worker can no longer write, so error and value are read without the lock.
  // Without an error the value is set.
  worker.join();
  if (error) std::rethrow_exception(error);
  return *value;
}

// Without a screenshot the answer is plain text; with one it is a text part followed by an image
// part. The screenshot must be bare base64 of a JPEG, since the data URL prefix is added here.
ToolOutput pageContent(const std::string& report, const std::optional<std::string>& screenshot) {
  if (!screenshot) return ToolOutput::text(report);
  return ToolOutput::contentParts(
      {JSONValue::object({{"type", "text"}, {"text", report}}),
       JSONValue::object({{"type", "image_url"},
                          {"image_url", JSONValue::object({{"url", "data:image/jpeg;base64," + *screenshot}})}})});
}

// An image the host sends unasked is dropped, and an empty string counts as no image.
std::optional<std::string> screenshotOf(const JSONValue& page, bool wanted) {
  const auto* s = text(page, "screenshot");
  if (!wanted || s == nullptr || s->empty()) return std::nullopt;
  return *s;
}

const JSONValue& loadingResult() {
  static const JSONValue result = JSONValue::object(
      {{"loading", true}, {"instruction", "The page is still loading; nothing was read. Try again in a moment."}});
  return result;
}

// Busy and changed results carry no page to report, so they are answered before the view is built.
ToolOutput pageResult(const JSONValue& page, bool includeScreenshot) {
  if (isTrue(page, "busy")) return ToolOutput::text(loadingResult().jsonString(false));
  if (isTrue(page, "changed")) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("The page navigated while it was read; nothing was read. Ask the user before looking again.")}});
  }
  // The report is told whether an image is really attached, not whether one was asked for; the two
  // differ when the host returns none.
  const auto shot = screenshotOf(page, includeScreenshot);
  return pageContent(BrowserReports::pageView(page, shot.has_value()).jsonString(false), shot);
}

}  // namespace

ToolOutput openInBrowser(const JSONValue& args, ToolContext& context) {
  const auto url = CommandTools::stringArgument("url", args);
  if (!url) throw ToolFailure("Missing required argument 'url' (a string).");
  // Counts user-perceived characters and not bytes, so an accented letter stored in two bytes
  // counts as one.
  const auto length = graphemeCount(*url);
  if (length < 1 || length > 2000) throw ToolFailure("'url' must be 1 to 2000 characters long.");
  // From here on the normalised address is used instead of the model's text. An address that is
  // not local gives an error result the model can read, not a ToolFailure.
  const auto address = LocalURL::normalized(*url);
  if (!address) {
    return CommandTools::encodeResult({{"error", JSONValue("Only local addresses (localhost, 127.0.0.1) can be opened.")}});
  }
  // Sent before the host is looked up, so the address is announced even where no host can check
  // the page. The steps after this only add a report on how it loaded.
  context.emitEvent(agent::AgentEvent::browser(*address));
  BrowserPageHost* host = pageHost(context);
  if (host == nullptr) {
    return CommandTools::encodeResult(
        {{"opened", JSONValue(*address)},
         {"instruction", JSONValue("The page is shown in the desktop browser panel next to the chat.")}});
  }
  JSONValue report;
  // The page has already been announced, so a failed check becomes a "not checked" report instead
  // of failing the tool. Cancellation is the exception and passes through.
  try {
    const JSONValue result = withBrowserTimeout(std::chrono::seconds(30), context.stopToken(), [&](std::stop_token stop) {
      return host->openPage(*address, context.scope().chatId, stop);
    });
    if (isTrue(result, "cancelled")) {
      report = BrowserReports::notChecked("The run was stopped before the page was checked.");
    } else if (isTrue(result, "changed") && !isTrue(result, "local")) {
      report = BrowserReports::notChecked("The page went to another site than this computer while loading; it was not read.");
    } else {
      report = BrowserReports::pageCheck(result);
    }
  } catch (const core::CancelledError&) {
    throw;
  } catch (const std::exception&) {
    // A host may answer a stop with an error of its own; with the run stopped, that counts as
    // cancellation and not as a failed check.
    if (context.stopToken().stop_requested()) throw core::CancelledError();
    report = BrowserReports::notChecked("The page could not be checked in the built-in browser.");
  }
  if (!report.isObject()) report = JSONValue::object();
  report["opened"] = *address;
  const std::string* load = text(report, "load");
  if (load != nullptr && *load == "not checked") {
    report["instruction"] =
        "The page is shown in the desktop browser panel next to the chat. Look at it with view_browser_page before "
        "saying it works.";
  } else {
    // True once one resource error is not marked as affecting the page. With two errors, one
    // marked and one not, it becomes true. It is independent of "failed", so both instructions
    // below can gain the extra sentence.
    bool otherFailures = false;
    if (const JSONValue* output = report.member("pageOutput"); output != nullptr && output->isObject()) {
      if (const JSONValue* errors = output->member("resourceErrors"); errors != nullptr && errors->isArray()) {
        for (const auto& e : *errors->arrayValue()) otherFailures = otherFailures || !isTrue(e, "affectsPage");
      }
    }
    std::string instruction;
    if (isTrue(report, "failed")) {
      instruction =
          "The page is shown next to the chat, but it does not work yet. Fix the uncaught exceptions, console errors "
          "and scripts, stylesheets or documents that did not load, then open it again to check; do not tell the user "
          "it works before that.";
      if (otherFailures) {
        instruction +=
            " Failed API requests or images in resourceErrors can be intended (e.g. 401 before signing in): fix them "
            "only if they are not.";
      }
    } else {
      instruction = "The page is shown next to the chat and loaded without errors.";
      if (otherFailures) {
        instruction += " Some API requests or images failed (resourceErrors): accept them if that is intended, otherwise fix them.";
      }
      instruction +=
          " This does not prove that buttons or game controls work: try the interactions the user asked for with "
          "use_browser_page.";
    }
    report["instruction"] = instruction;
  }
  return ToolOutput::text(report.jsonString(false));
}

// Looks twice: first for the address and state, then for the content. A local page is read
// directly, while another site needs a connection and the user's approval, so the read then runs
// as a task of the command manager.
ToolOutput viewBrowserPage(CommandManager& manager, const JSONValue& args, ToolContext& context) {
  BrowserPageHost* host = pageHost(context);
  if (host == nullptr) throw ToolFailure(kNoHost);
  const bool includeScreenshot = agent::boolArgument("includeScreenshot", args).value_or(true);
  const JSONValue state = withBrowserTimeout(std::chrono::seconds(20), context.stopToken(), [&](std::stop_token stop) {
    return host->viewPage(true, false, std::nullopt, stop);
  });
  const auto* url = text(state, "url");
  if (!isTrue(state, "open") || url == nullptr || url->empty()) {
    return CommandTools::encodeResult(
        {{"open", JSONValue(false)},
         {"instruction", JSONValue("No page is open in the built-in browser. Ask the user to open the page in the "
                                   "browser panel, or show a local page with open_in_browser.")}});
  }
  const std::string pageUrl = *url;
  const bool local = LocalURL::isLocal(pageUrl);
  const auto origin = LocalURL::origin(pageUrl);
  if (!origin) return CommandTools::encodeResult({{"error", JSONValue("The open page has no web address.")}});
  if (isTrue(state, "loading")) return ToolOutput::text(loadingResult().jsonString(false));
  // The origin from the first look goes along with the read, tying it to the site that was checked
  // or approved. A result marked "changed" is answered as a navigation and not as page content.
  const auto read = [&, origin](std::stop_token stop) { return host->viewPage(false, includeScreenshot, origin, stop); };
  if (local) return pageResult(withBrowserTimeout(std::chrono::seconds(20), context.stopToken(), read), includeScreenshot);
  // Either source is enough to refuse: the run itself or the command policy.
  if (context.offline() || context.commandPolicy().offline) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("Offline the assistant can only look at pages on this computer (localhost).")},
         {"url", JSONValue(pageUrl)}});
  }
  // Reading another site runs no program: the user approves it like a
  // command, whatever the administrator's switch for local commands says.
  // Without anyone to ask (a run with no approvals), it cannot be read.
  if (context.approvals() == nullptr) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("Here the assistant can only look at pages on this computer (localhost).")},
         {"url", JSONValue(pageUrl)}});
  }
  struct PageBox {
    std::mutex mutex;
    std::optional<JSONValue> value;
  };
  // A task hands back just an exit code, so the page travels through this box. The lock covers the
  // write in the task and the read after the run.
  auto box = std::make_shared<PageBox>();
  CommandRequest request;
  request.scope = context.scope();
  request.chatberichtId = context.chatberichtId();
  request.workspace = context.workspace() ? context.workspace()->root().string() : "";
  // The address stands in the place of the command, so it is what the approval is asked for. It is
  // cut to 2000 user-perceived characters.
  request.command = graphemePrefix(pageUrl, 2000);
  request.timeoutSeconds = 30;
  BuiltinTask task;
  task.kind = agent::DesktopCommand::Builtin::browserView;
  task.run = [box, read](BuiltinTaskContext& c) {
    // Uses the task's stop token, not the context's, so that the manager's own reasons to end the
    // task also reach the read.
    const JSONValue page = withBrowserTimeout(std::chrono::seconds(20), c.stop, read);
    {
      std::lock_guard lock(box->mutex);
      // Stored before the exit code is chosen, so the code after the run can still see why a read
      // gave nothing.
      box->value = page;
    }
    const auto* pageUrlText = text(page, "url");
    if (isTrue(page, "changed") || isTrue(page, "busy")) {
      c.append("The page changed or was loading (" + (pageUrlText ? *pageUrlText : std::string()) + "); nothing was read.\n");
      return 1;
    }
    const auto* title = text(page, "title");
    // The command output gets the address and title; the content goes back through the box alone.
    c.append("Read " + (pageUrlText ? *pageUrlText : std::string()) +
             (title != nullptr && !title->empty() ? " (" + *title + ")" : std::string()) + "\n");
    return 0;
  };
  const auto emit = [&context](const agent::CommandEvent& event) { context.emitEvent(agent::AgentEvent::command(event)); };
  // The plan is askDefault() and not one from planCommand, so the folder's saved rules are not
  // looked up for a page view.
  const auto record = manager.run(request, CommandRunPlan::askDefault(), *context.approvals(), emit, [] {}, nullptr,
                                  false, std::move(task), context.stopToken());
  std::optional<JSONValue> page;
  {
    std::lock_guard lock(box->mutex);
    page = box->value;
  }
  if (record.status != agent::CommandStatus::completed) {
    // The status alone does not separate a page that was loading or had moved from a refusal, so
    // the stored page is consulted first.
    if (page && isTrue(*page, "busy")) return ToolOutput::text(loadingResult().jsonString(false));
    if (page && isTrue(*page, "changed")) {
      return CommandTools::encodeResult(
          {{"error", JSONValue("The page navigated after the approval; nothing was read. Ask the user before looking again.")}});
    }
    return CommandTools::encodeResult(
        {{"status", JSONValue(std::string(rawText(record.status)))},
         {"instruction", JSONValue("The user did not allow looking at this page. Do not retry unless the user asks.")}});
  }
  if (!page) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("The page navigated while it was read; nothing was read. Ask the user before looking again.")}});
  }
  return pageResult(*page, includeScreenshot);
}

// Checks the whole list of steps before the browser is touched, so a mistake in step 5 does not
// leave steps 1 to 4 already carried out.
ToolOutput useBrowserPage(const JSONValue& args, ToolContext& context) {
  BrowserPageHost* host = pageHost(context);
  if (host == nullptr) throw ToolFailure(kNoHost);
  const JSONValue* actions = args.isObject() ? args.member("actions") : nullptr;
  if (actions == nullptr || !actions->isArray() || actions->arrayValue()->empty() || actions->arrayValue()->size() > 20) {
    throw ToolFailure("'actions' must be a list of 1 to 20 steps.");
  }
  // Off unless asked for, unlike viewBrowserPage, where a screenshot is the default.
  const bool includeScreenshot = agent::boolArgument("includeScreenshot", args).value_or(false);
  std::vector<std::string> kinds;
  const auto& steps = *actions->arrayValue();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::vector<std::string> present;
    for (const char* key : {"click", "type", "press", "wait", "scroll"}) {
      const JSONValue* v = steps[i].isObject() ? steps[i].member(key) : nullptr;
      // A key set to null counts as absent: a click with "type": null beside it has one action and
      // passes, while an empty step or one with both click and press is refused. A step that is
      // not an object has none and is refused too, so the next loop can rely on objects.
      if (v != nullptr && !v->isNull()) present.emplace_back(key);
    }
    if (present.size() != 1) {
      return CommandTools::encodeResult(
          {{"error", JSONValue("Step " + std::to_string(i + 1) +
                               " must have exactly one of click, type, press, wait or scroll.")}});
    }
    // Gets one entry per accepted step, so kinds[i] names the action of step i when the results
    // are reported.
    kinds.push_back(present.front());
  }
  const auto trimmedText = [](const JSONValue& v, const char* key) {
    const auto* s = text(v, key);
    if (s == nullptr) return std::string();
    const auto first = s->find_first_not_of(" \t");
    // Trims spaces and tabs at both ends. For two spaces, "ok" and one space, the first kept index
    // is 2 and the last 3, giving a length of 3 - 2 + 1 = 2.
    return first == std::string::npos ? std::string() : s->substr(first, s->find_last_not_of(" \t") - first + 1);
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const JSONValue* click = steps[i].member("click");
    if (click == nullptr || click->isNull()) continue;
    // Blank text counts as missing. A click that is not an object has neither member and is
    // refused here as well.
    if (trimmedText(*click, "text").empty() && trimmedText(*click, "selector").empty()) {
      return CommandTools::encodeResult(
          {{"error", JSONValue("Step " + std::to_string(i + 1) + ": click needs text or selector.")}});
    }
  }
  const JSONValue state = withBrowserTimeout(std::chrono::seconds(20), context.stopToken(), [&](std::stop_token stop) {
    return host->viewPage(true, false, std::nullopt, stop);
  });
  const auto* url = text(state, "url");
  if (!isTrue(state, "open") || url == nullptr || url->empty()) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("No page is open in the built-in browser. Show a local page with open_in_browser first.")}});
  }
  if (!LocalURL::isLocal(*url)) {
    return CommandTools::encodeResult(
        {{"error", JSONValue("use_browser_page only works on pages on this computer (localhost, 127.0.0.1). The browser "
                             "panel shows another site; open the local page with open_in_browser first.")}});
  }
  if (isTrue(state, "loading")) {
    return CommandTools::encodeResult(
        {{"loading", JSONValue(true)},
         {"instruction", JSONValue("The page is still loading; nothing was done. Try again in a moment.")}});
  }
  const JSONValue* visible = state.member("visible");
  // Needs an explicit false; a host that does not report visibility is taken as showing the page.
  // A hidden panel is sent the address again, and the pause gives it a moment to react before the
  // steps run.
  if (visible != nullptr && visible->boolValue() == false && LocalURL::origin(*url)) {
    context.emitEvent(agent::AgentEvent::browser(*url));
    core::Clock::system().sleepFor(std::chrono::milliseconds(800), context.stopToken());
  }
  // One limit covers the whole list: with 20 steps, 75 seconds leave 3.75 seconds per step on
  // average.
  const JSONValue result = withBrowserTimeout(std::chrono::seconds(75), context.stopToken(), [&](std::stop_token stop) {
    return host->runPageActions(*actions, includeScreenshot, stop);
  });
  // The page can move between the look above and this run, so the host's own refusal is handled as
  // well.
  if (const auto* refused = text(result, "refused"); refused != nullptr && *refused == "not-local") {
    return CommandTools::encodeResult(
        {{"error", JSONValue("use_browser_page only works on pages on this computer (localhost, 127.0.0.1).")}});
  }
  if (!isTrue(result, "open")) {
    return CommandTools::encodeResult({{"error", JSONValue(isTrue(result, "cancelled")
                                                               ? "The run was stopped; nothing was done."
                                                               : "No page is open in the built-in browser any more.")}});
  }
  // Once a step has left this computer, the page report and screenshot are withheld. The answer
  // keeps just the number, outcome and action of the steps the host returned.
  if (isTrue(result, "changed") && !isTrue(result, "local")) {
    JSONValue::Array list;
    if (const JSONValue* s = result.member("steps"); s != nullptr && s->isArray()) {
      for (std::size_t i = 0; i < s->arrayValue()->size(); ++i) {
        const JSONValue& step = (*s->arrayValue())[i];
        const JSONValue* ok = step.isObject() ? step.member("ok") : nullptr;
        // Steps are numbered from 1, as in the error messages above, and a missing "ok" counts as
        // not done.
        JSONValue entry = JSONValue::object(
            {{"step", static_cast<double>(i + 1)}, {"ok", ok != nullptr && ok->boolValue() ? *ok->boolValue() : false}});
        // Guards the lookup in case the host returns more steps than were asked for.
        if (i < kinds.size()) entry["action"] = kinds[i];
        list.push_back(std::move(entry));
      }
    }
    return CommandTools::encodeResult(
        {{"verdict", JSONValue("A step took the page to another site than this computer; the run stopped and that page "
                               "was not read.")},
         {"steps", JSONValue(std::move(list))},
         {"instruction", JSONValue("Open the local page again with open_in_browser before trying more steps.")}});
  }
  const auto shot = screenshotOf(result, includeScreenshot);
  return pageContent(BrowserReports::actionRun(result, kinds, shot.has_value()).jsonString(false), shot);
}

}  // namespace corvane::commands::browser
