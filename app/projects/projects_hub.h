#pragma once

#include <functional>

#include <QObject>

#include "projects/projects_model.h"

namespace corvane::projects {

// Where the projects screen finds how to make its model (QML singleton
// "Projects" of Corvane.Projects). The application sets the maker with each
// signed-in workspace and clears it at sign-out; each projects screen makes
// its own model on first appearance, which goes with the screen.
class ProjectsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<ProjectsModel*(QObject* parent)>;

  static ProjectsHub& shared();
  bool available() const { return static_cast<bool>(maker_); }
  void setMaker(Maker maker);
  // The last model made (the screen shown), for the window's tests.
  ProjectsModel* current() const { return current_.data(); }

  Q_INVOKABLE QObject* makeModel(QObject* parent);

 Q_SIGNALS:
  void availableChanged();

 private:
  Maker maker_;
  QPointer<ProjectsModel> current_;
};

}  // namespace corvane::projects
