#pragma once

#include <functional>

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminTexts;

// One raw JSON editor of the template editor (its form fields, its survey,
// the AI draft) over an object its owner holds: every change is written
// back at once. The rows are built again only when the shape changes (a
// field or item added or removed), never while a value is typed.
class ConfigurationEditorModel final : public QObject {
  Q_OBJECT
  // [{"kind", "path", "indent", "label", "value", "deletable", "enabled"}]
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  // [{"type", "label"}] of the five value types.
  Q_PROPERTY(QVariantList types READ types CONSTANT)

 public:
  using Read = std::function<core::JSONValue()>;
  using Write = std::function<void(core::JSONValue)>;
  ConfigurationEditorModel(Read read, Write write, const AdminTexts& texts, QObject* parent = nullptr);

  QVariantList rows() const { return rows_; }
  QVariantList types() const;

  Q_INVOKABLE void setText(const QStringList& path, const QString& text);
  // The number as typed in the interface language; other text is ignored.
  Q_INVOKABLE void setNumber(const QStringList& path, const QString& text);
  Q_INVOKABLE void setBoolean(const QStringList& path, bool on);
  Q_INVOKABLE void remove(const QStringList& path);
  Q_INVOKABLE bool canAddField(const QStringList& objectPath, const QString& name) const;
  Q_INVOKABLE void addField(const QStringList& objectPath, const QString& name, const QString& type);
  Q_INVOKABLE void appendItem(const QStringList& arrayPath, const QString& type);
  // After the owner's object changed from elsewhere.
  void refresh();

 Q_SIGNALS:
  void rowsChanged();

 private:
  void change(const QStringList& path, core::JSONValue value);
  void reshape(core::JSONValue object);

  Read read_;
  Write write_;
  const AdminTexts& texts_;
  QVariantList rows_;
};

}  // namespace corvane::app::admin
