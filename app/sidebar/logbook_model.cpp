/*
 * Keeps a live list of the user's recent backend call records and shapes it for QML. start builds
 * a query from the workspace's user, clock and period and listens to it; each snapshot is decoded
 * into LogbookEntry values, posted to the GUI thread and handed to apply, which replaces the list
 * and signals the views. generation_ ties a delivery to the start it belongs to, so one that
 * arrives after a later start or stop is dropped. A workspace has to be set before start for
 * anything to be listed.
 */
#include "sidebar/logbook_model.h"

#include <QDateTime>
#include <QLocale>

#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/flamelink_store.h"
#include "sidebar/sidebar_model.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::sidebar {
namespace {

using app::toQString;
using app::toStdString;
using backend::DocumentValue;

constexpr std::string_view kLogbooks = "logboeken";

QDateTime localTime(const backend::Timestamp& time) {
  return QDateTime::fromMSecsSinceEpoch(time.toUnixMillis()).toLocalTime();
}

}  // namespace

LogbookEntry LogbookEntry::fromDocument(std::string id, const backend::DocumentData& data) {
  LogbookEntry entry;
  entry.id = std::move(id);
  // A missing key and a value that is not a string both give an empty string.
  const auto text = [&](const char* key) {
    const auto found = data.find(key);
    const std::string* value = found == data.end() ? nullptr : found->second.stringValue();
    return value ? *value : std::string();
  };
  entry.message = text("bericht");
  entry.function = text("functieNaam");
  if (const auto meta = data.find("_fl_meta_"); meta != data.end()) {
    if (const auto* map = meta->second.mapValue()) {
      if (const auto created = map->find("createdDate"); created != map->end())
        entry.created = created->second.timestampValue();
    }
  }
  // An error that is not a string is kept as its JSON text, so a map still marks the record as
  // failed; an empty string counts as no error.
  if (const auto error = data.find("error"); error != data.end()) {
    const std::string* plain = error->second.stringValue();
    std::string value = plain ? *plain : error->second.toJSON().jsonString();
    if (!value.empty()) entry.error = std::move(value);
  }
  return entry;
}

std::string LogbookEntry::symbol() const {
  return function == "tekstExtractieEnSamenvattingUitDocument" ? "photo.on.rectangle" : "sparkles";
}

backend::Query logbookQuery(const std::string& uid, const std::string& tenant, backend::Timestamp bound) {
  // The range and the sort use the same field, and the bound itself is excluded: with a bound of
  // 12:00 a record of exactly 12:00 is left out.
  return backend::Query(backend::CollectionPath(std::string(kLogbooks)))
      .whereEqualTo(backend::FieldPath("_fl_meta_.env"), DocumentValue("production"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), DocumentValue(tenant))
      .whereEqualTo(backend::FieldPath("_fl_meta_.schema"), DocumentValue(std::string(kLogbooks)))
      .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(uid))
      .whereGreaterThan(backend::FieldPath("_fl_meta_.createdDate"), DocumentValue(bound))
      .orderBy(backend::FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending);
}

LogbookModel::LogbookModel(QObject* parent) : QObject(parent) {}

LogbookModel::~LogbookModel() {
  ++*generation_;
  registration_.remove();
}

void LogbookModel::setWorkspace(workspace::WorkspaceModel* workspace) {
  if (workspace_ == workspace) return;
  // The old workspace must no longer stop this model when it is destroyed.
  disconnect(workspaceGone_);
  workspace_ = workspace;
  if (workspace_) {
    workspaceGone_ = connect(workspace_, &QObject::destroyed, this, [this] {
      stop();
      workspace_ = nullptr;
    });
    const workspace::WorkspaceModel* source = workspace_;
    texts_ = SidebarTexts([source = QPointer<const workspace::WorkspaceModel>(source)](std::string_view key) {
      return source ? toStdString(source->text(toQString(key))) : std::string(key);
    });
  }
  // hoursChanged is also the signal of title, which is made from the texts, so it goes out
  // although the period is the same.
  ++textsRevision_;
  emit workspaceChanged();
  emit hoursChanged();
  emit itemsChanged();
}

void LogbookModel::setHours(int hours) {
  // Zero and negative periods are ignored; other values are taken even when hourChoices does not
  // list them.
  if (hours_ == hours || hours <= 0) return;
  hours_ = hours;
  emit hoursChanged();
  if (registration_.active()) start();
}

QVariantList LogbookModel::hourChoices() { return {1, 2, 4, 24, 72, 168}; }

void LogbookModel::start() {
  // Bumped before the old query is removed, so a delivery it has already posted finds another
  // number and is dropped.
  ++*generation_;
  registration_.remove();
  // Counted before the backend check, so a start that finds no backend counts too.
  ++starts_;
  workspace::WorkspaceModel* const window = workspace_;
  if (window == nullptr || window->backend() == nullptr) {
    apply(std::nullopt);
    return;
  }
  const auto& user = window->user();
  const auto now = window->clock().now();
  // The bound is fixed here: a start at 14:00 with 2 hours asks for records after 12:00, and at
  // 15:00 the query still has that bound. Only another start moves it.
  const backend::Timestamp bound = backend::Timestamp::fromTimePoint(now - std::chrono::hours(hours_));
  QPointer<LogbookModel> self(this);
  std::weak_ptr<std::uint64_t> token = generation_;
  const std::uint64_t generation = *generation_;
  // The number is compared when the posted task runs on the GUI thread, not when it is posted, so
  // a start or stop in between still counts.
  auto deliver = [self, token, generation](std::optional<std::vector<LogbookEntry>> entries) {
    core::postToUi([self, token, generation, entries = std::move(entries)]() mutable {
      const auto current = token.lock();
      if (!self || !current || *current != generation) return;
      self->apply(std::move(entries));
    });
  };
  try {
    // The tenant's own database, the default one for the central tenant.
    foundation::FlamelinkStore records(*window->backend(), user.uid, user.tenant);
    registration_ = records.database(kLogbooks).listenQuery(
        logbookQuery(user.uid, user.tenant, bound),
        [deliver](const backend::QuerySnapshot& snapshot) {
          std::vector<LogbookEntry> entries;
          entries.reserve(snapshot.documents.size());
          // A document without data still gives an entry, with its id and defaults.
          for (const auto& document : snapshot.documents)
            entries.push_back(LogbookEntry::fromDocument(document.id(), document.data ? *document.data : backend::DocumentData{}));
          deliver(std::move(entries));
        },
        [deliver](const backend::BackendError&) { deliver(std::nullopt); });
  } catch (const std::exception&) {
    apply(std::nullopt);
  }
  emit listeningChanged();
}

void LogbookModel::stop() {
  ++*generation_;
  registration_.remove();
  emit listeningChanged();
}

void LogbookModel::apply(std::optional<std::vector<LogbookEntry>> entries) {
  std::vector<LogbookEntry> next = entries ? std::move(*entries) : std::vector<LogbookEntry>{};
  // An unchanged list sends no signals, so the views keep their rows.
  if (next == entries_) return;
  entries_ = std::move(next);
  emit itemsChanged();
  // The selection stays; the detail shows it only while it is listed.
  emit selectionChanged();
}

QVariantMap LogbookModel::itemOf(const LogbookEntry& entry) const {
  const QLocale locale = app::interfaceLocale();
  QVariantMap item{
      {"id", toQString(entry.id)},
      {"message", toQString(entry.message)},
      {"function", toQString(entry.function)},
      {"symbol", SidebarModel::icon(toQString(entry.symbol()))},
      {"failed", entry.error.has_value()},
      {"error", toQString(entry.error.value_or(""))},
      {"time", entry.created ? locale.toString(localTime(*entry.created).time(), QLocale::ShortFormat) : QString()},
      {"created", entry.created ? locale.toString(localTime(*entry.created), QLocale::ShortFormat) : QString()},
  };
  return item;
}

QVariantList LogbookModel::itemList() const {
  QVariantList list;
  for (const auto& entry : entries_) list.push_back(itemOf(entry));
  return list;
}

void LogbookModel::setSelection(const QString& id) {
  if (selection_ == id) return;
  selection_ = id;
  emit selectionChanged();
}

// An id that is not listed gives an empty map; since selection_ is kept, the detail returns when a
// later delivery lists the record again.
QVariantMap LogbookModel::selected() const {
  for (const auto& entry : entries_)
    if (toQString(entry.id) == selection_) return itemOf(entry);
  return {};
}

QString LogbookModel::title() const { return text(QStringLiteral("NATIVE.LOGBOOK.TITLE"), {{"hours", hours_}}); }

QString LogbookModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams filled;
  for (auto it = params.begin(); it != params.end(); ++it) filled[toStdString(it.key())] = toStdString(it.value().toString());
  return toQString(texts_.text(toStdString(key), filled));
}

}  // namespace corvane::sidebar
