/*
 * Keeps the form of one news item in two maps, values_ by field name and translations_ by
 * language, and turns each accepted edit into a change there plus a signal that makes the view
 * read the getters again. Slow work goes through jobs_ in two halves: a work function that gets
 * copies and service pointers, and a completion that alone changes the members. load() runs from
 * the constructor and fills the form once; later loads refresh the media lists. unsaved_ decides
 * whether saving is possible and whether closing asks first, while loading_ and the admin model's
 * busy state hold back competing actions.
 */
#include "admin/news/news_editor_model.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "admin/news/news_editing.h"
#include "admin/policy/upload_image.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/organization_values.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using backend::DocumentValue;
using backend::Timestamp;

namespace {


// A missing field and a field of another type both read as empty text. The lookup uses find, so
// reading never adds a key.
std::string valueTextAt(const NewsValues& values, std::string_view key) {
  const auto it = values.find(key);
  return it != values.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

Timestamp now() { return Timestamp::fromTimePoint(std::chrono::system_clock::now()); }

std::string upperUuid() {
  std::string id = core::randomUuid();
  // The lambda takes unsigned char because toupper is undefined for negative char values. Digits
  // and hyphens pass through unchanged.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
  return id;
}

}  // namespace

NewsEditorModel::NewsEditorModel(Services services, std::optional<AdminManagedRecord> original, QObject* parent)
    : AdminSplitScreenState(parent), services_(services), original_(std::move(original)), id_(upperUuid()) {
  // Runs in the body, when jobs_, the last member, already exists. The id made above stands for a
  // new item; for an existing one the completion of load() replaces it with the original's id.
  load();
}

NewsEditorModel::~NewsEditorModel() = default;

QString NewsEditorModel::text(const std::string& key) const {
  // Without a catalogue the key itself is shown, so the model also works with no texts service.
  return services_.texts ? toQString(services_.texts->text(key)) : toQString(key);
}

QString NewsEditorModel::heading() const { return text(isNew() ? "ADMIN.NIEUWS.NEW_NEWS" : "ADMIN.NIEUWS.EDIT_NEWS"); }

bool NewsEditorModel::busy() const { return services_.admin->busy(); }

bool NewsEditorModel::canSave() const {
  // Validity is judged on the same assembled record that save() sends. An existing item that
  // nobody edited cannot be saved, while a new one counts as unsaved as soon as its form is
  // loaded.
  return !loading_ && !busy() && unsaved_.dirty() && isValidNewsValues(newsRecordValues(values_, translations_));
}

void NewsEditorModel::changed() {
  // Marked before the signals, so a handler that reads dirty or canSave already sees the edit.
  unsaved_.change();
  Q_EMIT valuesChanged();
  Q_EMIT stateChanged();
}

// Builds a fresh map on each call and gives every key an entry, even when the form lacks the
// field, so the view never meets an undefined value. Flags go out as booleans, everything else as
// text.
QVariantMap NewsEditorModel::values() const {
  QVariantMap out;
  for (const auto& field : newsTextFields()) out.insert(toQString(field.name), toQString(valueTextAt(values_, field.name)));
  for (const char* key : {"categorie", "beeld", "linkType", "videoReference", "_nativeStatus"})
    out.insert(key, toQString(valueTextAt(values_, key)));
  for (const char* flag : {"medewerker", "leerling", "admin"}) {
    const auto it = values_.find(flag);
    out.insert(flag, it != values_.end() && it->second.boolValue().value_or(false));
  }
  const auto order = values_.find("order");
  // Number and date leave as text because setOrder() and setDate() take text back. A missing or
  // non-integer order shows as 0.
  out.insert("order", QString::number(order != values_.end() ? order->second.integerValue().value_or(0) : 0));
  const auto date = values_.find("datum");
  // The seconds are read in local time, the counterpart of the local midnight that setDate()
  // stores. Reading them as UTC would show the day before wherever the clock is ahead of UTC.
  if (date != values_.end() && date->second.timestampValue())
    out.insert("datum", QDateTime::fromSecsSinceEpoch(date->second.timestampValue()->seconds).date().toString(Qt::ISODate));
  else
    out.insert("datum", QString());
  QStringList tags;
  // Entries that are not strings are skipped; a missing or non-array field gives an empty text.
  if (const auto it = values_.find("tags"); it != values_.end() && it->second.arrayValue())
    for (const auto& tag : *it->second.arrayValue())
      if (tag.stringValue()) tags << toQString(*tag.stringValue());
  out.insert("tags", tags.join(", "));
  return out;
}

QVariantList NewsEditorModel::textFields() const {
  QVariantList out;
  for (const auto& field : newsTextFields())
    out.push_back(QVariantMap{{"key", toQString(field.name)},
                              {"label", text("ADMIN.NIEUWS.DIALOG." + std::string(field.labelSuffix))},
                              {"multiLine", field.multiLine}});
  return out;
}

QStringList NewsEditorModel::categories() const {
  QStringList out;
  for (const auto category : newsCategories()) out << toQString(category);
  return out;
}

QVariantList NewsEditorModel::statuses() const {
  return {QVariantMap{{"value", "publish"}, {"label", text("ADMIN.ADMIN_NEWS.PUBLISHED_STATUS")}},
          QVariantMap{{"value", "draft"}, {"label", text("ADMIN.ADMIN_NEWS.DRAFT_STATUS")}}};
}

QVariantList NewsEditorModel::linkTypes() const {
  // The first half of each pair is the value kept in the form, the second is only looked up for
  // its label.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> labels{
      {{"none", "ADMIN.NIEUWS.DIALOG.NO_LINK"},
       {"external", "ADMIN.NIEUWS.DIALOG.EXTERNAL_LINK"},
       {"video", "SHARED.EDIT_KNOWLEDGE_BASE.LINK_TYPES.VIDEO"},
       {"sidebar", "SHARED.EDIT_KNOWLEDGE_BASE.LINK_TYPES.SIDEBAR"}}};
  QVariantList out;
  for (const auto& [value, key] : labels) out.push_back(QVariantMap{{"value", toQString(value)}, {"label", text(std::string(key))}});
  return out;
}

QVariantList NewsEditorModel::choices(const std::vector<AdminManagedRecord>& records) const {
  // The first choice carries an empty value. Picking it stores an empty text, which loadPreview()
  // treats as no picture.
  QVariantList out{QVariantMap{{"value", QString()}, {"label", QStringLiteral("—")}}};
  for (const auto& record : records) out.push_back(QVariantMap{{"value", toQString(record.id)}, {"label", toQString(adminRecordName(record))}});
  return out;
}

QVariantList NewsEditorModel::languages() const {
  const std::string interface = services_.texts ? services_.texts->language() : std::string("nl");
  const QLocale shownIn(toQString(interface));
  QVariantList out;
  for (const auto code : contentLanguages()) {
    // Left out here just as setLanguage() refuses it, so the list offers no choice that would be
    // ignored.
    if (code == "nl") continue;
    const QLocale locale(toQString(code));
    // English names for an English interface, else each language's own.
    const QString name = locale.language() == QLocale::C ? QString()
                         : shownIn.language() == QLocale::English ? QLocale::languageToString(locale.language())
                                                                  : locale.nativeLanguageName();
    // QLocale answers with its C locale for a code it does not know; the name stays empty then and
    // the bare code becomes the label.
    out.push_back(QVariantMap{{"value", toQString(code)}, {"label", name.isEmpty() ? toQString(code) : name}});
  }
  return out;
}

void NewsEditorModel::setLanguage(const QString& code) {
  const std::string chosen = code.toStdString();
  // These refusals keep language_ a valid translation language, which setTranslation() relies on
  // when it writes under it without a check. Choosing the current language again emits nothing. A
  // switch is no edit, so unsaved_ is left alone.
  if (chosen == language_ || chosen == "nl" || !isContentLanguage(chosen)) return;
  language_ = chosen;
  Q_EMIT translationsChanged();
}

QVariantList NewsEditorModel::translationFields() const {
  // Looked up with find, so merely viewing a language without translations does not create an
  // empty entry for it; its fields show empty texts.
  const auto language = translations_.find(language_);
  QVariantList out;
  for (const auto& field : newsTextFields()) {
    if (!isNewsTranslatableField(field.name)) continue;
    std::string current;
    if (language != translations_.end())
      if (const auto it = language->second.find(std::string(field.name)); it != language->second.end()) current = it->second;
    out.push_back(QVariantMap{{"key", toQString(field.name)},
                              {"label", text("ADMIN.NIEUWS.DIALOG." + std::string(field.labelSuffix))},
                              {"multiLine", field.multiLine},
                              {"text", toQString(current)}});
  }
  return out;
}

// Shared end of a failed load or upload, the two jobs that turn loading_ on. Form values stay as
// they are.
void NewsEditorModel::failed(std::exception_ptr error) {
  error_ = toQString(foundation::nativeErrorMessage(error));
  loading_ = false;
  Q_EMIT stateChanged();
}

void NewsEditorModel::load() {
  loading_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  NativeAdminModel* admin = services_.admin;
  jobs_.run(
      this,
      [admin](std::stop_token stop) {
        // The flag picks images (true) or videos (false). If either call throws, the completion is
        // not run and both old lists stay.
        auto images = loadNewsMedia(*admin, true, stop);
        auto videos = loadNewsMedia(*admin, false, stop);
        return std::make_pair(std::move(images), std::move(videos));
      },
      [this](std::pair<std::vector<AdminManagedRecord>, std::vector<AdminManagedRecord>> media) {
        images_ = std::move(media.first);
        videos_ = std::move(media.second);
        Q_EMIT mediaChanged();
        // The form is built only while it is still empty. Calling load() again after edits
        // therefore renews the media lists and keeps what was typed, while a retry after a failed
        // first load still builds the form.
        if (values_.empty()) {
          if (original_) id_ = original_->id;
          auto form = newsFormOf(original_ ? &original_->data : nullptr, now());
          // values_ stays empty on this path, so a further load() tries again. loaded() goes out
          // here too, as it does after success and after an exception, so whoever waits for it is
          // always released.
          if (!form) {
            failed(std::make_exception_ptr(unavailable("the item's date cannot be read")));
            Q_EMIT loaded();
            return;
          }
          values_ = std::move(form->values);
          translations_ = std::move(form->translations);
          // A new item is unsaved from the start.
          unsaved_.clear();
          if (isNew()) unsaved_.change();
          Q_EMIT valuesChanged();
          Q_EMIT translationsChanged();
        }
        loading_ = false;
        Q_EMIT stateChanged();
        // The preview is a read of its own with its own error text, so a picture that cannot be
        // shown does not turn a good load into a failed one.
        loadPreview();
        Q_EMIT loaded();
      },
      [this](std::exception_ptr error) {
        failed(error);
        Q_EMIT loaded();
      });
}

void NewsEditorModel::setText(const QString& key, const QString& text) {
  // Built once, on the first call. Order, date, tags and flags are absent because they hold other
  // types: a text written there would make their typed readers in values() fall back to the
  // default.
  static const std::set<std::string, std::less<>> editable = [] {
    std::set<std::string, std::less<>> keys{"categorie", "_nativeStatus", "beeld", "linkType", "videoReference"};
    for (const auto& field : newsTextFields()) keys.emplace(field.name);
    return keys;
  }();
  const std::string name = key.toStdString();
  if (!editable.contains(name)) return;
  // Compared before the new value is written, since afterwards both sides would be equal. Choosing
  // the same picture again starts no new read.
  const bool image = name == "beeld" && valueTextAt(values_, "beeld") != text.toStdString();
  values_[name] = DocumentValue(text.toStdString());
  changed();
  if (image) loadPreview();
}

void NewsEditorModel::setFlag(const QString& key, bool on) {
  const std::string name = key.toStdString();
  // Any other key is ignored without a signal.
  if (name != "medewerker" && name != "leerling" && name != "admin") return;
  values_[name] = DocumentValue(on);
  changed();
}

bool NewsEditorModel::setOrder(const QString& text) {
  bool ok = false;
  // The interface locale goes first, so numbers written in the user's own notation are understood.
  // Text it cannot read gets a second try as plain digits, and only then is ok overwritten, so ok
  // finally tells whether either attempt succeeded.
  const qlonglong number = interfaceLocale().toLongLong(text.trimmed(), &ok);
  const qlonglong plain = ok ? number : text.trimmed().toLongLong(&ok);
  if (!ok) return false;
  values_["order"] = DocumentValue(static_cast<std::int64_t>(plain));
  changed();
  return true;
}

bool NewsEditorModel::setDate(const QString& text) {
  const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
  if (!date.isValid()) return false;
  // Stored as local midnight: 2024-03-10 entered at UTC+1 becomes 2024-03-09 23:00 UTC, and
  // values() turns it back into 2024-03-10. A time of day the field held before is replaced. Days
  // that do not exist, such as 2024-02-30, were refused above.
  values_["datum"] = DocumentValue(Timestamp{QDateTime(date, QTime(0, 0)).toSecsSinceEpoch(), 0});
  changed();
  return true;
}

void NewsEditorModel::setTags(const QString& text) {
  DocumentValue::Array tags;
  for (auto& tag : commaSeparatedList(text.toStdString())) tags.emplace_back(std::move(tag));
  // The typed list replaces the whole array, so a tag deleted from the text is gone from the form.
  values_["tags"] = DocumentValue(std::move(tags));
  changed();
}

void NewsEditorModel::setTranslation(const QString& field, const QString& text) {
  const std::string name = field.toStdString();
  if (!isNewsTranslatableField(name)) return;
  // The first text for a language creates its map. An emptied field stays as an empty text rather
  // than being removed.
  translations_[language_][name] = text.toStdString();
  unsaved_.change();
  // The field already shows the text; the list is not rebuilt under it.
  Q_EMIT stateChanged();
}

void NewsEditorModel::loadPreview() {
  // Raised before the early return below, so removing the picture also outdates a read still under
  // way. If read 4 is running and the picture is cleared, the counter becomes 5 and the answer of
  // read 4 is dropped instead of bringing the old picture back.
  const int generation = ++previewGeneration_;
  previewSource_.clear();
  previewError_.clear();
  Q_EMIT previewChanged();
  const std::string image = valueTextAt(values_, "beeld");
  if (image.empty() || services_.storage == nullptr) return;
  NativeAdminModel* admin = services_.admin;
  backend::ObjectStorage* storage = services_.storage;
  startRead(
      jobs_, this,
      [admin, storage, image](std::stop_token stop) {
        const core::Bytes bytes = loadNewsImage(*admin, *storage, image, stop);
        // The data URL names image/png, so the bytes go through normalizedPNGImage first and are
        // not embedded as stored.
        const QByteArray png = normalizedPNGImage(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        return QString::fromLatin1("data:image/png;base64," + png.toBase64());
      },
      [this, generation] { return generation == previewGeneration_; },
      [this](QString source) {
        previewSource_ = std::move(source);
        Q_EMIT previewChanged();
      },
      [this](std::string error) {
        previewError_ = toQString(error);
        Q_EMIT previewChanged();
      });
}

void NewsEditorModel::retryPreview() { loadPreview(); }

void NewsEditorModel::uploadImage(const QString& file) {
  if (loading_ || busy() || file.isEmpty()) return;
  const QUrl url(file);
  const QString path = url.isLocalFile() ? url.toLocalFile() : file;
  if (services_.storage == nullptr) return;
  // Holds back saving, cancelling, translating and a second upload until one of the completions
  // below turns it off.
  loading_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  NativeAdminModel* admin = services_.admin;
  backend::ObjectStorage* storage = services_.storage;
  // Copied now, because the work function must not read values_ while the user may go on typing.
  const std::string title = valueTextAt(values_, "titel");
  jobs_.run(
      this,
      [admin, storage, path, title](std::stop_token stop) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
          throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the picture gives no data");
        // Checked before readAll(), so an oversized file is never taken into memory. A file of
        // exactly the limit passes.
        if (source.size() > kMaxUploadImageInputBytes)
          throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the picture is too large");
        const QByteArray png = normalizedPNGImage(source.readAll());
        const auto* first = reinterpret_cast<const std::uint8_t*>(png.constData());
        const core::Bytes bytes(first, first + png.size());
        return uploadNewsImage(*admin, *storage, bytes, title, stop);
      },
      [this](AdminManagedRecord record) {
        // The id is read before the record is moved into the list below.
        values_["beeld"] = DocumentValue(record.id);
        // The new image first, then the others as listed.
        std::vector<AdminManagedRecord> listed(1);
        listed.front() = std::move(record);
        listed.insert(listed.end(), std::make_move_iterator(images_.begin()), std::make_move_iterator(images_.end()));
        images_ = std::move(listed);
        loading_ = false;
        // The list is announced before the values, so the view already has the new entry when
        // "beeld" starts to name it.
        Q_EMIT mediaChanged();
        changed();
        loadPreview();
        Q_EMIT finished(true);
      },
      [this](std::exception_ptr error) {
        failed(error);
        Q_EMIT finished(false);
      });
}

void NewsEditorModel::autoTranslate() {
  if (loading_ || busy()) return;
  error_.clear();
  Q_EMIT stateChanged();
  NativeAdminModel* admin = services_.admin;
  // The job gets the form as it stands now, unsaved edits included. The answer is merged into
  // translations_ as they are on arrival, so the two can differ by what was typed meanwhile.
  jobs_.run(
      this,
      [admin, id = id_, values = values_](std::stop_token stop) { return translateNews(*admin, id, values, stop); },
      [this](NewsTranslations answer) {
        mergeTranslations(translations_, answer);
        // An answer is no edit of the user's: a question to close that is
        // open meanwhile stays (the form is unsaved already then).
        if (!unsaved_.dirty()) unsaved_.change();
        Q_EMIT translationsChanged();
        Q_EMIT stateChanged();
        Q_EMIT finished(true);
      },
      [this](std::exception_ptr error) {
        // Set directly and not through failed(), since this job never turned loading_ on and has
        // no right to turn it off.
        error_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT stateChanged();
        Q_EMIT finished(false);
      });
}

void NewsEditorModel::save() {
  if (!canSave()) return;
  // The record is assembled here, at the start, so later typing does not reach the running save.
  // The original goes along with it to saveNews().
  const bool started = startFramed(
      jobs_, this, *services_.admin,
      [id = id_, values = newsRecordValues(values_, translations_), original = original_](NativeAdminModel& admin,
                                                                                        std::stop_token stop) {
        saveNews(admin, id, values, original, stop);
      },
      [this](bool saved) {
        // Cleared only on success; after a failure the form stays unsaved and can be sent again.
        // It comes before closed(), so a handler of that signal finds nothing left to ask about.
        if (saved) unsaved_.clear();
        Q_EMIT stateChanged();
        Q_EMIT finished(saved);
        if (saved) Q_EMIT closed();
      });
  // canSave() depends on busy(), so the view is told to read it again once the save is under way.
  if (started) Q_EMIT stateChanged();
}

void NewsEditorModel::cancel() {
  if (loading_ || busy()) return;
  // With unsaved edits this only raises the question, shown through discardAsked. confirmDiscard()
  // or keepEditing() answers it.
  if (unsaved_.requestLeave()) {
    Q_EMIT closed();
    return;
  }
  Q_EMIT stateChanged();
}

void NewsEditorModel::confirmDiscard() {
  // Cleared before closed(), so closing does not raise the question a second time.
  unsaved_.clear();
  Q_EMIT stateChanged();
  Q_EMIT closed();
}

void NewsEditorModel::keepEditing() {
  // Withdraws the question only; the form values are not touched.
  unsaved_.stay();
  Q_EMIT stateChanged();
}

}  // namespace corvane::app::admin
