/*
 * Keeps the state of a screen that edits one video. The field values live in one JSON map, made
 * from the stored record or from defaults; setters change it through change(), and the names,
 * lists and choices shown are derived from it. Uploads, metadata, translations and saves run as
 * jobs on copies of what they need, and their answers come back to the editor in callbacks. While
 * such a job runs, loading_ or saving_ blocks edits to the map; reading the choice lists has its
 * own counter and blocks nothing. Edits mark unsaved_, which a save requires and which makes
 * closing ask first.
 */
#include "admin/content/video_editor_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <QFile>
#include <QUrl>

#include "admin/content/content_operations.h"
#include "admin/content/quiz_author_model.h"
#include "admin/content/quiz_document.h"
#include "admin/content/video_save_scope.h"
#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "admin/policy/upload_image.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/backend.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/private_cache_folder.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;


std::string localPath(const QString& file) {
  const QUrl url(file);
  return (url.isLocalFile() ? url.toLocalFile() : file).toStdString();
}

// Gives the id a reference points to, or the text as it stands. Another kind of value gives an
// empty string, which idsOf takes as unreadable.
std::string referenceOrTextID(const DocumentValue& value) {
  if (const auto* reference = value.referenceValue()) return backend::DocumentPath(reference->path).id();
  if (const auto* text = value.stringValue()) return *text;
  return {};
}

// All or nothing: one element without an id empties the whole result, so a reference followed by a
// number gives [] and not a shorter list. A missing field or one that is no array gives [] too.
JSONValue idsOf(const DocumentValue* value) {
  JSONValue::Array ids;
  if (value == nullptr || value->arrayValue() == nullptr) return JSONValue(ids);
  for (const auto& element : *value->arrayValue()) {
    const std::string id = referenceOrTextID(element);
    if (id.empty()) return JSONValue(JSONValue::Array{});
    ids.emplace_back(id);
  }
  return JSONValue(std::move(ids));
}

// The editor's values of a stored record (or of a new video).
JSONValue editorValues(const std::optional<AdminManagedRecord>& original, bool central) {
  // These defaults also hold for a stored record wherever its field is missing or, for the checked
  // fields below, of the wrong type. The central tenant starts with an e-learning draft, another
  // tenant with a published public video.
  JSONValue values = JSONValue::object({{"titel", ""},
                                        {"beschrijving", ""},
                                        {"categorie", "ontdekken"},
                                        {"visibility", central ? "e-learning" : "public"},
                                        {"order", 0},
                                        {"_nativeStatus", central ? "draft" : "publish"},
                                        {"medewerker", true},
                                        {"leerling", true},
                                        {"admin", true},
                                        {"heeftVerwerking", false},
                                        {"geschiktAlsOnboardingVideoVoorMedewerkers", false},
                                        {"geschiktAlsOnboardingVideoVoorLeerlingen", false},
                                        {"afbeelding", JSONValue::array()},
                                        {"videoFiles", JSONValue::object()},
                                        {"bestanden", JSONValue::array()},
                                        {"vak", ""}});
  if (!original) return values;
  const DocumentData& data = original->data;
  const auto field = [&](const char* key) -> const DocumentValue* {
    const auto found = data.find(key);
    return found == data.end() ? nullptr : &found->second;
  };
  for (const char* key : {"titel", "beschrijving", "categorie", "visibility"})
    if (const auto* value = field(key); value && value->stringValue()) values[key] = *value->stringValue();
  // Going through JSON accepts whole and fractional numbers alike; an order stored as text keeps
  // the default 0.
  if (const auto* order = field("order")) {
    const JSONValue number = order->toJSON();
    if (number.isNumber()) values["order"] = number;
  }
  if (const auto* meta = field("_fl_meta_"); meta && meta->mapValue())
    if (const auto status = meta->mapValue()->find("status"); status != meta->mapValue()->end() && status->second.stringValue())
      values["_nativeStatus"] = *status->second.stringValue();
  // Unlike the texts above, these are taken over as stored, without a check of their type.
  for (const char* key : {"medewerker", "leerling", "admin", "heeftVerwerking",
                          "geschiktAlsOnboardingVideoVoorMedewerkers", "geschiktAlsOnboardingVideoVoorLeerlingen"})
    if (const auto* value = field(key)) values[key] = value->toJSON();
  // There is no default for the quiz: while the key is missing, quizDocument() answers with the
  // starting document.
  if (const auto* quiz = field("verwerking")) values["verwerking"] = quiz->toJSON();
  values["afbeelding"] = idsOf(field("afbeelding"));
  if (const auto* files = field("videoFiles"); files && files->mapValue()) {
    JSONValue map = JSONValue::object();
    for (const auto& [language, list] : *files->mapValue()) map[language] = idsOf(&list);
    values["videoFiles"] = map;
  }
  if (const auto* attachments = field("bestanden"); attachments && attachments->arrayValue()) {
    JSONValue::Array entries;
    for (const auto& entry : *attachments->arrayValue()) {
      const JSONValue json = entry.toJSON();
      // The id is dereferenced further down, so an entry without one has to be skipped here.
      if (!json.isObject() || !json.string("id")) continue;
      // The name shown: the stored display name, else the uploaded file's
      // own name, else its file name.
      JSONValue name;
      // When none of the three holds a text, the name stays without one and attachments() shows
      // the id instead.
      for (const char* key : {"displayName", "originalFileName", "file"})
        if (const auto text = json.string(key); text && !text->empty()) {
          name = *text;
          break;
        }
      entries.push_back(JSONValue::object({{"id", *json.string("id")}, {"displayName", name}}));
    }
    values["bestanden"] = JSONValue(std::move(entries));
  }
  if (const auto* subject = field("vak")) values["vak"] = referenceOrTextID(*subject);
  // These keys exist in the map only when the record has them, so readers must expect them to be
  // missing.
  for (const char* key : {"isExterneLink", "link", "youtubeId", "thumbnailUrl", "youtubeDuration", "youtubePublishedAt",
                          "niveau", "tags", "translations"})
    if (const auto* value = field(key)) values[key] = value->toJSON();
  return values;
}

// Falls back to the id when "naam" is missing or is no text; an empty text counts as a name.
std::string recordName(const AdminManagedRecord& record) {
  const auto found = record.data.find("naam");
  if (found != record.data.end() && found->second.stringValue()) return *found->second.stringValue();
  return record.id;
}

}  // namespace

// The id and the values are built from the member original_, because the parameter has been moved
// from by then. That needs original_ to be declared before id_ and values_. A new video gets its
// id here, once, so a translation and the save use the same one.
VideoEditorModel::VideoEditorModel(AdminWorkspace& workspace, std::optional<AdminManagedRecord> original, QObject* parent)
    : AdminSplitScreenState(parent),
      workspace_(workspace),
      model_(workspace.model()),
      original_(std::move(original)),
      id_(original_ ? original_->id : core::randomUuid()),
      values_(editorValues(original_, model_.tenantKey() == NativeAdminModel::kCentralTenant)) {
  // A new video is unsaved from the start: closing it asks first.
  if (!original_) unsaved_.change();
  // Puts the attachments' own display names in first. reloadLists() adds names with emplace, which
  // leaves an existing entry alone, so the list read later does not replace them.
  if (const auto* attachments = values_.member("bestanden"); attachments && attachments->isArray())
    for (const auto& entry : *attachments->arrayValue())
      if (const auto* name = entry.member("displayName"); name && name->stringValue())
        mediaNames_[entry.string("id").value_or("")] = *name->stringValue();
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &VideoEditorModel::modelChanged);
  // The author holds no copy of the quiz. It reads through quizDocument() and writes through
  // setQuiz(), so its edits meet the same lock and the same comparison as other edits.
  quizAuthor_ = new QuizAuthorModel(
      [this] { return quizDocument(); }, [this](JSONValue document) { setQuiz(std::move(document)); },
      [this](const std::string& key) { return text(key); }, this);
  // A translation replaces the quiz as a whole: the author shows it anew.
  connect(this, &VideoEditorModel::valuesChanged, quizAuthor_, &QuizAuthorModel::changed);
  // Stands here before the lists are read, so the choice of no subject is there at once and
  // remains if the reading fails.
  subjects_.push_back(QVariantMap{{"id", QString()}, {"name", toQString(text("ADMIN.VIDEOS.NO_SUBJECT"))}});
  reloadLists();
}

void VideoEditorModel::reloadLists() {
  // A second round during the first would reset the counter while old answers are still to come,
  // and the end would be reported at the wrong moment.
  if (listsPending_ > 0) return;
  // One reading of subjects and three of media. Each takes one off the counter, whether it
  // succeeds or fails, so the last to finish reaches 0. A change in the number of readings must
  // change this number too.
  listsPending_ = 4;
  listsError_.clear();
  Q_EMIT subjectsChanged();
  // A failed reading says so and offers the retry; the lists already read
  // keep what they hold.
  const auto failed = [this](std::exception_ptr error) {
    // One message is kept: when several readings fail, the last one to answer is shown.
    listsError_ = toQString(foundation::nativeErrorMessage(error));
    // listsRead_ tells that the round has ended, not that it succeeded; listsError_ tells that.
    if (--listsPending_ == 0) listsRead_ = true;
    Q_EMIT subjectsChanged();
  };
  // The work gets the model and not this editor. The editor's own fields are touched in the answer
  // callbacks.
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadSubjects(*model, stop); },
      [this](std::vector<AdminManagedRecord> records) {
        // The subjects are replaced as a whole, so a retry does not add them twice; the empty
        // choice has to be put back in front.
        subjects_ = {QVariantMap{{"id", QString()}, {"name", toQString(text("ADMIN.VIDEOS.NO_SUBJECT"))}}};
        for (const auto& record : records) subjects_.push_back(QVariantMap{{"id", toQString(record.id)}, {"name", toQString(recordName(record))}});
        if (--listsPending_ == 0) listsRead_ = true;
        Q_EMIT subjectsChanged();
      },
      failed);
  for (const char* kind : {"images", "videos", "files"})
    jobs_.run(
        this, [model, kind](std::stop_token stop) { return loadMedia(*model, kind, stop); },
        [this, kind](std::vector<AdminManagedRecord> records) {
          // Uploads made meanwhile stay first.
          for (const auto& record : records) {
            auto& list = mediaRecords_[kind];
            // Adds only ids the list lacks. With an upload "x" already in front and "a" and "x"
            // read, the result is "x", "a".
            if (std::none_of(list.begin(), list.end(), [&](const auto& entry) { return entry.first == record.id; }))
              list.emplace_back(record.id, recordName(record));
            mediaNames_.emplace(record.id, recordName(record));
          }
          if (--listsPending_ == 0) listsRead_ = true;
          Q_EMIT subjectsChanged();
          // Names may have arrived for ids the screen was showing bare, in the thumbnail and the
          // video files, so these are drawn again.
          Q_EMIT valuesChanged();
        },
        failed);
}

// Asks a running upload to stop but does not wait for it. The job holds its own share of the stop
// source, which therefore outlives the editor if needed.
VideoEditorModel::~VideoEditorModel() {
  if (cancel_) cancel_->request_stop();
}

std::string VideoEditorModel::text(const std::string& key) const { return workspace_.texts().text(key); }

// Tells about work in the shared model, while locked() tells about this editor's own jobs. Edits
// look at locked() alone; starting a job looks at both.
bool VideoEditorModel::busy() const { return model_.busy(); }

bool VideoEditorModel::locked() const { return loading_ || saving_; }

void VideoEditorModel::modelChanged() {
  const auto fraction = model_.videoUploadProgress();
  // -1 means that no upload is shown. An upload starts at 0 and keeps its last value until the
  // model reports a fraction, say 0.4. Jobs from fillIn() have no cancel_, so without a fraction
  // they stay at -1.
  progress_ = loading_ && fraction ? *fraction : (loading_ && cancel_ ? progress_ : -1);
  Q_EMIT stateChanged();
}

// Passes on texts, flags and numbers. Arrays, objects and nulls are left out; the media and
// attachments have methods of their own. values_ must be an object, since it is dereferenced
// unchecked.
QVariantMap VideoEditorModel::values() const {
  QVariantMap out;
  for (const auto& [key, value] : *values_.objectValue()) {
    if (const auto* text = value.stringValue()) out.insert(toQString(key), toQString(*text));
    else if (const auto flag = value.boolValue()) out.insert(toQString(key), *flag);
    else if (const auto number = value.numberValue()) out.insert(toQString(key), *number);
  }
  return out;
}

bool VideoEditorModel::canSave() const {
  // A new video passes the check for changes at once, because the constructor marked it as
  // unsaved.
  if (loading_ || saving_ || model_.busy() || !unsaved_.dirty()) return false;
  return isValidVideoRecord(values_, processingChanged(values_, original_));
}

// Looks at the first image alone. Until the names are read, or when the id is unknown, the id
// itself is shown.
QString VideoEditorModel::thumbnailName() const {
  const auto* images = values_.member("afbeelding");
  if (images == nullptr || !images->isArray() || images->arrayValue()->empty()) return {};
  const std::string id = images->arrayValue()->front().stringValue() ? *images->arrayValue()->front().stringValue() : "";
  const auto found = mediaNames_.find(id);
  return toQString(found == mediaNames_.end() ? id : found->second);
}

QVariantList VideoEditorModel::videoFiles() const {
  QVariantList out;
  if (const auto* files = values_.member("videoFiles"); files && files->isObject())
    for (const auto& [language, list] : *files->objectValue()) {
      // A language whose file was cleared keeps an empty array in the map, and is left out here.
      if (!list.isArray() || list.arrayValue()->empty() || !list.arrayValue()->front().stringValue()) continue;
      const std::string id = *list.arrayValue()->front().stringValue();
      const auto found = mediaNames_.find(id);
      out.push_back(QVariantMap{{"language", toQString(language)}, {"name", toQString(found == mediaNames_.end() ? id : found->second)}});
    }
  return out;
}

QVariantList VideoEditorModel::attachments() const {
  QVariantList out;
  if (const auto* list = values_.member("bestanden"); list && list->isArray())
    for (const auto& entry : *list->arrayValue()) {
      // An entry without an id still gets its row, so a row's position equals the index that
      // removeAttachment() and setAttachmentName() expect.
      const std::string id = entry.string("id").value_or("");
      const auto* name = entry.member("displayName");
      out.push_back(QVariantMap{{"id", toQString(id)}, {"name", toQString(name && name->stringValue() ? *name->stringValue() : id)}});
    }
  return out;
}

QVariantList VideoEditorModel::categories() const {
  QVariantList out;
  for (const auto& [value, label] : videoCategoryLabels())
    out.push_back(QVariantMap{{"value", toQString(std::string(value))}, {"label", toQString(text(std::string(label)))}});
  return out;
}

QStringList VideoEditorModel::languages() const {
  QStringList out;
  for (const auto language : contentLanguages()) out.push_back(toQString(std::string(language)));
  return out;
}

// This choice is no field of the record and lives outside values_, so change() does not cover it
// and it marks the editor as unsaved itself.
void VideoEditorModel::setRelatedKnowledge(bool on) {
  if (on == relatedKnowledge_) return;
  relatedKnowledge_ = on;
  unsaved_.change();
  Q_EMIT stateChanged();
  Q_EMIT valuesChanged();
}

void VideoEditorModel::setRelatedNews(bool on) {
  // The right is needed for switching on; switching off is possible without it.
  if (on == relatedNews_ || (on && !canMakeNews())) return;
  relatedNews_ = on;
  unsaved_.change();
  Q_EMIT stateChanged();
  Q_EMIT valuesChanged();
}

bool VideoEditorModel::canMakeNews() const { return model_.isPlatformSuper(); }

// Returns a reference, either to the static starting document or into values_. The latter lasts
// only until the map changes, so a job has to take a copy.
const JSONValue& VideoEditorModel::quizDocument() const {
  static const JSONValue starting = quiz::startingDocument();
  const auto* stored = values_.member("verwerking");
  return stored && stored->isObject() ? *stored : starting;
}

bool VideoEditorModel::quizComplete() const { return isValidQuizDocument(quizDocument()); }

int VideoEditorModel::translationCount() const {
  const auto* translations = values_.member("translations");
  return translations && translations->isObject() ? static_cast<int>(translations->objectValue()->size()) : 0;
}

// Chooses which translation is shown and edited. Nothing in the record changes, so the editor is
// not marked as unsaved. An unknown language is ignored.
void VideoEditorModel::setTranslationLanguage(const QString& language) {
  const std::string code = language.toStdString();
  const auto all = contentLanguages();
  if (code == translationLanguage_ || std::find(all.begin(), all.end(), code) == all.end()) return;
  translationLanguage_ = code;
  Q_EMIT valuesChanged();
}

namespace {
// Gives an empty text at whichever level the translation is missing: the whole map, the language
// or the field.
std::string translatedField(const JSONValue& values, const std::string& language, const char* key) {
  const auto* translations = values.member("translations");
  const auto* entry = translations && translations->isObject() ? translations->member(language) : nullptr;
  return entry && entry->isObject() ? entry->string(key).value_or("") : "";
}
}  // namespace

QString VideoEditorModel::translatedTitle() const { return toQString(translatedField(values_, translationLanguage_, "titel")); }
QString VideoEditorModel::translatedDescription() const {
  return toQString(translatedField(values_, translationLanguage_, "beschrijving"));
}

bool VideoEditorModel::canTranslate() const {
  const auto title = values_.string("titel");
  return title && !title->empty();
}

void VideoEditorModel::setNewsCategory(const QString& category) {
  if (category.toStdString() == newsCategory_) return;
  newsCategory_ = category.toStdString();
  Q_EMIT stateChanged();
}

// Rebuilds the translations from a copy, so other languages and the other field survive: with an
// English "titel" stored, setting "beschrijving" for English leaves both. The text is filed under
// the language chosen last.
void VideoEditorModel::setTranslatedText(const QString& key, const QString& text) {
  const std::string field = key.toStdString();
  if (field != "titel" && field != "beschrijving") return;
  const auto* stored = values_.member("translations");
  JSONValue translations = stored && stored->isObject() ? *stored : JSONValue::object();
  JSONValue entry = translations.member(translationLanguage_) && translations.member(translationLanguage_)->isObject()
                        ? *translations.member(translationLanguage_)
                        : JSONValue::object();
  entry[field] = text.toStdString();
  translations[translationLanguage_] = std::move(entry);
  change("translations", std::move(translations));
}

// The way in for edits by the user. An edit during a job is dropped, and one that sets the value
// already there does not mark the editor as unsaved. Job answers bypass this and write to values_
// directly.
void VideoEditorModel::change(const std::string& key, JSONValue value) {
  if (locked()) return;
  const auto* current = values_.member(key);
  if (current && jsonValuesEqual(current, &value)) return;
  values_[key] = std::move(value);
  unsaved_.change();
  Q_EMIT valuesChanged();
  Q_EMIT stateChanged();
}

// The list keeps a text from landing in a field that holds an array, an object, a flag or a
// number; another key is ignored.
void VideoEditorModel::setText(const QString& key, const QString& value) {
  static const std::set<std::string> keys{"titel", "beschrijving", "categorie", "visibility", "_nativeStatus", "link", "vak"};
  const std::string name = key.toStdString();
  if (!keys.contains(name)) return;
  change(name, JSONValue(value.toStdString()));
}

void VideoEditorModel::setFlag(const QString& key, bool on) {
  static const std::set<std::string> keys{"medewerker", "leerling", "admin", "heeftVerwerking", "isExterneLink",
                                          "geschiktAlsOnboardingVideoVoorMedewerkers",
                                          "geschiktAlsOnboardingVideoVoorLeerlingen"};
  const std::string name = key.toStdString();
  if (!keys.contains(name)) return;
  change(name, JSONValue(on));
}

void VideoEditorModel::setOrder(int order) { change("order", JSONValue(order)); }

// True tells that the text was a whole number, not that the order changed, since change() may
// still ignore it. "12a" and an empty text give false.
bool VideoEditorModel::setOrderText(const QString& text) {
  const QString trimmed = text.trimmed();
  // Nine digits at most keep toInt() within range: 999999999 is below the 32-bit limit of
  // 2147483647.
  static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]{1,9}$"));
  if (!wholeNumber.match(trimmed).hasMatch()) return false;
  setOrder(trimmed.toInt());
  return true;
}

bool VideoEditorModel::showsSubject() const { return model_.tenantKey() != NativeAdminModel::kCentralTenant; }

void VideoEditorModel::setQuiz(JSONValue document) { change("verwerking", std::move(document)); }

QObject* VideoEditorModel::quizAuthorObject() const { return quizAuthor_; }

// Sets the message and signals nothing; the callers emit stateChanged once loading_ is cleared.
void VideoEditorModel::failed(std::exception_ptr error) {
  error_ = toQString(foundation::nativeErrorMessage(error));
}

// The frame shared by the three uploads. The first function runs in the job and returns the new
// media record; the second puts that record into values_ when the answer arrives. The check of
// loading_ keeps it to one at a time.
template <class Upload, class Apply>
void VideoEditorModel::startUpload(Upload upload, Apply apply) {
  if (loading_ || saving_ || model_.busy()) return;
  loading_ = true;
  error_.clear();
  progress_ = 0;
  // A stop source that has been stopped cannot be used again, so each upload gets a fresh one.
  cancel_ = std::make_shared<std::stop_source>();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  backend::ObjectStorage* storage = &workspace_.setup().backend->storage();
  // The job needs its own share, because finish() lets go of cancel_.
  auto cancel = cancel_;
  const auto finish = [this] {
    loading_ = false;
    progress_ = -1;
    cancel_.reset();
    Q_EMIT stateChanged();
  };
  jobs_.run(
      this,
      [model, storage, cancel, upload](std::stop_token stop) {
        // Ends with the editor (the job's token) or with the cancel button.
        std::stop_source both;
        // A stop callback runs at once if its token was stopped already, so a cancel before the
        // job begins is not lost. Both callbacks are declared after the source they use, so they
        // are destroyed before it.
        std::stop_callback byJob(stop, [&] { both.request_stop(); });
        std::stop_callback byUser(cancel->get_token(), [&] { both.request_stop(); });
        return upload(*model, *storage, both.get_token());
      },
      [this, apply, finish](AdminManagedRecord record) {
        mediaNames_[record.id] = recordName(record);
        // loading_ is still set at this point, so change() would drop the new value; that is why
        // the apply functions write to values_ themselves and unsaved_ is marked here.
        apply(record);
        unsaved_.change();
        Q_EMIT valuesChanged();
        finish();
      },
      [this, finish](std::exception_ptr error) {
        failed(error);
        finish();
      });
}

// The photo is turned into a PNG first and written to a file, because the upload is given a path
// and not bytes.
void VideoEditorModel::importThumbnail(const QString& file) {
  const std::string path = localPath(file);
  startUpload(
      [path](NativeAdminModel& model, backend::ObjectStorage& storage, std::stop_token stop) {
        QFile source(QString::fromStdString(path));
        if (!source.open(QIODevice::ReadOnly))
          throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the photo gives no data");
        // Checked before readAll(), so a huge file is refused without being loaded into memory.
        if (source.size() > kMaxUploadImageInputBytes)
          throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the photo is too large");
        const QByteArray png = normalizedPNGImage(source.readAll());
        // A private folder of its own in the user's cache (not the shared
        // /tmp), removed however the import ends.
        const std::filesystem::path folder =
            foundation::privateTemporaryRoot() / ("native-video-image-" + core::randomUuid());
        // Its destructor runs on return and on each exception after this point. The error code
        // variant is used so that a failed removal does not throw during that clean-up.
        struct Remove {
          std::filesystem::path folder;
          ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
          }
        } remove{folder};
        // The guard above exists already, so the folder is also removed when setting its rights
        // fails.
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        const auto target = folder / "thumbnail.png";
        {
          // The block ends the stream before the upload starts, so bytes still in its buffer are
          // written out before the file is read.
          std::ofstream out(target, std::ios::binary);
          out.write(png.constData(), png.size());
          if (!out) throw foundation::FileFailure(foundation::FileFailureCode::processing, "the thumbnail was not written");
        }
        return uploadContentMedia(model, storage, target, "images", {}, stop);
      },
      [this](const AdminManagedRecord& record) {
        rememberRecord("images", record);
        // Replaces the earlier choice: the editor keeps one thumbnail.
        values_["afbeelding"] = JSONValue::array({record.id});
      });
}

void VideoEditorModel::uploadVideoFile(const QString& file, const QString& language) {
  const std::string path = localPath(file);
  std::string code = language.toStdString();
  const auto all = contentLanguages();
  // An unknown language does not refuse the upload; the file is filed under "nl".
  if (std::find(all.begin(), all.end(), code) == all.end()) code = "nl";
  startUpload(
      [path](NativeAdminModel& model, backend::ObjectStorage& storage, std::stop_token stop) {
        return uploadContentMedia(model, storage, path, "videos", {}, stop);
      },
      [this, code](const AdminManagedRecord& record) {
        rememberRecord("videos", record);
        JSONValue files = values_.member("videoFiles") && values_.member("videoFiles")->isObject()
                              ? *values_.member("videoFiles")
                              : JSONValue::object();
        // Replaces the file of this one language. The map is read when the answer arrives, and the
        // other languages keep theirs.
        files[code] = JSONValue::array({record.id});
        values_["videoFiles"] = files;
      });
}

void VideoEditorModel::uploadAttachment(const QString& file) {
  const std::string path = localPath(file);
  startUpload(
      [path](NativeAdminModel& model, backend::ObjectStorage& storage, std::stop_token stop) {
        return uploadContentMedia(model, storage, path, "files", {}, stop);
      },
      [this](const AdminManagedRecord& record) {
        rememberRecord("files", record);
        JSONValue::Array list = values_.member("bestanden") && values_.member("bestanden")->isArray()
                                    ? *values_.member("bestanden")->arrayValue()
                                    : JSONValue::Array{};
        // Attachments are added at the end, where a thumbnail or a video file replaces the one
        // before.
        list.push_back(JSONValue::object({{"id", record.id}, {"displayName", recordName(record)}}));
        values_["bestanden"] = JSONValue(std::move(list));
      });
}

// Only asks. The editor stays locked until the job has ended and its callback has run; without an
// upload nothing happens.
void VideoEditorModel::cancelUpload() {
  if (cancel_) cancel_->request_stop();
}

void VideoEditorModel::removeAttachment(int index) {
  const auto* list = values_.member("bestanden");
  // The index comes from the screen and is checked against the list as it is now, negative values
  // included.
  if (list == nullptr || !list->isArray() || index < 0 || index >= static_cast<int>(list->arrayValue()->size())) return;
  JSONValue::Array kept = *list->arrayValue();
  kept.erase(kept.begin() + index);
  change("bestanden", JSONValue(std::move(kept)));
}

void VideoEditorModel::setAttachmentName(int index, const QString& name) {
  const auto* list = values_.member("bestanden");
  if (list == nullptr || !list->isArray() || index < 0 || index >= static_cast<int>(list->arrayValue()->size())) return;
  JSONValue::Array entries = *list->arrayValue();
  if (!entries[static_cast<std::size_t>(index)].isObject()) return;
  // Renames the attachment in this video; the names in mediaRecords_ and mediaNames_ stay as they
  // are.
  entries[static_cast<std::size_t>(index)]["displayName"] = name.toStdString();
  change("bestanden", JSONValue(std::move(entries)));
}

void VideoEditorModel::removeThumbnail() { change("afbeelding", JSONValue::array()); }

// The frame for jobs that answer with JSON: metadata and translations. Unlike startUpload() it
// checks nothing, so the callers must first make sure that no other work runs. It creates no
// cancel_, and cancelUpload() therefore does not reach these jobs.
template <class Work, class Take>
void VideoEditorModel::fillIn(Work work, Take take) {
  loading_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model, work = std::move(work)](std::stop_token stop) { return work(*model, stop); },
      [this, take = std::move(take)](JSONValue answer) {
        loading_ = false;
        // Writes the answer into values_ before the signals go out, so listeners read the new
        // values.
        take(std::move(answer));
        unsaved_.change();
        Q_EMIT valuesChanged();
        Q_EMIT stateChanged();
      },
      [this](std::exception_ptr error) {
        loading_ = false;
        failed(error);
        Q_EMIT stateChanged();
      });
}

void VideoEditorModel::fetchMetadata(const QString& link) {
  if (loading_ || saving_ || model_.busy()) return;
  const std::string address = link.trimmed().toStdString();
  fillIn([address](NativeAdminModel& model, std::stop_token stop) { return fetchYouTubeMetadata(model, address, stop); },
         [this, address](JSONValue metadata) {
           // The link stored is the one the metadata was fetched for, trimmed, as captured when
           // the job began.
           values_["isExterneLink"] = true;
           values_["link"] = address;
           values_["youtubeId"] = metadata.string("id").value_or("");
           // A field the answer lacks keeps the value it had.
           for (const auto& [from, to] : {std::pair{"thumbnailUrl", "thumbnailUrl"}, std::pair{"duration", "youtubeDuration"},
                                          std::pair{"publishedAt", "youtubePublishedAt"}})
             if (const auto* value = metadata.member(from)) values_[to] = *value;
           // Title and description are filled in only where they are empty, so what the user typed
           // is kept.
           if (defaultText(values_.member("titel")).empty() && metadata.string("title"))
             values_["titel"] = *metadata.string("title");
           if (defaultText(values_.member("beschrijving")).empty() && metadata.string("description"))
             values_["beschrijving"] = *metadata.string("description");
         });
}

void VideoEditorModel::translate() {
  if (loading_ || saving_ || model_.busy() || !canTranslate()) return;
  fillIn(
      [id = id_, values = values_](NativeAdminModel& model, std::stop_token stop) {
        return translateVideoContent(model, id, values, stop);
      },
      [this](JSONValue translations) {
        // Merged per language: languages and fields the answer lacks keep theirs.
        values_["translations"] = mergeVideoTranslations(values_.member("translations"), translations);
      });
}

void VideoEditorModel::translateQuiz() {
  if (loading_ || saving_ || model_.busy() || !quizComplete()) return;
  // The capture makes a copy, because quizDocument() returns a reference and the job runs beside
  // the editor.
  fillIn([document = quizDocument()](NativeAdminModel& model,
                                     std::stop_token stop) { return translateQuizDocument(model, document, stop); },
         [this](JSONValue translated) { values_["verwerking"] = std::move(translated); });
}

bool VideoEditorModel::save() {
  if (!canSave()) return false;
  // The job works on this copy. Without an original the save is that of a new video, and the order
  // in the values is then overruled: it goes one below the smallest order in the library.
  VideoSave request;
  request.id = id_;
  request.values = values_;
  request.original = original_;
  request.makeNews = relatedNews_;
  request.makeKnowledge = relatedKnowledge_;
  request.newsCategory = newsCategory_;
  // The job's answer comes as a later GUI-thread call, after this.
  return startFramedWhile(
      jobs_, this, model_, saving_,
      [request](NativeAdminModel& model, std::stop_token stop) { saveVideoRecord(model, request, stop); },
      [this] { Q_EMIT stateChanged(); },
      [this](bool done) {
        // An attempt that did not succeed sends no saved(), and unsaved_ has not been cleared.
        if (done) Q_EMIT saved();
      });
}

// Does nothing while work runs. Without changes the editor closes at once; with changes the
// request is remembered and the screen is told, after which discardChanges() or keepEditing()
// gives the answer.
void VideoEditorModel::close() {
  if (locked() || busy()) return;
  if (unsaved_.requestLeave()) {
    Q_EMIT closed();
    return;
  }
  Q_EMIT stateChanged();
}

void VideoEditorModel::discardChanges() {
  // Counts only as the answer to an open question; a stray call must not throw away changes.
  if (!unsaved_.leaveAsked()) return;
  unsaved_.clear();
  Q_EMIT stateChanged();
  Q_EMIT closed();
}

void VideoEditorModel::keepEditing() {
  if (!unsaved_.leaveAsked()) return;
  unsaved_.stay();
  Q_EMIT stateChanged();
}

void VideoEditorModel::rememberRecord(const std::string& kind, const AdminManagedRecord& record) {
  auto& list = mediaRecords_[kind];
  // Taking the id out first prevents a second entry; the record then goes in front, ahead of those
  // read from the library.
  std::erase_if(list, [&](const auto& entry) { return entry.first == record.id; });
  list.insert(list.begin(), {record.id, recordName(record)});
}

// Starts with an empty id for no choice, and an empty stored id counts as known for that reason. A
// stored "x9" that is not in the list is added at the end under its own id, so the selection does
// not vanish.
QVariantList VideoEditorModel::recordOptions(const std::string& kind, const std::string& stored) const {
  QVariantList out{QVariantMap{{"id", QString()}, {"name", toQString(text("ADMIN.VIDEOS.NO_MEDIA"))}}};
  bool known = stored.empty();
  if (const auto found = mediaRecords_.find(kind); found != mediaRecords_.end())
    for (const auto& [id, name] : found->second) {
      out.push_back(QVariantMap{{"id", toQString(id)}, {"name", toQString(name)}});
      known = known || id == stored;
    }
  // A stored choice no record offers stays choosable under its id.
  if (!known) out.push_back(QVariantMap{{"id", toQString(stored)}, {"name", toQString(stored)}});
  return out;
}

namespace {
// Gives an empty string for a missing list, an empty one or a first element that is no text; the
// choices read that as nothing chosen.
std::string firstID(const JSONValue* list) {
  if (list == nullptr || !list->isArray() || list->arrayValue()->empty()) return {};
  const auto* id = list->arrayValue()->front().stringValue();
  return id ? *id : std::string();
}
}  // namespace

QString VideoEditorModel::thumbnailChoice() const { return toQString(firstID(values_.member("afbeelding"))); }

QVariantList VideoEditorModel::thumbnailOptions() const {
  return recordOptions("images", firstID(values_.member("afbeelding")));
}

QVariantList VideoEditorModel::videoChoices() const {
  QVariantList out;
  const auto* files = values_.member("videoFiles");
  // Gives a row for each of these four languages, with or without a file, whereas videoFiles()
  // lists just those that have one.
  for (const char* language : {"nl", "en", "de", "fr"}) {
    const std::string chosen = files && files->isObject() ? firstID(files->member(language)) : std::string();
    out.push_back(QVariantMap{
        {"language", toQString(language)}, {"options", recordOptions("videos", chosen)}, {"choice", toQString(chosen)}});
  }
  return out;
}

QVariantList VideoEditorModel::fileRecords() const {
  QVariantList out;
  const auto found = mediaRecords_.find("files");
  if (found == mediaRecords_.end()) return out;
  const auto* attached = values_.member("bestanden");
  for (const auto& [id, name] : found->second) {
    bool on = false;
    if (attached && attached->isArray())
      for (const auto& entry : *attached->arrayValue()) on = on || entry.string("id") == id;
    out.push_back(QVariantMap{{"id", toQString(id)}, {"name", toQString(name)}, {"on", on}});
  }
  return out;
}

void VideoEditorModel::chooseThumbnail(const QString& id) {
  // The empty id of the first option becomes an empty array, the same value removeThumbnail()
  // sets.
  change("afbeelding", id.isEmpty() ? JSONValue::array() : JSONValue::array({id.toStdString()}));
}

void VideoEditorModel::chooseVideoFile(const QString& language, const QString& id) {
  const std::string code = language.toStdString();
  if (code != "nl" && code != "en" && code != "de" && code != "fr") return;
  JSONValue files = values_.member("videoFiles") && values_.member("videoFiles")->isObject() ? *values_.member("videoFiles")
                                                                                              : JSONValue::object();
  // Clearing leaves the language in the map with an empty array instead of removing its key.
  files[code] = id.isEmpty() ? JSONValue::array() : JSONValue::array({id.toStdString()});
  change("videoFiles", std::move(files));
}

void VideoEditorModel::attachFileRecord(const QString& id, bool on) {
  const std::string wanted = id.toStdString();
  const auto found = mediaRecords_.find("files");
  if (found == mediaRecords_.end()) return;
  const auto record = std::find_if(found->second.begin(), found->second.end(),
                                   [&](const auto& entry) { return entry.first == wanted; });
  // Only records in the list can be attached, since the display name is taken from there. This
  // also stops a removal of an id the list lacks; removeAttachment() works by index and does not
  // need the list.
  if (record == found->second.end()) return;
  JSONValue::Array list = values_.member("bestanden") && values_.member("bestanden")->isArray()
                              ? *values_.member("bestanden")->arrayValue()
                              : JSONValue::Array{};
  // Removing first serves both directions: switching off ends here, and switching on cannot leave
  // the file in twice. A file attached already moves to the end and gets the record's name again.
  std::erase_if(list, [&](const JSONValue& entry) { return entry.string("id") == wanted; });
  if (on) list.push_back(JSONValue::object({{"id", wanted}, {"displayName", record->second}}));
  change("bestanden", JSONValue(std::move(list)));
}

}  // namespace corvane::app::admin
