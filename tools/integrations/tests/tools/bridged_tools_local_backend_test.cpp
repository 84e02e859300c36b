// The tools the backend carries out, called through the callable gateway of
// the embedded local backend: that backend serves only model requests, so
// every such tool fails at once with its clear text and nothing reaches the
// model server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/callable_provider_transport.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/integrations/connectors/microsoft_backend.h"
#include "corvane/integrations/tools/server_bridged_tools.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

struct UnservedTool {
  const char* name;
  const char* arguments;
};

// Signed in to a fresh embedded backend; with `handlers` its local handlers
// are registered ("generateAIResponse" then exists but serves model turns
// only), without them the callable does not exist at all.
class LocalBackendBridge {
 public:
  explicit LocalBackendBridge(bool handlers) {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    backend_ = backend::LocalBackend::open(config);
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    if (handlers) {
      foundation::registerLocalHandlers(backend_->localFunctions(), {.ollama = &ollama_,
                                                                      .defaultModel = "qwen3:8b",
                                                                      .database = &backend_->database(),
                                                                      .backend = backend_.get()});
    }
  }
  agent::ProviderBridge bridge() {
    return testing::bridgeOver(std::make_shared<foundation::CallableProviderTransport>(*gateway_));
  }
  // One callable through the gateway, as the app's tool box calls them.
  BackendCall call() {
    return [this](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return foundation::BackendCallable(*gateway_, name).call(payload, std::move(stop));
    };
  }
  std::size_t modelRequests() const { return server_.requests().size(); }

 private:
  corvane::testing::TempDir dir_;
  corvane::testing::LoopbackServer server_;
  agent::OllamaClient ollama_{server_.baseUrl()};
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
};

ServerBridgedTools::Tool toolNamed(const std::string& name) {
  if (name == "app_help_search") return ServerBridgedTools::appHelpSearchTool();
  if (name == "search_documents") return ServerBridgedTools::searchDocumentsTool({"notes.pdf"});
  if (name == "generate_images") return ServerBridgedTools::imageTool({});
  return ServerBridgedTools::bridgedTool(name);
}

class UnservedToolTest : public ::testing::TestWithParam<std::tuple<bool, UnservedTool>> {};

TEST_P(UnservedToolTest, FailsAtOnceWithTheToolsClearText) {
  const auto& [handlers, tool] = GetParam();
  LocalBackendBridge backend(handlers);
  testing::ContextFixture fixture(backend.bridge());
  try {
    toolNamed(tool.name)->run(JSONValue::parse(tool.arguments), fixture.context());
    ADD_FAILURE() << "no failure";
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), std::string("De tool ") + tool.name + " is niet beschikbaar op deze server.");
  }
  EXPECT_EQ(backend.modelRequests(), 0u);
  EXPECT_TRUE(fixture.events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, UnservedToolTest,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(UnservedTool{"app_help_search", R"({"query":"Waar staan mijn klassen?"})"},
                          UnservedTool{"search_documents", R"({"searchMode":"search","query":"breuken"})"},
                          UnservedTool{"wolfram_alpha", R"({"input":"2+2"})"},
                          UnservedTool{"get_weather", R"({"location":"Utrecht"})"},
                          UnservedTool{"internet_search", R"({"query":"kaas"})"},
                          UnservedTool{"generate_images",
                                       R"({"prompt":"a cat","mode":"generate","imageSource":"auto",)"
                                       R"("orientation":"square","imageSelection":"both"})"})),
    [](const ::testing::TestParamInfo<std::tuple<bool, UnservedTool>>& param) {
      return std::string(std::get<1>(param.param).name) + (std::get<0>(param.param) ? "_WithHandlers" : "_Bare");
    });

class UnservedMicrosoftTool : public ::testing::TestWithParam<bool> {};

// The embedded backend serves no Microsoft connector: the capability request
// fails at once, so a run gets no Microsoft tool, and a tool call made
// anyway (a tool kept from an earlier answer) fails at once with its clear
// text.
TEST_P(UnservedMicrosoftTool, FailsAtOnceThroughTheGateway) {
  LocalBackendBridge backend(GetParam());
  MicrosoftCapabilityCache cache;
  auto microsoft = std::make_shared<CallableMicrosoftBackend>("u-1", backend.call(), cache);
  EXPECT_TRUE(ConnectorTools::microsoftTools({"outlook_email", "sharepoint"}, microsoft).empty());
  try {
    microsoft->execute({"outlook_email"}, "outlook_read_email", JSONValue::object({{"messageId", "m1"}}), {});
    ADD_FAILURE() << "no failure";
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "De tool outlook_read_email is niet beschikbaar op deze server.");
  }
  EXPECT_EQ(backend.modelRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, UnservedMicrosoftTool, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "WithHandlers" : "Bare");
                         });

}  // namespace
}  // namespace corvane::integrations
