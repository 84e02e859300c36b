/*
 * Keeps the editor state for one level's AI policy: the rows, choices and alert themes a view
 * shows, the edits made to them, and the save. open() copies the level, its ancestors' policies
 * and its normalised policy into the model; the setters then replace working_, mark unsaved_ as
 * changed and emit signals so that views read again. Nothing reaches the backend until save() or
 * runAccessAction() hands copies to runEditorOperation(). Number fields have a second home in
 * numberTexts_ and invalid_, because a half-typed number has no place in the policy itself, so
 * canSave() has to ask both.
 */
#include "admin/policy/ai_policy_screen_model.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/policy/policy_access_controls.h"
#include "admin/shell/admin_texts.h"
#include "admin/model/admin_services.h"
#include "admin/values/admin_text.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// "inherit" is missing on purpose: it is a choice in the editor but not a stored value, and
// setChoice() turns it into the absence of the key.
constexpr std::string_view kToolModes[] = {"auto", "enabled", "disabled", "hidden"};
// The words setThemeChoice() accepts for a theme; it drops any other word without a change. The
// first action, the second severity and the first detection mode are also what themes() shows when
// a theme lacks the entry.
constexpr std::string_view kAlertActions[] = {"signaleren", "blokkeren", "escaleren"};
constexpr std::string_view kAlertSeverities[] = {"laag", "middel", "hoog", "urgent"};
constexpr std::string_view kAlertDetectionModes[] = {"keywords", "hybride"};

template <std::size_t N>
bool oneOf(const std::string_view (&words)[N], const std::string& word) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// Joins the string entries of a list for one text box. A missing member or a value that is no
// array gives an empty text, and entries that are not strings are skipped, so ["a", 3, "b"] shows
// as "a, b".
QString joinedTexts(const JSONValue* list) {
  QStringList out;
  if (list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isString()) out << QString::fromStdString(*entry.stringValue());
  return out.join(QStringLiteral(", "));
}

// The section a field's key belongs to, by its first part: the title key
// (the staff's in the edition's words) and the order; none for a dotted key
// outside the four maps. The staff's features are the tenant's only.
struct PolicySection {
  // Both the sort key and the identity of a section: fields() starts a new heading when this
  // number changes, so two sections must not share one.
  int order;
  std::string titleKey;
};
// Only the part before the first dot decides: "toolSettings.x" has its dot at 12 and the head
// "toolSettings". A key without a dot goes to the general section 0. For a key that gets no
// section, fields() leaves the row out.
std::optional<PolicySection> policySectionOf(const std::string& key, const std::string& scope, bool schoolEdition) {
  const auto dot = key.find('.');
  if (dot == std::string::npos) return PolicySection{0, "ADMIN.AI_POLICY.TITLE"};
  const std::string_view head(key.data(), dot);
  if (head == "features") return PolicySection{1, "ADMIN.FEATURES.TITLE"};
  if (head == "medewerkerFeatures") {
    if (scope != "tenant") return std::nullopt;
    return PolicySection{2, foundation::editionTextKey("ADMIN.FEATURES.EMPLOYEES", schoolEdition)};
  }
  if (head == "leerlingFeatures") return PolicySection{3, "ADMIN.FEATURES.STUDENTS"};
  if (head == "toolSettings") return PolicySection{4, "NATIVE_POLICY_TOOL.TITLE"};
  return std::nullopt;
}

QString numberText(const std::optional<JSONValue>& value) {
  if (!value || !value->isNumber()) return {};
  const double number = *value->numberValue();
  // Whole numbers are printed as integers, since QString::number() keeps six significant digits
  // for a double and would turn 1234567 into "1.23457e+06". A value such as 2.5 takes the last
  // line.
  if (number == static_cast<double>(static_cast<std::int64_t>(number)))
    return QString::number(static_cast<qlonglong>(number));
  return QString::number(number);
}

}  // namespace

// The base class gets the loader and the caption function of this screen. load() runs in the body,
// after the field list, the presets and the access controls have been set up.
AiPolicyScreenModel::AiPolicyScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent)
    : PolicyLevelScreenModel(model, texts, {loadAiPolicyTargets, aiPolicyScopeCaptionKey}, parent),
      fields_(decodeAiPolicyFields(AdminTexts::resource("AiPolicyFields.json"))),
      presets_(decodeAiAlertPresets(AdminTexts::resource("AiAlertPresets.json"))),
      access_(new PolicyAccessControls(*this, texts, this)) {
  load();
}

AiPolicyScreenModel::~AiPolicyScreenModel() = default;

std::string AiPolicyScreenModel::text(const char* key) const { return texts_.text(key); }

QObject* AiPolicyScreenModel::access() const { return access_; }

// Takes a whole policy in place of the working copy. Only editorChanged() is emitted, and
// numberTexts_ and invalid_ stay as they are, so a number changed this way would not show in its
// row.
void AiPolicyScreenModel::changeWorking(AiPolicy policy) {
  if (!editing_ || busy()) return;
  working_ = std::move(policy);
  unsaved_.change();
  Q_EMIT editorChanged();
}

void AiPolicyScreenModel::runAccessAction(const std::string& action, JSONValue payload) {
  // Unsaved edits block the action: the backend writes the level's record itself and the editor
  // closes on success, which would drop them.
  if (!editing_ || busy() || unsaved_.dirty() || !isAiAccessRequest(*editing_, action)) return;
  // Accepted, the editor closes; refused, it stays as it was.
  runEditorOperation(
      [target = *editing_, action, payload = std::move(payload)](NativeAdminModel& model, std::stop_token stop) {
        sendAiAccessAction(model, target, action, payload, stop);
      },
      model_.adminText("ADMIN.AI_POLICY.SAVED"));
}

// The tenant level is listed only with tenant rights; other scopes pass here.
bool AiPolicyScreenModel::lists(const NativeAiPolicyTarget& target) const {
  return target.scope != "tenant" || tenantRights();
}

void AiPolicyScreenModel::open(const QString& id) {
  const auto* found = openable(id);
  if (found == nullptr) return;
  // A copy, so the editor does not depend on the pointer openable() returned. It also keeps the
  // level as it was loaded, which the save compares with the stored record.
  editing_ = *found;
  ancestors_ = aiPolicyAncestors(targets_, *found);
  working_ = found->normalizedPolicy();
  numberTexts_.clear();
  invalid_.clear();
  // Seeds the text of each number field from the policy, since fields() reads numbers from this
  // map: a stored 30 becomes "30", an absent value an empty text.
  for (const auto& field : fields_)
    if (field.kind == "number") numberTexts_[field.key] = numberText(aiPolicyValue(working_, field.key));
  unsaved_.clear();
  editorError_.clear();
  access_->reset();
  // The signals come after all state is set, because a directly connected view may call fields()
  // or themes() at once.
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
  Q_EMIT themesChanged();
}

QString AiPolicyScreenModel::editorTitle() const {
  if (!editing_) return {};
  return toQString(texts_.text(aiPolicyScopeCaptionKey(editing_->scope))) + QStringLiteral(": ") + toQString(editing_->title);
}

QVariantList AiPolicyScreenModel::fields() const {
  QVariantList out;
  if (!editing_) return out;
  const bool school = model_.services().edition() == "school";
  // In section order, each section's rows in the order of the field list.
  std::vector<std::pair<PolicySection, const NativeAiPolicyField*>> rows;
  // The pointers refer into fields_, which does not change during this call.
  for (const auto& field : fields_)
    if (const auto section = policySectionOf(field.key, editing_->scope, school)) rows.emplace_back(*section, &field);
  // The sort must be stable, or rows of the same section could lose the order of the field list.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
  // No section has the order -1, so the first row always gets a heading.
  int lastSection = -1;
  for (const auto& [section, fieldPointer] : rows) {
    const NativeAiPolicyField& field = *fieldPointer;
    const auto value = aiPolicyValue(working_, field.key);
    const bool choice = field.kind == "boolean" || field.kind == "tool";
    // Only switches and tool modes are checked against the levels above; number and text rows are
    // never reported as blocked or locked.
    const bool blocked = choice && aiPolicyKeyIsLocked(working_, ancestors_, field.key);
    QString shownValue;
    QVariantList choices;
    if (field.kind == "boolean") {
      // A missing value, or one that is not a boolean, shows as "inherit".
      shownValue = value && value->isBool() ? (*value->boolValue() ? "true" : "false") : "inherit";
      for (const auto& [option, key] : {std::pair{"inherit", "ADMIN.POLICY_COMMON.INHERIT"},
                                        std::pair{"true", "ADMIN.POLICY_COMMON.ALLOW"},
                                        std::pair{"false", "ADMIN.POLICY_COMMON.BLOCK"}})
        choices.push_back(QVariantMap{{"value", QString::fromUtf8(option)},
                                      {"label", toQString(texts_.text(key))},
                                      {"open", aiPolicyChoiceIsOpen(field.kind, field.key, option, blocked)}});
    } else if (field.kind == "tool") {
      shownValue = value && value->isString() ? toQString(*value->stringValue()) : "inherit";
      for (const auto& [option, key] :
           {std::pair{"inherit", "ADMIN.POLICY_COMMON.INHERIT"}, std::pair{"auto", "TOOLS.AUTO"},
            std::pair{"enabled", "TOOLS.ON"}, std::pair{"disabled", "TOOLS.OFF"}, std::pair{"hidden", "TOOLS.HIDDEN"}})
        choices.push_back(QVariantMap{{"value", QString::fromUtf8(option)},
                                      {"label", toQString(texts_.text(key))},
                                      {"open", aiPolicyChoiceIsOpen(field.kind, field.key, option, blocked)}});
    } else if (field.kind == "number") {
      // The text as typed, not the policy's value: after "12a" the policy holds no number, yet the
      // row still shows "12a".
      const auto it = numberTexts_.find(field.key);
      shownValue = it != numberTexts_.end() ? it->second : QString();
    } else {
      shownValue = value && value->isString() ? toQString(*value->stringValue()) : QString();
    }
    // Only the first row of a section carries the title. Rows with the orders 0, 0, 1, 3 get a
    // title on the first, third and fourth.
    const bool firstOfSection = section.order != lastSection;
    lastSection = section.order;
    out.push_back(QVariantMap{{"key", toQString(field.key)},
                              {"label", toQString(texts_.text(aiPolicyFieldLabelKey(field, school)))},
                              {"kind", toQString(field.kind)},
                              {"value", shownValue},
                              {"choices", choices},
                              {"blocked", blocked},
                              // The whole row is fixed only where no choice is left.
                              {"locked", blocked && !aiPolicyChoiceIsOpen(field.kind, field.key, "inherit", blocked)},
                              {"section", firstOfSection ? toQString(texts_.text(section.titleKey)) : QString()},
                              {"invalid", invalid_.contains(field.key)}});
  }
  return out;
}

// Gives the current marks without building the rows, which setText() does not announce as changed.
QStringList AiPolicyScreenModel::invalidKeys() const {
  QStringList out;
  for (const auto& key : invalid_) out.push_back(toQString(key));
  return out;
}

bool AiPolicyScreenModel::canSave() const {
  // Two separate checks: invalid_ knows number texts that never reached working_, while
  // aiPolicyIsValid() judges what working_ does hold, alert themes included.
  return editing_.has_value() && unsaved_.dirty() && invalid_.empty() && !busy() && aiPolicyIsValid(working_);
}

void AiPolicyScreenModel::setChoice(const QString& key, const QString& value) {
  if (!editing_ || busy()) return;
  const std::string path = key.toStdString();
  const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.key == path; });
  if (field == fields_.end()) return;
  // A higher level's block closes only the choices that would lift it.
  if (!aiPolicyChoiceIsOpen(field->kind, path, value.toStdString(), aiPolicyKeyIsLocked(working_, ancestors_, path)))
    return;
  // Stays empty for "inherit", which removes the key below. "true" stores the boolean true, and a
  // word outside the choices returns before anything changes.
  std::optional<JSONValue> stored;
  if (field->kind == "boolean") {
    if (value == "true" || value == "false") stored = JSONValue(value == "true");
    else if (value != "inherit") return;
  } else if (field->kind == "tool") {
    const std::string mode = value.toStdString();
    if (std::find(std::begin(kToolModes), std::end(kToolModes), mode) != std::end(kToolModes)) stored = JSONValue(mode);
    else if (value != "inherit") return;
  } else {
    return;
  }
  working_ = settingAiPolicyValue(working_, path, stored);
  unsaved_.change();
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
}

// Emits editorChanged() but not fieldsChanged(), so a view is not told to rebuild its rows at each
// keystroke.
void AiPolicyScreenModel::setText(const QString& key, const QString& text) {
  if (!editing_ || busy()) return;
  const std::string path = key.toStdString();
  const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.key == path; });
  if (field == fields_.end() || field->kind == "boolean" || field->kind == "tool") return;
  if (field->kind == "number") {
    // Kept as typed. A text that spells no whole number inherits (the
    // key goes), and while it is not empty, or spells a negative number,
    // Save stays off.
    numberTexts_[path] = text;
    // "12" is stored and clears the mark; "-3" is stored but marked; "abc" removes the key and is
    // marked; an empty text removes the key and clears the mark.
    long long number = 0;
    const bool whole = parseDecimalInteger(text.toStdString(), number);
    working_ = settingAiPolicyValue(working_, path, whole ? std::optional<JSONValue>(JSONValue(number)) : std::nullopt);
    if (text.isEmpty() || (whole && number >= 0))
      invalid_.erase(path);
    else
      invalid_.insert(path);
  } else {
    // An emptied text removes the key, so the level inherits again instead of holding an empty
    // string.
    working_ = settingAiPolicyValue(working_, path,
                                    text.isEmpty() ? std::nullopt : std::optional<JSONValue>(JSONValue(text.toStdString())));
  }
  unsaved_.change();
  Q_EMIT editorChanged();
}

// The operation works on copies. The target must stay the level as loaded, not as edited, because
// storeAiPolicy() uses it to notice a change made by someone else.
void AiPolicyScreenModel::save() {
  if (!canSave()) return;
  // Stored, the editor closes; refused, it stays open with the working copy.
  runEditorOperation(
      [target = *editing_, policy = working_](NativeAdminModel& model, std::stop_token stop) {
        storeAiPolicy(model, target, policy, stop);
      },
      model_.adminText("ADMIN.AI_POLICY.SAVED"));
}

// Returns a copy that is always an array of objects, so callers use arrayValue() and read each
// entry without checks. One entry of another kind makes the whole result empty.
JSONValue AiPolicyScreenModel::themeList() const {
  const auto* themes = working_.member("alertThemes");
  if (!themes || !themes->isArray()) return JSONValue::array();
  for (const auto& theme : *themes->arrayValue())
    if (!theme.isObject()) return JSONValue::array();
  return *themes;
}

// `themes` must be an array. An empty one removes the key rather than storing an empty list.
// `remake` is false for typed text: the view then hears of the change but is not told to build the
// theme list again.
void AiPolicyScreenModel::storeThemes(JSONValue themes, bool remake) {
  working_ = settingAiPolicyValue(working_, "alertThemes",
                                  themes.arrayValue()->empty() ? std::nullopt : std::optional<JSONValue>(std::move(themes)));
  unsaved_.change();
  Q_EMIT editorChanged();
  if (remake) Q_EMIT themesChanged();
}

// The fallbacks are for display only and are not written to working_: a theme without "severity"
// shows "middel", and one without "enabled" shows as on.
QVariantList AiPolicyScreenModel::themes() const {
  QVariantList out;
  if (!editing_) return out;
  const JSONValue list = themeList();
  for (const auto& theme : *list.arrayValue())
    out.push_back(QVariantMap{{"id", toQString(theme.string("id").value_or(""))},
                              {"name", toQString(theme.string("name").value_or(""))},
                              {"keywords", joinedTexts(theme.member("keywords"))},
                              {"recipients", joinedTexts(theme.member("recipients"))},
                              {"action", toQString(theme.string("action").value_or("signaleren"))},
                              {"severity", toQString(theme.string("severity").value_or("middel"))},
                              {"detectionMode", toQString(theme.string("detectionMode").value_or("keywords"))},
                              {"summaryInstruction", toQString(theme.string("summaryInstruction").value_or(""))},
                              {"inApp", alertChannelIsOn(theme, "in_app")},
                              {"email", alertChannelIsOn(theme, "email")},
                              {"retentionDays", toQString(alertRetentionDaysText(theme))},
                              {"enabled", theme.flag("enabled").value_or(true)}});
  return out;
}

QVariantList AiPolicyScreenModel::presets() const {
  QVariantList out;
  const JSONValue list = editing_ ? themeList() : JSONValue::array();
  for (const auto& preset : presets_) {
    const std::string name = texts_.text(preset.nameKey);
    // A preset counts as used when a theme has its name in the current texts, so renaming that
    // theme makes the preset available again. With no level open the list is empty and each preset
    // is enabled.
    const bool used = std::any_of(list.arrayValue()->begin(), list.arrayValue()->end(),
                                  [&](const JSONValue& theme) { return theme.string("name") == name; });
    out.push_back(QVariantMap{{"id", toQString(preset.id)}, {"name", toQString(name)}, {"enabled", !used}});
  }
  return out;
}

// Looks only at the open level and the number of themes; the busy state and a lock from above are
// checked by the methods that add.
bool AiPolicyScreenModel::canAddTheme() const {
  return editing_.has_value() && themeList().arrayValue()->size() < kMaxAiAlertThemes;
}

void AiPolicyScreenModel::addTheme() {
  if (!editing_ || busy() || !canAddTheme() || aiPolicyKeyIsLocked(working_, ancestors_, "alertThemes")) return;
  JSONValue list = themeList();
  list.push_back(newAiAlertTheme());
  storeThemes(std::move(list), true);
}

void AiPolicyScreenModel::addPreset(const QString& presetID) {
  if (!editing_ || busy() || aiPolicyKeyIsLocked(working_, ancestors_, "alertThemes")) return;
  const auto preset = std::find_if(presets_.begin(), presets_.end(),
                                   [&](const NativeAiAlertPreset& p) { return toQString(p.id) == presetID; });
  if (preset == presets_.end() || !canAddTheme()) return;
  JSONValue list = themeList();
  const std::string name = texts_.text(preset->nameKey);
  for (const auto& theme : *list.arrayValue())
    if (theme.string("name") == name) return;  // once per name
  list.push_back(aiAlertThemeFromPreset(*preset, texts_.text(preset->nameKey), texts_.text(preset->summaryInstructionKey)));
  storeThemes(std::move(list), true);
}

void AiPolicyScreenModel::removeTheme(const QString& id) {
  if (!editing_ || busy()) return;
  JSONValue list = JSONValue::array();
  bool removed = false;
  const JSONValue current = themeList();
  for (const auto& theme : *current.arrayValue()) {
    // Only the first theme with this id goes; later ones with the same id stay. For an unknown id
    // nothing is stored and the editor is not marked as changed.
    if (!removed && toQString(theme.string("id").value_or("")) == id) {
      removed = true;
      continue;
    }
    list.push_back(theme);
  }
  if (removed) storeThemes(std::move(list), true);
}

void AiPolicyScreenModel::setThemeText(const QString& id, const QString& field, const QString& text) {
  if (!editing_ || busy()) return;
  JSONValue list = themeList();
  // Edits the copy and stores it after the first match. An unknown field name returns before
  // storeThemes(), so working_ stays untouched.
  for (auto& theme : *list.mutableArray()) {
    if (toQString(theme.string("id").value_or("")) != id) continue;
    if (field == "name") theme["name"] = text.toStdString();
    else if (field == "keywords") theme["keywords"] = JSONValue(alertKeywords(text.toStdString()));
    else if (field == "recipients") theme["recipients"] = JSONValue(alertKeywords(text.toStdString()));
    else if (field == "summaryInstruction") theme["summaryInstruction"] = text.toStdString();
    // A whole number is stored as one; anything else as typed, which the
    // policy's check then refuses until a valid number is typed.
    else if (field == "retentionDays") theme["retentionDays"] = alertRetentionDaysValue(text.toStdString());
    else return;
    storeThemes(std::move(list), false);
    return;
  }
}

void AiPolicyScreenModel::setThemeChoice(const QString& id, const QString& field, const QString& value) {
  if (!editing_ || busy()) return;
  const std::string chosen = value.toStdString();
  JSONValue list = themeList();
  for (auto& theme : *list.mutableArray()) {
    if (toQString(theme.string("id").value_or("")) != id) continue;
    // Each branch tests the field together with its value, so a known field with an unknown word
    // also ends in the final return and nothing is stored.
    if (field == "action" && oneOf(kAlertActions, chosen)) theme["action"] = chosen;
    else if (field == "severity" && oneOf(kAlertSeverities, chosen)) theme["severity"] = chosen;
    else if (field == "enabled" && (chosen == "true" || chosen == "false")) theme["enabled"] = chosen == "true";
    else if (field == "detectionMode" && oneOf(kAlertDetectionModes, chosen)) theme["detectionMode"] = chosen;
    else if ((field == "in_app" || field == "email") && (chosen == "true" || chosen == "false"))
      theme = withAlertChannel(theme, field.toStdString(), chosen == "true");
    else return;
    // Unlike typed text, a choice asks for the theme list to be built again.
    storeThemes(std::move(list), true);
    return;
  }
}

// Drops what open() filled in, number texts and marks included, so nothing of one level is left
// over for the next.
void AiPolicyScreenModel::clearEditor() {
  ancestors_.clear();
  working_ = JSONValue::object();
  numberTexts_.clear();
  invalid_.clear();
  Q_EMIT fieldsChanged();
  Q_EMIT themesChanged();
}

}  // namespace corvane::app::admin
