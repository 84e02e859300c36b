// The model catalogue end to end: the shipped script and fixture scripts run
// on QJSEngine, read back through the native side.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

#include <QFile>

#include "chatmodel/catalog_resources.h"
#include "chatmodel/model_catalog.h"

namespace corvane::chatmodel {
namespace {

using core::JSONValue;

// Order and duplicates are kept, so comparing the result with a literal vector checks the sequence
// of the catalogue as well as its members.
std::vector<std::string> ids(const std::vector<DesktopModel>& models) {
  std::vector<std::string> out;
  for (const auto& m : models) out.push_back(m.identifier);
  return out;
}

// A member of staff: the student rules must not apply to these claims. The fixture script below
// also echoes the uid, which is why labels there end in "u1".
const JSONValue kClaims = JSONValue::object({{"uid", "u1"}, {"roles", JSONValue::array({"medewerker"})}});

// Chat models are checked by property, so that list can grow freely. Image and ttsm models are
// compared exactly and in order, so a change to either in the shipped script must be made here
// too.
TEST(ShippedModelCatalog, ListsEachKind) {
  ModelCatalog& catalog = ModelCatalog::shared();
  const auto chat = catalog.configuredModels(std::nullopt, kClaims);
  ASSERT_FALSE(chat.empty());
  for (const auto& m : chat) {
    EXPECT_FALSE(m.isLocal);
    EXPECT_FALSE(m.label.empty());
    EXPECT_TRUE(m.maxInputTokens().has_value()) << m.identifier;
  }
  const auto images = catalog.configuredImageModels(std::nullopt, kClaims);
  EXPECT_EQ(ids(images), (std::vector<std::string>{"gpt-image-1", "imagen-4", "flux-pro"}));
  EXPECT_EQ(ids(catalog.configuredTtsmModels(std::nullopt, kClaims)), (std::vector<std::string>{"gpt-4o-mini-tts"}));
}

// The app makes the shared catalogue on a thread of its own as it starts
// (the script engine's set-up is long) and asks it on the GUI thread: made
// on another thread, and gone on this one, it answers as one made here.
TEST(ShippedModelCatalog, MadeOnAnotherThreadAnswersThisOne) {
  QFile file(QString::fromLatin1(ModelCatalog::kResource));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(file.readAll());
  const JSONValue config = JSONValue::parse(R"({"disabledProviders": ["openai"]})");
  std::unique_ptr<ModelCatalog> elsewhere;
  // The join ends the same statement, so the pointer is set and the making thread has finished
  // before the catalogue is first asked.
  std::thread([&] { elsewhere = std::make_unique<ModelCatalog>(script); }).join();
  ModelCatalog here(script);
  // Both paths are compared, no configuration and one that disables a provider. Agreement alone
  // would also hold for two empty lists, hence the separate check that something was listed.
  for (const std::optional<JSONValue>& asked : {std::optional<JSONValue>(), std::optional<JSONValue>(config)}) {
    const auto models = ids(elsewhere->configuredModels(asked, kClaims));
    EXPECT_FALSE(models.empty());
    EXPECT_EQ(models, ids(here.configuredModels(asked, kClaims)));
  }
  // Destroyed on a thread other than the one that made it, while a second catalogue is alive: the
  // survivor must still answer.
  elsewhere.reset();
  EXPECT_FALSE(here.configuredModels(std::nullopt, kClaims).empty());
}

TEST(ShippedModelCatalog, ConfigurationAndStudentRules) {
  ModelCatalog& catalog = ModelCatalog::shared();
  // One configuration carries three rules. Staff lose the openai models and see the default moved
  // to the front; the student list has no effect on them, but cuts the student's answer to exactly
  // one model.
  const JSONValue config = JSONValue::parse(R"({"disabledProviders": ["openai"], "defaultModel": "gemini-2.5-flash",
    "students": {"enabledModels": ["claude-haiku-4-5"]}})");
  const auto staff = ids(catalog.configuredModels(config, kClaims));
  EXPECT_EQ(staff.front(), "gemini-2.5-flash");
  EXPECT_EQ(std::count(staff.begin(), staff.end(), "gpt-5.1"), 0);
  const JSONValue student = JSONValue::object({{"role", "leerling"}});
  EXPECT_EQ(ids(catalog.configuredModels(config, student)), (std::vector<std::string>{"claude-haiku-4-5"}));
}

TEST(ShippedModelCatalog, ReasoningOptionsAndImageInput) {
  ModelCatalog& catalog = ModelCatalog::shared();
  const auto chat = catalog.configuredModels(std::nullopt, kClaims);
  const auto gpt = DesktopModel::matching("gpt-5.1", chat);
  ASSERT_TRUE(gpt);
  EXPECT_EQ(catalog.reasoningOptions(*gpt), (std::vector<std::string>{"minimal", "low", "medium", "high"}));
  const auto haiku = DesktopModel::matching("claude-haiku-4-5", chat);
  EXPECT_TRUE(catalog.reasoningOptions(*haiku).empty());
  // The identifier equals that of the cloud model which has four options above, yet the list is
  // empty: being local decides, not the name.
  EXPECT_TRUE(catalog.reasoningOptions(DesktopModel::local("gpt-5.1")).empty());
  const auto mistral = DesktopModel::matching("mistral-large-latest", chat);
  EXPECT_FALSE(mistral->supportsImageInput());
  EXPECT_TRUE(gpt->supportsImageInput());
}

TEST(ShippedModelCatalog, MatchesLegacyIdentifiers) {
  const auto chat = ModelCatalog::shared().configuredModels(std::nullopt, kClaims);
  const auto old = DesktopModel::matching("gpt-4o", chat);
  ASSERT_TRUE(old);
  // The result is the current catalogue entry, not one carrying the old name that was asked for,
  // so callers should go on with the returned identifier.
  EXPECT_EQ(old->identifier, "gpt-5.1");
  EXPECT_FALSE(DesktopModel::matching("nothing-like-it", chat));
}

TEST(ShippedCatalogues, ResourcesDecode) {
  EXPECT_FALSE(loadChatCatalog().models.empty());
  EXPECT_TRUE(loadSettingsCatalog().has_value());
}

// A script that exercises the native reading rules.
const char* kFixture = R"(
var AIModels = {
  configured: function (config, kind, claims, flag) {
    return [
      { identifier: "a", label: "A label" },
      { identifier: "b", titel: 5, label: "B label" },
      { identifier: 7, titel: "dropped" },
      { identifier: "c", titel: "C", bedrijf: "MISTRAL", profile: { imageInputs: true, maxInputTokens: 128000.9 } },
      { identifier: "d", profile: { maxInputTokens: 1e30, legacyIdentifiers: ["old", 3] } },
      { identifier: "d", titel: "duplicate" },
      { identifier: config === null ? "config-null" : "config-" + typeof config,
        titel: kind + ":" + flag + ":" + claims.uid },
      { identifier: "sandbox", titel: typeof XMLHttpRequest + "/" + typeof require + "/" + typeof Qt + "/" + typeof console }
    ];
  },
  reasoningOptions: function (model) { return ["low", 3, model.identifier]; }
};
)";

TEST(ModelCatalogScript, NativeReadingRules) {
  ModelCatalog catalog{QString::fromUtf8(kFixture)};
  const auto chat = catalog.configuredModels(std::nullopt, kClaims);
  // Eight entries go in and seven come out. The numeric identifier 7 is dropped, so later indexes
  // shift and chat[2] is "c". Both "d" entries stay, as duplicates are not merged, and
  // "config-null" shows that an absent configuration reaches the script as null.
  EXPECT_EQ(ids(chat), (std::vector<std::string>{"a", "b", "c", "d", "d", "config-null", "sandbox"}));
  EXPECT_EQ(chat[0].label, "A label");
  // A titel of the wrong type counts as absent: 5 is not turned into "5", and the label field is
  // used instead.
  EXPECT_EQ(chat[1].label, "B label");
  EXPECT_EQ(chat[2].provider, "MISTRAL");
  // The profile of "c" says imageInputs is true and the answer is still no, while "d", with
  // neither that flag nor a bedrijf, gets yes. The flag in the profile therefore does not settle
  // it.
  EXPECT_FALSE(chat[2].supportsImageInput());
  // A fraction is cut off, not rounded: 128000.9 gives 128000. The 1e30 of "d" lies far beyond a
  // 64-bit integer (about 9.2e18) and must give no value instead of an overflowing conversion.
  EXPECT_EQ(chat[2].maxInputTokens(), std::optional<std::int64_t>(128000));
  EXPECT_EQ(chat[3].maxInputTokens(), std::nullopt);
  EXPECT_TRUE(chat[3].supportsImageInput());
  // Equality looks past the identifier: both are "d", but their titles and profiles differ.
  EXPECT_NE(chat[3], chat[4]);
  EXPECT_EQ(chat[5].label, "llm:true:u1");
  // The script runs in a bare engine: none of these four globals may exist. Installing an engine
  // extension such as the console would change this label.
  EXPECT_EQ(chat[6].label, "undefined/undefined/undefined/undefined");
  // The number 3 beside "old" in the legacy list is passed over and does not spoil the match.
  EXPECT_EQ(DesktopModel::matching("old", chat)->identifier, "d");

  const auto images = catalog.configuredImageModels(JSONValue::object(), kClaims);
  // Unlike chat models, image models do not use the label field: "A label" is ignored and the
  // identifier stands in for the missing titel.
  EXPECT_EQ(images[0].label, "a");
  EXPECT_EQ(images[1].label, "b");
  // An empty configuration is passed on as an object, so the script can tell it from no
  // configuration at all.
  EXPECT_EQ(images[5].identifier, "config-object");
  EXPECT_EQ(images[5].label, "ttim:true:u1");
  EXPECT_EQ(catalog.reasoningOptions(chat[0]), (std::vector<std::string>{"low", "a"}));
}

TEST(ModelCatalogScript, FailuresGiveEmptyResults) {
  // In order: no script, a syntax error, no AIModels, a throwing function, results or members of
  // the wrong type, and null or a bare string where an array is due. None may throw into the
  // caller.
  const std::optional<QString> scripts[] = {
      std::nullopt,
      QStringLiteral("this is not javascript {"),
      QStringLiteral("var Other = {};"),
      QStringLiteral("var AIModels = { configured: function () { throw new Error('x'); } };"),
      QStringLiteral("var AIModels = { configured: function () { return { identifier: 'x' }; }, reasoningOptions: 3 };"),
      QStringLiteral("var AIModels = { configured: function () { return null; }, reasoningOptions: function () { return 'low'; } };"),
  };
  for (const auto& script : scripts) {
    ModelCatalog catalog(script);
    EXPECT_TRUE(catalog.configuredModels(std::nullopt, kClaims).empty());
    EXPECT_TRUE(catalog.configuredImageModels(std::nullopt, kClaims).empty());
    EXPECT_TRUE(catalog.configuredTtsmModels(std::nullopt, kClaims).empty());
    // Has to be a cloud model: a local one gets an empty list even from a working script and would
    // prove nothing here.
    DesktopModel cloud;
    cloud.identifier = "x";
    EXPECT_TRUE(catalog.reasoningOptions(cloud).empty());
  }
}

// The app prepares the signed-in user's chat models on the catalogue's
// thread while it builds the window: the first call for each takes the
// prepared answer, later calls and other arguments ask the script.
TEST(ModelCatalogScript, PreparedAnswersAreTakenByTheFirstCallOnly) {
  // Both functions raise the same counter, so the number in an answer tells which call into the
  // script produced it.
  ModelCatalog catalog(QStringLiteral(
      "var calls = 0; var AIModels = {"
      " configured: function (c, kind, claims) { calls += 1;"
      "   return [{ identifier: claims.uid, titel: String(calls) }]; },"
      " reasoningOptions: function (m) { calls += 1; return [m.identifier + '-' + calls]; } };"));
  const JSONValue mine = JSONValue::object({{"uid", "u1"}});
  // Preparing uses up calls 1 and 2, the models and then the reasoning options of the model found.
  // The repeated questions below therefore get 3 and 4, and the next preparation starts at 5.
  catalog.prepareChatModels(std::nullopt, mine);
  const auto models = catalog.configuredModels(std::nullopt, mine);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].label, "1");  // prepared: the script's first call
  EXPECT_EQ(catalog.reasoningOptions(models[0]), (std::vector<std::string>{"u1-2"}));
  // Taken: the script answers again.
  EXPECT_EQ(catalog.configuredModels(std::nullopt, mine).at(0).label, "3");
  EXPECT_EQ(catalog.reasoningOptions(models[0]), (std::vector<std::string>{"u1-4"}));
  // Other claims, another kind or another configuration were not prepared:
  // each asks the script (the choices' preparation may run in between).
  catalog.prepareChatModels(std::nullopt, mine);
  EXPECT_EQ(catalog.configuredModels(std::nullopt, mine).at(0).label, "5");
  // Exact numbers cannot be expected, as the pending options call may take any place among these
  // three. What holds is that the labels differ and come after 5.
  const std::set<std::string> fresh = {
      catalog.configuredModels(std::nullopt, JSONValue::object({{"uid", "u2"}})).at(0).label,
      catalog.configuredImageModels(std::nullopt, mine).at(0).label,
      catalog.configuredModels(JSONValue::object(), mine).at(0).label};
  EXPECT_EQ(fresh.size(), 3u);
  // Compared as numbers, since as text "10" would sort before "5".
  for (const std::string& label : fresh) EXPECT_GT(std::stoi(label), 5) << label;
}

TEST(ModelCatalogScript, CallsFromManyThreadsAreSerialised) {
  // The script keeps a counter between calls: with calls serialised onto
  // one engine thread every caller sees a distinct value.
  ModelCatalog catalog(QStringLiteral(
      "var calls = 0; var AIModels = { configured: function (c, kind, claims) {"
      " calls += 1; return [{ identifier: claims.uid, titel: String(calls) }]; } };"));
  constexpr int kThreads = 8;
  constexpr int kCalls = 25;
  std::vector<std::vector<std::string>> labels(kThreads);
  {
    // The inner scope matters: each jthread joins when the vector is destroyed, so the labels are
    // read only after every caller is done. The outer vector keeps its size and each thread writes
    // to its own slot, so no lock is needed.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const JSONValue claims = JSONValue::object({{"uid", "u" + std::to_string(t)}});
        for (int i = 0; i < kCalls; ++i) {
          const auto models = catalog.configuredModels(std::nullopt, claims);
          // An answer meant for another thread is not recorded, so a mix-up shows later as a list
          // shorter than 25.
          if (models.size() == 1 && models[0].identifier == "u" + std::to_string(t)) labels[t].push_back(models[0].label);
        }
      });
    }
  }
  std::set<std::string> distinct;
  for (const auto& list : labels) {
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kCalls));
    distinct.insert(list.begin(), list.end());
  }
  // 8 threads times 25 calls must give 200 different numbers; two calls overlapping in the script
  // could repeat one and shrink the set.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kCalls));
}

TEST(DesktopModelValue, IdentityAndEquality) {
  DesktopModel cloud;
  cloud.identifier = "llama3";
  const DesktopModel local = DesktopModel::local("llama3", 8192);
  EXPECT_EQ(cloud.id(), "llama3");
  // The prefix keeps a local model apart from a cloud model of the same name wherever ids serve as
  // keys.
  EXPECT_EQ(local.id(), "ollama:llama3");
  EXPECT_EQ(local.maxInputTokens(), std::optional<std::int64_t>(8192));
  EXPECT_FALSE(local.supportsImageInput());
  DesktopModel other = cloud;
  // Only the raw JSON differs here, which is enough to make two models unequal.
  other.raw = JSONValue::object({{"identifier", "llama3"}});
  EXPECT_NE(cloud, other);
  EXPECT_EQ(std::hash<DesktopModel>{}(cloud), std::hash<DesktopModel>{}(DesktopModel(cloud)));
  // An exact match later in the list beats a legacy match earlier in it.
  DesktopModel legacy;
  legacy.identifier = "new";
  legacy.raw = JSONValue::parse(R"({"profile": {"legacyIdentifiers": ["llama3"]}})");
  EXPECT_EQ(DesktopModel::matching("llama3", {legacy, cloud})->identifier, "llama3");
}

}  // namespace
}  // namespace corvane::chatmodel
