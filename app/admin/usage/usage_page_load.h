#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"

namespace corvane::app::admin {

// The load state of the usage area's pages that read their rows anew on
// every change of their choices (the AI usage page, the logbook): loads
// may overlap, and only the newest one may fill the rows, set the error
// and end loading; its error stays until a load succeeds.
class UsagePageModel : public AdminSplitScreenState {
  Q_OBJECT

 public:
  bool loading() const override { return loading_; }
  QString error() const override { return QString::fromStdString(error_.value_or("")); }

 Q_SIGNALS:
  void rowsChanged();
  // A load (or the page's save) ended (tests wait for it).
  void finished(bool succeeded);

 protected:
  explicit UsagePageModel(QObject* parent = nullptr);

  // A load starts (loading; the page tells it): its number, for `current`
  // when its answer comes.
  int startLoad() {
    loading_ = true;
    return loads_.start();
  }
  bool current(int load) const { return loads_.current(load); }
  // The newest load ended: the error it leaves (none on success), told as
  // a change of the rows and the state, then `finished`.
  void loadEnded(std::optional<std::string> error);

  bool loading_ = false;
  std::optional<std::string> error_;

 private:
  AdminLoads loads_;
};

}  // namespace corvane::app::admin
