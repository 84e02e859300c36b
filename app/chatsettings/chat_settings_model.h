#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/desktop_model.h"
#include "chatsettings/chat_tool_settings.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::composer {
class ComposerModel;
}

namespace corvane::chatsettings {

// The settings panel of one open chat: its model, the role it was started
// with, its system prompt, its own tool modes within the organisation's and
// closed mode's limits, the display of tracked changes and the repeat
// documents. It keeps only the chat's tool modes and whether the prompt is
// open; everything else it reads from and writes to the models it is given
// (the chat record, the composer, the page's tracked-changes switch), so
// refresh() after any of them changed is all it needs.
class ChatSettingsModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat settings host")
  Q_PROPERTY(QString chatId READ chatIdText CONSTANT)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool showsModel READ showsModel NOTIFY changed)
  Q_PROPERTY(QObject* modelPicker READ modelPicker CONSTANT)
  Q_PROPERTY(bool showsRole READ showsRole NOTIFY changed)
  Q_PROPERTY(QString roleName READ roleNameText NOTIFY changed)
  Q_PROPERTY(bool showsSystemPrompt READ showsSystemPrompt NOTIFY changed)
  Q_PROPERTY(QString systemPrompt READ systemPromptText NOTIFY changed)
  Q_PROPERTY(bool promptOpen READ promptOpen WRITE setPromptOpen NOTIFY changed)
  Q_PROPERTY(QVariantList toolRows READ toolRows NOTIFY changed)
  Q_PROPERTY(bool editable READ editable NOTIFY changed)
  Q_PROPERTY(bool trackedChanges READ trackedChanges WRITE setTrackedChanges NOTIFY changed)
  Q_PROPERTY(bool showsFiles READ showsFiles NOTIFY changed)
  Q_PROPERTY(int repeatCount READ repeatCount NOTIFY changed)
  Q_PROPERTY(QString repeatCountText READ repeatCountText NOTIFY changed)

 public:
  struct Services {
    std::string chatId;
    // The fields of the chat record as its store holds them now.
    std::function<backend::DocumentData()> chat;
    // The signed-in user's account record (its "rollen").
    std::optional<backend::DocumentData> account;
    // The chat's model, none when it has none.
    std::function<std::optional<chatmodel::DesktopModel>()> model;
    // The user's interface mode ("basic" or "advanced").
    std::function<std::string()> interfaceMode;
    // Catalogue, organisation and user modes of a provider's family.
    std::function<ToolModes(std::string_view provider)> familyModes;
    // What closed mode allows now: file uploads and the denied tools.
    std::function<bool()> fileUploadAllowed;
    std::function<std::set<std::string>()> deniedTools;
    // The page's switch for showing tracked changes.
    std::function<bool()> trackedChanges;
    std::function<void(bool)> setTrackedChanges;
    // Writes the chat's own tool modes to its record, off the GUI thread;
    // a failure is dropped (the next opening reads the record again).
    std::function<void(const ToolModes&)> saveToolSettings;
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> text;
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  };

  // `composer` (repeat documents, the shown flag and the repeat-documents
  // picker) must outlive the panel or be null; `modelPicker` is the chat's
  // model menu (ModelPickerModel) or null.
  ChatSettingsModel(Services services, composer::ComposerModel* composer, QObject* modelPicker,
                    QObject* parent = nullptr);

  const std::string& chatId() const { return services_.chatId; }
  QString chatIdText() const { return QString::fromStdString(services_.chatId); }

  // Shown while the composer's settings flag is set; opening reads the
  // chat's tool modes from its record again.
  bool shown() const;
  Q_INVOKABLE void open();
  Q_INVOKABLE void close();
  // Something the panel reads changed.
  Q_SLOT void refresh();

  bool showsModel() const;
  QObject* modelPicker() const { return modelPicker_.data(); }
  std::optional<std::string> roleName() const;
  bool showsRole() const { return roleName().has_value(); }
  QString roleNameText() const { return QString::fromStdString(roleName().value_or(std::string())); }
  bool showsSystemPrompt() const { return chatsettings::systemPrompt(services_.chat()).has_value(); }
  QString systemPromptText() const;
  bool promptOpen() const { return promptOpen_; }
  void setPromptOpen(bool open);

  // The chat's own modes, as loaded and changed by presses.
  const ToolModes& toolSettings() const { return toolSettings_; }
  void loadToolSettings();
  bool canUseTools() const;
  bool isLinkedChat() const { return chatsettings::isLinkedChat(services_.chat()); }
  bool editable() const { return canUseTools() && !isLinkedChat(); }
  ToolModes effectiveToolModes() const;
  std::vector<std::string> toolNames() const;
  QString toolStateLabel(const std::optional<std::string>& mode) const;
  // Each row {name, label, state, stateLabel, tone ("enabled", "disabled",
  // "other"), blocked, policyNote, enabled}.
  QVariantList toolRows() const;
  Q_INVOKABLE void cycleToolMode(const QString& tool);

  bool trackedChanges() const;
  void setTrackedChanges(bool on);

  bool showsFiles() const;
  int repeatCount() const;
  QString repeatCountText() const;
  Q_INVOKABLE void pickRepeatDocuments();
  Q_INVOKABLE void clearRepeatDocuments();

  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void changed();

 private:
  std::string provider() const;

  Services services_;
  QPointer<composer::ComposerModel> composer_;
  QPointer<QObject> modelPicker_;
  ToolModes toolSettings_;
  bool promptOpen_ = false;
};

}  // namespace corvane::chatsettings
