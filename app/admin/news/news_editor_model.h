#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/news/news_values.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"

namespace corvane::backend {
class ObjectStorage;
}

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The editor of one central news item (or of a new one): loads the news
// images and videos and the item's form, edits its texts, order, date,
// category, tags, status, audience, image, link, video and translations,
// uploads a picked picture as a news image, asks the backend to translate
// and saves through the news save. Unsaved changes are asked about before
// the editor closes; a failed save keeps everything typed.
class NewsEditorModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString heading READ heading CONSTANT)
  Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
  Q_PROPERTY(bool discardAsked READ discardAsked NOTIFY stateChanged)
  // The form: "titel", ..., "order", "datum" (yyyy-MM-dd), "categorie",
  // "tags" (the joined text), "medewerker", "leerling", "admin", "beeld",
  // "linkType", "videoReference", "_nativeStatus".
  Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
  // [{"key", "label", "multiLine"}] of the nine texts.
  Q_PROPERTY(QVariantList textFields READ textFields CONSTANT)
  Q_PROPERTY(QStringList categories READ categories CONSTANT)
  // [{"value", "label"}].
  Q_PROPERTY(QVariantList statuses READ statuses CONSTANT)
  Q_PROPERTY(QVariantList linkTypes READ linkTypes CONSTANT)
  Q_PROPERTY(bool showsStudents READ showsStudents CONSTANT)
  // [{"value", "label"}], the choice "—" (none) first.
  Q_PROPERTY(QVariantList images READ images NOTIFY mediaChanged)
  Q_PROPERTY(QVariantList videos READ videos NOTIFY mediaChanged)
  Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewChanged)
  Q_PROPERTY(QString previewError READ previewError NOTIFY previewChanged)
  // The translations: [{"value", "label"}] of the 19 languages, the chosen
  // one, and [{"key", "label", "multiLine", "text"}] of its eight texts.
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY translationsChanged)
  Q_PROPERTY(QVariantList translationFields READ translationFields NOTIFY translationsChanged)

 public:
  struct Services {
    NativeAdminModel* admin = nullptr;
    backend::ObjectStorage* storage = nullptr;
    const AdminTexts* texts = nullptr;
    bool schoolEdition = true;
  };
  // `original` none: a new item.
  NewsEditorModel(Services services, std::optional<AdminManagedRecord> original, QObject* parent = nullptr);
  ~NewsEditorModel() override;

  bool isNew() const { return !original_.has_value(); }
  QString heading() const;
  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override { return error_; }
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  bool discardAsked() const { return unsaved_.leaveAsked(); }
  QVariantMap values() const;
  QVariantList textFields() const;
  QStringList categories() const;
  QVariantList statuses() const;
  QVariantList linkTypes() const;
  bool showsStudents() const { return services_.schoolEdition; }
  QVariantList images() const { return choices(images_); }
  QVariantList videos() const { return choices(videos_); }
  QString previewSource() const { return previewSource_; }
  QString previewError() const { return previewError_; }
  QVariantList languages() const;
  QString language() const { return QString::fromStdString(language_); }
  void setLanguage(const QString& code);
  QVariantList translationFields() const;

  Q_INVOKABLE void load();
  // A text, "categorie", "_nativeStatus", "beeld", "linkType" or
  // "videoReference".
  Q_INVOKABLE void setText(const QString& key, const QString& text);
  Q_INVOKABLE void setFlag(const QString& key, bool on);
  // False (and nothing kept) for text that is no whole number.
  Q_INVOKABLE bool setOrder(const QString& text);
  // "yyyy-MM-dd"; false for any other text.
  Q_INVOKABLE bool setDate(const QString& text);
  Q_INVOKABLE void setTags(const QString& text);
  Q_INVOKABLE void setTranslation(const QString& field, const QString& text);
  // A picture on this computer (a local file URL or path) becomes a news
  // image and is chosen.
  Q_INVOKABLE void uploadImage(const QString& file);
  Q_INVOKABLE void retryPreview();
  Q_INVOKABLE void autoTranslate();
  Q_INVOKABLE void save();
  // Closes at once when nothing is unsaved, else asks first.
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void confirmDiscard();
  Q_INVOKABLE void keepEditing();

  // For tests.
  const NewsValues& formValues() const { return values_; }
  const NewsTranslations& translations() const { return translations_; }
  const std::string& id() const { return id_; }

 Q_SIGNALS:
  void valuesChanged();
  void mediaChanged();
  void previewChanged();
  void translationsChanged();
  void loaded();
  // A save, upload or translation ended.
  void finished(bool succeeded);
  // The editor is done (saved, or closed without saving).
  void closed();

 private:
  QString text(const std::string& key) const;
  QVariantList choices(const std::vector<AdminManagedRecord>& records) const;
  void changed();
  void loadPreview();
  void failed(std::exception_ptr error);

  Services services_;
  std::optional<AdminManagedRecord> original_;
  std::string id_;
  NewsValues values_;
  NewsTranslations translations_;
  std::string language_ = "en";
  std::vector<AdminManagedRecord> images_;
  std::vector<AdminManagedRecord> videos_;
  QString previewSource_;
  QString previewError_;
  QString error_;
  bool loading_ = true;
  UnsavedChanges unsaved_;
  int previewGeneration_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
