/*
 * Checks how the tools a model provider runs itself are switched on for a request. The provider
 * text picks a family, and the settings and the language then shape that family's JSON entries.
 * When code execution is on and there are cloud files, setup uploads them over the bridge and
 * keeps the returned ids, which cleanup later uses to delete the copies. A scripted transport
 * stands in for the server, so its replies are used in the order of the calls.
 */
#include "corvane/integrations/tools/native_provider_tools.h"

#include <gtest/gtest.h>

#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using Family = NativeProviderTools::Family;
using testing::FakeTransport;

struct FamilyCase {
  std::optional<std::string> provider;
  Family family;
};

class ProviderFamily : public ::testing::TestWithParam<FamilyCase> {};
// Only the Anthropic family is found inside a longer text and in any case, as "my-CLAUDE-proxy"
// shows. "OpenAI" and "Google" must match exactly: their lower-case forms give none. A missing or
// empty provider counts as OpenAI.
TEST_P(ProviderFamily, FollowsTheProviderText) {
  EXPECT_EQ(NativeProviderTools::family(GetParam().provider), GetParam().family);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProviderFamily,
                         ::testing::Values(FamilyCase{"Anthropic", Family::anthropic},
                                           FamilyCase{"my-CLAUDE-proxy", Family::anthropic},
                                           FamilyCase{"OpenAI", Family::openAI}, FamilyCase{"", Family::openAI},
                                           FamilyCase{std::nullopt, Family::openAI},
                                           FamilyCase{"openai", Family::none}, FamilyCase{"Google", Family::google},
                                           FamilyCase{"google", Family::none}, FamilyCase{"Ollama", Family::none}));

// The entries are compared as text and in order, so both the order of the tools and the order of
// the keys inside each entry matter.
struct SwitchCase {
  std::optional<std::string> provider;
  const char* settings;
  std::string language;
  std::vector<std::string> entries;  // compact JSON
};

class NativeSwitches : public ::testing::TestWithParam<SwitchCase> {};
TEST_P(NativeSwitches, ShapeTheEntries) {
  // There is a file but no bridge, so nothing can be uploaded: the code interpreter keeps its
  // plain container and no ids are left to delete.
  const auto setup = NativeProviderTools::setup(GetParam().provider, JSONValue::parse(GetParam().settings),
                                                GetParam().language, {"a.pdf"}, nullptr);
  std::vector<std::string> entries;
  for (const auto& entry : setup.native) entries.push_back(entry.jsonString());
  EXPECT_EQ(entries, GetParam().entries);
  EXPECT_TRUE(setup.temporaryOpenAIFileIDs.empty());
}
// "auto" and "enabled" switch a tool on; the true given for anthropic_web_fetch and the object
// given for google_search add nothing. Settings of another family are ignored, and settings that
// are no object give no entries. The language sets the search location: "fr" gives France, while
// "es" falls back to the Netherlands. The Google entries come in a fixed order, whatever the order
// of the settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeSwitches,
    ::testing::Values(
        SwitchCase{"Anthropic",
                   R"({"anthropic_web_search":"auto","anthropic_web_fetch":true,"anthropic_code_execution":"enabled","openai_web_search":"auto"})",
                   "nl",
                   {R"({"max_uses":10,"name":"web_search","type":"web_search_20250305"})",
                    R"({"name":"code_execution","type":"code_execution_20250825"})"}},
        SwitchCase{"OpenAI", R"({"openai_web_search":"enabled","anthropic_web_search":"auto"})", "fr",
                   {R"({"search_context_size":"high","type":"web_search","user_location":{"country":"FR","timezone":"Europe/Paris","type":"approximate"}})"}},
        SwitchCase{"OpenAI", R"({"openai_web_search":"enabled","openai_code_interpreter":"auto"})", "es",
                   {R"({"search_context_size":"high","type":"web_search","user_location":{"country":"NL","timezone":"Europe/Amsterdam","type":"approximate"}})",
                    R"({"container":{"type":"auto"},"type":"code_interpreter"})"}},
        SwitchCase{"Google",
                   R"({"google_maps":"auto","google_url_context":"enabled","google_code_execution":"auto","google_search":"enabled"})",
                   "nl",
                   {R"({"googleSearch":{}})", R"({"codeExecution":{}})", R"({"urlContext":{}})", R"({"googleMaps":{}})"}},
        SwitchCase{"Google", R"({"google_search":{"enabled":"enabled"}})", "nl", {}},
        SwitchCase{"Ollama", R"({"openai_web_search":"enabled"})", "nl", {}},
        SwitchCase{"OpenAI", "[]", "nl", {}}));

TEST(NativeProviderTools, CopiesCloudFilesForTheCodeInterpreterAndDeletesThemAfterwards) {
  // The first reply answers the upload, the second the delete. The 7 between the ids is no text
  // and must be dropped, both from the container and from the later delete.
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{
      {JSONValue::parse(R"({"success":true,"data":{"fileIds":["f1",7,"f2"]}})")},
      {JSONValue::parse(R"({"success":true})")}});
  const auto bridge = testing::bridgeOver(transport);
  const auto setup = NativeProviderTools::setup("OpenAI", JSONValue::parse(R"({"openai_code_interpreter":"auto"})"),
                                                "nl", {"a.pdf", "b.csv"}, &bridge);
  ASSERT_EQ(setup.native.size(), 1u);
  // The memory limit appears together with the file ids; the plain container in the next test has
  // neither.
  EXPECT_EQ(setup.native[0].member("container")->jsonString(),
            R"({"file_ids":["f1","f2"],"memory_limit":"4g","type":"auto"})");
  EXPECT_EQ(setup.temporaryOpenAIFileIDs, (std::vector<std::string>{"f1", "f2"}));
  // Has to run before the calls are read, since the delete is the second of the two expected
  // requests.
  setup.cleanup(&bridge);
  const auto calls = transport->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, "provider-files");
  EXPECT_EQ(calls[0].payload.string("action"), "upload");
  EXPECT_EQ(calls[0].payload.member("bestandsNamen")->jsonString(), R"(["a.pdf","b.csv"])");
  EXPECT_EQ(calls[1].payload.string("action"), "delete");
  // Deletes exactly the ids the upload returned, not the names of the files.
  EXPECT_EQ(calls[1].payload.member("fileIds")->jsonString(), R"(["f1","f2"])");
}

// The upload succeeds but returns no data, so setup goes on without files instead of failing. The
// empty provider text selects the OpenAI family here.
TEST(NativeProviderTools, AnUploadWithoutIdentifiersKeepsThePlainContainer) {
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{{JSONValue::parse(R"({"success":true})")}});
  const auto bridge = testing::bridgeOver(transport);
  const auto setup = NativeProviderTools::setup("", JSONValue::parse(R"({"openai_code_interpreter":"auto"})"), "nl",
                                                {"a.pdf"}, &bridge);
  EXPECT_EQ(setup.native[0].member("container")->jsonString(), R"({"type":"auto"})");
  setup.cleanup(&bridge);
  // Without ids cleanup has nothing to remove, so the upload remains the only request.
  EXPECT_EQ(transport->calls().size(), 1u);  // no delete
}

// The two failures are handled differently. A failed upload throws out of setup, even though the
// web search entry needs no files; a failed delete must not disturb a run that is already over.
TEST(NativeProviderTools, AFailedUploadFailsTheSetupAndAFailedDeleteIsDropped) {
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{
      {JSONValue::object(), {}, agent::AgentError::provider("permission-denied", "no")}});
  const auto bridge = testing::bridgeOver(transport);
  EXPECT_THROW(NativeProviderTools::setup("Anthropic",
                                          JSONValue::parse(R"({"anthropic_web_search":"auto","anthropic_code_execution":"auto"})"),
                                          "nl", {"a.pdf"}, &bridge),
               agent::AgentError);
  // Filled by hand, because the setup above threw and returned nothing to clean up.
  NativeProviderTools::Setup setup;
  setup.temporaryOpenAIFileIDs = {"f1"};
  EXPECT_NO_THROW(setup.cleanup(&bridge));  // the script has run out: the delete fails
}

}  // namespace
}  // namespace corvane::integrations
