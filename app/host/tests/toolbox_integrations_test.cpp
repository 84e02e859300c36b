// The tool box's standard builders with real parts: the integration and
// planning tools, the tools of local MCP servers running as child processes,
// and the connector tools with their tokens and capabilities asked of the
// embedded local backend through the callable gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/integrations/connectors/connector_tools.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/agent_toolbox.h"
#include "host/tests/toolbox_test_support.h"

namespace corvane::app {
namespace {

using namespace std::chrono_literals;
using core::JSONValue;
using Names = std::vector<std::string>;

using fixtures::kAllGit;
using fixtures::kLocalGit;
using fixtures::names;

// The environment is spelled out, so the child gets a fixed PATH. PYTHONUNBUFFERED keeps Python
// from holding its replies back in a pipe buffer while the test waits for them.
integrations::MCPStdioConnection::Launch fakeServer() {
  integrations::MCPStdioConnection::Launch launch;
  launch.executable = "/usr/bin/python3";
  launch.arguments = {CORVANE_MCP_FAKE_SERVER, "normal"};
  launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PYTHONUNBUFFERED", "1"}};
  return launch;
}

const Names kBasicFiles = {"ls", "read_file", "write_file", "edit_file", "glob", "grep"};
// The basic six in the same order with the two tools that move or remove files behind them. Order
// counts in these lists, because the tests compare whole vectors.
const Names kAllFiles = {"ls", "read_file", "write_file", "edit_file", "glob", "grep", "move_files", "trash_file"};
// The office tools, and the script tool where this machine's Python and the
// default policy allow it.
const Names kOffice = [] {
  Names out{"create_local_document", "edit_local_document",     "create_local_spreadsheet", "edit_local_spreadsheet",
            "query_spreadsheet",     "save_image_to_workspace", "render_local_document"};
  // Added last, as the comparison is by position. The question is put with a default-constructed
  // policy, so a machine without a usable Python expects seven office tools and one with it
  // expects eight.
  if (office::OfficePython::isAvailable(agent::CommandAdminPolicy{})) out.push_back("run_office_python");
  return out;
}();

// Keeps the order of the parts and drops no duplicates, so a tool offered twice or in another
// place fails the comparison with the toolbox's list.
Names joined(std::initializer_list<Names> parts) {
  Names out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One row of the table below. The name becomes the last part of the gtest name, so it has to be
// unique in the table and made of letters, digits or underscores.
struct SelectionCase {
  const char* name;
  ToolSelection selection;
  Names expected;
};

// The four flags are positional: plan mode, goal, offline, work folder. The brand and the
// library-chat flag keep their defaults here; a test that needs another value sets it on the
// returned selection.
ToolSelection selection(bool planMode, bool goalActive, bool offline, bool hasWorkspace, const char* settings = "{}",
                        std::vector<std::string> cloudFiles = {}) {
  ToolSelection s;
  s.planMode = planMode;
  s.goalActive = goalActive;
  s.offline = offline;
  s.hasWorkspace = hasWorkspace;
  s.toolSettings = JSONValue::parse(settings);
  s.cloudFileNames = std::move(cloudFiles);
  return s;
}

// One manager for the whole table: "local" runs and is offered; the
// connector server "microsoft-365" runs too and is not.
class StandardBuilders : public ::testing::TestWithParam<SelectionCase> {
 protected:
  // gtest calls this once before the first case, so the five cases share two child processes
  // instead of starting Python again for each. That is also why the manager has to be a static
  // member.
  static void SetUpTestSuite() {
    manager = integrations::LocalMCPManager::create({}, 10s, core::Clock::system());
    manager->launch({"local", "fake", "Local", {"tools"}, true}, fakeServer());
    // Runs the same script as the first server. No expected list holds a name of this one, so a
    // single tool of it slipping through would fail the exact comparison.
    manager->launch({"microsoft-365", "fake", "Microsoft", {"tools"}, true}, fakeServer());
  }
  // Gives up the suite's reference while the test program is still running, rather than leaving
  // the manager to static destruction after main.
  static void TearDownTestSuite() { manager.reset(); }
  static inline std::shared_ptr<integrations::LocalMCPManager> manager;
};

// Each case fills a fresh toolbox, so nothing carries over between rows except the running
// servers. The comparison covers the names and their order, so a surplus tool fails just as a
// missing one does.
TEST_P(StandardBuilders, OfferTheFamiliesTheTurnMayHave) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox, {manager});
  EXPECT_EQ(names(toolbox.tools(nullptr, GetParam().selection)), GetParam().expected);
}

// The setting of a tool comes as "enabled" or as an object with "enabled":true; the folder case
// uses both. Offered order does not follow the settings: plan mode names wolfram_alpha first, yet
// get_weather comes before it. Plan mode keeps local__echo, loses local__slow and gains
// propose_plan. Offline drops wolfram_alpha although it is switched on, along with the MCP tools
// and the git tools that are not in kLocalGit. The cloud file name goes with search_documents, and
// the active goal with update_goal.
INSTANTIATE_TEST_SUITE_P(
    Turns, StandardBuilders,
    ::testing::Values(
        SelectionCase{"NoFolder", selection(false, false, false, false),
                      joined({kBasicFiles, {"app_help_search", "local__echo", "local__slow", "write_todos", "task"}})},
        SelectionCase{"FolderWithGoalAndSwitchedOnTools",
                      selection(false, true, false, true,
                                R"({"wolfram_alpha":"enabled","wikipedia_search":{"enabled":true}})", {"notes.pdf"}),
                      joined({kAllFiles, {"search_documents", "app_help_search", "wolfram_alpha", "wikipedia_search"},
                              kAllGit, kOffice, {"local__echo", "local__slow", "update_goal", "write_todos", "task"}})},
        SelectionCase{"PlanModeKeepsReadingTools",
                      selection(true, true, false, true, R"({"wolfram_alpha":"enabled","get_weather":"enabled"})"),
                      joined({kBasicFiles,
                              {"app_help_search", "get_weather", "wolfram_alpha", "local__echo", "propose_plan",
                               "write_todos", "task"}})},
        SelectionCase{"Offline", selection(false, false, true, true, R"({"wolfram_alpha":"enabled"})"),
                      joined({kAllFiles, kLocalGit, kOffice, {"write_todos", "task"}})},
        SelectionCase{"SwitchedOff", selection(false, false, false, true, R"({"a":"hidden","b":{"enabled":false}})"),
                      joined({kBasicFiles, {"local__echo", "local__slow", "write_todos", "task"}})}),
    [](const ::testing::TestParamInfo<SelectionCase>& param) { return std::string(param.param.name); });

// The manager is optional. Compared with the NoFolder row, just the two local__ names are gone and
// the rest keeps its order.
TEST(StandardBuildersWithoutManager, GiveNoLocalMCPTools) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  EXPECT_EQ(names(toolbox.tools(nullptr, selection(false, false, false, false))),
            joined({kBasicFiles, {"app_help_search", "write_todos", "task"}}));
}

// The learning-material and curriculum searches are the school edition's:
// switched on in another edition's run (an older chat, a copied assistant)
// they are still not offered; the other tools of the run are.
TEST(StandardBuildersWithoutManager, OfferTheSchoolsSearchesInTheSchoolEditionOnly) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  // Asks one toolbox again with the same three switched-on searches, so the brand is the only
  // thing that differs between the answers. The names go into a set because this test is about
  // membership and not about order.
  const auto offered = [&](foundation::DesktopBrand brand) {
    ToolSelection s = selection(false, false, false, false,
                                R"({"wikiwijs_search":"enabled","slo_search":"enabled","wikipedia_search":"enabled"})");
    s.brand = brand;
    const Names all = names(toolbox.tools(nullptr, s));
    return std::set<std::string>(all.begin(), all.end());
  };
  for (const auto brand : {foundation::DesktopBrand::school, foundation::DesktopBrand::corporate,
                           foundation::DesktopBrand::public_}) {
    // Adds the brand to the message of a failing check; without it the three rounds of the loop
    // could not be told apart.
    SCOPED_TRACE(std::string(foundation::rawValue(brand)));
    const auto tools = offered(brand);
    const bool school = brand == foundation::DesktopBrand::school;
    EXPECT_EQ(tools.contains("wikiwijs_search"), school);
    EXPECT_EQ(tools.contains("slo_search"), school);
    // The control: it is switched on in the same settings, so its presence shows that the settings
    // were read and that the other two are missing because of the brand.
    EXPECT_TRUE(tools.contains("wikipedia_search"));
  }
}

// The catalogue's names for a provider and connector types (with the
// account-wide "*"), their write actions allowed.
Names catalogueNames(const std::string& provider, const std::set<std::string>& connectors,
                     const std::set<std::string>& actions, bool readOnlyOnly = false) {
  Names out;
  // The expected names are taken from the catalogue itself, in its order, so a tool added there
  // needs no change in these tests. What is under test is the selection, not the list of names.
  for (const auto& entry : integrations::ConnectorTools::entries()) {
    if (entry.provider != provider) continue;
    // An entry for "*" passes whatever the set holds, since it belongs to the account and not to
    // one connector type.
    if (entry.connector != "*" && !connectors.count(entry.connector)) continue;
    // An entry without an action is a reading tool and stays. One with an action stays if that
    // action is in the set, so {"mailDrafts"} lets through the entries marked mailDrafts and drops
    // those marked mailSend. With readOnlyOnly set, the set no longer matters and every entry with
    // an action goes.
    if (entry.action && (readOnlyOnly || !actions.count(*entry.action))) continue;
    out.push_back(entry.name);
  }
  return out;
}

// The embedded backend, signed in, with a loopback fake of Google's profile
// interface that accepts only the runtime token "tok-1".
class ConnectorBuilder : public ::testing::Test {
 protected:
  // The order matters: the backend is opened in the temporary folder and signed in before the
  // gateway is built on it, and the source then calls through that gateway. The callables are left
  // unregistered, so a test can also see a backend that lacks them.
  ConnectorBuilder() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "data";
    backend = backend::LocalBackend::open(config);
    backend->auth().signInWithCustomToken(backend->createCustomToken("u-1"));
    gateway = std::make_unique<foundation::FunctionGateway>(*backend);
    // Answers whatever path is asked and looks at the Authorization header alone. The name "Ann"
    // can therefore reach a test only if the token from the callable was really sent along.
    google.setFallback([](const corvane::testing::LoopbackRequest& request,
                          corvane::testing::LoopbackResponseWriter& writer) {
      if (request.header("Authorization") != "Bearer tok-1") {
        writer.sendResponse(401, {{"Content-Type", "application/json"}}, R"({"error":{"code":401}})");
      } else {
        writer.sendResponse(200, {{"Content-Type", "application/json"}}, R"({"name":"Ann"})");
      }
    });
    source.uid = "u-1";
    // Reads the member at the moment of the call and not a copy from now, so a test can change the
    // connected types between two calls.
    source.connectors = [this] { return connected; };
    source.call = callableThrough(*gateway);
    source.cache = &cache;
    source.http = std::make_shared<core::HttpClient>();
    // Sends the Google tools to the loopback server, so no test depends on a network or a real
    // account.
    source.googleBase = google.baseUrl();
  }

  // Tests that need working callables call this first. The Google handler counts its calls and
  // checks the request, so asking for another provider fails the test that caused it.
  void serveTokensAndCapabilities() {
    backend->localFunctions().registerHandler("getConnectorOAuthRuntimeTokens",
                                              [this](const JSONValue& data, const backend::CallContext&) {
                                                ++tokenCalls;
                                                EXPECT_EQ(data, JSONValue::parse(R"({"providers":["Google"]})"));
                                                return JSONValue::parse(R"({"accessTokens":{"Google":"tok-1"}})");
                                              });
    backend->localFunctions().registerHandler(
        "executeMicrosoftDesktopTool", [](const JSONValue& data, const backend::CallContext&) {
          // One callable has two uses. A request with toolName runs a tool and gets its output;
          // one without it asks for the capabilities, which allow drafts and refuse sending. That
          // is why the expected Microsoft names below are built with {"mailDrafts"}.
          if (data.member("toolName") != nullptr) return JSONValue::parse(R"({"output":"3 mails"})");
          return JSONValue::parse(
              R"({"connectors":["outlook_email"],"config":{"microsoftWriteActions":{"mailDrafts":true,"mailSend":false}}})");
        });
  }

  // Members are destroyed in reverse order, so keep this sequence: the source, which points at the
  // cache and calls through the gateway, goes before both, the gateway before the backend, and the
  // folder last.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> backend;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  corvane::testing::LoopbackServer google;
  integrations::MicrosoftCapabilityCache cache;
  ConnectorToolSource source;
  std::vector<std::string> connected = {"google_calendar", "outlook_email"};
  std::atomic<int> tokenCalls = 0;
};

// The remote servers of the settings: a connector's server and its token
// from the backend's runtime answer (matched by connector id, else by id),
// a server added by address with its own credential, one this installation
// registered at the address it keeps (nothing asked of the backend); what
// cannot be had is listed by name and stops nothing.
TEST_F(ConnectorBuilder, RemoteServerCredentialsFromTheSettingsAndTheBackend) {
  // Keeps each request, so the test can show which entries led to a question and what was in it.
  std::vector<JSONValue> asked;
  backend->localFunctions().registerHandler(
      "getMcpOAuthRuntimeTokens", [&asked](const JSONValue& data, const backend::CallContext&) {
        asked.push_back(data);
        // Takes the first id as the whole question, which fits because each connector is asked for
        // in a call of its own.
        const std::string id = *data.member("connectorIds")->arrayValue()->front().stringValue();
        // A failure for one connector. It must end as "Kapot" in the unavailable list while the
        // entries after it are still handled.
        if (id == "broken") throw std::runtime_error("down");
        // The first server in this answer belongs to something else and has a token too. Taking
        // the first one instead of matching on connectorId would give the wrong address and "t-x".
        if (id == "drive")
          return JSONValue::parse(R"({"servers":[{"id":"x","url":"https://other.example/mcp"},)"
                                  R"({"connectorId":"drive","name":"Drive","url":"https://drive.example/mcp"}],)"
                                  R"("tokens":{"drive":{"accessToken":"t-drive","scope":"read"},"x":{"accessToken":"t-x"}}})");
        // No connectorId, no name and no tokens: the match has to fall back on the id, the name
        // becomes "wiki", and no token is recorded.
        if (id == "wiki") return JSONValue::parse(R"({"servers":[{"id":"wiki","url":"https://wiki.example/mcp"}]})");
        return JSONValue::parse(R"({"servers":[]})");
      });
  // Nine entries: five become servers, two are reported as unavailable, and the last two, one
  // without an address and one that is not an object, disappear without being listed. "bearer" has
  // both kinds of credential to show that authToken goes before apiKey. "local-7" has a
  // connectorId as well as an address, and its address is used without asking the backend.
  const std::vector<JSONValue> entries = {
      JSONValue::parse(R"({"id":"e-drive","name":"Mijn Drive","connectorId":"drive"})"),
      JSONValue::parse(R"({"id":"e-wiki","connectorId":"wiki"})"),
      JSONValue::parse(R"({"id":"e-broken","name":"Kapot","connectorId":"broken"})"),
      JSONValue::parse(R"({"id":"e-gone","name":"Weg","connectorId":"gone"})"),
      JSONValue::parse(R"({"id":"own","name":"Eigen","url":"https://own.example/mcp","apiKey":"k-1"})"),
      JSONValue::parse(R"({"id":"bearer","name":"B","url":"https://b.example/mcp","authToken":"a-1","apiKey":"k-2"})"),
      JSONValue::parse(R"({"id":"local-7","name":"Hier","connectorId":"local-7","url":"http://127.0.0.1:8931/mcp",)"
                       R"("authType":"none"})"),
      JSONValue::parse(R"({"id":"nourl","name":"Zonder"})"),
      JSONValue::parse(R"("geen object")"),
  };
  const RemoteCredentials credentials = mcpServerCredentials(entries, callableThrough(*gateway));

  std::vector<std::pair<std::string, std::string>> servers;
  for (const auto& server : credentials.servers) servers.emplace_back(server.id, server.name + " " + server.url);
  // Servers keep the order of the entries, and the entry's own id and name win over the backend's:
  // "Mijn Drive" and not "Drive".
  EXPECT_EQ(servers, (std::vector<std::pair<std::string, std::string>>{
                         {"e-drive", "Mijn Drive https://drive.example/mcp"},
                         {"e-wiki", "wiki https://wiki.example/mcp"},
                         {"own", "Eigen https://own.example/mcp"},
                         {"bearer", "B https://b.example/mcp"},
                         {"local-7", "Hier http://127.0.0.1:8931/mcp"}}));
  // Tokens are keyed by the entry's id, e-drive, and not by the connector id the backend used.
  // Servers without a credential have no key here at all.
  EXPECT_EQ(credentials.tokens, (std::map<std::string, integrations::RemoteMCPToken>{
                                    {"e-drive", {"t-drive", "read"}}, {"own", {"k-1", std::nullopt}},
                                    {"bearer", {"a-1", std::nullopt}}}));
  EXPECT_EQ(credentials.unavailable, (std::vector<std::string>{"Kapot", "Weg"}));
  // Four of the nine entries need the backend: drive, wiki, broken and gone. The assertion stops
  // the test here on another count, since the next line reads the first element.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], JSONValue::parse(R"({"connectorIds":["drive"]})"));
}

TEST_F(ConnectorBuilder, RemoteServersAreNotAskedOfflineOrInALibraryChatAndAnUnreachableOneGivesNoTools) {
  corvane::testing::LoopbackServer refusing;
  refusing.setFallback(corvane::testing::LoopbackServer::respond(401, "no"));
  int reads = 0;
  RemoteToolSource remote;
  // Counts how often the settings are read. A count of zero shows that the builder turned back
  // before it even looked at the servers.
  remote.entries = [&] {
    ++reads;
    return std::vector<JSONValue>{JSONValue::parse(R"({"id":"d","name":"D","url":")" + refusing.url("/mcp") + "\"}")};
  };
  remote.call = callableThrough(*gateway);
  AgentToolbox toolbox;
  installRemoteMCPBuilder(toolbox, remote);
  EXPECT_TRUE(toolbox.tools(nullptr, selection(false, false, true, false)).empty());
  ToolSelection lesson = selection(false, false, false, false);
  lesson.libraryChat = true;
  EXPECT_TRUE(toolbox.tools(nullptr, lesson).empty());
  EXPECT_EQ(reads, 0);
  // The same toolbox, now online in an ordinary chat: the entry is read once, the server answers
  // 401, and the outcome is an empty list instead of an exception.
  EXPECT_TRUE(toolbox.tools(nullptr, selection(false, false, false, false)).empty());
  EXPECT_EQ(reads, 1);
  // Shows that the list was empty because the server refused and not because nobody called it.
  EXPECT_FALSE(refusing.requests().empty());
}

TEST_F(ConnectorBuilder, ABackendWithoutTheCallablesGivesNoConnectorToolsAndNoFailure) {
  AgentToolbox toolbox;
  // Both connector types count as connected, but neither callable has a handler. The failed
  // questions must come out as an empty list and not as an exception from tools().
  installConnectorBuilder(toolbox, source);
  EXPECT_TRUE(toolbox.tools(nullptr, selection(false, false, false, false)).empty());
}

TEST_F(ConnectorBuilder, OffersTheConnectedToolsWithTheRuntimeToken) {
  serveTokensAndCapabilities();
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  installConnectorBuilder(toolbox, source);
  // The connector tools come after the standard ones because their builder was installed later,
  // with Google's before Microsoft's.
  const auto tools = toolbox.tools(nullptr, selection(false, false, false, false));
  const Names expected =
      joined({kBasicFiles, {"app_help_search", "write_todos", "task"},
              catalogueNames("Google", {"google_calendar"}, {}),
              catalogueNames("Microsoft", {"outlook_email"}, {"mailDrafts"})});
  EXPECT_EQ(names(tools), expected);
  // One token serves all Google tools of a turn; it is not asked again for each tool.
  EXPECT_EQ(tokenCalls, 1);

  agent::ToolContext context{nullptr};
  const auto profile = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t->name() == "google_account_profile"; });
  // Stops the test before the iterator is dereferenced if the tool is not there.
  ASSERT_NE(profile, tools.end());
  // Goes the whole way: the tool sends the runtime token to the loopback server, which gives this
  // profile for the right token and a 401 for another.
  EXPECT_NE((*profile)->run(JSONValue::object(), context).content.stringValue()->find(R"("name":"Ann")"),
            std::string::npos);
  // Takes the first tool whose name starts with "outlook"; rfind from position 0 is a prefix test.
  // Which one it is does not matter, as the fake callable gives the same output for each toolName.
  const auto mail = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t->definition().name.rfind("outlook", 0) == 0; });
  ASSERT_NE(mail, tools.end());
  EXPECT_EQ(*(*mail)->run(JSONValue::object(), context).content.stringValue(), "3 mails");
}

TEST_F(ConnectorBuilder, PlanModeKeepsTheReadOnlyConnectorToolsAndOfflineAsksNothing) {
  serveTokensAndCapabilities();
  const Names readOnly = joined({catalogueNames("Google", {"google_calendar"}, {}, true),
                                 catalogueNames("Microsoft", {"outlook_email"}, {}, true)});
  // Calls the function directly, without a toolbox, so the list holds connector tools alone.
  EXPECT_EQ(names(connectorTools(source, selection(true, false, false, false))), readOnly);
  // Plan mode still needs the token, because the reading tools use it as well.
  EXPECT_EQ(tokenCalls, 1);
  EXPECT_TRUE(connectorTools(source, selection(false, false, true, false)).empty());
  // Unchanged after the offline call: the empty list came without a question to the backend.
  EXPECT_EQ(tokenCalls, 1);
  connected = {"outlook_email"};  // no Google type: no token asked
  EXPECT_EQ(names(connectorTools(source, selection(false, false, false, false))),
            catalogueNames("Microsoft", {"outlook_email"}, {"mailDrafts"}));
  EXPECT_EQ(tokenCalls, 1);
}

// One chat document and whether it counts as a library chat. The name only appears in the message
// of a failing check.
struct ChatKindCase {
  const char* name;
  backend::DocumentData chat;
  bool library;
};

// Chats of an assistant, a lesson, a voice bot or a workflow get no
// connector tools (and nothing is asked of the backend for them); a role
// chat, an empty id or an id that is not text does not count.
TEST_F(ConnectorBuilder, LibraryChatsGetNoConnectorTools) {
  serveTokensAndCapabilities();
  using backend::DocumentValue;
  const ChatKindCase cases[] = {
      {"plain chat", {{"titel", DocumentValue(std::string("Hallo"))}}, false},
      {"assistant", {{"assistentId", DocumentValue(std::string("a-1"))}}, true},
      {"lesson", {{"lesId", DocumentValue(std::string("l-1"))}}, true},
      {"voice bot", {{"spraakId", DocumentValue(std::string("v-1"))}}, true},
      {"workflow", {{"workflowId", DocumentValue(std::string("w-1"))}}, true},
      {"empty ids", {{"assistentId", DocumentValue(std::string())}, {"lesId", DocumentValue(std::string())},
                     {"spraakId", DocumentValue(std::string())}, {"workflowId", DocumentValue(std::string())}}, false},
      {"role", {{"rolId", DocumentValue(std::string("r-1"))}}, false},
      {"id not text", {{"assistentId", DocumentValue(5)}}, false},
  };
  // What an ordinary chat gets; the four cases that are not library chats must each give exactly
  // this list.
  const Names all = joined({catalogueNames("Google", {"google_calendar"}, {}),
                            catalogueNames("Microsoft", {"outlook_email"}, {"mailDrafts"})});
  for (const auto& c : cases) {
    EXPECT_EQ(isLibraryChat(c.chat), c.library) << c.name;
    ToolSelection s = selection(false, false, false, false);
    s.libraryChat = isLibraryChat(c.chat);
    // The counter runs on through all the cases, so each one compares with its own starting value:
    // no question for a library chat, one for another chat.
    const int before = tokenCalls;
    EXPECT_EQ(names(connectorTools(source, s)), c.library ? Names{} : all) << c.name;
    EXPECT_EQ(tokenCalls - before, c.library ? 0 : 1) << c.name;
  }
}

// A raw answer of the token callable, kept as text and parsed when the fake call is made.
struct TokenAnswer {
  const char* name;
  const char* answer;
};

class GoogleTokenShapes : public ::testing::TestWithParam<TokenAnswer> {};

// The four answers fail at different depths: no accessTokens, an array in its place, a number as
// the token, and an empty string. The last one is text, yet it counts as no token too.
TEST_P(GoogleTokenShapes, GiveNoTokenUnlessAString) {
  const std::string answer = GetParam().answer;
  const auto token = googleAccessToken([&](const std::string&, const JSONValue&, std::stop_token) { return JSONValue::parse(answer); });
  EXPECT_FALSE(token);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GoogleTokenShapes,
                         ::testing::Values(TokenAnswer{"NoMember", "{}"},
                                           TokenAnswer{"NotAnObject", R"({"accessTokens":[1]})"},
                                           TokenAnswer{"NumberToken", R"({"accessTokens":{"Google":5}})"},
                                           TokenAnswer{"EmptyToken", R"({"accessTokens":{"Google":""}})"}),
                         [](const ::testing::TestParamInfo<TokenAnswer>& param) { return std::string(param.param.name); });

TEST(GoogleToken, AFailingCallGivesNoToken) {
  // The lambda only throws, so its return type has to be written out; it would otherwise be
  // deduced as void and not fit the call.
  EXPECT_FALSE(googleAccessToken([](const std::string&, const JSONValue&, std::stop_token) -> JSONValue { throw Error("down"); }));
  // The counterpart to the failing shapes: a well-formed answer does give its token, so the empty
  // results above are not simply what the function returns every time.
  EXPECT_EQ(googleAccessToken([](const std::string&, const JSONValue&, std::stop_token) {
              return JSONValue::parse(R"({"accessTokens":{"Google":"t"}})");
            }),
            "t");
}

}  // namespace
}  // namespace corvane::app
