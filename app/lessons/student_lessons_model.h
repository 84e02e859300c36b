#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "assistants/library_items.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/native_brand.h"
#include "session/signed_in_context.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::assistants {
class AssistantsModel;
}
namespace corvane::workspace {
class WorkerQueue;
class WorkspaceModel;
}

namespace corvane::lessons {

// The source paths of a student's lessons: the home group ("groep", else
// "stamgroep" of the profile, when a reference), the member groups
// ("groepen/<id>") and the lesson groups ("lesgroepen/<id>"), each once.
std::vector<std::string> studentLessonSources(const app::session::SchoolSession& session);
// Whether the sidebar has the students' lessons: roles with "leerling" in
// the school edition (other roles beside it too); never in the other
// editions.
bool showsStudentLessons(const std::vector<std::string>& roles, foundation::NativeBrand edition);
// The digital lessons of a merged list, each record once, in order.
std::vector<assistants::AssistantItem> visibleStudentLessons(const std::vector<assistants::AssistantItem>& merged);

// The lessons shared with a student's groups, kept live: one listener on
// the tenant's "lessen" per group, merged, filtered and sorted by name. A
// row starts the lesson's guided chat in the window. One model per
// signed-in user and tenant; its listeners run until it goes.
class StudentLessonsModel final : public QObject {
  Q_OBJECT
  // [{id, name, summary}]
  Q_PROPERTY(QVariantList lessons READ lessons NOTIFY lessonsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY lessonsChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY lessonsChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY startChanged)
  // The last failed start, shown until dismissed.
  Q_PROPERTY(QString error READ error NOTIFY startChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    assistants::AssistantsModel* library = nullptr;  // starts the chats
    workspace::WorkspaceModel* workspace = nullptr;  // shows them
  };

  StudentLessonsModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~StudentLessonsModel() override;

  QVariantList lessons() const;
  bool loading() const noexcept { return loading_; }
  bool failed() const noexcept { return failed_; }
  bool starting() const noexcept { return starting_; }
  QString error() const { return error_; }
  const std::vector<assistants::AssistantItem>& items() const noexcept { return lessons_; }

  // Opens the queries; once.
  void startListening();
  // One delivery of one source: its documents, or a failure.
  void receive(const std::string& source, std::vector<assistants::AssistantItem> items, bool failed);

  // Starts (or reopens) the chat of the listed lesson with that record id.
  Q_INVOKABLE void open(const QString& recordId);
  Q_INVOKABLE void clearError();

 Q_SIGNALS:
  void lessonsChanged();
  void startChanged();

 private:
  app::session::SignedInContext context_;
  Services services_;
  std::vector<std::string> paths_;
  std::map<std::string, std::vector<assistants::AssistantItem>> sources_;
  std::vector<assistants::AssistantItem> lessons_;
  bool loading_ = true;
  bool failed_ = false;
  bool listening_ = false;
  bool starting_ = false;
  QString error_;
  std::vector<std::unique_ptr<backend::ListenerRegistration>> listeners_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::lessons
