/*
 * Checks which server-bridged tools a settings object switches on, how their arguments are
 * normalised, how an answer becomes text and what goes over the bridge. Selection, normalisation
 * and answer text are tested as plain calls on parsed JSON. The tests that reach the server pair a
 * FakeTransport, which scripts the replies, with a ContextFixture that holds the bridge. A run
 * takes the next scripted reply, so replies must be listed in the order in which the tools run;
 * afterwards the recorded calls show the mode and payload sent. Failures are caught as ToolFailure
 * and compared by their exact message.
 */
#include "corvane/integrations/tools/server_bridged_tools.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using testing::FakeTransport;

using testing::names;

TEST(ServerBridgedTools, OffersTheSwitchedOnToolsInTheirOrder) {
  // The values mix accepted and refused forms. "enabled", true, and an object whose enabled member
  // is "yes" or 3 switch a tool on; "hidden", and an object holding false or "disabled", leave it
  // off.
  const auto settings = JSONValue::parse(
      R"({"generate_images":"enabled","detect_ai":{"enabled":false},"wolfram_alpha":"hidden","get_weather":true,)"
      R"("slo_search":{"enabled":"yes"},"internet_search":{"enabled":"disabled"},"search_images":{"enabled":3}})");
  // The result follows neither the order of the settings, where generate_images comes first, nor
  // the alphabet, so the order is that of the tool list itself.
  EXPECT_EQ(names(ServerBridgedTools::tools(settings, {})),
            (std::vector<std::string>{"search_images", "slo_search", "get_weather", "generate_images"}));
  // Settings that are an array instead of an object offer nothing and do not throw.
  EXPECT_TRUE(ServerBridgedTools::tools(JSONValue::parse("[]"), {}).empty());
}

struct BridgedAssemblyCase {
  // JSON text, parsed in the test body; "null" is a valid value and stands for settings that were
  // not given as an object.
  const char* settings;
  // A non-empty list makes search_documents appear, provided the run is not offline.
  std::vector<std::string> cloudFiles;
  bool offline;
  // Compared as a vector, so the order counts as well as the names.
  std::vector<std::string> names;
};

class IntegrationAssembly : public ::testing::TestWithParam<BridgedAssemblyCase> {};

TEST_P(IntegrationAssembly, FollowsTheOptions) {
  IntegrationToolOptions options;
  options.offline = GetParam().offline;
  options.toolSettings = JSONValue::parse(GetParam().settings);
  options.cloudFileNames = GetParam().cloudFiles;
  EXPECT_EQ(names(IntegrationTools::tools(options)), GetParam().names);
}

// Offline wins over everything: the first case has an enabled tool and a file, yet gets no tools.
// app_help_search goes away when the settings hold nothing but "disabled" or enabled:false
// entries, and stays once one entry is "enabled". A bare false does not count as disabled here, so
// the fourth case keeps it. The last case fixes the order: documents, help, then the bridged
// tools.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegrationAssembly,
    ::testing::Values(
        BridgedAssemblyCase{R"({"get_weather":"enabled"})", {"a.pdf"}, true, {}},
        BridgedAssemblyCase{R"({"x":"disabled","y":{"enabled":false}})", {}, false, {}},
        BridgedAssemblyCase{R"({"x":"enabled","y":{"enabled":false}})", {}, false, {"app_help_search"}},
        BridgedAssemblyCase{R"({"x":false})", {}, false, {"app_help_search"}},
        BridgedAssemblyCase{"null", {}, false, {"app_help_search"}},
        BridgedAssemblyCase{R"({"get_weather":"on"})", {"a.pdf"}, false, {"search_documents", "app_help_search", "get_weather"}}));

TEST(ServerBridgedTools, NormalisesArgumentsAgainstTheSchema) {
  // The required list names n before input, while the properties start with input. The failure at
  // the end reports n, so the order of the required list decides which missing argument is named.
  const auto schema = JSONValue::parse(
      R"({"properties":{"input":{"type":"string"},"mode":{"default":"auto"},"n":{}},"required":["n","input"]})");
  // An explicit null counts as absent, so mode takes its default "auto". The member extra is
  // dropped because the schema does not know it.
  EXPECT_EQ(ServerBridgedTools::normalizedArguments(JSONValue::parse(R"({"n":1,"mode":null,"extra":2,"input":"x"})"), schema),
            JSONValue::parse(R"({"n":1,"mode":"auto","input":"x"})"));
  // A bare value instead of an object is wrapped as input, provided the schema has a property of
  // that name.
  EXPECT_EQ(ServerBridgedTools::normalizedArguments(JSONValue("text"), JSONValue::parse(R"({"properties":{"input":{}}})")),
            JSONValue::parse(R"({"input":"text"})"));
  // With no input property there is nowhere to put the bare text, so it is discarded and an empty
  // object remains.
  EXPECT_EQ(ServerBridgedTools::normalizedArguments(JSONValue("text"), JSONValue::parse(R"({"properties":{"q":{}}})")),
            JSONValue::object());
  try {
    ServerBridgedTools::normalizedArguments(JSONValue::object(), schema);
    // Reached when nothing was thrown; without it a missing exception would let the test pass.
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "Missing required argument 'n'.");
  }
}

TEST(ServerBridgedTools, ReadsTheAnswerText) {
  EXPECT_EQ(ServerBridgedTools::answerText(JSONValue::parse(R"({"text":"hi"})")), "hi");
  // A text member that is not a string is written out as JSON with its members sorted, so b, a
  // becomes a, b.
  EXPECT_EQ(ServerBridgedTools::answerText(JSONValue::parse(R"({"text":{"b":1,"a":[true]}})")), R"({"a":[true],"b":1})");
  // A null text, a missing text and an answer that is not an object all read as an empty string,
  // not as a failure.
  EXPECT_EQ(ServerBridgedTools::answerText(JSONValue::parse(R"({"text":null})")), "");
  EXPECT_EQ(ServerBridgedTools::answerText(JSONValue::parse("{}")), "");
  EXPECT_EQ(ServerBridgedTools::answerText(JSONValue::parse("[1]")), "");
}

TEST(ServerBridgedTools, SendsRetrievalAndGenericRequestsThroughTheBridge) {
  // The first reply serves the document search and the second the weather tool. Each tool returns
  // the text found inside data, not the surrounding envelope.
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{
      {JSONValue::parse(R"({"success":true,"data":{"text":"docs"}})")},
      {JSONValue::parse(R"({"success":true,"data":{"text":"sunny"}})")}});
  testing::ContextFixture fixture(testing::bridgeOver(transport));
  // The names are deliberately unsorted: the payload must list b.pdf before a.pdf, as given.
  const auto docs = ServerBridgedTools::searchDocumentsTool({"b.pdf", "a.pdf"});
  EXPECT_EQ(*docs->run(JSONValue::parse(R"({"searchMode":"full_document"})"), fixture.context()).content.stringValue(), "docs");
  const auto weather = ServerBridgedTools::bridgedTool("get_weather");
  EXPECT_EQ(*weather->run(JSONValue::parse(R"({"location":"Utrecht"})"), fixture.context()).content.stringValue(), "sunny");
  const auto calls = transport->calls();
  // Stops the test here if a call is missing, since the lines below index into the list.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, "retrieval");
  EXPECT_EQ(calls[0].payload.string("kind"), "documents");
  EXPECT_EQ(calls[0].payload.member("sources")->jsonString(), R"({"bestandsNamen":["b.pdf","a.pdf"]})");
  EXPECT_EQ(calls[0].payload.member("input")->jsonString(), R"({"searchMode":"full_document"})");
  EXPECT_EQ(calls[1].payload.string("kind"), "tool");
  EXPECT_EQ(calls[1].payload.string("name"), "get_weather");
  // The chat id was not passed to the tool; it comes from the turn that bridgeOver put into the
  // bridge.
  EXPECT_EQ(calls[1].payload.member("turn")->string("chatId"), "chat-1");
}

TEST(ServerBridgedTools, WithoutABridgeTheImageToolFailsFirstAndRetrievalChecksArgumentsFirst) {
  testing::ContextFixture fixture;
  try {
    // Both halves combine a missing bridge with empty arguments, so the message tells which check
    // comes first: the image tool reports the connection, the help search reports the missing
    // query.
    ServerBridgedTools::imageTool({})->run(JSONValue::object(), fixture.context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), ServerBridgedTools::noConnectionMessage);
  }
  try {
    ServerBridgedTools::appHelpSearchTool()->run(JSONValue::object(), fixture.context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "Missing required argument 'query'.");
  }
}

TEST(ServerBridgedTools, AnUnimplementedCallableFailsAtOnceWithAClearText) {
  // The failure is thrown in place of the empty answer. The fake records a call before it looks
  // for a reply, so a second attempt would show in the call count even though the script has run
  // out.
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{
      {JSONValue::object(), {}, agent::AgentError::provider("unimplemented", "callable function is not available")}});
  testing::ContextFixture fixture(testing::bridgeOver(transport));
  try {
    ServerBridgedTools::bridgedTool("wolfram_alpha")->run(JSONValue::parse(R"({"input":"2+2"})"), fixture.context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "De tool wolfram_alpha is niet beschikbaar op deze server.");
  }
  EXPECT_EQ(transport->calls().size(), 1u);  // not retried
}

TEST(ServerBridgedTools, StreamsGeneratedImagesIntoTheContext) {
  const auto image = [](const char* name, const char* mime) {
    return JSONValue::object({{"type", "image_result"}, {"base64", "QUJD"}, {"mimeType", mime}, {"fileName", name},
                              {"beeldLabel", "label"}});
  };
  // Four elements arrive before the answer: two images sharing the name a.png, one image with an
  // empty mime type and one element of another type.
  auto transport = std::make_shared<FakeTransport>(std::vector<FakeTransport::Reply>{
      {JSONValue::parse(R"({"success":true,"data":{"text":"2 images"}})"),
       {image("a.png", "image/png"), image("a.png", "image/webp"), image("b.png", ""),
        JSONValue::object({{"type", "other"}})}}});
  testing::ContextFixture fixture(testing::bridgeOver(transport));
  ImageGenerationSources sources;
  sources.currentBeeldUrls = {"u1"};
  sources.beeldModelIdentifier = "";
  const auto output = ServerBridgedTools::imageTool(sources)->run(
      JSONValue::parse(R"({"prompt":"cat","mode":"generate"})"), fixture.context());
  EXPECT_EQ(*output.content.stringValue(), "2 images");
  // The later image with the same name replaces the earlier one, hence webp and not png.
  EXPECT_EQ(fixture.context().generatedImage("a.png")->mimeType, "image/webp");
  // An image without a mime type is not stored.
  EXPECT_FALSE(fixture.context().generatedImage("b.png").has_value());
  // Two events for four elements, which matches the two a.png images; replacing an image still
  // raises its own event.
  EXPECT_EQ(fixture.events().size(), 2u);
  const auto payload = transport->calls()[0].payload;
  EXPECT_EQ(transport->calls()[0].mode, "image");
  // An empty model identifier is sent as an empty string; it is not left out of the payload.
  EXPECT_EQ(payload.string("beeldModelIdentifier"), "");
  // The images object has six members although one source list was filled, so unset sources are
  // still present in it.
  EXPECT_EQ(payload.member("images")->objectValue()->size(), 6u);
  EXPECT_EQ(payload.member("input")->string("imageSource"), "auto");  // the schema's default
}

}  // namespace
}  // namespace corvane::integrations
