#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "corvane/backend/document_value.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/backend/query.h"
#include "sidebar/sidebar_texts.h"
#include "workspace/workspace_model.h"

namespace corvane::sidebar {

// One record of the user's backend calls ("logboeken").
struct LogbookEntry {
  std::string id;
  std::string message;   // "bericht"
  std::string function;  // "functieNaam"
  std::optional<backend::Timestamp> created;  // "_fl_meta_.createdDate"
  std::optional<std::string> error;           // "error" as text, none when empty or missing

  // Never fails: a missing or mistyped field takes its default.
  static LogbookEntry fromDocument(std::string id, const backend::DocumentData& data);
  // "photo.on.rectangle" for the document summaries, "sparkles" otherwise.
  std::string symbol() const;

  friend bool operator==(const LogbookEntry&, const LogbookEntry&) = default;
};

// The query of the user's records made after `bound`, newest first: the
// production records of the tenant's "logboeken" that the user created.
backend::Query logbookQuery(const std::string& uid, const std::string& tenant, backend::Timestamp bound);

// The logbook sheet's model: the user's records of the chosen period, live.
// Made by each showing of the sheet (period 2 hours, nothing selected);
// `start` (re)starts the live query for the period, `stop` ends it; a
// change of the period restarts it. The list keeps its records until the
// new query delivers; a failed query empties it. GUI thread only; the
// database's deliveries are handed here.
class LogbookModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspaceObject NOTIFY workspaceChanged)
  // Changes when the texts change (a new workspace): views that look texts
  // up through text() read it so their bindings follow.
  Q_PROPERTY(int textsRevision READ textsRevision NOTIFY workspaceChanged)
  Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY hoursChanged)
  Q_PROPERTY(QVariantList hourChoices READ hourChoices CONSTANT)
  Q_PROPERTY(QVariantList items READ itemList NOTIFY itemsChanged)
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  // The selected record as shown in the detail, or empty.
  Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectionChanged)
  Q_PROPERTY(QString title READ title NOTIFY hoursChanged)
  Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)

 public:
  static constexpr int kDefaultHours = 2;

  explicit LogbookModel(QObject* parent = nullptr);
  ~LogbookModel() override;

  workspace::WorkspaceModel* workspace() const { return workspace_; }
  QObject* workspaceObject() const { return workspace_; }
  int textsRevision() const noexcept { return textsRevision_; }
  void setWorkspaceObject(QObject* workspace) { setWorkspace(qobject_cast<workspace::WorkspaceModel*>(workspace)); }
  void setWorkspace(workspace::WorkspaceModel* workspace);
  int hours() const noexcept { return hours_; }
  // Another period restarts a running query; the same one changes nothing.
  void setHours(int hours);
  static QVariantList hourChoices();
  const std::vector<LogbookEntry>& entries() const noexcept { return entries_; }
  QVariantList itemList() const;
  QString selection() const { return selection_; }
  void setSelection(const QString& id);
  QVariantMap selected() const;
  QString title() const;
  bool listening() const noexcept { return registration_.active(); }
  // How many times a query was started (for the tests of restarts).
  int starts() const noexcept { return starts_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;

  // One delivery: none for a failed query.
  void apply(std::optional<std::vector<LogbookEntry>> entries);

 Q_SIGNALS:
  void workspaceChanged();
  void hoursChanged();
  void itemsChanged();
  void selectionChanged();
  void listeningChanged();

 private:
  QVariantMap itemOf(const LogbookEntry& entry) const;

  // Cleared when the workspace goes.
  workspace::WorkspaceModel* workspace_ = nullptr;
  QMetaObject::Connection workspaceGone_;
  int hours_ = kDefaultHours;
  std::vector<LogbookEntry> entries_;
  QString selection_;
  backend::ListenerRegistration registration_;
  // Bumped by every start and stop: a delivery of an earlier query is dropped.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
  int starts_ = 0;
  SidebarTexts texts_;
  int textsRevision_ = 0;
};

}  // namespace corvane::sidebar
