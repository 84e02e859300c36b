// First: its callable context has a member that Qt's "emit" macro would eat.
#include "corvane/backend/local_backend.h"

#include "workspace_fixture.h"

#include "corvane/backend/functions.h"

namespace corvane::workspace::fixtures {

WorkspaceFixture::WorkspaceFixture() {
  backend::BackendConfig config;
  config.dataFolder = dir.path() / "backend";
  auto opened = backend::LocalBackend::open(config);
  // Taken before the move because the member local is declared as the base Backend. Moving the
  // owner leaves the backend object where it is, so the reference stays valid for the
  // registrations below.
  backend::LocalFunctions& functions = opened->localFunctions();
  local = std::move(opened);
  store = std::make_unique<agent::RuntimeStore>(std::nullopt, core::DataProtection::keyless(), clock);
  runtime = std::make_unique<BasicRuntimeAccess>(*store, nullptr, nullptr);
  preferences = std::make_unique<foundation::SettingsStore>(dir.path() / "settings.json");
  for (const char* name : {kClosedModeCallable, kOfflinePolicyCallable, "deleteWorkflowState"}) {
    // The name is captured by value since the loop variable ends with each round. The handler also
    // holds this, so it must not be called after the fixture is gone.
    functions.registerHandler(name, [this, name](const core::JSONValue&, const backend::CallContext&) {
      Script script;
      {
        std::lock_guard lock(mutex_);
        // Counted before the script is looked up, so a call that fails for want of an answer still
        // shows in calls().
        ++calls_[name];
        const auto it = scripts_.find(name);
        if (it == scripts_.end()) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
        script = it->second;
      }
      // The script was copied under the lock, so a failure is thrown and data returned without
      // holding it.
      if (script.fails) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
      return script.data;
    });
  }
}

WorkspaceFixture::~WorkspaceFixture() = default;

const core::JSONValue& WorkspaceFixture::allAllowed() {
  static const core::JSONValue value = core::JSONValue::parse(
      R"({"geslotenModus":false,"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":true})");
  return value;
}

WorkspaceUser WorkspaceFixture::user(std::string uid, std::string tenant) const {
  WorkspaceUser u;
  u.uid = std::move(uid);
  u.tenant = std::move(tenant);
  u.roles = {"medewerker"};
  u.isDocent = true;
  u.backendProjectId = "velmora-test";
  chatmodel::DesktopModel cloud;
  cloud.identifier = "gpt-test";
  cloud.label = "GPT test";
  cloud.raw = core::JSONValue::object({{"identifier", "gpt-test"}});
  u.cloudModels = {cloud};
  return u;
}

// The services hold raw pointers to the fixture's members, so a model built from them has to be
// destroyed before the fixture.
WorkspaceModel::Services WorkspaceFixture::services(bool backgroundChecks) {
  WorkspaceModel::Services s;
  s.backend = local.get();
  s.runtime = runtime.get();
  s.call = [this](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
    return local->functions().call(name, payload, {}, stop);
  };
  s.preferences = preferences.get();
  s.clock = &clock;
  s.texts = WorkspaceTexts::inLanguage("en");
  s.runner = &runner;
  s.chooseFolder = [this](const std::optional<std::string>&, const WorkspaceModel::Services::FolderChosen& done) {
    // An empty list acts as a cancelled picker. Otherwise the first pick is removed before done
    // runs, so a second request made from inside done would get the next one.
    if (folderPicks.empty()) return done(std::nullopt);
    auto pick = folderPicks.front();
    folderPicks.erase(folderPicks.begin());
    done(pick);
  };
  s.startBackgroundChecks = backgroundChecks;
  return s;
}

std::unique_ptr<WorkspaceModel> WorkspaceFixture::makeModel(bool backgroundChecks, std::string uid, std::string tenant) {
  return std::make_unique<WorkspaceModel>(user(std::move(uid), std::move(tenant)), services(backgroundChecks));
}

void WorkspaceFixture::answer(const std::string& name, core::JSONValue data, bool fails) {
  std::lock_guard lock(mutex_);
  scripts_[name] = Script{std::move(data), fails};
}

int WorkspaceFixture::calls(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = calls_.find(name);
  // A name that was never called gives 0 without adding an entry to the map.
  return it == calls_.end() ? 0 : it->second;
}

void WorkspaceFixture::cloudChat(const std::string& id, foundation::RecordFields fields, const std::string& uid) {
  records(uid).create("chats", id, fields);
}

void WorkspaceFixture::localChat(const std::string& id, agent::LocalDocument fields) {
  // The scope is fixed to the default uid and tenant of makeModel, whatever user the test's own
  // model has.
  store->saveLocalChat({"u1", "school-a", "production"}, id, fields, false);
}

}  // namespace corvane::workspace::fixtures
