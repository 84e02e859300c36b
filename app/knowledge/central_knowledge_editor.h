#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "knowledge/central_knowledge_model.h"

namespace corvane::knowledge {

// The editor of one central knowledge document: a working copy of its
// metadata (title, type, description, tags, resource, source address,
// status, scope, schools, departments, audience), its Markdown text and, for
// a new document, a bundle file to import in its place. Nothing reaches the
// backend before Save, and every call goes through the list's model; keys of
// the metadata the editor does not show are kept as they came.
class CentralKnowledgeEditor final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(bool markdownEditable READ markdownEditable CONSTANT)
  Q_PROPERTY(bool schoolEdition READ schoolEdition CONSTANT)
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  // A new document's file name; Save waits for a plain file name (no
  // folder, no reserved characters).
  Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY changed)
  Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY changed)
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY changed)
  Q_PROPERTY(bool tenantScope READ tenantScope WRITE setTenantScope NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool bundleChosen READ bundleChosen NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  static constexpr int kMaxTitleLength = 200;

  CentralKnowledgeEditor(CentralKnowledgeModel& model, ManagedKnowledgeDocument initial, bool schoolEdition,
                         QObject* parent = nullptr);

  const ManagedKnowledgeDocument& item() const noexcept { return item_; }
  bool isNew() const { return item_.id.empty(); }
  bool markdownEditable() const noexcept { return item_.markdownEditable; }
  bool schoolEdition() const noexcept { return schoolEdition_; }
  int revision() const noexcept { return revision_; }
  QString fileName() const { return QString::fromStdString(item_.fileName); }
  void setFileName(const QString& name);
  QString markdown() const { return markdown_; }
  void setMarkdown(const QString& text);
  QString status() const;
  void setStatus(const QString& status);
  bool tenantScope() const;
  void setTenantScope(bool tenant);
  bool loading() const noexcept { return loading_; }
  QString loadError() const { return loadError_; }
  bool bundleChosen() const { return bundle_.has_value(); }
  bool canSave() const;

  // The text fields ("title", "type", "description", "resource",
  // "sourceUrl") and the comma lists ("tags", "departments").
  Q_INVOKABLE QString text(const QString& key) const;
  Q_INVOKABLE void setText(const QString& key, const QString& value);
  Q_INVOKABLE QString list(const QString& key) const;
  Q_INVOKABLE void setList(const QString& key, const QString& text);
  // "medewerkers" or "leerlingen"; on when the map lacks it.
  Q_INVOKABLE bool audience(const QString& entry) const;
  Q_INVOKABLE void setAudience(const QString& entry, bool on);
  Q_INVOKABLE bool school(const QString& id) const;
  Q_INVOKABLE void setSchool(const QString& id, bool on);
  // A bundle within the 6 MiB limit replaces the Markdown text; a larger or
  // unreadable file is refused with the model's error and keeps the earlier
  // choice.
  Q_INVOKABLE void chooseBundle(const QUrl& file);
  Q_INVOKABLE void loadMarkdown();
  // True when the model accepted the request; `saved` tells its outcome.
  Q_INVOKABLE bool save();

 Q_SIGNALS:
  void changed();
  void saved(bool accepted);

 private:
  void touch();
  core::JSONValue& knowledge() { return item_.knowledge; }

  CentralKnowledgeModel& model_;
  ManagedKnowledgeDocument item_;
  const bool schoolEdition_;
  QString markdown_;
  bool loading_ = false;
  QString loadError_;
  std::optional<std::string> bundle_;
  bool saving_ = false;
  int revision_ = 0;
};

}  // namespace corvane::knowledge
