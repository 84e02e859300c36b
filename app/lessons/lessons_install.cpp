/*
 * Connects the lessons hub to one signed-in session. It gives the hub makers for the two window
 * models and a lookup in the assistant library, and starts a student's live lessons where role and
 * edition call for them. The makers keep the shared services for as long as the hub holds them,
 * and the returned handle empties the hub again.
 */
#include "lessons/lessons_install.h"

#include "assistants/assistants_model.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/native_brand.h"
#include "lessons/lesson_editor_model.h"
#include "lessons/lesson_worksheet_model.h"
#include "lessons/lessons_hub.h"
#include "lessons/student_lessons_model.h"

namespace corvane::lessons {

workspace::AreaInstall installLessons(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // Each window has its own model of the signed-in user; a saved lesson
  // reloads the library. A student's lessons in the sidebar start their
  // chats through the library.
  const auto library = [] { return qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model()); };
  // The makers run long after this function returns, so they capture the shared services
  // themselves and not the local reference into them.
  LessonsHub::shared().setMakers(
      [shared, library](std::optional<assistants::AssistantItem> item, QObject* parent) -> LessonEditorModel* {
        const workspace::SignedInServices& own = *shared;
        LessonEditorModel::Services lessonServices;
        lessonServices.context = own.context;
        lessonServices.functions = &own.backend->gateway();
        for (const auto& model : own.textModels()) lessonServices.models.push_back({model.identifier, model.label});
        lessonServices.saved = [library](const QString&) {
          // The library is asked for again when a save ends, as it may be gone by then; without
          // one there is nothing to reload.
          if (auto* model = library()) model->reload();
        };
        return new LessonEditorModel(std::move(lessonServices), std::move(item), parent);
      },
      [shared](assistants::AssistantItem item, QObject* parent) -> LessonWorksheetModel* {
        const workspace::SignedInServices& own = *shared;
        return new LessonWorksheetModel({own.context, &own.backend->gateway()}, std::move(item), parent);
      },
      [library](const QString& key) -> std::optional<assistants::AssistantItem> {
        auto* model = library();
        return model != nullptr ? model->item(key.toStdString()) : std::nullopt;
      });
  if (showsStudentLessons(services.context.roles(), foundation::NativeBrand::current())) {
    // Made without a parent: the hub takes it over and deletes it when another model or null is
    // set.
    auto* studentLessons = new StudentLessonsModel(services.context, {&services.backend->backend(), library(), services.workspace});
    studentLessons->startListening();
    LessonsHub::shared().setStudentLessons(studentLessons);
  }
  return std::make_unique<workspace::AreaHandle>([] {
    // A student's lessons go before the library that starts their chats.
    LessonsHub::shared().setStudentLessons(nullptr);
    LessonsHub::shared().setMakers({}, {}, {});
  });
}

}  // namespace corvane::lessons
