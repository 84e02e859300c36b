/*
 * Keeps the state of the branding editor for the tenant or one school. A load fills target_, the
 * record as read, and values_, the working copy; edits go into values_ and their keys into
 * unsaved_, and a save sends just those keys with target_ as the basis for comparison. Backend
 * calls run as jobs on copies of what they need, and their callbacks change the state. busy_ keeps
 * load, save, detection and the logo operations from overlapping, while previews load beside them.
 * Code that changes values_ must emit valuesChanged, which also refreshes the previews.
 */
#include "admin/branding/branding_screen_model.h"

#include <regex>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "admin/branding/branding_operations.h"
#include "admin/branding/branding_preview.h"
#include "admin/branding/logo_candidates.h"
#include "admin/branding/private_temp_file.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/branding_appearance.h"
#include "admin/values/branding_values.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The whole text must be a hash sign and six hexadecimal digits, so "#fff" does not match. The
// expression is compiled once.
bool isColourText(const std::string& text) {
  static const std::regex colour("^#[a-fA-F0-9]{6}$");
  return std::regex_match(text, colour);
}

// A row's preview: the image at most 400 pixels on its longer edge, as a
// PNG the view shows; unavailable() for bytes that are no image.
QString logoThumbnail(const core::Bytes& bytes) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The scaled size is set before reading, so a large image need not be kept at full size: 1600 by
  // 800 becomes 400 by 200. Smaller images are not enlarged, and an image whose size the reader
  // cannot tell in advance is read as it is.
  if (size.isValid() && (size.width() > 400 || size.height() > 400)) reader.setScaledSize(size.scaled(400, 400, Qt::KeepAspectRatio));
  const QImage image = reader.read();
  if (image.isNull()) throw unavailable("the logo is no image");
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace

BrandingScreenModel::BrandingScreenModel(AdminWorkspace& workspace, std::string school, QObject* parent)
    : AdminSplitScreenState(parent), workspace_(workspace), model_(workspace.model()), school_(std::move(school)) {
  // Both connections are made before load(), so that the signals of the first load reach their
  // slots and start the previews.
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &BrandingScreenModel::stateChanged);
  connect(this, &BrandingScreenModel::valuesChanged, this, &BrandingScreenModel::refreshPreviews);
  load();
}

QString BrandingScreenModel::allowSchoolBrandingKey() const {
  return workspace_.setup().edition == foundation::DesktopBrand::school
             ? QStringLiteral("BRANDING.ALLOW_SCHOOL_BRANDING")
             : QStringLiteral("BRANDING.ALLOW_LOCATION_BRANDING");
}

BrandingScreenModel::~BrandingScreenModel() {
  // The temporary file belongs to this object and goes with it.
  if (download_) removeQuietly(*download_);
}

std::string BrandingScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

// Wider than busy_, which covers this screen's own work: the questions for save and reset and the
// closing of the screen also wait for other work of the model.
bool BrandingScreenModel::busy() const { return busy_ || model_.busy(); }

QString BrandingScreenModel::title() const { return target_ ? q(target_->title) : QString(); }

// False until a target is loaded. The flag is the one loadBrandingTarget put into the data, so it
// tells the right as of the last load; the operations check it anew.
bool BrandingScreenModel::canEdit() const {
  if (!target_) return false;
  const JSONValue* writable = target_->data.member("_nativeCanWriteModels");
  return writable && writable->boolValue() == true;
}

// A tenant's data has no parent branding, so it inherits from an empty map.
JSONValue BrandingScreenModel::inherited() const {
  const JSONValue* parent = target_ ? target_->data.member("_nativeParentBranding") : nullptr;
  return parent && parent->isObject() ? *parent : JSONValue::object();
}

void BrandingScreenModel::load() {
  if (busy_) return;
  busy_ = true;
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  // The job gets the model's address and a copy of the school, not `this`; the members are touched
  // in the callbacks.
  jobs_.run(
      this, [model, school = school_](std::stop_token stop) { return loadBrandingTarget(*model, school, stop); },
      [this](NativeAiPolicyTarget target) {
        // The values are taken from `target` before it is moved away on the next line.
        values_ = brandingEditorValues(target.data);
        target_ = std::move(target);
        // The values now equal the record, so earlier edits and the warnings of a detection no
        // longer apply.
        unsaved_.clear();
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
    // A missing value or one that is no text is shown as an empty field.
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
    // A half-typed colour such as "#12" is left out, so the result has no entry for that key.
    if (value && value->isString() && isColourText(*value->stringValue()))
      out.insert(q(std::string(field.key)), q(*value->stringValue()));
  }
  return out;
}

void BrandingScreenModel::change(const std::string& key, JSONValue value) {
  values_[key] = std::move(value);
  // The key is recorded before the signal goes out, so a listener that asks canSave() already sees
  // the change.
  markChanged(key);
  Q_EMIT valuesChanged();
}

void BrandingScreenModel::markChanged(std::string key) {
  // Whether the leave question is open is read before the change is recorded; if it was, listeners
  // are told to look at it again.
  const bool asked = unsaved_.leaveAsked();
  unsaved_.change(std::move(key));
  if (asked) Q_EMIT confirmationChanged();
}

void BrandingScreenModel::setValue(const QString& key, const QString& value) {
  if (!canEdit()) return;
  const std::string name = key.toStdString();
  const auto fields = brandingFields();
  // Just keys of the identity fields are taken. Other values, such as "allowSchoolBranding", have
  // their own setters with their own conditions.
  if (std::none_of(fields.begin(), fields.end(), [&](const BrandingField& f) { return f.key == name; })) return;
  change(name, value.toStdString());
}

bool BrandingScreenModel::allowSchoolBranding() const {
  const JSONValue* value = values_.member("allowSchoolBranding");
  return value && value->boolValue() == true;
}

void BrandingScreenModel::setAllowSchoolBranding(bool on) {
  // A school is kept out because saveBranding refuses a school's whole save when this key is in
  // it.
  if (!canEdit() || isSchool()) return;
  change("allowSchoolBranding", on);
}

JSONValue BrandingScreenModel::changes() const {
  JSONValue out = JSONValue::object();
  // The value is looked up now, so a key edited several times is sent once with its latest value.
  // Keys that have no value in values_ are skipped.
  for (const auto& key : unsaved_.changedKeys())
    if (const JSONValue* value = values_.member(key)) out[key] = *value;
  return out;
}

bool BrandingScreenModel::canSave() const {
  // Just the changed keys are judged, so an untouched value in the stored record does not block
  // the save.
  return canEdit() && unsaved_.dirty() && brandingValuesAreValid(changes());
}

QVariantMap BrandingScreenModel::appearance(bool dark) const {
  const JSONValue parent = inherited();
  const NativeBrandingAppearance look(values_, parent, target_ ? target_->title : std::string(), dark);
  // The contrast entries start out empty and are replaced below when both colours can be read, so
  // the view finds the same keys either way.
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
  // The address and language are copied into the payload, so typing during the call does not alter
  // the request.
  JSONValue payload = JSONValue::object(
      {{"url", site && site->isString() ? *site : JSONValue("")}, {"language", workspace_.texts().language()}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, target = *target_, payload = std::move(payload)](std::stop_token stop) {
        return callBrandingFunction(*model, "detecteerHuisstijlVanWebsite", target, payload, stop);
      },
      [this](JSONValue detected) {
        // The result is merged into the values as they are when the answer arrives. Edits made
        // during the call stay, except for fields the detection also found.
        for (auto& key : mergeDetectedBranding(values_, detected, warnings_)) markChanged(std::move(key));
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
  // This just opens the question; confirm() carries out the action named in confirmation_.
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
  // The pending action is copied and cleared before it runs, so the question closes at once and a
  // second confirm() finds nothing to do.
  const std::string pending = confirmation_;
  if (pending.empty()) return;
  confirmation_.clear();
  Q_EMIT confirmationChanged();
  if (pending == "reset") {
    // The reset changes the editor's values alone. The record keeps its branding until the
    // administrator saves.
    for (auto& key : resetBrandingIdentity(values_)) markChanged(std::move(key));
    Q_EMIT valuesChanged();
    Q_EMIT fieldsChanged();
    return;
  }
  save();
}

void BrandingScreenModel::save() {
  if (!target_ || busy_) return;
  // Skipped, without a message, while another administration operation runs.
  startFramedWhile(
      jobs_, this, model_, busy_,
      [changes = changes(), target = *target_](NativeAdminModel& model, std::stop_token stop) {
        saveBranding(model, changes, target, stop);
      },
      [this] { Q_EMIT stateChanged(); },
      [this](bool done) {
        Q_EMIT saved(done);
        // The edits stay after a failure, for another try.
        if (done) load();
      },
      text("BRANDING.SAVED"));
}

void BrandingScreenModel::close() {
  if (busy()) return;
  // Leaves at once when the request is granted; otherwise the signal below lets the view show the
  // question, which leave() or cancelLeave() answers.
  if (unsaved_.requestLeave()) {
    workspace_.back();
    return;
  }
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::cancelLeave() {
  if (!unsaved_.leaveAsked()) return;
  unsaved_.stay();
  Q_EMIT confirmationChanged();
}

void BrandingScreenModel::leave() {
  // The edits are given up before the screen closes.
  unsaved_.clear();
  Q_EMIT confirmationChanged();
  workspace_.back();
}

}  // namespace corvane::app::admin

namespace corvane::app::admin {

QVariantList BrandingScreenModel::logoRows() const {
  QVariantList out;
  const auto entries = logoCandidateList(values_);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LogoCandidateRow row = logoCandidateRow(entries[i], values_);
    QStringList warnings;
    for (const auto& key : row.warningKeys) warnings.push_back(q(text(key)));
    // previews_ follows the candidates by index but is resized in refreshPreviews, so the list can
    // be longer for a moment. Such a row has no image yet and does not count as failed.
    const Preview* preview = i < previews_.size() ? &previews_[i] : nullptr;
    out.push_back(QVariantMap{{"origin", q(text(row.originKey) + " \u00b7 " + text(row.treatmentKey))},
                              {"warnings", warnings},
                              {"selectedLight", row.selectedLight},
                              {"selectedDark", row.selectedDark},
                              {"useEnabled", row.useEnabled},
                              {"canPrepare", row.canPrepare},
                              {"showsPreview", canEdit() && row.url.has_value()},
                              {"preview", preview ? preview->image : QString()},
                              {"previewFailed", preview && preview->failed}});
  }
  return out;
}

void BrandingScreenModel::refreshPreviews() {
  const auto entries = logoCandidateList(values_);
  // Rows keep their place: a preview belongs to an index, and its address tells whether the image
  // is still the right one.
  previews_.resize(entries.size());
  // Without the right to edit nothing is fetched, since the backend call would be refused.
  if (canEdit()) {
    NativeAdminModel* model = &model_;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto url = entries[i].string("url");
      // This runs after each change of values, also while typing, so a row whose address is the
      // same is not fetched again, even if its download failed.
      if (!url || previews_[i].url == *url) continue;
      Preview& preview = previews_[i];
      preview.url = *url;
      // Numbers the requests of a row. If its address changes from A to B while A is loading, A's
      // answer carries 1, finds 2 and is dropped instead of showing the wrong logo.
      const int generation = ++preview.generation;
      // Each row loads on its own, whatever else runs.
      jobs_.run(
          this,
          [model, target = *target_, url = *url](std::stop_token stop) {
            const JSONValue answer = callBrandingFunction(*model, "downloadBrandingLogo", target,
                                                          JSONValue::object({{"url", url}}), stop);
            return logoThumbnail(downloadedLogo(answer).bytes);
          },
          [this, i, generation](QString image) {
            // The size is checked first because the list may have become shorter while the image
            // was loading.
            if (i >= previews_.size() || previews_[i].generation != generation) return;
            previews_[i].image = std::move(image);
            previews_[i].failed = false;
            Q_EMIT logosChanged();
          },
          [this, i, generation](std::exception_ptr) {
            if (i >= previews_.size() || previews_[i].generation != generation) return;
            previews_[i].failed = true;  // an earlier image stays
            Q_EMIT logosChanged();
          });
    }
  }
  Q_EMIT logosChanged();
}

void BrandingScreenModel::useLogo(int index, const QString& slot) {
  const auto entries = logoCandidateList(values_);
  if (!canEdit() || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const auto changed = applyLogoCandidate(values_, entries[static_cast<std::size_t>(index)], slot.toStdString());
  // An empty result means the choice altered nothing, so no key is recorded and no signal is sent.
  if (changed.empty()) return;
  for (const auto& key : changed) markChanged(key);
  Q_EMIT valuesChanged();
  Q_EMIT fieldsChanged();  // the logo fields show the new address
}

void BrandingScreenModel::prepareLogo(int index) {
  const auto entries = logoCandidateList(values_);
  if (!target_ || busy_ || !canEdit() || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  busy_ = true;
  Q_EMIT stateChanged();
  // The entry is copied because the index may point to another row by the time the answer arrives.
  const JSONValue entry = entries[static_cast<std::size_t>(index)];
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, target = *target_, entry](std::stop_token stop) {
        return preparedLogoCandidates(
            callBrandingFunction(*model, "prepareBrandingLogo", target, logoPrepareRequest(entry), stop));
      },
      [this, entry](JSONValue returned) {
        // The list is read again on return, so candidates added during the call are kept when the
        // prepared variants are merged in.
        const JSONValue* current = values_.member("logoCandidates");
        values_["logoCandidates"] = mergedLogoCandidates(current ? *current : JSONValue::array(), entry, returned);
        markChanged("logoCandidates");
        error_.clear();
        busy_ = false;
        Q_EMIT valuesChanged();
        Q_EMIT stateChanged();
      },
      [this](std::exception_ptr failure) {
        // The list and the changed keys stay as they were.
        error_ = q(foundation::nativeErrorMessage(failure));
        busy_ = false;
        Q_EMIT stateChanged();
      });
}

void BrandingScreenModel::downloadLogo(int index) {
  const auto entries = logoCandidateList(values_);
  // canEdit() is not asked here; callBrandingFunction reads the write right itself and its refusal
  // arrives as an error.
  if (!target_ || busy_ || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  busy_ = true;
  Q_EMIT stateChanged();
  const JSONValue request = JSONValue::object({{"url", entries[static_cast<std::size_t>(index)].string("url").value_or("")}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, target = *target_, request](std::stop_token stop) {
        return downloadedLogo(callBrandingFunction(*model, "downloadBrandingLogo", target, request, stop));
      },
      [this](DownloadedLogo logo) {
        busy_ = false;
        // The earlier file is removed once the new bytes have arrived, so a failed call leaves it
        // alone. If writing the new file fails, no download is left.
        clearDownload();
        try {
          download_ = writePrivateTempFile("branding-", logo.extension, core::ByteView(logo.bytes));
          Q_EMIT downloadChanged();
        } catch (...) {
          error_ = q(foundation::nativeErrorMessage(std::current_exception()));
        }
        Q_EMIT stateChanged();
      },
      [this](std::exception_ptr failure) {
        // An earlier download stays.
        error_ = q(foundation::nativeErrorMessage(failure));
        busy_ = false;
        Q_EMIT stateChanged();
      });
}

QUrl BrandingScreenModel::downloadUrl() const {
  // An empty address tells the view that there is nothing to offer.
  return download_ ? QUrl::fromLocalFile(QString::fromStdString(download_->string())) : QUrl();
}

void BrandingScreenModel::clearDownload() {
  if (!download_) return;
  // The file is removed before the path is forgotten, since nothing else here knows where it lies.
  removeQuietly(*download_);
  download_.reset();
  Q_EMIT downloadChanged();
}

bool BrandingScreenModel::saveDownloadAs(const QUrl& target) {
  if (!download_ || !target.isLocalFile()) return false;
  const QString destination = target.toLocalFile();
  // QFile::copy does not overwrite, so an existing file at the destination has to go first.
  QFile::remove(destination);
  return QFile::copy(QString::fromStdString(download_->string()), destination);
}

bool BrandingScreenModel::darkLogoTransparent() const {
  return values_.flag("logoDarkBackgroundTransparent").value_or(false);
}

void BrandingScreenModel::setDarkLogoTransparent(bool on) {
  // Setting the same value again is ignored; otherwise the key would count as an unsaved change.
  if (!canEdit() || on == darkLogoTransparent()) return;
  change("logoDarkBackgroundTransparent", on);
}

void BrandingScreenModel::chooseUpload(const QString& slot) {
  if (!canEdit() || (slot != "light" && slot != "dark")) return;
  // The slot is remembered here because the file arrives later: uploadLogo sends it as the variant
  // and then puts the new logo into that slot.
  variant_ = slot.toStdString();
  choosingUpload_ = true;
  Q_EMIT uploadChanged();
}

void BrandingScreenModel::cancelUpload() {
  if (!choosingUpload_) return;
  choosingUpload_ = false;
  Q_EMIT uploadChanged();
}

void BrandingScreenModel::importLogoFile(const QUrl& file) {
  // The file choice ends first, so it is closed even when the file cannot be read.
  cancelUpload();
  core::Bytes bytes;
  try {
    if (!file.isLocalFile()) throw unavailable("the chosen logo is no local file");
    // Only the size is checked here; the backend judges the content.
    bytes = readLogoFile(std::filesystem::path(file.toLocalFile().toStdString()));
  } catch (...) {
    error_ = q(foundation::nativeErrorMessage(std::current_exception()));
    Q_EMIT stateChanged();
    return;
  }
  uploadLogo(std::move(bytes));
}

void BrandingScreenModel::uploadLogo(core::Bytes bytes) {
  if (!target_ || busy_) return;
  busy_ = true;
  Q_EMIT stateChanged();
  JSONValue payload = JSONValue::object({{"variant", variant_}, {"base64", core::base64Encode(core::ByteView(bytes))}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, target = *target_, payload = std::move(payload)](std::stop_token stop) {
        return uploadedLogoCandidate(callBrandingFunction(*model, "uploadBrandingLogo", target, payload, stop));
      },
      [this](JSONValue entry) {
        JSONValue list = JSONValue::array();
        for (const auto& existing : logoCandidateList(values_)) list.push_back(existing);
        list.push_back(entry);
        // The new entry is last in the list: after two existing candidates its index is 2, and
        // that row is prepared below.
        const int index = static_cast<int>(list.arrayValue()->size()) - 1;
        values_["logoCandidates"] = std::move(list);
        markChanged("logoCandidates");
        for (const auto& key : applyLogoCandidate(values_, entry, variant_)) markChanged(key);
        // Must be cleared before prepareLogo() is called, which returns at once while busy_ is
        // set.
        busy_ = false;
        Q_EMIT valuesChanged();
        Q_EMIT fieldsChanged();
        Q_EMIT stateChanged();
        // The backend prepares the new logo next; its variants join the list.
        prepareLogo(index);
      },
      [this](std::exception_ptr failure) {
        // The values stay as they were.
        error_ = q(foundation::nativeErrorMessage(failure));
        busy_ = false;
        Q_EMIT stateChanged();
      });
}

}  // namespace corvane::app::admin
