#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::agent {
class RuntimeStore;
class OllamaClient;
}  // namespace corvane::agent

namespace corvane::backend {
class Backend;
}

namespace corvane::foundation {
class SettingsStore;
class L10n;
}

namespace corvane::workspace {

// A callable function of the backend by name, blocking; throws on transport
// and backend failures. The shell passes one over foundation's
// BackendCallable (with the function-group routing).
using CallableCaller =
    std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token stop)>;

// What the workspace uses of the agent runtime host. The host's own object
// implements it; tests use BasicRuntimeAccess over a store of their own.
class RuntimeAccess {
 public:
  virtual ~RuntimeAccess() = default;
  virtual agent::RuntimeStore& store() = 0;
  // Thread ids of the agent runs in progress.
  virtual std::set<std::string> activeThreadIDs() = 0;
  // The local model server client; none when the host has none.
  virtual agent::OllamaClient* ollama() = 0;
  virtual std::optional<std::string> defaultRoot() = 0;
  virtual std::vector<std::string> allowedRoots() = 0;
  // Reads approved folders and the default again from the store (empty /
  // none when that fails) and tells the host's observers.
  virtual void reloadRoots() = 0;
};

// The signed-in user as the workspace sees it. The session builds it from
// its signed-in context.
struct WorkspaceUser {
  std::string uid;
  std::string tenant;  // the tenant key, sent as "locale"
  std::vector<std::string> roles;
  bool isDocent = false;
  // A teacher without an administrator role whose role manages lesson groups.
  bool managesOwnLessonGroups = false;
  std::optional<std::string> schoolId;
  std::string interfaceMode = "advanced";
  std::optional<std::string> favouriteModel;        // account setting "favorietTaalmodel"
  std::vector<chatmodel::DesktopModel> cloudModels;  // the models the catalogue offers, in order
  foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  std::string backendProjectId;  // first part of the inspector-state key
};

// Texts in the current interface language.
struct WorkspaceTexts {
  std::function<std::string(std::string_view key)> text;
  // The key has a text in the current language or in Dutch.
  std::function<bool(std::string_view key)> hasText;
  std::function<std::string()> language;

  // Over the application's L10n (not owned; it outlives every window), or
  // Dutch from the shared catalogues without one.
  static WorkspaceTexts over(const foundation::L10n* l10n);
  // A fixed language of the shared catalogues (for tests and screenshots).
  static WorkspaceTexts inLanguage(std::string language);
};

}  // namespace corvane::workspace
