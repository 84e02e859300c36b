/*
 * Keeps the unsaved feature choices and desktop switches of the selected level, and turns them
 * into rows for the screen. A load reads the levels and the limits record on a job thread; apply()
 * stores them, and applySelection() fills edit_ from the chosen level's policy. The setters change
 * edit_ or desktop_ in memory and set dirty_, and the rows are computed again from that state
 * after changed(). A save builds the whole policy from edit_, writes it on a job thread and then
 * loads again, so the screen ends up showing what was stored.
 */
#include "admin/access/features_model.h"

#include <algorithm>

#include "admin/access/access_operations.h"
#include "admin/access/policy_target_rows.h"
#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_text.h"
#include "corvane/backend/document_value.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

}  // namespace

// What the job thread hands back to apply(): the levels, the limits record and a possible failure
// travel together.
struct FeaturesModel::Loaded {
  LevelsRead levels;
};

// The switches get their defaults before the load starts. setDesktopFlag() and desktopRows() look
// keys up in desktop_, so the map has to hold all four from the beginning.
FeaturesModel::FeaturesModel(AdminWorkspace& workspace, QObject* parent)
    : AccessLevelScreenModel(workspace, parent) {
  desktop_ = desktopFlagsFromLimits(nullptr);
  load();
}

FeaturesModel::~FeaturesModel() = default;

bool FeaturesModel::isBoardOrSuper() const {
  return workspace_.audience().has("badmin") || workspace_.audience().has("super");
}

// Wider than offersTenant(): an "admin" may edit a level here, while the tenant itself is offered
// to "badmin" and "super".
bool FeaturesModel::canEdit() const { return isBoardOrSuper() || workspace_.audience().has("admin"); }

bool FeaturesModel::canSave() const { return dirty_ && canEdit() && !model_.busy() && selected() != nullptr; }

QString FeaturesModel::subtitle() const {
  const auto* target = selected();
  if (!target) return {};
  return target->scope == "tenant" ? toQString(text("ADMIN.POLICY_COMMON.ENVIRONMENT")) : toQString(target->title);
}

// Looks at the policy held by the target, not at edit_, so an unsaved choice does not change the
// mark.
bool FeaturesModel::marked(const NativeAiPolicyTarget& target) const {
  return aiPolicyHasOverride(target.aiPolicy());
}

// Without a selected level this is an empty object, not a null value.
AiPolicy FeaturesModel::pendingPolicy() const {
  const auto* target = selected();
  return target ? pendingFeaturePolicy(*target, edit_) : JSONValue::object();
}

// Resolves the chain twice: once with the unsaved choices, for the state each row reports, and
// once without the selected level, to learn what is already blocked above it. Example: the tenant
// blocks "mcpAllowed" and a school is selected; the second result holds false for that key, so the
// school's row gets blockedAbove, a disabled "allow" and the note.
template <std::size_t N>
QVariantList FeaturesModel::rows(const std::array<Feature, N>& features, const FeatureChoices& choices,
                                 std::string_view role) const {
  QVariantList out;
  const auto* target = selected();
  if (target == nullptr) return out;
  const bool atTenant = target->scope == "tenant";
  // Uses edit_ and not the stored policy, so the status text follows a choice before it is saved.
  const auto now = resolveFeatures(policyLevels(targets_, *target, pendingFeaturePolicy(*target, edit_)), role);
  const auto above = resolveFeatures(policyLevels(targets_, *target, std::nullopt), role);
  for (const auto& feature : features) {
    const std::string key(feature.key);
    const auto it = choices.find(key);
    // A key missing from the choices reads as the level's neutral choice: "allow" at the tenant,
    // which has nothing to inherit from, and "inherit" below it.
    const std::string choice = it != choices.end() ? it->second : (atTenant ? "allow" : "inherit");
    const auto stored = above.allowed.find(key);
    // A key absent from the result above is undecided, which counts as allowed; just a stored
    // false blocks.
    const bool blockedAbove = !atTenant && stored != above.allowed.end() && !stored->second;
    QVariantList options;
    if (!atTenant)
      options.push_back(QVariantMap{{"value", "inherit"}, {"label", toQString(text("ADMIN.POLICY_COMMON.INHERIT"))}, {"enabled", true}});
    options.push_back(QVariantMap{{"value", "allow"}, {"label", toQString(text("ADMIN.POLICY_COMMON.ALLOW"))}, {"enabled", !blockedAbove}});
    options.push_back(QVariantMap{{"value", "block"}, {"label", toQString(text("ADMIN.POLICY_COMMON.BLOCK"))}, {"enabled", true}});
    const bool allowed = now.isAllowed(key);
    // The deciding level's scope becomes part of the text key: "tenant" gives
    // "ADMIN.FEATURES.SOURCES.TENANT".
    const std::string source = text("ADMIN.FEATURES.SOURCES." + asciiUpperCased(now.source(key)));
    const std::string base = "ADMIN.FEATURES.FEATURES." + std::string(feature.label);
    out.push_back(QVariantMap{
        {"key", toQString(key)},
        {"title", toQString(text(base + ".LABEL"))},
        {"description", toQString(text(base + ".DESCRIPTION"))},
        {"choice", toQString(choice)},
        {"options", options},
        {"allowed", allowed},
        {"status", toQString(text(allowed ? "ADMIN.FEATURES.NOW_ALLOWED_VIA" : "ADMIN.FEATURES.NOW_BLOCKED_VIA", {{"source", source}}))},
        {"blockedAbove", blockedAbove},
        {"note", blockedAbove ? toQString("\u00b7 " + text("ADMIN.FEATURES.HIGHER_LEVEL_BLOCK")) : QString()}});
  }
  return out;
}

QVariantList FeaturesModel::employeeRows() const {
  return selectedIsTenant() ? rows(employeeFeatures, edit_.employee, "medewerker") : QVariantList{};
}

QVariantList FeaturesModel::studentRows() const { return rows(studentFeatures, edit_.student, "leerling"); }

bool FeaturesModel::showsStudents() const {
  return workspace_.setup().edition == foundation::DesktopBrand::school;
}

// Needs a limits record as well as the tenant, because that record is what save() writes the
// switches into.
bool FeaturesModel::showsDesktop() const { return selectedIsTenant() && limits_.has_value(); }

// The automatic switch is disabled while local commands are off, but its row keeps showing its own
// value. With commands false and automatic true the row reads value true, enabled false, and
// desktopFlagsToSave() still writes false for it.
QVariantList FeaturesModel::desktopRows() const {
  QVariantList out;
  const auto commands = desktop_.find("lokaleCommandosToegestaan");
  const bool commandsOff = commands != desktop_.end() && !commands->second;
  for (const auto& [key, label] : desktopCommandFlags) {
    const auto it = desktop_.find(key);
    const std::string base = "DESKTOP_COMMAND_SAFETY.ADMIN." + std::string(label);
    out.push_back(QVariantMap{{"key", toQString(std::string(key))},
                              {"title", toQString(text(base))},
                              {"description", toQString(text(base + "_DESCRIPTION"))},
                              {"value", it == desktop_.end() ? true : it->second},
                              {"enabled", !(key == "lokaleCommandosAutomatischToegestaan" && commandsOff)}});
  }
  return out;
}

// --- loading

void FeaturesModel::load() {
  // Set and announced before the job starts, so the screen can show the loading state at once.
  loading_ = true;
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  // The job captures the model pointer and not this; the members are filled in by apply() when the
  // result comes back.
  startLevelsLoad<Loaded>(
      jobs_, [model](std::stop_token stop) { return Loaded{readLevels(*model, stop)}; },
      [this](Loaded loaded) { apply(std::move(loaded)); });
}

// Targets that were read are taken even when the load also reports a failure. The limits, the
// switches and the selection are replaced on success alone, so a failure leaves edit_ and the
// desktop switches as they were.
void FeaturesModel::apply(Loaded result) {
  auto& levels = result.levels;
  if (levels.targets) takeTargets(std::move(*levels.targets));
  if (levels.failure) {
    model_.setError(model_.errorMessage(levels.failure));
  } else {
    limits_ = std::move(levels.limits);
    // Declared outside the if because desktopFlagsFromLimits() receives a pointer into it. Without
    // a limits record the pointer is null and the switches fall back to their defaults.
    std::optional<JSONValue> data;
    if (limits_) data = backend::documentDataToJSON(limits_->data);
    desktop_ = desktopFlagsFromLimits(data ? &*data : nullptr);
    selectAfterLoad();
  }
  endLoad();
}

// Starts the edit afresh from the level's policy, dropping unsaved choices and clearing both
// messages. A notice that must survive a load therefore has to be set after this has run.
void FeaturesModel::applySelection() {
  const auto* target = selected();
  if (target == nullptr) return;
  edit_ = readFeatureEdit(targets_, *target);
  dirty_ = false;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
}

// Refuses unknown choices, and "inherit" at the tenant, where no higher level exists. Any role
// other than "medewerker" is taken as the students'.
void FeaturesModel::setChoice(const QString& role, const QString& key, const QString& choice) {
  const auto* target = selected();
  if (target == nullptr || !canEdit()) return;
  const std::string value = choice.toStdString();
  if (value != "inherit" && value != "allow" && value != "block") return;
  if (value == "inherit" && target->scope == "tenant") return;
  FeatureChoices& choices = role == QStringLiteral("medewerker") ? edit_.employee : edit_.student;
  const auto it = choices.find(key.toStdString());
  if (it == choices.end()) return;  // only the listed features
  it->second = value;
  dirty_ = true;
  Q_EMIT changed();
}

// An unknown key is ignored, so desktop_ keeps exactly the keys it was filled with.
void FeaturesModel::setDesktopFlag(const QString& key, bool value) {
  if (!showsDesktop() || !canEdit()) return;
  const auto it = desktop_.find(key.toStdString());
  if (it == desktop_.end()) return;
  it->second = value;
  dirty_ = true;
  Q_EMIT changed();
}

// Everything the job needs is copied or built here first, since the job runs on another thread
// while targets_, edit_ and limits_ can change. Both outcomes go through the ended callback, which
// releases working_.
void FeaturesModel::save() {
  const auto* found = selected();
  if (found == nullptr || !canEdit() || working_) return;
  const NativeAiPolicyTarget target = *found;
  const AiPolicy policy = pendingFeaturePolicy(target, edit_);
  // Below the tenant this stays empty, and the job then leaves the limits record alone although
  // the flags have been built.
  const std::optional<AdminManagedRecord> limits = target.scope == "tenant" ? limits_ : std::nullopt;
  const JSONValue flags = desktopFlagsToSave(desktop_);
  working_ = true;
  auto ended = [this](bool stored) {
    working_ = false;
    if (!stored) {
      // The general message is a fallback: an error already set on the model is more specific and
      // is kept.
      if (!model_.error() || model_.error()->empty()) model_.setError(text("ADMIN.FEATURES.SAVE_ERROR"));
      Q_EMIT changed();
      Q_EMIT finished(false);
      return;
    }
    dirty_ = false;
    // Queued before load() and run after it, because the selection made by that load clears the
    // notice. The success signal waits for the same moment.
    afterLoad_.push_back([this] {
      model_.setNotice(text("ADMIN.FEATURES.SAVED"));
      Q_EMIT changed();
      Q_EMIT finished(true);
    });
    load();
  };
  // An invalid policy short-circuits before the job is started, so nothing is written. The
  // callback is then called directly below, as it would otherwise never run and working_ would
  // stay true.
  const bool started =
      aiPolicyIsValid(policy) &&
      startFramed(
          jobs_, this, model_,
          [target, policy, limits, flags](NativeAdminModel& model, std::stop_token stop) {
            writeAiPolicy(model, target, policy, stop);
            // The desktop switches after the policy, in the limits record
            // the command manager reads.
            if (limits) saveLimits(model, limits->id, limits->data, flags, stop);
          },
          ended, model_.adminText("ADMIN.AI_POLICY.SAVED"));
  if (!started) ended(false);
}

}  // namespace corvane::app::admin
