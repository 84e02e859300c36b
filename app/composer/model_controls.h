#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/desktop_model.h"

// The model picker and the reasoning-effort and plan-mode controls of the
// composer's bottom bar, as plain values the two control models show.
namespace corvane::composer {

// What the controls need of the window: the chat's model and the choice of
// one, the local and cloud models, the catalogue's effort levels and the
// plan-mode keys of the run coordinator. The host adapts its workspace.
class ComposerControlsHost {
 public:
  virtual ~ComposerControlsHost() = default;
  virtual std::optional<chatmodel::DesktopModel> model(const std::optional<std::string>& chatId) const = 0;
  virtual void chooseModel(const chatmodel::DesktopModel& model, const std::optional<std::string>& chatId) = 0;
  virtual std::vector<chatmodel::DesktopModel> localModels() const = 0;
  virtual bool localServerConnected() const = 0;
  virtual std::vector<chatmodel::DesktopModel> cloudModels() const = 0;
  virtual bool offlineMode() const = 0;
  // Asks the local model server again; the host calls the models' refresh()
  // when the answer is in.
  virtual void refreshLocalModels() = 0;
  // None for a local model (the catalogue's rule).
  virtual std::vector<std::string> reasoningOptions(const chatmodel::DesktopModel& model) const = 0;
  virtual bool planMode(const std::string& key) const = 0;
  virtual void setPlanMode(const std::string& key, bool on) = 0;
  // "basic" or "advanced".
  virtual std::string interfaceMode() const = 0;
  // When this installation's own backend answers the cloud models' requests
  // with a model of the local server: that model's name (empty when the
  // server lists none). None when the organisation's backend answers them.
  virtual std::optional<std::string> cloudModelsAnsweredBy() const { return std::nullopt; }
};

// ---- Model picker -------------------------------------------------------------
struct PickerRow {
  std::string id;  // DesktopModel::id(): a local and a cloud model never share one
  std::string label;
  bool checked = false;
  friend bool operator==(const PickerRow&, const PickerRow&) = default;
};
struct PickerMenu {
  std::optional<std::string> title;  // the current model's label; none: "CHAT.MODEL_MISSING"
  std::string symbol;                // "desktopcomputer" for a local model, else "cpu"
  std::optional<std::string> localNoteKey;  // the line shown when there is no local model
  std::vector<PickerRow> localRows;
  bool showsCloud = true;  // not in offline mode
  std::vector<PickerRow> cloudRows;
};
PickerMenu modelPickerMenu(const std::optional<chatmodel::DesktopModel>& current,
                           const std::vector<chatmodel::DesktopModel>& localModels, bool localServerConnected,
                           const std::vector<chatmodel::DesktopModel>& cloudModels, bool offlineMode);
// The row's model by its id, locals first as the menu lists them.
std::optional<chatmodel::DesktopModel> pickerModel(std::string_view id,
                                                   const std::vector<chatmodel::DesktopModel>& localModels,
                                                   const std::vector<chatmodel::DesktopModel>& cloudModels,
                                                   bool offlineMode);

// ---- Reasoning effort ---------------------------------------------------------
inline constexpr std::string_view kDefaultEffort = "default";
struct EffortRow {
  std::string titleKey;
  std::string value;  // "default" or the option as the catalogue spelled it
  bool checked = false;
  friend bool operator==(const EffortRow&, const EffortRow&) = default;
};
struct EffortMenu {
  bool shown = false;   // a model with at least one effort level
  bool active = false;  // an effort other than the model's default is chosen
  std::vector<EffortRow> rows;
};
// "DESKTOP_COMPOSER.REASONING_" + the option in capitals.
std::string effortTitleKey(std::string_view option);
EffortMenu effortMenu(const std::optional<chatmodel::DesktopModel>& model, const std::vector<std::string>& options,
                      const std::optional<std::string>& effort);

// ---- Plan mode ----------------------------------------------------------------
// The chat id, or "__new__" before the chat exists.
std::string planModeKey(const std::optional<std::string>& chatId);
bool planToggleShown(std::string_view interfaceMode);

}  // namespace corvane::composer
