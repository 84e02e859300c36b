/*
 * Edits the system prompts of one policy level against the texts they fall back to. open copies
 * the level into editing_, resolves its fallbacks into defaults_ and its stored texts into
 * values_. setPrompt and useDefault then change values_ and mark the key in unsaved_, and save
 * passes the marked keys to savePrompts on a copy of the level. editorChanged tells of states such
 * as canSave, while sectionsChanged has the prompt fields made anew.
 */
#include "admin/policy/prompts_screen_model.h"

#include <QVariantMap>

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_texts.h"
#include "ui/qt_conversions.h"
#include "corvane/foundation/brand_policy.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// A level's name; a school's level is a location outside the school edition.
std::string_view promptScopeTitleKey(std::string_view scope, foundation::DesktopBrand edition) {
  if (scope == "tenant") return "ADMIN.POLICY_COMMON.ENVIRONMENT";
  if (scope == "school")
    return edition == foundation::DesktopBrand::school ? "ADMIN.POLICY_COMMON.SCHOOL" : "ADMIN.POLICY_COMMON.LOCATION";
  if (scope == "groep") return "ADMIN.POLICY_COMMON.GROUP";
  return "ADMIN.PROMPTS.TITLE";
}

// The stored prompt of the first level of `scope` when it holds any text.
std::optional<std::string> storedPrompt(const std::vector<NativeAiPolicyTarget>& targets, std::string_view scope,
                                        std::string_view key) {
  // The first level of the scope decides alone: if its text is missing or empty the answer is
  // none, even when a later level of that scope has one.
  for (const auto& target : targets) {
    if (target.scope != scope) continue;
    const auto text = target.data.string(key);
    if (text && !text->empty()) return text;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

PromptsScreenModel::PromptsScreenModel(NativeAdminModel& model, const AdminTexts& texts,
                                       foundation::DesktopBrand edition, bool schoolOnly, QObject* parent)
    : PolicyLevelScreenModel(model, texts,
                             {loadPromptTargets,
                              [edition](std::string_view scope) { return promptScopeTitleKey(scope, edition); }},
                             parent),
      edition_(edition),
      schoolOnly_(schoolOnly) {
  // Called in the body because edition_, schoolOnly_ and jobs_ exist by then and virtual calls
  // reach this class's overrides, which they would not do from the base's constructor.
  load();
}

PromptsScreenModel::~PromptsScreenModel() = default;

bool PromptsScreenModel::lists(const NativeAiPolicyTarget& target) const {
  // Every scope but the tenant passes. defaultPrompts reads targets_ without asking this, so a
  // tenant level held there still supplies fallbacks when it is not listed.
  return target.scope != "tenant" || (tenantRights() && !schoolOnly_);
}

std::vector<std::string> PromptsScreenModel::promptKeys(foundation::DesktopBrand edition, std::string_view scope) {
  const std::string student(kStudentPromptField);
  const std::string employee(kEmployeePromptField);
  if (edition == foundation::DesktopBrand::school)
    return scope == "groep" ? std::vector<std::string>{student} : std::vector<std::string>{student, employee};
  // Outside schools a group has no prompt of its own to show.
  return scope == "groep" ? std::vector<std::string>{} : std::vector<std::string>{employee};
}

std::map<std::string, std::string> PromptsScreenModel::defaultPrompts(const NativeAiPolicyTarget& target) const {
  const std::string studentDefault = texts_.text("DEFAULT_SYSTEM_PROMPTS.STUDENT");
  // The administration shows the organisation editions' shared staff default
  // (the brand policy's employee key); a chat of the public edition runs with
  // that edition's own.
  const auto brand = foundation::NativeBrand::fromRawValue(foundation::rawValue(edition_));
  // An edition whose raw value names no NativeBrand takes the running brand's employee key
  // instead.
  const foundation::BrandPolicy policy{brand.value_or(foundation::NativeBrand::current())};
  const std::string employeeDefault = texts_.text("DEFAULT_SYSTEM_PROMPTS." + std::string(policy.employeeRoleKey()));
  const std::string student(kStudentPromptField);
  const std::string employee(kEmployeePromptField);
  // The tenant has no level above it, so its prompts fall back to the built-in texts and not to
  // its own stored ones.
  if (target.scope == "tenant") return {{student, studentDefault}, {employee, employeeDefault}};
  std::optional<std::string> studentText;
  // A group looks at the school first, then the tenant, then the built-in text. With an empty
  // student prompt at the school and "A" at the tenant, the group falls back to "A". The employee
  // text skips the school step.
  if (target.scope == "groep") studentText = storedPrompt(targets_, "school", student);
  if (!studentText) studentText = storedPrompt(targets_, "tenant", student);
  const auto employeeText = storedPrompt(targets_, "tenant", employee);
  return {{student, studentText.value_or(studentDefault)}, {employee, employeeText.value_or(employeeDefault)}};
}

void PromptsScreenModel::open(const QString& id) {
  const auto* found = openable(id);
  if (found == nullptr) return;
  editing_ = *found;
  defaults_ = defaultPrompts(*found);
  values_.clear();
  // A prompt that was never stored becomes an empty text, so each shown key is present in values_;
  // setPrompt and useDefault refuse keys that are not.
  for (const auto& key : promptKeys(edition_, found->scope)) values_[key] = found->data.string(key).value_or("");
  unsaved_.clear();
  saveAsked_ = false;
  editorError_.clear();
  // The model's error and notice may stem from an earlier operation, so they are cleared before
  // this editor shows.
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  Q_EMIT editorChanged();
  Q_EMIT sectionsChanged();
}

bool PromptsScreenModel::canWrite() const {
  // Only a flag that is present and true gives the right; a missing one counts as no. Without an
  // open editor the answer is false too.
  return editing_ && editing_->data.flag("_nativeCanWritePrompts") == std::optional<bool>(true);
}

QVariantList PromptsScreenModel::sections() const {
  QVariantList out;
  if (!editing_) return out;
  for (const auto& key : promptKeys(edition_, editing_->scope)) {
    const auto value = values_.find(key);
    const auto fallback = defaults_.find(key);
    out.push_back(QVariantMap{
        {"key", toQString(key)},
        {"title", toQString(texts_.text(key == kStudentPromptField
                                             ? std::string("ADMIN.STUDENTS")
                                             : foundation::editionTextKey("ADMIN.EMPLOYEES",
                                                                          edition_ == foundation::DesktopBrand::school)))},
        {"value", value != values_.end() ? toQString(value->second) : QString()},
        {"defaultText", fallback != defaults_.end() ? toQString(fallback->second) : QString()}});
  }
  return out;
}

bool PromptsScreenModel::canSave() const {
  if (!canWrite() || busy() || !unsaved_.dirty()) return false;
  // The limit counts UTF-8 bytes, not characters, so "é" takes two, and a text of exactly
  // kMaxPromptBytes still passes. Unchanged prompts are checked as well as changed ones.
  return std::none_of(values_.begin(), values_.end(),
                      [](const auto& entry) { return entry.second.size() > kMaxPromptBytes; });
}

void PromptsScreenModel::setPrompt(const QString& key, const QString& text) {
  const std::string field = key.toStdString();
  if (!canWrite() || busy() || !values_.contains(field)) return;
  values_[field] = text.toStdString();
  unsaved_.change(field);
  Q_EMIT editorChanged();
}

void PromptsScreenModel::useDefault(const QString& key) {
  const std::string field = key.toStdString();
  if (!canWrite() || busy() || !values_.contains(field)) return;
  // The empty text is what stands for "use the default"; the default itself is not copied in, so
  // the level keeps following the levels above it.
  values_[field].clear();
  unsaved_.change(field);
  Q_EMIT editorChanged();
  // The text changed without typing, so the fields must be made again to show it; setPrompt leaves
  // this signal out.
  Q_EMIT sectionsChanged();
}

void PromptsScreenModel::askSave() {
  if (!canSave()) return;
  saveAsked_ = true;
  Q_EMIT editorChanged();
}

void PromptsScreenModel::cancelSave() {
  saveAsked_ = false;
  Q_EMIT editorChanged();
}

void PromptsScreenModel::save() {
  saveAsked_ = false;
  // Collected before the operation starts and captured by value with the level, as the job's
  // thread must not read members the screen goes on using. If only the student prompt was changed,
  // the employee prompt is not in the map. canSave() is tested before the capture reads *editing_,
  // which proves that an editor is open.
  std::map<std::string, std::string> changes;
  for (const auto& key : unsaved_.changedKeys()) changes[key] = values_[key];
  // A refused save keeps the editor open with what was typed.
  if (!canSave() || !runEditorOperation([target = *editing_, changes](NativeAdminModel& model, std::stop_token stop) {
        savePrompts(model, target, changes, stop);
      }))
    Q_EMIT editorChanged();
}

void PromptsScreenModel::clearEditor() {
  defaults_.clear();
  // With no keys left, a late setPrompt or useDefault finds nothing to change.
  values_.clear();
  saveAsked_ = false;
  Q_EMIT sectionsChanged();
}

}  // namespace corvane::app::admin
