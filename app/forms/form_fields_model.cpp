/*
 * Holds the answers of a form as one JSON object, reads them for the views by field name and turns
 * an edit into a new version of that object. Edits that change an answer go through `store` or
 * `erase` into `write`; a nested model hands its changed dictionary up to its parent until the
 * root model replaces `ownValues_`. The root then raises `revision_` through `valuesMoved`, which
 * also runs down to the nested models, and emits `answersEdited`. SurveyFormModel listens to that
 * signal, runs the engine on the new answers and gives the resulting fields back through
 * `setFields`. All this happens inside the edit call, so fields and answers may have changed by
 * the time `store` returns.
 */
#include "forms/form_fields_model.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJSEngine>
#include <QJsonDocument>
#include <QLocale>

#include "corvane/core/unicode.h"
#include "ui/image_sources.h"
#include "ui/l10n_bridge.h"

namespace corvane::forms {

namespace {

// Written before the Base64 of imported pictures and signatures; `signatureBytes` drops it again
// by taking what follows the last comma.
constexpr const char* kPngPrefix = "data:image/png;base64,";
// `addCustomChoice` refuses typed text that begins with this, so a typed choice cannot pass for a
// reserved one.
constexpr const char* kReservedChoicePrefix = "__native_typed_choice__:";
// Must stay in falling order: `importImage` takes the first side whose PNG fits the limit, which
// is then the largest.
constexpr int kThumbnailSides[] = {1024, 768, 512, 384, 256, 128};

// An empty array passes, as `all_of` is true for no elements; a single element of another type
// fails the whole array.
bool isStringArray(const QJsonValue& value) {
  if (!value.isArray()) return false;
  const QJsonArray array = value.toArray();
  return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); });
}

bool isObjectArray(const QJsonValue& value) {
  if (!value.isArray()) return false;
  const QJsonArray array = value.toArray();
  return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
}

// All or nothing: ["a", 3] reads as an empty list, not as ["a"]. Edits that start from this list
// then write it back without the old entries.
QStringList strings(const QJsonValue& value) {
  QStringList out;
  if (!isStringArray(value)) return out;
  for (const QJsonValue& v : value.toArray()) out.append(v.toString());
  return out;
}

// The number as the platform writes it: whole numbers without a point.
QString numberText(double value) {
  // The range test comes before the cast, because casting an infinite or too large double to
  // qint64 is undefined. 3.0 gives "3", while 2.5 takes the general form below.
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15) {
    return QString::number(static_cast<qint64>(value));
  }
  return QString::number(value, 'g', 15);
}

// Six significant digits without trailing zeros: 2.50 gives "2.5" and 1234567 gives "1.23457e+06".
QString percentG(double value) { return QString::asprintf("%g", value); }

const QJsonObject& formTexts() {
  // Read once, at the first call, and kept for the whole run. A file that cannot be opened leaves
  // an empty object for good, and `text` then answers with the key itself.
  static const QJsonObject texts = [] {
    QFile file(QStringLiteral(":/Corvane/Forms/form_texts.json"));
    if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
  }();
  return texts;
}

}  // namespace

bool acceptedTypesMatch(const QString& acceptedTypes, const QString& fileName, const QString& mimeType) {
  QStringList kinds;
  for (const QString& listed : acceptedTypes.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString trimmed = listed.trimmed();
    kinds.append(trimmed);
  }
  // A field that lists no types takes any file.
  if (kinds.isEmpty()) return true;
  const QString name = fileName.toLower();
  const QString mime = mimeType.toLower();
  for (const QString& kind : kinds) {
    if (kind == QLatin1String("*") || kind == QLatin1String("*/*")) return true;
    if (kind.startsWith(QLatin1Char('.')) && name.endsWith(kind)) return true;
    if (kind == mime) return true;
    if (kind.endsWith(QLatin1String("/*")) && mime.startsWith(kind.left(kind.size() - 1))) return true;
  }
  return false;
}

// Works in three steps: remove the names that are gone, check that the remaining ones kept their
// order, insert the new ones. From [a, b, c] to [a, x, c], b is removed, [a, c] is found in order
// and x is inserted at 1; the rows of a and c are not touched.
void FormFieldRows::setNames(const QStringList& names) {
  if (names == names_) return;
  // Runs from the end so that a removal does not shift the indexes still to be visited.
  for (qsizetype i = names_.size() - 1; i >= 0; --i) {
    if (names.contains(names_.at(i))) continue;
    beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
    names_.removeAt(i);
    endRemoveRows();
  }
  QStringList common;
  for (const QString& n : names) {
    if (names_.contains(n)) common.append(n);
  }
  // The remaining names stand in another order, or a name occurs a different number of times.
  // Insertions alone cannot reach the new list then, so the model is reset and the views build
  // their rows anew.
  if (common != names_) {
    beginResetModel();
    names_ = names;
    endResetModel();
    return;
  }
  // Here `names_` is the new list with gaps. Going forward, each position either matches already
  // or is filled, so both lists agree up to j after each pass.
  for (qsizetype j = 0; j < names.size(); ++j) {
    if (j < names_.size() && names_.at(j) == names.at(j)) continue;
    beginInsertRows({}, static_cast<int>(j), static_cast<int>(j));
    names_.insert(j, names.at(j));
    endInsertRows();
  }
}

int FormFieldRows::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FormFieldRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= names_.size() || role != nameRole) return {};
  return names_.at(index.row());
}

QHash<int, QByteArray> FormFieldRows::roleNames() const { return {{nameRole, "fieldName"}}; }

FormFieldsModel::FormFieldsModel(QObject* parent) : QObject(parent), date_(QDate::currentDate()) {}

FormFieldsModel::~FormFieldsModel() = default;

// --- owner ---

void FormFieldsModel::setFields(const QList<NativeTemplateField>& fields) {
  // Taken before `fields_` is replaced, to tell below whether names came, went or moved. If only
  // messages or choices differ, `fieldNamesChanged` stays silent.
  const QStringList before = fieldNames();
  fields_ = fields;
  ++fieldsRevision_;
  rows_.setNames(fieldNames());
  Q_EMIT fieldsChanged();
  if (fieldNames() != before) Q_EMIT fieldNamesChanged();
  // The title of the open date sheet comes from the field's definition, which may just have
  // changed.
  if (choosingDate_) Q_EMIT dateStateChanged();
  // Must follow the assignment of `fields_`, because the nested models look up their own fields in
  // it.
  updateNestedFields();
}

// On a root model this does not emit `answersEdited`, so `SurveyFormModel::load` evaluates once
// and not twice. On a nested model the values go through the parent like an edit, and the root
// does emit it.
void FormFieldsModel::setValues(const QJsonObject& values) {
  if (parentModel_ != nullptr) {
    write(values);
    return;
  }
  ownValues_ = values;
  valuesMoved();
}

// A nested model keeps no copy: each call walks up to the root and picks its part out of the
// answers. An entry of the wrong type, or a row that no longer exists, reads as an empty object.
QJsonObject FormFieldsModel::values() const {
  if (parentModel_ == nullptr) return ownValues_;
  const QJsonValue stored = parentModel_->entry(parentField_);
  if (parentRow_ < 0) return stored.isObject() ? stored.toObject() : QJsonObject();
  if (!isObjectArray(stored)) return {};
  const QJsonArray rows = stored.toArray();
  return parentRow_ < rows.size() ? rows.at(parentRow_).toObject() : QJsonObject();
}

void FormFieldsModel::setFiles(FormFileService* files) {
  if (files_ == files) return;
  files_ = files;
  if (files != nullptr) {
    // The attachments offered for a field depend on the service's selection, so a new selection
    // counts as a change of values: it raises `revision_` and makes the bindings ask again.
    connect(files, &FormFileService::selectedChanged, this, &FormFieldsModel::valuesMoved);
  }
  for (auto& [key, child] : nested_) child->setFiles(files);
  Q_EMIT filesChanged();
  valuesMoved();
}

// --- reading ---

QStringList FormFieldsModel::fieldNames() const {
  QStringList names;
  for (const NativeTemplateField& f : fields_) names.append(f.name);
  return names;
}

QVariantMap FormFieldsModel::field(const QString& name) const {
  const NativeTemplateField* f = definition(name);
  return f != nullptr ? f->toVariantMap() : QVariantMap();
}

// The pointer goes into `fields_` and is valid only until the next `setFields`. A `store` or
// `erase` can lead to an evaluation that replaces the list, so do not use the pointer after
// either. With equal names the first field wins; null means there is none.
const NativeTemplateField* FormFieldsModel::definition(const QString& name) const {
  for (const NativeTemplateField& f : fields_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

QVariantMap FormFieldsModel::valueMap() const { return values().toVariantMap(); }

QJsonValue FormFieldsModel::entry(const QString& name) const { return values().value(name); }

// Asks for the key alone, so a stored null, empty string or empty list counts as an answer.
bool FormFieldsModel::hasAnswer(const QString& name) const { return values().contains(name); }

QString FormFieldsModel::textValue(const QString& name) const {
  const QJsonValue v = entry(name);
  if (v.isString()) return v.toString();
  if (v.isDouble()) return numberText(v.toDouble());
  return {};
}

// Only a JSON true counts; the string "true" and the number 1 read as false.
bool FormFieldsModel::booleanValue(const QString& name) const { return entry(name) == QJsonValue(true); }

bool FormFieldsModel::choiceOn(const QString& name, const QString& choice) const {
  const NativeTemplateField* f = definition(name);
  const QJsonValue v = entry(name);
  // A single "imagechoice" stores the choice as a plain string, every other field a list of
  // strings. `setChoice` makes the same distinction, and the two must stay in step.
  if (f != nullptr && f->type == QLatin1String("imagechoice") && !f->multiple) {
    return v.isString() && v.toString() == choice;
  }
  return strings(v).contains(choice);
}

QString FormFieldsModel::choiceLabel(const QString& name, const QString& choice) const {
  const NativeTemplateField* f = definition(name);
  if (f != nullptr && f->choiceLabels.contains(choice)) return f->choiceLabels.value(choice);
  return choice;
}

QString FormFieldsModel::storedDate(const QString& name) const {
  const QJsonValue v = entry(name);
  return v.isString() ? v.toString() : QString();
}

QStringList FormFieldsModel::ranking(const QString& name) const { return strings(entry(name)); }

// Keeps the order of the field's choices: with choices [a, b, c] and the ranking [c], the result
// is [a, b].
QStringList FormFieldsModel::unrankedChoices(const QString& name) const {
  const NativeTemplateField* f = definition(name);
  if (f == nullptr) return {};
  const QStringList ranked = ranking(name);
  QStringList out;
  for (const QString& c : f->choices) {
    if (!ranked.contains(c)) out.append(c);
  }
  return out;
}

namespace {

// The stored pair of a range slider, when it is two numbers.
std::optional<std::pair<double, double>> storedPair(const QJsonValue& v) {
  // Anything but exactly two numbers gives nothing, and the callers then fall back to the field's
  // minimum and maximum.
  if (!v.isArray()) return std::nullopt;
  const QJsonArray a = v.toArray();
  if (a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble()) return std::nullopt;
  return std::make_pair(a.at(0).toDouble(), a.at(1).toDouble());
}

}  // namespace

// Without an answer a single slider has no text, while a range shows its full span, such as "0 –
// 10". Stored numbers are shown as they are; only `sliderPosition` limits them.
QString FormFieldsModel::sliderText(const QString& name) const {
  const NativeTemplateField* f = definition(name);
  if (f == nullptr) return {};
  const QJsonValue v = entry(name);
  if (!f->range) return v.isDouble() ? percentG(v.toDouble()) : QString();
  const auto pair = storedPair(v).value_or(std::make_pair(f->minimum, f->maximum));
  return percentG(pair.first) + QStringLiteral(" \u2013 ") + percentG(pair.second);
}

double FormFieldsModel::sliderPosition(const QString& name, int index) const {
  const NativeTemplateField* f = definition(name);
  if (f == nullptr) return 0;
  // With limits 0 and 10, 12 becomes 10 and -3 becomes 0. Should the minimum exceed the maximum,
  // the result is the maximum, a case that std::clamp leaves undefined.
  const auto clamp = [&](double x) { return std::min(std::max(x, f->minimum), f->maximum); };
  const QJsonValue v = entry(name);
  if (!f->range) return v.isDouble() ? clamp(v.toDouble()) : f->minimum;
  const auto pair = storedPair(v);
  if (!pair) return index == 0 ? f->minimum : f->maximum;
  return clamp(index == 0 ? pair->first : pair->second);
}

int FormFieldsModel::rowCount(const QString& name) const {
  const QJsonValue v = entry(name);
  return isObjectArray(v) ? static_cast<int>(v.toArray().size()) : 0;
}

QVariantList FormFieldsModel::attachmentsFor(const QString& name) const {
  QVariantList out;
  const NativeTemplateField* f = definition(name);
  if (f == nullptr || files_ == nullptr) return out;
  for (const FormFileService::Attachment& a : files_->selected()) {
    if (!acceptedTypesMatch(f->acceptedTypes, a.fileName, a.mimeType)) continue;
    out.append(QVariantMap{{"id", a.id}, {"fileName", a.fileName}, {"mimeType", a.mimeType}});
  }
  return out;
}

bool FormFieldsModel::fileOn(const QString& name, const QString& fileName) const {
  const QJsonValue v = entry(name);
  if (!isObjectArray(v)) return false;
  for (const QJsonValue& e : v.toArray()) {
    const QJsonValue n = e.toObject().value(QLatin1String("name"));
    if (n.isString() && n.toString() == fileName) return true;
  }
  return false;
}

QByteArray FormFieldsModel::signatureBytes(const QString& name) const {
  const QJsonValue v = entry(name);
  if (!v.isString()) return {};
  // Accepts a data URL as well as bare Base64: without a comma the split returns the whole string
  // as its one part.
  const QString last = v.toString().split(QLatin1Char(',')).last();
  // Stops at an invalid character instead of skipping it, so a damaged entry gives no bytes rather
  // than wrong ones.
  const auto decoded = QByteArray::fromBase64Encoding(last.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

QString FormFieldsModel::controlFor(const QString& type) const {
  static const QStringList known = {
      QStringLiteral("information"), QStringLiteral("illustration"), QStringLiteral("boolean"),
      QStringLiteral("imagechoice"), QStringLiteral("checkbox"),     QStringLiteral("file"),
      QStringLiteral("dropdown"),    QStringLiteral("date"),         QStringLiteral("image"),
      QStringLiteral("object"),      QStringLiteral("signature"),    QStringLiteral("ranking"),
      QStringLiteral("slider"),      QStringLiteral("array"),        QStringLiteral("comment"),
  };
  // Tested before the list, which holds "file" too and would name the control even without a
  // service.
  if (type == QLatin1String("file")) return files_ != nullptr ? type : QString();
  return known.contains(type) ? type : QStringLiteral("text");
}

QString FormFieldsModel::text(const QString& key) const {
  const QJsonObject& texts = formTexts();
  QString language = QStringLiteral("nl");
  if (auto* l10n = app::L10nBridge::instance()) language = l10n->language();
  // The interface language comes first, then Dutch, then English. A key found in none of them is
  // returned as it is, so a missing text shows up on screen.
  for (const QString& lang : {language, QStringLiteral("nl"), QStringLiteral("en")}) {
    const QJsonValue v = texts.value(lang).toObject().value(key);
    if (v.isString()) return v.toString();
  }
  return key;
}

// --- writing ---

void FormFieldsModel::write(const QJsonObject& values) {
  // The root is where each edit ends. The values are replaced and announced before
  // `answersEdited`, so a listener that evaluates at once reads the new answers. A nested model
  // does not emit `answersEdited` itself; listen to the root.
  if (parentModel_ == nullptr) {
    ownValues_ = values;
    valuesMoved();
    Q_EMIT answersEdited();
    return;
  }
  if (parentRow_ < 0) {
    // The parent's `store` puts the dictionary under `parentField_` in its own answers and writes
    // on, one level up at a time.
    parentModel_->store(parentField_, values);
    return;
  }
  const QJsonValue stored = parentModel_->entry(parentField_);
  // An edit for a row that is gone is dropped: no row is created and nothing is signalled.
  if (!isObjectArray(stored)) return;
  QJsonArray rows = stored.toArray();
  if (parentRow_ >= rows.size()) return;
  rows.replace(parentRow_, values);
  parentModel_->store(parentField_, rows);
}

// Reads the whole dictionary, changes one entry and writes it back, which keeps the other answers.
// An equal value is written and signalled as well.
void FormFieldsModel::store(const QString& name, const QJsonValue& value) {
  QJsonObject v = values();
  v.insert(name, value);
  write(v);
}

void FormFieldsModel::erase(const QString& name) {
  QJsonObject v = values();
  // Without an entry there is nothing to write, which spares a new evaluation.
  if (!v.contains(name)) return;
  v.remove(name);
  write(v);
}

void FormFieldsModel::valuesMoved() {
  ++revision_;
  Q_EMIT valuesChanged();
  // Nested models read through this one, so their answers may have changed too, and their views
  // watch their own `revision_`. A slot may create another nested model during this loop:
  // insertion into a std::map leaves its iterators valid.
  for (auto& [key, child] : nested_) child->valuesMoved();
}

QList<NativeTemplateField> FormFieldsModel::nestedFields() const {
  if (parentModel_ == nullptr) return fields_;
  const NativeTemplateField* f = parentModel_->definition(parentField_);
  if (f == nullptr) return fields_;
  // A row can have its own list of fields. If `rowFields` holds two lists, rows 0 and 1 use them
  // and row 2 gets the general list below. When the parent no longer has the field, the model
  // keeps the fields it had.
  if (parentRow_ >= 0 && parentRow_ < f->rowFields.size()) return f->rowFields.at(parentRow_);
  return f->fields;
}

void FormFieldsModel::updateNestedFields() {
  // Each child's `setFields` calls this function in turn, so the new fields reach every depth.
  for (auto& [key, child] : nested_) child->setFields(child->nestedFields());
}

void FormFieldsModel::setText(const QString& name, const QString& text) { store(name, text); }

void FormFieldsModel::setBoolean(const QString& name, bool on) { store(name, on); }

void FormFieldsModel::setChoice(const QString& name, const QString& choice, bool on) {
  const NativeTemplateField* f = definition(name);
  if (f != nullptr && f->type == QLatin1String("imagechoice") && !f->multiple) {
    if (on) {
      store(name, choice);
    } else {
      // Switching a single choice off removes the answer, so `hasAnswer` turns false. The list
      // form below keeps an empty list instead.
      erase(name);
    }
    return;
  }
  QStringList list = strings(entry(name));
  // Removing first prevents duplicates; a choice switched on again moves to the end of the list.
  list.removeAll(choice);
  if (on) list.append(choice);
  store(name, QJsonArray::fromStringList(list));
}

QVariantMap FormFieldsModel::customChoiceMap() const {
  QVariantMap out;
  for (auto it = customChoices_.begin(); it != customChoices_.end(); ++it) out.insert(it.key(), it.value());
  return out;
}

void FormFieldsModel::setCustomChoiceText(const QString& name, const QString& text) {
  // `value` also returns an empty string for an unknown name, so `contains` is needed to tell a
  // missing entry from an empty one.
  if (customChoices_.value(name) == text && customChoices_.contains(name)) return;
  customChoices_.insert(name, text);
  Q_EMIT customChoicesChanged();
}

// Tests for blank text alone; the length and the reserved prefix are checked in `addCustomChoice`.
bool FormFieldsModel::canAddCustomChoice(const QString& name) const {
  return !customChoices_.value(name).trimmed().isEmpty();
}

void FormFieldsModel::addCustomChoice(const QString& name) {
  const QString typed = customChoices_.value(name).trimmed();
  // The limit applies to the trimmed text and includes its end: a count of 200 passes, 201 does
  // not. It uses `graphemeCount` because QString's own size counts UTF-16 units. Refused text
  // stays in the entry.
  if (typed.isEmpty() || core::graphemeCount(typed.toStdString()) > static_cast<std::size_t>(kMaxCustomChoiceLength) ||
      typed.startsWith(QLatin1String(kReservedChoicePrefix))) {
    return;
  }
  QStringList list = strings(entry(name));
  if (!list.contains(typed)) list.append(typed);
  // The entry is emptied before `store`, so it is already clear when the form is evaluated again.
  // That holds for a choice that was in the list already, too.
  customChoices_.insert(name, QString());
  Q_EMIT customChoicesChanged();
  store(name, QJsonArray::fromStringList(list));
}

QString FormFieldsModel::dateTitle() const {
  const NativeTemplateField* f = dateField_.isEmpty() ? nullptr : definition(dateField_);
  return f != nullptr ? f->title : QString();
}

void FormFieldsModel::beginDateEdit(const QString& name) {
  dateField_ = name;
  const QJsonValue v = entry(name);
  QDate parsed;
  // Only a plain date of ten characters is parsed. A longer value with a time, or an impossible
  // day such as "2023-02-30", opens the sheet at today.
  if (v.isString() && v.toString().size() == 10) {
    parsed = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
  }
  date_ = parsed.isValid() ? parsed : QDate::currentDate();
  choosingDate_ = true;
  Q_EMIT dateStateChanged();
}

void FormFieldsModel::setDate(const QDate& date) {
  // An impossible date is ignored and the old one stays. The test for equality stops a two-way
  // binding from signalling without end.
  if (!date.isValid() || date == date_) return;
  date_ = date;
  Q_EMIT dateStateChanged();
}

// `addMonths` shortens the day where needed: 31 January plus one month is the last day of
// February, and going back from there does not restore the 31st.
void FormFieldsModel::moveDate(int months) { setDate(date_.addMonths(months)); }

// Views count months from 0, QDate from 1: (2024, 0, 15) is 15 January 2024.
void FormFieldsModel::setDay(int year, int month, int day) { setDate(QDate(year, month + 1, day)); }

bool FormFieldsModel::isDateDay(int year, int month, int day) const {
  return date_ == QDate(year, month + 1, day);
}

QString FormFieldsModel::dateMonthTitle() const {
  QString language = QStringLiteral("nl");
  if (auto* l10n = app::L10nBridge::instance()) language = l10n->language();
  return QLocale(language).standaloneMonthName(date_.month()) + QLatin1Char(' ') + QString::number(date_.year());
}

void FormFieldsModel::saveDate() {
  // The sheet closes before the answer is stored; otherwise the `setFields` that follows would
  // signal the date state once more.
  choosingDate_ = false;
  Q_EMIT dateStateChanged();
  if (!dateField_.isEmpty()) store(dateField_, date_.toString(QStringLiteral("yyyy-MM-dd")));
}

void FormFieldsModel::cancelDateEdit() {
  // The picked day stays in `date_` but does no harm: `beginDateEdit` sets it again from the
  // stored answer.
  choosingDate_ = false;
  Q_EMIT dateStateChanged();
}

void FormFieldsModel::beginImageImport(const QString& name) {
  // Remembered here because `importImage` gets the file without the name of its field.
  imageField_ = name;
  choosingImage_ = true;
  Q_EMIT imageStateChanged();
}

void FormFieldsModel::fail(const std::exception& error) {
  imageError_ = formErrorMessage(error);
  Q_EMIT imageStateChanged();
}

// Checks the file, decodes it, shrinks it until its PNG fits and stores that as a data URL. Every
// failure inside the `try` ends in `fail`, which sets the message and leaves the earlier answer in
// place.
void FormFieldsModel::importImage(const QUrl& file, const QString& importerError) {
  choosingImage_ = false;
  if (file.isEmpty()) {
    // Cancelled, or the importer's own failure.
    if (!importerError.isEmpty()) imageError_ = importerError;
    Q_EMIT imageStateChanged();
    return;
  }
  if (imageField_.isEmpty() || definition(imageField_) == nullptr) return;
  try {
    // QFile knows resources by a leading colon, so "qrc:/a.png" becomes ":/a.png".
    const QString path = file.isLocalFile() ? file.toLocalFile()
                         : file.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + file.path()
                                                                 : file.toString();
    QFile source(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
      throw FormFailure(FormFailure::Kind::unavailable, "the picture " + path.toStdString() + " cannot be found");
    }
    // Refuses a large file before any of it is read into memory.
    if (info.size() > kMaxImageFileBytes) {
      throw FormFailure(FormFailure::Kind::tooLarge, "the picture has " + std::to_string(info.size()) + " bytes");
    }
    if (!source.open(QIODevice::ReadOnly)) {
      throw FormFailure(FormFailure::Kind::unavailable, "the picture cannot be read: " + source.errorString().toStdString());
    }
    // Asks for one byte more than allowed. If the file grew after the size check, that extra byte
    // reveals it without reading the rest.
    QByteArray bytes = source.read(kMaxImageFileBytes + 1);
    if (bytes.size() > kMaxImageFileBytes) throw FormFailure(FormFailure::Kind::tooLarge, "the picture grew while read");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Must be set before `read`: it applies the orientation noted in the file to the pixels
    // themselves.
    reader.setAutoTransform(true);
    // The picture is kept in the form: one that draws other files of this
    // computer in is refused like a file that is no picture.
    if (!app::drawsOnlyItself(reader)) {
      throw FormFailure(FormFailure::Kind::unavailable, "the SVG picture draws in other files or addresses");
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
      throw FormFailure(FormFailure::Kind::unavailable, "the file is no picture: " + reader.errorString().toStdString());
    }
    QByteArray png;
    // Each attempt scales the original, not the previous thumbnail, so losses do not add up. A
    // 4000 by 3000 picture is tried at 1024 by 768 first, then at 768 by 576, until the PNG has at
    // most 196,608 bytes.
    for (const int side : kThumbnailSides) {
      // Compares the longer side and does not enlarge: a 600 by 300 picture keeps its size for
      // 1024 and 768 and is first scaled, to 512 by 256, for 512.
      const QImage thumbnail = std::max(picture.width(), picture.height()) > side
                                   ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : picture;
      QByteArray encoded;
      QBuffer out(&encoded);
      out.open(QIODevice::WriteOnly);
      if (!thumbnail.save(&out, "PNG") || encoded.isEmpty()) {
        throw FormFailure(FormFailure::Kind::unavailable, "the picture could not be written as PNG");
      }
      if (encoded.size() <= kMaxImagePngBytes) {
        png = encoded;
        break;
      }
    }
    if (png.isEmpty()) throw FormFailure(FormFailure::Kind::tooLarge, "even the smallest PNG is too large");
    imageError_.clear();
    Q_EMIT imageStateChanged();
    store(imageField_, QString::fromLatin1(kPngPrefix) + QString::fromLatin1(png.toBase64()));
  } catch (const std::exception& error) {
    fail(error);
  }
}

void FormFieldsModel::removeAnswer(const QString& name) { erase(name); }

void FormFieldsModel::setSignature(const QString& name, const QByteArray& png) {
  // An empty signature removes the answer instead of storing a prefix without a picture.
  if (png.isEmpty()) {
    erase(name);
  } else {
    store(name, QString::fromLatin1(kPngPrefix) + QString::fromLatin1(png.toBase64()));
  }
}

void FormFieldsModel::setFileChosen(const QString& name, const QString& fileName, bool on) {
  const NativeTemplateField* f = definition(name);
  const QJsonValue v = entry(name);
  QJsonArray list = isObjectArray(v) ? v.toArray() : QJsonArray();
  QJsonArray kept;
  for (const QJsonValue& e : list) {
    const QJsonValue n = e.toObject().value(QLatin1String("name"));
    // Drops an earlier entry of the same name, so choosing a file twice leaves one entry.
    if (!(n.isString() && n.toString() == fileName)) kept.append(e);
  }
  if (on) {
    // A field for a single file replaces its choice. Without a definition the field is treated as
    // taking several.
    if (f != nullptr && !f->multiple) kept = QJsonArray();
    // Both members hold the file's name; the bytes do not go into the answers.
    kept.append(QJsonObject{{"name", fileName}, {"content", fileName}});
  }
  store(name, kept);
}

void FormFieldsModel::uploadFile(const QUrl& localFile) {
  FormFileService* service = files_.data();
  if (service == nullptr || localFile.isEmpty()) return;
  service->upload(localFile);
}

void FormFieldsModel::moveRanked(const QString& name, int index, int delta) {
  QStringList list = ranking(name);
  const int other = index + delta;
  // A move beyond either end does nothing, so the first entry cannot go up nor the last one down.
  if (index < 0 || index >= list.size() || other < 0 || other >= list.size() || delta == 0) return;
  // Exchanges two entries: [a, b, c] with index 2 and delta -1 gives [a, c, b]. With a larger
  // delta the entries between stay where they are.
  list.swapItemsAt(index, other);
  store(name, QJsonArray::fromStringList(list));
}

void FormFieldsModel::removeRanked(const QString& name, const QString& value) {
  QStringList list = ranking(name);
  list.removeAll(value);
  store(name, QJsonArray::fromStringList(list));
}

// Appends at the lowest rank without looking for duplicates; pass a value that `unrankedChoices`
// still lists.
void FormFieldsModel::addRanked(const QString& name, const QString& value) {
  QStringList list = ranking(name);
  list.append(value);
  store(name, QJsonArray::fromStringList(list));
}

void FormFieldsModel::setSlider(const QString& name, int index, double value) {
  const NativeTemplateField* f = definition(name);
  if (f == nullptr) return;
  if (!f->range) {
    store(name, value);
    return;
  }
  // Without a stored pair the other end starts at its limit, so moving one handle stores both
  // numbers.
  auto pair = storedPair(entry(name)).value_or(std::make_pair(f->minimum, f->maximum));
  (index == 0 ? pair.first : pair.second) = value;
  // Keeps the smaller number first when a handle passes the other: [2, 5] with index 0 moved to 8
  // becomes [5, 8].
  if (pair.first > pair.second) std::swap(pair.first, pair.second);
  store(name, QJsonArray{pair.first, pair.second});
}

void FormFieldsModel::addRow(const QString& name) {
  const QJsonValue v = entry(name);
  QJsonArray rows = isObjectArray(v) ? v.toArray() : QJsonArray();
  // The new row is an empty object, which keeps the list readable for `isObjectArray`.
  rows.append(QJsonObject());
  store(name, rows);
}

void FormFieldsModel::removeRow(const QString& name, int index) {
  const QJsonValue v = entry(name);
  if (!isObjectArray(v)) return;
  QJsonArray rows = v.toArray();
  if (index < 0 || index >= rows.size()) return;
  // Nested row models belong to an index, not to a row: after row 0 is removed, its model shows
  // the former row 1. The model left over at the end reads as empty, and its edits are dropped.
  rows.removeAt(index);
  store(name, rows);
}

// The index -1 marks the object itself, which `values`, `write` and `nestedFields` tell apart by
// its sign.
FormFieldsModel* FormFieldsModel::objectModel(const QString& name) { return rowModel(name, -1); }

FormFieldsModel* FormFieldsModel::rowModel(const QString& name, int index) {
  // The prefix keeps objects and rows of the same name apart: "o:address" for an object,
  // "r2:people" for row 2. The name is added after `arg`, so a percent sign in it is left alone.
  const QString key = (index < 0 ? QStringLiteral("o:") : QStringLiteral("r%1:").arg(index)) + name;
  auto found = nested_.find(key);
  if (found != nested_.end()) return found->second.get();
  // Ours, not the views': a model handed to QML without a parent would be
  // collected by the script engine.
  auto child = std::make_unique<FormFieldsModel>(this);
  QJSEngine::setObjectOwnership(child.get(), QJSEngine::CppOwnership);
  // These three must be set before `nestedFields`, which finds the parent's definition through
  // them. Fields and files are assigned directly, as nobody listens to the new model yet.
  child->parentModel_ = this;
  child->parentField_ = name;
  child->parentRow_ = index;
  child->files_ = files_;
  child->fields_ = child->nestedFields();
  child->rows_.setNames(child->fieldNames());
  FormFieldsModel* made = child.get();
  // The map owns the child although it also has a QObject parent. Members are destroyed before the
  // QObject base, and a deleted child leaves its parent's list, so it is deleted once.
  nested_.emplace(key, std::move(child));
  return made;
}

// --- the form on screen ---

SurveyFormModel::SurveyFormModel(QObject* parent) : SurveyFormModel(NativeSurveyEngine::Options{}, parent) {}

SurveyFormModel::SurveyFormModel(NativeSurveyEngine::Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  // Edits of nested forms arrive here as well, because their writes end in the root model.
  connect(&form_, &FormFieldsModel::answersEdited, this, [this] { evaluate(); });
}

SurveyFormModel::~SurveyFormModel() = default;

void SurveyFormModel::load(const QJsonObject& definition, const QJsonObject& answers,
                           const QStringList& availableFiles, const std::optional<QString>& language) {
  definition_ = definition;
  availableFiles_ = availableFiles;
  language_ = language;
  // The answers must be in place before `evaluate`, which reads them from the form.
  form_.setValues(answers);
  evaluate();
}

void SurveyFormModel::setAvailableFiles(const QStringList& files) {
  availableFiles_ = files;
  evaluate();
}

bool SurveyFormModel::evaluate() {
  try {
    // Created at the first evaluation and inside the `try`, so a failure to create the engine is
    // reported like any other. `engine_` stays null then, and the next call tries again.
    if (engine_ == nullptr) engine_ = std::make_unique<NativeSurveyEngine>(options_);
    // If this throws, `result_` is not assigned and keeps the last good evaluation.
    result_ = engine_->evaluate(definition_, form_.values(), availableFiles_, language_);
    error_.clear();
    errorDetail_.clear();
    // The fields are set before `evaluated` is emitted, so a listener finds form and result in
    // agreement.
    form_.setFields(result_.fields);
    Q_EMIT evaluated();
    return true;
  } catch (const std::exception& failure) {
    error_ = formErrorMessage(failure);
    errorDetail_ = QString::fromUtf8(failure.what());
    // Only the validity is withdrawn; prompt and file names remain from the last good evaluation,
    // so read them together with `valid`.
    result_.valid = false;
    Q_EMIT evaluated();
    return false;
  }
}

}  // namespace corvane::forms
