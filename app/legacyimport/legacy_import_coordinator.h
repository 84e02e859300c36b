#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/secret_store.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/legacy/electron_import.h"

namespace corvane::legacyimport {

// The earlier application's folder of an edition: "velmora-desktop",
// "brixhold-desktop", "tarnwick-desktop"; its name: the product name and
// " Desktop".
std::string_view legacyFolderName(foundation::DesktopBrand brand) noexcept;
std::string legacyAppName(foundation::DesktopBrand brand);

// The import of the earlier desktop application's data for one window.
// Sources that need no key are imported silently at start; for the first
// source that needs the earlier key it asks once (the sheet), before the
// keyring is read. Probes, the key and the runs happen on a worker thread
// of its own, one at a time; everything else, and every phase change, on
// the GUI thread. Phases: "idle" (nothing shown), "asking", "working",
// "failed" (with `message`).
class LegacyImportCoordinator final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
  Q_PROPERTY(QString appName READ appName CONSTANT)
  Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)

 public:
  struct Services {
    // The runtime store; null (or volatile) means no import at all.
    std::function<agent::RuntimeStore*()> store;
    // This application's data key, for the recordings it seals; asked on
    // the worker. None: no importer (nothing is probed).
    std::function<std::optional<core::SymmetricKey>()> dataKey;
    // The keyring that holds the earlier application's safe-storage item.
    std::function<core::SecretStore*()> keyring;
    std::filesystem::path recordingsDirectory;
    // Where the earlier folders are looked for: the configuration home,
    // then the data home.
    std::vector<std::filesystem::path> baseFolders;
    std::string brandFolder;
    std::string projectId;
    std::string appName;
    agent::AccountScope scope;
    std::function<bool()> offline;
    // True while another sheet of the window shows (onboarding, the
    // command palette, the shortcuts): the question waits.
    std::function<bool()> blocked;
    // After a successful import: reload the offline chats and projects.
    std::function<void()> reload;
    std::function<void(const std::string&)> notice;
    std::function<std::string(std::string_view, const foundation::TextParams&)> texts;
    // Used instead of the keyring's key when set (tests only).
    std::optional<core::SymmetricKey> fixtureKey;
  };

  explicit LegacyImportCoordinator(Services services, QObject* parent = nullptr);
  ~LegacyImportCoordinator() override;

  QString phase() const { return phase_; }
  QString message() const { return message_; }
  QString appName() const { return QString::fromStdString(services_.appName); }
  QString resultText() const { return resultText_; }
  const std::optional<legacy::ElectronImportResult>& lastResult() const noexcept { return lastResult_; }

  // Once per window, when its content shows; each account is probed once
  // per process.
  void start();
  // Asked for from the settings window: looks again for a source not yet
  // imported (whatever the stored answer) and asks; says so when there is
  // none.
  Q_INVOKABLE void offer();
  // The sheet's answers.
  Q_INVOKABLE void transfer();
  Q_INVOKABLE void never();
  Q_INVOKABLE void notNow();
  // The close button after a failure (the stored answer is removed).
  Q_INVOKABLE void close();
  // The sheet dismissed from outside: asking and failed go idle.
  Q_INVOKABLE void dismissed();

  // The checks before the question; at most 1200 of them, 0.5 s apart.
  static constexpr int kWaitChecks = 1200;
  static constexpr int kWaitIntervalMs = 500;

 Q_SIGNALS:
  void phaseChanged();
  void resultChanged();

 private:
  void setPhase(const QString& phase, const QString& message = {});
  void decide(const std::optional<std::string>& choice);
  std::optional<legacy::ElectronImporter> makeImporter();
  void applyOutcome(const legacy::ElectronImportResult& result);
  void waitForFreeWindow();
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  // Runs `work` on the worker (after the previous work) and `done` back on
  // the GUI thread, unless this coordinator went meanwhile.
  void onWorker(std::function<std::function<void()>()> work);

  Services services_;
  QString phase_ = QStringLiteral("idle");
  QString message_;
  QString resultText_;
  std::optional<legacy::ElectronImportSource> pending_;
  std::optional<legacy::ElectronImportResult> lastResult_;
  std::optional<core::SymmetricKey> dataKey_;
  QTimer waitTimer_;
  int checksLeft_ = 0;
  std::jthread worker_;
};

// The coordinator of the signed-in window, for the views of other windows
// (the settings window's legacy data section): the QML singleton
// "LegacyImport".
class LegacyImportHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* coordinator READ coordinator NOTIFY coordinatorChanged)

 public:
  static LegacyImportHub& shared();
  QObject* coordinator() const { return coordinator_.data(); }
  void setCoordinator(LegacyImportCoordinator* coordinator);

 Q_SIGNALS:
  void coordinatorChanged();

 private:
  QPointer<LegacyImportCoordinator> coordinator_;
};

}  // namespace corvane::legacyimport
