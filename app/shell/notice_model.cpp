/*
 * Holds one message; the timer's timeout and a direct call both end it through close.
 */
#include "shell/notice_model.h"

namespace corvane::app {

NoticeModel::NoticeModel(std::chrono::milliseconds lifetime, QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(lifetime);
  connect(&timer_, &QTimer::timeout, this, &NoticeModel::close);
}

void NoticeModel::show(const QString& text) {
  if (shown_ && text == text_) return;
  shown_ = true;
  text_ = text;
  // Starting a running timer restarts it, so a replacing text gets the full lifetime.
  timer_.start();
  Q_EMIT changed();
}

void NoticeModel::close() {
  timer_.stop();
  if (!shown_) return;
  shown_ = false;
  text_.clear();
  Q_EMIT changed();
}

}  // namespace corvane::app
