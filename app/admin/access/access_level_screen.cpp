/*
 * Holds the behaviour shared by the access screens that edit one policy level at a time. A load
 * reads the levels and the limits record through readLevels; its result passes through
 * takeTargets, then selectAfterLoad, which picks from the stored levels, and endLoad closes it.
 * Views read the properties again on `changed`, while the subclass hooks decide how levels are
 * marked, which are offered and how the form is filled.
 */
#include "admin/access/access_level_screen.h"

#include <QVariantMap>

#include "admin/access/policy_target_rows.h"
#include "admin/access/access_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_workspace.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

// Starts no load itself: load() is pure virtual and the derived part does not exist yet. Until the
// first endLoad, loading_ stays true, so showsNoTarget does not report an empty list too early.
AccessLevelScreenModel::AccessLevelScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminFormState(parent), workspace_(workspace), model_(workspace.model()) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &AccessLevelScreenModel::modelChanged);
  school_ = model_.schoolID();
}

AccessLevelScreenModel::~AccessLevelScreenModel() = default;

std::string AccessLevelScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

bool AccessLevelScreenModel::busy() const { return model_.busy(); }
QString AccessLevelScreenModel::error() const { return toQString(model_.error().value_or("")); }
QString AccessLevelScreenModel::notice() const { return toQString(model_.notice().value_or("")); }

// The pointer leads into targets_, so don't keep it across takeTargets, which replaces the list.
const NativeAiPolicyTarget* AccessLevelScreenModel::selected() const { return findPolicyTarget(targets_, selectedID_); }

bool AccessLevelScreenModel::selectedIsTenant() const {
  const auto* target = selected();
  return target && target->scope == "tenant";
}

QVariantList AccessLevelScreenModel::targetRows(const QString& query) const {
  std::vector<PolicyTargetEntry> entries;
  bool includeTenant = false;
  for (const auto& target : targets_) {
    entries.push_back({target.id(), target.title, target.scope, marked(target)});
    includeTenant = includeTenant || target.scope == "tenant";
  }
  return policyTargetRows(entries, query, includeTenant, [this](const char* key) { return toQString(text(key)); });
}

QVariantList AccessLevelScreenModel::targets() const {
  QVariantList out;
  for (const auto& target : targets_)
    out.push_back(QVariantMap{{"id", toQString(target.id())},
                              {"title", toQString(target.title)},
                              {"scope", toQString(target.scope)},
                              {"marked", marked(target)}});
  return out;
}

AccessLevelScreenModel::LevelsRead AccessLevelScreenModel::readLevels(NativeAdminModel& model, std::stop_token stop) {
  LevelsRead read;
  try {
    read.targets = loadAiPolicyTargets(model, stop);
    read.limits = loadLimits(model, stop);
    // Tells "read, but there is no record" (true, with `limits` empty) from "not read because of a
    // failure" (false).
    read.limitsRead = true;
  } catch (...) {
    read.failure = std::current_exception();
  }
  return read;
}

void AccessLevelScreenModel::selectTarget(const QString& id) {
  if (id.isEmpty()) return;
  selectedID_ = id.toStdString();
  applySelection();
  Q_EMIT changed();
}

void AccessLevelScreenModel::takeTargets(std::vector<NativeAiPolicyTarget> loaded) {
  targets_ = offeredPolicyTargets(std::move(loaded), offersTenant());
}

void AccessLevelScreenModel::selectAfterLoad() {
  if (const auto choice = policyTargetAfterLoad(targets_, selectedID_)) {
    selectedID_ = choice;
    // Runs even when the same level stays selected, because the load may have brought new values
    // for it.
    applySelection();
  }
}

void AccessLevelScreenModel::endLoad() {
  loading_ = false;
  Q_EMIT changed();
  // Moved out before running, so a callback that queues another one leaves it for the next load
  // instead of changing the list being walked.
  auto pending = std::move(afterLoad_);
  afterLoad_.clear();
  for (auto& then : pending) then();
  Q_EMIT loaded();
}

void AccessLevelScreenModel::modelChanged() {
  const std::string school = model_.schoolID();
  if (school != school_) {
    // Stored before load(), so a messagesChanged sent during the load finds equal ids and does not
    // start a second one.
    school_ = school;
    load();
    return;
  }
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
