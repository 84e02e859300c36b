/*
 * Shows the roles and the selected role's rights as nested lists of checkboxes, and writes changes
 * back to the role's record. A load fills roles_ on the way back from a job thread, and
 * applySelection() reads the selected record into edit_, the working copy that the lists are built
 * from. The setters accept just known keys, change edit_ and set dirty_. A save merges edit_ into
 * fields for the record, writes them on a job thread and loads again, carrying its notice across
 * that load in pendingNotice_.
 */
#include "admin/access/permissions_model.h"

#include <algorithm>
#include <utility>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_text.h"
#include "corvane/backend/document_value.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Null for a missing field, so callers can test presence and string type in one condition.
const backend::DocumentValue* field(const backend::DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

}  // namespace

// The workspace's message signal is passed on as changed(), since busy, error and notice are read
// from the shared model and not kept here.
PermissionsModel::PermissionsModel(AdminWorkspace& workspace, QObject* parent)
    : AdminFormState(parent), workspace_(workspace), model_(workspace.model()) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &PermissionsModel::modelChanged);
  load();
}

PermissionsModel::~PermissionsModel() = default;

std::string PermissionsModel::text(const std::string& key) const { return workspace_.texts().text(key); }
bool PermissionsModel::busy() const { return model_.busy(); }
QString PermissionsModel::error() const { return toQString(model_.error().value_or("")); }
QString PermissionsModel::notice() const { return toQString(model_.notice().value_or("")); }
bool PermissionsModel::canEdit() const { return canEditPermissions(workspace_.audience()); }
bool PermissionsModel::canSave() const { return dirty_ && canEdit() && !model_.busy() && selected() != nullptr; }

// Searches by id on each call, so the selection survives roles_ being replaced. The pointer leads
// into roles_ and must not be kept across a load; save() copies what it needs for that reason.
const AdminManagedRecord* PermissionsModel::selected() const {
  if (!selectedID_) return nullptr;
  for (const auto& role : roles_)
    if (role.id == *selectedID_) return &role;
  return nullptr;
}

// A name that is missing or not a string falls back to the record's id, so the row is never
// without a name for that reason; the subtitle falls back to empty.
QVariantList PermissionsModel::roles() const {
  QVariantList out;
  for (const auto& role : roles_) {
    const auto* name = field(role.data, "naam");
    const auto* subtitle = field(role.data, "kanToegekendWordenDoor");
    out.push_back(QVariantMap{{"id", toQString(role.id)},
                              {"name", toQString(name && name->stringValue() ? *name->stringValue() : role.id)},
                              {"subtitle", toQString(subtitle && subtitle->stringValue() ? *subtitle->stringValue() : std::string())}});
  }
  return out;
}

// Rights are sorted into groups by the first part of their label. A right absent from edit_ shows
// as unchecked.
QVariantList PermissionsModel::inspection() const {
  QVariantList out;
  const bool school = workspace_.audience().brand == foundation::DesktopBrand::school;
  for (const auto group : inspectionGroups) {
    QVariantList rights;
    // The dot belongs to the comparison: without it a group "AB" would also collect labels
    // starting with "ABC.".
    const std::string prefix = std::string(group) + ".";
    for (const auto& [key, label] : visibleInspectionRights(school)) {
      if (label.substr(0, prefix.size()) != prefix) continue;
      const auto it = edit_.inspection.find(key);
      rights.push_back(QVariantMap{{"key", toQString(key)},
                                   {"title", toQString(text(inspectionTitleKey(label, school)))},
                                   {"value", it != edit_.inspection.end() && it->second}});
    }
    out.push_back(QVariantMap{{"group", toQString(group)},
                              {"title", toQString(text("BEWERK_PERMISSIE.INZAGE." + std::string(group) + ".TITLE"))},
                              {"rights", rights}});
  }
  return out;
}

// Builds one entry per visible collection, with the tile's own "view" right, the read scopes and
// the scopes of each action. Values come from edit_.rights, so unsaved changes show immediately.
QVariantList PermissionsModel::collections() const {
  QVariantList out;
  const bool school = workspace_.audience().brand == foundation::DesktopBrand::school;
  for (const auto collection : visiblePermissionCollections(school)) {
    QVariantList read;
    for (const auto& [key, label] : readScopes)
      read.push_back(QVariantMap{{"key", toQString(key)},
                                 {"title", toQString(text("BEWERK_PERMISSIE.TENANT.PERMISSIONS.READ." + std::string(label)))},
                                 {"value", rightValue(edit_.rights, collection, "read", key)}});
    QVariantList actions;
    for (const auto action : recordActions) {
      const std::string base = "BEWERK_PERMISSIE.TENANT.PERMISSIONS." + asciiUpperCased(action);
      QVariantList scopes;
      for (const auto& [key, label] : actionScopes)
        scopes.push_back(QVariantMap{{"key", toQString(key)},
                                     {"title", toQString(text(base + "." + std::string(label)))},
                                     {"value", rightValue(edit_.rights, collection, action, key)}});
      actions.push_back(QVariantMap{{"action", toQString(action)}, {"title", toQString(text(base + ".TITLE"))}, {"scopes", scopes}});
    }
    const std::string title = collection == "factuurverwerking" ? text("INVOICE.TITLE")
                                                                : text(permissionCollectionTitleKey(collection, school));
    // The tile's right is addressed with an empty group, the same form setRight() accepts for
    // "view".
    out.push_back(QVariantMap{{"key", toQString(collection)},
                              {"title", toQString(title)},
                              {"adminOnly", isAdminOnlyCollection(collection)},
                              {"view", rightValue(edit_.rights, collection, "", "view")},
                              {"read", read},
                              {"actions", actions}});
  }
  return out;
}

void PermissionsModel::load() {
  // Just a load without roles on hand counts as loading; a reload after a save leaves the present
  // list in view.
  loading_ = roles_.empty();
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  // Read here, before the job starts, so the job works from a plain bool and does not touch the
  // workspace.
  const bool includeHidden = workspace_.audience().has("super");
  startLatestLoad(
      jobs_, this, loads_,
      [model, includeHidden](std::stop_token stop) { return loadRoleRecords(*model, includeHidden, stop); },
      [this](std::vector<AdminManagedRecord> records) {
        roles_ = std::move(records);
        // The first role is chosen when nothing was selected yet; a reload keeps the selected id.
        if (!selectedID_ && !roles_.empty()) selectedID_ = roles_.front().id;
        applySelection();
        // Has to follow applySelection(), which clears the notice. The exchange also empties the
        // member, so a later load does not show the same message again.
        if (pendingNotice_) model_.setNotice(std::exchange(pendingNotice_, std::nullopt));
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT loaded();
      },
      [this](std::exception_ptr failure) {
        // Dropped on failure, otherwise the saved message would turn up after some later,
        // unrelated load.
        pendingNotice_.reset();
        model_.setError(model_.errorMessage(failure));
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT loaded();
      });
}

// Switching roles replaces edit_ with the new role's stored rights, so unsaved changes to the
// previous role are not carried over.
void PermissionsModel::selectRole(const QString& id) {
  if (id.isEmpty()) return;
  selectedID_ = id.toStdString();
  applySelection();
  Q_EMIT changed();
}

// Without a matching role it returns early and leaves edit_ and the messages as they are; the
// setters and save() each check selected() themselves.
void PermissionsModel::applySelection() {
  const auto* role = selected();
  if (role == nullptr) return;
  edit_ = readRolePermissions(backend::documentDataToJSON(role->data));
  dirty_ = false;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
}

// Changes existing keys and never adds one, so edit_.inspection keeps the set that
// readRolePermissions() gave it.
void PermissionsModel::setInspection(const QString& key, bool value) {
  if (!canEdit() || selected() == nullptr) return;
  const auto it = edit_.inspection.find(key.toStdString());
  if (it == edit_.inspection.end()) return;
  it->second = value;
  dirty_ = true;
  Q_EMIT changed();
}

// Checks the collection, the group and the scope before writing, because setRightValue() is called
// with plain strings from the screen. An empty group goes with "view" alone, "read" with a read
// scope, and a record action with an action scope; a read scope missing from actionScopes is thus
// refused under "delete".
void PermissionsModel::setRight(const QString& collection, const QString& group, const QString& key, bool value) {
  if (!canEdit() || selected() == nullptr) return;
  const std::string name = collection.toStdString();
  const std::string part = group.toStdString();
  const std::string scope = key.toStdString();
  // Tested against the full list of collections, not the ones visible in this edition.
  if (std::find(permissionCollections.begin(), permissionCollections.end(), name) == permissionCollections.end()) return;
  bool known = false;
  if (part.empty()) {
    known = scope == "view";
  } else if (isAdminOnlyCollection(name)) {
    known = false;  // only the tile of these
  } else if (part == "read") {
    for (const auto& [k, label] : readScopes) known = known || k == scope;
  } else if (std::find(recordActions.begin(), recordActions.end(), part) != recordActions.end()) {
    for (const auto& [k, label] : actionScopes) known = known || k == scope;
  }
  if (!known) return;
  setRightValue(edit_.rights, name, part, scope, value);
  dirty_ = true;
  Q_EMIT changed();
}

// The id, the record's data and the new fields are copied before the job starts, because role
// points into roles_ and edit_ may change while the write runs. working_ keeps a second save from
// starting meanwhile.
void PermissionsModel::save() {
  const auto* role = selected();
  if (role == nullptr || !canEdit() || working_) return;
  const std::string id = role->id;
  const backend::DocumentData loaded = role->data;
  // Built from the loaded record together with edit_. The job receives the loaded data as well,
  // next to the fields to write.
  const JSONValue fields = rolePermissionFields(id, backend::documentDataToJSON(loaded), edit_);
  working_ = true;
  auto ended = [this](bool stored) {
    working_ = false;
    if (!stored) {
      Q_EMIT changed();
      Q_EMIT finished(false);
      return;
    }
    // Set twice on purpose: directly, so it shows while the reload runs, and as the pending
    // notice, because the reload's selection clears the first.
    model_.setNotice(text("ADMIN.CHANGES_SAVED"));
    pendingNotice_ = text("ADMIN.CHANGES_SAVED");
    dirty_ = false;
    // Sent before the reload begins, so at this signal roles_ still holds the records from before
    // the save; loaded() marks the fresh ones.
    Q_EMIT finished(true);
    load();
  };
  const bool started = startFramed(
      jobs_, this, model_,
      [id, loaded, fields](NativeAdminModel& model, std::stop_token stop) {
        writeRoleRecord(model, id, loaded, fields, stop);
      },
      ended);
  // When no job was started nothing else will call the callback, so it is called here to release
  // working_ and report the failure.
  if (!started) ended(false);
}

void PermissionsModel::modelChanged() { Q_EMIT changed(); }

}  // namespace corvane::app::admin
