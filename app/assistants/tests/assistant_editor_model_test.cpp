// The assistant editor's model against the embedded backend with
// "manageAssistant" and "editAssistantWithAi" scripted: loading, the steps
// it shows, saving with the loaded revision, a revision conflict that keeps
// the draft, and the AI's proposal kept or undone.
#include <gtest/gtest.h>

#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "assistants/assistant_editor_model.h"
#include "assistants/assistants_model.h"
#include "assistants/tests/assistant_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "ui/l10n_bridge.h"

namespace corvane::assistants {
namespace {

using fixtures::kTenant;
using fixtures::kUid;

using backend::DocumentData;
using backend::DocumentValue;
using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// Looks a text up the way the model does, so expectations hold in whatever language is active.
QString localizedText(std::string_view key) { return QString::fromStdString(foundation::L10n::localized(key)); }

chatmodel::DesktopModel model(const char* id, const char* label, const char* provider) {
  chatmodel::DesktopModel m;
  m.identifier = id;
  m.label = label;
  m.provider = provider;
  return m;
}

// The provider is matched loosely: "Azure OpenAI" counts as OpenAI. A favourite that is no longer
// offered, "m-gone", is skipped, and with no models at all the result is empty even though a
// favourite is set.
TEST(DefaultModel, IsTheFavouriteElseTheFirstOpenAiModelElseTheFirst) {
  const std::vector<chatmodel::DesktopModel> models{model("m-mistral", "Mistral", "mistral"),
                                                    model("m-gpt", "GPT", "Azure OpenAI"),
                                                    model("m-claude", "Claude", "anthropic")};
  EXPECT_EQ(defaultModelIdentifier(models, "m-claude"), "m-claude");
  EXPECT_EQ(defaultModelIdentifier(models, "m-gone"), "m-gpt");
  EXPECT_EQ(defaultModelIdentifier({models[0], models[2]}, ""), "m-mistral");
  EXPECT_EQ(defaultModelIdentifier({}, "m-gpt"), "");
}

// An entry without an owner key is skipped, one with an empty owner is kept. An empty list means
// the backend answered that nothing is offered, while nullopt means there was no list in the
// answer.
TEST(OfferedOwnerships, ReadsTheOwnersOfTheAnswer) {
  const auto list = [](std::initializer_list<DocumentValue> items) { return DocumentValue(DocumentValue::Array(items)); };
  const auto owner = [](const char* o) { return DocumentValue(DocumentValue::Map{{"ownership", DocumentValue(o)}}); };
  EXPECT_EQ(offeredOwnerships({{"ownerships", list({owner("school"), owner("personal")})}}),
            (std::vector<std::string>{"school", "personal"}));
  EXPECT_EQ(offeredOwnerships({{"ownerships", list({DocumentValue(DocumentValue::Map{}), owner("")})}}),
            (std::vector<std::string>{""}));
  EXPECT_EQ(offeredOwnerships({{"ownerships", list({})}}), std::vector<std::string>{});
  EXPECT_EQ(offeredOwnerships({}), std::nullopt);
}

// Gives each test a signed-in user, a library model and two scripted functions. A test sets the
// answers or conflict flags, makes an editor, drives it, and then reads the recorded calls to see
// what was sent. Answers for loading have to be set before editor() is called, because it waits
// until loading is done.
class AssistantEditorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // The local backend makes its own token, so the sign-in needs no account set up beforehand.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(kUid));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    backend_->localFunctions().registerHandler(
        "manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex_);
          // Recorded before the answer is chosen, so a refused save is also found by
          // calls("save").
          calls_.push_back(data);
          const std::string action = data.string("action").value_or("");
          if (action == "editor") return editorAnswer_;
          // The conflict flag touches saving alone; an editor can still load while it is set.
          if (action == "save" && conflict_) throw FunctionsError(FunctionsErrorCode::aborted, "revision");
          if (action == "read-list") return JSONValue::object({{"records", JSONValue::array({})}});
          // An accepted save gets this empty object; the model has to manage without a new
          // revision in the answer.
          return JSONValue::object({});
        });
    backend_->localFunctions().registerHandler(
        "editAssistantWithAi", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex_);
          calls_.push_back(data);
          // Thrown after recording as well, with the same code as a refused save.
          if (aiConflict_) throw FunctionsError(FunctionsErrorCode::aborted, "revision");
          return aiAnswer_;
        });
    app::session::SignedInContext context;
    context.uid = kUid;
    context.tenant.tenant = kTenant;
    context.displayName = "Juf Anna";
    context.realRoles = {"medewerker"};
    context.session.schoolID = "s-1";
    context.session.profile = DocumentData{{"id", DocumentValue("m-7")}};
    AssistantsModel::Services libraryServices;
    libraryServices.backend = backend_.get();
    libraryServices.functions = gateway_.get();
    // Polling is switched off, so no repeated library calls run during a test.
    libraryServices.schedulePoll = [](std::function<void()>) {};
    library_ = std::make_unique<AssistantsModel>(context, libraryServices);
    // Kept so that editor() hands the editor the same user as the library has.
    context_ = context;
  }

  // Makes an editor and returns it once loaded. No item means a new record. The offered models
  // hold one from OpenAI in second place, which lets a test tell the default choice from simply
  // taking the first.
  std::unique_ptr<AssistantEditorModel> editor(std::optional<AssistantItem> item,
                                               AssistantEditorModel::Kind kind = AssistantEditorModel::Kind::assistant) {
    AssistantEditorModel::Services services;
    services.functions = gateway_.get();
    services.backend = backend_.get();
    services.context = context_;
    services.models = {model("m-mistral", "Mistral", "mistral"), model("m-gpt", "GPT", "openai")};
    services.library = library_.get();
    services.newId = [] { return std::string("0a1b2c3d-0000-4000-8000-000000000001"); };
    auto made = std::make_unique<AssistantEditorModel>(std::move(services), std::move(item), kind);
    made->load();
    // Expects rather than asserts, because an assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !made->loading(); }, 10000));
    return made;
  }

  // Returns copies made under the lock, so a test can look through them while further calls are
  // recorded.
  std::vector<JSONValue> calls(std::string_view action) {
    std::lock_guard lock(mutex_);
    std::vector<JSONValue> out;
    for (const auto& call : calls_)
      if (call.string("action") == action) out.push_back(call);
    return out;
  }

  // Chosen to be awkward: its model is not among the offered ones, its owner "board" is not in the
  // editor answer, and "gedeeldMetNamen" is a key the editor does not know. It has no visibility,
  // so it loads as "persoonlijk".
  static AssistantItem stored() {
    return {ItemKind::assistant, "rekenhulp-1",
            DocumentData{{"naam", DocumentValue("Rekenhulp")},
                         {"beschrijving", DocumentValue("Sommen")},
                         {"systeemPrompt", DocumentValue("Leg uit")},
                         {"model", DocumentValue("m-old")},
                         {"ownership", DocumentValue("board")},
                         {"gedeeldMetNamen", DocumentValue(DocumentValue::Array{DocumentValue("Bram")})}}};
  }

  // These three and the default model are enough for canSave().
  void fill(AssistantEditorModel& m) {
    m.set("name", QString("Rekenhulp"));
    m.set("summary", QString("Helpt met sommen"));
    m.set("systemPrompt", QString("Leg elke som stap voor stap uit."));
  }

  corvane::testing::TempDir dir_;
  // The gateway, library and editors refer to this backend. Members are destroyed in reverse
  // order, so it has to stay declared before them.
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  std::unique_ptr<AssistantsModel> library_;
  app::session::SignedInContext context_;
  std::mutex mutex_;
  std::vector<JSONValue> calls_;
  // "school" is listed first on purpose: it tells the first offered owner apart from "personal",
  // the default of a new assistant.
  JSONValue editorAnswer_ = JSONValue::object(
      {{"ownerships", JSONValue::array({JSONValue::object({{"ownership", "school"}}),
                                        JSONValue::object({{"ownership", "personal"}})})},
       {"revision", "rev-1"}});
  JSONValue aiAnswer_;
  bool conflict_ = false;
  bool aiConflict_ = false;
};

TEST_F(AssistantEditorModelTest, LoadsANewAssistantWithTheOwnersTheBackendAllows) {
  auto m = editor(std::nullopt);
  const auto asked = calls("editor");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].string("type"), "assistent");
  EXPECT_EQ(asked[0].string("schoolId"), "s-1");
  // No id is sent for a new assistant, not an empty one.
  EXPECT_EQ(asked[0].member("id"), nullptr);
  EXPECT_EQ(m->ownerships(), (QStringList{"school", "personal"}));
  EXPECT_EQ(m->revision(), "rev-1");
  // Offered second, yet kept, because a default that is allowed is not replaced by the first in
  // the list.
  EXPECT_EQ(m->draft().ownership, "personal");
  EXPECT_EQ(m->draft().visibility, "openbaar");
  // The first OpenAI model, the favourite being none.
  EXPECT_EQ(m->draft().model, "m-gpt");
  EXPECT_EQ(m->title(), localizedText("SHARED.NAVIGATION.NIEUWE_ASSISTENT"));
  // A new assistant has no AI edit.
  EXPECT_EQ(m->steps(), (QStringList{"purpose", "instructions", "options", "model", "permissions", "ownership",
                                     "tools", "closing"}));
  EXPECT_FALSE(m->canSave());
  // Problems are grouped by step, so the page can mark its fields; the purpose step has two.
  EXPECT_EQ(m->problems().value("purpose").toStringList(), (QStringList{"name", "summary"}));
}

TEST_F(AssistantEditorModelTest, AStoredAssistantKeepsItsModelAndTakesAnAllowedOwner) {
  auto m = editor(stored());
  EXPECT_EQ(calls("editor").at(0).string("id"), "rekenhulp-1");
  EXPECT_EQ(m->draft().model, "m-old");
  // "board" is not offered: the first offered owner.
  EXPECT_EQ(m->draft().ownership, "school");
  // The stored model is offered after the list.
  const QVariantList rows = m->modelRows();
  // Two offered models and the stored one.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows.last().toMap().value("identifier"), "m-old");
  m->set("model", QString("m-gpt"));
  // Once another model is chosen, the stored one is no longer offered.
  EXPECT_EQ(m->modelRows().size(), 2);
  EXPECT_TRUE(m->steps().contains("aiEdit"));
  // The voice switch takes the model, permissions and AI edit away.
  m->set("voice", true);
  EXPECT_EQ(m->steps(), (QStringList{"purpose", "instructions", "options", "ownership", "tools", "closing"}));
}

TEST_F(AssistantEditorModelTest, AFailedEditorCallKeepsTheStoredOwnerAndSendsNoRevision) {
  // The failure comes as an answer with an "error" key, not as an exception. It has to be set
  // before the editor is made.
  editorAnswer_ = JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
  auto m = editor(stored());
  EXPECT_EQ(m->ownerships(), QStringList{"personal"});
  // "personal" is merely the fallback list here. The stored owner is not replaced by it, as that
  // would change the owner on the next save without the user asking. Loading also reports no
  // error.
  EXPECT_EQ(m->draft().ownership, "board");
  EXPECT_TRUE(m->revision().isEmpty());
  EXPECT_TRUE(m->error().isEmpty());
}

TEST_F(AssistantEditorModelTest, ANewAssistantIsSavedAnnouncedAndTheEditorCloses) {
  auto m = editor(std::nullopt);
  fill(*m);
  // The switch is on or off for the user; what is sent for a new record is "auto".
  m->setTool("internet_search", true);
  ASSERT_TRUE(m->canSave());
  // The spy has to exist before the save, or it could miss the signal.
  QSignalSpy saved(m.get(), &AssistantEditorModel::saved);
  m->save();
  // The flag is set within save() itself, before the answer arrives, which gives the page
  // something to block a second save on.
  EXPECT_TRUE(m->saving());
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000)) << m->error().toStdString();
  EXPECT_FALSE(m->saving());
  const auto sent = calls("save");
  ASSERT_EQ(sent.size(), 1u);
  const JSONValue* record = sent[0].member("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->string("id"), "0a1b2c3d-0000-4000-8000-000000000001");
  EXPECT_EQ(record->string("naam"), "Rekenhulp");
  // Tells the backend that the record should not exist yet; an update leaves the key out.
  EXPECT_EQ(record->flag("expectNew"), true);
  EXPECT_EQ(record->member("toolSettings")->string("internet_search"), "auto");
  EXPECT_EQ(sent[0].string("status"), "publish");
  EXPECT_EQ(sent[0].flag("clearExpiry"), false);
  // A new record holds the save to no revision.
  EXPECT_EQ(sent[0].member("expectedRevision"), nullptr);
  EXPECT_EQ(library_->notice(), localizedText("MESSAGES.ASSISTANT_CREATED"));
}

TEST_F(AssistantEditorModelTest, ARevisionConflictKeepsTheDraftAndSaysSo) {
  conflict_ = true;
  auto m = editor(stored());
  m->set("systemPrompt", QString("Nieuwe instructies"));
  QSignalSpy saved(m.get(), &AssistantEditorModel::saved);
  m->save();
  // Waits for the end of saving and not for the signal, which must not come here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->saving(); }, 10000));
  EXPECT_EQ(saved.count(), 0);
  EXPECT_EQ(m->error(), localizedText("ASSISTANTS.AI_EDIT.CONFLICT"));
  // The user's text survives the refusal and can be saved again.
  EXPECT_EQ(m->draft().systemPrompt, "Nieuwe instructies");
  const auto sent = calls("save");
  ASSERT_EQ(sent.size(), 1u);
  // The revision from loading goes along, so the backend can refuse when the record has changed
  // since.
  EXPECT_EQ(sent[0].string("expectedRevision"), "rev-1");
  EXPECT_EQ(sent[0].member("record")->member("expectNew"), nullptr);
  // Keys the editor does not know travel back.
  EXPECT_EQ(sent[0].member("record")->member("gedeeldMetNamen")->arrayValue()->size(), 1u);
  EXPECT_TRUE(library_->notice().isEmpty());

  // Saving again clears the error and may go through.
  conflict_ = false;
  m->save();
  // Checked before waiting: the old error goes away at the start of the new attempt, not at its
  // end.
  EXPECT_TRUE(m->error().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000));
  // An update is announced with another text than a new assistant.
  EXPECT_EQ(library_->notice(), localizedText("APP_MESSAGES.M_6D25C2BFEFB9"));
}

TEST_F(AssistantEditorModelTest, TheAiProposalIsKeptOrUndone) {
  // The proposal uses the record's own keys and holds one text; fields it leaves out must stay as
  // they are. The visibility comes apart from it, under "settings".
  aiAnswer_ = JSONValue::object({{"proposed", JSONValue::object({{"systeemPrompt", "Leg het uit als aan een kind."}})},
                                 {"settings", JSONValue::object({{"zichtbaarheid", "persoonlijk"}})},
                                 {"revision", "rev-2"},
                                 {"explanation", "Eenvoudiger gemaakt."}});
  auto m = editor(stored());
  // An unsaved edit made before the request. It has to be sent as the current text, and it has to
  // survive both the proposal and the undo.
  m->set("name", QString("Rekenhulp 2"));
  m->requestAiEdit("  Maak het eenvoudiger \n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  const auto asked = calls("propose");
  ASSERT_EQ(asked.size(), 1u);
  // The request is trimmed at both ends before it is sent.
  EXPECT_EQ(asked[0].string("prompt"), "Maak het eenvoudiger");
  EXPECT_EQ(asked[0].string("revision"), "rev-1");
  EXPECT_EQ(asked[0].member("current")->string("naam"), "Rekenhulp 2");
  EXPECT_EQ(asked[0].member("currentSettings")->string("zichtbaarheid"), "persoonlijk");
  // Only what was proposed changes.
  EXPECT_EQ(m->draft().systemPrompt, "Leg het uit als aan een kind.");
  EXPECT_EQ(m->draft().name, "Rekenhulp 2");
  EXPECT_EQ(m->draft().visibility, "persoonlijk");
  EXPECT_EQ(m->revision(), "rev-2");
  EXPECT_EQ(m->aiExplanation(), "Eenvoudiger gemaakt.");
  EXPECT_TRUE(m->aiPending());
  // One entry for the user's request and one for the answer.
  ASSERT_EQ(m->aiHistory().size(), 2u);
  EXPECT_EQ(m->aiHistory()[0], (std::pair<std::string, std::string>{"user", "Maak het eenvoudiger"}));

  // Undone: the texts go back; the record's revision stays the newest.
  m->discardAiEdit();
  EXPECT_FALSE(m->aiPending());
  EXPECT_EQ(m->draft().systemPrompt, "Leg uit");
  EXPECT_EQ(m->draft().name, "Rekenhulp 2");
  EXPECT_EQ(m->revision(), "rev-2");

  // Kept: the proposal stays and the next request carries the history.
  m->requestAiEdit("Nog eens");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  m->acceptAiEdit();
  EXPECT_FALSE(m->aiPending());
  EXPECT_EQ(m->draft().systemPrompt, "Leg het uit als aan een kind.");
  // The two entries of the first request are still there, so undoing a proposal does not erase the
  // conversation.
  EXPECT_EQ(calls("propose").at(1).member("history")->arrayValue()->size(), 2u);
  EXPECT_EQ(calls("propose").at(1).string("revision"), "rev-2");
}

TEST_F(AssistantEditorModelTest, AnAiConflictIsShownAndChangesNothing) {
  aiConflict_ = true;
  auto m = editor(stored());
  // A full copy, so a change to any field the draft compares would show.
  const AssistantDraft before = m->draft();
  m->requestAiEdit("Maak het korter");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(m->error(), localizedText("ASSISTANTS.AI_EDIT.CONFLICT"));
  EXPECT_EQ(m->draft(), before);
  EXPECT_FALSE(m->aiPending());
  // A refused request leaves no entry behind, and a later one starts with a clean history.
  EXPECT_TRUE(m->aiHistory().empty());
  // A blank request is not sent; a new record has no AI edit.
  m->requestAiEdit(" \n ");
  EXPECT_FALSE(m->aiBusy());
}

// The counts pin the lists, so adding or removing a choice means changing the number here.
TEST_F(AssistantEditorModelTest, TheVoiceChoicesComeFromTheirList) {
  auto m = editor(std::nullopt);
  const QVariantMap options = m->voiceOptions();
  EXPECT_EQ(options.value("voiceModels").toList().size(), 3);
  EXPECT_EQ(options.value("languages").toList().size(), 29);
  EXPECT_EQ(options.value("geminiVoices").toList().size(), 28);
  EXPECT_EQ(options.value("geminiLanguages").toList().size(), 24);
  const QVariantList voices = options.value("realtimeVoices").toList();
  ASSERT_EQ(voices.size(), 6);
  // The first choice is the default voice, stored as an empty text. Its label is translated, while
  // the voices after it go by their own names.
  EXPECT_EQ(voices[0].toMap().value("value"), "");
  EXPECT_EQ(voices[0].toMap().value("label"), localizedText("DIALOGS.CHATBOT_FORM.VOICE_DEFAULT"));
  EXPECT_EQ(voices[1].toMap().value("label"), "Alloy");
}

TEST_F(AssistantEditorModelTest, TheLanguagesAreNamedInTheInterfaceLanguageAndFollowASwitch) {
  corvane::testing::TempDir dir;
  // The language choice is written to a temporary folder and does not touch real settings.
  foundation::SettingsStore settings{dir.path() / "language.json"};
  foundation::TranslationCatalogs catalogs{foundation::resourcesFolder(), "Velmora"};
  // No system languages are given, so the outcome does not depend on the machine; the interface
  // then starts in Dutch.
  foundation::L10n l10n{settings, catalogs, [] { return foundation::SystemLanguages{}; }};
  app::L10nBridge bridge{l10n};
  // Both have to be in place before the editor is made, because its labels and its signal depend
  // on them.
  foundation::L10n::setShared(&l10n);
  app::L10nBridge::setInstance(&bridge);
  auto m = editor(std::nullopt);
  // Asks for the options anew each time, so labels kept from the previous language would be
  // noticed. An unknown code gives an empty text.
  const auto labelOf = [&](const char* code) {
    for (const auto& entry : m->voiceOptions().value("languages").toList())
      if (entry.toMap().value("value").toString() == code) return entry.toMap().value("label").toString();
    return QString();
  };
  EXPECT_EQ(labelOf("nl"), "Nederlands");
  EXPECT_EQ(labelOf("de"), "Duits");
  QSignalSpy changed(m.get(), &AssistantEditorModel::voiceOptionsChanged);
  // The names follow each language's own spelling, such as lower case in French.
  const struct {
    const char* language;
    const char* dutch;
    const char* german;
  } cases[] = {{"en", "Dutch", "German"}, {"de", "Niederländisch", "Deutsch"}, {"fr", "néerlandais", "allemand"}};
  for (const auto& c : cases) {
    l10n.setLanguage(c.language);
    // The language is set first and announced second, so whoever reacts to the announcement
    // already reads the new one.
    bridge.notifyLanguageChanged();
    EXPECT_EQ(labelOf("nl"), c.dutch) << c.language;
    EXPECT_EQ(labelOf("de"), c.german) << c.language;
  }
  // One signal for each of the three switches.
  EXPECT_EQ(changed.count(), 3);
  // Both point at locals of this test. They are cleared before those go out of scope, or later
  // tests would use objects that no longer exist.
  app::L10nBridge::setInstance(nullptr);
  foundation::L10n::setShared(nullptr);
}

// A role has no owner or permissions to ask about, so loading finishes without an "editor" call
// and the steps for them are left out. The voice switch is ignored.
TEST_F(AssistantEditorModelTest, ARoleHasItsOwnStepsAndNoBackendCall) {
  auto m = editor(std::nullopt, AssistantEditorModel::Kind::role);
  EXPECT_TRUE(calls("editor").empty());
  EXPECT_EQ(m->steps(), (QStringList{"purpose", "instructions", "options", "model", "tools"}));
  m->set("voice", true);
  EXPECT_FALSE(m->draft().voice);
}

}  // namespace
}  // namespace corvane::assistants
