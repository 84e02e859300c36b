#include "admin/news/lessons_screen_model.h"

#include <algorithm>
#include <limits>

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/news/lesson_values.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "ui/name_order.h"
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

LessonsScreenModel::LessonsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()) {
  query_ = toQString(workspace.takePendingSearch(AdminRoute::lessen));
  busy_ = model_.busy();
  key_ = model_.schoolID() + model_.tenantKey();
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &LessonsScreenModel::modelChanged);
  load();
}

LessonsScreenModel::~LessonsScreenModel() = default;

std::string LessonsScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

bool LessonsScreenModel::busy() const { return busy_; }

void LessonsScreenModel::modelChanged() {
  busy_ = model_.busy();
  // Another school (or tenant): its lessons.
  const std::string key = model_.schoolID() + model_.tenantKey();
  if (key != key_) {
    key_ = key;
    load();
  }
  Q_EMIT stateChanged();
}

void LessonsScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT rowsChanged();
  Q_EMIT stateChanged();
}

void LessonsScreenModel::load() {
  const int generation = ++generation_;
  if (workspace_.audience().tenant == NativeAdminModel::kCentralTenant) {
    rows_.clear();
    loading_ = false;
    Q_EMIT rowsChanged();
    Q_EMIT stateChanged();
    Q_EMIT loaded();
    return;
  }
  // A reload of a filled table keeps its rows without the progress.
  loading_ = rows_.empty();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  startRead(
      jobs_, this, [model](std::stop_token stop) { return loadLessons(*model, stop); },
      [this, generation] { return generation == generation_; },
      [this](std::vector<AdminManagedRecord> rows) {
        rows_ = std::move(rows);
        std::set<std::string> kept;
        for (const auto& row : rows_)
          if (selection_.contains(row.id)) kept.insert(row.id);
        selection_ = std::move(kept);
        failure_.clear();
        loading_ = false;
        Q_EMIT rowsChanged();
        Q_EMIT selectionChanged();
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      },
      [this](std::string error) {
        failure_ = toQString(error);
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

std::vector<const AdminManagedRecord*> LessonsScreenModel::visible() const {
  const QString needle = query_.trimmed();
  std::vector<const AdminManagedRecord*> out;
  for (const auto& row : rows_) {
    if (!needle.isEmpty()) {
      static constexpr const char* kSearched[] = {"naam", "model", "gemaaktDoor"};
      const bool hit = std::any_of(std::begin(kSearched), std::end(kSearched), [&](const char* key) {
        return toQString(lessonText(row.data, key)).contains(needle, Qt::CaseInsensitive);
      });
      if (!hit) continue;
    }
    out.push_back(&row);
  }
  // The plain order of the administration's language.
  const app::NameOrder collator(workspace_.texts().language(), app::NameOrder::Numbers::oneByOne);
  const int column = sortColumn_;
  const bool ascending = sortAscending_;
  std::stable_sort(out.begin(), out.end(), [&](const AdminManagedRecord* a, const AdminManagedRecord* b) {
    int order = 0;
    switch (column) {
      case 0: order = collator.compare(toQString(lessonText(a->data, "naam")), toQString(lessonText(b->data, "naam"))); break;
      case 1: order = collator.compare(toQString(lessonText(a->data, "model")), toQString(lessonText(b->data, "model"))); break;
      case 2:
        order = collator.compare(toQString(lessonText(a->data, "gemaaktDoor")), toQString(lessonText(b->data, "gemaaktDoor")));
        break;
      case 3: {
        const auto da = lessonCreatedDate(a->data).value_or(backend::Timestamp{std::numeric_limits<std::int64_t>::min() / 2, 0});
        const auto db = lessonCreatedDate(b->data).value_or(backend::Timestamp{std::numeric_limits<std::int64_t>::min() / 2, 0});
        order = da < db ? -1 : (db < da ? 1 : 0);
        break;
      }
      default:
        order = int(lessonIsPublished(a->data)) - int(lessonIsPublished(b->data));
        break;
    }
    return ascending ? order < 0 : order > 0;
  });
  return out;
}

QVariantList LessonsScreenModel::rows() const {
  QVariantList out;
  const QLocale locale(toQString(workspace_.texts().language()));
  for (const AdminManagedRecord* row : visible()) {
    const auto created = lessonCreatedDate(row->data);
    const bool published = lessonIsPublished(row->data);
    out.push_back(QVariantMap{
        {"id", toQString(row->id)},
        {"name", toQString(lessonText(row->data, "naam"))},
        {"model", toQString(lessonText(row->data, "model"))},
        {"createdBy", toQString(lessonText(row->data, "gemaaktDoor"))},
        {"createdOn", created ? locale.toString(QDateTime::fromSecsSinceEpoch(created->seconds).date(), "d MMM yyyy")
                              : QString()},
        {"published", published},
        {"status", toQString(text(published ? "LESSONS.VISIBLE_TO_STUDENTS" : "LESSONS.DRAFT"))}});
  }
  return out;
}

void LessonsScreenModel::sortBy(int column) {
  if (column < 0 || column > 4) return;
  if (column == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = column;
    sortAscending_ = true;
  }
  Q_EMIT rowsChanged();
}

void LessonsScreenModel::clickRow(int row, bool toggle) {
  const auto shown = visibleIDs();
  if (row < 0 || row >= static_cast<int>(shown.size())) return;
  selection_ = selectionAfterClick(selection_, anchor_, shown, row, toggle, false);
  Q_EMIT selectionChanged();
}

QStringList LessonsScreenModel::selectedIDs() const {
  QStringList out;
  for (const auto& id : selection_) out.push_back(toQString(id));
  return out;
}

std::vector<std::string> LessonsScreenModel::visibleIDs() const {
  std::vector<std::string> ids;
  for (const AdminManagedRecord* row : visible()) ids.push_back(row->id);
  return ids;
}

QStringList LessonsScreenModel::idsFor(int row) const {
  const auto shown = visibleIDs();
  return menuIDs(selection_, row, row >= 0 && row < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(row)] : "");
}

const AdminManagedRecord* LessonsScreenModel::find(const std::string& id) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const AdminManagedRecord& r) { return r.id == id; });
  return it == rows_.end() ? nullptr : &*it;
}

QVariantMap LessonsScreenModel::menuFor(const QStringList& ids) const {
  const bool single = ids.size() == 1 && find(ids.front().toStdString()) != nullptr;
  return {{"shown", !ids.isEmpty()}, {"single", single ? ids.front() : QString()}};
}

template <class Operation>
void LessonsScreenModel::framed(Operation operation, std::string notice) {
  const auto done = [this](bool completed) {
    Q_EMIT finished(completed);
    load();
  };
  // Skipped while another operation runs; the table still reads again.
  if (!startFramed(jobs_, this, model_, std::move(operation), done, notice.empty() ? notice : text(notice))) load();
}

void LessonsScreenModel::setStatus(const QString& status, const QStringList& ids) {
  if (rows_.empty()) {
    load();
    return;
  }
  // Only loaded lessons whose status differs; one write per lesson.
  std::vector<std::string> targets;
  for (const auto& row : rows_) {
    if (!ids.contains(toQString(row.id))) continue;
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
        saveLesson(model, backend::DocumentData{{"id", DocumentValue(id)}}, status, refused, stop);
      },
      [this](bool all) {
        Q_EMIT finished(all);
        load();
      });
}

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
  const auto count = pendingDelete_ ? pendingDelete_->size() : 0;
  return toQString(text("ADMIN.DELETE_LESSONS_MESSAGE", {{"count", std::to_string(count)}}));
}

void LessonsScreenModel::askDelete(const QStringList& ids) {
  if (ids.isEmpty()) return;
  std::set<std::string> set;
  for (const auto& id : ids) set.insert(id.toStdString());
  pendingDelete_ = std::move(set);
  Q_EMIT deleteChanged();
}

void LessonsScreenModel::askDeleteSelection() {
  if (selection_.empty() || busy_) return;
  pendingDelete_ = selection_;
  Q_EMIT deleteChanged();
}

void LessonsScreenModel::cancelDelete() {
  if (!pendingDelete_) return;
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
}

void LessonsScreenModel::confirmDelete() {
  const std::set<std::string> ids = pendingDelete_.value_or(std::set<std::string>{});
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
  framed(
      [ids](NativeAdminModel& model, std::stop_token stop) {
        // The first failing deletion ends it; those before stay deleted.
        for (const auto& id : ids) {
          if (!isDocumentID(id)) throw unavailable("not a lesson id");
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
        if (generation != sharingGeneration_ || !sharing_) return;
        shareGroups_ = std::move(lists.groups);
        shareLessonGroups_ = std::move(lists.lessonGroups);
        sharingLoading_ = false;
        Q_EMIT sharingChanged();
      },
      [this, generation](std::exception_ptr) {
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
  ++sharingGeneration_;
  Q_EMIT sharingChanged();
}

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
