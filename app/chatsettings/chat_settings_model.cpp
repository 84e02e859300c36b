/*
 * Works out what the settings panel shows for one chat and carries out its presses. Most answers
 * are computed at each read from the callbacks in Services; the model itself keeps little more
 * than the loaded tool modes and whether the prompt is open. A single changed() signal makes the
 * view read everything again. A tool's mode is built from the provider's family modes merged with
 * the chat's own, and the denied tools then override the result in the rows.
 */
#include "chatsettings/chat_settings_model.h"

#include <QVariantMap>

#include "composer/composer_model.h"

namespace corvane::chatsettings {

ChatSettingsModel::ChatSettingsModel(Services services, composer::ComposerModel* composer, QObject* modelPicker,
                                     QObject* parent)
    : QObject(parent), services_(std::move(services)), composer_(composer), modelPicker_(modelPicker) {
  // The record callback gets a default because it is called unchecked below, and calling an empty
  // std::function throws. The other callbacks are tested where they are used.
  if (!services_.chat) services_.chat = [] { return backend::DocumentData(); };
  if (composer != nullptr) {
    connect(composer, &composer::ComposerModel::filesStateChanged, this, &ChatSettingsModel::refresh);
    connect(composer, &composer::ComposerModel::repeatDocumentsChanged, this, &ChatSettingsModel::refresh);
  }
  // The chat's model choice decides its provider's tools.
  if (modelPicker != nullptr && modelPicker->metaObject()->indexOfSignal("changed()") >= 0) {
    // The picker is known only as a QObject, so the connection is made by name, after checking
    // that the signal exists. refresh() must stay a slot for this to work.
    connect(modelPicker, SIGNAL(changed()), this, SLOT(refresh()));
  }
}

bool ChatSettingsModel::shown() const {
  const composer::ComposerModel* composer = composer_.data();
  // Whether the panel is open is kept in the composer, so a panel whose composer is gone counts as
  // closed.
  return composer != nullptr && composer->showsSettings();
}

void ChatSettingsModel::open() {
  // The modes are read from the record at each opening, before the panel shows, and replace what
  // earlier presses left in memory.
  loadToolSettings();
  promptOpen_ = false;
  if (composer::ComposerModel* composer = composer_.data()) composer->setShowsSettings(true);
  Q_EMIT changed();
}

void ChatSettingsModel::close() {
  promptOpen_ = false;
  if (composer::ComposerModel* composer = composer_.data()) composer->setShowsSettings(false);
  Q_EMIT changed();
}

// Only tells the view to read again. It leaves toolSettings_ alone, so a store update cannot
// overwrite presses whose write is still under way.
void ChatSettingsModel::refresh() { Q_EMIT changed(); }

bool ChatSettingsModel::showsModel() const {
  // A missing callback, or any mode other than "basic", shows the model choice.
  return !services_.interfaceMode || services_.interfaceMode() != "basic";
}

std::optional<std::string> ChatSettingsModel::roleName() const {
  return chatsettings::roleName(services_.chat(), services_.account);
}

QString ChatSettingsModel::systemPromptText() const {
  return QString::fromStdString(chatsettings::systemPrompt(services_.chat()).value_or(std::string()));
}

void ChatSettingsModel::setPromptOpen(bool open) {
  if (open == promptOpen_) return;
  promptOpen_ = open;
  Q_EMIT changed();
}

void ChatSettingsModel::loadToolSettings() {
  toolSettings_ = storedToolSettings(services_.chat());
  Q_EMIT changed();
}

std::string ChatSettingsModel::provider() const {
  // The provider is empty both without a callback and when no model is known for the chat.
  if (!services_.model) return {};
  const auto model = services_.model();
  return model ? model->provider : std::string();
}

bool ChatSettingsModel::canUseTools() const {
  if (services_.model) {
    if (const auto model = services_.model(); model && model->isLocal) return false;
  }
  // The prefix alone marks such a chat: "offline-7" gets no tools, whatever its model.
  return !services_.chatId.starts_with("offline-");
}

ToolModes ChatSettingsModel::effectiveToolModes() const {
  const ToolModes base = services_.familyModes ? services_.familyModes(provider()) : ToolModes{};
  return chatmodel::mergeToolModes(base, toolSettings_);
}

std::vector<std::string> ChatSettingsModel::toolNames() const {
  return listedTools(provider(), services_.brand, effectiveToolModes());
}

QString ChatSettingsModel::toolStateLabel(const std::optional<std::string>& mode) const {
  // Only the data pointer is passed on, so the key must be null-terminated text.
  return text(QString::fromUtf8(toolStateKey(mode).data()));
}

QVariantList ChatSettingsModel::toolRows() const {
  const ToolModes effective = effectiveToolModes();
  const std::set<std::string> denied = services_.deniedTools ? services_.deniedTools() : std::set<std::string>{};
  const bool rowsEditable = editable();
  QVariantList rows;
  for (const std::string& tool : listedTools(provider(), services_.brand, effective)) {
    // A denied tool shows as disabled even if its merged mode is enabled: its row gets the state
    // and tone for disabled, the policy note, and enabled = false. A tool that is neither denied
    // nor in the merged modes has an empty state and the tone "other".
    const bool blocked = denied.contains(tool);
    std::optional<std::string> state;
    if (blocked) {
      state = std::string(kDisabled);
    } else if (const auto found = effective.find(tool); found != effective.end()) {
      state = found->second;
    }
    QVariantMap row;
    row[QStringLiteral("name")] = QString::fromStdString(tool);
    row[QStringLiteral("label")] = text(QStringLiteral("SETTINGS.TOOLS.NAMES.") + QString::fromStdString(tool));
    row[QStringLiteral("state")] = QString::fromStdString(state.value_or(std::string()));
    row[QStringLiteral("stateLabel")] = toolStateLabel(state);
    row[QStringLiteral("tone")] = state == kEnabled    ? QStringLiteral("enabled")
                                  : state == kDisabled ? QStringLiteral("disabled")
                                                       : QStringLiteral("other");
    row[QStringLiteral("blocked")] = blocked;
    row[QStringLiteral("policyNote")] = blocked ? text(QStringLiteral("CHAT.TOOL_DISABLED_BY_POLICY")) : QString();
    // Matches the two checks at the top of cycleToolMode(); keep them in step, or a row would
    // offer a press that does nothing.
    row[QStringLiteral("enabled")] = !blocked && rowsEditable;
    rows.append(row);
  }
  return rows;
}

void ChatSettingsModel::cycleToolMode(const QString& tool) {
  const std::string name = tool.toStdString();
  // Rows that cannot be changed are disabled in the view; a press that
  // reaches here anyway changes nothing.
  if (!editable()) return;
  if (services_.deniedTools && services_.deniedTools().contains(name)) return;
  const ToolModes effective = effectiveToolModes();
  const auto found = effective.find(name);
  // The step starts from the merged mode, the one the row shows. If the family modes hold
  // "enabled" for a tool and the chat has no entry of its own, the first press moves on from
  // "enabled", not from an unset mode.
  const std::optional<std::string> mode =
      found == effective.end() ? std::nullopt : std::optional<std::string>(found->second);
  toolSettings_ = cycledToolSettings(std::move(toolSettings_), name, mode);
  // The view updates before the save is handed over, and does not wait for it. The callback gets
  // all of the chat's modes, not just the changed one.
  Q_EMIT changed();
  if (services_.saveToolSettings) services_.saveToolSettings(toolSettings_);
}

bool ChatSettingsModel::trackedChanges() const { return services_.trackedChanges && services_.trackedChanges(); }

void ChatSettingsModel::setTrackedChanges(bool on) {
  // Compared with the live value, not a stored copy, so setting the present state again calls
  // nothing and signals nothing.
  if (on == trackedChanges() || !services_.setTrackedChanges) return;
  services_.setTrackedChanges(on);
  Q_EMIT changed();
}

bool ChatSettingsModel::showsFiles() const {
  const bool upload = services_.fileUploadAllowed && services_.fileUploadAllowed();
  // All conditions must hold: with uploads allowed but a local model chosen, canUseTools() is
  // false and the files stay hidden. A missing upload callback counts as not allowed.
  return !services_.chatId.starts_with("offline-") && canUseTools() && !isLinkedChat() && upload;
}

int ChatSettingsModel::repeatCount() const {
  const composer::ComposerModel* composer = composer_.data();
  return composer != nullptr ? static_cast<int>(composer->repeatDocumentRecords().size()) : 0;
}

QString ChatSettingsModel::repeatCountText() const {
  // Without a text lookup the count stays empty, whereas text() falls back to showing the key.
  if (!services_.text) return {};
  return QString::fromStdString(
      services_.text("CHAT.REPEAT_DOCUMENTS_COUNT", {{"count", std::to_string(repeatCount())}}));
}

void ChatSettingsModel::pickRepeatDocuments() {
  // The picker takes the panel's place, so a press inside it cannot close
  // the panel under it.
  close();
  if (composer::ComposerModel* composer = composer_.data()) composer->setShowsRepeatPicker(true);
}

void ChatSettingsModel::clearRepeatDocuments() {
  // No changed() is sent here; the new count reaches the view through the composer's
  // repeatDocumentsChanged, which the constructor connects to refresh().
  if (composer::ComposerModel* composer = composer_.data()) composer->setRepeatDocuments({});
}

QString ChatSettingsModel::text(const QString& key) const {
  if (!services_.text) return key;
  return QString::fromStdString(services_.text(key.toStdString(), {}));
}

}  // namespace corvane::chatsettings
