/*
 * Keeps a live list of a student's digital lessons and starts the chat of a chosen one. The group
 * paths are worked out once, at construction; startListening opens a query per path, and each
 * result replaces that path's list in receive, which rebuilds the merged, filtered and sorted
 * list. Starting a chat runs on the worker queue. Listener callbacks and worker jobs do not change
 * the model's fields themselves but post a function to it, which is why the fields have no lock.
 */
#include "lessons/student_lessons_model.h"

#include <algorithm>
#include <set>

#include <QPointer>

#include "assistants/assistants_model.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/flamelink_store.h"
#include "lessons/lesson_record.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"
#include "workspace/workspace_model.h"

namespace corvane::lessons {

using assistants::AssistantItem;
using backend::DocumentData;
using backend::DocumentValue;

namespace {

// The document id of a reference entry of the profile.
std::optional<std::string> referencedId(const DocumentData& profile, std::string_view key) {
  const auto it = profile.find(key);
  // An entry of another type counts as missing: plain text under "groep" lets the caller go on to
  // "stamgroep".
  if (it == profile.end() || it->second.referenceValue() == nullptr) return std::nullopt;
  const std::string& path = it->second.referenceValue()->path;
  // "groepen/home" gives "home". A path without a slash comes back whole, because npos + 1 wraps
  // to 0.
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

bool showsStudentLessons(const std::vector<std::string>& roles, foundation::NativeBrand edition) {
  return edition.brandCase() == foundation::NativeBrand::Case::school &&
         std::find(roles.begin(), roles.end(), "leerling") != roles.end();
}

std::vector<std::string> studentLessonSources(const app::session::SchoolSession& session) {
  std::vector<std::string> paths;
  if (session.profile) {
    auto home = referencedId(*session.profile, "groep");
    if (!home) home = referencedId(*session.profile, "stamgroep");
    if (home) paths.push_back("groepen/" + *home);
  }
  for (const auto& id : session.memberGroupIDs) paths.push_back("groepen/" + id);
  for (const auto& id : session.lessonGroupIDs) paths.push_back("lesgroepen/" + id);
  // Keeps the first of equal paths and their order. receive compares the number of sources with
  // the number of paths, so a path listed twice would leave the list loading for good: two paths,
  // but one key in sources_.
  std::vector<std::string> unique;
  for (auto& p : paths)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
  return unique;
}

std::vector<AssistantItem> visibleStudentLessons(const std::vector<AssistantItem>& merged) {
  std::vector<AssistantItem> out;
  std::set<std::string> kept;
  for (const auto& item : merged) {
    if (!lessonForm(item.data).first) continue;  // a worksheet only
    // A lesson shared with two of the student's groups arrives once from each; the first copy
    // stays.
    if (!kept.insert(item.recordID).second) continue;
    out.push_back(item);
  }
  return out;
}

// paths_ is computed from the member context_, since the parameter has been moved from by then;
// context_ must therefore stay declared before paths_.
StudentLessonsModel::StudentLessonsModel(app::session::SignedInContext context, Services services, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      services_(services),
      paths_(studentLessonSources(context_.session)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

// Defined here and not in the header, where WorkerQueue is just a forward declaration that
// unique_ptr could not delete.
StudentLessonsModel::~StudentLessonsModel() = default;

QVariantList StudentLessonsModel::lessons() const {
  QVariantList out;
  for (const auto& item : lessons_) {
    const auto summary = item.data.find("beschrijving");
    out.push_back(QVariantMap{
        {"id", app::toQString(item.recordID)},
        {"name", app::toQString(assistants::displayName(item))},
        {"summary", summary != item.data.end() && summary->second.stringValue() != nullptr ? app::toQString(*summary->second.stringValue())
                                                                                           : QString()}});
  }
  return out;
}

void StudentLessonsModel::startListening() {
  if (listening_) return;
  listening_ = true;
  // Without a query no delivery would come to end the loading state, so it ends here.
  if (paths_.empty() || services_.backend == nullptr) {
    loading_ = false;
    Q_EMIT lessonsChanged();
    return;
  }
  const std::string tenant = context_.tenant.tenant;
  foundation::FlamelinkStore store(*services_.backend, context_.uid, tenant);
  auto& database = store.database(kLessonCollection);
  const std::string databaseName = tenantDatabase(tenant);
  // The part that the queries share: published production lessons of this tenant. The loop adds
  // one group to it per query.
  const auto base = backend::Query(backend::CollectionPath(std::string(kLessonCollection)))
                        .whereEqualTo(backend::FieldPath("_fl_meta_.env"), std::string("production"))
                        .whereEqualTo(backend::FieldPath("_fl_meta_.status"), std::string("publish"))
                        .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), tenant)
                        .whereEqualTo(backend::FieldPath("_fl_meta_.schema"), std::string(kLessonCollection));
  QPointer<StudentLessonsModel> self(this);
  for (const auto& path : paths_) {
    const auto query =
        base.whereArrayContains(backend::FieldPath("gedeeldMetGroepen"), DocumentValue(backend::DocumentReference{databaseName, path}));
    // Carries its path along, so that receive knows whose list to replace. The weak pointer lets a
    // late result find that the model is gone.
    const auto deliver = [self, path](std::vector<AssistantItem> items, bool failed) {
      app::postGuarded(self, [path, items = std::move(items), failed](StudentLessonsModel& m) mutable {
        m.receive(path, std::move(items), failed);
      });
    };
    listeners_.push_back(std::make_unique<backend::ListenerRegistration>(database.listenQuery(
        query,
        [deliver](const backend::QuerySnapshot& snapshot) {
          std::vector<AssistantItem> items;
          for (const auto& doc : snapshot.documents)
            if (doc.exists()) items.push_back({assistants::ItemKind::lesson, doc.id(), *doc.data});
          deliver(std::move(items), false);
        },
        [deliver](const backend::BackendError&) { deliver({}, true); })));
  }
}

void StudentLessonsModel::receive(const std::string& source, std::vector<AssistantItem> items, bool failed) {
  if (failed) {
    failed_ = true;
    sources_.erase(source);
  } else {
    // A snapshot holds the whole result of its query, so it replaces the list of that source and
    // removed lessons disappear.
    sources_[source] = std::move(items);
  }
  std::vector<AssistantItem> merged;
  for (const auto& [path, list] : sources_) merged.insert(merged.end(), list.begin(), list.end());
  lessons_ = visibleStudentLessons(merged);
  // Stable, so lessons with equal names keep the order of the merge, which follows the sorted
  // paths of the map.
  std::stable_sort(lessons_.begin(), lessons_.end(), [](const AssistantItem& a, const AssistantItem& b) {
    return assistants::nameOrdersBefore(assistants::displayName(a), assistants::displayName(b));
  });
  // Loading ends once each path has delivered, or at the first failure. With two paths, one
  // delivery gives 1 >= 2, false, and no failure, so it goes on; if the second then fails, the
  // count is still 1 but failed_ ends it.
  loading_ = sources_.size() >= paths_.size() ? false : !failed_;
  Q_EMIT lessonsChanged();
}

void StudentLessonsModel::open(const QString& recordId) {
  if (services_.library == nullptr) return;
  const auto found = std::find_if(lessons_.begin(), lessons_.end(),
                                  [&](const AssistantItem& item) { return item.recordID == recordId.toStdString(); });
  if (found == lessons_.end()) return;
  assistants::StartPlace place;
  bool offline = false;
  // The workspace is read here, before the job is posted, so the worker gets copies and does not
  // touch it. Without a workspace the place keeps its defaults.
  if (auto* workspace = services_.workspace) {
    offline = workspace->offlineMode();
    if (const auto model = workspace->model(std::nullopt)) place.defaultModel = model->identifier;
    place.workingDirectory = workspace->folder(workspace->place());
  }
  starting_ = true;
  error_.clear();
  Q_EMIT startChanged();
  QPointer<StudentLessonsModel> self(this);
  QPointer<assistants::AssistantsModel> library(services_.library);
  // The item is copied into the job, because a delivery can rebuild lessons_ and invalidate the
  // iterator while the job waits.
  worker_->post([self, library, item = *found, place, offline](std::stop_token stop) {
    assistants::AssistantsModel::Started started;
    // With the library gone, started stays as constructed and the function posted below just ends
    // the starting state.
    if (library) started = library->startItem(item, place, offline, stop);
    app::postGuarded(self, [self, started] {
      StudentLessonsModel* m = self.data();
      if (m == nullptr) return;
      m->starting_ = false;
      m->error_ = app::toQString(started.error);
      Q_EMIT m->startChanged();
      if (!started.chatId.empty() && m->services_.workspace != nullptr) m->services_.workspace->openChat(app::toQString(started.chatId));
    });
  });
}

void StudentLessonsModel::clearError() {
  if (error_.isEmpty()) return;
  error_.clear();
  Q_EMIT startChanged();
}

}  // namespace corvane::lessons
