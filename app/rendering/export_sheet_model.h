/*
 * Exposes an export's format and headers choice to QML as writable properties, with the sheet's
 * texts as read-only ones. Title, message and caption depend on those two values and share their
 * changed signal. The option and button labels are CONSTANT, so bindings do not re-read them after
 * a change.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::rendering {

// The options sheet that confirms an export: its texts for the format and
// the headers choice (on at first).
class ExportSheetModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY changed)
  Q_PROPERTY(bool includeHeaders READ includeHeaders WRITE setIncludeHeaders NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString caption READ caption NOTIFY changed)
  Q_PROPERTY(QString optionsHeader READ optionsHeader CONSTANT)
  Q_PROPERTY(QString headersLabel READ headersLabel CONSTANT)
  Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
  Q_PROPERTY(QString exportText READ exportText CONSTANT)

 public:
  explicit ExportSheetModel(QObject* parent = nullptr) : QObject(parent) {}

  QString format() const { return format_; }
  void setFormat(const QString& format);
  bool includeHeaders() const { return includeHeaders_; }
  void setIncludeHeaders(bool include);
  QString title() const;
  QString message() const;
  QString caption() const;
  QString optionsHeader() const;
  QString headersLabel() const;
  QString cancelText() const;
  QString exportText() const;

 Q_SIGNALS:
  // One signal for every non-constant property: a change to either value makes QML re-read all of
  // them.
  void changed();

 private:
  QString shown() const;
  // Holds the key as it was set, not a parsed format; an unknown key is kept and only shown()
  // substitutes word.
  QString format_ = QStringLiteral("word");
  bool includeHeaders_ = true;
};

}  // namespace corvane::rendering
