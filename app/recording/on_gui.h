#pragma once

#include <utility>

#include <QPointer>

#include "ui/gui_tasks.h"

namespace corvane::recording_app {

// Runs `task` on the GUI thread with the object, if it still lives then.
template <class T, class Task>
void onGui(QPointer<T> guard, Task task) {
  app::postToGuiThread([guard, task = std::move(task)]() mutable {
    if (T* object = guard.data()) task(*object);
  });
}

}  // namespace corvane::recording_app
