/*
 * Presents a JSON object as a flat list of row maps and carries each edit back to the object's
 * owner. No copy of the object is kept: an edit reads it through read_, alters that copy by path
 * and hands the whole of it to write_. Edits of a value go through change, which rebuilds the rows
 * only if the kind of value differs; additions and removals go through reshape, which does so each
 * time. Writing must precede refresh, because refresh reads the object again. A path that leads
 * nowhere writes nothing.
 */
#include "admin/templates/configuration_editor_model.h"

#include <array>

#include <QLocale>

#include "admin/shell/admin_texts.h"
#include "admin/templates/configuration_rows.h"
#include "admin/values/configuration_fields.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// These names also form the text keys in types(), so a new type needs a text of its own.
constexpr std::array<const char*, 5> kTypes{"string", "boolean", "number", "object", "array"};

std::vector<std::string> segments(const QStringList& path) {
  std::vector<std::string> out;
  for (const auto& segment : path) out.push_back(segment.toStdString());
  return out;
}

// There is no default case, which lets a compiler warn when a new kind has no name here. A value
// outside the enum gives a null string.
QString kindName(ConfigurationRowKind kind) {
  switch (kind) {
    case ConfigurationRowKind::boolean: return QStringLiteral("boolean");
    case ConfigurationRowKind::number: return QStringLiteral("number");
    case ConfigurationRowKind::text: return QStringLiteral("text");
    case ConfigurationRowKind::object: return QStringLiteral("object");
    case ConfigurationRowKind::array: return QStringLiteral("array");
    case ConfigurationRowKind::label: return QStringLiteral("label");
    case ConfigurationRowKind::addField: return QStringLiteral("addField");
    case ConfigurationRowKind::addItem: return QStringLiteral("addItem");
  }
  return {};
}

QString upper(const char* type) { return QString::fromLatin1(type).toUpper(); }

}  // namespace

// The rows are built at once, so `read` must already work during construction. `texts` is kept as
// a reference and has to outlive the model.
ConfigurationEditorModel::ConfigurationEditorModel(Read read, Write write, const AdminTexts& texts, QObject* parent)
    : QObject(parent), read_(std::move(read)), write_(std::move(write)), texts_(texts) {
  refresh();
}

QVariantList ConfigurationEditorModel::types() const {
  QVariantList out;
  for (const char* type : kTypes)
    out.push_back(QVariantMap{{"type", QString::fromLatin1(type)},
                              {"label", QString::fromStdString(texts_.text(
                                            "SHARED.WORKFLOW.NATIVE.TYPE_" + upper(type).toStdString()))}});
  return out;
}

void ConfigurationEditorModel::refresh() {
  const QLocale locale(QString::fromStdString(texts_.language()));
  const auto& labels = configurationFieldLabelKeys();
  QVariantList rows;
  for (const auto& row : configurationRows(read_(), 0)) {
    QStringList path;
    for (const auto& segment : row.path) path.push_back(QString::fromStdString(segment));
    // The label is looked up by the field's name alone, wherever it is nested; a name without an
    // entry is shown as it stands.
    const auto known = labels.find(row.name);
    QVariant value;
    if (row.kind == ConfigurationRowKind::boolean) value = row.value.boolValue().value_or(false);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. The locale is the
    // one setNumber parses with, so German shows and reads "1,5".
    if (row.kind == ConfigurationRowKind::number) value = locale.toString(row.value.numberValue().value_or(0), 'g', 15);
    if (row.kind == ConfigurationRowKind::text) value = QString::fromStdString(*row.value.stringValue());
    rows.push_back(QVariantMap{
        {"kind", kindName(row.kind)},
        {"path", path},
        {"indent", row.depth},
        {"label", QString::fromStdString(known == labels.end() ? row.name : texts_.text(known->second))},
        {"value", value},
        {"deletable", row.deletable},
        {"enabled", row.enabled}});
  }
  rows_ = std::move(rows);
  Q_EMIT rowsChanged();
}

void ConfigurationEditorModel::change(const QStringList& path, JSONValue value) {
  JSONValue object = read_();
  // An owner without an object yet, for example with null, gets one on the first edit.
  if (!object.isObject()) object = JSONValue::object();
  const JSONValue* before = configurationValueAt(object, segments(path));
  // `before` points into `object`, so the kinds are compared before the value is replaced and
  // moved away.
  const bool sameKind = before && before->kind() == value.kind();
  if (!setConfigurationValue(object, segments(path), std::move(value))) return;
  write_(std::move(object));
  // Text replacing text leaves rows_ as it was, with the earlier value in it, so the field being
  // typed in is not rebuilt. A new field or a change from text to number does rebuild.
  if (!sameKind) refresh();
}

void ConfigurationEditorModel::reshape(JSONValue object) {
  write_(std::move(object));
  refresh();
}

void ConfigurationEditorModel::setText(const QStringList& path, const QString& text) { change(path, text.toStdString()); }

void ConfigurationEditorModel::setNumber(const QStringList& path, const QString& text) {
  bool ok = false;
  const double number = QLocale(QString::fromStdString(texts_.language())).toDouble(text, &ok);
  // Half-typed input such as "1,5x" does not parse, and the stored number stays.
  if (ok) change(path, number);
}

void ConfigurationEditorModel::setBoolean(const QStringList& path, bool on) { change(path, on); }

void ConfigurationEditorModel::remove(const QStringList& path) {
  JSONValue object = read_();
  // Removing an array item shifts the positions after it, so the paths in the old rows no longer
  // fit and must be rebuilt.
  if (removeConfigurationValue(object, segments(path))) reshape(std::move(object));
}

bool ConfigurationEditorModel::canAddField(const QStringList& objectPath, const QString& name) const {
  // Runs the check that addField itself goes through, so both judge a name alike.
  return newConfigurationKey(read_(), segments(objectPath), name.toStdString()).has_value();
}

void ConfigurationEditorModel::addField(const QStringList& objectPath, const QString& name, const QString& type) {
  JSONValue object = read_();
  if (!object.isObject()) object = JSONValue::object();
  if (addConfigurationField(object, segments(objectPath), name.toStdString(), type.toStdString()))
    reshape(std::move(object));
}

void ConfigurationEditorModel::appendItem(const QStringList& arrayPath, const QString& type) {
  JSONValue object = read_();
  if (appendConfigurationItem(object, segments(arrayPath), type.toStdString())) reshape(std::move(object));
}

}  // namespace corvane::app::admin
