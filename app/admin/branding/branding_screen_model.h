#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"
#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The house-style editor of the tenant (no school) or of one school: the
// identity fields with a swatch beside each colour, the tenant's switch for
// school branding, a light and a dark preview card with the contrast of
// body text on background, the confirmation of a save or a reset and the
// question before leaving with unsaved changes. Only the changed keys are
// written, through the guarded branding save; loads and saves run on job
// threads.
class BrandingScreenModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY stateChanged)
  Q_PROPERTY(bool isSchool READ isSchool CONSTANT)
  // [{"key", "label", "value", "colour"}] in the identity order, as loaded
  // (or reset): the fields keep their items while they are typed in.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  // Colour key -> its value, for the keys whose value is "#rrggbb".
  Q_PROPERTY(QVariantMap swatches READ swatches NOTIFY valuesChanged)
  Q_PROPERTY(bool allowSchoolBranding READ allowSchoolBranding WRITE setAllowSchoolBranding NOTIFY valuesChanged)
  // The text key of that switch: schools in the school edition, locations in the others.
  Q_PROPERTY(QString allowSchoolBrandingKey READ allowSchoolBrandingKey CONSTANT)
  // {"title", "background", "text", "primary", "titleColor", "accent",
  //  "onAccent", "contrast", "contrastLow", "hasContrast"} per theme.
  Q_PROPERTY(QVariantMap light READ light NOTIFY valuesChanged)
  Q_PROPERTY(QVariantMap dark READ dark NOTIFY valuesChanged)
  Q_PROPERTY(bool dirty READ dirty NOTIFY valuesChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY valuesChanged)
  // "", "save" or "reset".
  Q_PROPERTY(QString confirmation READ confirmation NOTIFY confirmationChanged)
  Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY confirmationChanged)
  Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY confirmationChanged)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY confirmationChanged)
  // The detection needs an editable target and a website address.
  Q_PROPERTY(bool canDetect READ canDetect NOTIFY valuesChanged)
  // The last detection's warnings, as the backend wrote them.
  Q_PROPERTY(QStringList warnings READ warnings NOTIFY stateChanged)
  // The logo proposals, one row per entry in list order: [{"origin" (the
  // origin and treatment line), "warnings", "selectedLight",
  // "selectedDark", "useEnabled", "canPrepare", "showsPreview", "preview"
  // (the image, white and black tiles are the view's), "previewFailed"}].
  Q_PROPERTY(QVariantList logoRows READ logoRows NOTIFY logosChanged)
  // The logo last downloaded, a private temporary file; empty when none.
  Q_PROPERTY(QUrl downloadUrl READ downloadUrl NOTIFY downloadChanged)
  // From an upload button until the file chooser closes.
  Q_PROPERTY(bool choosingUpload READ choosingUpload NOTIFY uploadChanged)
  // "logoDarkBackgroundTransparent".
  Q_PROPERTY(bool darkLogoTransparent READ darkLogoTransparent WRITE setDarkLogoTransparent NOTIFY valuesChanged)

 public:
  // `school` empty: the tenant's branding.
  BrandingScreenModel(AdminWorkspace& workspace, std::string school, QObject* parent = nullptr);
  ~BrandingScreenModel() override;

  bool busy() const override;
  QString error() const override { return error_; }
  bool hasTarget() const { return target_.has_value(); }
  QString title() const;
  bool canEdit() const;
  bool isSchool() const { return !school_.empty(); }
  QVariantList fields() const;
  QVariantMap swatches() const;
  bool allowSchoolBranding() const;
  QString allowSchoolBrandingKey() const;
  void setAllowSchoolBranding(bool on);
  QVariantMap light() const { return appearance(false); }
  QVariantMap dark() const { return appearance(true); }
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  QString confirmation() const { return QString::fromStdString(confirmation_); }
  QString confirmationTitle() const;
  QString confirmationMessage() const;
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
  bool canDetect() const;
  QStringList warnings() const;
  QVariantList logoRows() const;
  QUrl downloadUrl() const;
  bool choosingUpload() const { return choosingUpload_; }
  bool darkLogoTransparent() const;
  void setDarkLogoTransparent(bool on);

  Q_INVOKABLE void load();
  Q_INVOKABLE void setValue(const QString& key, const QString& value);
  // Fills the identity from the website ("detecteerHuisstijlVanWebsite").
  Q_INVOKABLE void detect();
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void askReset();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancelConfirmation();
  // The close while edits are unsaved: the question first.
  Q_INVOKABLE void close();
  Q_INVOKABLE void cancelLeave();
  // Leaves without saving.
  Q_INVOKABLE void leave();
  // The proposal at `index` as the logo on "light", "dark" or "both".
  Q_INVOKABLE void useLogo(int index, const QString& slot);
  // Has the backend make processed variants ("prepareBrandingLogo").
  Q_INVOKABLE void prepareLogo(int index);
  // Fetches the logo into a private temporary file ("downloadBrandingLogo").
  Q_INVOKABLE void downloadLogo(int index);
  // Removes the downloaded file.
  Q_INVOKABLE void clearDownload();
  // Copies the downloaded file to where the user chose; false when it fails.
  Q_INVOKABLE bool saveDownloadAs(const QUrl& target);
  // Asks for a logo file for the slot "light" or "dark".
  Q_INVOKABLE void chooseUpload(const QString& slot);
  // The chooser closed without a file.
  Q_INVOKABLE void cancelUpload();
  // The chosen file: read (at most the logo limit), uploaded
  // ("uploadBrandingLogo"), added as a proposal, put into the chosen slot
  // and prepared.
  Q_INVOKABLE void importLogoFile(const QUrl& file);

  // For tests.
  const core::JSONValue& values() const { return values_; }
  const std::set<std::string>& dirtyKeys() const { return unsaved_.changedKeys(); }
  core::JSONValue changes() const;

 Q_SIGNALS:
  void valuesChanged();
  void fieldsChanged();
  void confirmationChanged();
  void logosChanged();
  void downloadChanged();
  void uploadChanged();
  // Every load that ended.
  void loaded();
  // A save that ended (before its reload).
  void saved(bool succeeded);

 private:
  QVariantMap appearance(bool dark) const;
  core::JSONValue inherited() const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void save();
  void change(const std::string& key, core::JSONValue value);
  // Names `key` among the changed ones (a question still open goes).
  void markChanged(std::string key);
  void refreshPreviews();
  void uploadLogo(core::Bytes bytes);

  // The preview of the row at one position; a new address loads anew and
  // keeps the last image until the new one comes.
  struct Preview {
    std::string url;
    QString image;
    bool failed = false;
    int generation = 0;
  };

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  const std::string school_;
  std::optional<NativeAiPolicyTarget> target_;
  core::JSONValue values_ = core::JSONValue::object();
  // The changed keys, the only ones a save writes.
  UnsavedChanges unsaved_;
  QString error_;
  std::vector<std::string> warnings_;
  bool busy_ = false;
  std::string confirmation_;
  std::vector<Preview> previews_;
  std::optional<std::filesystem::path> download_;
  std::string variant_ = "light";
  bool choosingUpload_ = false;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
