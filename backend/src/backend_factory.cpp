#include <cstdlib>
#include <fstream>
#include <sstream>

#include "corvane/backend/backend.h"

namespace corvane::backend {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<FirebaseConfig> loadFirebaseConfig(const std::optional<std::filesystem::path>& settingsFile) {
  FirebaseConfig config;
  if (settingsFile) {
    std::ifstream in(*settingsFile, std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      const auto json = core::JSONValue::tryParse(text.str());
      if (!json)
        throw BackendError(BackendErrorCode::invalidArgument,
                           "settings file " + settingsFile->string() + " is not valid JSON");
      if (const core::JSONValue* firebase = json->member("firebase")) {
        config.projectId = firebase->string("projectId").value_or("");
        config.apiKey = firebase->string("apiKey").value_or("");
        config.storageBucket = firebase->string("storageBucket").value_or("");
        config.region = firebase->string("region").value_or(std::string(kDefaultRegion));
        config.authDomain = firebase->string("authDomain").value_or("");
        config.appCheckToken = firebase->string("appCheckToken").value_or("");
      }
    }
  }
  if (auto v = environment("CORVANE_FIREBASE_PROJECT_ID")) config.projectId = *v;
  if (auto v = environment("CORVANE_FIREBASE_API_KEY")) config.apiKey = *v;
  if (auto v = environment("CORVANE_FIREBASE_STORAGE_BUCKET")) config.storageBucket = *v;
  if (auto v = environment("CORVANE_FIREBASE_REGION")) config.region = *v;
  if (auto v = environment("CORVANE_FIREBASE_AUTH_DOMAIN")) config.authDomain = *v;
  if (auto v = environment("CORVANE_FIREBASE_APP_CHECK_TOKEN")) config.appCheckToken = *v;
  if (config.projectId.empty() || config.apiKey.empty() || config.storageBucket.empty()) return std::nullopt;
  return config;
}

std::unique_ptr<Backend> makeBackend(const BackendConfig& config) {
  if (config.firebase) return makeFirebaseBackend(*config.firebase, config);
  return makeLocalBackend(config);
}

}  // namespace corvane::backend
