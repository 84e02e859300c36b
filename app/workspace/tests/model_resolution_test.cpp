/*
 * Checks which model a chat gets, how a local Ollama model is described, and how tool settings are
 * merged. Two helpers build cloud and local models, which the resolution test puts into one
 * ModelInputs. That test changes the same inputs step by step, so each expectation rests on what
 * the earlier lines left there and the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "workspace/model_resolution.h"

namespace corvane::workspace {
namespace {

using chatmodel::DesktopModel;

// The legacy names go only into the raw JSON, under profile.legacyIdentifiers, so a match on an
// old name has to come from there.
DesktopModel cloud(std::string id, std::vector<std::string> legacy = {}) {
  DesktopModel m;
  m.identifier = id;
  m.label = id;
  core::JSONValue list = core::JSONValue::array();
  for (const auto& name : legacy) list.push_back(name);
  m.raw = core::JSONValue::object({{"identifier", id}, {"profile", core::JSONValue::object({{"legacyIdentifiers", list}})}});
  return m;
}

// The fourth value is true here; with false, as in the test below, the label gets the suffix "
// (geen tools)".
DesktopModel local(std::string name) { return localDesktopModel(agent::OllamaModelInfo{name, {}, {}, true, false, false, {}, false}); }

TEST(LocalModels, IdentityLabelAndInputBudget) {
  struct Case {
    std::optional<std::int64_t> context;
    std::int64_t budget;
  };
  // Not a plain clamp: 2048 and 16384 are kept and 128000 is cut to 32768, but 1024 gives 8192,
  // the same as an unknown context.
  for (const Case c : {Case{1024, 8192}, Case{std::nullopt, 8192}, Case{128000, 32768}, Case{16384, 16384}, Case{2048, 2048}}) {
    const auto model = localDesktopModel(agent::OllamaModelInfo{"llama3", {}, {}, false, false, false, c.context, false});
    EXPECT_EQ(model.maxInputTokens(), c.budget);
  }
  const auto model = localDesktopModel(agent::OllamaModelInfo{"llama3", {}, {}, false, false, false, {}, false});
  EXPECT_EQ(model.id(), "ollama:llama3");
  EXPECT_EQ(model.identifier, "llama3");
  EXPECT_EQ(model.label, "llama3 (geen tools)");
  EXPECT_EQ(model.provider, "Ollama");
  EXPECT_TRUE(model.isLocal);
  EXPECT_EQ(local("qwen").label, "qwen");
}

TEST(ModelResolution, RulesInOrder) {
  ModelInputs in;
  in.cloudModels = {cloud("gpt-a"), cloud("gpt-b", {"gpt-old"})};
  in.favouriteModel = "gpt-b";
  EXPECT_EQ(resolveModel(in, std::nullopt)->identifier, "gpt-b");  // new chat: favourite
  EXPECT_EQ(resolveModel(in, std::string("c1"))->identifier, "gpt-a");  // existing chat: first cloud model

  // A choice made for the new chat beats the favourite, even though "picked" is not among the
  // cloud models, and it does not spill over to the existing chat c1.
  in.modelChoice[kNewChatKey] = cloud("picked");
  EXPECT_EQ(resolveModel(in, std::nullopt)->identifier, "picked");
  EXPECT_EQ(resolveModel(in, std::string("c1"))->identifier, "gpt-a");

  in.chatModelIdentifiers["c1"] = "gpt-old";
  EXPECT_EQ(resolveModel(in, std::string("c1"))->identifier, "gpt-b");  // legacy identifier
  in.localModels = {local("gpt-old")};
  EXPECT_TRUE(resolveModel(in, std::string("c1"))->isLocal);  // a local model wins

  // Offline chats and offline mode never get a cloud model.
  in.localModels = {};
  // Two cloud models are still present, yet without a local model the result is empty.
  EXPECT_FALSE(resolveModel(in, std::string("offline-1")));
  // The preferred model stands second, so taking the first local model would fail here.
  in.localModels = {local("other"), local(kPreferredLocalModel)};
  EXPECT_EQ(resolveModel(in, std::string("offline-1"))->identifier, kPreferredLocalModel);
  in.localModels = {local("other")};
  in.offlineMode = true;
  // c2 has no stored model, so offline mode alone keeps the cloud models out.
  EXPECT_EQ(resolveModel(in, std::string("c2"))->identifier, "other");
}

// Keys of the submission win over those of the chat, and keys it does not name are kept: shell
// turns true while webSearch stays. The text compares in sorted key order. A missing or non-object
// value on either side counts as no settings.
TEST(ToolSettings, TheChatsSettingsCarryIntoEverySubmission) {
  const auto chat = core::JSONValue::parse(R"({"webSearch":true,"shell":false})");
  EXPECT_EQ(mergedToolSettings(chat, core::JSONValue::object()).jsonString(), R"({"shell":false,"webSearch":true})");
  EXPECT_EQ(mergedToolSettings(chat, core::JSONValue::parse(R"({"shell":true})")).jsonString(),
            R"({"shell":true,"webSearch":true})");
  EXPECT_EQ(mergedToolSettings(std::nullopt, core::JSONValue::object()).jsonString(), "{}");
  EXPECT_EQ(mergedToolSettings(core::JSONValue("x"), core::JSONValue()).jsonString(), "{}");
}

}  // namespace
}  // namespace corvane::workspace
