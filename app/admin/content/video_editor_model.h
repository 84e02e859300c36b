#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;
class QuizAuthorModel;
class NativeAdminModel;

// The editor of one video record (or a new one): its basic information,
// thumbnail, video files per language, attachments, translations and the
// exercise's quiz. Files are uploaded as soon as they are chosen (with
// progress, cancellable); a value names an upload only once it succeeded,
// so a failed or cancelled upload leaves the values as they were. The save
// writes the values through the content save; on success `saved` is told.
class VideoEditorModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString videoID READ videoID CONSTANT)
  Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
  Q_PROPERTY(bool dirty READ dirty NOTIFY valuesChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
  Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
  // 0..1 while a transfer runs, -1 otherwise.
  Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY stateChanged)
  Q_PROPERTY(QString thumbnailName READ thumbnailName NOTIFY valuesChanged)
  // [{"language", "name"}] of the video files; [{"id", "name"}] of the
  // attachments.
  Q_PROPERTY(QVariantList videoFiles READ videoFiles NOTIFY valuesChanged)
  Q_PROPERTY(QVariantList attachments READ attachments NOTIFY valuesChanged)
  // The administrator's media records to choose from: [{"id", "name"}] of
  // the thumbnail picker (no thumbnail first, then the images, then a
  // stored id no record has), its choice, [{"language", "options",
  // "choice"}] of the video file pickers ("nl", "en", "de", "fr") and
  // [{"id", "name", "on"}] of the file records that can be attached.
  Q_PROPERTY(QVariantList thumbnailOptions READ thumbnailOptions NOTIFY valuesChanged)
  Q_PROPERTY(QString thumbnailChoice READ thumbnailChoice NOTIFY valuesChanged)
  Q_PROPERTY(QVariantList videoChoices READ videoChoices NOTIFY valuesChanged)
  Q_PROPERTY(QVariantList fileRecords READ fileRecords NOTIFY valuesChanged)
  Q_PROPERTY(QVariantList categories READ categories CONSTANT)
  // [{"id", "name"}] of the subjects usable in the selected school, the
  // empty choice first.
  Q_PROPERTY(QVariantList subjects READ subjects NOTIFY subjectsChanged)
  // The lists of the pickers (subjects, images, videos, files): the
  // message of the last failed reading, empty while none failed; while
  // they are read, listsLoading.
  Q_PROPERTY(QString listsError READ listsError NOTIFY subjectsChanged)
  Q_PROPERTY(bool listsLoading READ listsLoading NOTIFY subjectsChanged)
  // The first reading of the lists has ended (read or failed): the form
  // shows its values and sections only from then on.
  Q_PROPERTY(bool listsRead READ listsRead NOTIFY subjectsChanged)
  // The central library's videos belong to no school's subjects.
  Q_PROPERTY(bool showsSubject READ showsSubject CONSTANT)
  Q_PROPERTY(QStringList languages READ languages CONSTANT)
  Q_PROPERTY(bool relatedKnowledge READ relatedKnowledge WRITE setRelatedKnowledge NOTIFY stateChanged)
  Q_PROPERTY(bool relatedNews READ relatedNews WRITE setRelatedNews NOTIFY stateChanged)
  Q_PROPERTY(bool canMakeNews READ canMakeNews CONSTANT)
  Q_PROPERTY(bool quizComplete READ quizComplete NOTIFY valuesChanged)
  // The author of the exercise's quiz over "verwerking".
  Q_PROPERTY(QObject* quizAuthor READ quizAuthorObject CONSTANT)
  Q_PROPERTY(int translationCount READ translationCount NOTIFY valuesChanged)
  // The language whose title and description are typed ("en" at first).
  Q_PROPERTY(QString translationLanguage READ translationLanguage WRITE setTranslationLanguage NOTIFY valuesChanged)
  Q_PROPERTY(QString translatedTitle READ translatedTitle NOTIFY valuesChanged)
  Q_PROPERTY(QString translatedDescription READ translatedDescription NOTIFY valuesChanged)
  // The automatic translation needs a title.
  Q_PROPERTY(bool canTranslate READ canTranslate NOTIFY valuesChanged)
  // Close was pressed with unsaved changes: discard them or keep editing.
  Q_PROPERTY(bool confirmClose READ confirmClose NOTIFY stateChanged)
  // The category of the news item the save makes.
  Q_PROPERTY(QString newsCategory READ newsCategory WRITE setNewsCategory NOTIFY stateChanged)

 public:
  VideoEditorModel(AdminWorkspace& workspace, std::optional<AdminManagedRecord> original, QObject* parent = nullptr);
  ~VideoEditorModel() override;

  bool isNew() const { return !original_.has_value(); }
  QString videoID() const { return QString::fromStdString(id_); }
  QVariantMap values() const;
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  bool loading() const override { return loading_; }
  bool busy() const override;
  bool locked() const;
  QString error() const override { return error_; }
  double uploadProgress() const { return progress_; }
  QString thumbnailName() const;
  QVariantList videoFiles() const;
  QVariantList attachments() const;
  QVariantList categories() const;
  QVariantList thumbnailOptions() const;
  QString thumbnailChoice() const;
  QVariantList videoChoices() const;
  QVariantList fileRecords() const;
  QVariantList subjects() const { return subjects_; }
  QString listsError() const { return listsError_; }
  bool listsLoading() const { return listsPending_ > 0; }
  bool showsSubject() const;
  bool listsRead() const { return listsRead_; }
  // Reads the pickers' lists again (the retry after a failure); the
  // values typed meanwhile stay.
  Q_INVOKABLE void reloadLists();
  QStringList languages() const;
  bool relatedKnowledge() const { return relatedKnowledge_; }
  void setRelatedKnowledge(bool on);
  bool relatedNews() const { return relatedNews_; }
  void setRelatedNews(bool on);
  bool canMakeNews() const;
  bool quizComplete() const;
  QuizAuthorModel& quizAuthor() { return *quizAuthor_; }
  QObject* quizAuthorObject() const;
  int translationCount() const;
  QString translationLanguage() const { return QString::fromStdString(translationLanguage_); }
  void setTranslationLanguage(const QString& language);
  QString translatedTitle() const;
  QString translatedDescription() const;
  bool canTranslate() const;
  QString newsCategory() const { return QString::fromStdString(newsCategory_); }
  void setNewsCategory(const QString& category);

  // Basic information: a text field ("titel", "beschrijving", "categorie",
  // "visibility", "_nativeStatus", "link", "vak"), a flag field
  // ("medewerker", "leerling", "admin", "heeftVerwerking", "isExterneLink",
  // the onboarding flags) or the order.
  Q_INVOKABLE void setText(const QString& key, const QString& text);
  Q_INVOKABLE void setFlag(const QString& key, bool on);
  Q_INVOKABLE void setOrder(int order);
  // The order as typed: a whole number (an optional minus sign and digits,
  // blanks around ignored, within int) sets it and gives true; anything
  // else changes nothing and gives false.
  Q_INVOKABLE bool setOrderText(const QString& text);

  // Uploads (a local path or file URL). Each is refused while another runs.
  Q_INVOKABLE void importThumbnail(const QString& file);
  Q_INVOKABLE void uploadVideoFile(const QString& file, const QString& language);
  Q_INVOKABLE void uploadAttachment(const QString& file);
  Q_INVOKABLE void cancelUpload();
  Q_INVOKABLE void removeAttachment(int index);
  // The name learners see for the attachment, as typed (the save trims it
  // and keeps the medium's own name when it is blank).
  Q_INVOKABLE void setAttachmentName(int index, const QString& name);
  Q_INVOKABLE void removeThumbnail();
  // Choices among the media records (an empty id: none).
  Q_INVOKABLE void chooseThumbnail(const QString& id);
  Q_INVOKABLE void chooseVideoFile(const QString& language, const QString& id);
  Q_INVOKABLE void attachFileRecord(const QString& id, bool on);

  // The video platform's title, description, thumbnail and duration for
  // the link.
  Q_INVOKABLE void fetchMetadata(const QString& link);
  // Translations of the title and description, and of the quiz.
  Q_INVOKABLE void translate();
  Q_INVOKABLE void translateQuiz();
  // "titel" or "beschrijving" in the translation language.
  Q_INVOKABLE void setTranslatedText(const QString& key, const QString& text);

  // Returns false when nothing was started.
  Q_INVOKABLE bool save();

  // Close: at once without unsaved changes, else after the confirmation;
  // nothing while an upload or save runs.
  bool confirmClose() const { return unsaved_.leaveAsked(); }
  Q_INVOKABLE void close();
  Q_INVOKABLE void discardChanges();
  Q_INVOKABLE void keepEditing();

  // For tests.
  const core::JSONValue& rawValues() const { return values_; }
  const core::JSONValue& quizDocument() const;

 Q_SIGNALS:
  void valuesChanged();
  void subjectsChanged();
  // The record was written: the sheet closes.
  void saved();
  // The sheet closes without saving.
  void closed();

 private:
  std::string text(const std::string& key) const;
  void setQuiz(core::JSONValue document);
  void change(const std::string& key, core::JSONValue value);
  // Runs `upload` on a job thread once loading is claimed; `apply` gets the
  // record on the GUI thread.
  template <class Upload, class Apply>
  void startUpload(Upload upload, Apply apply);
  void failed(std::exception_ptr error);
  // A call whose answer fills in the form: loading while `work(model,
  // stop)` runs on a job, then `take(answer)` on the GUI thread changes the
  // values; a failure shows in the sheet.
  template <class Work, class Take>
  void fillIn(Work work, Take take);
  void modelChanged();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  const std::optional<AdminManagedRecord> original_;
  const std::string id_;
  core::JSONValue values_;
  // Media names by id, for display.
  std::map<std::string, std::string> mediaNames_;
  // The media records by kind ("images", "videos", "files"): id and name,
  // the latest upload first.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> mediaRecords_;
  void rememberRecord(const std::string& kind, const AdminManagedRecord& record);
  QVariantList recordOptions(const std::string& kind, const std::string& stored) const;
  UnsavedChanges unsaved_;
  bool loading_ = false;
  bool saving_ = false;
  double progress_ = -1;
  QString error_;
  bool relatedKnowledge_ = false;
  bool relatedNews_ = false;
  std::string newsCategory_ = "Update";
  std::string translationLanguage_ = "en";
  std::shared_ptr<std::stop_source> cancel_;
  QVariantList subjects_;
  QString listsError_;
  int listsPending_ = 0;
  bool listsRead_ = false;
  QuizAuthorModel* quizAuthor_ = nullptr;  // a child
  std::uint64_t observer_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
