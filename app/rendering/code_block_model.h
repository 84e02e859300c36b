#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::rendering {

// The copy button of a code block: puts the code on the clipboard (plain
// text, and HTML as a preformatted block) and shows a check mark for 1.5 s.
// Every press schedules its own reset; none is cancelled, so the mark goes
// 1.5 s after the first of quick presses.
class CodeBlockModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY languageChanged)
  Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
  Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedChanged)
  Q_PROPERTY(QString copyHelp READ copyHelp CONSTANT)
  Q_PROPERTY(QString iconName READ iconName NOTIFY copiedChanged)
  Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY copiedChanged)

 public:
  static constexpr int kResetMilliseconds = 1500;
  using Scheduler = std::function<void(int milliseconds, std::function<void()> action)>;

  explicit CodeBlockModel(QObject* parent = nullptr);

  QString language() const { return language_; }
  void setLanguage(const QString& language);
  QString code() const { return code_; }
  void setCode(const QString& code);
  QString languageLabel() const { return language_.isEmpty() ? QStringLiteral("code") : language_; }
  bool copied() const { return copied_; }
  QString copyTitle() const;
  QString copyHelp() const;
  QString iconName() const { return copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"); }
  QString iconGlyph() const { return copied_ ? QStringLiteral("\u2713") : QStringLiteral("\u29C9"); }

  // Tests hand in a scheduler they run by hand.
  void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

  Q_INVOKABLE void copyCode();

 Q_SIGNALS:
  void languageChanged();
  void codeChanged();
  void copiedChanged();

 private:
  void setCopied(bool copied);

  QString language_;
  QString code_;
  bool copied_ = false;
  Scheduler scheduler_;
};

}  // namespace corvane::rendering
