#include "admin/branding/branding_screen_model.h"

#include <regex>

#include "admin/branding/branding_operations.h"
#include "admin/branding/branding_preview.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/branding_appearance.h"
#include "admin/values/branding_values.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

bool isColourText(const std::string& text) {
  static const std::regex colour("^#[a-fA-F0-9]{6}$");
  return std::regex_match(text, colour);
}

}  // namespace

BrandingScreenModel::BrandingScreenModel(AdminWorkspace& workspace, std::string school, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()), school_(std::move(school)) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &BrandingScreenModel::stateChanged);
  load();
}

BrandingScreenModel::~BrandingScreenModel() = default;

std::string BrandingScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

bool BrandingScreenModel::busy() const { return busy_ || model_.busy(); }

QString BrandingScreenModel::title() const { return target_ ? q(target_->title) : QString(); }

bool BrandingScreenModel::canEdit() const {
  if (!target_) return false;
  const JSONValue* writable = target_->data.member("_nativeCanWriteModels");
  return writable && writable->boolValue() == true;
}

JSONValue BrandingScreenModel::inherited() const {
  const JSONValue* parent = target_ ? target_->data.member("_nativeParentBranding") : nullptr;
  return parent && parent->isObject() ? *parent : JSONValue::object();
}

void BrandingScreenModel::load() {
  if (busy_) return;
  busy_ = true;
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model, school = school_](std::stop_token stop) { return loadBrandingTarget(*model, school, stop); },
      [this](NativeAiPolicyTarget target) {
        values_ = brandingEditorValues(target.data);
        target_ = std::move(target);
        dirty_.clear();
        warnings_.clear();
        error_.clear();
        busy_ = false;
        Q_EMIT valuesChanged();
        Q_EMIT fieldsChanged();
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      },
      [this](std::exception_ptr failure) {
        // The previous target and values stay.
        error_ = q(foundation::nativeErrorMessage(failure));
        busy_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

QVariantList BrandingScreenModel::fields() const {
  QVariantList out;
  for (const auto& field : brandingFields()) {
    const JSONValue* value = values_.member(field.key);
    const std::string current = value && value->isString() ? *value->stringValue() : std::string();
    const bool colour = field.kind == BrandingFieldKind::colour;
    out.push_back(QVariantMap{{"key", q(std::string(field.key))},
                              {"label", q(text("BRANDING." + std::string(field.labelName)))},
                              {"value", q(current)},
                              {"colour", colour}});
  }
  return out;
}

QVariantMap BrandingScreenModel::swatches() const {
  QVariantMap out;
  for (const auto& field : brandingFields()) {
    if (field.kind != BrandingFieldKind::colour) continue;
    const JSONValue* value = values_.member(field.key);
    if (value && value->isString() && isColourText(*value->stringValue()))
      out.insert(q(std::string(field.key)), q(*value->stringValue()));
  }
  return out;
}

void BrandingScreenModel::change(const std::string& key, JSONValue value) {
  values_[key] = std::move(value);
  dirty_.insert(key);
  Q_EMIT valuesChanged();
}

void BrandingScreenModel::setValue(const QString& key, const QString& value) {
  if (!canEdit()) return;
  const std::string name = key.toStdString();
  const auto fields = brandingFields();
  if (std::none_of(fields.begin(), fields.end(), [&](const BrandingField& f) { return f.key == name; })) return;
  change(name, value.toStdString());
}

bool BrandingScreenModel::allowSchoolBranding() const {
  const JSONValue* value = values_.member("allowSchoolBranding");
  return value && value->boolValue() == true;
}

void BrandingScreenModel::setAllowSchoolBranding(bool on) {
  if (!canEdit() || isSchool()) return;
  change("allowSchoolBranding", on);
}

JSONValue BrandingScreenModel::changes() const {
  JSONValue out = JSONValue::object();
  for (const auto& key : dirty_)
    if (const JSONValue* value = values_.member(key)) out[key] = *value;
  return out;
}

bool BrandingScreenModel::canSave() const {
  return canEdit() && !dirty_.empty() && brandingValuesAreValid(changes());
}

QVariantMap BrandingScreenModel::appearance(bool dark) const {
  const JSONValue parent = inherited();
  const NativeBrandingAppearance look(values_, parent, target_ ? target_->title : std::string(), dark);
  QVariantMap out{{"title", q(look.title)},          {"background", q(look.background)}, {"text", q(look.text)},
                  {"primary", q(look.primary)},      {"titleColor", q(look.titleColor)}, {"accent", q(look.accent)},
                  {"onAccent", q(look.onAccent)},    {"hasContrast", false},             {"contrast", QString()},
                  {"contrastLow", false}};
  if (const auto contrast = brandingContrast(values_, parent, dark)) {
    out["hasContrast"] = true;
    out["contrastLow"] = contrast->low;
    out["contrast"] = q(text(contrast->low ? "BRANDING.CONTRAST_LOW" : "BRANDING.CONTRAST_OK") + " \u00b7 " +
                        brandingRatioText(contrast->ratio, workspace_.texts().language()));
  }
  return out;
}

bool BrandingScreenModel::canDetect() const {
  const JSONValue* site = values_.member("websiteUrl");
  return canEdit() && site && site->isString() && site->stringValue()->rfind("http", 0) == 0;
}

QStringList BrandingScreenModel::warnings() const {
  QStringList out;
  for (const auto& warning : warnings_) out.push_back(q(warning));
  return out;
}

void BrandingScreenModel::detect() {
  if (!target_ || busy_ || !canDetect()) return;
  busy_ = true;
  Q_EMIT stateChanged();
  const JSONValue* site = values_.member("websiteUrl");
  JSONValue payload = JSONValue::object(
      {{"url", site && site->isString() ? *site : JSONValue("")}, {"language", workspace_.texts().language()}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, target = *target_, payload = std::move(payload)](std::stop_token stop) {
        return callBrandingFunction(*model, "detecteerHuisstijlVanWebsite", target, payload, stop);
      },
      [this](JSONValue detected) {
        for (auto& key : mergeDetectedBranding(values_, detected, warnings_)) dirty_.insert(std::move(key));
        error_.clear();
        busy_ = false;
        Q_EMIT valuesChanged();
        Q_EMIT fieldsChanged();
        Q_EMIT stateChanged();
      },
      [this](std::exception_ptr failure) {
        // The values and warnings stay as they were.
        error_ = q(foundation::nativeErrorMessage(failure));
        busy_ = false;
        Q_EMIT stateChanged();
      });
}

void BrandingScreenModel::askSave() {
  if (!canSave() || busy()) return;
  confirmation_ = "save";
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::askReset() {
  if (!canEdit() || busy()) return;
  confirmation_ = "reset";
  Q_EMIT confirmationChanged();
}

QString BrandingScreenModel::confirmationTitle() const {
  return q(text(confirmation_ == "reset" ? "BRANDING.RESET_DEFAULTS_CONFIRM_TITLE" : "BRANDING.TITLE"));
}

QString BrandingScreenModel::confirmationMessage() const {
  if (confirmation_ == "reset") return q(text("BRANDING.RESET_IDENTITY_CONFIRM_MESSAGE"));
  return title();
}

void BrandingScreenModel::cancelConfirmation() {
  if (confirmation_.empty()) return;
  confirmation_.clear();
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::confirm() {
  const std::string pending = confirmation_;
  if (pending.empty()) return;
  confirmation_.clear();
  Q_EMIT confirmationChanged();
  if (pending == "reset") {
    for (auto& key : resetBrandingIdentity(values_)) dirty_.insert(std::move(key));
    Q_EMIT valuesChanged();
    Q_EMIT fieldsChanged();
    return;
  }
  save();
}

void BrandingScreenModel::save() {
  if (!target_ || busy_) return;
  // Skipped, without a message, while another administration operation runs.
  if (!model_.claimBusy()) return;
  busy_ = true;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, changes = changes(), target = *target_, notice = text("BRANDING.SAVED")](std::stop_token stop) {
        bool done = false;
        try {
          model->ensureAccess();
          saveBranding(*model, changes, target, stop);
          model->ensureAccess();
          model->setNotice(notice);
          done = true;
        } catch (...) {
          model->setError(model->errorMessage(std::current_exception()));
        }
        model->setBusy(false);
        return done;
      },
      [this](bool done) {
        busy_ = false;
        Q_EMIT stateChanged();
        Q_EMIT saved(done);
        // The edits stay after a failure, for another try.
        if (done) load();
      },
      [this](std::exception_ptr) {
        busy_ = false;
        Q_EMIT stateChanged();
        Q_EMIT saved(false);
      });
}

void BrandingScreenModel::close() {
  if (busy()) return;
  if (dirty_.empty()) {
    workspace_.back();
    return;
  }
  leave_ = true;
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::cancelLeave() {
  if (!leave_) return;
  leave_ = false;
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::leave() {
  leave_ = false;
  Q_EMIT confirmationChanged();
  workspace_.back();
}

}  // namespace corvane::app::admin
