/*
 * Finds data left by an earlier desktop application and imports it into the current store for one
 * account. start probes in the background, imports at once what needs no key and asks about the
 * first source that does; offer searches on request. Both leave the source in pending_ and the
 * store's key in dataKey_, which transfer needs. Slow work goes through onWorker, whose returned
 * function is posted back to change the coordinator's state. The phase moves between idle, asking,
 * working and failed, and working shuts out offers, transfers and decisions. The hub announces
 * which coordinator is current.
 */
#include "legacyimport/legacy_import_coordinator.h"

#include <mutex>
#include <set>

#include <QPointer>

#include "ui/background_jobs.h"

namespace corvane::legacyimport {

namespace {

// The account scopes already probed in this process (GUI thread only).
std::set<std::string>& askedScopes() {
  static std::set<std::string> scopes;
  return scopes;
}

// Probes are remembered per account, so a second account in the same process still gets its own.
std::string scopeKey(const agent::AccountScope& scope) { return legacy::ElectronImporter::accountHash(scope); }

}  // namespace

std::string_view legacyFolderName(foundation::DesktopBrand brand) noexcept {
  switch (brand) {
    case foundation::DesktopBrand::corporate: return "brixhold-desktop";
    case foundation::DesktopBrand::public_: return "tarnwick-desktop";
    // The school brand shares the fallback name below, as does a value outside the enumerators.
    case foundation::DesktopBrand::school: break;
  }
  return "velmora-desktop";
}

std::string legacyAppName(foundation::DesktopBrand brand) {
  return std::string(foundation::appTitle(brand)) + " Desktop";
}

LegacyImportCoordinator::LegacyImportCoordinator(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  waitTimer_.setInterval(kWaitIntervalMs);
  connect(&waitTimer_, &QTimer::timeout, this, [this] { waitForFreeWindow(); });
}

LegacyImportCoordinator::~LegacyImportCoordinator() {
  // The worker's last piece of work ends before the coordinator does; its
  // answer finds no coordinator and is dropped.
  if (worker_.joinable()) worker_.join();
}

// Without a text service the key itself is shown and the parameters are dropped.
std::string LegacyImportCoordinator::text(std::string_view key, const foundation::TextParams& params) const {
  return services_.texts ? services_.texts(key, params) : std::string(key);
}

void LegacyImportCoordinator::setPhase(const QString& phase, const QString& message) {
  // The message counts too: a new message under the same phase still signals.
  if (phase == phase_ && message == message_) return;
  phase_ = phase;
  message_ = message;
  Q_EMIT phaseChanged();
}

// Runs work on the single worker thread and posts the function it returns, if there is one. Work
// may use this directly because the destructor joins the thread; the posted function goes through
// the guard instead.
void LegacyImportCoordinator::onWorker(std::function<std::function<void()>()> work) {
  // The caller waits for earlier work to end, so two pieces never run at once.
  if (worker_.joinable()) worker_.join();
  // The guard is taken here, on the GUI thread; the worker only copies it.
  QPointer<LegacyImportCoordinator> self(this);
  worker_ = std::jthread([self, work = std::move(work)] {
    std::function<void()> done = work();
    if (!done) return;
    app::postGuarded(self, std::move(done));
  });
}

std::optional<legacy::ElectronImporter> LegacyImportCoordinator::makeImporter() {
  agent::RuntimeStore* store = services_.store ? services_.store() : nullptr;
  // dataKey_ is filled only by the functions that start and offer post back, so no importer can be
  // made before one of them has run.
  if (store == nullptr || store->isVolatile() || !dataKey_) return std::nullopt;
  return legacy::ElectronImporter(*store, services_.recordingsDirectory, dataKey_);
}

void LegacyImportCoordinator::start() {
  if (services_.offline && services_.offline()) return;
  agent::RuntimeStore* store = services_.store ? services_.store() : nullptr;
  if (store == nullptr || store->isVolatile()) return;
  const std::string key = scopeKey(services_.scope);
  if (askedScopes().count(key)) return;
  // Marked before the worker starts, so another window does not probe the same account meanwhile.
  // The returns above leave it unmarked, and a later start can try again.
  askedScopes().insert(key);
  onWorker([this, key]() -> std::function<void()> {
    // Everything the worker reads of the coordinator is fixed since it was
    // made; what it found goes back to the GUI thread. Without an earlier
    // folder the keyring is not touched at all.
    const auto sources = legacy::findSources(services_.baseFolders, services_.brandFolder, services_.projectId);
    if (sources.empty()) return {};
    std::optional<core::SymmetricKey> dataKey;
    try {
      dataKey = services_.dataKey ? services_.dataKey() : std::nullopt;
    } catch (const std::exception&) {
    }
    if (!dataKey) {
      return [key] { askedScopes().erase(key); };  // a later window may try again
    }
    agent::RuntimeStore* runtime = services_.store();
    legacy::ElectronImporter importer(*runtime, services_.recordingsDirectory, dataKey);
    std::optional<legacy::ElectronImportSource> pending;
    std::vector<legacy::ElectronImportResult> silent;
    // With sources A and C needing a key and B not, B is imported here, A becomes pending and C is
    // passed over. Sources already imported or without data are skipped.
    for (const auto& source : sources) {
      if (importer.hasImported(source, services_.scope)) continue;
      const auto probe = importer.probe(source, services_.scope);
      if (!probe.hasData()) continue;
      if (probe.needsKey) {
        if (!pending) pending = source;
        continue;
      }
      try {
        silent.push_back(importer.run(source, services_.scope, std::nullopt));
      } catch (const std::exception&) {
        // Silent imports fail silently; the next launch tries again.
      }
    }
    // A stored "never" suppresses the question only; silent imports are still made and reported.
    const bool never = pending && importer.choice(services_.scope) == "never";
    return [this, dataKey, pending, silent, never] {
      // Stored before anything is asked, since transfer and decide build their importer from it.
      dataKey_ = dataKey;
      for (const auto& result : silent) applyOutcome(result);
      if (!pending || never) return;
      pending_ = pending;
      checksLeft_ = kWaitChecks;
      waitForFreeWindow();
    };
  });
}

// Unlike start, this ignores the accounts already probed and a stored "never", and it asks without
// waiting for a free window. A source that needs no key is offered as well.
void LegacyImportCoordinator::offer() {
  agent::RuntimeStore* store = services_.store ? services_.store() : nullptr;
  if (phase_ == QLatin1String("working") || store == nullptr || store->isVolatile()) return;
  // The key is captured as a copy, which the worker may fill without touching dataKey_; the posted
  // function stores it.
  onWorker([this, store, dataKey = dataKey_]() mutable -> std::function<void()> {
    try {
      if (!dataKey && services_.dataKey) dataKey = services_.dataKey();
    } catch (const std::exception&) {
    }
    if (!dataKey) return {};
    legacy::ElectronImporter importer(*store, services_.recordingsDirectory, dataKey);
    std::optional<legacy::ElectronImportSource> found;
    for (const auto& source : legacy::findSources(services_.baseFolders, services_.brandFolder, services_.projectId)) {
      if (!importer.hasImported(source, services_.scope) && importer.probe(source, services_.scope).hasData()) {
        found = source;
        break;
      }
    }
    return [this, found, dataKey] {
      dataKey_ = dataKey;
      if (!found) {
        setPhase(QStringLiteral("failed"), QString::fromStdString(text("NATIVE.IMPORT.NOTHING")));
        return;
      }
      pending_ = found;
      setPhase(QStringLiteral("asking"));
    };
  });
}

void LegacyImportCoordinator::waitForFreeWindow() {
  const bool busy = services_.blocked && services_.blocked();
  // While the window is blocked, each call uses up one check. From 3, the first call leaves 2 and
  // starts the timer, the second leaves 1, and the third reaches 0 and asks anyway.
  if (busy && --checksLeft_ > 0) {
    if (!waitTimer_.isActive()) waitTimer_.start();
    return;
  }
  waitTimer_.stop();
  setPhase(QStringLiteral("asking"));
}

void LegacyImportCoordinator::transfer() {
  if (phase_ == QLatin1String("working")) return;
  auto importer = makeImporter();
  if (!pending_ || !importer) {
    setPhase(QStringLiteral("idle"));
    return;
  }
  // Set before the work is handed over, so a second transfer returns at once.
  setPhase(QStringLiteral("working"));
  const legacy::ElectronImportSource source = *pending_;
  onWorker([this, source, importer = std::move(*importer)]() mutable -> std::function<void()> {
    std::optional<core::SymmetricKey> key;
    std::optional<std::string> failure;
    // A fixture key takes the place of the keyring, which is then not opened.
    if (services_.fixtureKey) {
      key = services_.fixtureKey;
    } else {
      try {
        core::SecretStore* keyring = services_.keyring ? services_.keyring() : nullptr;
        // A missing keyring joins the other lookup errors and ends in the default case below.
        if (keyring == nullptr) throw legacy::ElectronKeyError(legacy::ElectronKeyErrorCode::notFound);
        key = legacy::data_key::load(source.profile, services_.appName, *keyring);
      } catch (const legacy::ElectronKeyError& e) {
        // A refused keyring is said as such; any other failed lookup is a
        // failed import.
        switch (e.code()) {
          // Neither key nor failure is set, so the import goes ahead without a key.
          case legacy::ElectronKeyErrorCode::noKeyFile: break;  // a source without a key
          case legacy::ElectronKeyErrorCode::denied: failure = "NATIVE.IMPORT.DENIED"; break;
          default: failure = "NATIVE.IMPORT.FAILED"; break;
        }
      } catch (const std::exception&) {
        failure = "NATIVE.IMPORT.FAILED";
      }
    }
    if (failure) {
      // Nothing is imported without the key that the source needs.
      return [this, failure] { setPhase(QStringLiteral("failed"), QString::fromStdString(text(*failure))); };
    }
    std::optional<legacy::ElectronImportResult> result;
    try {
      // An exception leaves result empty, which the posted function turns into the failed phase.
      result = importer.run(source, services_.scope, key);
    } catch (const std::exception&) {
    }
    return [this, result] {
      if (!result) {
        setPhase(QStringLiteral("failed"), QString::fromStdString(text("NATIVE.IMPORT.FAILED")));
        return;
      }
      applyOutcome(*result);
      setPhase(QStringLiteral("idle"));
    };
  });
}

// Serves silent and confirmed imports alike. The reload comes before resultChanged is emitted.
void LegacyImportCoordinator::applyOutcome(const legacy::ElectronImportResult& result) {
  if (services_.reload) services_.reload();
  lastResult_ = result;
  resultText_ = QString::fromStdString(text("DESKTOP_PREMIUM.LEGACY_IMPORTED",
                                            {{"chats", std::to_string(result.chats)},
                                             {"recordings", std::to_string(result.recordings)}}));
  Q_EMIT resultChanged();
  // An import of 0 chats and 0 recordings updates the result text but gives no notice; a single
  // recording is enough for one.
  if (result.chats + result.recordings >= 1 && services_.notice) services_.notice(resultText_.toStdString());
}

// Needs an importer to store the choice. Without one, or if storing throws, the question is still
// closed.
void LegacyImportCoordinator::decide(const std::optional<std::string>& choice) {
  if (phase_ == QLatin1String("working")) return;
  if (auto importer = makeImporter()) {
    try {
      importer->setChoice(choice, services_.scope);
    } catch (const std::exception&) {
    }
  }
  // Stopped so that a pending wait does not bring the question up after the decision.
  waitTimer_.stop();
  setPhase(QStringLiteral("idle"));
}

// start compares the stored choice with this exact word.
void LegacyImportCoordinator::never() { decide(std::string("never")); }
void LegacyImportCoordinator::notNow() { decide(std::nullopt); }
void LegacyImportCoordinator::close() { decide(std::nullopt); }

// Unlike close, this stores no choice, and it leaves a running import in its phase.
void LegacyImportCoordinator::dismissed() {
  if (phase_ == QLatin1String("asking") || phase_ == QLatin1String("failed")) setPhase(QStringLiteral("idle"));
}

LegacyImportHub& LegacyImportHub::shared() {
  // Never deleted, so the reference stays valid while other statics are destroyed at exit.
  static LegacyImportHub* hub = new LegacyImportHub();
  return *hub;
}

void LegacyImportHub::setCoordinator(LegacyImportCoordinator* coordinator) {
  if (coordinator_ == coordinator) return;
  // The former coordinator is disconnected, so its later destruction does not signal a change
  // here.
  if (coordinator_) disconnect(coordinator_, nullptr, this, nullptr);
  coordinator_ = coordinator;
  if (coordinator) connect(coordinator, &QObject::destroyed, this, [this] { Q_EMIT coordinatorChanged(); });
  Q_EMIT coordinatorChanged();
}

}  // namespace corvane::legacyimport
