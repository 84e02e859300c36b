/*
 * Reads a tenant's lessons into a table and turns the user's actions on it into background jobs.
 * load() fills rows_ and then the selection, and find() looks ids up in those rows for the
 * actions. Status changes, copies and shares are sent by saveLesson, while deletions commit to the
 * database directly. The sharing sheet keeps its own state in sharing_, chosen_ and the two group
 * lists, and sharingGeneration_ tells a late answer from a current one.
 */
#include "admin/news/lessons_screen_model.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "admin/model/native_admin_model.h"
#include "admin/news/lesson_values.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;


std::string nameOf(const AdminManagedRecord& record) {
  const std::string name = lessonText(record.data, "naam");
  return name.empty() ? record.id : name;
}

}  // namespace

// The lambda given to rows_ keeps a reference to the workspace, so the workspace must outlive this
// object. tenant_ can be read from model_ because the base class is constructed before the
// members.
LessonsScreenModel::LessonsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminTableScreenModel(workspace.model(), static_cast<int>(LessonColumn::createdOn), false, false, parent),
      workspace_(workspace),
      rows_([&workspace](const std::string& key) { return workspace.texts().text(key); },
            toQString(workspace.texts().language())),
      proxy_(toQString(workspace.texts().language())),
      tenant_(model_.tenantKey()) {
  proxy_.setSourceModel(&rows_);
  // query_ is assigned directly here, so applyQuery() has to be called by hand to pass it on to
  // proxy_.
  query_ = toQString(workspace.takePendingSearch(AdminRoute::lessen));
  applyQuery();
  applySort();
  follow(workspace);
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &LessonsScreenModel::followTenant);
  load();
}

LessonsScreenModel::~LessonsScreenModel() = default;

std::string LessonsScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

// The signal does not say what changed, so the key is compared with the remembered one. tenant_ is
// replaced before load(), so a second signal for the same tenant starts no further read.
void LessonsScreenModel::followTenant() {
  const std::string tenant = model_.tenantKey();
  if (tenant == tenant_) return;
  tenant_ = tenant;
  load();
}

void LessonsScreenModel::applyQuery() { proxy_.setQuery(query_); }

void LessonsScreenModel::showSelection() { rows_.setSelection(selection()); }

// For the central tenant the table and selection are emptied and the load is ended at once,
// without a job. Otherwise the generation from startLoad() goes to readRows() together with
// whether rows are already shown.
void LessonsScreenModel::load() {
  const int generation = startLoad();
  if (workspace_.audience().tenant == NativeAdminModel::kCentralTenant) {
    rows_.setRows({});
    setSelection({});
    loadEnded(QString());
    return;
  }
  readRows(
      jobs_, generation, !rows_.rows().empty(),
      [](NativeAdminModel& model, std::stop_token stop) { return loadLessons(model, stop); },
      [this](std::vector<AdminManagedRecord> rows) {
        // The selection is worked out before the rows are moved away, and set only after the table
        // holds the new rows.
        auto kept = keptSelection(rows, [](const AdminManagedRecord& row) { return row.id; });
        rows_.setRows(std::move(rows));
        setSelection(std::move(kept));
        return QString();
      });
}

// The pointer leads into the vector held by rows_, so it must not be kept across a reload. Callers
// copy what they need before they start a job.
const AdminManagedRecord* LessonsScreenModel::find(const std::string& id) const {
  const auto& rows = rows_.rows();
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const AdminManagedRecord& r) { return r.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

// Two ids give shown true and an empty single. One id that is no longer loaded gives the same.
QVariantMap LessonsScreenModel::menuFor(const QStringList& ids) const {
  const bool single = ids.size() == 1 && find(ids.front().toStdString()) != nullptr;
  return {{"shown", !ids.isEmpty()}, {"single", single ? ids.front() : QString()}};
}

template <class Operation>
void LessonsScreenModel::framed(Operation operation, std::string notice) {
  // A failure reloads too, because an operation may have done part of its work: when the second of
  // three deletions fails, the first lesson is already gone from the backend.
  const auto done = [this](bool completed) {
    Q_EMIT finished(completed);
    load();
  };
  // Skipped while another operation runs; the table still reads again.
  if (!startFramed(jobs_, this, model_, std::move(operation), done, notice.empty() ? notice : text(notice))) load();
}

void LessonsScreenModel::setStatus(const QString& status, const QStringList& ids) {
  if (rows_.rows().empty()) {
    load();
    return;
  }
  // Only loaded lessons whose status differs; one write per lesson.
  std::vector<std::string> targets;
  // Targets follow the order of the loaded rows, not of `ids`, and ids that are not loaded drop
  // out.
  for (const auto& row : rows_.rows()) {
    if (!ids.contains(toQString(row.id))) continue;
    // A lesson without a text status compares unequal to every status, so it is written as well.
    if (lessonStatus(row.data) == status.toStdString()) continue;
    targets.push_back(row.id);
  }
  if (targets.empty()) {
    load();
    return;
  }
  // One frame per lesson; one met while another operation runs is passed over.
  startFramedEach(
      jobs_, this, model_, std::move(targets),
      [status = status.toStdString(), refused = text("ASSISTANTS.OWNERSHIP.ERROR")](
          NativeAdminModel& model, const std::string& id, std::stop_token stop) {
        // The record holds nothing but the id, so the lesson's loaded content is not sent along
        // with a status change. The refusal text was looked up beforehand, which keeps the job
        // away from the workspace's texts.
        saveLesson(model, backend::DocumentData{{"id", DocumentValue(id)}}, status, refused, stop);
      },
      [this](bool all) {
        Q_EMIT finished(all);
        load();
      });
}

// The copy is built from the row before the job starts, so a reload meanwhile cannot affect it. It
// is saved as "draft" whatever the status of its source.
void LessonsScreenModel::copyLesson(const QString& id) {
  const AdminManagedRecord* row = find(id.toStdString());
  if (row == nullptr) return;
  framed(
      [record = lessonCopy(row->data, newLessonID()), refused = text("ASSISTANTS.OWNERSHIP.ERROR")](
          NativeAdminModel& model, std::stop_token stop) { saveLesson(model, record, "draft", refused, stop);
      },
      "ADMIN.LESSON_CREATED");
}

void LessonsScreenModel::copyID(const QString& id) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(id);
}

QString LessonsScreenModel::deleteMessage() const {
  return toQString(text("ADMIN.DELETE_LESSONS_MESSAGE", {{"count", std::to_string(deleteCount())}}));
}

void LessonsScreenModel::deleteRows(const QStringList& ids) {
  framed(
      [ids = idSet(ids)](NativeAdminModel& model, std::stop_token stop) {
        // The first failing deletion ends it; those before stay deleted.
        for (const auto& id : ids) {
          // The id becomes part of the document path, so it is checked first. A bad id throws and
          // the ids after it are not tried.
          if (!isDocumentID(id)) throw unavailable("not a lesson id");
          // Each lesson gets a batch and commit of its own, so a later failure does not undo it.
          backend::WriteBatch batch;
          batch.remove(backend::DocumentPath("lessen/" + id));
          model.db().commit(batch, stop);
        }
      },
      "ADMIN.LESSONS_DELETED");
}

// --- sharing

QString LessonsScreenModel::sharingName() const { return sharing_ ? toQString(nameOf(*sharing_)) : QString(); }

QVariantList LessonsScreenModel::shareGroups() const {
  QVariantList out;
  for (const auto& group : shareGroups_) {
    // This text is the key into chosen_, so it must have the same form as the paths from
    // lessonSharedPaths() and those handed to toggleShare().
    const std::string path = "groepen/" + group.id;
    out.push_back(QVariantMap{{"path", toQString(path)}, {"name", toQString(group.name)}, {"chosen", chosen_.contains(path)}});
  }
  return out;
}

QVariantList LessonsScreenModel::shareLessonGroups() const {
  QVariantList out;
  for (const auto& group : shareLessonGroups_) {
    const std::string path = "lesgroepen/" + group.id;
    out.push_back(QVariantMap{{"path", toQString(path)}, {"name", toQString(nameOf(group))}, {"chosen", chosen_.contains(path)}});
  }
  return out;
}

// The lesson is copied into sharing_, so a table reload does not change the open sheet. A stored
// path whose group appears in neither list stays in chosen_ and is written again by share().
void LessonsScreenModel::openSharing(const QString& id) {
  const AdminManagedRecord* row = find(id.toStdString());
  if (row == nullptr) return;
  sharing_ = *row;
  const auto stored = lessonSharedPaths(row->data);
  chosen_ = std::set<std::string>(stored.begin(), stored.end());
  shareGroups_.clear();
  shareLessonGroups_.clear();
  sharingLoading_ = true;
  const int generation = ++sharingGeneration_;
  Q_EMIT sharingChanged();
  // The job takes the model pointer rather than `this`, so it fills a local Lists and leaves the
  // screen's members to the callback.
  NativeAdminModel* model = &model_;
  struct Lists {
    std::vector<AdminGroup> groups;
    std::vector<AdminManagedRecord> lessonGroups;
  };
  jobs_.run(
      this,
      [model](std::stop_token stop) {
        Lists lists;
        // A failing list stays empty, without a message.
        try {
          lists.groups = model->loadGroups(true, stop);
        } catch (...) {
        }
        // The second list has its own try block, so a failure in loadGroups() does not prevent it.
        // Without a selected school no query is made and the list stays empty.
        try {
          const std::string school = model->schoolID();
          if (!school.empty()) {
            const auto query = model->publishedQuery("lesgroepen")
                                   .whereEqualTo("school", DocumentValue(DocumentReference{model->db().name(),
                                                                                          "scholen/" + school}));
            for (const auto& document : model->db().query(query, backend::Source::server, stop).documents)
              if (document.exists()) lists.lessonGroups.push_back({document.id(), *document.data});
          }
        } catch (...) {
        }
        return lists;
      },
      [this, generation](Lists lists) {
        // Opening lesson A may take number 1 and lesson B number 2; A's lists then arrive with 1
        // and are dropped. Closing the sheet raises the number too.
        if (generation != sharingGeneration_ || !sharing_) return;
        shareGroups_ = std::move(lists.groups);
        shareLessonGroups_ = std::move(lists.lessonGroups);
        sharingLoading_ = false;
        Q_EMIT sharingChanged();
      },
      [this, generation](std::exception_ptr) {
        // Loading must end here as well, since share() refuses to start while sharingLoading_ is
        // true.
        if (generation != sharingGeneration_) return;
        sharingLoading_ = false;
        Q_EMIT sharingChanged();
      });
}

void LessonsScreenModel::toggleShare(const QString& path, bool on) {
  if (!sharing_) return;
  if (on)
    chosen_.insert(path.toStdString());
  else
    chosen_.erase(path.toStdString());
  Q_EMIT sharingChanged();
}

void LessonsScreenModel::closeSharing() {
  if (!sharing_) return;
  sharing_.reset();
  // Lists still on their way for the closed sheet no longer match and are ignored.
  ++sharingGeneration_;
  Q_EMIT sharingChanged();
}

// The record is built before the job starts, so later toggles do not change what is written.
// ownEmployee stays empty when there is no profile or its "id" is not a text.
bool LessonsScreenModel::share() {
  if (!sharing_ || sharingLoading_ || model_.busy()) return false;
  std::string ownEmployee;
  if (const auto& profile = model_.session().profile; profile && !profile->empty()) {
    if (const auto it = profile->find("id"); it != profile->end() && it->second.stringValue())
      ownEmployee = *it->second.stringValue();
  }
  const backend::DocumentData record = lessonShareRecord(
      *sharing_, std::vector<std::string>(chosen_.begin(), chosen_.end()), model_.db().name(), ownEmployee);
  return startFramed(
      jobs_, this, model_,
      [record, refused = text("ASSISTANTS.OWNERSHIP.ERROR")](NativeAdminModel& model, std::stop_token stop) {
        // Sharing also publishes: a draft lesson gets the status "publish" with the same call.
        saveLesson(model, record, "publish", refused, stop);
      },
      [this](bool done) {
        // The sheet stays open with its choices after a failure.
        if (done) closeSharing();
        Q_EMIT finished(done);
        if (done) load();
      },
      text("ADMIN.LESSON_SHARED"));
}

}  // namespace corvane::app::admin
