#pragma once

#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::rendering {

// The answers of one request repeated over several documents: one section
// per answer, titled by its document, the first open at first; each can be
// copied or exported.
class RepeatedAnswersModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(QVariantList exportFormats READ exportFormats CONSTANT)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(QString copyText READ copyText CONSTANT)
  Q_PROPERTY(QString exportText READ exportText CONSTANT)

 public:
  explicit RepeatedAnswersModel(QObject* parent = nullptr) : QObject(parent) {}

  void setAnswers(std::vector<std::string> parts, std::vector<std::string> documents);

  QVariantList sections() const;
  QVariantList exportFormats() const;
  QString emptyText() const;
  QString copyText() const;
  QString exportText() const;
  // The document's shown name, or "<Document> <n>" without one.
  QString documentTitle(int index) const;

  Q_INVOKABLE void toggle(int index);
  Q_INVOKABLE void copy(int index);
  Q_INVOKABLE void exportAs(int index, const QString& format);

 Q_SIGNALS:
  void changed();
  void exportRequested(const QString& response, const QString& format, const QString& suggestedName);

 private:
  std::vector<std::string> parts_;
  std::vector<std::string> documents_;
  std::set<int> open_{0};
};

}  // namespace corvane::rendering
