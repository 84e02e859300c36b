// corvane-agent-run: runs one agent request the way the desktop host does,
// in a work folder, with the runtime store in a data folder, and prints
// every AgentEvent as one JSON line, then the AgentRunResult. It can also
// resume or recover a run of a given chat, which is how a crash is looked
// at from outside.
//
//   corvane-agent-run --data DIR --data-key-file FILE --work DIR
//                     (--ollama URL --model NAME | --script FILE)
//                     [--chat ID] [--message ID] [--prompt TEXT]
//                     [--resume [--checkpoint ID]] [--recover] [--accept CALL_ID]...
//                     [--step-limit N] [--language CODE] [--approve all|none|ask]
//                     [--commands] [--planning] [--mcp ID=EXECUTABLE [--mcp-arg TEXT]...]...
//                     [--universal [--tool-settings JSON] [--wikimedia-base URL] [--edurep-base URL]]
//                     [--google CONNECTOR... --google-token-file FILE [--google-base URL]]
//                     [--microsoft CONNECTOR... (--callables-url URL --callables-token-file FILE
//                                                | --backend-dir DIR)]
//                     [--dynamic-tools] [--native-provider PROVIDER --tool-settings JSON]
//                     [--plan-mode]
//                     [--mcp-remote NAME=URL]...
//
// The script file is a JSON array of model turns, each {"text": ...,
// "toolCalls": [{"id", "name", "args"}]} or {"error": {"code", "message",
// "details"}}. Each tool answer the scripted model receives is printed as
// {"event": "toolAnswer", "id", "name", "status", "content"}, and the tools
// each model call offers as {"event": "modelTools", "names": [...],
// "native": [provider-native entries]}.
//
// Built-in tools (all act inside the work folder):
//   lookup      read-only  answers "found <query>"
//   append_line tracked    appends "line" to "file" (default lines.txt);
//                          with "hold_fifo" it first announces its side
//                          effect, then opens that FIFO for writing and
//                          waits there until killed (the crash test).
//   finish      read-only  ends the run after its step
// and the file tools (ls, read_file, write_file, edit_file, glob, grep,
// move_files, trash_file) on the work folder, which is approved as an
// allowed root of the data folder's store; changes are journaled under the
// chat's thread and trashed items go to the freedesktop.org trash.
//
// The git tools (git_status ... github_create_repository) act on the work
// folder too, with the system git; no source-host account is signed in.
//
// The office tools (create_local_document, edit_local_document,
// create_local_spreadsheet, edit_local_spreadsheet, query_spreadsheet,
// save_image_to_workspace, render_local_document) work in the same folder; a replaced file's previous
// version goes to that trash. With --commands, run_office_python runs office
// scripts when Debian's Python has python-docx and openpyxl.
//
// --commands adds the local command tools (run_local_command and the
// local-server tools) under a command manager configured like the host's,
// except that the login shell is not asked for its PATH.
//
// --planning adds the planning tools (write_todos and the sub-agent tool
// task, which runs on the same model, tools and stop token as the run).
//
// --plan-mode runs the turn in plan mode: the model may only read and plan,
// and propose_plan joins the planning tools.
//
// --mcp starts a local MCP server (EXECUTABLE with the --mcp-arg texts that
// follow it, in this command's environment) under the local MCP manager and
// offers its tools to the run as ID__TOOL; the servers are stopped when the
// run ends.
//
// --universal adds the universal tools (generate_quiz, wikipedia_search,
// wikiwijs_search), each switched by --tool-settings (a JSON object keyed by
// tool name; without it all three are on). --wikimedia-base and
// --edurep-base point the searches elsewhere (a test's loopback fake).
//
// --google adds the Google connector tools for the connector type given
// (google_mail, google_calendar, google_drive; repeatable) with the OAuth
// access token read from --google-token-file, so that it never shows in
// the process list; --google-base replaces Google's REST address.
//
// --microsoft adds the Microsoft connector tools for the connector type
// given (outlook_email, outlook_calendar, microsoft_teams, sharepoint;
// repeatable). They run in the backend through its callable
// "executeMicrosoftDesktopTool", which also says which tools the user may
// use: either the callables at --callables-url (the functions emulator's
// addressing, URL/demo-corvane/europe-west1/NAME; a test's fake), each call
// carrying the signed-in user's ID token read from --callables-token-file,
// or the embedded local backend in --backend-dir as the app runs it (signed
// in as the local developer, opened with the application's data key read as
// the app reads it: the keyring, or the key file of the data folder holding
// DIR where CORVANE_ALLOW_FILE_KEYSTORE=1; without a key the run refuses),
// which serves no Microsoft tools. In plan mode
// only the tools that change nothing are offered.
//
// --dynamic-tools shows the model a ranked part of many MCP tools at each
// call, with search_installed_tools to find the others.
//
// --native-provider switches on the provider's own tools (web search, code
// execution, ...) that --tool-settings names, as the entries a model call of
// that provider (Anthropic, OpenAI, Google) carries; no cloud files here.
//
// --mcp-remote connects to a remote MCP server (streamable HTTP, or the
// legacy SSE transport when the server asks for it) without credentials and
// offers its tools as NAME__TOOL; a server that cannot be reached is named
// on standard error and the run goes on without it.
//
// --approve answers the approval cards (a move_files card or a command): "all" approves
// each, "none" denies each, "ask" (the default) asks on the terminal and
// denies when no terminal answers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/tool_services.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/core/data_protection.h"
#ifdef CORVANE_AGENT_RUN_GIT
#include "corvane/git/git_tools.h"
#endif
#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/backend/local_backend.h"
#include "corvane/commands/command_manager.h"
#include "corvane/foundation/app_data_key.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/integrations/connectors/connector_tools.h"
#include "corvane/integrations/connectors/google_connector.h"
#include "corvane/integrations/connectors/microsoft_backend.h"
#include "corvane/integrations/tools/dynamic_tool_selection.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "corvane/integrations/tools/native_provider_tools.h"
#include "corvane/integrations/tools/universal_tools.h"
#include "corvane/commands/command_tools.h"
#include "corvane/files/file_tools.h"
#ifdef CORVANE_AGENT_RUN_OFFICE
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/tools/office_tools.h"
#endif
#ifdef CORVANE_AGENT_RUN_MCP
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/remote_mcp_tools.h"
#endif
#include "corvane/files/root_policy.h"
#include "corvane/files/trash.h"

namespace {

using namespace corvane;
using namespace corvane::agent;
using core::JSONValue;

struct Options {
  std::filesystem::path data;
  std::optional<std::filesystem::path> keyFile;
  std::filesystem::path work = ".";
  std::optional<std::string> ollama;
  std::string modelName = "qwen3:8b";
  std::optional<std::filesystem::path> script;
  std::string chat = "dev-chat";
  std::string message = "dev-message";
  std::string prompt;
  bool resume = false;
  bool recover = false;
  std::set<std::string> accept;
  std::optional<std::string> checkpoint;
  std::optional<std::int64_t> stepLimit;
  std::string language = "en";
  enum class Approve { all, none, ask } approve = Approve::ask;
  bool commands = false;
  bool planning = false;
  bool planMode = false;
  struct MCPServer {
    std::string id;
    std::string executable;
    std::vector<std::string> arguments;
  };
  std::vector<MCPServer> mcp;
  bool universal = false;
  std::optional<JSONValue> toolSettings;
  std::optional<std::string> wikimediaBase;
  std::optional<std::string> edurepBase;
  std::vector<std::string> google;
  std::optional<std::filesystem::path> googleTokenFile;
  std::optional<std::string> googleBase;
  std::vector<std::string> microsoft;
  std::optional<std::string> callablesUrl;
  std::optional<std::filesystem::path> callablesTokenFile;
  std::optional<std::filesystem::path> backendDir;
  bool dynamicTools = false;
  std::optional<std::string> nativeProvider;
  std::vector<std::pair<std::string, std::string>> remoteMCP;  // name, URL
};

int usage(const std::string& problem) {
  std::cerr << "corvane-agent-run: " << problem
            << "\nusage: corvane-agent-run --data DIR [--data-key-file FILE] --work DIR "
               "(--ollama URL [--model NAME] | --script FILE) [--chat ID] [--message ID] "
               "[--prompt TEXT] [--resume [--checkpoint ID]] [--recover] [--accept CALL_ID]... "
               "[--step-limit N] [--language CODE] [--approve all|none|ask] [--commands] [--planning] "
               "[--mcp ID=EXECUTABLE [--mcp-arg TEXT]...]... [--universal [--tool-settings JSON] "
               "[--wikimedia-base URL] [--edurep-base URL]] [--google CONNECTOR]... [--google-token-file FILE] "
               "[--google-base URL] [--microsoft CONNECTOR]... [--callables-url URL --callables-token-file FILE | "
               "--backend-dir DIR] [--dynamic-tools] [--native-provider PROVIDER] [--plan-mode] "
               "[--mcp-remote NAME=URL]...\n";
  return 64;
}

std::optional<Options> parse(int argc, char** argv, std::string& problem) {
  Options o;
  bool haveData = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (arg == "--resume") {
      o.resume = true;
      continue;
    }
    if (arg == "--recover") {
      o.recover = true;
      continue;
    }
    if (arg == "--commands") {
      o.commands = true;
      continue;
    }
    if (arg == "--planning") {
      o.planning = true;
      continue;
    }
    if (arg == "--universal") {
      o.universal = true;
      continue;
    }
    if (arg == "--plan-mode") {
      o.planMode = true;
      continue;
    }
    if (arg == "--dynamic-tools") {
      o.dynamicTools = true;
      continue;
    }
    if (!(v = value())) {
      problem = "missing value for " + arg;
      return std::nullopt;
    }
    if (arg == "--data") {
      o.data = *v;
      haveData = true;
    } else if (arg == "--mcp") {
      const auto equals = v->find('=');
      if (equals == std::string::npos || equals == 0) {
        problem = "--mcp takes ID=EXECUTABLE";
        return std::nullopt;
      }
      o.mcp.push_back({v->substr(0, equals), v->substr(equals + 1), {}});
    } else if (arg == "--mcp-remote") {
      const auto equals = v->find('=');
      if (equals == std::string::npos || equals == 0) {
        problem = "--mcp-remote takes NAME=URL";
        return std::nullopt;
      }
      o.remoteMCP.emplace_back(v->substr(0, equals), v->substr(equals + 1));
    } else if (arg == "--mcp-arg") {
      if (o.mcp.empty()) {
        problem = "--mcp-arg follows an --mcp";
        return std::nullopt;
      }
      o.mcp.back().arguments.push_back(*v);
    } else if (arg == "--tool-settings") {
      try {
        o.toolSettings = JSONValue::parse(*v);
      } catch (const std::exception&) {
        o.toolSettings.reset();
      }
      if (!o.toolSettings || !o.toolSettings->isObject()) {
        problem = "--tool-settings takes a JSON object";
        return std::nullopt;
      }
    } else if (arg == "--native-provider") {
      o.nativeProvider = *v;
    } else if (arg == "--wikimedia-base") {
      o.wikimediaBase = *v;
    } else if (arg == "--edurep-base") {
      o.edurepBase = *v;
    } else if (arg == "--google") {
      if (!integrations::ConnectorTools::googleConnectors().count(*v)) {
        problem = "--google takes google_mail, google_calendar or google_drive";
        return std::nullopt;
      }
      o.google.push_back(*v);
    } else if (arg == "--google-token-file") {
      o.googleTokenFile = *v;
    } else if (arg == "--google-base") {
      o.googleBase = *v;
    } else if (arg == "--microsoft") {
      if (!integrations::ConnectorTools::microsoftConnectors().count(*v)) {
        problem = "--microsoft takes outlook_email, outlook_calendar, microsoft_teams or sharepoint";
        return std::nullopt;
      }
      o.microsoft.push_back(*v);
    } else if (arg == "--callables-url") {
      if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0) {
        problem = "--callables-url takes an http or https address";
        return std::nullopt;
      }
      o.callablesUrl = *v;
    } else if (arg == "--callables-token-file") {
      o.callablesTokenFile = *v;
    } else if (arg == "--backend-dir") {
      o.backendDir = *v;
    } else if (arg == "--data-key-file") {
      o.keyFile = *v;
    } else if (arg == "--work") {
      o.work = *v;
    } else if (arg == "--ollama") {
      o.ollama = *v;
    } else if (arg == "--model") {
      o.modelName = *v;
    } else if (arg == "--script") {
      o.script = *v;
    } else if (arg == "--chat") {
      o.chat = *v;
    } else if (arg == "--message") {
      o.message = *v;
    } else if (arg == "--prompt") {
      o.prompt = *v;
    } else if (arg == "--accept") {
      o.accept.insert(*v);
    } else if (arg == "--checkpoint") {
      o.checkpoint = *v;
    } else if (arg == "--language") {
      o.language = *v;
    } else if (arg == "--approve") {
      if (*v == "all") o.approve = Options::Approve::all;
      else if (*v == "none") o.approve = Options::Approve::none;
      else if (*v == "ask") o.approve = Options::Approve::ask;
      else {
        problem = "--approve takes all, none or ask";
        return std::nullopt;
      }
    } else if (arg == "--step-limit") {
      try {
        o.stepLimit = std::stoll(*v);
      } catch (const std::exception&) {
        problem = "--step-limit needs a number";
        return std::nullopt;
      }
    } else {
      problem = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (!haveData) problem = "--data is required";
  else if (!o.ollama == !o.script) problem = "give exactly one of --ollama and --script";
  else if (!o.resume && !o.recover && o.prompt.empty()) problem = "--prompt is required for a new turn";
  else if (!o.google.empty() && !o.googleTokenFile) problem = "--google needs --google-token-file";
  else if (!o.microsoft.empty() && !o.callablesUrl == !o.backendDir)
    problem = "--microsoft needs exactly one of --callables-url and --backend-dir";
  else if (o.microsoft.empty() && (o.callablesUrl || o.backendDir))
    problem = "--callables-url and --backend-dir go with --microsoft";
  else if (!o.callablesUrl != !o.callablesTokenFile) problem = "--callables-url and --callables-token-file go together";
  else if (!o.universal && (o.wikimediaBase || o.edurepBase)) problem = "--wikimedia-base and --edurep-base go with --universal";
  else if (o.toolSettings && !o.universal && !o.nativeProvider) problem = "--tool-settings goes with --universal or --native-provider";
  else if (o.nativeProvider && !o.toolSettings) problem = "--native-provider needs --tool-settings";
  if (!problem.empty()) return std::nullopt;
  return o;
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error("cannot read " + file.string());
  std::string text(static_cast<std::size_t>(std::filesystem::file_size(file)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A token from its file (kept off the command line and out of the process
// list), without the line break an editor leaves; an empty file is refused.
std::string readToken(const std::filesystem::path& file, const std::string& what) {
  std::string token = readWhole(file);
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
  if (token.empty()) throw Error("the " + what + " token file is empty");
  return token;
}

// The data key: read from the key file, or made and stored there (0600)
// when the file does not exist. Without a key file the store lives in
// memory and nothing survives the process.
std::optional<core::SymmetricKey> dataKey(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  if (std::filesystem::exists(*file)) {
    const std::string bytes = readWhole(*file);
    auto key = core::SymmetricKey::fromBytes(core::byteView(bytes));
    if (!key) throw Error("the data key file does not hold a 32-byte key");
    return key;
  }
  const core::SymmetricKey key = core::SymmetricKey::random();
  const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw Error("cannot create the data key file");
  const auto bytes = key.bytes();
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!written) throw Error("cannot write the data key file");
  return key;
}

// Replays the turns of a script file. The tool answers it is sent go to
// `onAnswer` once each, so what the tools told the model can be seen.
class ScriptModel final : public ChatModel {
 public:
  using AnswerSink = std::function<void(const AgentMessage&)>;
  using ToolsSink = std::function<void(const ModelRequest&)>;
  ScriptModel(JSONValue turns, AnswerSink onAnswer, ToolsSink onTools)
      : turns_(std::move(turns)), onAnswer_(std::move(onAnswer)), onTools_(std::move(onTools)) {}
  std::string identifier() const override { return "script"; }
  std::string provider() const override { return "Script"; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }
  void stream(const ModelRequest& request, const ModelEventSink& onEvent, std::stop_token) const override {
    const JSONValue* turn = nullptr;
    {
      std::lock_guard lock(mutex_);
      for (const AgentMessage& message : request.messages) {
        if (message.role != AgentMessage::Role::tool || !message.toolCallID) continue;
        if (answered_.insert(*message.toolCallID).second) onAnswer_(message);
      }
      turn = turns_.element(next_++);
      onTools_(request);
    }
    if (!turn) throw AgentError::model("the script has no further turn");
    if (const JSONValue* error = turn->member("error")) {
      std::optional<JSONValue> details;
      if (const JSONValue* d = error->member("details")) details = *d;
      throw AgentError::provider(error->string("code").value_or("internal"),
                                 error->string("message").value_or("scripted failure"), details);
    }
    std::vector<ToolCall> calls;
    if (const JSONValue* list = turn->member("toolCalls"); list && list->isArray()) {
      for (std::size_t i = 0; const JSONValue* c = list->element(i); ++i) {
        const JSONValue* args = c->member("args");
        calls.push_back(ToolCall{c->string("id").value_or(""), c->string("name").value_or(""),
                                 args ? *args : JSONValue::object()});
      }
    }
    const std::string text = turn->string("text").value_or("");
    if (!text.empty()) {
      ModelChunk chunk;
      chunk.text = text;
      onEvent(ModelEvent::chunk(chunk));
    }
    onEvent(ModelEvent::finalMessage(AgentMessage::ai(text, calls)));
  }

 private:
  JSONValue turns_;
  AnswerSink onAnswer_;
  ToolsSink onTools_;
  mutable std::mutex mutex_;
  mutable std::size_t next_ = 0;
  mutable std::set<std::string> answered_;
};

// A work-folder path from a tool argument: relative, without "..".
std::filesystem::path inWork(const std::filesystem::path& work, const std::string& name) {
  const std::filesystem::path relative(name);
  if (relative.is_absolute() || name.find("..") != std::string::npos) {
    throw ToolFailure("Error: the path must stay inside the work folder.");
  }
  return work / relative;
}

AgentRunRequest::ToolList builtInTools(const std::filesystem::path& work, commands::CommandManager* manager) {
  auto definition = [](std::string name, std::string description) {
    return ToolDefinition{std::move(name), std::move(description),
                          JSONValue::object({{"type", "object"}})};
  };
  AgentRunRequest::ToolList tools;
  tools.push_back(std::make_shared<FunctionTool>(
      definition("lookup", "Looks something up."), ToolKind::readOnly,
      [](const JSONValue& args, ToolContext&) {
        return ToolOutput::text("found " + args.string("query").value_or(""));
      }));
  tools.push_back(std::make_shared<FunctionTool>(
      definition("append_line", "Appends a line to a file of the work folder."), ToolKind::tracked,
      [work](const JSONValue& args, ToolContext& context) {
        // Both files are opened beneath the work folder's handle with no
        // link on the way, as the file tools open theirs.
        const files::RootPolicy policy(work);
        const auto beneath = [&](const std::string& name) {
          return policy.canonical() + "/" + inWork(work, name).lexically_relative(work).string();
        };
        const auto file = beneath(args.string("file").value_or("lines.txt"));
        const auto line = args.string("line").value_or("") + "\n";
        context.prepareSideEffect();
        if (const auto fifo = args.string("hold_fifo")) {
          // Opening blocks until the watcher opens the other end, so it
          // knows the side effect has been announced; then wait to be killed.
          const files::FileDescriptor held = policy.tryOpenBeneath(beneath(*fifo), O_WRONLY | O_NOFOLLOW);
          if (held.valid()) {
            const char mark = '!';
            [[maybe_unused]] const auto n = ::write(held.get(), &mark, 1);
            for (;;) ::pause();
          }
        }
        // Non-blocking, so a FIFO in the file's place is refused rather
        // than waited on.
        const files::FileDescriptor fd =
            policy.tryOpenBeneath(file, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (!fd.valid()) throw ToolFailure("Error appending to the file: " + files::systemErrorText(errno));
        struct ::stat status {};
        if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
          throw ToolFailure("Error appending to the file: the target is not a regular file.");
        if (status.st_nlink > 1)
          throw ToolFailure("Error appending to the file: " + std::string(files::kOtherHardLinks));
        for (std::size_t done = 0; done < line.size();) {
          const auto n = ::write(fd.get(), line.data() + done, line.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) throw ToolFailure("Error appending to the file: " + files::systemErrorText(errno));
          done += static_cast<std::size_t>(n);
        }
        return ToolOutput::text("appended");
      }));
  tools.push_back(std::make_shared<FunctionTool>(
      definition("finish", "Ends the task."), ToolKind::readOnly,
      [](const JSONValue&, ToolContext&) { return ToolOutput::text("done", false, true); }));
  for (const auto& tool : files::FileTools::tools(true, false, false)) tools.push_back(tool);
  if (manager != nullptr) {
    for (const auto& tool : commands::CommandTools::commandTools(*manager)) tools.push_back(tool);
  }
#ifdef CORVANE_AGENT_RUN_OFFICE
  // The office tools as the host offers them, without chat images (a
  // headless run has none) and with the host's trash.
  for (const auto& tool : office::OfficeTools::tools(office::OfficeToolOptions{})) tools.push_back(tool);
  // With the command tools also the office script tool, when an office
  // Python is there.
  if (manager != nullptr && office::OfficePython::isAvailable(CommandAdminPolicy{}))
    tools.push_back(office::officePythonTool());
#endif
#ifdef CORVANE_AGENT_RUN_GIT
  // The git tools with the system git; no source-host account here.
  for (const auto& tool : git::GitToolSet(git::GitToolOptions{}).tools(false)) tools.push_back(tool);
#endif
  return tools;
}

JSONValue stepJSON(const AgentTimelineStep& step) { return step.toJSON(); }

JSONValue eventJSON(const AgentEvent& event) {
  using Case = AgentEvent::Case;
  static const char* const names[] = {"token", "reasoning", "toolStart", "toolEnd", "step", "todos",
                                      "status", "checkpoint", "image", "plan", "goal", "browser",
                                      "policyNotice", "documentProgress", "quiz", "command", "done",
                                      "retract"};
  JSONValue out = JSONValue::object({{"event", names[static_cast<int>(event.kind())]}});
  switch (event.kind()) {
    case Case::token: out["text"] = event.get<AgentEvent::Token>()->text; break;
    case Case::reasoning: out["text"] = event.get<AgentEvent::Reasoning>()->text; break;
    case Case::toolStart: out["names"] = JSONValue(event.get<AgentEvent::ToolStart>()->names); break;
    case Case::toolEnd: out["names"] = JSONValue(event.get<AgentEvent::ToolEnd>()->names); break;
    case Case::step: out["step"] = stepJSON(event.get<AgentEvent::Step>()->step); break;
    case Case::todos: {
      JSONValue::Array todos;
      for (const auto& t : event.get<AgentEvent::Todos>()->todos) todos.push_back(t.toJSON());
      out["todos"] = JSONValue(std::move(todos));
      break;
    }
    case Case::status: {
      const auto* s = event.get<AgentEvent::Status>();
      out["status"] = std::string(rawText(s->status));
      if (s->text) out["text"] = *s->text;
      break;
    }
    case Case::checkpoint: out["checkpoint"] = event.get<AgentEvent::Checkpoint>()->checkpoint.toJSON(); break;
    case Case::plan: out["plan"] = event.get<AgentEvent::Plan>()->plan.toJSON(); break;
    case Case::command: {
      const auto& value = event.get<AgentEvent::Command>()->event.value;
      if (const auto* state = std::get_if<CommandEvent::State>(&value)) {
        out["command"] = state->command.toJSON();
      } else if (const auto* output = std::get_if<CommandEvent::Output>(&value)) {
        out["id"] = output->id;
        out["output"] = output->text;
      }
      break;
    }
    default: break;
  }
  return out;
}

JSONValue resultJSON(const AgentRunResult& r) {
  JSONValue out = JSONValue::object({{"success", r.success},
                                     {"message", r.message},
                                     {"response", r.response},
                                     {"status", std::string(rawText(r.status))},
                                     {"toolUse", JSONValue(r.toolUse)},
                                     {"nativeURLs", JSONValue(r.nativeURLs)}});
  if (r.checkpoint) out["checkpoint"] = r.checkpoint->toJSON();
  if (r.plan) out["plan"] = r.plan->toJSON();
  if (r.recursionApproval) out["recursionApproval"] = r.recursionApproval->toJSON();
  if (r.errorCode) out["errorCode"] = *r.errorCode;
  JSONValue::Array uncertain;
  std::string acceptAll;
  for (const auto& u : r.uncertainTools) {
    JSONValue entry = u.toJSON();
    entry["accept"] = "--accept " + u.callId;
    uncertain.push_back(std::move(entry));
    acceptAll += " --accept " + u.callId;
  }
  out["uncertainTools"] = JSONValue(std::move(uncertain));
  if (!acceptAll.empty()) {
    // The run stops until someone has looked at what these calls did; the
    // command says how to go on once they have.
    out["howToContinue"] =
        "Check what each uncertain call did, then run the same command again with --recover" +
        acceptAll + " to take their outcome as unknown and continue the run.";
  }
  if (r.redactedPrompt) out["redactedPrompt"] = *r.redactedPrompt;
  return JSONValue::object({{"result", out}});
}

// The approval card an event shows, if it shows one.
const DesktopCommand* approvalCard(const AgentEvent& event) {
  const auto* command = event.get<AgentEvent::Command>();
  if (command == nullptr) return nullptr;
  const auto* state = std::get_if<CommandEvent::State>(&command->event.value);
  if (state == nullptr || state->command.status != CommandStatus::approval) return nullptr;
  return &state->command;
}

// The terminal's answer to a card; anything but a yes (or no terminal)
// denies.
bool askOnTerminal(const DesktopCommand& card) {
  std::cerr << "approve " << (card.fileMoves ? "move" : "command") << " \"" << card.command
            << "\"? [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

int runCommand(const Options& o) {
  std::filesystem::create_directories(o.work);
  const std::filesystem::path work = std::filesystem::canonical(o.work);
  const auto key = dataKey(o.keyFile);
  std::unique_ptr<RuntimeStore> store;
  if (key) {
    store = std::make_unique<RuntimeStore>(o.data, core::DataProtection(*key));
  } else {
    std::cerr << "corvane-agent-run: no --data-key-file, the runtime store lives in memory\n";
    store = std::make_unique<RuntimeStore>(std::nullopt, core::DataProtection());
  }

  std::mutex out;
  auto print = [&out](const JSONValue& value) {
    std::lock_guard lock(out);
    std::cout << value.jsonString(false) << std::endl;
  };

  std::shared_ptr<ChatModel> model;
  if (o.script) {
    model = std::make_unique<ScriptModel>(
        JSONValue::parse(readWhole(*o.script)), [&print](const AgentMessage& answer) {
          JSONValue line = JSONValue::object({{"event", "toolAnswer"},
                                              {"id", *answer.toolCallID},
                                              {"content", answer.content}});
          if (answer.name) line["name"] = *answer.name;
          if (answer.status) line["status"] = *answer.status;
          print(line);
        },
        [&print](const ModelRequest& call) {
          JSONValue::Array names;
          for (const auto& tool : call.tools) names.push_back(tool.name);
          JSONValue::Array native(call.nativeTools.begin(), call.nativeTools.end());
          print(JSONValue::object({{"event", "modelTools"},
                                   {"names", JSONValue(std::move(names))},
                                   {"native", JSONValue(std::move(native))}}));
        });
  } else {
    model = std::make_unique<OllamaChatModel>(o.modelName, std::make_shared<OllamaClient>(*o.ollama),
                                              OllamaChatModel::kFallbackContextTokens, false, false);
  }

  std::unique_ptr<commands::CommandManager> manager;
  if (o.commands) {
    commands::CommandManagerConfiguration configuration;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const auto equals = entry.find('=');
      if (equals != std::string::npos) configuration.environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    configuration.readLoginShellPath = false;
    manager = std::make_unique<commands::CommandManager>(std::move(configuration));
  }

  AgentRunRequest::ToolList tools = builtInTools(work, manager.get());
#ifdef CORVANE_AGENT_RUN_MCP
  std::shared_ptr<integrations::LocalMCPManager> mcp;
  if (!o.mcp.empty()) {
    std::map<std::string, std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const auto equals = entry.find('=');
      if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    mcp = integrations::LocalMCPManager::create(environment, std::chrono::seconds(30), core::Clock::system());
    std::vector<std::string> ids;
    for (const auto& server : o.mcp) {
      integrations::MCPStdioConnection::Launch launch{server.executable, server.arguments, mcp->baseEnvironment(),
                                                      std::nullopt};
      try {
        mcp->launch({server.id, server.id, server.id, {}, false}, std::move(launch));
      } catch (const std::exception& e) {
        std::cerr << "corvane-agent-run: MCP server " << server.id << ": " << e.what() << "\n";
        return 2;
      }
      ids.push_back(server.id);
    }
    for (auto& tool : mcp->tools(ids)) tools.push_back(std::move(tool));
  }
  std::vector<integrations::RemoteMCPServer> remoteServers;
  for (const auto& [name, url] : o.remoteMCP) {
    integrations::RemoteMCPServer server;
    server.id = name;
    server.name = name;
    server.url = url;
    remoteServers.push_back(std::move(server));
  }
  integrations::RemoteMCPTools::Setup remote = integrations::RemoteMCPTools::setup(remoteServers, {});
  // The remote sessions end with the run, however it ends.
  struct CloseRemote {
    integrations::RemoteMCPTools::Setup& setup;
    ~CloseRemote() { setup.close(); }
  } closeRemote{remote};
  for (const auto& name : remote.unavailable)
    std::cerr << "corvane-agent-run: MCP server " << name << " is not available\n";
  for (const auto& note : remote.notes) std::cerr << "corvane-agent-run: " << note << "\n";
  for (auto& tool : remote.tools) tools.push_back(tool);
#endif

  // The backend the Microsoft tools call, made before the run's tools so
  // that it outlives them.
  std::unique_ptr<backend::Functions> callables;
  std::unique_ptr<backend::LocalBackend> localBackend;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  integrations::BackendCall backendCall;
  if (o.callablesUrl) {
    backend::FirebaseConfig config;
    config.projectId = "demo-corvane";
    config.functionsBaseUrl = *o.callablesUrl;
    const std::string token = readToken(*o.callablesTokenFile, "backend");
    callables = backend::firebase::makeCallableFunctions(
        config, [token](std::stop_token) { return std::optional<std::string>(token); });
    backendCall = [&functions = *callables](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return functions.call(name, payload, {}, std::move(stop));
    };
  } else if (o.backendDir) {
    backend::BackendConfig config;
    config.dataFolder = *o.backendDir;
    // Opened with the application's data key, as the application opens it.
    std::optional<core::DataProtection> protection;
    try {
      protection.emplace(foundation::dataKeyForBackendFolder(*o.backendDir));
    } catch (const core::DataProtectionError& error) {
      throw Error("no data key, the backend in " + o.backendDir->string() + " is not opened: " + error.what());
    }
    config.dataKey = [key = *protection] { return key; };
    localBackend = backend::LocalBackend::open(config);
    foundation::LocalHandlerServices services;
    services.database = &localBackend->database();
    services.backend = localBackend.get();
    foundation::registerLocalHandlers(localBackend->localFunctions(), services);
    localBackend->auth().signInWithCustomToken(localBackend->createCustomToken("developer"));
    gateway = std::make_unique<foundation::FunctionGateway>(*localBackend);
    // Routed as the app routes its callables.
    backendCall = [&functions = *gateway](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return foundation::BackendCallable(functions, name).call(payload, std::move(stop));
    };
  }
  integrations::MicrosoftCapabilityCache microsoftCapabilities;

  ChatScope scope{AccountScope{"developer", "default", "production"}, o.chat};
  AgentRunRequest request = AgentRunRequest::make(
      scope, o.message, o.prompt, "You are a careful assistant working in a local folder.",
      std::move(tools), scope.threadID());
  request.resumeFromCheckpoint = o.resume;
  request.recoverInterruptedRun = o.recover;
  request.acceptUncertainCallIDs = o.accept;
  request.checkpointID = o.checkpoint;
  request.recursionLimit = AgentRunner::stepLimit(o.stepLimit);
  request.language = o.language;
  // One HTTP client for the searches and the connectors of this run.
  const auto http = std::make_shared<core::HttpClient>();
  if (o.universal) {
    integrations::UniversalEndpoints endpoints;
    if (o.wikimediaBase) endpoints.wikimediaBase = *o.wikimediaBase;
    if (o.edurepBase) endpoints.edurepBase = *o.edurepBase;
    const JSONValue settings = o.toolSettings.value_or(JSONValue::object(
        {{"generate_quiz", "enabled"}, {"wikipedia_search", "enabled"}, {"wikiwijs_search", "enabled"}}));
    for (auto& tool : integrations::UniversalTools::tools(settings, http, endpoints)) request.tools.push_back(std::move(tool));
  }
  if (!o.google.empty()) {
    const std::string token = readToken(*o.googleTokenFile, "Google");
    const std::string base = o.googleBase.value_or(std::string(integrations::GoogleConnector::defaultBase));
    for (auto& tool : integrations::GoogleConnector::tools(o.google, token, http, base)) request.tools.push_back(std::move(tool));
  }
  if (!o.microsoft.empty()) {
    auto microsoft = std::make_shared<integrations::CallableMicrosoftBackend>("developer", backendCall,
                                                                               microsoftCapabilities);
    const auto readOnly = integrations::ConnectorTools::readOnlyToolNames();
    std::size_t offered = 0;
    for (auto& tool : integrations::ConnectorTools::microsoftTools(o.microsoft, std::move(microsoft))) {
      if (o.planMode && !readOnly.count(tool->name())) continue;
      request.tools.push_back(std::move(tool));
      ++offered;
    }
    if (offered == 0) std::cerr << "corvane-agent-run: the backend offers no Microsoft tools\n";
  }
  request.planMode = o.planMode;
  if (o.planning || o.planMode) {
    integrations::IntegrationToolOptions planning;
    planning.planMode = o.planMode;
    planning.includeSubagentAndTodos = o.planning;
    for (auto& tool : integrations::IntegrationTools::planningTools(planning)) request.tools.push_back(std::move(tool));
  }

  if (o.nativeProvider) {
    request.nativeTools =
        integrations::NativeProviderTools::setup(*o.nativeProvider, *o.toolSettings, o.language, {}, nullptr).native;
  }
  if (o.dynamicTools) {
    // Immutable once built; the runner asks it before every model call.
    auto selection = std::make_shared<const integrations::DynamicToolSelection>(request.tools);
    if (selection->isActive()) {
      request.tools = selection->tools();
      request.toolSelector = [selection](const std::vector<AgentMessage>& messages) {
        return selection->tools(messages);
      };
      request.systemPrompt += "\n\n" + integrations::DynamicToolSelection::promptAddition();
    }
  }

  ApprovalCenter approvals;
  ActiveRuns active;
  AgentRunner runner(*store, active);
  // The file tools reach only approved folders; the work folder is one.
  store->approveRoot(work.string());
  std::mutex asking;
  ToolContext context(
      scope, o.message, o.language, false, Workspace(work), *store,
      std::make_shared<files::TrashHost>(), std::nullopt, CommandAdminPolicy{}, approvals,
      ThreadState{}, [&](AgentEvent event) {
        print(eventJSON(event));
        const DesktopCommand* card = approvalCard(event);
        if (card == nullptr) return;
        bool approved = o.approve == Options::Approve::all;
        if (o.approve == Options::Approve::ask) {
          std::lock_guard lock(asking);
          approved = askOnTerminal(*card);
        }
        // An answer given before the tool waits is kept for it.
        approvals.resolve(card->id, ApprovalCenter::Decision{approved, std::nullopt});
      });
  context.setServices(ToolServices(nullptr, files::FileTools::journal(*store, scope.threadID())));
  // The sub-agent of the task tool works with the run's model and tools.
  context.setModel(model);
  context.setTools(request.tools);
  const AgentRunResult result = runner.run(request, *model, context);
  const JSONValue resultLine = resultJSON(result);
  print(resultLine);
  if (const auto next = resultLine.member("result")->string("howToContinue")) {
    std::cerr << "corvane-agent-run: " << *next << "\n";
  }
  return result.success ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string problem;
  const auto options = parse(argc, argv, problem);
  if (!options) return usage(problem);
  try {
    return runCommand(*options);
  } catch (const std::exception& e) {
    std::cerr << "corvane-agent-run: " << e.what() << "\n";
    return 2;
  }
}
