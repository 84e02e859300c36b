// The settings model against the embedded backend: each preference group
// written to "accounts"/<uid> and read back, the notices, a refused write,
// one model per user and tenant, and the tenant's limits that lock choices.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include <QSignalSpy>
#include <QTest>

#include "chatmodel/catalog_resources.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/integrations/connectors/connector_tools.h"
#include "corvane/testing/gate.h"
#include "corvane/testing/temp_dir.h"
#include "settings/settings_host.h"
#include "settings/settings_model.h"

namespace corvane::settings {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// This id serves three purposes: it is the uid in context(), the document key under "accounts"
// that stored() reads, and the user given to FlamelinkStore. Tests that commit straight to that
// document rely on it being the one the model listens to.
constexpr const char* kUid = "anna";
// Fills both tenant fields of context() and names the tenant of the FlamelinkStore records, so
// limits and person records written by a test belong to the organisation the model looks in.
constexpr const char* kTenant = "school1";

// A database that passes everything on to the embedded one, but refuses
// writes while `refuse` is set (a lost connection, a rule that says no),
// and marks the snapshots it delivers as holding unconfirmed writes while
// `pending` is set.
class RefusingDatabase final : public backend::DocumentDatabase {
 public:
  // The two flags are held by reference, not copied, so a test can flip them after the model has
  // opened its database. They belong to the RefusingBackend that makes this object and have to
  // outlive it.
  RefusingDatabase(backend::DocumentDatabase& inner, const std::atomic<bool>& refuse, const std::atomic<bool>& pending)
      : inner_(inner), refuse_(refuse), pending_(pending) {}
  const std::string& name() const noexcept override { return inner_.name(); }
  // Reads pass through even while writes are refused. A model can therefore still load and listen,
  // and a test sees what a failed write alone does to it.
  backend::DocumentSnapshot get(const backend::DocumentPath& path, backend::Source source, std::stop_token stop) override {
    return inner_.get(path, source, stop);
  }
  backend::QuerySnapshot query(const backend::Query& query, backend::Source source, std::stop_token stop) override {
    return inner_.query(query, source, stop);
  }
  std::int64_t count(const backend::Query& query, std::stop_token stop) override { return inner_.count(query, stop); }
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    // Checked before the inner commit is reached, so a refused batch leaves the stored document as
    // it was. The refusal is an exception, not a CommitResult that reports a failure.
    refuseIfAsked();
    return inner_.commit(batch, stop);
  }
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override {
    // Thrown before the body is run, so a refused transaction has no effects from its callback
    // either.
    refuseIfAsked();
    return inner_.runTransaction(body, options, stop);
  }
  // Wraps the caller's listener in one that rewrites the metadata on the way through. The wrapper
  // captures `this` to reach the flag, so this database must live for as long as the registration
  // can deliver.
  backend::ListenerRegistration listenDocument(const backend::DocumentPath& path, backend::DocumentListener listener,
                                               backend::ListenErrorHandler onError) override {
    return inner_.listenDocument(
        path,
        [this, listener = std::move(listener)](const backend::DocumentSnapshot& snapshot) {
          // The snapshot arrives as const, so the mark goes on a copy and the inner database's own
          // snapshot is left alone.
          backend::DocumentSnapshot marked = snapshot;
          // The flag is read at delivery, not at registration: a test sets `pending` before the
          // commit whose snapshot it wants marked. The value is overwritten both ways, so with
          // `pending` false a snapshot is passed on as confirmed whatever the inner database said.
          marked.metadata.hasPendingWrites = pending_.load();
          listener(marked);
        },
        std::move(onError));
  }
  backend::ListenerRegistration listenQuery(const backend::Query& query, backend::QueryListener listener,
                                            backend::ListenErrorHandler onError) override {
    // Query snapshots are passed on unmarked; `pending` has an effect on document listeners alone.
    return inner_.listenQuery(query, std::move(listener), std::move(onError));
  }

 private:
  // Shared by commit() and runTransaction(), so both kinds of write fail in the same way, with the
  // `unavailable` code.
  void refuseIfAsked() const {
    if (refuse_) throw backend::BackendError(backend::BackendErrorCode::unavailable, "offline");
  }
  backend::DocumentDatabase& inner_;
  const std::atomic<bool>& refuse_;
  const std::atomic<bool>& pending_;
};

// Puts a RefusingDatabase in front of each database of another backend and hands out the rest of
// that backend directly. `refuse` therefore stops document writes, but not calls to functions,
// sign-in or storage. The inner backend is borrowed and must outlive this one.
class RefusingBackend final : public backend::Backend {
 public:
  explicit RefusingBackend(backend::Backend& inner) : inner_(inner) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override {
    // Held for the whole lookup and insert, so two threads asking for the same name at once get
    // one wrapper and not two.
    std::lock_guard lock(mutex_);
    // The map compares with std::less<>, which lets find() take the string_view as it is; a
    // std::string key is built just for a name that is new. As the map holds the wrappers by
    // pointer, a reference returned earlier stays valid when more names are added.
    auto it = databases_.find(name);
    if (it == databases_.end())
      it = databases_.emplace(std::string(name), std::make_unique<RefusingDatabase>(inner_.database(name), refuse, pending)).first;
    return *it->second;
  }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  backend::ObjectStorage& storage() override { return inner_.storage(); }

  // Atomic because the test thread flips it while a write may be checking it on another thread.
  // Public, so that a test can simply assign to it.
  std::atomic<bool> refuse{false};
  // Read by the document listeners at each delivery; setting it does not itself cause a new
  // snapshot.
  std::atomic<bool> pending{false};

 private:
  backend::Backend& inner_;
  std::mutex mutex_;
  // Declared after the flags, so it is destroyed before them: the wrappers in it hold references
  // to `refuse` and `pending`.
  std::map<std::string, std::unique_ptr<RefusingDatabase>, std::less<>> databases_;
};

// Builds a model entry whose label equals its identifier. `identifier` is used twice and so is
// copied, while `provider` is used once and moved.
chatmodel::DesktopModel model(std::string identifier, std::string provider) {
  chatmodel::DesktopModel m;
  m.identifier = identifier;
  m.label = identifier;
  m.provider = std::move(provider);
  return m;
}

// Gives each test a fresh embedded backend in its own folder, a refusing layer over it, and the
// services a model is built from. Models are given `refusing`, whereas stored() and the tests' own
// commits use `local`, so a test can write and check behind the model's back even while the
// model's writes are refused. The services capture `this`, so a model may not outlive the fixture.
class SettingsModelTest : public ::testing::Test {
 protected:
  // gtest constructs the fixture anew for each test, so a test starts without an account document.
  // The order matters: the folder exists before the backend opens in it, and the refusing layer
  // needs the open backend.
  SettingsModelTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "data";
    local = backend::LocalBackend::open(config);
    refusing = std::make_unique<RefusingBackend>(*local);
  }

  // Describes the signed-in user. Tests fill `tenantRecord` before they call this, since the
  // tenant's policies are handed over here.
  app::session::SignedInContext context(std::vector<std::string> roles = {"medewerker"}) const {
    app::session::SignedInContext c;
    c.uid = kUid;
    c.email = "Anna@Example.org";
    c.tenant.tenant = kTenant;
    c.tenant.tenantId = kTenant;
    c.realRoles = std::move(roles);
    c.session.tenant = tenantRecord;
    return c;
  }

  SettingsModel::Services services() {
    SettingsModel::Services s;
    s.backend = refusing.get();
    // Returns the key itself, followed by " name=value" for each parameter. A test can then
    // compare a notice exactly, including its parameters, such as "...
    // preference=DASHBOARD.ONBOARDING.TONE_LABEL", without depending on any translation.
    s.text = [](std::string_view key, const foundation::TextParams& params) {
      std::string out(key);
      for (const auto& [name, value] : params) out += " " + name + "=" + value;
      return out;
    };
    s.language = [this] { return language; };
    // Records the code in the fixture's `language` and reports the switch as done before
    // returning, so a test has no separate language load to wait for.
    s.setLanguage = [this](std::string_view code, std::function<void()> switched) {
      language = std::string(code);
      switched();
    };
    // Two text models and two image models, listed by kind. Anthropic has a text model but no
    // image model, which is what the "provider" case needs: choosing it must still end in an image
    // model from another provider. Any other kind gets an empty list.
    s.models = [](std::string_view kind, const std::optional<JSONValue>&, const JSONValue&) {
      if (kind == "llm") return std::vector{model("gpt-5.1", "OpenAI"), model("claude-sonnet-4-5", "Anthropic")};
      if (kind == "ttim") return std::vector{model("imagen-4", "Google"), model("gpt-image-1", "OpenAI")};
      return std::vector<chatmodel::DesktopModel>{};
    };
    s.catalog = chatmodel::loadSettingsCatalog();
    return s;
  }
  // The same, with the integration operations calling the local backend's
  // functions.
  SettingsModel::Services servicesCallingTheBackend() {
    auto s = services();
    // Goes to the local backend directly, past the refusing layer. A test can therefore let a
    // registration succeed while the document write after it fails. Handlers are looked up by
    // name, so a test registers the ones it expects to be called on local->localFunctions().
    s.call = [this](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return local->functions().call(name, payload, {}, stop);
    };
    return s;
  }

  // Builds a model for the given roles, by default a staff member. Each call gives a separate
  // model over the same document, which is how tests read back what another model wrote.
  std::unique_ptr<SettingsModel> make(std::vector<std::string> roles = {"medewerker"}) {
    return std::make_unique<SettingsModel>(context(std::move(roles)), services());
  }

  // The stored user settings document.
  JSONValue stored() {
    // Reads from the embedded database itself, so the result shows what was really stored and not
    // what the model believes. A document that does not exist gives a JSON null, which tests check
    // with isNull().
    const auto snapshot = local->database().get(backend::DocumentPath::fromSegments({"accounts", kUid}));
    return snapshot.exists() ? backend::documentDataToJSON(*snapshot.data) : JSONValue();
  }

  // Runs `action` and waits until its write has finished. A write still in
  // flight (its change can reach the listener before the write returns) is
  // waited out first.
  static void finish(SettingsModel& settings, const std::function<void()>& action) {
    // Waits first, and creates the spy after that, so the end signal of an earlier write is not
    // counted for this action. qWaitFor keeps the event loop running, which lets queued signals
    // arrive. A failed ASSERT_ here returns from this helper, not from the test that called it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.saving(); }, 10000));
    QSignalSpy saving(&settings, &SettingsModel::savingChanged);
    action();
    // Two signals are required, one for the start and one for the end. Checking `saving` alone
    // could pass before the write had begun. The consequence is that `action` must start a write:
    // one that starts nothing runs into the ten-second limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.saving() && saving.count() >= 2; }, 10000));
  }

  // The declaration order of these three matters: members are destroyed in reverse, so the
  // refusing layer goes first, then the backend it borrows, then the folder that backend keeps its
  // data in.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<RefusingBackend> refusing;
  // The organisation's own record, empty by default, meaning no policy and no offered connectors.
  // Changing it has to come before context() or make().
  backend::DocumentData tenantRecord;
  // Read and written by the language services, so a test can both choose the starting language and
  // see that a switch arrived.
  std::string language = "nl";
};

// Every connector type the settings offer, alone or in a suite, is one the
// run's connector tools serve: a type they do not know would be switched on
// and give the run nothing.
TEST(SettingsCatalogConnectors, EveryOfferedTypeHasTools) {
  const auto catalog = chatmodel::loadSettingsCatalog();
  ASSERT_TRUE(catalog.has_value());
  // The union of the two providers' connector types. merge() takes over the entries of the second
  // set, and a type present in both would simply stay in once.
  std::set<std::string> served = integrations::ConnectorTools::googleConnectors();
  served.merge(integrations::ConnectorTools::microsoftConnectors());
  // Without this an empty catalog would make the loop below pass without checking anything.
  ASSERT_FALSE(catalog->connectors.empty());
  for (const auto& connector : catalog->connectors) EXPECT_TRUE(served.contains(connector.type)) << connector.type;
  for (const auto& suite : catalog->suites) {
    // The suites are checked on their own, because a suite names its types itself and could hold
    // one that the connector list does not have.
    for (const auto& type : suite.connectorTypes) EXPECT_TRUE(served.contains(type)) << suite.id << ": " << type;
  }
}

TEST_F(SettingsModelTest, EachPreferenceGroupIsWrittenToTheDocumentAndReadBack) {
  // One model runs through all the cases, so each case finds the document as the previous ones
  // left it. Several expected values depend on that, and moving or removing a case changes what
  // later ones should see.
  auto settings = make();
  struct Case {
    const char* name;
    std::function<void(SettingsModel&)> change;
    const char* notice;
    // Runs twice per case: against the model that made the change and against a second one that
    // only read the document. It may therefore look at state, but not at anything that exists in
    // the writing model alone.
    std::function<void(const JSONValue& document, const SettingsModel&)> check;
  };
  const std::vector<Case> cases{
      {"interface mode", [](SettingsModel& m) { m.setInterfaceMode("basic"); },
       "SETTINGS.SNACKBAR_MESSAGES.INTERFACE_MODE_CHANGED",
       [](const JSONValue& d, const SettingsModel& m) {
         EXPECT_EQ(d.string("interfaceMode"), "basic");
         EXPECT_EQ(m.interfaceMode(), "basic");
       }},
      {"voice support", [](SettingsModel& m) { m.setVoiceSupport(true); },
       "SETTINGS.SNACKBAR_MESSAGES.VOICE_SUPPORT_CHANGED",
       [](const JSONValue& d, const SettingsModel& m) {
         EXPECT_EQ(d.flag("heeftSpraakOndersteuning"), true);
         EXPECT_TRUE(m.voiceSupport());
       }},
      {"file notifications", [](SettingsModel& m) { m.setFileProcessingNotifications("altijd"); },
       "SETTINGS.SNACKBAR_MESSAGES.NOTIFICATION_SETTINGS_CHANGED",
       [](const JSONValue& d, const SettingsModel& m) {
         EXPECT_EQ(d.string("notificatieVerwerkingBestand"), "altijd");
         EXPECT_EQ(m.fileProcessingNotifications(), "altijd");
       }},
      {"voice chatbots", [](SettingsModel& m) { m.setDefaultSpraakChatbot("de", false); },
       "SETTINGS.SNACKBAR_MESSAGES.VOICE_CHATBOTS_UPDATED",
       [](const JSONValue& d, const SettingsModel& m) {
         // The list names the chatbots that are switched off, so passing false for "de" puts it
         // in.
         EXPECT_EQ(*d.member("disabledDefaultSpraakChatbots"), JSONValue::array({"de"}));
         EXPECT_EQ(m.disabledDefaultSpraakChatbots(), std::vector<std::string>{"de"});
       }},
      {"answer preference", [](SettingsModel& m) { m.choosePreference("antwoordToon", "zakelijk"); },
       "SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_UPDATED preference=DASHBOARD.ONBOARDING.TONE_LABEL",
       [](const JSONValue& d, const SettingsModel& m) {
         EXPECT_EQ(d.string("antwoordToon"), "zakelijk");
         // The test chose a tone and nothing else, yet the base style is expected in the document
         // with its default value as well: the choice also writes preferences the user left alone.
         EXPECT_EQ(d.string("antwoordBasisstijl"), "standaard");
         // The prompt sent along is derived from the preferences and stored next to them. The
         // default base style adds no sentence, so the formal tone is all there is.
         EXPECT_EQ(d.string("systeemPrompt"), "Gebruik een formele toon.");
         EXPECT_EQ(m.answerPreference("antwoordToon"), "zakelijk");
       }},
      {"additional prompt", [](SettingsModel& m) { m.saveAdditionalPrompt("  Antwoord in het Fries.\n"); },
       "SETTINGS.SNACKBAR_MESSAGES.SYSTEM_PROMPT_UPDATED",
       [](const JSONValue& d, const SettingsModel& m) {
         // The user's own text is stored exactly as typed, with its leading spaces and final
         // newline, so the editor shows it back unchanged.
         EXPECT_EQ(d.string("aanvullendeSysteemPrompt"), "  Antwoord in het Fries.\n");
         // In the composed prompt the same text is trimmed and put on a line after the tone's
         // sentence. The tone comes from the previous case and is still in the document.
         EXPECT_EQ(d.string("systeemPrompt"), "Gebruik een formele toon.\nAntwoord in het Fries.");
         EXPECT_EQ(m.additionalSystemPrompt(), "  Antwoord in het Fries.\n");
       }},
      // A preference chosen with the editor's unsaved text stores that text;
      // back to the default, the notice says so.
      {"preference with the editor's text",
       [](SettingsModel& m) { m.choosePreference("antwoordEmojis", "graag", QString("Kort graag. ")); },
       "SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_UPDATED preference=DASHBOARD.ONBOARDING.EMOJI_LABEL",
       [](const JSONValue& d, const SettingsModel&) {
         EXPECT_EQ(d.string("antwoordEmojis"), "graag");
         // The editor's text is the optional third argument. It replaces the Frisian sentence of
         // the case before and again keeps its trailing space.
         EXPECT_EQ(d.string("aanvullendeSysteemPrompt"), "Kort graag. ");
       }},
      {"preference back to the default", [](SettingsModel& m) { m.choosePreference("antwoordEmojis", "standaard"); },
       "SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_RESET preference=DASHBOARD.ONBOARDING.EMOJI_LABEL",
       [](const JSONValue& d, const SettingsModel&) {
         EXPECT_EQ(d.string("antwoordEmojis"), "standaard");
         EXPECT_EQ(d.string("aanvullendeSysteemPrompt"), "Kort graag. ");  // none given: the stored one stays
       }},
      {"provider", [](SettingsModel& m) { m.selectProvider("anthropic"); },
       "SETTINGS.SNACKBAR_MESSAGES.LANGUAGE_MODEL_CHANGED",
       [](const JSONValue& d, const SettingsModel& m) {
         EXPECT_EQ(d.string("favorietTaalProvider"), "anthropic");
         // Choosing a provider also chooses a model of it: "anthropic" leads to its one entry in
         // the text list.
         EXPECT_EQ(d.string("favorietTaalmodel"), "claude-sonnet-4-5");
         // The image choice is written in the same step. The chosen provider has no image model in
         // the list, so the first image model, from Google, is expected.
         EXPECT_EQ(d.string("favorietBeeldProvider"), "google");
         EXPECT_EQ(d.string("favorietBeeldmodel"), "imagen-4");
         EXPECT_EQ(m.favoriteTextProviderText(), "anthropic");
       }},
      {"language", [](SettingsModel& m) { m.setLanguagePreference("en"); },
       "SETTINGS.SNACKBAR_MESSAGES.LANGUAGE_PREFERENCE_CHANGED",
       [this](const JSONValue& d, const SettingsModel&) {
         EXPECT_EQ(d.string("languagePreference"), "en");
         // Beyond the stored preference, the running application's language has to change; this
         // sees the value the setLanguage service put in the fixture.
         EXPECT_EQ(language, "en");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Waiting for the write to end is what makes the checks below sound: the notice and the stored
    // document are settled by then.
    finish(*settings, [&] { c.change(*settings); });
    EXPECT_EQ(settings->notice().toStdString(), c.notice);
    const JSONValue document = stored();
    // The document repeats its own key in an "id" field; checked after each case, so a write that
    // drops it is noticed.
    EXPECT_EQ(document.string("id"), kUid);
    c.check(document, *settings);
    // A second model over the same document reads the same back.
    auto reader = make();
    // The new model starts without the document's content and gets it through its listener, so the
    // comparison has to wait. It compares the whole account, not just the field of this case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->account() == stored(); }, 10000));
    c.check(stored(), *reader);
  }
  // Read after all the cases, so it shows that the record's metadata is present and intact once
  // many separate writes have been merged into the document.
  const JSONValue meta = stored()["_fl_meta_"];
  EXPECT_EQ(meta.string("locale"), "default");
  EXPECT_EQ(meta.string("schema"), "accounts");
  EXPECT_EQ(meta.string("status"), "publish");
}

// A snapshot that still holds unconfirmed writes is not taken over; the
// confirmed one is.
TEST_F(SettingsModelTest, ASnapshotWithPendingWritesIsSkipped) {
  auto settings = make();
  finish(*settings, [&] { settings->setInterfaceMode("basic"); });
  // The listener may still have a snapshot of the first write to deliver. Waiting for the value
  // before `pending` is set keeps that snapshot from being mixed up with the marked one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings->interfaceMode() == "basic"; }, 10000));
  refusing->pending = true;
  // Committed on the embedded backend directly, so the model has no write of its own under way and
  // can learn of "advanced" through the listener alone.
  local->database().commit(backend::WriteBatch().setMerge(
      backend::DocumentPath::fromSegments({"accounts", kUid}), {{"interfaceMode", backend::DocumentValue("advanced")}}));
  // There is no signal for a snapshot that is ignored, so the test gives it a fixed time to arrive
  // before checking that the value did not move.
  QTest::qWait(300);
  EXPECT_EQ(settings->interfaceMode(), "basic");
  refusing->pending = false;
  // Writes a different field on purpose. A document snapshot holds the whole document, so this
  // confirmed one also brings the "advanced" that was skipped before: skipping delays a change and
  // does not lose it.
  local->database().commit(backend::WriteBatch().setMerge(
      backend::DocumentPath::fromSegments({"accounts", kUid}), {{"languagePreference", backend::DocumentValue("en")}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings->interfaceMode() == "advanced"; }, 10000));
}

TEST_F(SettingsModelTest, TheSameNoticeAgainNotifiesNoOne) {
  // The spy counts signals from here on. The first setNotice changes the text and emits; the
  // second finds the same text and has to stay silent, so bindings are not woken for nothing.
  auto settings = make();
  QSignalSpy notices(settings.get(), &SettingsModel::noticeChanged);
  settings->setNotice("Opgeslagen");
  settings->setNotice("Opgeslagen");
  EXPECT_EQ(notices.count(), 1);
}

TEST_F(SettingsModelTest, ARefusedWriteShowsTheSaveErrorAndKeepsTheStoredValue) {
  auto settings = make();
  // Puts a known value in the document while writes still work, so that keeping the old value can
  // be told apart from having none.
  finish(*settings, [&] { settings->setInterfaceMode("basic"); });
  refusing->refuse = true;
  // Starts as true, the opposite of the expected answer, so the test also fails when the callback
  // is not called at all.
  bool outcome = true;
  finish(*settings, [&] {
    settings->save(JSONValue::object({{"interfaceMode", "advanced"}}), std::string("SETTINGS.X"), {},
                   [&](bool ok) { outcome = ok; });
  });
  EXPECT_FALSE(outcome);
  // The message passed to save() belongs to a successful write, so "SETTINGS.X" must not appear;
  // the general save error takes its place.
  EXPECT_EQ(settings->notice(), "TOOLS.SAVE_ERROR");
  EXPECT_EQ(settings->interfaceMode(), "basic");
  // The same value through the map form of the account, so that the two ways of reading the model
  // are shown to agree after the failure.
  EXPECT_EQ(settings->accountMap()["interfaceMode"].toString(), "basic");
  // stored() reads past the refusing layer, so this confirms that the refusal came before anything
  // was written.
  EXPECT_EQ(stored().string("interfaceMode"), "basic");
}

TEST_F(SettingsModelTest, AnUpdateNeedsTheRecordWhileASaveMakesIt) {
  auto settings = make();
  bool outcome = true;
  finish(*settings, [&] {
    // There is no account document yet in this test. An update changes an existing record and so
    // reports failure, even though the value it carries is just a null.
    settings->update(JSONValue::object({{"providerToolSettings", nullptr}}), "SETTINGS.X", [&](bool ok) { outcome = ok; });
  });
  EXPECT_FALSE(outcome);
  EXPECT_EQ(settings->notice(), "TOOLS.SAVE_ERROR");
  // The failed update must not leave an empty or partial record behind.
  EXPECT_TRUE(stored().isNull());
  finish(*settings, [&] { settings->save(JSONValue::object({{"languagePreference", "en"}}), std::nullopt); });
  EXPECT_EQ(settings->notice(), "TOOLS.SAVE_ERROR");  // no message: the notice stays
  EXPECT_EQ(stored().string("languagePreference"), "en");
  // Creating the record through save() also adds its metadata, here the document's own id.
  EXPECT_EQ(stored()["_fl_meta_"].string("docId"), kUid);
}

TEST_F(SettingsModelTest, AChangeMadeElsewhereArrivesThroughTheListener) {
  auto settings = make();
  // Begins with an explicit false, so the true awaited below can come from the other write alone
  // and not from a default.
  finish(*settings, [&] { settings->setVoiceSupport(false); });
  backend::WriteBatch batch;
  batch.setMerge(backend::DocumentPath::fromSegments({"accounts", kUid}), {{"heeftSpraakOndersteuning", DocumentValue(true)}});
  local->database().commit(batch);
  EXPECT_TRUE(QTest::qWaitFor([&] { return settings->voiceSupport(); }, 10000));
}

TEST_F(SettingsModelTest, TwoWindowsOfOneUserShareOneModelAndAnotherTenantHasItsOwn) {
  // Takes a function that makes services rather than one ready set, since the registry builds its
  // models itself when shared() first meets a new user and tenant.
  SettingsModels models([this] { return services(); });
  SettingsModel& first = models.shared(context());
  // The second window: the same user, viewed as another role.
  auto viewed = context({"admin", "medewerker"});
  // Role and view differ from the first window while uid and tenant are the same; neither of the
  // two may take part in the key, or the windows would hold diverging models.
  viewed.viewAs = app::session::SignedInContext::RoleView::medewerker;
  SettingsModel& second = models.shared(viewed);
  EXPECT_EQ(&first, &second);
  finish(first, [&] { first.setInterfaceMode("basic"); });
  EXPECT_EQ(second.interfaceMode(), "basic");
  auto elsewhere = context();
  // tenantId is left at "school1", so the `tenant` field on its own is enough to get a separate
  // model for the same user.
  elsewhere.tenant.tenant = "school2";
  EXPECT_NE(&models.shared(elsewhere), &first);
  // Three calls to shared(), two models: the second call reused the first one's.
  EXPECT_EQ(models.size(), 2u);
}

TEST_F(SettingsModelTest, TheTenantsStudentViewMakesBasicTheDefaultForStudentsOnly) {
  // Set before any model is made. No account document exists at this point, so the first two
  // checks see the mode derived from role and tenant alone.
  tenantRecord["leerlingStandaardWeergave"] = DocumentValue("basic");
  EXPECT_EQ(make({"leerling"})->interfaceMode(), "basic");
  EXPECT_EQ(make({"medewerker"})->interfaceMode(), "advanced");
  auto student = make({"leerling"});
  // The capitals are stored as given but do not match a known mode, since the comparison is
  // case-sensitive. The model then behaves as if nothing had been chosen.
  finish(*student, [&] { student->setInterfaceMode("ADVANCED"); });
  EXPECT_EQ(student->interfaceMode(), "basic");  // not a mode: the derived one applies
  // With the exact spelling the student's own choice wins: the tenant's setting is a default and
  // not a limit, unlike the hidden tools in the next test.
  finish(*student, [&] { student->setInterfaceMode("advanced"); });
  EXPECT_EQ(student->interfaceMode(), "advanced");
}

TEST_F(SettingsModelTest, AToolTheTenantHidesStaysHiddenWhateverTheUserChooses) {
  const JSONValue policy = JSONValue::object({{"OpenAI", JSONValue::object({{"web_search", "hidden"}})}});
  tenantRecord["providerToolSettings"] = DocumentValue::fromJSON(policy);
  auto settings = make();
  // Creates the account document first, so that the tool changes below meet an existing record. An
  // update without one fails, as an earlier test shows.
  finish(*settings, [&] { settings->save(JSONValue::object({{"languagePreference", "nl"}}), std::nullopt); });
  finish(*settings, [&] { settings->setToolMode("web_search", "enabled", "OpenAI"); });
  // The policy is written under "OpenAI" and asked for as "openai": the provider is mapped to its
  // family without regard to case.
  EXPECT_EQ(settings->providerFamilyModes("openai").at("web_search"), "hidden");
  EXPECT_EQ(settings->notice(), "SETTINGS.SNACKBAR_MESSAGES.TOOL_SETTINGS_CHANGED");
  // The attempt ends with the usual notice, but no exception is kept. Otherwise it would come into
  // force on its own if the tenant later stopped hiding the tool.
  EXPECT_TRUE(stored()["providerToolSettings"].isNull());
  // A tool the tenant leaves open takes the user's exception, and removing
  // it again stores null, not the old value kept by a merge.
  finish(*settings, [&] { settings->setToolMode("code_interpreter", "enabled", "OpenAI"); });
  EXPECT_EQ(stored()["providerToolSettings"]["OpenAI"].string("code_interpreter"), "enabled");
  // A different provider id of the same family sees the same exception, because modes are kept per
  // family and not per provider.
  EXPECT_EQ(settings->providerFamilyModes("azure-gpt").at("code_interpreter"), "enabled");
  // "disabled" is this tool's base mode, so choosing it means there is no exception any more. It
  // was the last one, and the whole settings field becomes null instead of an empty object.
  finish(*settings, [&] { settings->setToolMode("code_interpreter", "disabled", "OpenAI"); });
  EXPECT_TRUE(stored()["providerToolSettings"].isNull());
}

TEST_F(SettingsModelTest, ToolExceptionsAreListedAddedChangedAndRemovedPerFamily) {
  // The tenant switches the encyclopedia off for OpenAI and hides the quiz.
  const JSONValue policy =
      JSONValue::object({{"OpenAI", JSONValue::object({{"encyclopedia_search", "disabled"}, {"make_quiz", "hidden"}})}});
  tenantRecord["providerToolSettings"] = DocumentValue::fromJSON(policy);
  // The names shown for tools follow this language and the exceptions are sorted by those names,
  // so it is fixed before the model is built.
  language = "en";
  auto settings = make();
  finish(*settings, [&] { settings->save(JSONValue::object({{"languagePreference", "nl"}}), std::nullopt); });
  EXPECT_EQ(settings->toolProviderFamilies(), (std::vector<std::string>{"OpenAI", "Anthropic"}));
  // The tenant's policy sets the base the user departs from; it does not itself count as an
  // exception of the user.
  EXPECT_TRUE(settings->toolExceptions("OpenAI").empty());
  // Native tools first, then the universal ones; the hidden quiz is not offered.
  EXPECT_EQ(settings->availableExceptionTools("OpenAI"),
            (std::vector<std::string>{"web_search", "code_interpreter", "image_generation", "encyclopedia_search",
                                      "learning_materials_search", "generate_image", "help_search"}));

  // A first exception turns a tool that is on off, and one that is off to automatic.
  finish(*settings, [&] { settings->addToolException("web_search", "OpenAI"); });
  finish(*settings, [&] { settings->addToolException("encyclopedia_search", "OpenAI"); });
  EXPECT_EQ(settings->notice(), "SETTINGS.SNACKBAR_MESSAGES.TOOL_SETTINGS_CHANGED");
  auto rows = settings->toolExceptions("OpenAI");
  ASSERT_EQ(rows.size(), 2u);
  // Sorted by the names shown: "Encyclopedia" before "Web search".
  EXPECT_EQ(rows[0].tool, "encyclopedia_search");
  EXPECT_EQ(rows[0].value, "auto");
  // `environment` carries the mode that applies without the user's exception, here the tenant's
  // "disabled", next to the user's own "auto" in `value`.
  EXPECT_EQ(rows[0].environment, std::optional<std::string>("disabled"));
  EXPECT_EQ(rows[1].tool, "web_search");
  EXPECT_EQ(rows[1].value, "disabled");
  EXPECT_EQ(settings->toolDisplayName("web_search"), "Web search");
  // A tool without a known name is shown by its identifier rather than as an empty label.
  EXPECT_EQ(settings->toolDisplayName("no_such_tool"), "no_such_tool");
  const auto offered = settings->availableExceptionTools("OpenAI");
  // A tool that already has an exception is taken off the list of tools to add, so it cannot be
  // added twice.
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "web_search"), 0);
  EXPECT_TRUE(settings->toolExceptions("Anthropic").empty());

  // Setting a tool back to its base mode ends its exception; as web search
  // is on again, the encyclopedia that competes with it goes back off,
  // which is its base mode: no exception is left.
  finish(*settings, [&] { settings->setToolMode("web_search", "auto", "OpenAI"); });
  EXPECT_TRUE(settings->toolExceptions("OpenAI").empty());
  // Removing keeps the family's entry; the other family is untouched.
  finish(*settings, [&] { settings->addToolException("encyclopedia_search", "OpenAI"); });
  // Stored as "auto" below, which by the same rule means that this tool is off by default in its
  // family. It is there to show that an operation on one family leaves the other's entries alone.
  finish(*settings, [&] { settings->addToolException("code_execution", "Anthropic"); });
  ASSERT_EQ(settings->toolExceptions("OpenAI").size(), 1u);
  finish(*settings, [&] { settings->removeToolException("encyclopedia_search", "OpenAI"); });
  EXPECT_TRUE(settings->toolExceptions("OpenAI").empty());
  EXPECT_EQ(stored()["providerToolSettings"]["Anthropic"].string("code_execution"), "auto");
  // Checks for the key itself, not for content: the family stays in the document after its last
  // exception is removed, as the other family still has one.
  ASSERT_TRUE(stored()["providerToolSettings"].member("OpenAI") != nullptr);

  // Reset drops every family's exceptions.
  finish(*settings, [&] { settings->resetToolExceptions(); });
  // Unlike a removal, the reset leaves no family entries: the field as a whole becomes null.
  EXPECT_TRUE(stored()["providerToolSettings"].isNull());
  EXPECT_TRUE(settings->toolExceptions("Anthropic").empty());
}

TEST_F(SettingsModelTest, TheLearningMaterialsAreTheSchoolEditionsOnly) {
  // An exception for the learning materials, stored as an older version or
  // the school edition would.
  const JSONValue stored = JSONValue::object(
      {{"providerToolSettings", JSONValue::object({{"OpenAI", JSONValue::object({{"learning_materials_search", "disabled"}})}})}});
  for (const auto brand : {foundation::DesktopBrand::school, foundation::DesktopBrand::corporate,
                           foundation::DesktopBrand::public_}) {
    SCOPED_TRACE(std::string(foundation::rawValue(brand)));
    SettingsModel::Services s = services();
    // Set on the services before they are moved into the model, so the edition is fixed for the
    // model's whole life.
    s.brand = brand;
    SettingsModel settings(context({"medewerker"}), std::move(s));
    // All three rounds share one database. Saving the exception again at the start of each round
    // undoes the reset at the end of the previous one.
    finish(settings, [&] { settings.save(stored, std::nullopt); });
    const bool school = brand == foundation::DesktopBrand::school;
    const auto offered = settings.availableExceptionTools("OpenAI");
    // Zero for each edition, but for different reasons: in the school edition the tool already has
    // an exception, and in the others it does not exist for the user. The check after the reset
    // tells the two apart.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "learning_materials_search"), 0);
    // A tool that belongs to all editions, as a control: the filter takes out the learning
    // materials and not the other universal tools.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "encyclopedia_search"), 1);
    const auto rows = settings.toolExceptions("OpenAI");
    EXPECT_EQ(rows.size(), school ? 1u : 0u);
    finish(settings, [&] { settings.resetToolExceptions(); });
    const auto again = settings.availableExceptionTools("OpenAI");
    // With the exception gone, the school edition offers the tool again, while the other two still
    // do not.
    EXPECT_EQ(std::count(again.begin(), again.end(), "learning_materials_search"), school ? 1 : 0);
  }
}

TEST_F(SettingsModelTest, StoredExceptionsThatAreNoExceptionsAreNotListed) {
  auto settings = make();
  // Unknown tools, hidden values, values equal to the base and the
  // assistant-and-workflow-only tools are kept in the record but not shown.
  finish(*settings, [&] {
    settings->save(JSONValue::object({{"providerToolSettings",
                                       JSONValue::object({{"OpenAI", JSONValue::object({{"web_search", "auto"},
                                                                                        {"made_up", "enabled"},
                                                                                        {"code_interpreter", "hidden"},
                                                                                        {"send_email", "enabled"},
                                                                                        {"image_generation", "enabled"}})}})}}),
                   std::nullopt);
  });
  const auto rows = settings->toolExceptions("OpenAI");
  // Of the five stored entries one is left. "image_generation" is a known tool, and its "enabled"
  // differs from its base "disabled"; the other four each fail one of those conditions or may not
  // be set here.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tool, "image_generation");
  EXPECT_EQ(rows[0].environment, std::optional<std::string>("disabled"));
}

TEST(SettingsRules, AToolModeHasItsLabel) {
  EXPECT_EQ(toolStateLabelKey("enabled"), "TOOLS.ON");
  EXPECT_EQ(toolStateLabelKey("disabled"), "TOOLS.OFF");
  EXPECT_EQ(toolStateLabelKey("hidden"), "TOOLS.HIDDEN");
  EXPECT_EQ(toolStateLabelKey("auto"), "TOOLS.AUTO");
  // An empty or unknown value reads as automatic instead of giving an empty label. The match is
  // exact, so "Enabled" with a capital counts as unknown too.
  EXPECT_EQ(toolStateLabelKey(""), "TOOLS.AUTO");
  EXPECT_EQ(toolStateLabelKey("Enabled"), "TOOLS.AUTO");
}

TEST_F(SettingsModelTest, TheTenantsLimitsDecideIntegrationAccessAndThePersonRecordOverridesThem) {
  // Writes the organisation's records through the embedded backend, not the refusing one, so this
  // preparation works whatever the flags say.
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  // The two keys get opposite values on purpose: a model that looked at the wrong one would give
  // the wrong answer in either role.
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(false)},
                                        {"leerlingMcpToegang", DocumentValue(true)}});
  {
    auto staff = make({"medewerker"});
    // Access is not known until this has run and finished, so each test waits for
    // integrationsLoaded() before it looks. Checking earlier could take "not loaded yet" for "no
    // access".
    staff->loadIntegrations();
    ASSERT_TRUE(QTest::qWaitFor([&] { return staff->integrationsLoaded(); }, 10000));
    EXPECT_FALSE(staff->hasMcpAccess());
    auto student = make({"leerling"});
    student->loadIntegrations();
    ASSERT_TRUE(QTest::qWaitFor([&] { return student->integrationsLoaded(); }, 10000));
    EXPECT_TRUE(student->hasMcpAccess());
  }
  // The person is found by email, here in small letters against the mixed-case address of the
  // context. "toegestaan" overrides the false of the staff limit set above.
  records.create("medewerkers", "p1", {{"email", DocumentValue("anna@example.org")},
                                       {"mcpToegang", DocumentValue("toegestaan")}});
  // A new model is used, because the earlier ones loaded their limits before the person record
  // existed.
  auto staff = make({"medewerker"});
  staff->loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->integrationsLoaded(); }, 10000));
  EXPECT_TRUE(staff->hasMcpAccess());
}

// No limits record: the organisation granted nothing, and a person record
// saying "toegestaan" (or true) does not grant it either.
TEST_F(SettingsModelTest, WithoutALimitsRecordNobodyHasIntegrationAccess) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("medewerkers", "p1", {{"email", DocumentValue("anna@example.org")},
                                       {"mcpToegang", DocumentValue("toegestaan")}});
  auto staff = make({"medewerker"});
  staff->loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->integrationsLoaded(); }, 10000));
  EXPECT_FALSE(staff->hasMcpAccess());
  const JSONValue grants = JSONValue::object({{"mcpToegang", true}});
  // The rule is also called directly with a missing limits record, for both values of its last
  // argument and with a plain true as the grant. All of it has to end in no access.
  EXPECT_FALSE(integrationAccess(nullptr, &grants, false));
  EXPECT_FALSE(integrationAccess(nullptr, &grants, true));
}

// Who is decided by which key of the limits: staff by the staff key, also
// when they are students as well; someone who is neither gets nothing.
TEST_F(SettingsModelTest, IntegrationAccessIsDecidedByTheRoleThatCounts) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(false)},
                                        {"leerlingMcpToegang", DocumentValue(true)}});
  const struct {
    std::vector<std::string> roles;
    // With staff set to false and students to true, the second row shows which key counts: someone
    // who is both student and admin gets the staff answer, false. The last two roles match neither
    // group and get nothing, although the student key says yes.
    bool access;
  } cases[] = {{{"leerling"}, true}, {{"leerling", "admin"}, false}, {{"badmin"}, false}, {{"ouder"}, false}};
  for (const auto& c : cases) {
    auto settings = make(c.roles);
    settings->loadIntegrations();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->integrationsLoaded(); }, 10000));
    // The last role is added to the message because the loop has no trace of its own to tell which
    // row failed.
    EXPECT_EQ(settings->hasMcpAccess(), c.access) << c.roles.back();
  }
}

TEST_F(SettingsModelTest, AConnectorSignInPollsTheBackendOnTheModelsClockAndRecordsTheProvider) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  // Atomic because the handlers may run on another thread than the test that reads the count.
  std::atomic<int> statusCalls{0};
  auto& functions = local->localFunctions();
  functions.registerHandler("startConnectorOAuth", [](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(data.string("provider"), "google");
    return JSONValue::object({{"authorizationUrl", "https://accounts.example.org/o?attempt=a1"}, {"attemptId", "a1"}});
  });
  functions.registerHandler("getConnectorOAuthStatus", [&](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(data.string("attemptId"), "a1");
    // Counts up before comparing: the first two questions answer "not completed", the third
    // answers "completed". That makes the polling loop go round a known number of times.
    return JSONValue::object({{"completed", ++statusCalls >= 3}});
  });
  functions.registerHandler("getConnectorOAuthTokens", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"connectedProviders", JSONValue::array({"google"})}});
  });
  std::atomic<int> pauses{0};
  std::vector<std::string> opened;
  auto s = servicesCallingTheBackend();
  // Stands in for the real wait and returns at once, so the test takes no seconds of its own. It
  // checks the length asked for and returns true so that the polling goes on.
  s.pause = [&](std::chrono::seconds wait, std::stop_token) {
    EXPECT_EQ(wait, std::chrono::seconds(1));
    ++pauses;
    return true;
  };
  // Records the address instead of opening a browser, which also shows how often a page would have
  // been opened.
  s.openURL = [&](const std::string& url) { opened.push_back(url); };
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  // The sign-in is tried after access is known; without access the model turns it down, as the
  // next test shows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));
  settings.connectProvider("google", {"https://www.googleapis.com/auth/calendar"});
  // The provider appears only after the whole chain: start, page, polling until completed, and
  // then the list of connected providers from the token call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.connectedProviders().contains("google"); }, 10000));
  EXPECT_EQ(statusCalls.load(), 3);
  // Three pauses for three status calls: the loop waits before each question, including the first
  // one, and stops as soon as the answer is "completed".
  EXPECT_EQ(pauses.load(), 3);
  EXPECT_EQ(opened, std::vector<std::string>{"https://accounts.example.org/o?attempt=a1"});
  // The attempt kept for display while the user signs in is cleared at the end, so the window does
  // not go on showing it.
  EXPECT_TRUE(settings.pendingAuthorization().isEmpty());
  EXPECT_FALSE(settings.saving());
}

TEST_F(SettingsModelTest, ASignInWithoutIntegrationAccessShowsWhy) {
  auto settings = make();
  // No limits record exists and loadIntegrations() was not called, so there is no access. The
  // model says so in a notice and does not start a call; no `call` service is set in this test.
  settings->connectProvider("google", {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->notice().isEmpty(); }, 10000));
  EXPECT_EQ(settings->notice(), "SETTINGS.INTEGRATIONS.NO_ACCESS");
  EXPECT_FALSE(settings->saving());
}

TEST(SettingsRules, ComposedPromptAndVoiceChatbotList) {
  // Neither a default choice nor text that is all whitespace adds a line, so the result is empty
  // and not a row of newlines.
  EXPECT_EQ(composedSystemPrompt({{"antwoordBasisstijl", "standaard"}}, " \n "), "");
  // The parts follow a fixed order, base style before emojis before the user's own text, joined by
  // a single newline and without one at the end.
  EXPECT_EQ(composedSystemPrompt({{"antwoordBasisstijl", "kort"}, {"antwoordEmojis", "graag"}}, "Extra"),
            "Geef bij voorkeur korte, directe antwoorden.\n"
            "Gebruik gerust passende emoji's om antwoorden levendiger en vriendelijker te maken.\nExtra");
  // The list holds the chatbots that are off. Switching "de" off first takes out both old entries
  // and then adds one at the end, which gives fr, de; switching it on just takes them out, which
  // gives fr. Duplicates from an older record disappear either way.
  EXPECT_EQ(togglingVoiceChatbot({"de", "fr", "de"}, "de", false), (std::vector<std::string>{"fr", "de"}));
  EXPECT_EQ(togglingVoiceChatbot({"de", "fr", "de"}, "de", true), (std::vector<std::string>{"fr"}));
  EXPECT_EQ(providerFamily("vertex-gemini"), "Google");
  // The match ignores case and recognises a family under several provider names. A name that is
  // not known falls into "Other".
  EXPECT_EQ(providerFamily("Azure"), "OpenAI");
  EXPECT_EQ(providerFamily("mistral"), "Other");
}

// The settings window's tabs in window order, those of the basic
// interface, and the tab shown for a stored choice.
TEST(SettingsWindowTabs, TheBasicInterfaceShowsFourTabsAndAHiddenChoiceShowsGeneral) {
  std::vector<std::string> all, basic;
  for (const SettingsTabInfo& tab : settingsTabs()) {
    all.push_back(tab.id);
    // The basic interface is derived from the same list by leaving tabs out, so both orders come
    // from one place and cannot drift apart.
    if (!tab.advancedOnly) basic.push_back(tab.id);
  }
  EXPECT_EQ(all, (std::vector<std::string>{"general", "ai", "voice", "connections", "local", "github", "account",
                                           "advanced"}));
  EXPECT_EQ(basic, (std::vector<std::string>{"general", "voice", "account", "advanced"}));
  struct Case {
    std::optional<std::string> stored;
    std::string mode, shown;
  };
  // A stored tab is shown when the mode has it. "github" in basic mode, an unknown id and no
  // stored choice at all fall back to "general".
  for (const Case& c : {Case{"github", "basic", "general"}, Case{"github", "advanced", "github"},
                        Case{"local", "basic", "general"}, Case{"voice", "basic", "voice"},
                        Case{"nonsense", "advanced", "general"}, Case{std::nullopt, "advanced", "general"}})
    EXPECT_EQ(shownSettingsTab(c.stored, c.mode), c.shown) << c.stored.value_or("-") << " " << c.mode;
}

// What the model information sheet shows of a configuration record.
TEST(SettingsRules, TheModelSheetReadsTitleDescriptionScoresAndListsOfTheRecord) {
  // The record is built to hold each awkward case at once: an empty translated title, scores
  // outside the range, a number among the strings of a list, and an empty list.
  const JSONValue full = JSONValue::parse(R"({
      "titel":"Plain","omschrijving":"Plain text","omschrijvingen":{"school":"For schools"},
      "translations":{"en":{"titel":"","omschrijving":"In English"}},
      "profile":{"uiScores":{"snelheid":2.5,"intelligentie":7,"kosten":-1},
                 "aspectRatios":["1:1",16,"16:9"],"aliases":[]},
      "externeLink":"https://example.org/model"})");
  const ModelSheetValues en = modelSheetValues(full, "Label", "en", "school");
  EXPECT_EQ(en.title, "");  // the language's title, even empty
  // The text for the language goes before the text for the edition, although "school" has its own
  // description here.
  EXPECT_EQ(en.description, "In English");
  // Scores run from 0 to 5 and become percentages: 2.5 gives 50, 7 would give 140 and is cut to
  // 100, and -1 is raised to 0.
  EXPECT_EQ(en.scorePercents, (std::vector<double>{50, 100, 0}));
  // The bare 16 is not a string and is skipped, without a gap or a stray comma in the joined text.
  EXPECT_EQ(en.aspectRatios, "1:1, 16:9");
  EXPECT_EQ(en.aliases, "");
  EXPECT_EQ(en.link, "https://example.org/model");
  const ModelSheetValues nl = modelSheetValues(full, "Label", "nl", "school");
  EXPECT_EQ(nl.title, "Plain");
  // There is no Dutch translation, so the edition's description is next in line and wins over the
  // general one. An edition without its own text, as in the check below, gets the general one.
  EXPECT_EQ(nl.description, "For schools");
  EXPECT_EQ(modelSheetValues(full, "Label", "nl", "corporate").description, "Plain text");
  // An empty score profile shows empty bars; none shows no rows.
  EXPECT_EQ(modelSheetValues(JSONValue::parse(R"({"profile":{"uiScores":{}}})"), "L", "nl", "school").scorePercents,
            (std::vector<double>{0, 0, 0}));
  // A configuration that is no object at all is accepted: the title falls back to the label passed
  // in, the texts are empty and the scores are absent rather than zero.
  const ModelSheetValues bare = modelSheetValues(JSONValue("not a record"), "Label", "nl", "school");
  EXPECT_EQ(bare.title, "Label");
  EXPECT_EQ(bare.description, "");
  EXPECT_FALSE(bare.scorePercents);
  EXPECT_EQ(bare.link, "");
}

// What the source-host tab says after a failed connect.
TEST(SourceHostTab, AFailedConnectShowsTheStoragesCodeOrFailedAndNotConfiguredAsItsState) {
  using git::GitHubAuthError;
  // No error text in this case: a host that was not set up is shown by the tab as a state of its
  // own, so the result is empty here.
  EXPECT_EQ(sourceHostRequestError(GitHubAuthError::notConfigured), std::nullopt);
  EXPECT_EQ(sourceHostRequestError(GitHubAuthError::storageUnavailable), "storage_unavailable");
  for (const auto error : {GitHubAuthError::expired, GitHubAuthError::denied, GitHubAuthError::failed})
    EXPECT_EQ(sourceHostRequestError(error), "failed");
  // An absent error code still has to give a message after a failed connect, so it counts as
  // "failed" and not as "nothing wrong".
  EXPECT_EQ(sourceHostRequestError(std::nullopt), "failed");  // a network failure, an unreadable answer
}

// The update row of the Advanced tab for each state of the updater.
TEST(SettingsRules, TheUpdateRowFollowsTheUpdatersState) {
  struct Case {
    std::string state;
    std::optional<std::string> latest, error;
    // The whole row is compared at once. In the table the first flag is true for the two error
    // rows alone, and the second is false while a download runs.
    UpdateStatus expected;
  };
  // The parameters of the "version available" text, shared by the available and downloading rows.
  // With no latest version known, as in the installerOpened row, the parameter is still passed but
  // empty.
  const std::map<std::string, std::string> available{{"current", "1.4.0"}, {"latest", "1.5.0"}};
  const std::vector<Case> cases{
      {"idle", std::nullopt, std::nullopt, {}},
      {"disabled", "1.5.0", std::nullopt, {}},
      {"available", "1.5.0", std::nullopt, {"LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE", available, "", false, true}},
      {"downloading", "1.5.0", std::nullopt, {"LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE", available, "", false, false}},
      {"installerOpened", std::nullopt, std::nullopt,
       {"LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE", {{"current", "1.4.0"}, {"latest", ""}}, "", false, true}},
      {"error", std::nullopt, "Geen verbinding", {"", {}, "Geen verbinding", true, true}},
      {"error", std::nullopt, std::nullopt, {"", {}, "", true, true}},
      {"upToDate", std::nullopt, std::nullopt, {"", {}, "Velmora Desktop 1.4.0 \u2713", false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(updateStatus(c.state, "1.4.0", c.latest, c.error, "Velmora"), c.expected) << c.state;
}

// The servers and connector types a run connects, from the user's document
// and the tenant record: a table of the cases that decide them.
TEST(SettingsRules, TheRunsServersAndConnectorTypesFollowAccessSwitchesAndTheOrganisation) {
  const auto catalog = chatmodel::loadSettingsCatalog();
  ASSERT_TRUE(catalog.has_value());
  struct Case {
    const char* what;
    const char* account;
    const char* tenant;
    bool access;
    std::vector<std::string> serverNames, connectorTypes;
  };
  // Kept in named strings because the table below stores plain char pointers: both strings have to
  // live until the loop is done.
  const std::string both = R"({"mcpServers":[{"id":"p1","name":"Eigen","url":"https://a.example/mcp"}],)"
                           R"("mcpIntegrationPreferences":{"enabledConnectors":["google_drive"],)"
                           R"("enabledEnvironmentMcpServerIds":["o1"]}})";
  const std::string tenant = R"({"googleWorkspaceDomein":"school.nl","mcpConnectors":{"enabledConnectors":["google_drive"]},)"
                             R"("mcpServers":[{"id":"o1","connectorId":"c1","name":"Org"}]})";
  // Points the rows make: "enabled":"no" still counts as on, since just a boolean false switches a
  // server off; the bare 7 in the list is skipped; a chosen organisation server without a
  // connectorId is dropped; a Google domain of two spaces counts as none; and google_drive falls
  // out in that row because the organisation does not enable it.
  const Case cases[] = {
      {"access gives both", both.c_str(), tenant.c_str(), true, {"Eigen", "Org"}, {"google_drive"}},
      {"no access gives nothing", both.c_str(), tenant.c_str(), false, {}, {}},
      {"local, switched-off and string-enabled personal servers",
       R"({"mcpServers":[{"name":"L","transport":"stdio"},{"name":"Uit","enabled":false},{"name":"Ja","enabled":"no"},7]})",
       "{}", true, {"Ja"}, {}},
      {"an organisation server the organisation switched off, or not chosen",
       R"({"mcpIntegrationPreferences":{"enabledEnvironmentMcpServerIds":["o1","o2"]}})",
       R"({"mcpServers":[{"id":"o1","connectorId":"c1","name":"A","enabled":false},{"id":"o2","name":"Zonder"},)"
       R"({"id":"o3","connectorId":"c3","name":"Niet"}]})",
       true, {}, {}},
      {"personal and organisation with one connector: the personal one",
       R"({"mcpServers":[{"id":"p","connectorId":"c1","name":"Eigen"}],)"
       R"("mcpIntegrationPreferences":{"enabledEnvironmentMcpServerIds":["o1"]}})",
       R"({"mcpServers":[{"id":"o1","connectorId":"c1","name":"Org"}]})", true, {"Eigen"}, {}},
      {"google types need the domain; unknown and dropped types are left out",
       R"({"mcpIntegrationPreferences":{"enabledConnectors":["google_mail","outlook_email","onbekend","google_drive"]}})",
       R"({"googleWorkspaceDomein":"  ","mcpConnectors":{"enabledConnectors":["google_mail","outlook_email","onbekend"]}})",
       true, {}, {"outlook_email"}},
      {"unexpected shapes count as absent", R"({"mcpServers":"x","mcpIntegrationPreferences":[]})",
       R"({"mcpServers":{},"mcpConnectors":"y"})", true, {}, {}},
  };
  for (const Case& c : cases) {
    const JSONValue account = JSONValue::parse(c.account);
    const JSONValue record = JSONValue::parse(c.tenant);
    std::vector<std::string> names;
    // An entry without a name becomes "?", so it shows up as a wrong name in the comparison
    // instead of being missed.
    for (const JSONValue& entry : agentServerEntries(account, record, c.access)) names.push_back(entry.string("name").value_or("?"));
    EXPECT_EQ(names, c.serverNames) << c.what;
    EXPECT_EQ(agentConnectorTypes(account, record, catalog, c.access), c.connectorTypes) << c.what;
  }
  // Without a catalog the types cannot be looked up, so none is connected, even with an account
  // and tenant that gave google_drive in the first row.
  EXPECT_TRUE(agentConnectorTypes(JSONValue::parse(both), JSONValue::parse(tenant), std::nullopt, true).empty());
}


// The user's own remote server: registered with the backend, its secret
// stored there (never in the settings document), listed, edited without a
// new secret, switched off, and deleted with its sign-in ended.
TEST_F(SettingsModelTest, APersonalServerIsRegisteredListedEditedAndDeleted) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  // Handlers add to `calls` from wherever the backend runs them, so both sides take this lock.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  auto& functions = local->localFunctions();
  // Registers a handler that notes its name and payload and gives a fixed answer. `name` and
  // `answer` are captured by value because they are gone when this helper returns, while the
  // handler is called much later.
  const auto record = [&](const char* name, JSONValue answer) {
    functions.registerHandler(name, [&, name, answer](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.emplace_back(name, data);
      return answer;
    });
  };
  record("registerPersonalMcpHttpConnector", JSONValue::object({{"connectorId", "c9"}, {"status", "active"}}));
  record("saveMcpStaticSecret", JSONValue::object());
  record("disconnectMcpOAuth", JSONValue::object());
  auto s = servicesCallingTheBackend();
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));

  QSignalSpy saved(&settings, &SettingsModel::serverSaved);
  // Spaces around name, address and secret are there to be trimmed. The empty "editing" marks a
  // new server; when editing, it holds the connector id.
  settings.savePersonalServer({{"name", "  Wiki "}, {"url", " https://wiki.example.org/mcp "}, {"authType", "bearer"},
                               {"secret", " tok-123 "}, {"apiKeyHeader", ""}, {"description", ""}, {"editing", ""}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000));
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  {
    std::lock_guard lock(mutex);
    // The block limits the lock to these checks. Held any longer, it would block the handlers
    // during the waits that follow. Two calls are expected: first the registration, which yields
    // the connector id, and then the secret.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second.string("name"), "Wiki");
    EXPECT_EQ(calls[0].second.string("baseUrl"), "https://wiki.example.org/mcp");
    EXPECT_EQ(calls[0].second.string("tenantId"), kTenant);
    EXPECT_EQ(*calls[0].second.member("allowedTools"), JSONValue::array({"*"}));
    // An empty header field is left out of the payload instead of being sent as an empty string.
    EXPECT_EQ(calls[0].second.member("apiKeyHeader"), nullptr);
    EXPECT_EQ(calls[1].first, "saveMcpStaticSecret");
    EXPECT_EQ(calls[1].second.string("secret"), "tok-123");
  }
  // serverSaved can come before the listener has brought the new entry into the model, so the list
  // is awaited separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.personalServerList().size() == 1; }, 10000));
  const JSONValue entry = stored()["mcpServers"].arrayValue()->front();
  EXPECT_EQ(entry.string("connectorId"), "c9");
  EXPECT_EQ(entry.string("description"), "Wiki");  // an empty description takes the name
  // The address stays with the backend's registration, not in the entry.
  EXPECT_EQ(entry.member("url"), nullptr);
  EXPECT_EQ(entry.string("transport"), "http");
  // Searches the whole document as text, so the secret would be found under any field name, not
  // just the expected ones.
  EXPECT_EQ(stored().jsonString().find("tok-123"), std::string::npos);
  EXPECT_EQ(settings.notice(), "SETTINGS.INTEGRATIONS.SAVED");

  // Edited without a new secret: registered again, the stored secret stays.
  settings.savePersonalServer({{"name", "Wiki 2"}, {"url", "https://wiki.example.org/mcp"}, {"authType", "bearer"},
                               {"secret", ""}, {"editing", "c9"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, 10000));
  EXPECT_TRUE(saved.at(1).at(0).toBool());
  {
    std::lock_guard lock(mutex);
    // One more call than before, the registration. With an empty secret field there is no second
    // saveMcpStaticSecret, which would overwrite the stored secret with nothing.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].first, "registerPersonalMcpHttpConnector");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored()["mcpServers"].arrayValue()->front().string("name") == "Wiki 2"; },
                              10000));
  // The edited entry took the place of the old one with the same connector id; it was not added
  // next to it.
  EXPECT_EQ(stored()["mcpServers"].arrayValue()->size(), 1u);

  finish(settings, [&] { settings.setPersonalServer("c9", false); });
  EXPECT_FALSE(settings.personalServerList().front().toMap().value("enabled").toBool());
  // Switching off writes an explicit false into the entry. Both the model's list and the stored
  // document are checked, as they reach the test by different ways.
  EXPECT_EQ(stored()["mcpServers"].arrayValue()->front().member("enabled")->boolValue(), std::optional<bool>(false));

  settings.deleteServer("c9");
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.personalServerList().isEmpty() && !settings.saving(); }, 10000));
  std::lock_guard lock(mutex);
  // The backend's connection is ended for this connector even though it was set up with a bearer
  // secret and not with a sign-in page.
  EXPECT_EQ(calls.back().first, "disconnectMcpOAuth");
  EXPECT_EQ(calls.back().second.string("connectorId"), "c9");
  // The list stays in the document as an empty array; arrayValue() would be null if the field had
  // been removed.
  EXPECT_TRUE(stored()["mcpServers"].arrayValue()->empty());
}

// Only the final write of the entry fails: the server is registered, the
// writer's notice tells of the failed write and the form is done.
TEST_F(SettingsModelTest, APersonalServerWhoseEntryWriteFailsIsStillSaved) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  local->localFunctions().registerHandler("registerPersonalMcpHttpConnector",
                                          [](const JSONValue&, const backend::CallContext&) {
                                            return JSONValue::object({{"connectorId", "c4"}, {"status", "active"}});
                                          });
  auto s = servicesCallingTheBackend();
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));
  // Set after the integrations have loaded. From here the registration still succeeds, since calls
  // go past the refusing layer, and the write of the entry is the one step that fails.
  refusing->refuse = true;
  QSignalSpy saved(&settings, &SettingsModel::serverSaved);
  settings.savePersonalServer({{"name", "Wiki"}, {"url", "https://wiki.example.org/mcp"}, {"authType", "none"}});
  // Both conditions are needed: serverSaved and the end of the failing write may come in either
  // order, and the notice is settled after both.
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1 && !settings.saving(); }, 10000));
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  EXPECT_EQ(settings.notice(), "TOOLS.SAVE_ERROR");
  EXPECT_FALSE(stored().member("mcpServers"));
}

// A server the form may not save: nothing reaches the backend and the
// notice says why.
TEST_F(SettingsModelTest, ABadPersonalServerIsRefusedBeforeAnythingIsSent) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  // Counts registrations so the test can show at the end that no form got as far as the backend.
  std::atomic<int> registrations{0};
  local->localFunctions().registerHandler("registerPersonalMcpHttpConnector",
                                          [&](const JSONValue&, const backend::CallContext&) {
                                            ++registrations;
                                            return JSONValue::object({{"connectorId", "c1"}, {"status", "active"}});
                                          });
  auto s = servicesCallingTheBackend();
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));
  const struct {
    QVariantMap form;
    const char* notice;
  } cases[] = {
      {{{"name", "A"}, {"url", "http://plain.example.org"}, {"authType", "none"}}, "MCP.STORE.ERROR"},
      {{{"name", "A"}, {"url", "https://user:pw@host.example.org"}, {"authType", "none"}}, "MCP.STORE.ERROR"},
      {{{"name", " \t"}, {"url", "https://host.example.org"}, {"authType", "none"}}, "MCP.STORE.ERROR"},
      {{{"name", "A"}, {"url", "https://host.example.org"}, {"authType", "password"}}, "MCP.STORE.ERROR"},
      {{{"name", "A"}, {"url", "https://host.example.org"}, {"authType", "api-key"}, {"secret", "  "}},
       "MCP.DIALOG.API_KEY_REQUIRED"},
  };
  for (const auto& c : cases) {
    // Most rows expect the same notice. Without clearing it, a row that set no notice at all would
    // pass on what the previous one left behind.
    settings.clearNotice();
    QSignalSpy saved(&settings, &SettingsModel::serverSaved);
    settings.savePersonalServer(c.form);
    // Checked without waiting: these refusals are decided on the form alone, so the signal comes
    // before savePersonalServer returns.
    ASSERT_EQ(saved.count(), 1) << c.notice;
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(settings.notice().toStdString(), c.notice);
  }
  EXPECT_EQ(registrations.load(), 0);
  EXPECT_FALSE(stored().member("mcpServers"));
}

// On this installation's own backend a server that signs in and a preset
// that signs in in the browser need the organisation's cloud backend: the
// notice says that, not the transport's words or "sign in again".
TEST_F(SettingsModelTest, WhatNeedsTheCloudBackendSaysSo) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  auto& functions = local->localFunctions();
  for (const char* name : {"registerPersonalMcpHttpConnector", "startMcpOAuth"}) {
    // The return type is written out because the body does nothing but throw; it would otherwise
    // be deduced as void and not fit a handler that returns JSON.
    functions.registerHandler(name, [name](const JSONValue&, const backend::CallContext&) -> JSONValue {
      throw foundation::cloudOnlyError(name);
    });
  }
  auto s = servicesCallingTheBackend();
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));

  QSignalSpy saved(&settings, &SettingsModel::serverSaved);
  settings.savePersonalServer(
      {{"name", "Wiki"}, {"url", "https://wiki.example.org/mcp"}, {"authType", "bearer"}, {"secret", "tok"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1 && !settings.saving(); }, 10000));
  // Here the registration itself fails, so the form is not done; compare the earlier test, where
  // just the write after it failed and the result was true.
  EXPECT_FALSE(saved.at(0).at(0).toBool());
  EXPECT_EQ(settings.notice().toStdString(), foundation::kNeedsCloudBackendKey);

  settings.clearNotice();
  // The second way to the same notice: a preset starts with startMcpOAuth instead of a
  // registration, and both have to recognise the cloud-only error.
  settings.connectPreset("github");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.notice().isEmpty() && !settings.saving(); }, 10000));
  EXPECT_EQ(settings.notice().toStdString(), foundation::kNeedsCloudBackendKey);
  EXPECT_FALSE(stored().member("mcpServers"));
}

// A remote preset that signs in in the browser: the sign-in starts with
// its id, and the server map the backend answers with is stored in its
// stored form, after the kept entries; a map that form refuses is not.
TEST_F(SettingsModelTest, APresetIsSignedInWithItsIdAndItsServerStoredInTheStoredForm) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  std::mutex mutex;
  std::vector<JSONValue> starts;
  // The server the backend will answer with, replaced before each row. It is shared with the
  // handler, so it is set and read under the mutex.
  JSONValue answer;
  auto& functions = local->localFunctions();
  functions.registerHandler("startMcpOAuth", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    starts.push_back(data);
    return JSONValue::object({{"authorizationUrl", "https://login.example.org/a"}, {"attemptId", "p1"},
                              {"server", answer}});
  });
  functions.registerHandler("getMcpOAuthStatus", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"completed", true}});
  });
  auto s = servicesCallingTheBackend();
  // The status handler answers "completed" at the first question, so a pause that returns at once
  // keeps the sign-in short.
  s.pause = [](std::chrono::seconds, std::stop_token) { return true; };
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));
  // A name-only entry of the same name is replaced, another one stays first.
  finish(settings, [&] {
    settings.save(JSONValue::object({{"mcpServers", JSONValue::array({JSONValue::object({{"name", "Other"}}),
                                                                      JSONValue::object({{"name", "GitHub"}})})}}),
                  std::nullopt);
  });

  // The refused rows come first: a local transport, a server that is switched off, a connector id
  // with a slash, and no connector id. The accepted row comes last, so the final list also shows
  // that the refused ones left nothing behind.
  const struct {
    const char* server;
    bool stored;
  } cases[] = {
      {R"({"connectorId":"stdio1","name":"GitHub","transport":"stdio"})", false},
      {R"({"connectorId":"off1","name":"GitHub","enabled":false})", false},
      {R"({"connectorId":"a/b","name":"GitHub"})", false},
      {R"({"name":"GitHub","url":"https://api.example.org/mcp"})", false},
      {R"({"connectorId":"gh1","name":" github ","url":"https://api.example.org/mcp","token":"t","authType":"oauth"})",
       true},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(mutex);
      answer = JSONValue::parse(c.server);
    }
    settings.clearNotice();
    settings.connectPreset("github");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.notice().isEmpty() && !settings.saving(); }, 10000))
        << c.server;
    // The sign-in completes in all the rows; the difference lies in whether the returned server
    // may be stored.
    EXPECT_EQ(settings.notice().toStdString(), c.stored ? "SETTINGS.INTEGRATIONS.SAVED" : "MCP.STORE.ERROR")
        << c.server;
  }
  {
    std::lock_guard lock(mutex);
    // One start per row: a refused server map does not stop the next attempt, and none of the
    // attempts starts twice.
    ASSERT_EQ(starts.size(), std::size(cases));
    EXPECT_EQ(starts.front(), JSONValue::object({{"presetId", "github"}}));
  }
  const JSONValue record = stored();
  const JSONValue* list = record.member("mcpServers");
  ASSERT_NE(list, nullptr);
  // Still two entries: " github " replaced "GitHub", so names are matched without regard to case
  // and outer spaces. It then stands at the end, after "Other".
  ASSERT_EQ(list->arrayValue()->size(), 2u);
  EXPECT_EQ(list->arrayValue()->front().string("name"), "Other");
  // The stored form is rebuilt, not copied. The address and the token are dropped, the id is taken
  // from the connector id, and transport, enabled and the environments are filled in. The name
  // keeps its spaces; the trimming is for matching alone.
  EXPECT_EQ(list->arrayValue()->back(),
            JSONValue::parse(R"({"id":"gh1","connectorId":"gh1","name":" github ","transport":"http","enabled":true,)"
                             R"("environments":{"school":true,"corporate":true,"public":true},"authType":"oauth"})"));
}

// A connector of the organisation: switched on after the provider's
// sign-in, stored in the user's preferences; switched off, the provider's
// connection ends with it.
TEST_F(SettingsModelTest, AConnectorIsSwitchedOnAfterItsSignInAndOffWithItsConnection) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  // The organisation enables two types but has no Google domain in its record, so google_drive is
  // ruled out although it is listed.
  tenantRecord = backend::documentDataFromJSON(
      JSONValue::parse(R"({"mcpConnectors":{"enabledConnectors":["outlook_email","google_drive"]}})"));
  std::atomic<bool> connected{false};
  std::atomic<int> disconnects{0};
  auto& functions = local->localFunctions();
  functions.registerHandler("startConnectorOAuth", [](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(data.string("provider"), "microsoft");
    // The caller passes just the connector type; the provider and the scopes to ask for are looked
    // up from it.
    EXPECT_EQ(*data.member("scopes"), JSONValue::array({"Mail.ReadWrite", "Mail.Send"}));
    return JSONValue::object({{"authorizationUrl", "https://login.example.org/a"}, {"attemptId", "a1"}});
  });
  functions.registerHandler("getConnectorOAuthStatus", [&](const JSONValue&, const backend::CallContext&) {
    // The first status question makes the provider count as connected, so the token handler
    // answers differently before and after the sign-in.
    connected = true;
    return JSONValue::object({{"completed", true}});
  });
  functions.registerHandler("getConnectorOAuthTokens", [&](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object(
        {{"connectedProviders", connected ? JSONValue::array({"microsoft"}) : JSONValue::array()}});
  });
  functions.registerHandler("disconnectConnectorOAuth", [&](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(data.string("provider"), "microsoft");
    ++disconnects;
    connected = false;
    return JSONValue::object();
  });
  auto s = servicesCallingTheBackend();
  s.pause = [](std::chrono::seconds, std::stop_token) { return true; };
  s.openURL = [](const std::string&) {};
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess(); }, 10000));
  // Without the organisation's Google domain only the Microsoft type is offered.
  const QVariantList offered = settings.organizationConnectorList();
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(offered[0].toMap().value("type").toString(), "outlook_email");
  EXPECT_FALSE(offered[0].toMap().value("enabled").toBool());

  settings.setConnector("outlook_email", true);
  // The type is enabled after the sign-in has completed and the preference has been stored, so
  // this one wait covers the whole chain.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.enabledConnectorTypes() == std::vector<std::string>{"outlook_email"}; },
                              10000));
  const QVariantMap on = settings.organizationConnectorList()[0].toMap();
  EXPECT_TRUE(on.value("enabled").toBool());
  EXPECT_TRUE(on.value("connected").toBool());
  EXPECT_FALSE(on.value("needsReconnect").toBool());

  settings.setConnector("outlook_email", false);
  // The list can empty before the work behind it is over, so the end of saving is awaited too; the
  // disconnect count is read after that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.enabledConnectorTypes().empty() && !settings.saving(); }, 10000));
  EXPECT_EQ(disconnects.load(), 1);
  EXPECT_FALSE(settings.connectedProviders().contains("microsoft"));
}

// Two connector types of one provider: switching one on asks for the
// scopes of both, sorted, and appends it; switching a type on again moves
// it to the end; the provider's sign-in ends only with its last type.
TEST_F(SettingsModelTest, ConnectorTypesOfOneProviderShareItsSignIn) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  tenantRecord = backend::documentDataFromJSON(
      JSONValue::parse(R"({"mcpConnectors":{"enabledConnectors":["outlook_email","outlook_calendar"]}})"));
  // The calendar type is already on in the user's document before the model exists, as if it had
  // been chosen in an earlier session.
  backend::WriteBatch batch;
  batch.setMerge(backend::DocumentPath::fromSegments({"accounts", kUid}),
                 backend::documentDataFromJSON(JSONValue::parse(
                     R"({"mcpIntegrationPreferences":{"enabledConnectors":["outlook_calendar"]}})")));
  local->database().commit(batch);
  std::mutex mutex;
  std::vector<JSONValue> asked;  // the scopes of each sign-in
  std::atomic<int> disconnects{0};
  auto& functions = local->localFunctions();
  functions.registerHandler("startConnectorOAuth", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    asked.push_back(*data.member("scopes"));
    return JSONValue::object({{"authorizationUrl", "https://login.example.org/a"}, {"attemptId", "a1"}});
  });
  functions.registerHandler("getConnectorOAuthStatus", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"completed", true}});
  });
  functions.registerHandler("getConnectorOAuthTokens", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"connectedProviders", JSONValue::array({"microsoft"})}});
  });
  functions.registerHandler("disconnectConnectorOAuth", [&](const JSONValue&, const backend::CallContext&) {
    ++disconnects;
    return JSONValue::object();
  });
  auto s = servicesCallingTheBackend();
  s.pause = [](std::chrono::seconds, std::stop_token) { return true; };
  s.openURL = [](const std::string&) {};
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess() && settings.organizationConnectorList().size() == 2; },
                              10000));
  const auto types = [&] { return settings.enabledConnectorTypes(); };
  // Access and the preferences arrive separately. Switching a type on before the stored one is
  // known could leave the calendar out of the scopes and the list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return types() == std::vector<std::string>{"outlook_calendar"}; }, 10000));

  settings.setConnector("outlook_email", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return types() == std::vector<std::string>{"outlook_calendar", "outlook_email"}; },
                              10000));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(asked.size(), 1u);
    // The calendar scope comes from the type that was already on. Asking for the mail scopes alone
    // could leave the shared sign-in without the rights the calendar needs.
    EXPECT_EQ(asked[0], JSONValue::array({"Calendars.ReadWrite", "Mail.ReadWrite", "Mail.Send"}));
  }
  // Already on: the sign-in is asked again and the type moves to the end.
  settings.setConnector("outlook_calendar", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return types() == std::vector<std::string>{"outlook_email", "outlook_calendar"}; },
                              10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked.size(), 2u);
  }
  finish(settings, [&] { settings.setConnector("outlook_email", false); });
  EXPECT_EQ(types(), std::vector<std::string>{"outlook_calendar"});
  // The calendar still uses the provider's sign-in, so switching off mail changes the preferences
  // and makes no disconnect call.
  EXPECT_EQ(disconnects.load(), 0);
  settings.setConnector("outlook_calendar", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return types().empty() && !settings.saving(); }, 10000));
  EXPECT_EQ(disconnects.load(), 1);
}

// The organisation's servers and the user's own: switched and removed by
// their identity, an organisation server whose sign-in the backend already
// holds switched on without a sign-in page, a failed sign-out that removes
// nothing.
TEST_F(SettingsModelTest, ServersAreSwitchedAndRemovedByTheirIdentity) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  tenantRecord = backend::documentDataFromJSON(JSONValue::parse(R"({"mcpServers":[
      {"id":"org-a","connectorId":"oa","name":"Org A","authType":"oauth","transport":"http"},
      {"id":"org-b","connectorId":"ob","name":"Org B","authType":"none","transport":"http"}]})"));
  backend::WriteBatch batch;
  // Four entries for four situations: two that share the identity "p1" and its connector, one
  // without a connector, and a local one with the stdio transport, which belongs to the document
  // but not to the list shown here.
  batch.setMerge(backend::DocumentPath::fromSegments({"accounts", kUid}),
                 backend::documentDataFromJSON(JSONValue::parse(R"({"mcpServers":[
      {"id":"p1","connectorId":"pc1","name":"Wiki","authType":"none"},
      {"id":"p1","connectorId":"pc1","name":"Wiki again","authType":"none","enabled":true},
      {"id":"p2","name":"Old entry"},
      {"id":"files","name":"Files","transport":"stdio"}]})")));
  local->database().commit(batch);
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  std::atomic<bool> refuseSignOut{false};
  auto& functions = local->localFunctions();
  for (const char* name : {"getMcpOAuthConnections", "startMcpOAuth", "disconnectMcpOAuth"})
    functions.registerHandler(name, [&, name = std::string(name)](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        // Recorded before the refusal below is decided, so a sign-out that fails is still visible
        // among the calls.
        calls.emplace_back(name, data);
      }
      if (name == "disconnectMcpOAuth" && refuseSignOut)
        throw backend::BackendError(backend::BackendErrorCode::unavailable, "sign-out refused");
      // Reports the connector of org-a as signed in, which is what should spare the user a sign-in
      // page when it is switched on.
      if (name == "getMcpOAuthConnections") return JSONValue::object({{"connectedConnectorIds", JSONValue::array({"oa"})}});
      return JSONValue::object();
    });
  // Copies the names under the lock and returns them, so a comparison works on a fixed list while
  // handlers may still add to `calls`.
  const auto callNames = [&] {
    std::lock_guard lock(mutex);
    std::vector<std::string> names;
    for (const auto& [name, data] : calls) names.push_back(name);
    return names;
  };
  auto s = servicesCallingTheBackend();
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  // Three of the four stored entries: the stdio one is left out of the list, though it has to
  // survive the writes below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess() && settings.personalServerList().size() == 3; }, 10000));
  const auto environmentIDs = [&] { return settings.enabledEnvironmentServerIDs(); };

  // Signed in already: stored without a sign-in page.
  settings.setOrganizationServer("org-a", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return environmentIDs() == std::vector<std::string>{"org-a"}; }, 10000));
  // The connections were asked for and startMcpOAuth was not, so no sign-in was begun.
  EXPECT_EQ(callNames(), std::vector<std::string>{"getMcpOAuthConnections"});
  finish(settings, [&] { settings.setOrganizationServer("org-b", true); });
  // Switched on again, a server moves to the end; switched off, it goes.
  settings.setOrganizationServer("org-a", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return environmentIDs() == std::vector<std::string>{"org-b", "org-a"}; }, 10000));
  finish(settings, [&] { settings.setOrganizationServer("org-b", false); });
  EXPECT_EQ(environmentIDs(), std::vector<std::string>{"org-a"});
  EXPECT_EQ(settings.notice(), "SETTINGS.INTEGRATIONS.SAVED");

  // Both entries of one identity are switched; the others stay as they were.
  finish(settings, [&] { settings.setPersonalServer("p1", false); });
  {
    const JSONValue list = stored()["mcpServers"];
    // The stdio entry is still counted here: switching rewrites the list from the stored entries
    // and not from the three that are shown.
    ASSERT_EQ(list.arrayValue()->size(), 4u);
    EXPECT_EQ(list.element(0)->member("enabled")->boolValue(), std::optional<bool>(false));
    EXPECT_EQ(list.element(1)->member("enabled")->boolValue(), std::optional<bool>(false));
    // An entry that was not switched does not gain an "enabled" field either; its absence is kept
    // as it was.
    EXPECT_EQ(list.element(2)->member("enabled"), nullptr);
    EXPECT_EQ(list.element(3)->string("transport"), "stdio");
  }

  // An entry without a connector goes without asking the backend.
  const std::size_t before = callNames().size();
  finish(settings, [&] { settings.deleteServer("p2"); });
  EXPECT_EQ(callNames().size(), before);
  EXPECT_EQ(stored()["mcpServers"].arrayValue()->size(), 3u);

  // A refused sign-out removes nothing and says why.
  refuseSignOut = true;
  settings.clearNotice();
  settings.deleteServer("p1");
  // Waits for the notice as well as for saving to end, since nothing in the list changes that
  // could be waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.notice().isEmpty() && !settings.saving(); }, 10000));
  EXPECT_NE(settings.notice(), "SETTINGS.INTEGRATIONS.SAVED");
  // The sign-out goes before the removal. Had the entries been removed first, a failed sign-out
  // would leave a connection that the user can no longer see or end.
  EXPECT_EQ(stored()["mcpServers"].arrayValue()->size(), 3u);
  refuseSignOut = false;
  settings.deleteServer("p1");
  // One identity, two entries: deleting "p1" takes both, so the count goes from three to one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored()["mcpServers"].arrayValue()->size() == 1u; }, 10000));
  EXPECT_EQ(stored()["mcpServers"].element(0)->string("id"), "files");
  std::lock_guard lock(mutex);
  EXPECT_EQ(calls.back().first, "disconnectMcpOAuth");
  EXPECT_EQ(calls.back().second.string("connectorId"), "pc1");
}

// Overlapping writes and calls keep `saving` until the last of them ends:
// the first one to end does not say the others are done.
TEST_F(SettingsModelTest, SavingHoldsUntilTheLastOverlappingWriteEnds) {
  foundation::FlamelinkStore records(*local, kUid, kTenant);
  records.create("limieten", "limits", {{"medewerkerMcpToegang", DocumentValue(true)}});
  backend::WriteBatch batch;
  batch.setMerge(backend::DocumentPath::fromSegments({"accounts", kUid}),
                 backend::documentDataFromJSON(JSONValue::parse(R"({"mcpServers":[
      {"id":"p1","connectorId":"pc1","name":"Wiki","authType":"none"},
      {"id":"files","name":"Files","transport":"stdio"}]})")));
  local->database().commit(batch);
  // Holds the sign-out call inside its handler until the test opens it, which keeps the first
  // operation running for as long as the test needs. Declared before the model, so it still exists
  // while the model is being destroyed.
  corvane::testing::Gate signOut;
  auto s = services();
  s.call = [&](const std::string& name, const JSONValue&, std::stop_token) {
    // Other calls made while loading fail with `notFound`. The test still gets its access, since
    // that comes from the limits record and not from these calls.
    if (name != "disconnectMcpOAuth") throw backend::BackendError(backend::BackendErrorCode::notFound, name);
    signOut.pass();
    return JSONValue::object();
  };
  SettingsModel settings(context(), s);
  settings.loadIntegrations();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.hasMcpAccess() && settings.personalServerList().size() == 1; }, 10000));

  std::vector<bool> seen;
  // Connected after loading, so the list begins with the first change caused by the two operations
  // below.
  QObject::connect(&settings, &SettingsModel::savingChanged, [&] { seen.push_back(settings.saving()); });
  settings.deleteServer("p1");  // a sign-out call, held, then a write
  // Starts while the deletion is still held at the gate, so the two overlap. This write may finish
  // first, which must not end `saving`.
  settings.setInterfaceMode("basic");
  EXPECT_TRUE(settings.saving());
  signOut.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.saving(); }, 10000));
  // One rise and one fall for two operations. A flag that was simply set and cleared by each of
  // them would show more changes, or fall while the deletion was still running.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  JSONValue document = stored();
  // Both results are in the document: the mode from the quick write and the shortened server list
  // from the one that was held. Neither overwrote the other.
  EXPECT_EQ(document.string("interfaceMode"), "basic");
  ASSERT_NE(document["mcpServers"].arrayValue(), nullptr);
  EXPECT_EQ(document["mcpServers"].arrayValue()->size(), 1u);
}

}  // namespace
}  // namespace corvane::settings
