/*
 * Ends a page load: error and loading flag are set before the signals, so directly connected slots
 * read the final state.
 */
#include "admin/usage/usage_page_load.h"

#include <utility>

namespace corvane::app::admin {

UsagePageModel::UsagePageModel(QObject* parent) : AdminSplitScreenState(parent) {}

void UsagePageModel::loadEnded(std::optional<std::string> error) {
  error_ = std::move(error);
  loading_ = false;
  Q_EMIT rowsChanged();
  Q_EMIT stateChanged();
  Q_EMIT finished(!error_);
}

}  // namespace corvane::app::admin
