#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/workflow_step.h"

namespace corvane::rendering {

// A workflow's steps in a message: open rows while it runs (the last one
// current and always open), folded behind a count once it is over.
class WorkflowStepsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
  Q_PROPERTY(QString foldedLabel READ foldedLabel NOTIFY changed)

 public:
  explicit WorkflowStepsModel(QObject* parent = nullptr);

  void setSteps(std::vector<chatmodel::WorkflowStepInfo> steps, bool running);

  QVariantList rows() const;
  bool running() const { return running_; }
  bool expanded() const { return expanded_; }
  QString foldedLabel() const;

  Q_INVOKABLE void toggleExpanded();
  Q_INVOKABLE void toggleRow(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  std::vector<chatmodel::WorkflowStepInfo> steps_;
  bool running_ = false;
  bool expanded_ = false;
  std::set<std::string> open_;
};

}  // namespace corvane::rendering
