#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "corvane/backend/listener_registration.h"
#include "files/cloud_file_item.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::files {

// The paragraphs of one processed file ("documenten" records pointing at
// its "bestanden" record, of its owner, in document order), listed live,
// with the file record's status beside them; summaries or full texts, and
// copying them to the clipboard.
class FileSummaryModel final : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool fullText READ fullText WRITE setFullText NOTIFY changed)
  Q_PROPERTY(QString copied READ copied NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
  Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  enum Role { IdRole = Qt::UserRole + 1, ShownTextRole, CopyHintRole };

  struct Paragraph {
    std::string id;
    std::string summary;
    std::string text;
    std::int64_t tokens = 0;
  };

  FileSummaryModel(backend::Backend& backend, CloudFileItem item, std::string uid, Texts texts,
                   QObject* parent = nullptr);
  ~FileSummaryModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString title() const { return QString::fromStdString(item_.displayName()); }
  bool loaded() const { return loaded_; }
  bool fullText() const { return fullText_; }
  void setFullText(bool fullText);
  QString copied() const { return copied_; }
  QString statusText() const;
  bool statusIsError() const;
  bool showsPlaceholder() const;
  int count() const { return static_cast<int>(paragraphs_.size()); }

  Q_INVOKABLE void copyAll();
  Q_INVOKABLE void copyParagraph(int row);
  // Summaries (or full texts) joined by line feeds, as copyAll puts them.
  QString allText() const;

 Q_SIGNALS:
  void changed();

 private:
  void copy(const QString& text, const std::string& messageKey, const foundation::TextParams& params);
  const CloudFileItem& current() const { return live_ ? *live_ : item_; }

  CloudFileItem item_;
  Texts texts_;
  std::optional<CloudFileItem> live_;
  std::vector<Paragraph> paragraphs_;
  bool loaded_ = false;
  bool fullText_ = false;
  QString copied_;
  QPointer<FileSummaryModel> self_;
  std::unique_ptr<backend::ListenerRegistration> fileListener_;
  std::unique_ptr<backend::ListenerRegistration> listener_;
};

}  // namespace corvane::files
