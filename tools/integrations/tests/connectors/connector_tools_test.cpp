/*
 * These tests check the static connector catalogue and the way Microsoft tools are chosen and run
 * through a desktop backend. A fake backend returns a preset capability answer, or throws, and
 * records what it was asked. microsoftTools turns the enabled connectors into one capabilities
 * question and builds tools from the reply. Running such a tool ends in the fake's execute, whose
 * echoed text lets a test see which name, connector list and arguments arrived.
 */
#include "corvane/integrations/connectors/connector_tools.h"

#include <gtest/gtest.h>

#include <mutex>

#include "corvane/agent/model/tool_failure.h"
#include "../tools/tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

class FakeMicrosoftBackend final : public MicrosoftDesktopBackend {
 public:
  // An empty optional makes capabilities throw a ToolFailure, which plays a backend that is absent
  // or refuses access.
  explicit FakeMicrosoftBackend(std::optional<MicrosoftCapabilities> answer) : answer_(std::move(answer)) {}
  MicrosoftCapabilities capabilities(const std::vector<std::string>& connectors) override {
    std::lock_guard lock(mutex_);
    // The question is recorded before the possible throw, so a failed one is counted too.
    asked.push_back(connectors);
    if (!answer_) throw agent::ToolFailure("Microsoft-backend niet beschikbaar of toegang geweigerd.");
    return *answer_;
  }
  std::string execute(const std::vector<std::string>& connectors, const std::string& toolName,
                      const JSONValue& arguments, std::stop_token stop) override {
    // The token is sampled once, on entry, so a test has to request the stop before it runs the
    // tool.
    stopRequested = stop.stop_requested();
    // The connector count is part of the echo because it shows which list was passed: the enabled
    // one or the one from the capabilities answer.
    return toolName + " " + std::to_string(connectors.size()) + " " + arguments.jsonString();
  }
  std::vector<std::vector<std::string>> asked;
  bool stopRequested = false;

 private:
  std::optional<MicrosoftCapabilities> answer_;
  std::mutex mutex_;
};

using testing::names;

TEST(ConnectorCatalogue, HoldsThirtyThreeSortedEntries) {
  const auto& entries = ConnectorTools::entries();
  ASSERT_EQ(entries.size(), 33u);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  EXPECT_EQ(ConnectorTools::readOnlyToolNames().size(), 25u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.definition.parameters.flag("additionalProperties"), false) << entry.name;
    EXPECT_FALSE(entry.definition.description.empty()) << entry.name;
  }
  const auto gmail = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "gmail_search_emails"; });
  // The order of the required parameters is pinned as well, since the array is compared as text.
  EXPECT_EQ(gmail->definition.parameters.member("required")->jsonString(), R"(["query","maxResults"])");
}

// The first two fields form the backend's answer and the third is the expected tool list in order.
// The connectors enabled by the caller are the same for every case.
struct MicrosoftCase {
  std::vector<std::string> connectors;
  std::set<std::string> writeActions;
  std::vector<std::string> names;
};

class MicrosoftSelection : public ::testing::TestWithParam<MicrosoftCase> {};
TEST_P(MicrosoftSelection, FollowsTheCapabilities) {
  auto backend = std::make_shared<FakeMicrosoftBackend>(MicrosoftCapabilities{GetParam().connectors, GetParam().writeActions});
  // Of the three enabled connectors only outlook_email may reach the backend. The result follows
  // the answer rather than the request: a reply of microsoft_teams yields Teams tools although
  // Outlook was asked about.
  EXPECT_EQ(names(ConnectorTools::microsoftTools({"outlook_email", "remote_mcp", "google_mail"}, backend)),
            GetParam().names);
  ASSERT_EQ(backend->asked.size(), 1u);
  EXPECT_EQ(backend->asked[0], std::vector<std::string>{"outlook_email"});
}
// Write actions add to the read tools of a connector. For Outlook, mailDrafts raises five tools to
// seven with create and update draft; for Teams, teamsChannelPost raises five to eight, because
// posting also brings the lists of teams and channels. With no connectors, mailSend alone yields
// nothing, not even the profile tool.
INSTANTIATE_TEST_SUITE_P(
    Cases, MicrosoftSelection,
    ::testing::Values(
        MicrosoftCase{{"outlook_email"}, {}, {"microsoft_account_profile", "outlook_batch_read_emails", "outlook_list_emails", "outlook_read_email", "outlook_search_emails"}},
        MicrosoftCase{{"outlook_email"}, {"mailDrafts"}, {"microsoft_account_profile", "outlook_batch_read_emails", "outlook_create_draft", "outlook_list_emails", "outlook_read_email", "outlook_search_emails", "outlook_update_draft"}},
        MicrosoftCase{{"microsoft_teams"}, {}, {"microsoft_account_profile", "microsoft_teams_get_chat_members", "microsoft_teams_get_chat_messages", "microsoft_teams_list_chats", "microsoft_teams_search_messages"}},
        MicrosoftCase{{"microsoft_teams"}, {"teamsChannelPost"}, {"microsoft_account_profile", "microsoft_teams_get_chat_members", "microsoft_teams_get_chat_messages", "microsoft_teams_list_channels", "microsoft_teams_list_chats", "microsoft_teams_list_teams", "microsoft_teams_post_channel_message", "microsoft_teams_search_messages"}},
        MicrosoftCase{{}, {"mailSend"}, {}}));

TEST(MicrosoftTools, AskNothingWithoutAConnectedMicrosoftConnectorAndDropAFailedAnswer) {
  auto backend = std::make_shared<FakeMicrosoftBackend>(MicrosoftCapabilities{{"outlook_email"}, {}});
  // A Google connector alone gives no reason to ask, so the backend must stay untouched and not
  // just return nothing.
  EXPECT_TRUE(ConnectorTools::microsoftTools({"google_mail"}, backend).empty());
  EXPECT_TRUE(backend->asked.empty());
  EXPECT_TRUE(ConnectorTools::microsoftTools({"outlook_email"}, nullptr).empty());
  auto failing = std::make_shared<FakeMicrosoftBackend>(std::nullopt);
  // The ToolFailure thrown by the fake must not escape from microsoftTools; it becomes an empty
  // tool list.
  EXPECT_TRUE(ConnectorTools::microsoftTools({"sharepoint"}, failing).empty());
}

TEST(MicrosoftTools, RunInTheBackendWithTheCapabilitiesList) {
  // The answer names two connectors while the caller enables one. The 2 in the expected output
  // therefore proves that execute receives the list from the capabilities answer.
  auto backend = std::make_shared<FakeMicrosoftBackend>(MicrosoftCapabilities{{"sharepoint", "outlook_email"}, {"mailSend"}});
  const auto tools = ConnectorTools::microsoftTools({"sharepoint"}, backend);
  const auto send = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t->name() == "outlook_send_draft"; });
  ASSERT_NE(send, tools.end());
  EXPECT_EQ((*send)->kind(), agent::ToolKind::unknown);
  testing::ContextFixture fixture;
  const auto output = (*send)->run(JSONValue::parse(R"({"messageId":"m"})"), fixture.context());
  EXPECT_EQ(*output.content.stringValue(), R"(outlook_send_draft 2 {"messageId":"m"})");
  EXPECT_FALSE(output.isError);
  EXPECT_FALSE(backend->stopRequested);
}

TEST(MicrosoftTools, TheRunsStopReachesTheBackendCall) {
  auto backend = std::make_shared<FakeMicrosoftBackend>(MicrosoftCapabilities{{"sharepoint"}, {}});
  const auto tools = ConnectorTools::microsoftTools({"sharepoint"}, backend);
  ASSERT_FALSE(tools.empty());
  testing::ContextFixture fixture;
  std::stop_source stop;
  fixture.context().setStopToken(stop.get_token());
  // The stop is requested before the run starts, so the fake sees it on entry and the test does
  // not depend on timing.
  stop.request_stop();
  (void)tools.front()->run(JSONValue::object(), fixture.context());
  EXPECT_TRUE(backend->stopRequested);
}

}  // namespace
}  // namespace corvane::integrations
