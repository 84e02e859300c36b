#pragma once

#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane::app {

// The transient message over the bottom edge of the main window: shown
// verbatim, cleared by its close button or five seconds after it appeared.
// Setting the text shown again does not restart the five seconds; a new text
// gets its own.
class NoticeModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)

 public:
  explicit NoticeModel(std::chrono::milliseconds lifetime = std::chrono::seconds(5), QObject* parent = nullptr);

  bool shown() const noexcept { return shown_; }
  QString text() const { return text_; }
  Q_INVOKABLE void show(const QString& text);
  Q_INVOKABLE void close();

 Q_SIGNALS:
  void changed();

 private:
  QTimer timer_;
  bool shown_ = false;
  QString text_;
};

}  // namespace corvane::app
